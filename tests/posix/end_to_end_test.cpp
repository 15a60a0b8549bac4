// The real fernwartung against the real fernwartung-sim, on the real clock:
// the program runs in a pseudo-terminal of its own, finds the simulated
// controller on COM1 (by cable, or behind the modem), identifies it, loads
// its settings memory, shows the main menu with its counting connection
// timer (on a cable it also gets the link back after the controller went
// quiet), is left through the exit question, and leaves its terminal as it
// found it. What crossed the line is read back from the simulator's
// transcript.
#include "log_reader.h"
#include "pass_values.h"
#include "support/service_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef FERNWARTUNG_BIN
#error "FERNWARTUNG_BIN must name the program binary"
#endif
#ifndef FERNWARTUNG_SIM_BIN
#error "FERNWARTUNG_SIM_BIN must name the simulator binary"
#endif
#ifndef FERNWARTUNG_LOG_BIN
#error "FERNWARTUNG_LOG_BIN must name the fernwartung-log binary"
#endif

// The binaries under test: the built ones, or the installed ones when the
// install check names them in the environment.
static const char* programBinary() {
    const char* installed = std::getenv("FERNWARTUNG_INSTALLED_BIN");
    return installed && *installed ? installed : FERNWARTUNG_BIN;
}
static const char* simulatorBinary() {
    const char* installed = std::getenv("FERNWARTUNG_INSTALLED_SIM_BIN");
    return installed && *installed ? installed : FERNWARTUNG_SIM_BIN;
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Upper bounds only a broken program or simulator gets near; the modem run
// needs about 20 s (probe, settle and hang-up pauses of 3 s each).
constexpr int LINK_PATIENCE_MS = 10000;
constexpr int RUN_PATIENCE_MS = 60000;
constexpr int STOP_PATIENCE_MS = 10000;

// What the program writes last: normal character set, colours reset, title
// back, normal screen, cursor shown.
const std::string LEAVE_SCREEN = "\x18\x1b(B\x1b[0m\x1b[H\x1b[2J\x1b[23;0t\x1b[?1049l\x1b[?25h";

const Bytes SYNC_BURST{0xF2, 0xBD, 0xE2, 0xBC, 0xF4, 0xEE, 0xE4, 0xD7,
                       0xF1, 0xB8, 0xE6, 0x0D, 0x3B, 0x8F, 0x4F, 0x1C};
constexpr uint8_t FIRST_SETTINGS_ADDRESS = 8;
constexpr uint8_t LAST_SETTINGS_ADDRESS = 58;

uint64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A request frame: four bytes and their check byte.
Bytes frame(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return {b0, b1, b2, b3, static_cast<uint8_t>(b0 ^ b1 ^ b2 ^ b3 ^ 0x4D)};
}

// The settings memory is read as one run of clock reads, one per address.
Bytes settingsLoad() {
    Bytes all;
    for (int address = FIRST_SETTINGS_ADDRESS; address <= LAST_SETTINGS_ADDRESS; ++address)
        all = all + frame(0x01, static_cast<uint8_t>(address), 0x99, 0x66);
    return all;
}

std::string hex(const Bytes& bytes) {
    std::string out;
    char b[4];
    for (uint8_t x : bytes) {
        std::snprintf(b, sizeof b, "%02X ", x);
        out += b;
    }
    return out;
}

// Control characters made visible, so a failure message shows the
// program's screen output readably.
std::string visible(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\x1b') out += "\\e";
        else if (c < 0x20 && c != '\n') {
            out += '^';
            out += static_cast<char>(c + 0x40);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The text the program drew, as words: escape sequences (the renderer moves
// the cursor over cells that need no change) and runs of blanks become one
// space each.
std::string screenWords(const std::string& output) {
    std::string words;
    auto blank = [&words] {
        if (!words.empty() && words.back() != ' ') words += ' ';
    };
    for (size_t i = 0; i < output.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(output[i]);
        if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
            i += 2;
            while (i < output.size() && !(output[i] >= 0x40 && output[i] <= 0x7E)) ++i;
            blank();
        } else if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == ']') {
            while (i < output.size() && output[i] != '\a' && output.compare(i, 2, "\x1b\\") != 0) ++i;
            if (i < output.size() && output[i] == '\x1b') ++i;
            blank();
        } else if (c == '\x1b') {
            ++i;
            blank();
        } else if (c <= ' ') {
            blank();
        } else {
            words += static_cast<char>(c);
        }
    }
    return words;
}

// ---- the simulator's transcript -------------------------------------------

// Every byte on the line in the order it crossed, with its direction:
// '>' from the terminal, '<' to it.
struct LineByte {
    char direction;
    uint8_t value;
};

// Lines look like "12.345 > 00 10 99 66 A2  |....|".
std::vector<LineByte> readTranscript(const fs::path& file, std::string& problem) {
    std::vector<LineByte> line;
    std::ifstream in(file);
    if (!in) {
        problem = "no transcript at " + file.string();
        return line;
    }
    std::string row;
    while (std::getline(in, row)) {
        std::istringstream words(row);
        std::string time, direction, word;
        words >> time >> direction;
        if (direction != ">" && direction != "<") {
            problem = "odd transcript line: " + row;
            return line;
        }
        while (words >> word && word[0] != '|') {
            if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
                !std::isxdigit(static_cast<unsigned char>(word[1]))) {
                problem = "odd transcript line: " + row;
                return line;
            }
            line.push_back({direction[0], static_cast<uint8_t>(std::stoul(word, nullptr, 16))});
        }
    }
    return line;
}

// One thing expected on the line, in one direction.
struct Step {
    std::string what;
    char direction;
    Bytes bytes;
};

// Looks for bytes in one direction from position `from` on (bytes in the
// other direction may lie in between); the position after the match.
std::optional<size_t> findOnLine(const std::vector<LineByte>& line, size_t from, const Step& step) {
    std::vector<size_t> where;  // positions of this direction's bytes
    Bytes stream;
    for (size_t i = from; i < line.size(); ++i) {
        if (line[i].direction != step.direction) continue;
        where.push_back(i);
        stream.push_back(line[i].value);
    }
    const auto match = std::search(stream.begin(), stream.end(), step.bytes.begin(), step.bytes.end());
    if (match == stream.end() || step.bytes.empty()) return std::nullopt;
    return where[static_cast<size_t>(match - stream.begin()) + step.bytes.size() - 1] + 1;
}

std::string directionBytes(const std::vector<LineByte>& line, char direction) {
    std::string s;
    for (const LineByte& b : line)
        if (b.direction == direction) s += static_cast<char>(b.value);
    return s;
}

// ---- the two runs ---------------------------------------------------------

struct Session {
    std::string name;
    std::string ini;                      // fernwartung.ini
    std::vector<std::string> simOptions;  // besides --dir and --transcript
    std::vector<Step> line;               // expected in this order
    std::string screenText;               // the connection line on screen
    bool recover = false;                 // the controller stops answering in the main menu
};

void PrintTo(const Session& run, std::ostream* os) { *os << run.name; }

std::vector<Session> sessions() {
    const Step identification{"sync burst, then the identification request", '>',
                              SYNC_BURST + Bytes{0x02, 0x00, 0x2B, 0x00, 0x64}};
    const Step settings{"the settings memory read, addresses 8 to 58", '>', settingsLoad()};
    return {
        {"Cable",
         "1\n\n\n\n",
         {"--mode", "cable"},
         {{"RING to the controller", '>', text("\r\nRING\r\n")},
          {"the controller's ATA", '<', text("ATA")},
          {"CONNECT to the controller", '>', text("\r\nCONNECT 38000\r\n")},
          identification,
          settings,
          {"the ring after the controller went quiet", '>', text("\r\nRING\r\n")},
          {"the controller's ATA again", '<', text("ATA")},
          {"CONNECT again", '>', text("\r\nCONNECT 38000\r\n")},
          {"the settings memory read again", '>', settingsLoad()}},
         "Kabelverbindung zum Gerät",
         true},
        {"Modem",
         "1\n0,123-456\n\n1234\n",
         {"--mode", "modem", "--pin", "1234", "--dial-delay", "300"},
         {{"the dial command, number without the dash", '>', text("ATX3DT0,123456\r\n")},
          {"the modem's CONNECT", '<', text("CONNECT")},
          {"sync burst, then the pin register read", '>', SYNC_BURST + Bytes{0x00, 0x90, 0x99, 0x66, 0x22}},
          identification,
          settings,
          {"the escape to command mode", '>', text("+++")},
          {"the hang-up", '>', text("ATH0\r\n")}},
         "Modem: CONNECT",
         false},
    };
}

// ---- processes ------------------------------------------------------------

class EndToEnd : public testing::TestWithParam<Session> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(programBinary())) << programBinary();
        ASSERT_TRUE(fs::exists(simulatorBinary())) << simulatorBinary();
        std::string pattern = (fs::temp_directory_path() / "fw-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }

    void TearDown() override {
        for (pid_t* pid : {&program_, &sim_}) {
            if (*pid > 0) {
                ::kill(*pid, SIGKILL);
                ::waitpid(*pid, nullptr, 0);
                *pid = -1;
            }
        }
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
        if (simCommands_ >= 0) ::close(simCommands_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void startSimulator(const std::vector<std::string>& options) {
        std::vector<std::string> args{simulatorBinary(), "--dir", dir_.string(), "--transcript",
                                      (dir_ / "transcript.txt").string()};
        args.insert(args.end(), options.begin(), options.end());
        const std::string log = (dir_ / "sim.log").string();
        int commands[2];
        ASSERT_EQ(::pipe(commands), 0);
        sim_ = ::fork();
        ASSERT_GE(sim_, 0);
        if (sim_ == 0) {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::close(commands[1]);
            ::dup2(commands[0], 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(commands[0]);
        simCommands_ = commands[1];
        const uint64_t deadline = nowMs() + LINK_PATIENCE_MS;
        while (!fs::is_symlink(dir_ / "COM1") && nowMs() < deadline) ::usleep(20000);
        ASSERT_TRUE(fs::is_symlink(dir_ / "COM1")) << "no COM1 link appeared\n" << simulatorLog();
    }

    // The program in an 80 x 25 pseudo-terminal; we keep the slave side to
    // read its mode before and after.
    void startProgram(const char* option = nullptr) {
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        winsize size{25, 80, 0, 0};
        ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
        ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
        program_ = ::fork();
        ASSERT_GE(program_, 0);
        if (program_ == 0) {
            ::close(master_);
            if (::chdir(dir_.c_str()) != 0) ::_exit(126);
            ::setenv("TERM", "xterm", 1);
            // The screens are compared as UTF-8 text, whatever locale the
            // tests run in.
            ::setenv("LC_ALL", "C.UTF-8", 1);
            if (::login_tty(slave_) != 0) ::_exit(125);
            ::execl(programBinary(), "fernwartung", option, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    // A line typed into the simulator (its fault commands).
    void tellSimulator(const std::string& command) {
        const std::string line = command + "\n";
        ASSERT_EQ(::write(simCommands_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // Keys as the terminal sends them.
    void type(const std::string& keys) {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads the program's output until its words contain text (from the
    // output position from on); false after the patience.
    bool awaitScreen(const std::string& words, size_t from = 0, int patienceMs = RUN_PATIENCE_MS) {
        const uint64_t deadline = nowMs() + static_cast<uint64_t>(patienceMs);
        while (nowMs() < deadline) {
            if (screenWords(output_.substr(std::min(from, output_.size()))).find(words) != std::string::npos)
                return true;
            readSome(50);
        }
        return false;
    }

    void readFor(int ms) {
        const uint64_t deadline = nowMs() + static_cast<uint64_t>(ms);
        while (nowMs() < deadline) readSome(50);
    }

    // The last digit of the connection timer (row 1, column 34), as the
    // renderer sends it after the output position from: the cell alone,
    // since only changed cells are sent.
    std::string timerDigits(size_t from) const {
        std::string digits;
        const std::string at = "\x1b[1;34H";
        for (size_t i = output_.find(at, from); i != std::string::npos; i = output_.find(at, i + 1)) {
            size_t j = i + at.size();
            while (j + 1 < output_.size() && output_[j] == '\x1b' && output_[j + 1] == '[') {
                j += 2;
                while (j < output_.size() && output_[j] != 'm') ++j;
                ++j;
            }
            if (j < output_.size()) digits += output_[j];
        }
        return digits;
    }

    bool readSome(int timeoutMs) {
        pollfd pfd{master_, POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    // Reads the program's output while it runs, so it never blocks on a
    // full terminal; its wait status, or nothing when it did not end in time.
    std::optional<int> awaitProgram() {
        const uint64_t deadline = nowMs() + RUN_PATIENCE_MS;
        while (nowMs() < deadline) {
            int status = 0;
            if (::waitpid(program_, &status, WNOHANG) == program_) {
                program_ = -1;
                while (readSome(0)) {
                }
                return status;
            }
            readSome(50);
        }
        return std::nullopt;
    }

    // SIGTERM and a bounded wait; its wait status, or nothing.
    std::optional<int> stopSimulator() {
        ::kill(sim_, SIGTERM);
        const uint64_t deadline = nowMs() + STOP_PATIENCE_MS;
        while (nowMs() < deadline) {
            int status = 0;
            if (::waitpid(sim_, &status, WNOHANG) == sim_) {
                sim_ = -1;
                return status;
            }
            ::usleep(20000);
        }
        return std::nullopt;
    }

    std::string fileText(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string simulatorLog() { return "simulator log:\n" + fileText(dir_ / "sim.log"); }
    std::string everything() {
        return "program output:\n" + visible(output_) + "\n" + simulatorLog() + "transcript:\n" +
               fileText(dir_ / "transcript.txt");
    }

    fs::path dir_;
    pid_t sim_ = -1, program_ = -1;
    int master_ = -1, slave_ = -1;
    int simCommands_ = -1;  // the simulator's standard input
    termios before_{};
    std::string output_;
};

TEST_P(EndToEnd, ConnectsShowsTheMainMenuAndIsLeftThroughTheExitQuestion) {
    const Session& run = GetParam();
    {
        std::ofstream ini(dir_ / "fernwartung.ini", std::ios::binary);
        ini << run.ini;
    }
    ASSERT_NO_FATAL_FAILURE(startSimulator(run.simOptions));
    ASSERT_NO_FATAL_FAILURE(startProgram());

    // The Info screen comes first after a connection; a key leaves it.
    ASSERT_TRUE(awaitScreen("VELMORA Info")) << "no Info screen\n" << everything();
    type("\x1b");
    ASSERT_TRUE(awaitScreen("HAUPTMENÜ")) << "no main menu\n" << everything();
    EXPECT_NE(screenWords(output_).find("Hotkey"), std::string::npos) << "no hotkey bar";
    const size_t menuShown = output_.size();
    readFor(2500);
    const std::string digits = timerDigits(menuShown);
    EXPECT_NE(digits.find_first_of("123"), std::string::npos) << "the connection timer does not count: " << digits;

    if (run.recover) {
        // The controller goes quiet; the program rings it until it answers.
        const size_t before = output_.size();
        tellSimulator("stop");
        EXPECT_TRUE(awaitScreen("wiederherzustellen", before)) << "no recovery banner\n" << everything();
        // Back: the settings are read again under their banner, then the
        // screen beneath comes back (the transcript shows the line's side).
        EXPECT_TRUE(awaitScreen("Einstellungen werden gelesen", before)) << "no reconnection\n" << everything();
        readFor(1500);
    }

    type("\x1b");
    ASSERT_TRUE(awaitScreen("PROGRAMM BEENDEN", menuShown)) << "no exit question\n" << everything();
    readFor(300);
    type("\x1b[B");
    readFor(300);
    type("\r");

    const std::optional<int> status = awaitProgram();
    ASSERT_TRUE(status.has_value()) << "the program did not end within " << RUN_PATIENCE_MS / 1000 << " s\n"
                                    << everything();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status << "\n" << everything();

    // The terminal as it was found: the mode, and the screen left.
    termios after{};
    ASSERT_EQ(::tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag) << "local modes not restored";
    EXPECT_EQ(after.c_iflag, before_.c_iflag) << "input modes not restored";
    EXPECT_EQ(after.c_oflag, before_.c_oflag) << "output modes not restored";
    EXPECT_EQ(after.c_cflag, before_.c_cflag) << "control modes not restored";
    EXPECT_TRUE(std::equal(std::begin(after.c_cc), std::end(after.c_cc), std::begin(before_.c_cc)))
        << "control characters not restored";
    EXPECT_TRUE(output_.size() >= LEAVE_SCREEN.size() &&
                output_.compare(output_.size() - LEAVE_SCREEN.size(), LEAVE_SCREEN.size(), LEAVE_SCREEN) == 0)
        << "output does not end by leaving the screen:\n"
        << visible(output_.substr(output_.size() - std::min<size_t>(output_.size(), 200)));
    EXPECT_NE(screenWords(output_).find(run.screenText), std::string::npos)
        << "no connection line on screen\n" << everything();

    // The simulator ends on SIGTERM and takes its link away; only then is
    // its transcript complete.
    const std::optional<int> simStatus = stopSimulator();
    ASSERT_TRUE(simStatus.has_value()) << "the simulator did not end on SIGTERM";
    EXPECT_TRUE(WIFEXITED(*simStatus) && WEXITSTATUS(*simStatus) == 0) << "simulator wait status " << *simStatus;
    EXPECT_FALSE(fs::is_symlink(dir_ / "COM1")) << "the COM1 link was left behind";

    std::string problem;
    const std::vector<LineByte> line = readTranscript(dir_ / "transcript.txt", problem);
    ASSERT_TRUE(problem.empty()) << problem;
    size_t from = 0;
    for (const Step& step : run.line) {
        const std::optional<size_t> end = findOnLine(line, from, step);
        ASSERT_TRUE(end.has_value()) << "not on the line (after what was found before): " << step.what << " ("
                                       << (step.direction == '>' ? "from" : "to") << " the terminal: "
                                       << hex(step.bytes) << ")\nreceived: "
                                       << visible(directionBytes(line, '>')) << "\n" << everything();
        from = *end;
    }
}

// Server mode: the controller calls every few seconds; each call is
// answered, its Info screen logged twice and the line hung up.
class EndToEndServer : public EndToEnd {};

TEST_F(EndToEndServer, TakesTwoCallsAndLogsTwoSessions) {
    {
        std::ofstream ini(dir_ / "fernwartung.ini", std::ios::binary);
        ini << "1\n\n\n\n";
    }
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--mode", "modem", "--call-interval", "5", "--answer-delay", "300"}));
    ASSERT_NO_FATAL_FAILURE(startProgram("/s"));

    auto sessions = [this] {
        const std::string log = fileText(dir_ / "fernwartung.txt");
        size_t n = 0;
        for (size_t at = log.find("********************"); at != std::string::npos;
             at = log.find("********************", at + 1))
            ++n;
        return n;
    };
    const uint64_t deadline = nowMs() + 2 * RUN_PATIENCE_MS;
    while (nowMs() < deadline && !(sessions() >= 2 && screenWords(output_).find("2 Anrufe") != std::string::npos))
        readSome(100);
    ASSERT_GE(sessions(), 2u) << everything();

    // Given up while waiting for the third call.
    type("x");
    ASSERT_TRUE(awaitScreen("Servermodus wurde abgebrochen")) << everything();
    readFor(300);
    type(" ");
    const std::optional<int> status = awaitProgram();
    ASSERT_TRUE(status.has_value()) << everything();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;

    // Two sessions: header, two passes of two lines and an empty line, two
    // empty lines; CR LF throughout.
    const std::string log = fileText(dir_ / "fernwartung.txt");
    EXPECT_EQ(sessions(), 2u);
    size_t lines = 0;
    for (size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 2u * 9);
    EXPECT_EQ(log.find("\n"), log.find("\r\n") + 1) << "every line ends in CR LF";
    ASSERT_TRUE(stopSimulator().has_value());
    const std::string wire = directionBytes([this] {
        std::string problem;
        return readTranscript(dir_ / "transcript.txt", problem);
    }(), '>');
    size_t hangUps = 0;
    for (size_t at = wire.find("ATH0\r\n"); at != std::string::npos; at = wire.find("ATH0\r\n", at + 1)) ++hangUps;
    EXPECT_GE(hangUps, 2u);

    // The log read back by fernwartung-log's reader: two sessions of two
    // passes from the simulated pool, whose temperatures are what the
    // simulator answered for registers 1 (bath) and 0 (collector).
    std::string problem;
    const std::vector<LineByte> line = readTranscript(dir_ / "transcript.txt", problem);
    ASSERT_TRUE(problem.empty()) << problem;
    std::set<double> answered[2];
    for (size_t i = 0; i + 4 < line.size(); ++i) {
        if (line[i].direction != '>' || line[i].value != 0x00 || line[i + 1].value > 1 || line[i + 2].value != 0x99 ||
            line[i + 3].value != 0x66)
            continue;
        std::vector<uint8_t> reply;
        for (size_t j = i + 5; j < line.size() && reply.size() < 5; ++j)
            if (line[j].direction == '<') reply.push_back(line[j].value);
        if (reply.size() == 5)
            answered[line[i + 1].value].insert(static_cast<int16_t>(reply[2] << 8 | reply[3]) / 10.0);
    }
    logbook::LogContents contents;
    logbook::readLog("fernwartung.txt", log, contents);
    EXPECT_TRUE(contents.diagnostics.empty()) << contents.diagnostics.front().text;
    ASSERT_EQ(contents.sessions.size(), 2u);
    for (const logbook::LogSession& session : contents.sessions) {
        EXPECT_EQ(session.device, "TESTBAD");
        ASSERT_EQ(session.passes.size(), 2u);
        for (const logbook::LogPass& pass : session.passes) {
            const logbook::PassValues values = logbook::valuesOf(pass);
            ASSERT_TRUE(values.bath && values.collector);
            EXPECT_EQ(answered[1].count(*values.bath), 1u) << *values.bath;
            EXPECT_EQ(answered[0].count(*values.collector), 1u) << *values.collector;
        }
    }
}

// Asked from outside to end: the program stops at its next point between
// exchanges, closes the log's session, hangs up a modem link, restores the
// terminal and ends with 128 + the signal.
class EndToEndStop : public EndToEnd {
protected:
    void connect(const Session& run, const char* option) {
        {
            std::ofstream ini(dir_ / "fernwartung.ini", std::ios::binary);
            ini << run.ini;
        }
        ASSERT_NO_FATAL_FAILURE(startSimulator(run.simOptions));
        ASSERT_NO_FATAL_FAILURE(startProgram(option));
        ASSERT_TRUE(awaitScreen("VELMORA Info")) << "no Info screen\n" << everything();
    }

    // The wait status within the bound, reading the output meanwhile;
    // elapsedMs tells how long it took.
    std::optional<int> awaitEnd(int boundMs, uint64_t& elapsedMs) {
        const uint64_t start = nowMs();
        while (nowMs() - start < static_cast<uint64_t>(boundMs)) {
            int status = 0;
            if (::waitpid(program_, &status, WNOHANG) == program_) {
                program_ = -1;
                elapsedMs = nowMs() - start;
                while (readSome(0)) {
                }
                return status;
            }
            readSome(20);
        }
        return std::nullopt;
    }

    void expectTerminalGivenBack() {
        termios after{};
        ASSERT_EQ(::tcgetattr(slave_, &after), 0);
        EXPECT_EQ(after.c_lflag, before_.c_lflag) << "local modes not restored";
        EXPECT_EQ(after.c_iflag, before_.c_iflag) << "input modes not restored";
        EXPECT_TRUE(output_.size() >= LEAVE_SCREEN.size() &&
                    output_.compare(output_.size() - LEAVE_SCREEN.size(), LEAVE_SCREEN.size(), LEAVE_SCREEN) == 0)
            << "output does not end by leaving the screen";
    }

    // What the terminal sent, once the simulator has ended.
    std::string wireFromTerminal() {
        EXPECT_TRUE(stopSimulator().has_value());
        std::string problem;
        const std::vector<LineByte> line = readTranscript(dir_ / "transcript.txt", problem);
        EXPECT_TRUE(problem.empty()) << problem;
        return directionBytes(line, '>');
    }

    static Session modemRun() { return sessions()[1]; }
};

// The whole stop may take 10 s; a little more for a loaded machine.
constexpr int STOP_BOUND_MS = 12000;

// Ctrl-C typed on the Info screen of a logging run: the log's session gets
// its closing lines, as if the Info screen had been left.
TEST_F(EndToEndStop, CtrlCOnTheInfoScreenClosesTheLogSession) {
    ASSERT_NO_FATAL_FAILURE(connect(sessions()[0], "/l"));
    const uint64_t deadline = nowMs() + LINK_PATIENCE_MS;
    while (fileText(dir_ / "fernwartung.txt").find("\r\n\r\n") == std::string::npos && nowMs() < deadline) readSome(50);

    type("\x03");
    uint64_t elapsed = 0;
    const std::optional<int> status = awaitEnd(STOP_BOUND_MS, elapsed);
    ASSERT_TRUE(status.has_value()) << "Ctrl-C did not end the program\n" << everything();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGINT) << "wait status " << *status;
    expectTerminalGivenBack();

    const std::string log = fileText(dir_ / "fernwartung.txt");
    logbook::LogContents contents;
    logbook::readLog("fernwartung.txt", log, contents);
    ASSERT_EQ(contents.sessions.size(), 1u) << log;
    EXPECT_GE(contents.sessions[0].passes.size(), 1u);
    EXPECT_TRUE(contents.sessions[0].closed) << "the session was left without its closing lines";
    EXPECT_TRUE(contents.diagnostics.empty()) << contents.diagnostics.front().text;
}

// SIGTERM (systemctl stop) during a modem call: "+++" and "ATH0" with their
// guard times go out before the program ends, within 10 s.
TEST_F(EndToEndStop, SigtermOnAModemLinkHangsUp) {
    ASSERT_NO_FATAL_FAILURE(connect(modemRun(), nullptr));
    ASSERT_EQ(::kill(program_, SIGTERM), 0);
    uint64_t elapsed = 0;
    const std::optional<int> status = awaitEnd(STOP_BOUND_MS, elapsed);
    ASSERT_TRUE(status.has_value()) << "SIGTERM did not end the program\n" << everything();
    std::cout << "[ figure   ] SIGTERM to the end of the program: " << elapsed << " ms\n";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGTERM) << "wait status " << *status;
    expectTerminalGivenBack();
    EXPECT_NE(screenWords(output_).find("Modem legt jetzt auf"), std::string::npos) << "no hang-up banner";

    const std::string wire = wireFromTerminal();
    const size_t escape = wire.rfind("+++");
    ASSERT_NE(escape, std::string::npos) << visible(wire);
    EXPECT_NE(wire.find("ATH0\r\n", escape), std::string::npos) << "no hang-up after the escape: " << visible(wire);
}

// A second SIGTERM while the first stop waits out its guard time ends the
// program at once: the hang-up is cut short, the terminal still restored.
TEST_F(EndToEndStop, SecondSigtermEndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(connect(modemRun(), nullptr));
    const size_t mark = output_.size();
    ASSERT_EQ(::kill(program_, SIGTERM), 0);
    ASSERT_TRUE(awaitScreen("Modem legt jetzt auf", mark, STOP_BOUND_MS)) << "the stop did not begin\n" << everything();
    ASSERT_EQ(::kill(program_, SIGTERM), 0);
    uint64_t elapsed = 0;
    const std::optional<int> status = awaitEnd(STOP_BOUND_MS, elapsed);
    ASSERT_TRUE(status.has_value()) << everything();
    std::cout << "[ figure   ] second SIGTERM to the end of the program: " << elapsed << " ms\n";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGTERM) << "wait status " << *status;
    expectTerminalGivenBack();
    EXPECT_EQ(wireFromTerminal().find("ATH0"), std::string::npos) << "the hang-up was not cut short";
}

// A controller in alarm calls in; fernwartung-log follows the log beside
// the server and runs the office's command for the call, which gets the
// call in its variables and on its standard input.
TEST_F(EndToEndServer, AnAlarmCallRunsTheCommandOfTheFollower) {
    {
        std::ofstream ini(dir_ / "fernwartung.ini", std::ios::binary);
        ini << "1\n\n\n\n";
        std::ofstream(dir_ / "alarm.sh") << "{ printf '%s\\n' \"$FERNWARTUNG_DEVICE $FERNWARTUNG_DATE $FERNWARTUNG_END\" "
                                            "\"$FERNWARTUNG_ALARMS\"; cat; } > call.txt\n";
    }
    test::ServiceProcess follower;
    follower.start(FERNWARTUNG_LOG_BIN, dir_, {"--follow", "fernwartung.txt", "--on-alarm", "sh", "alarm.sh"});
    ASSERT_NO_FATAL_FAILURE(startSimulator(
        {"--mode", "modem", "--call-interval", "5", "--answer-delay", "300", "--alarm", "bath-sensor"}));
    ASSERT_NO_FATAL_FAILURE(startProgram("/s"));

    const uint64_t deadline = nowMs() + 2 * RUN_PATIENCE_MS;
    while (nowMs() < deadline && !fs::exists(dir_ / "call.txt")) readSome(100);
    ASSERT_TRUE(test::awaitTrue([&] { return fileText(dir_ / "call.txt").find("\n\n\n") != std::string::npos; },
                                STOP_PATIENCE_MS))
        << fileText(dir_ / "err") << everything();
    type("x");
    ASSERT_TRUE(awaitScreen("Servermodus wurde abgebrochen")) << everything();
    readFor(300);
    type(" ");
    ASSERT_TRUE(awaitProgram().has_value()) << everything();
    EXPECT_EQ(follower.stop(STOP_PATIENCE_MS), 0) << fileText(dir_ / "err");

    // The call as the command got it: the device, today's date, a closed
    // session, the sensor pane's alarm, then the session's text (header and
    // two passes).
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &today);
    const std::string call = fileText(dir_ / "call.txt");
    EXPECT_EQ(call.rfind("TESTBAD " + std::string(date) + " closed\nBad=UNTERBROCHEN\nKol=", 0), 0u) << call;
    EXPECT_NE(call.find("\n******************** TESTBAD "), std::string::npos) << call;
    EXPECT_EQ(test::occurrences(call, "Bad=UNTERBROCHEN"), 1u + 2u) << call;
    const std::string reported = fileText(dir_ / "out");
    EXPECT_NE(reported.find("  TESTBAD        2  yes\n"), std::string::npos) << reported;
    EXPECT_NE(fileText(dir_ / "err").find("ALARM TESTBAD "), std::string::npos) << fileText(dir_ / "err");
}

// The program's millisecond clock may start at the cable connection itself;
// the Info screen's first pass must still show the controller's state.
class EndToEndFirstPass : public EndToEnd {};

TEST_F(EndToEndFirstPass, FirstLoggedPassAfterACableConnectionShowsTheController) {
    {
        std::ofstream ini(dir_ / "fernwartung.ini", std::ios::binary);
        ini << "1\n\n\n\n";
    }
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--mode", "cable"}));
    ASSERT_NO_FATAL_FAILURE(startProgram("/l"));

    // The first record: the header line, then the pass's two lines.
    auto firstPass = [this] {
        const std::string log = fileText(dir_ / "fernwartung.txt");
        const size_t header = log.find("\r\n");
        const size_t end = header == std::string::npos ? header : log.find("\r\n\r\n", header + 2);
        return end == std::string::npos ? std::string() : log.substr(header + 2, end - header - 2);
    };
    const uint64_t deadline = nowMs() + RUN_PATIENCE_MS;
    while (nowMs() < deadline && firstPass().empty()) readSome(100);
    const std::string pass = firstPass();
    ASSERT_FALSE(pass.empty()) << everything();
    type("\x1b");
    const std::time_t t = std::time(nullptr);

    // The simulated valve answers; the system pane's clock is the
    // controller's (the local time) when the pass ran in phase 0.
    EXPECT_EQ(pass.find("kein Vent"), std::string::npos) << visible(pass);
    const size_t second = pass.find("\r\n");
    ASSERT_NE(second, std::string::npos);
    const std::string system = pass.substr(second + 2 + 120, 8);
    if (system[2] == ':') {
        std::set<std::string> recent;
        for (std::time_t back : {0, 60}) {
            std::tm tm{};
            const std::time_t at = t - back;
            localtime_r(&at, &tm);
            char hhmm[8];
            std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", tm.tm_hour, tm.tm_min);
            recent.insert(hhmm);
        }
        EXPECT_EQ(recent.count(system.substr(0, 5)), 1u) << visible(pass);
    }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEnd, testing::ValuesIn(sessions()),
                         [](const testing::TestParamInfo<Session>& info) { return info.param.name; });

}  // namespace
