// fernwartung-log following a log as the server writes it and running the
// alarm command: the real program in a folder of its own, the log written
// in steps by the test, the command a small script that records what it
// was given.
#include "logbook/log_snippets.h"
#include "support/service_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#ifndef FERNWARTUNG_LOG_BIN
#error "FERNWARTUNG_LOG_BIN must name the fernwartung-log binary"
#endif

namespace {

namespace fs = std::filesystem;
using test::fileText;
using test::occurrences;

// Upper bounds only a broken program gets near.
constexpr int PATIENCE_MS = 15000;

// Records each run: its arguments, the variables and its standard input.
const char* const RECORDER =
    "{\n"
    "  printf '%s\\n' \"--- run $#: $*\"\n"
    "  printf '%s\\n' \"device=$FERNWARTUNG_DEVICE\"\n"
    "  printf '%s\\n' \"when=$FERNWARTUNG_DATE $FERNWARTUNG_TIME\"\n"
    "  printf '%s\\n' \"end=$FERNWARTUNG_END passes=$FERNWARTUNG_PASSES\"\n"
    "  printf '%s\\n' \"where=$FERNWARTUNG_LOG:$FERNWARTUNG_LINE\"\n"
    "  printf '%s\\n' \"alarms=$FERNWARTUNG_ALARMS\"\n"
    "  cat\n"
    "} >> runs.txt\n";

std::string alarmPass() {
    return snippets::record({"FILTER  strom2.1A", "", "", "", "Bad=UNTERBROCHEN", "", "VEL v2.0  Auto"},
                            {"Ein: bis 12:00", "", "", "", "Kol=42.0\xB0  15.5\xB0", "", "07:05:00  UA=Aus"});
}

std::string session(const std::string& device, const std::string& time, bool alarm, bool closed = true) {
    return snippets::header(device, time, "06.12.26") + (alarm ? alarmPass() : snippets::velmoraPass()) +
           (closed ? snippets::CLOSE : "");
}

class FollowProgram : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fw-follow-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::ofstream(dir / "alarm.sh") << RECORDER;
    }
    void TearDown() override { fs::remove_all(dir); }

    void append(const std::string& bytes, const std::string& name = "fernwartung.txt") {
        std::ofstream(dir / name, std::ios::binary | std::ios::app) << bytes;
    }
    std::string out() { return fileText(dir / "out"); }
    std::string err() { return fileText(dir / "err"); }
    std::string runs() { return fileText(dir / "runs.txt"); }
    size_t reports() { return occurrences(out(), "2026-12-06  "); }
    size_t commandRuns() { return occurrences(runs(), "--- run"); }

    std::vector<std::string> follow(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"--cut-after", "2", "--follow", "fernwartung.txt"};
        args.insert(args.end(), more.begin(), more.end());
        for (const char* a : {"--on-alarm", "sh", "alarm.sh", "fixed-argument"}) args.push_back(a);
        return args;
    }
    // Runs it once over the log (no --follow); its exit status.
    int once(const std::vector<std::string>& args, bool journal = false) {
        test::ServiceProcess p;
        p.start(FERNWARTUNG_LOG_BIN, dir, args, journal);
        return p.await(PATIENCE_MS);
    }

    fs::path dir;
};

