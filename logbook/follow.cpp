// The reading side of the alarms. A log is fed to the reader line by line,
// so the byte offset where each session ends is known: that is what the
// state file keeps. Following waits in poll() on inotify (the log's folder,
// so a file created, renamed or deleted is seen too) and wakes only when
// something happens there or a session may have gone quiet.
#include "follow.h"

#include "alarm_command.h"
#include "alarm_session.h"
#include "follow_state.h"
#include "journal.h"
#include "log_reader.h"
#include "neutralize.h"
#include "pass_values.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace logbook {
namespace {

constexpr size_t READ_PIECE = 65536;
// A line longer than this is handed to the reader before its end comes
// (the reader keeps what it needs of a long line).
constexpr size_t LONGEST_HELD_LINE = 65536;
// How often a log that was rotated away is looked at while its last
// session may still be written (it is no longer in the folder we watch).
constexpr int DRAIN_LOOK_MS = 1000;
// Without inotify (or before the folder exists): how often to look.
constexpr int UNWATCHED_LOOK_MS = 1000;

// The exit status when standard output cannot be written, as for the table.
constexpr int WRITE_FAILED = 3;

volatile sig_atomic_t stopSignal = 0;
void onStopSignal(int sig) { stopSignal = sig; }

int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// One log file being read.
struct Tail {
    std::string path;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    bool current = true;    // the file at path; false: rotated away, read to its end
    int64_t lineStart = 0;  // offset of the first line not yet ended
    int64_t fed = 0;        // offset up to which the reader has the bytes
    int64_t lineNumber = 1;  // of the line at lineStart
    std::string unfed;       // bytes read after fed
    std::unique_ptr<LogParser> parser;
    int64_t lineBase = 0;  // the reader counts from 1 at its start
    bool fedSinceFinish = false;
    int64_t lastDataMs = 0;
    FollowMark mark;  // sessions up to here are handled
    bool markMoved = false;
    // While a line is fed: where the session handed over ends.
    bool finishing = false;
    int64_t pieceEnd = 0;
};

struct Run {
    const AlarmOptions* options = nullptr;
    int status = 0;
    bool outputBroken = false;
};
Run run;

void diagnostic(const Diagnostic& d) {
    tell(d.skipped ? Priority::Warning : Priority::Notice, diagnosticLine(d));
    if (d.skipped) run.status = 1;
}

void say(const std::string& text) {
    if (run.outputBroken) return;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        run.outputBroken = true;
        tell(Priority::Error, std::string("standard output: ") + std::strerror(errno));
    }
}

std::string tableHeading() {
    std::ostringstream table;
    writeTable(table, {});
    return table.str();
}

// The table of one session without the heading, whatever lines that has.
std::string tableLine(const LogSession& session) {
    std::ostringstream table;
    writeTable(table, {summarize(session, Report::TABLE)});
    return table.str().substr(tableHeading().size());
}

std::string place(const LogSession& s) { return visibleText(utf8(s.file)) + ":" + std::to_string(s.line); }

void saveMark(Tail& t) {
    if (!t.current || !t.markMoved || run.options->command.empty()) return;
    std::string problem;
    const int lock = lockState(t.path, problem);
    if (lock >= 0) {
        FollowMark stored;
        std::string ignored;
        // Another reader of the same log may be further on.
        const bool ahead = readState(t.path, stored, ignored) && stored.offset > t.mark.offset && markFits(t.fd, stored);
        if (!ahead) writeState(t.path, t.mark, problem);
        unlockState(lock);
    }
    if (!problem.empty()) {
        tell(Priority::Error, visibleText(utf8(problem)));
        run.status = 1;
    }
    t.markMoved = false;
}

