// The modem and cable dialogue from the program's entry: the probe, the cable
// handshake, dialling with the pin check, the CONNECT wait and settling.
#include "connect/connection.h"
#include "connect/identification.h"
#include "connect/modem_dialogue.h"
#include "link/packet.h"
#include "support/connection_fixture.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

using virt::KEY_BACKSPACE;
using virt::KEY_ENTER;
using virt::KEY_ESC;
using Kind = test::ModemPeer::Kind;
using Dial = test::ModemPeer::Dial;

const std::string DEFAULT_INIT = "ATQ0V1E0L2M1&H0&I0&K0&M0S0=0";
const std::string SECOND_INIT = "ATQ0V1E0L2M1&K0%C0\\N0S0=0";
const std::string RING = "\r\nRING\r\n";
const std::string CONNECT_38000 = "\r\nCONNECT 38000\r\n";
const std::string HANG_UP = "+++ATH0\r\n";

TEST_F(ConnectionTest, CableHandshake) {
    struct Case {
        Kind kind;
        std::string answer;  // the controller's answer to RING
        bool connected;
    };
    const Case cases[] = {
        {Kind::Cable, "ATA\r", true},
        {Kind::Cable, "TA", true},  // the "A" of "ATA" may be lost
        {Kind::Cable, "AT\r", false},
        {Kind::Cable, "", false},
        {Kind::Silent, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        nextCase(c.kind);
        peer.cableAnswer = c.answer;
        controllerAnswers(false);
        writeFile("fernwartung.ini", "1\n\n\n\n");

        EXPECT_EQ(run(), 1);
        // No modem answer: straight to the cable, one probe only.
        EXPECT_EQ(peer.timeOf(DEFAULT_INIT), 0u);
        EXPECT_EQ(peer.timeOf(RING), 3000u);
        EXPECT_EQ(peer.wire.find(DEFAULT_INIT, 1), std::string::npos);
        EXPECT_EQ(linkState.cableLink, c.connected);
        EXPECT_FALSE(linkState.modemLink);
        if (c.connected) {
            EXPECT_EQ(peer.timeOf(CONNECT_38000), 4000u);  // 1 s for the controller's answer
            EXPECT_EQ(peer.wire, DEFAULT_INIT + "\r\n" + RING + CONNECT_38000);  // no hang-up on a cable
            EXPECT_EQ(row(2).rfind(" Kabelverbindung zum Gerät ", 0), 0u) << row(2);
            EXPECT_EQ(row(1).rfind(" Verbindung über COM1 seit 0:00:00        ", 0), 0u) << row(1);
            EXPECT_EQ(connectionTimes.connectStart, 4000u);
            EXPECT_EQ(deviceIdentity.deviceModel, 4);
        } else {
            EXPECT_TRUE(everShown("Direktverbindung zum Gerät konnte nicht hergestellt werden"));
            EXPECT_EQ(peer.wire, DEFAULT_INIT + "\r\n" + RING);
            EXPECT_FALSE(virt::portOpen(1));
        }
    }
}

TEST_F(ConnectionTest, ProbeTriesTheBuiltInStringsThenAsks) {
    struct Case {
        std::string configured;
        std::set<std::string> refused;
        std::string keysAtPrompt;  // "" when no prompt is expected
        std::vector<std::string> probes;
        std::string message;  // "" when the dialling goes on
    };
    const std::string edit = std::string(SECOND_INIT.size(), '\b') + "AT&F" + KEY_ENTER;
    const Case cases[] = {
        // Characters a modem command cannot hold are not sent.
        {"AT Z\"[]", {}, "", {"ATZ"}, ""},
        {"ATZ", {"ATZ"}, "", {"ATZ", DEFAULT_INIT}, ""},
        {"ATZ", {"ATZ", DEFAULT_INIT}, "", {"ATZ", DEFAULT_INIT, SECOND_INIT}, ""},
        {"ATZ", {"ATZ", DEFAULT_INIT, SECOND_INIT}, edit, {"ATZ", DEFAULT_INIT, SECOND_INIT, "AT&F"}, ""},
        // Every further rejection asks again.
        {"ATZ", {"ATZ", DEFAULT_INIT, SECOND_INIT, "AT&F"}, edit + KEY_ESC,
         {"ATZ", DEFAULT_INIT, SECOND_INIT, "AT&F"},
         "Modem hat Fehler beim initialisieren gemeldet\n"},
        {"ATZ", {"ATZ", DEFAULT_INIT, SECOND_INIT}, KEY_ESC, {"ATZ", DEFAULT_INIT, SECOND_INIT},
         "Modem hat Fehler beim initialisieren gemeldet\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probes.back());
        TearDown();
        SetUp();
        peer = test::ModemPeer(Kind::Modem);
        peer.refused = c.refused;
        controllerAnswers(true);
        writeFile("fernwartung.ini", "1\n0815\n" + c.configured + "\n1234\n");
        if (!c.keysAtPrompt.empty()) virt::keysWhenScreenShows("Fehler bitte Initstring prüfen", c.keysAtPrompt);

        EXPECT_EQ(run(), 1);
        std::vector<std::string> probes = peer.commands;
        probes.erase(std::remove_if(probes.begin(), probes.end(),
                                    [](const std::string& l) { return l.rfind("ATX3DT", 0) == 0 || l == "ATH0"; }),
                     probes.end());
        EXPECT_EQ(probes, c.probes);
        if (c.message.empty()) {
            EXPECT_EQ(peer.dialled, "0815");
            EXPECT_EQ(deviceIdentity.deviceModel, 4);
        } else {
            EXPECT_TRUE(everShown("Modem hat Fehler beim initialisieren gemeldet"));
            EXPECT_TRUE(everShown("Verbindung zum Gerät konnte nicht hergestellt werden"));
            EXPECT_EQ(peer.dialled, "");
            EXPECT_FALSE(virt::portOpen(1));
        }
        if (c.probes.size() > 1) {
            EXPECT_TRUE(everShown("versuche Modem Initialisierungsstring"));
        }
    }
}

TEST_F(ConnectionTest, DiallingOutcomes) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string ini;
        Dial dial;
        uint16_t pinRegister;
        std::vector<std::pair<std::string, std::string>> keys;  // when the screen shows, press
        std::string dialled;  // after ATX3DT
        std::string shown;    // the number in the box
        std::string message;  // "" when connected
        std::string afterDial;
    };
    const Case cases[] = {
        {"digits, commas and ! only", {}, "1\n0 (123) 45-67,!9\nATZ\n1234\n", Dial::Connect, PIN_1234, {},
         "01234567,!9", "0 (123) 45-67,!9", "", HANG_UP},
        {"number from /t", {"/t0,1234-56789"}, "1\n999\nATZ\n1234\n", Dial::Connect, PIN_1234, {},
         "0,123456789", "0,1234-56789", "", HANG_UP},
        {"number asked for", {}, "1\n\nATZ\n1234\n", Dial::Connect, PIN_1234,
         {{"Telefonnummer eingeben <ESC> zum abbrechen", "0815\r"}}, "0815", "0815", "", HANG_UP},
        {"pin asked for", {}, "1\n0815\nATZ\n", Dial::Connect, PIN_1234,
         {{"Pincode eingeben <ESC> zum abbrechen", "1234\r"}}, "0815", "0815", "", HANG_UP},
        {"master pin", {}, "1\n0815\nATZ\n5926\n", Dial::Connect, PIN_1234, {}, "0815", "0815", "", HANG_UP},
        {"wrong pin", {}, "1\n0815\nATZ\n1243\n", Dial::Connect, PIN_1234, {}, "0815", "0815",
         "Pincode ist leider nicht korrekt!", HANG_UP},
        {"pin halves swapped", {}, "1\n0815\nATZ\n1234\n", Dial::Connect, 0x0C22, {}, "0815", "0815",
         "Pincode ist leider nicht korrekt!", HANG_UP},
        {"busy", {}, "1\n0815\nATZ\n1234\n", Dial::Busy, PIN_1234, {}, "0815", "0815",
         "Modem meldet besetzt, bitte\nspäter nochmals versuchen", "+++"},
        {"no answer", {}, "1\n0815\nATZ\n1234\n", Dial::NoAnswer, PIN_1234, {}, "0815", "0815",
         "Telefonverbindung konnte nicht hergestellt werden", "+++"},
        {"Esc while waiting", {}, "1\n0815\nATZ\n1234\n", Dial::NoAnswer, PIN_1234,
         {{"Abbrechen mit <ESC>", KEY_ESC}}, "0815", "0815", "Telefonverbindung konnte nicht hergestellt werden", "+++"},
        {"nothing to dial", {}, "1\n(Büro)\nATZ\n1234\n", Dial::Connect, PIN_1234, {}, "", "",
         "die Telefonnummer (Zeile 2 in Fernwartung.ini)\nist leider nicht verwendbar", ""},
        {"Esc at the number", {}, "1\n\nATZ\n1234\n", Dial::Connect, PIN_1234,
         {{"Telefonnummer eingeben", KEY_ESC}}, "", "", "Eingabe wurde abgebrochen", ""},
        {"Esc at the pin", {}, "1\n0815\nATZ\n", Dial::Connect, PIN_1234, {{"Pincode eingeben", KEY_ESC}}, "", "",
         "Eingabe wurde abgebrochen", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextCase(Kind::Modem);
        peer.dial = c.dial;
        controllerAnswers(true, VELMORA_FW14, c.pinRegister);
        writeFile("fernwartung.ini", c.ini);
        for (const auto& [text, keys] : c.keys) virt::keysWhenScreenShows(text, keys);

        EXPECT_EQ(run(c.args), 1);
        EXPECT_EQ(peer.dialled, c.dialled);
        if (!c.dialled.empty()) {
            EXPECT_EQ(wireFrom("ATX3DT"), "ATX3DT" + c.dialled + "\r\n" + c.afterDial);
            EXPECT_TRUE(everShown("Telefonnummer wählen"));
            EXPECT_TRUE(everShown("║ " + c.shown + " "));
        } else {
            EXPECT_EQ(peer.wire, "ATZ\r\n");
        }
        if (c.message.empty()) {
            EXPECT_EQ(peer.controller.operations.at(0), "reg?90");  // the pin check comes first
            EXPECT_EQ(deviceIdentity.deviceModel, 4);
            EXPECT_TRUE(linkState.modemLink);
        } else {
            const std::string firstLine = c.message.substr(0, c.message.find('\n'));
            EXPECT_TRUE(everShown(firstLine)) << firstLine;
            EXPECT_TRUE(everShown("FEHLER"));
            EXPECT_FALSE(virt::portOpen(1));
            EXPECT_EQ(deviceIdentity.deviceModel, 0);  // never identified
        }
    }
}

// The fixed waits around a call: 3 s per initialisation string, 99 s for
// CONNECT with the seconds counting down, the connect line's end (at most
// 3 s), 3 s after CONNECT, 1 s of quiet or 3 s without traffic, and the
// guard times of the hang-up.
TEST_F(ConnectionTest, WaitsOfTheCall) {
    struct Case {
        const char* name;
        Dial dial;
        std::vector<std::pair<uint64_t, std::string>> trailing;  // after the connect line, ms
        uint64_t firstPacketMin, firstPacketMax;  // after the connect line arrived
    };
    // The connect line is read one byte each 50 ms: CONNECT is seen ~400 ms after it arrives.
    const Case cases[] = {
        {"quiet line", Dial::Connect, {}, 400 + 3000 + 3000, 450 + 3000 + 3000},
        {"bytes while settling", Dial::Connect, {{3600, "x"}, {4200, "y"}}, 4200 + 1000, 4250 + 1000},
        // A modem that never ends its connect line is taken as connected after 3 s.
        {"connect line without its end", Dial::ConnectWithoutLineEnd, {}, 400 + 3000 + 3000 + 3000,
         450 + 3000 + 3000 + 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextCase(Kind::Modem);
        peer.dial = c.dial;
        controllerAnswers(true);
        writeFile("fernwartung.ini", "1\n0815\nATZ\n1234\n");
        const uint64_t dialAt = 3000;
        const uint64_t connectAt = dialAt + peer.dialDelayMs;
        for (const auto& [after, bytes] : c.trailing) peer.say(connectAt + after, bytes);

        EXPECT_EQ(run(), 1);
        EXPECT_EQ(peer.timeOf("ATX3DT"), dialAt);
        EXPECT_TRUE(linkState.modemLink);
        EXPECT_GE(peer.firstDataAt, connectAt + c.firstPacketMin);
        EXPECT_LE(peer.firstDataAt, connectAt + c.firstPacketMax);
        EXPECT_TRUE(everShown("warte auf Modemverbindung"));
        EXPECT_TRUE(everShown(" Modem: CONNECT 38400/ARQ"));
        EXPECT_EQ(deviceIdentity.deviceModel, 4);
        // The hang-up of the exit path: 3 s guard time on either side of "+++".
        const uint64_t escape = peer.timeOf("+++");
        EXPECT_EQ(peer.timeOf("ATH0\r\n"), escape + 3000);
        EXPECT_TRUE(everShown("Modem legt jetzt auf"));
    }
}

// The box counts the seconds left; Esc or the end of the 99 s gives up.
TEST_F(ConnectionTest, ConnectWaitCountsDown) {
    struct Case {
        const char* name;
        std::string escWhenShown;  // "" lets the time run out
        uint64_t escapeMin, escapeMax;
    };
    const uint64_t dialAt = 3000;
    const Case cases[] = {
        {"Esc with 40 s left", "Warte noch 40 Sekunden auf Verbindung", dialAt + 58000, dialAt + 59050},
        {"time-out", "", dialAt + 99000, dialAt + 99050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        peer = test::ModemPeer(Kind::Modem);
        peer.dial = Dial::NoAnswer;
        controllerAnswers(true);
        writeFile("fernwartung.ini", "1\n0815\nATZ\n1234\n");
        virt::keysWhenScreenShows("Warte noch 98 Sekunden auf Verbindung", "x");  // ignored
        if (!c.escWhenShown.empty()) virt::keysWhenScreenShows(c.escWhenShown, KEY_ESC);

        EXPECT_EQ(run(), 1);
        const uint64_t escape = peer.timeOf("+++");
        EXPECT_GE(escape, c.escapeMin);
        EXPECT_LE(escape, c.escapeMax);
        EXPECT_TRUE(everShown("Telefonverbindung konnte nicht hergestellt werden"));
        // Two digits always, down to 00 and never past it.
        for (const std::string& s : virt::screenHistory()) {
            const size_t at = s.find("Warte noch ");
            if (at == std::string::npos) continue;
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(s[at + 11])) &&
                        std::isdigit(static_cast<unsigned char>(s[at + 12])))
                << s.substr(at, 40);
        }
        if (c.escWhenShown.empty()) {
            EXPECT_TRUE(everShown("Warte noch 00 Sekunden auf Verbindung"));
        }
    }
}

// The banners of the dialogue as the user sees them come and go: "+" when
// one appears, "-" when it is gone, with the time since the modem probe
// began (server mode probes again after each call). The hang-up banner of
// the way out comes whenever the user leaves: only its order.
std::vector<std::string> bannerEvents;
std::vector<std::string> bannersUp;
uint64_t probeStart = 0;

void followBanners(uint64_t now, const std::string& screen) {
    struct Banner {
        const char* text;
        bool timed;
    };
    static const Banner BANNERS[] = {
        {"suche Gerät oder Modem", true},         {"versuche Modem Initialisierungsstring", true},
        {"Fehler bitte Initstring prüfen", true}, {"Telefonnummer wählen", true},
        {"warte auf Modemverbindung", true},     {"Modem legt jetzt auf", false},
        {"       Servermodus       ", true},      {"Verbindung herstellen", true},
    };
    for (const Banner& banner : BANNERS) {
        const bool shown = screen.find(banner.text) != std::string::npos;
        const auto up = std::find(bannersUp.begin(), bannersUp.end(), banner.text);
        if (shown == (up != bannersUp.end())) continue;
        if (shown && &banner == &BANNERS[0]) probeStart = now;
        bannerEvents.push_back((banner.timed ? std::to_string(now - probeStart) + " " : std::string()) +
                               (shown ? "+ " : "- ") + banner.text);
        if (shown) bannersUp.push_back(banner.text);
        else bannersUp.erase(up);
    }
}

TEST_F(ConnectionTest, BannersComeAndGo) {
    struct Case {
        const char* name;
        Kind kind;
        std::set<std::string> refused;
        std::string keysAtPrompt;
        std::vector<std::string> events;
        bool server = false;  // a call answered in server mode, then given up
    };
    const std::string edit = std::string(SECOND_INIT.size(), '\b') + "AT&F" + KEY_ENTER;
    // From the dial on, the same for every modem: the dial box until CONNECT
    // is seen (the modem answers 5 s after the dial, the connect line is read
    // a byte per 50 ms), the settling banner from 3 s after it until the line
    // has been quiet for 3 s and the pin has been checked (one register read,
    // 69 ms), and the hang-up banner on the way out.
    auto with = [](std::vector<std::string> probe, uint64_t dialAt) {
        const uint64_t connectSeen = dialAt + 5000 + 450;
        const uint64_t settled = connectSeen + 3000 + 3000 + 69;
        for (const std::string& event :
             {std::to_string(dialAt) + " + Telefonnummer wählen", std::to_string(connectSeen) + " - Telefonnummer wählen",
              std::to_string(connectSeen + 3000) + " + warte auf Modemverbindung",
              std::to_string(settled) + " - warte auf Modemverbindung", std::string("+ Modem legt jetzt auf"),
              std::string("- Modem legt jetzt auf")})
            probe.push_back(event);
        return probe;
    };
    const Case cases[] = {
        // The first banner is gone after its wait, before the cable is rung.
        {"cable", Kind::Cable, {}, "", {"0 + suche Gerät oder Modem", "3000 - suche Gerät oder Modem"}},
        {"modem", Kind::Modem, {}, "",
         with({"0 + suche Gerät oder Modem", "3000 - suche Gerät oder Modem"}, 3000)},
        // The second banner stays up over the built-in strings until one is taken.
        {"init string retried once", Kind::Modem, {"ATZ"}, "",
         with({"0 + suche Gerät oder Modem", "3000 - suche Gerät oder Modem",
               "3000 + versuche Modem Initialisierungsstring", "6000 - versuche Modem Initialisierungsstring"},
              6000)},
        {"init string retried twice", Kind::Modem, {"ATZ", DEFAULT_INIT}, "",
         with({"0 + suche Gerät oder Modem", "3000 - suche Gerät oder Modem",
               "3000 + versuche Modem Initialisierungsstring", "9000 - versuche Modem Initialisierungsstring"},
              9000)},
        // It goes before the user is asked for a string of his own.
        {"init string asked for", Kind::Modem, {"ATZ", DEFAULT_INIT, SECOND_INIT}, edit,
         with({"0 + suche Gerät oder Modem", "3000 - suche Gerät oder Modem",
               "3000 + versuche Modem Initialisierungsstring", "9000 - versuche Modem Initialisierungsstring",
               "9000 + Fehler bitte Initstring prüfen", "9000 - Fehler bitte Initstring prüfen"},
              12000)},
        // The call box until RING, the answer's box until CONNECT is seen
        // (200 ms and the connect line's 450), the settling banner from 3 s
        // after it for 3 s; after the call the probe again, and the call box
        // until it is given up.
        {"server mode", Kind::Modem, {}, "",
         {"0 + suche Gerät oder Modem", "3000 - suche Gerät oder Modem", "3000 +        Servermodus       ",
          "10000 -        Servermodus       ", "10000 + Verbindung herstellen", "10650 - Verbindung herstellen",
          "13650 + warte auf Modemverbindung", "16650 - warte auf Modemverbindung", "0 + suche Gerät oder Modem",
          "3000 - suche Gerät oder Modem", "3000 +        Servermodus       ", "3000 -        Servermodus       "},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextCase(c.kind);
        peer.refused = c.refused;
        controllerAnswers(c.kind == Kind::Modem && !c.server);
        writeFile("fernwartung.ini", c.kind == Kind::Modem ? "1\n0815\nATZ\n1234\n" : "1\n\n\n\n");
        if (c.server) {
            peer.answerDelayMs = 200;
            peer.ringAt(10000);
            virt::keysWheneverScreenShows("1 Anruf", "x");  // given up while waiting for the next
        }
        if (!c.keysAtPrompt.empty()) virt::keysWhenScreenShows("Fehler bitte Initstring prüfen", c.keysAtPrompt);
        bannerEvents.clear();
        bannersUp.clear();
        probeStart = 0;
        virt::watchScreen(followBanners);

        EXPECT_EQ(run(c.server ? std::vector<std::string>{"/s"} : std::vector<std::string>{}), 1);
        EXPECT_TRUE(linkState.cableLink || linkState.modemLink || connectionState.callCount == 1) << "connected";
        EXPECT_EQ(bannerEvents, c.events);
    }
}

}  // namespace
