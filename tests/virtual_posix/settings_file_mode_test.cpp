// fernwartung.ini as the user made it on POSIX: a rewrite keeps the file's
// permissions and a symbolic link.
#include "support/settings_file_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

using SettingsFileModeTest = SettingsFileFixture;

// A rewrite keeps the mode of the old file, and a fernwartung.ini that is a
// symbolic link (relative or absolute, to a file in another folder) stays
// that link, with the new content at its target.
TEST_F(SettingsFileModeTest, RewriteKeepsPermissionsAndSymbolicLink) {
    struct Case {
        const char* name;
        fs::perms mode;
        int link;  // 0 a plain file, 1 a relative link, 2 an absolute link
    };
    const Case cases[] = {
        {"0600 file", fs::perms(0600), 0},
        {"0640 file", fs::perms(0640), 0},
        {"0600 behind a relative link", fs::perms(0600), 1},
        {"0644 behind an absolute link", fs::perms(0644), 2},
    };
    const ConnectionSettings typed{"1", "0815", "ATZ", "4711"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(directory);
        fs::create_directories(directory + "/site");
        const std::string real = c.link ? directory + "/site/real.ini" : iniPath();
        { std::ofstream(real) << "2\n\n\n1111\n"; }
        fs::permissions(real, c.mode);
        if (c.link == 1) fs::create_symlink("site/real.ini", iniPath());
        if (c.link == 2) fs::create_symlink(real, iniPath());

        save(typed);

        EXPECT_EQ(fs::is_symlink(iniPath()), c.link != 0);
        if (c.link != 0) {
            EXPECT_EQ(fs::read_symlink(iniPath()), c.link == 1 ? fs::path("site/real.ini") : fs::path(real));
        }
        std::ifstream in(real, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "1\n0815\nATZ\n4711\n");
        EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, c.mode);
        EXPECT_FALSE(temporaryLeft(real));
        EXPECT_FALSE(temporaryLeft(iniPath()));
    }
}

}  // namespace
