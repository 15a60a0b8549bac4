// fernwartung-sim: serves a simulated pool controller (by cable or behind a
// Hayes modem) on a pseudo-terminal linked as COMn, on the real clock, so the
// terminal can be tried without hardware.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "equipment.h"
#include "record_load.h"

namespace {

// Holds the number of the signal that asked to stop; the main loop runs while it is 0 and the
// closing log line names it.
volatile std::sig_atomic_t stopSignal = 0;

void onSignal(int sig) { stopSignal = sig; }

const char* const USAGE =
    "usage: fernwartung-sim [options]\n"
    "Serves a simulated pool controller on a pseudo-terminal linked as COMn.\n"
    "\n"
    "  --dir DIR            where to put the COMn link (default: current directory)\n"
    "  --port N             link name COM<N>, 1..8 (default 1)\n"
    "  --mode cable|modem   controller by cable, or behind a Hayes modem (default cable)\n"
    "  --model 4|5|6        4 VELMORA, 5 KRT04VEL, 6 KRT03VEL (default 4)\n"
    "  --firmware N         firmware version 0..31 (default 20; 14 and below: old replies)\n"
    "  --device-name TEXT   device name, up to 8 characters (default TESTBAD)\n"
    "  --pin N              pin code 0..9999 (default 1234)\n"
    "  --absent             identification without the presence bit\n"
    "  --expert             the controller in the expert user mode (all menu entries)\n"
    "  --alarm KIND         the controller in alarm: bath-sensor (broken bath sensor,\n"
    "                       \"Bad=UNTERBROCHEN\") or uni-input (\"ALARM Universaleingang\")\n"
    "  --record FILE        model, firmware, name, registers and clock memory of a\n"
    "                       settings record (fernwartung-record take)\n"
    "  --reply-delay MS     from a request to its reply (default 5)\n"
    "  --ata-delay MS       cable: from RING to the controller's ATA (default 200)\n"
    "  --dial connect|busy|silent   modem: what dialling brings (default connect)\n"
    "  --dial-delay MS      modem: dialling to CONNECT or BUSY (default 3000)\n"
    "  --answer-delay MS    modem: ATA to CONNECT (default 1500)\n"
    "  --refuse STRING      modem: answer this command line with ERROR (repeatable)\n"
    "  --call-interval S    modem: the controller calls every S seconds (server mode)\n"
    "  --fault KIND[:N]     spoil the next N replies (default 1); KIND is one of\n"
    "                       lost short overlong corrupt unflagged late end\n"
    "  --transcript FILE    write every byte on the line, with times, to FILE\n"
    "  --verbose            also show register writes and redraw commands\n"
    "  --help               this text\n"
    "\n"
    "While it runs, lines on standard input inject faults: lose N, short, overlong,\n"
    "corrupt, unflagged, late, end, stop (controller stops answering), drop (line\n"
    "drops), call (controller calls now), absent, present.\n";

// What parse gathers: config goes into the equipment as it is made, while record, expert, faults
// and alarmBits are applied to it afterwards.
struct Options {
    std::string dir = ".";
    int port = 1;
    sim::EquipmentConfig config;
    // Each fault kind with how many of the next replies it spoils, added in command-line order.
    std::vector<std::pair<sim::ReplyFault, unsigned>> faults;
    std::string transcript;
    bool verbose = false;
    bool expert = false;
    // Registers set (and pinned) at the start, for an alarm.
    std::vector<std::pair<uint8_t, uint16_t>> alarmBits;
    std::optional<record::SettingsRecord> record;
};

// Maps a fault name to its kind for --fault and for stdin lines; an unknown name gives nullopt.
std::optional<sim::ReplyFault> faultNamed(const std::string& name) {
    static const std::pair<const char*, sim::ReplyFault> NAMES[] = {
        {"lost", sim::ReplyFault::Lost},         {"short", sim::ReplyFault::Short},
        {"overlong", sim::ReplyFault::Overlong}, {"corrupt", sim::ReplyFault::Corrupt},
        {"unflagged", sim::ReplyFault::Unflagged}, {"late", sim::ReplyFault::Late},
        {"end", sim::ReplyFault::EndOfRemote},
    };
    for (const auto& [n, f] : NAMES)
        if (name == n) return f;
    return std::nullopt;
}

// Exit status 2 marks bad usage, apart from the 1 that main returns on system failures.
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "fernwartung-sim: %s\n(see --help)\n", message.c_str());
    std::exit(2);
}