// The log as the server writes it, a step at a time, with the follower
// stopped and started again in between: each session is reported once and
// each alarm session's command runs once.
TEST_F(FollowProgram, OneReportPerSessionAndOneRunPerAlarmAcrossRestarts) {
    struct Step {
        const char* what;
        std::function<void()> write;
        size_t reports, runs;  // in all, after the step
        bool restartBefore;
    };
    const std::vector<Step> steps = {
        {"the log created after the follower started: a complete session",
         [&] { append(session("Freibad", "07:00:00", false)); }, 1, 0, false},
        {"an alarm session", [&] { append(session("Freibad", "08:00:00", true)); }, 2, 1, false},
        {"an alarm session cut off by the next header",
         [&] { append(session("Freibad", "09:00:00", true, false) + session("Hallenbd", "09:05:00", false)); }, 4, 2,
         false},
        {"written in pieces: header, pass, closing lines",
         [&] {
             const std::string s = session("Hallenbd", "10:00:00", true);
             for (size_t from = 0; from < s.size(); from += 100) {
                 append(s.substr(from, 100));
                 ::usleep(20000);
             }
         },
         5, 3, false},
        {"rotated during a call: the old log renamed, its session ended there, a new log begun",
         [&] {
             append(session("Freibad", "11:00:00", true, false));
             ::usleep(300000);
             fs::rename(dir / "fernwartung.txt", dir / "fernwartung.txt.1");
             EXPECT_TRUE(test::awaitTrue([&] { return err().find("gone (rotated") != std::string::npos; },
                                         PATIENCE_MS));
             append(snippets::CLOSE, "fernwartung.txt.1");
             append(session("Freibad", "11:30:00", true));
         },
         7, 5, false},
        {"written while the follower was stopped", [&] { append(session("Freibad", "12:00:00", true)); }, 8, 6, true},
        {"truncated and written anew",
         [&] {
             fs::resize_file(dir / "fernwartung.txt", 0);
             append(session("Kurbad", "13:00:00", true));
         },
         9, 7, false},
        {"an alarm session that stops without its closing lines (cut off when quiet)",
         [&] { append(session("Kurbad", "14:00:00", true, false)); }, 10, 8, false},
        {"nothing new, then stopped and started again", [] {}, 10, 8, true},
    };
    auto follower = std::make_unique<test::ServiceProcess>();
    follower->start(FERNWARTUNG_LOG_BIN, dir, follow());
    ASSERT_TRUE(test::awaitTrue([&] { return err().find("waiting for it") != std::string::npos; }, PATIENCE_MS))
        << err();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.restartBefore) {
            EXPECT_EQ(follower->stop(PATIENCE_MS), 0) << err();
            step.write();
            follower = std::make_unique<test::ServiceProcess>();
            follower->start(FERNWARTUNG_LOG_BIN, dir, follow());
        } else {
            step.write();
        }
        EXPECT_TRUE(test::awaitTrue([&] { return reports() >= step.reports && commandRuns() >= step.runs; },
                                    PATIENCE_MS))
            << out() << err();
    }
    // Long enough for a second report or run to show if there were one.
    ::usleep(2500000);
    EXPECT_EQ(follower->stop(PATIENCE_MS), 0) << err();

    EXPECT_EQ(reports(), steps.back().reports) << out();
    ASSERT_EQ(commandRuns(), steps.back().runs) << runs();
    const std::string r = runs();
    for (const char* expected :
         {"when=2026-12-06 08:00:00\nend=closed passes=1", "when=2026-12-06 09:00:00\nend=cut off passes=1",
          "when=2026-12-06 10:00:00\nend=closed", "when=2026-12-06 11:00:00\nend=closed passes=1",
          "when=2026-12-06 11:30:00", "when=2026-12-06 12:00:00",
          "when=2026-12-06 13:00:00", "when=2026-12-06 14:00:00\nend=cut off"})
        EXPECT_EQ(occurrences(r, expected), 1u) << expected << "\n" << r;
    EXPECT_EQ(occurrences(r, "--- run 1: fixed-argument\n"), steps.back().runs);
    EXPECT_NE(r.find("device=Freibad\nwhen=2026-12-06 08:00:00\nend=closed passes=1\nwhere=fernwartung.txt:7\n"
                     "alarms=Bad=UNTERBROCHEN\nKol=42.0\xC2\xB0  15.5\xC2\xB0\n******************** Freibad 08:00:00  "
                     "06.12.26 ******************\nFILTER  strom2.1  "),
              std::string::npos)
        << r;
    // The report line is the table's.
    EXPECT_NE(out().find("2026-12-06  08:00:00  Freibad        1  yes\n"), std::string::npos) << out();
    EXPECT_NE(out().find("2026-12-06  07:00:00  Freibad        1  no\n"), std::string::npos) << out();
}

