// The character set the program draws in, from the locale's codeset name:
// every name it knows, as the C libraries report them (glibc and musl
// "UTF-8", "ISO-8859-1"; the BSDs "ISO8859-1"; "ANSI_X3.4-1968" and
// "US-ASCII" for the C locale) and as users write them in LANG or LC_ALL
// ("utf8", "latin1", "iso885915"). A name it does not know is ASCII, the
// set every terminal can show.
#include "platform/posix/terminal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using posix::Charset;

TEST(Codeset, EveryKnownNameInTheWaysItIsWritten) {
    struct Case {
        const char* codeset;
        Charset charset;
    };
    const std::vector<Case> cases = {
        {"UTF-8", Charset::Utf8},
        {"utf-8", Charset::Utf8},
        {"utf8", Charset::Utf8},
        {"UTF8", Charset::Utf8},
        {"ISO-8859-1", Charset::Latin1},
        {"ISO8859-1", Charset::Latin1},
        {"ISO_8859-1", Charset::Latin1},
        {"iso88591", Charset::Latin1},
        {"LATIN1", Charset::Latin1},
        {"latin1", Charset::Latin1},
        {"Latin-1", Charset::Latin1},
        {"ISO-8859-15", Charset::Latin1},
        {"ISO8859-15", Charset::Latin1},
        {"iso885915", Charset::Latin1},
        {"LATIN9", Charset::Latin1},
        {"latin-9", Charset::Latin1},
        {"CP1252", Charset::Latin1},
        {"cp1252", Charset::Latin1},
        // The C locale, names it does not know, and none at all.
        {"ANSI_X3.4-1968", Charset::Ascii},
        {"US-ASCII", Charset::Ascii},
        {"ISO-8859-5", Charset::Ascii},
        {"ISO-8859-10", Charset::Ascii},
        {"KOI8-R", Charset::Ascii},
        {"UTF-16", Charset::Ascii},
        {"", Charset::Ascii},
        {nullptr, Charset::Ascii},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeset ? c.codeset : "(none)");
        EXPECT_EQ(posix::charsetOfCodeset(c.codeset), c.charset);
    }
}

}  // namespace
