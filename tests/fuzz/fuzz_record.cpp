// Fuzz target: a settings record of any content (fernwartung-sim --record,
// compare and html read files a user names) is read without a crash, and a
// record that reads writes out as text that reads back to the same text.
#include "compare.h"
#include "html.h"
#include "record_file.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    record::SettingsRecord r;
    std::string error;
    if (!record::parseRecord(text, r, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const std::string written = record::formatRecord(r);
    record::SettingsRecord again;
    if (!record::parseRecord(written, again, error)) std::abort();
    if (record::formatRecord(again) != written) std::abort();
    if (!record::differences(r, again).empty()) std::abort();
    record::recordHtml(r);
    return 0;
}