// A caller's device name is text, never a command: the command gets the
// arguments it was given and the name only neutralised, in a variable and
// on its standard input; nothing the name says is run.
TEST_F(FollowProgram, HostileDeviceNameReachesTheCommandOnlyNeutralised) {
    const std::string hostile = "=1+2;$(touch pwned)`touch pwned2`\x1b]0;x\x07\x1b[2J";
    append(session(hostile, "08:00:00", true));
    const std::vector<std::string> args{"fernwartung.txt", "--on-alarm", "sh", "alarm.sh", "fixed-argument"};
    EXPECT_EQ(once(args, true), 0) << err();
    const std::string r = runs();
    EXPECT_NE(r.find("--- run 1: fixed-argument\n"), std::string::npos) << r;
    EXPECT_NE(r.find("device='=1+2;$(touch pwned)`touch pwned2`\\x1b]0;x\\x07\\x1b[2J\n"), std::string::npos) << r;
    EXPECT_NE(r.find("******************** =1+2;$(touch pwned)`touch pwned2`\\x1b]0;x\\x07\\x1b[2J 08:00:00"),
              std::string::npos)
        << r;
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned2"));
    for (const std::string& text : {r, err()}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
    }
    // In the journal the alarm is the one line at alert priority.
    const std::string e = err();
    EXPECT_NE(("\n" + e).find("\n<1>ALARM =1+2;$(touch pwned)`touch pwned2`\\x1b]0;x\\x07\\x1b[2J 2026-12-06 08:00:00"), std::string::npos) << e;
    EXPECT_EQ(occurrences(e, "<1>"), 1u) << e;
    EXPECT_NE(e.find("<6>alarm command for fernwartung.txt:1 done"), std::string::npos) << e;
}

// What becomes of a command that fails, cannot start or hangs: told, with
// exit status 1, and not run again for that session.
TEST_F(FollowProgram, CommandFailuresAreReportedAndNotRepeated) {
    struct Case {
        const char* name;
        std::vector<std::string> command;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"fails", {"sh", "-c", "exit 3"}, "alarm command for fernwartung.txt:1 failed: exit status 3"},
        {"cannot start", {"./no-such-command"}, "could not be started: No such file or directory"},
        {"hangs, with what it started", {"sh", "-c", "sleep 600 & echo $! > sleeper; wait"},
         "alarm command for fernwartung.txt:1 failed: stopped after its time limit of 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "fernwartung.txt");
        fs::remove(dir / "fernwartung.txt.alarm-state");
        fs::remove(dir / "err");
        append(session("Freibad", "08:00:00", true));
        std::vector<std::string> args{"--time-limit", "1", "fernwartung.txt", "--on-alarm"};
        args.insert(args.end(), c.command.begin(), c.command.end());
        EXPECT_EQ(once(args), 1);
        EXPECT_NE(err().find(c.told), std::string::npos) << err();
        // Not run a second time.
        fs::remove(dir / "err");
        EXPECT_EQ(once(args), 0) << err();
        EXPECT_EQ(err().find("alarm command"), std::string::npos) << err();
    }
    // The hanging command's own child was stopped with it.
    const pid_t sleeper = static_cast<pid_t>(std::stol(fileText(dir / "sleeper")));
    EXPECT_TRUE(test::awaitTrue([&] { return ::kill(sleeper, 0) != 0 && errno == ESRCH; }, PATIENCE_MS));
}

