// The once-a-second tasks against the simulated controller: the gates, the
// idle push of "I", the connection timer, the lamps, the status line and
// the electrode display.
#include "monitor/monitor_state.h"
#include "monitor/periodic_tasks.h"
#include "panel/electrodes.h"
#include "session/controller_status.h"
#include "support/connected_fixture.h"
#include "console/console.h"
#include "panel/display.h"

#include <string>
#include <vector>

namespace {

class PeriodicTasksTest : public ConnectedTest {
protected:
    // Requests the simulated controller has received so far.
    size_t exchanges() { return controller().requests().size(); }
    // Runs the tasks at virtual time t (from the piece's start at 0).
    void at(uint64_t t) {
        run([&] {
            if (t > virt::now()) sleepMs(static_cast<uint32_t>(t - virt::now()));
            handle_timed_activities();
        });
    }
};

TEST_F(PeriodicTasksTest, GatesAndTheirCosts) {
    connectTo();
    connectionTimes.connectStart = connectionTimes.lastKeyTime = 5000;
    const size_t start = exchanges();
    at(5000);
    // The first run of a connection makes 7 exchanges, of which 5 are register reads in the order
    // 4, 37, 3, 5, 164.
    EXPECT_EQ(exchanges() - start, 7u) << "the first run of a connection refreshes all, keys or not";
    EXPECT_EQ(registersRead(), (std::vector<uint8_t>{4, 37, 3, 5, 164}));
    const size_t afterFirst = exchanges();
    // 5999 is under a second after the run at 5000, so nothing is sent.
    at(5999);
    EXPECT_EQ(exchanges(), afterFirst) << "999 ms later: nothing";
    at(6000);
    EXPECT_EQ(exchanges() - afterFirst, 1u) << "1000 ms later, a key 1000 ms ago: register 3 only";

    // A key 1998 ms ago still limits the run to one exchange. At 1999 ms the full set of 7 is read
    // again.
    connectionTimes.lastKeyTime = 10000 - 1998;
    size_t before = exchanges();
    at(10000);
    EXPECT_EQ(exchanges() - before, 1u) << "a key 1998 ms ago";
    connectionTimes.lastKeyTime = 11000 - 1999;
    before = exchanges();
    at(11000);
    EXPECT_EQ(exchanges() - before, 7u) << "a key 1999 ms ago";
}

TEST_F(PeriodicTasksTest, IdlePushOfInfo) {
    struct Case {
        const char* name;
        uint64_t idle;
        bool server, inInfo;
        bool pushed;
    };
    // More than 300000 ms without a key, measured from lastKeyTime, pushes an 'I'. Exactly 300000
    // does not. Server mode and the Info screen suppress the push.
    const std::vector<Case> cases = {
        {"exactly five minutes", 300000, false, false, false},
        {"a millisecond more", 300001, false, false, true},
        {"server mode", 400000, true, false, false},
        {"on the Info screen", 400000, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectTo();
        connectionTimes.connectStart = connectionTimes.lastKeyTime = 1000;
        session.serverMode = c.server;
        monitorState.inInfoScreen = c.inInfo;
        bool waiting = false;
        int key = 0;
        run([&] {
            // Sleeping until 1000 + idle makes the idle time since lastKeyTime = 1000 exactly
            // c.idle.
            sleepMs(static_cast<uint32_t>(1000 + c.idle));
            handle_timed_activities();
            waiting = keyWaiting();
            if (waiting) key = readKeyByte();
            // Once: the next run sees nothing pushed again while a key waits.
        });
        EXPECT_EQ(waiting, c.pushed);
        if (c.pushed) {
            EXPECT_EQ(key, 'I');
        }
    }
}

TEST_F(PeriodicTasksTest, ConnectionTimerAndStatusLine) {
    struct Case {
        uint64_t elapsed;
        const char* timer;
    };
    // For example, 3723000 ms is 3723 s, shown as 1:02:03. Hours go past 99, so 360000000 ms shows
    // 100:00:00. 59999 ms truncates to 0:00:59.
    for (const Case& c : {Case{3723000, "1:02:03"}, Case{360000000, "100:00:00"}, Case{59999, "0:00:59"}}) {
        connectTo();
        // Raised to 400000000 ms so the longest case, 1000 + 360000000, stays within the limit.
        virt::setTimeLimit(400'000'000);
        connectionTimes.connectStart = 1000;
        connectionTimes.lastKeyTime = 1000;
        at(1000 + c.elapsed);
        // The timer starts at column 27 of row 1, in plain attributes from column 28.
        EXPECT_EQ(row(1).substr(27, std::string(c.timer).size()), c.timer);
        EXPECT_EQ(attrAt(28, 1), ATTR_PLAIN);
    }
    // The status line: counts and the mean time of one exchange.
    connectTo();
    connectionTimes.connectStart = connectionTimes.lastKeyTime = 500;
    // Starts with 3 retries and no packets; the first run adds the 7 exchanges as packets.
    linkStats = LinkStats{3, 0, 0};
    at(1500);
    ASSERT_EQ(linkStats.Pakete, 7u);
    // Delay is the total response time divided by the 7 packets, in whole milliseconds.
    const std::string line = "Retrys=3 Pakete=7 Delay=" + std::to_string(linkStats.responseTimeMs / 7) + " mS";
    EXPECT_EQ(cells(2, 3, static_cast<int>(line.size())), line);
    EXPECT_GT(linkStats.responseTimeMs, 0u);
}

TEST_F(PeriodicTasksTest, Lamps) {
    struct Case {
        const char* name;
        uint16_t reg3, reg4, reg5, reg37, reg164;
        int model;
        bool valveSeen;
        uint8_t filter, backwash, heating, solar, level;
        bool alarm;
    };
    // Lamp attributes at column 47: red, green, or dark.
    constexpr uint8_t R = 64, G = 32, D = 0;
    // A lost valve (register 3 bit 0x4000) lights red only once the valve was seen valid, and not
    // while register 5 reports it moving. Solar not present keeps the solar lamp dark and ignores
    // its faults. The refill bit lights the level lamp only on model 4.
    const std::vector<Case> cases = {
        {"all dark", 0, 0, 0, 0, 0, 4, false, D, D, D, D, D, false},
        {"pumps running", 0, 0x0D00, 0, 0, 0, 4, false, G, D, G, G, D, false},
        {"motor protection", 0x2000, 0x0100, 0, 0, 0, 4, false, R, D, D, D, D, true},
        {"relay fault", 0x1000, 0, 0, 0, 0, 4, false, R, D, D, D, D, true},
        {"backwash moving", 0, 0x2000, 0, 0, 0, 4, false, D, G, D, D, D, false},
        {"valve lost, never seen valid", 0x4000, 0, 0, 0, 0, 4, false, D, D, D, D, D, false},
        {"valve lost after it was valid", 0x4000, 0, 0, 0, 0, 4, true, D, R, D, D, D, true},
        {"valve lost while it moves", 0x4000, 0, 0x0500, 0, 0, 4, true, D, D, D, D, D, false},
        {"bath too cold", 0, 0, 0, 0x0040, 0, 4, false, D, D, R, D, D, true},
        {"bath sensor open", 0, 0, 0, 0x4000, 0, 4, false, D, D, R, R, D, true},
        {"bath sensor open, heating and solar off", 0, 0x0014, 0, 0x4000, 0, 4, false, D, D, D, D, D, false},
        {"collector too hot", 0, 0, 0, 0x0800, 0, 4, false, D, D, D, R, D, true},
        {"solar not present: never green, faults ignored", 0, 0x040C, 0, 0x1000, 0, 4, false, D, D, D, D, D, false},
        {"refill valve open", 0, 0x1000, 0, 0, 0, 4, false, D, D, D, D, G, false},
        {"refill bit on a KRT04", 0, 0x1000, 0, 0, 0, 5, false, D, D, D, D, D, false},
        {"filter forced on", 0, 0, 0, 0, 0x0080, 4, false, D, D, D, D, G, false},
        {"forced on too long", 0, 0, 0, 0, 0x2080, 4, false, D, D, D, D, D, false},
        {"fill error", 0, 0, 0, 0, 0x0020, 4, false, D, D, D, D, R, true},
        {"electrode fault", 0, 0, 0, 0, 0x1000, 4, false, D, D, D, D, R, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectTo(c.model);
        controller().setRegister(3, c.reg3);
        controller().setRegister(4, c.reg4);
        controller().setRegister(5, c.reg5);
        controller().setRegister(37, c.reg37);
        controller().setRegister(164, c.reg164);
        // A valve that was seen valid means no check is pending.
        controllerStatus.valveCheckPending = !c.valveSeen;
        connectionTimes.connectStart = connectionTimes.lastKeyTime = 1000;
        at(5000);
        EXPECT_EQ(attrAt(47, 5), c.filter);
        EXPECT_EQ(attrAt(47, 8), c.backwash);
        EXPECT_EQ(attrAt(47, 11), c.heating);
        EXPECT_EQ(attrAt(47, 14), c.solar);
        EXPECT_EQ(attrAt(47, 20), c.level);
        // The level lamp covers two cells, columns 47 and 48.
        EXPECT_EQ(attrAt(48, 20), c.level);
        EXPECT_EQ(controllerStatus.alarmShown, c.alarm);
        // The level lamp counts as dark unless it is green.
        EXPECT_EQ(controllerStatus.levelLampDark, c.level != G);
    }
}

TEST_F(PeriodicTasksTest, ElectrodesThreeSecondsThenOneSecondOfLegend) {
    connectTo();
    controller().setRegister(164, 0x0904);  // two electrodes, both wet
    setLcdOrigin(12, 7);
    std::vector<std::string> shown;
    run([&] {
        // Called every 500 ms from 1 s on; the reads take time too.
        for (uint32_t i = 0; i < 10; ++i) {
            // The sleep is computed from the current time, so each call starts at 1000 + 500·i ms
            // even though the register reads take time.
            sleepMs(static_cast<uint32_t>(1000 + 500 * i - virt::now()));
            moveLcd(0, 0);
            // Draws at the LCD origin set above, where the four cells are read back.
            showLevelElectrodes();
            shown.push_back(cells(12, 7, 4));
        }
        sleepMs(10000);  // a pause: the cycle starts anew
        moveLcd(0, 0);
        showLevelElectrodes();
        shown.push_back(cells(12, 7, 4));
    });
    const std::string e = "█  █", l = "↑  ↓";
    // Calls at 1000 to 3500 ms show the electrodes, 4000 to 5000 show the legend, and 5500 starts
    // the electrodes again. After the 10 s pause the cycle restarts with the electrodes.
    EXPECT_EQ(shown, (std::vector<std::string>{e, e, e, e, e, e, l, l, l, e, e}));
}

}  // namespace