// Accepts only a whole decimal number within low..high; for --port, "9" or "3x" ends the program.
long number(const std::string& option, const std::string& text, long low, long high) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // end must reach the terminating NUL so trailing text fails, errno catches values beyond long,
    // and empty text is refused since strtol would read it as 0.
    if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high)
        usageError(option + " wants a number from " + std::to_string(low) + " to " + std::to_string(high));
    return v;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Only an argument starting with "--" is split at "=": "--port=3" gives arg "--port" and
        // value "3".
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        // Returns the "=" value or the next argument, advancing i so the loop skips it; a flag
        // such as --expert never calls it, so a value given to it with "=" is ignored.
        auto next = [&]() -> std::string {
            if (hasValue) return value;
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else if (arg == "--dir") {
            o.dir = next();
        } else if (arg == "--port") {
            o.port = static_cast<int>(number(arg, next(), 1, 8));
        } else if (arg == "--mode") {
            const std::string m = next();
            if (m == "cable") o.config.attachment = sim::Attachment::Cable;
            else if (m == "modem") o.config.attachment = sim::Attachment::Modem;
            else usageError("--mode is cable or modem");
        } else if (arg == "--model") {
            o.config.controller.model = static_cast<int>(number(arg, next(), 0, 7));
        } else if (arg == "--firmware") {
            o.config.controller.firmware = static_cast<int>(number(arg, next(), 0, 31));
        } else if (arg == "--device-name") {
            o.config.controller.name = next();
            // The controller holds eight bytes; a longer name would be cut
            // without a word.
            if (o.config.controller.name.size() > 8) usageError("--device-name takes at most 8 characters");
        } else if (arg == "--pin") {
            o.config.controller.pin = static_cast<int>(number(arg, next(), 0, 9999));
        } else if (arg == "--absent") {
            o.config.controller.present = false;
        } else if (arg == "--record") {
            record::SettingsRecord r;
            std::string error;
            // The record is read while parsing; a load failure ends the program with the loader's
            // message.
            if (!record::loadRecord(next(), r, error)) usageError(error);
            o.record = r;
        } else if (arg == "--expert") {
            o.expert = true;
        } else if (arg == "--alarm") {
            // Register 37 high byte bit 6: the bath sensor reads open; register
            // 167 high byte bit 6: the universal input is in alarm.
            const std::string kind = next();
            // Repeated --alarm options accumulate; each pair is ORed into its register once the
            // equipment exists.
            if (kind == "bath-sensor") o.alarmBits.emplace_back(37, 0x4000);
            else if (kind == "uni-input") o.alarmBits.emplace_back(167, 0x4000);
            else usageError("--alarm is bath-sensor or uni-input");
        } else if (arg == "--reply-delay") {
            o.config.timing.replyDelayMs = static_cast<uint64_t>(number(arg, next(), 0, 60000));
        } else if (arg == "--ata-delay") {
            o.config.timing.ataDelayMs = static_cast<uint64_t>(number(arg, next(), 0, 60000));
        } else if (arg == "--dial") {
            const std::string d = next();
            if (d == "connect") o.config.modem.dialOutcome = sim::DialOutcome::Connect;
            else if (d == "busy") o.config.modem.dialOutcome = sim::DialOutcome::Busy;
            else if (d == "silent") o.config.modem.dialOutcome = sim::DialOutcome::NoAnswer;
            else usageError("--dial is connect, busy or silent");
        } else if (arg == "--dial-delay") {
            o.config.modem.dialDelayMs = static_cast<uint64_t>(number(arg, next(), 0, 600000));
        } else if (arg == "--answer-delay") {
            o.config.modem.answerDelayMs = static_cast<uint64_t>(number(arg, next(), 0, 600000));
        } else if (arg == "--refuse") {
            o.config.modem.refused.push_back(next());
        } else if (arg == "--call-interval") {
            // Seconds become milliseconds; with at most 86400 the product stays far inside 64
            // bits.
            o.config.callIntervalMs = 1000 * static_cast<uint64_t>(number(arg, next(), 1, 86400));
        } else if (arg == "--fault") {
            const std::string f = next();
            const size_t colon = f.find(':');
            const auto kind = faultNamed(f.substr(0, colon));
            if (!kind) usageError("unknown fault " + f);
            // Without a colon one reply is spoiled; "corrupt:3" spoils three, and "corrupt:" with
            // nothing after the colon fails the number check.
            const unsigned count =
                colon == std::string::npos ? 1u : static_cast<unsigned>(number(arg, f.substr(colon + 1), 1, 100000));
            o.faults.emplace_back(*kind, count);
        } else if (arg == "--transcript") {
            o.transcript = next();
        } else if (arg == "--verbose" || arg == "-v") {
            o.verbose = true;
        } else {
            usageError("unknown option " + arg);
        }
    }
    // The record names the controller; it wins over --model, --firmware and --device-name.
    if (o.record) sim::configureFromRecord(o.config.controller, *o.record);
    return o;
}