void runAlarmCommand(Tail& t, const LogSession& s, const FollowMark& after) {
    std::string problem;
    const int lock = lockState(t.path, problem);
    if (lock < 0) {
        tell(Priority::Error, visibleText(utf8(problem)) + "; alarm command for " + place(s) + " not run");
        run.status = 1;
        return;
    }
    FollowMark stored;
    std::string ignored;
    if (t.current && readState(t.path, stored, ignored) && stored.offset >= after.offset && markFits(t.fd, stored)) {
        unlockState(lock);  // another reader of this log has run it
        return;
    }
    CommandRun command;
    command.argv = run.options->command;
    command.environment = alarmEnvironment(s);
    command.input = sessionText(s);
    command.timeLimitMs = run.options->timeLimitMs;
    const CommandOutcome outcome = runCommand(command);
    if (outcome.kind == CommandOutcome::Kind::Succeeded) {
        tell(Priority::Info, "alarm command for " + place(s) + " done");
    } else {
        const char* what = outcome.kind == CommandOutcome::Kind::NotStarted ? "could not be started" : "failed";
        tell(Priority::Error, "alarm command for " + place(s) + " " + what + ": " + outcome.text);
        run.status = 1;
    }
    // Handled, also when it failed: a command is never run twice for one
    // session (the failure is in the journal).
    if (t.current) {
        t.mark = after;
        t.markMoved = true;
        if (!writeState(t.path, t.mark, problem)) {
            tell(Priority::Error, visibleText(utf8(problem)));
            run.status = 1;
        }
        t.markMoved = false;
    }
    unlockState(lock);
}

void sessionEnded(Tail& t, LogSession&& s) {
    s.line += t.lineBase;
    for (LogPass& pass : s.passes) pass.line += t.lineBase;
    // A closed session ends with the line just read; one cut off by a new
    // header ends before that line; at the end of input, where reading is.
    FollowMark after;
    if (t.finishing) {
        after = {t.lineStart, t.lineNumber, 0};
    } else if (s.closed) {
        after = {t.pieceEnd, t.lineNumber + 1, 0};
    } else {
        after = {t.lineStart, t.lineNumber, 0};
    }
    after.fingerprint = fingerprintAt(t.fd, after.offset);

    if (chosen(s, run.options->selection)) {
        say(tableLine(s));
        const std::vector<std::string> alarms = alarmLines(s);
        if (valuesOf(s).alarm) {
            std::string text = "ALARM " + visibleText(utf8(s.device)) + " " + dateText(s) + " " + timeText(s) +
                               " (" + place(s) + ")";
            for (size_t i = 0; i < alarms.size(); ++i) text += (i ? " / " : ": ") + alarms[i];
            tell(Priority::Alert, text);
            if (!run.options->command.empty()) runAlarmCommand(t, s, after);
        }
    }
    if (t.current && after.offset > t.mark.offset) {
        t.mark = after;
        t.markMoved = true;
    }
}

void newParser(Tail& t) {
    t.lineBase = t.lineNumber - 1;
    Tail* tail = &t;
    t.parser = std::make_unique<LogParser>(
        t.path, LogHandlers{[tail](LogSession&& s) { sessionEnded(*tail, std::move(s)); },
                            [tail](const Diagnostic& d) {
                                Diagnostic shifted = d;
                                if (shifted.line) shifted.line += tail->lineBase;
                                diagnostic(shifted);
                            }});
    t.fedSinceFinish = false;
}

// Ends what the reader holds: an open session is handed over as cut off.
void finishReading(Tail& t) {
    if (!t.fedSinceFinish) return;
    t.finishing = true;
    t.parser->finish();
    t.finishing = false;
    if (t.current && t.lineStart > t.mark.offset) {
        t.mark = {t.lineStart, t.lineNumber, fingerprintAt(t.fd, t.lineStart)};
        t.markMoved = true;
    }
    newParser(t);
}

// Gives the reader every complete line in unfed (a CR at the very end
// waits: an LF may follow).
void feedLines(Tail& t) {
    size_t from = 0;
    for (size_t i = 0; i < t.unfed.size(); ++i) {
        const char c = t.unfed[i];
        if (c != '\n' && c != '\r') continue;
        size_t end = i + 1;
        if (c == '\r') {
            if (i + 1 == t.unfed.size()) break;
            if (t.unfed[i + 1] == '\n') end = i + 2;
        }
        t.pieceEnd = t.fed + static_cast<int64_t>(end - from);
        t.parser->feed(std::string_view(t.unfed).substr(from, end - from));
        t.fedSinceFinish = true;
        t.fed = t.lineStart = t.pieceEnd;
        ++t.lineNumber;
        from = end;
        i = end - 1;
    }
    t.unfed.erase(0, from);
    if (t.unfed.size() > LONGEST_HELD_LINE) {
        t.parser->feed(t.unfed);
        t.fedSinceFinish = true;
        t.fed += static_cast<int64_t>(t.unfed.size());
        t.unfed.clear();
    }
}

