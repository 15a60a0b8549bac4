// fernwartung-log as a user runs it: what it prints, what it says on
// standard error and its exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef FERNWARTUNG_LOG_BIN
#error "FERNWARTUNG_LOG_BIN must name the fernwartung-log binary"
#endif

namespace {

namespace fs = std::filesystem;

// A session header; the expected outputs below show its date 06.12.26 listed as 2026-12-06 and its
// time and the name Testbad carried over as they stand.
const std::string HEADER = "******************** Testbad  07:05:09  06.12.26 ******************\r\n";

// One record: two lines of 139 and 138 bytes, each with a 10-byte reading written at column 80,
// then an empty line, 283 bytes in all; the readings 26.5 and 42.0 reappear in the HTML row below.
std::string record() {
    std::string a(139, ' '), b(138, ' ');
    a.replace(0, 6, "FILTER");
    a.replace(80, 10, "Bad=26.5\xB0 ");
    b.replace(0, 5, "Ein: ");
    b.replace(80, 10, "Kol=42.0\xB0 ");
    return a + "\r\n" + b + "\r\n\r\n";
}

class LogProgram : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fw-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode keeps the CRLF line ends byte for byte, as the log program expects them.
    void write(const std::string& name, const std::string& bytes) { std::ofstream(dir / name, std::ios::binary) << bytes; }
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs it in the folder; the exit code, with its output in out and err
    // (or standard output where output says).
    int run(const std::string& args, const std::string& output = ">out") {
        // The ": >out" empties out before every run, so a case whose output goes to /dev/full or a
        // closed descriptor reads an empty out instead of the previous case's table.
        const std::string command =
            "cd '" + dir.string() + "' && : >out && '" FERNWARTUNG_LOG_BIN "' " + args + " " + output + " 2>err";
        const int status = std::system(command.c_str());
        out = read("out");
        err = read("err");
        // A run ended by a signal gives -1, a code that none of the cases expects, so it always
        // fails the check.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
    std::string out, err;
};

TEST_F(LogProgram, ExitCodesAndMessages) {
    write("good.txt", HEADER + record() + "\r\n\r\n");
    write("cut.txt", HEADER + record().substr(0, 100));
    struct Case {
        const char* name;
        std::string args;
        int code;
        std::string inOut, inErr;
    };
    // Exit codes: 0 when all went well, 1 when an input could not be used, 2 for a wrong command
    // line. An empty inOut or inErr always passes, since find("") returns 0.
    const std::vector<Case> cases = {
        {"a table", "good.txt", 0, "2026-12-06  07:05:09  Testbad        1  no", ""},
        {"cut off: told, still listed", "good.txt cut.txt", 1, "Testbad        0  no", "cut.txt:2: record cut off, skipped"},
        {"a file that is not there", "none.txt good.txt", 1, "Testbad", "none.txt: cannot be read"},
        {"CSV", "--csv good.txt", 0, "2026-12-06,07:05:09,Testbad,1,\"FILTER  ", ""},
        {"filtered away", "--since 2027-01-01 good.txt", 0, "date        time", ""},
        {"a wrong date", "--since morgen good.txt", 2, "", "--since needs a date"},
        {"no file", "", 2, "", "no log file given"},
        {"an unknown option", "--pdf good.txt", 2, "", "unknown option --pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.args), c.code) << err;
        EXPECT_NE(out.find(c.inOut), std::string::npos) << out;
        EXPECT_NE(err.find(c.inErr), std::string::npos) << err;
    }
    // With --html the report goes to its own file; standard error must stay empty, and the row
    // holds the date, the time, the record count and both readings.
    EXPECT_EQ(run("--html report.html good.txt"), 0);
    EXPECT_TRUE(err.empty()) << err;
    const std::string html = read("report.html");
    EXPECT_NE(html.find("<td>2026-12-06</td><td>07:05:09</td><td>1</td><td>26.5</td><td>42.0</td><td>nein</td>"),
              std::string::npos);
}

}  // namespace

namespace {

// Inputs that cannot be read and outputs that cannot be written: each is
// named, the other files are still read, and the exit code says so.
TEST_F(LogProgram, UnreadableInputsAndUnwritableOutputs) {
    write("good.txt", HEADER + record() + "\r\n\r\n");
    fs::create_directory(dir / "ordner");
    struct Case {
        const char* name;
        std::string args, output;
        int code;
        std::string inOut, inErr;
    };
    // Exit code 3 means some output could not be written, and it wins over 1 when an input also
    // failed, while the unread file is still named. Reading /proc/self/mem at its start fails with
    // an I/O error, every write to /dev/full fails with no space left, and >&- closes standard
    // output.
    const std::vector<Case> cases = {
        {"a directory", "ordner good.txt", ">out", 1, "Testbad        1  no", "ordner: cannot be read: Is a directory"},
        {"a read error", "/proc/self/mem good.txt", ">out", 1, "Testbad        1  no",
         "/proc/self/mem: cannot be read: Input/output error"},
        {"a full disk, table", "good.txt", ">/dev/full", 3, "", "standard output: cannot be written: No space left"},
        {"a full disk, CSV", "--csv good.txt", ">/dev/full", 3, "", "standard output: cannot be written"},
        {"a full disk, HTML", "--html /dev/full good.txt", ">out", 3, "", "/dev/full: cannot be written"},
        {"standard output closed", "good.txt", ">&-", 3, "", "standard output: cannot be written"},
        {"a full disk and a file not read", "none.txt good.txt", ">/dev/full", 3, "", "none.txt: cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.args, c.output), c.code) << err;
        EXPECT_NE(out.find(c.inOut), std::string::npos) << out;
        EXPECT_NE(err.find(c.inErr), std::string::npos) << err;
    }
}

// A session whose closing lines are missing is listed as cut off and is no
// error; a caller's control bytes never reach the terminal; a file of
// garbage says a few lines and a count.
TEST_F(LogProgram, DamagedAndHostileLogs) {
    write("unclosed.txt", HEADER + record());
    // The name field holds a window-title sequence and a clear-screen sequence; the output must
    // show them as \x1b text and hold no raw ESC byte.
    write("hostile.txt", "******************** \x1b]0;x\x07\x1b[2J 07:05:09  06.12.26 ******************\r\n" + record() +
                             "\r\n\r\n");
    std::string garbage;
    // 5000 lines with no header: standard error should hold 10 messages and one summary line, 11
    // in all, and 5000 − 10 gives the 4990 that the summary reports.
    for (int i = 0; i < 5000; ++i) garbage += "kaputt\r\n";
    write("garbage.txt", garbage);
    EXPECT_EQ(run("unclosed.txt"), 0) << err;
    EXPECT_NE(out.find("Testbad        1  no  (cut off)"), std::string::npos) << out;
    EXPECT_NE(err.find("unclosed.txt:1: session not closed, listed as cut off"), std::string::npos) << err;

    EXPECT_EQ(run("hostile.txt"), 0) << err;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_NE(out.find("\\x1b]0;x\\x07\\x1b[2J"), std::string::npos) << out;

    EXPECT_EQ(run("garbage.txt"), 1);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 11) << err;
    EXPECT_NE(err.find("garbage.txt: 4990 more messages not shown (4990 lines skipped)"), std::string::npos) << err;
}

}  // namespace