// Monotonic time, so changes to the wall clock do not move scheduled events.
uint64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Local wall-clock time for the controller: two-digit year, month from 1, and weekday 1..7 with
// Sunday as 7 where C gives 0.
sim::ClockTime localClock() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return sim::ClockTime{tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday == 0 ? 7 : tm.tm_wday,
                          tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Set once in main; elapsed() counts from it, so equipment time begins at about 0.
uint64_t startMs = 0;

// 62345 ms prints as "[    62.345] text"; the flush keeps a piped or redirected log up to date.
void say(uint64_t now, const std::string& text) {
    std::printf("[%6llu.%03llu] %s\n", static_cast<unsigned long long>(now / 1000),
                static_cast<unsigned long long>(now % 1000), text.c_str());
    std::fflush(stdout);
}

uint64_t elapsed() { return monotonicMs() - startMs; }

// Bytes for the terminal; when nobody reads the line they are lost, as on a
// real line without a listener.
void writeAll(int fd, const uint8_t* data, size_t count) {
    // An interrupted write is retried; any other error or a zero-byte write gives up the rest, and
    // on the non-blocking master a full buffer fails with EAGAIN, so those bytes are dropped too.
    while (count > 0) {
        const ssize_t n = write(fd, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        count -= static_cast<size_t>(n);
    }
}

// One stdin line: a word and an optional count, which stays 1 when no count follows.
void stdinCommand(sim::Equipment& eq, const std::string& line, uint64_t now) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word.empty()) return;
    unsigned count = 1;
    in >> count;
    if (word == "lose") word = "lost";
    // Fault words plan faults as --fault does; any other word is one of the line-level commands
    // below.
    if (const auto fault = faultNamed(word)) {
        eq.faults().add(*fault, count);
        say(now, "planned: " + sim::describe(*fault) + " x" + std::to_string(count));
    } else if (word == "stop") {
        eq.stopAnswering(now);
    } else if (word == "drop") {
        eq.dropCarrier(now);
    } else if (word == "call") {
        // callNow refuses when the modem is not idle; the refusal is only logged.
        if (!eq.callNow(now)) say(now, "the modem is busy; no call");
    } else if (word == "absent" || word == "present") {
        eq.controller().setPresent(word == "present");
        say(now, "identification: controller " + word);
    } else {
        say(now, "commands: lose N, short, overlong, corrupt, unflagged, late, end, stop, drop, call, absent, present");
    }
}