// When the file was last written, on our clock: a session left open long
// ago (the program was stopped during a call) is cut off at the first look.
int64_t lastWrittenMs(int fd) {
    struct stat st {};
    timespec wall{};
    if (fstat(fd, &st) != 0 || clock_gettime(CLOCK_REALTIME, &wall) != 0) return nowMs();
    const int64_t ageMs = (static_cast<int64_t>(wall.tv_sec) - st.st_mtim.tv_sec) * 1000 +
                          (wall.tv_nsec - st.st_mtim.tv_nsec) / 1000000;
    return nowMs() - std::max<int64_t>(ageMs, 0);
}

// Reads what has been appended; false on a read error (told).
bool readNew(Tail& t) {
    char piece[READ_PIECE];
    bool got = false;
    for (;;) {
        const ssize_t n = read(t.fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        if (n < 0) {
            tell(Priority::Error, visibleText(utf8(t.path)) + ": " + std::strerror(errno));
            run.status = 1;
            return false;
        }
        if (n == 0) break;
        got = true;
        t.unfed.append(piece, static_cast<size_t>(n));
        feedLines(t);
        if (run.outputBroken) break;
    }
    if (got) t.lastDataMs = lastWrittenMs(t.fd);
    saveMark(t);
    return true;
}

void closeTail(Tail& t) {
    if (t.fd >= 0) close(t.fd);
    t.fd = -1;
}

// Opens the file at path; with a command, from where its state says.
// quietStart: a file that replaced a rotated one (no note on the state).
bool openTail(Tail& t, bool quietStart, std::string& problem) {
    const int fd = open(t.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "not a regular file";
        close(fd);
        return false;
    }
    t.fd = fd;
    t.device = st.st_dev;
    t.inode = st.st_ino;
    t.current = true;
    t.lineStart = t.fed = 0;
    t.lineNumber = 1;
    t.unfed.clear();
    t.mark = {0, 1, fingerprintAt(fd, 0)};
    t.markMoved = false;
    if (!run.options->command.empty()) {
        FollowMark stored;
        std::string stateProblem;
        if (readState(t.path, stored, stateProblem)) {
            if (markFits(fd, stored)) {
                t.mark = stored;
                t.lineStart = t.fed = stored.offset;
                t.lineNumber = stored.line;
            } else if (!quietStart) {
                tell(Priority::Warning, visibleText(utf8(t.path)) + ": not the file its alarm state was written for (line " +
                                            std::to_string(stored.line) + "): read from its start");
            }
        } else if (!stateProblem.empty()) {
            tell(Priority::Warning, visibleText(utf8(stateProblem)) + ": the log is read from its start");
        }
    }
    lseek(fd, t.fed, SEEK_SET);
    t.lastDataMs = lastWrittenMs(fd);
    newParser(t);
    return true;
}

}  // namespace

int alarmPass(const std::vector<std::string>& files, const AlarmOptions& options) {
    run = Run{};
    run.options = &options;
    say(tableHeading());
    for (const std::string& file : files) {
        Tail t;
        t.path = file;
        std::string problem;
        if (!openTail(t, false, problem)) {
            tell(Priority::Error, visibleText(utf8(file)) + ": cannot be read: " + problem);
            run.status = 1;
            continue;
        }
        // A session still open is left for the next run unless it has gone quiet.
        if (readNew(t) && nowMs() - t.lastDataMs >= options.quietMs) finishReading(t);
        saveMark(t);
        closeTail(t);
    }
    return run.outputBroken ? WRITE_FAILED : run.status;
}