// Run by hand or from cron, over a log the server is writing: a session
// still being written is left for the next run, one left open long ago is
// taken as cut off.
TEST_F(FollowProgram, OnceOverALogLeavesASessionBeingWrittenForTheNextRun) {
    const std::vector<std::string> args{"--cut-after", "60", "fernwartung.txt", "--on-alarm", "sh", "alarm.sh"};
    append(session("Freibad", "08:00:00", true, false));
    EXPECT_EQ(once(args), 0) << err();
    EXPECT_EQ(commandRuns(), 0u) << runs();
    EXPECT_EQ(reports(), 0u) << out();

    append(snippets::CLOSE + session("Freibad", "09:00:00", true, false));
    EXPECT_EQ(once(args), 0) << err();
    EXPECT_EQ(commandRuns(), 1u) << runs();
    EXPECT_NE(runs().find("when=2026-12-06 08:00:00\nend=closed"), std::string::npos) << runs();

    // The server was stopped during that call two minutes ago.
    fs::last_write_time(dir / "fernwartung.txt", fs::file_time_type::clock::now() - std::chrono::minutes(2));
    EXPECT_EQ(once(args), 0) << err();
    EXPECT_EQ(commandRuns(), 2u) << runs();
    EXPECT_NE(runs().find("when=2026-12-06 09:00:00\nend=cut off"), std::string::npos) << runs();
    EXPECT_EQ(reports(), 2u) << out();
    EXPECT_EQ(once(args), 0) << err();
    EXPECT_EQ(commandRuns(), 2u) << runs();
}

// A state beside the log that does not belong to it: the log is read from
// its start, with a warning, and the state written anew.
TEST_F(FollowProgram, AStateThatDoesNotFitTheLogIsToldAndReplaced) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"not a state at all", [&] { std::ofstream(dir / "fernwartung.txt.alarm-state") << "offset 9999\n"; },
         "fernwartung.txt.alarm-state: not a state this program wrote: the log is read from its start"},
        {"the log replaced by another while nothing read it",
         [&] {
             fs::remove(dir / "fernwartung.txt");
             append(session("Kurbad", "09:00:00", true) + session("Kurbad", "10:00:00", true));
         },
         "fernwartung.txt: not the file its alarm state was written for (line 7): read from its start"},
        {"a link planted in its place",
         [&] {
             fs::remove(dir / "fernwartung.txt.alarm-state");
             fs::create_symlink(dir / "elsewhere", dir / "fernwartung.txt.alarm-state");
         },
         "fernwartung.txt.alarm-state: Too many levels of symbolic links: the log is read from its start"},
    };
    const std::vector<std::string> args{"fernwartung.txt", "--on-alarm", "sh", "alarm.sh"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "fernwartung.txt");
        fs::remove(dir / "runs.txt");
        fs::remove(dir / "fernwartung.txt.alarm-state");
        append(session("Freibad", "08:00:00", true));
        ASSERT_EQ(once(args), 0) << err();
        fs::remove(dir / "runs.txt");
        fs::remove(dir / "err");
        c.spoil();
        EXPECT_EQ(once(args), 0) << err();
        EXPECT_NE(err().find(c.told), std::string::npos) << err();
        EXPECT_GE(commandRuns(), 1u);
        // The state written anew (the link replaced, not followed).
        EXPECT_FALSE(fs::is_symlink(dir / "fernwartung.txt.alarm-state"));
        EXPECT_FALSE(fs::exists(dir / "elsewhere"));
        fs::remove(dir / "runs.txt");
        EXPECT_EQ(once(args), 0) << err();
        EXPECT_EQ(commandRuns(), 0u) << runs();
    }
}

// Two readers of one log at once (a follower and a run by hand): each alarm
// session's command runs once, and never two at the same time.
TEST_F(FollowProgram, TwoReadersOfOneLogRunEachCommandOnceAndOneAtATime) {
    for (const char* time : {"08:00:00", "09:00:00", "10:00:00"}) append(session("Freibad", time, true));
    const std::vector<std::string> args{
        "fernwartung.txt", "--on-alarm", "sh", "-c",
        "mkdir running || echo overlap >> overlaps; echo \"$FERNWARTUNG_TIME\" >> runs.txt; sleep 0.3; rmdir running"};
    test::ServiceProcess a, b;
    a.start(FERNWARTUNG_LOG_BIN, dir, args);
    b.start(FERNWARTUNG_LOG_BIN, dir, args);
    EXPECT_EQ(a.await(PATIENCE_MS), 0) << err();
    EXPECT_EQ(b.await(PATIENCE_MS), 0) << err();
    EXPECT_EQ(runs(), "08:00:00\n09:00:00\n10:00:00\n");
    EXPECT_FALSE(fs::exists(dir / "overlaps"));
}

}  // namespace