// Where the link at path points; empty when it is not a link.
std::string linkTarget(const std::string& path) {
    char target[4096];
    // readlink adds no terminator, so the string is built from the returned length; a failure, as
    // for a path that is not a link, gives empty.
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// Why the link name cannot be ours (empty: it is free). A link an earlier
// run left to a pseudo-terminal that is gone is removed; anything else there
// is the user's: a file, their own link to a real port, another
// simulator's live link.
std::string linkTaken(const std::string& link) {
    struct stat st {};
    // Nothing there means free; any other lstat failure counts as taken, reported with its error
    // text.
    if (lstat(link.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
    if (!S_ISLNK(st.st_mode)) return "not a link";
    const std::string target = linkTarget(link);
    struct stat targetStat {};
    // Removed only when the target lies under /dev/pts/ and stat says it no longer exists; a live
    // pseudo-terminal keeps the link.
    if (target.rfind("/dev/pts/", 0) == 0 && stat(target.c_str(), &targetStat) != 0 && errno == ENOENT) {
        if (unlink(link.c_str()) == 0) return "";
        return std::strerror(errno);
    }
    return "a link to " + target;
}

}  // namespace

// Sets up the pseudo-terminal and the COMn link, builds the equipment, then loops: send what is
// due, wait in ppoll for the next event, input or signal, and handle port opens and closes,
// terminal bytes and stdin lines.
int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    options.config.controller.clock = localClock();
    startMs = monotonicMs();

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("fernwartung-sim: pseudo-terminal");
        return 1;
    }
    const char* slaveName = ptsname(master);
    if (!slaveName) {
        std::perror("fernwartung-sim: ptsname");
        return 1;
    }
    const std::string slavePath = slaveName;
    // Our own handle on the slave keeps the pseudo-terminal alive while the
    // terminal closes and reopens its port; without it the master would see
    // a hang-up every time.
    const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        std::perror("fernwartung-sim: open slave");
        return 1;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    // Raw mode on the slave, so the line discipline neither translates bytes nor holds them back
    // for a line end.
    cfmakeraw(&tio);
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    tcsetattr(slave, TCSANOW, &tio);
    // Non-blocking master: reads only follow a ready report from ppoll, and a write that would
    // block fails at once in writeAll.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    const std::string link = options.dir + "/COM" + std::to_string(options.port);
    // linkTaken may remove a stale link to a vanished pseudo-terminal here, so symlink below can
    // succeed.
    if (const std::string taken = linkTaken(link); !taken.empty()) {
        std::fprintf(stderr, "fernwartung-sim: %s is taken (%s); remove it or choose another --port\n", link.c_str(),
                     taken.c_str());
        return 1;
    }
    if (symlink(slavePath.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "fernwartung-sim: cannot create %s: %s\n", link.c_str(), std::strerror(errno));
        return 1;
    }

    // Opens and closes of the slave tell when the terminal takes and leaves
    // its port. Watching starts after our own open.
    const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // When inotify cannot be set up, notify is negative; ppoll then ignores that entry and opens
    // and closes go unlogged.
    if (notify >= 0) inotify_add_watch(notify, slavePath.c_str(), IN_OPEN | IN_CLOSE);

    // Without SA_RESTART a signal during ppoll makes it fail with EINTR, and the loop test then
    // sees stopSignal.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // A write to a closed pipe then returns an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Started in the background of a shell, reading the terminal would stop
    // us; ignored, the read fails instead and stdin is simply not used.
    std::signal(SIGTTIN, SIG_IGN);
    sigset_t blocked, waitMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    // waitMask is the mask from before blocking, which ppoll installs while it waits, so a signal
    // arriving between the loop test and ppoll is not missed.
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);  // delivered only inside ppoll

    // Equipment time starts at 0 to match elapsed(), which counts from startMs.
    sim::Equipment eq(options.config, 0);
    // Record first, then the expert bit and the alarm bits, which are ORed onto what the record
    // set.
    if (options.record) sim::loadRecord(eq.controller(), *options.record, 0);
    // Display settings (clock address 13) bit 2: the menus offer their expert entries.
    if (options.expert) eq.controller().setClockByte(13, static_cast<uint8_t>(eq.controller().clockByte(13, 0) | 0x04), 0);
    for (const auto& [fault, count] : options.faults) eq.faults().add(fault, count);
    for (const auto& [reg, bits] : options.alarmBits)
        eq.controller().setRegister(reg, static_cast<uint16_t>(eq.controller().reg(reg) | bits));

    std::FILE* transcript = nullptr;
    if (!options.transcript.empty()) {
        transcript = std::fopen(options.transcript.c_str(), "w");
        // A transcript that cannot be opened is only warned about; the run goes on without one.
        if (!transcript) std::fprintf(stderr, "fernwartung-sim: cannot write %s\n", options.transcript.c_str());
    }
    if (transcript) {
        // Each chunk is written and flushed as recorded, before merging, so the file stays current
        // during the run.
        eq.transcript().setListener([transcript](const sim::Chunk& chunk) {
            std::fprintf(transcript, "%s\n", sim::formatChunk(chunk).c_str());
            std::fflush(transcript);
        });
    }
    const bool verbose = options.verbose;
    // Register writes show only with --verbose; every other event is always logged.
    eq.setEventSink([verbose](const sim::Event& e) {
        if (e.kind == sim::EventKind::Write && !verbose) return;
        say(e.time, e.text);
    });

    const bool modem = options.config.attachment == sim::Attachment::Modem;
    say(0, std::string(modem ? "modem and controller" : "controller by cable") + ", model " +
               std::to_string(options.config.controller.model) + " firmware " +
               std::to_string(options.config.controller.firmware) + ", on " + link + " -> " + slavePath);

    bool stdinOpen = true;
    std::string stdinLine;
    uint8_t buffer[512];
    while (!stopSignal) {
        uint64_t now = elapsed();
        size_t n;
        while ((n = eq.transmit(buffer, sizeof buffer, now)) > 0) writeAll(master, buffer, n);

        // NEVER means nothing is scheduled; a null timeout then lets ppoll wait for input or a
        // signal alone.
        const uint64_t next = eq.nextEvent(now);
        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (next != sim::NEVER) {
            // An event already due gives a zero timeout, so ppoll only checks for input; next 2500
            // at now 1200 waits 1 s and 300000000 ns.
            const uint64_t wait = next > now ? next - now : 0;
            timeout.tv_sec = static_cast<time_t>(wait / 1000);
            timeout.tv_nsec = static_cast<long>(wait % 1000) * 1000000;
            timeoutPtr = &timeout;
        }
        // A descriptor of -1 is ignored by ppoll, so stdin drops out once it has ended or failed.
        pollfd fds[3] = {{master, POLLIN, 0}, {notify, POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}};
        const int ready = ppoll(fds, 3, timeoutPtr, &waitMask);
        if (ready < 0) {
            // EINTR usually means a stop signal arrived; continue returns to the loop test, which
            // ends the loop when stopSignal is set.
            if (errno == EINTR) continue;
            std::perror("fernwartung-sim: poll");
            break;
        }
        // Time is read again after the wait, so what arrived is stamped with when it was seen.
        now = elapsed();
        // Opens and closes first, so the log tells them before what was sent.
        if (fds[1].revents & POLLIN) {
            // Aligned for inotify_event because records are read by casting into this buffer.
            alignas(inotify_event) char events[1024];
            const ssize_t got = read(notify, events, sizeof events);
            // One read may return several records of varying length; each is the fixed header plus
            // len name bytes.
            for (ssize_t off = 0; got > 0 && off < got;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(events + off);
                if (ev->mask & IN_OPEN) say(now, "terminal opened the port");
                if (ev->mask & IN_CLOSE) {
                    say(now, "terminal closed the port");
                    // A terminal that was killed left its exclusive claim
                    // behind; the next one could not open the port.
                    ioctl(slave, TIOCNXCL);
                    // A modem hangs up when DTR drops; whatever was on its
                    // way to the closed port is lost.
                    if (modem && eq.modem().carrier()) eq.dropCarrier(now);
                    // Output the equipment still holds is drained and thrown away so it does not
                    // reach the next terminal.
                    while (eq.transmit(buffer, sizeof buffer, now) > 0) {
                    }
                    // Discards bytes already written toward the slave that the closed terminal
                    // never read.
                    tcflush(slave, TCIFLUSH);
                }
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t got = read(master, buffer, sizeof buffer);
            // A failed or empty read is ignored; the master stays open and polled.
            if (got > 0) eq.receive(buffer, static_cast<size_t>(got), now);
        }
        // POLLHUP counts too, so a hung-up stdin leads to the read below that turns it off.
        if (fds[2].revents & (POLLIN | POLLHUP)) {
            char c[256];
            const ssize_t got = read(0, c, sizeof c);
            // End of input or a failed read, such as a background read with SIGTTIN ignored, stops
            // polling stdin for good.
            if (got <= 0) {
                stdinOpen = false;
            } else {
                for (ssize_t i = 0; i < got; ++i) {
                    if (c[i] == '\n') {
                        stdinCommand(eq, stdinLine, now);
                        stdinLine.clear();
                    } else if (stdinLine.size() < 200) {
                        stdinLine += c[i];
                    }
                }
            }
        }
    }

    // stopSignal is still 0 when the loop ended on a poll error, which is named "error".
    say(elapsed(), std::string("stopping (") + (stopSignal == SIGINT ? "SIGINT" : stopSignal == SIGTERM ? "SIGTERM"
                                                                              : stopSignal == SIGHUP ? "SIGHUP"
                                                                                                     : "error") + ")");
    // Only a link that still points to our slave is removed; one replaced meanwhile stays.
    if (linkTarget(link) == slavePath) unlink(link.c_str());  // ours alone
    if (transcript) std::fclose(transcript);
    close(slave);
    close(master);
    return 0;
}