int followLog(const std::string& path, const AlarmOptions& options) {
    run = Run{};
    run.options = &options;
    signal(SIGPIPE, SIG_IGN);
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    sigset_t blocked, waitMask;
    sigemptyset(&blocked);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &stop, nullptr);
        sigaddset(&blocked, sig);
    }
    // Delivered only while waiting: a command is never left half-run.
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);

    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int watch = -1;
    auto watchFolder = [&] {
        if (notify >= 0 && watch < 0)
            watch = inotify_add_watch(notify, folder.c_str(),
                                      IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MODIFY |
                                          IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    };
    watchFolder();

    say(tableHeading());
    auto tail = std::make_unique<Tail>();
    tail->path = path;
    std::unique_ptr<Tail> old;  // rotated away, read until it has gone quiet
    std::string lastProblem;
    bool started = false;

    while (!stopSignal && !run.outputBroken) {
        watchFolder();
        // The file at path: opened, replaced, truncated or gone.
        struct stat st {};
        const bool there = stat(path.c_str(), &st) == 0;
        if (tail->fd >= 0 && (!there || st.st_dev != tail->device || st.st_ino != tail->inode)) {
            // The writer may still end its session there: read on below.
            readNew(*tail);
            tail->current = false;
            old = std::move(tail);
            old->lastDataMs = nowMs();
            tell(Priority::Notice, visibleText(utf8(path)) + (there ? ": replaced (rotated)" : ": gone (rotated or deleted)"));
            tail = std::make_unique<Tail>();
            tail->path = path;
        }
        if (tail->fd < 0 && there) {
            std::string problem;
            if (openTail(*tail, started, problem)) {
                lastProblem.clear();
            } else if (problem != lastProblem) {
                tell(Priority::Error, visibleText(utf8(path)) + ": cannot be read: " + problem);
                lastProblem = problem;
            }
        } else if (tail->fd < 0 && lastProblem.empty() && !started) {
            tell(Priority::Notice, visibleText(utf8(path)) + ": not there yet, waiting for it");
            lastProblem = "missing";
        }
        started = true;
        if (tail->fd >= 0) {
            struct stat now {};
            if (fstat(tail->fd, &now) == 0 && now.st_size < tail->fed + static_cast<int64_t>(tail->unfed.size())) {
                finishReading(*tail);
                tell(Priority::Notice, visibleText(utf8(path)) + ": truncated, read from its start");
                tail->lineStart = tail->fed = 0;
                tail->lineNumber = 1;
                tail->unfed.clear();
                tail->mark = {0, 1, fingerprintAt(tail->fd, 0)};
                tail->markMoved = true;
                lseek(tail->fd, 0, SEEK_SET);
                newParser(*tail);
            }
            readNew(*tail);
        }
        if (old) readNew(*old);

        // Sessions that have gone quiet are cut off.
        const int64_t now = nowMs();
        for (Tail* t : {tail.get(), old.get()})
            if (t && t->fd >= 0 && t->fedSinceFinish && now - t->lastDataMs >= options.quietMs) {
                finishReading(*t);
                saveMark(*t);
            }
        if (old && !old->fedSinceFinish && now - old->lastDataMs >= options.quietMs) {
            closeTail(*old);
            old.reset();
        }

        int64_t timeout = -1;
        auto atMost = [&timeout](int64_t ms) {
            ms = std::max<int64_t>(ms, 0);
            if (timeout < 0 || ms < timeout) timeout = ms;
        };
        if (tail->fd >= 0 && tail->fedSinceFinish) atMost(tail->lastDataMs + options.quietMs - now);
        if (old) atMost(DRAIN_LOOK_MS);
        if (watch < 0) atMost(UNWATCHED_LOOK_MS);
        pollfd fds[1] = {{notify, POLLIN, 0}};
        timespec wait{timeout / 1000, (timeout % 1000) * 1000000};
        const int n = ppoll(fds, 1, timeout < 0 ? nullptr : &wait, &waitMask);
        if (n > 0 && (fds[0].revents & POLLIN)) {
            alignas(inotify_event) char events[4096];
            ssize_t got;
            while ((got = read(notify, events, sizeof events)) > 0) {
                for (ssize_t at = 0; at < got;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                    // The folder itself went away: watch it again when it is back.
                    if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                        if (watch >= 0) inotify_rm_watch(notify, watch);
                        watch = -1;
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
        }
    }
    for (Tail* t : {tail.get(), old.get()})
        if (t) {
            saveMark(*t);
            closeTail(*t);
        }
    if (notify >= 0) close(notify);
    // Stopped as asked: what was skipped on the way has been told.
    return run.outputBroken ? WRITE_FAILED : 0;
}

}  // namespace logbook
