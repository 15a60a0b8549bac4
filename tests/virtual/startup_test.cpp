// Start-up: command line, fernwartung.ini, port choice, port set-up.
#include "session/startup_state.h"
#include "support/program_fixture.h"

namespace {

using virt::KEY_ENTER;
using virt::KEY_ESC;

// Both modem-status lines raised: the scan marks such a port with a star, and port set-up needs
// both; with only one of them it reports that neither device nor modem was recognised.
constexpr uint32_t CTS_DSR = LINE_CTS | LINE_DSR;

// The exact help text. A wrong option prints one error line and an empty line in front of it, and
// beeps once.
const std::string USAGE =
    "Erlaubte Optionen:\n"
    "/l schaltet Loggen (Aufzeichnung) ein\n"
    "/s aktiviert den Servermodus\n"
    "/t übergibt die zu wählende Telefonnummer (z.B /t0,1234-56789)\n";

class StartupTest : public ProgramTest {};

// Every case ends with exit code 2 before the console is set up, so the window title stays empty.
// "x/Hy" shows that a help option is found anywhere inside an argument, in either case. In the
// last case "/?" comes first, but the 5000-character argument is examined first and is echoed in
// full in the error line.
TEST_F(StartupTest, UsageAndWrongOptions) {
    struct Case {
        std::vector<std::string> args;
        std::string output;
        int beeps;
    };
    const Case cases[] = {
        {{"/?"}, USAGE, 0},
        {{"/h"}, USAGE, 0},
        {{"x/Hy"}, USAGE, 0},
        {{"-x"}, "Fehler: Option \"-x\" ist nicht erlaubt!\n\n" + USAGE, 1},
        // The last argument is examined first.
        {{"-a", "-b"}, "Fehler: Option \"-b\" ist nicht erlaubt!\n\n" + USAGE, 1},
        {{"/?", "/s", std::string(5000, 'y')},
         "Fehler: Option \"" + std::string(5000, 'y') + "\" ist nicht erlaubt!\n\n" + USAGE, 1},
    };
    for (const Case& c : cases) {
        // Resets output, beep count and window title, so each case is checked on its own.
        virt::reset();
        EXPECT_EQ(runProgram(c.args), 2);
        EXPECT_EQ(virt::plainOutput(), c.output);
        EXPECT_EQ(virt::beepCount(), c.beeps);
        EXPECT_EQ(virt::windowTitle(), "");  // before the console is set up
    }
}

// "-x/s" and "/S" switch logging on as well as server mode. With "/T111" and "/t222" the front
// argument wins, giving "111". Sixty digits are cut to the 49 the phone field holds. For "ab/t99"
// the number is taken from the third character of the whole argument, so "/t99" remains.
TEST_F(StartupTest, OptionsAreFoundInsideArgumentsFrontOneWins) {
    struct Case {
        std::vector<std::string> args;
        bool serverMode;
        bool logging;
        std::string phone;
    };
    const Case cases[] = {
        {{}, false, false, ""},
        {{"/l"}, false, true, ""},
        {{"-x/s"}, true, true, ""},
        {{"/S"}, true, true, ""},
        {{"/L", "/t0,1234-56789"}, false, true, "0,1234-56789"},
        {{"/T111", "/t222"}, false, false, "111"},
        {{"/t" + std::string(60, '7')}, false, false, std::string(49, '7')},
        {{"ab/t99"}, false, false, "/t99"},  // the number is taken from the third character on
    };
    for (const Case& c : cases) {
        virt::reset();
        virt::setWorkingDirectory(directory);
        writeFile("fernwartung.ini", "1\n\n\n\n");
        // Port 1 answers with both lines raised, so start-up passes port set-up, and the window
        // title check shows the console was set up.
        virt::attachPort(1, nullptr, CTS_DSR);
        virt::endKeyInput();
        runProgram(c.args);
        EXPECT_EQ(session.serverMode, c.serverMode);
        EXPECT_EQ(session.loggingEnabled, c.logging);
        EXPECT_EQ(startup.settings.phoneNumber, c.phone);
        EXPECT_EQ(virt::windowTitle(), "VELMORA, KRT04vel, KRT03vel Fernwartung V 1.5");
    }
}

// What fernwartung.ini yields, with LF and with CR LF line ends.
TEST_F(StartupTest, ConfigurationFileCases) {
    // scan marks the cases where no usable port comes from the file, so the free-port list and the
    // port prompt appear.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* file;  // nullptr: no file
        int portNumber;
        std::string phone;
        std::string init;
        std::string pinText;
        int16_t pinCode;
        bool scan;
    };
    const std::string dflt = DEFAULT_MODEM_INIT;
    const Case cases[] = {
        {"plain", {}, "1\n0,123\nATZ\n4711\n", 1, "0,123", "ATZ", "4711", 4711, false},
        {"COM3 gives port 3", {}, "COM3\n\n\n\n", 3, "", dflt, "", 0, false},
        {"12 leads to the scan", {}, "12\n\n\n\n", 12, "", dflt, "", 0, true},
        {"a 20-character line 1 is split", {}, "COM1xxxxxxxxxx123456\nATX\n99\n", 1, "123456", "ATX", "99", 99,
         false},
        {"/t skips line 2", {"/t555"}, "1\n0,123\nATZ\n12\n", 1, "555", "ATZ", "12", 12, false},
        {"empty init string is the default", {}, "1\n0\n\n1\n", 1, "0", dflt, "1", 1, false},
        {"only the pin digits count", {}, "1\n\n\nP-12a34\n", 1, "", dflt, "P-12a34", 1234, false},
        {"an empty line 4 gives pin 0", {}, "1\n\n\n\n", 1, "", dflt, "", 0, false},
        {"no line 4 gives no pin", {}, "1\n\n\n", 1, "", dflt, "", PIN_NOT_SET, false},
        {"no final line feed", {}, "2\n0\nATZ\n77", 2, "0", "ATZ", "77", 77, false},
        {"no file gives no pin", {}, nullptr, 0, "", dflt, "", PIN_NOT_SET, true},
    };
    for (const Case& c : cases) {
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (crlf ? " (CR LF)" : ""));
            virt::reset();
            virt::setWorkingDirectory(directory);
            // Removes any file left by the previous case, so the "no file" case really has none.
            std::filesystem::remove(directory + "/fernwartung.ini");
            if (c.file) {
                std::string content;
                // With crlf, each LF becomes CR LF, so every case runs once with each kind of line
                // end.
                for (const char* p = c.file; *p; ++p) content += *p == '\n' && crlf ? "\r\n" : std::string(1, *p);
                writeFile("fernwartung.ini", content);
            }
            virt::attachPort(1, nullptr, CTS_DSR);
            virt::attachPort(2, nullptr, CTS_DSR);
            virt::attachPort(3, nullptr, CTS_DSR);
            // Esc at the port prompt ends every case with exit code 1. Only the scan cases reach
            // the prompt and show the abort message.
            virt::keysWhenScreenShows("Portnummer", KEY_ESC);
            virt::endKeyInput();
            EXPECT_EQ(runProgram(c.args), 1);
            // In scan cases the port number is left unchecked. For example, "12" is outside 1 to 8
            // and leads to the prompt.
            if (!c.scan) {
                EXPECT_EQ(startup.portNumber, c.portNumber);
            }
            EXPECT_EQ(startup.settings.phoneNumber, c.phone);
            EXPECT_EQ(startup.settings.modemInitString, c.init);
            EXPECT_EQ(startup.settings.pinText, c.pinText);
            EXPECT_EQ(startup.pinCode, c.pinCode);
            EXPECT_EQ(everShown("freie Ports: "), c.scan);
            EXPECT_EQ(everShown("Beim eingeben der Portnummer abgebrochen"), c.scan);
        }
    }
}

// Port 1 (no lines) and port 3 (CTS only) are listed plainly. Busy port 2 is left out. Ports 5 and
// 7 are starred. The list line is padded with 56 spaces. The first starred port, 5, is preset in
// the prompt, and Enter accepts it as both number and text, marking the settings edited.
TEST_F(StartupTest, ScanListsOpenPortsStarsAttachedOnesAndPresetsTheFirst) {
    virt::attachPort(1, nullptr, 0);
    virt::busyPort(2);
    virt::attachPort(3, nullptr, LINE_CTS);
    virt::attachPort(5, nullptr, CTS_DSR);
    virt::attachPort(7, nullptr, CTS_DSR);
    virt::keysWhenScreenShows("Portnummer", KEY_ENTER);
    virt::endKeyInput();
    runProgram({});
    EXPECT_TRUE(everShown(" freie Ports: 1 3 *5 *7 " + std::string(56, ' ') + "\n")) << virt::screenHistory().front();
    EXPECT_TRUE(everShown("║ 5 "));
    EXPECT_EQ(startup.portNumber, 5);
    EXPECT_EQ(startup.settings.portText, "5");
    EXPECT_TRUE(startup.settingsEdited);
    // The scan has put back the line settings it changed.
    EXPECT_EQ(virt::portSettings(7).dtrControl, 1);
    // Port 7 was probed after port 5, yet its DTR and RTS control are back to 1.
    EXPECT_EQ(virt::portSettings(7).rtsControl, 1);
}

// The prompt accepts only 1 to 8. In the last case the file's "COM9" is kept as the prompt text,
// and Enter rejects it. Each error box closes on the "x" key.
TEST_F(StartupTest, PortPromptOutcomes) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file
        std::string keys;
        const char* message;
    };
    const Case cases[] = {
        {"esc", nullptr, KEY_ESC, "Beim eingeben der Portnummer abgebrochen"},
        {"invalid number", nullptr, "9" + KEY_ENTER, "ungültige Eingabe, Portnummer muss zwischen 1 und 8 sein"},
        {"no digit", nullptr, "x" + KEY_ENTER, "ungültige Eingabe, Portnummer muss zwischen 1 und 8 sein"},
        {"file text kept", "COM9\n", KEY_ENTER, "ungültige Eingabe, Portnummer muss zwischen 1 und 8 sein"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        virt::reset();
        virt::setWorkingDirectory(directory);
        std::filesystem::remove(directory + "/fernwartung.ini");
        if (c.file) writeFile("fernwartung.ini", c.file);
        virt::attachPort(1, nullptr, 0);
        virt::keysWhenScreenShows("Portnummer", c.keys);
        virt::keysWhenScreenShows("FEHLER", "x");
        EXPECT_EQ(runProgram({}), 1);
        EXPECT_TRUE(everShown(c.message));
    }
}

// With nothing attached, the list says that every port is taken.
TEST_F(StartupTest, NoPortAtAllSaysSo) {
    virt::keysWhenScreenShows("Portnummer", KEY_ESC);
    virt::keysWhenScreenShows("FEHLER", "x");
    EXPECT_EQ(runProgram({}), 1);
    EXPECT_TRUE(everShown(" freie Ports: keiner, leider alle belegt"));
}

TEST_F(StartupTest, PortSetUpFailures) {
    struct Case {
        const char* name;
        bool busy;
        uint32_t lines;
        const char* message;
        bool portOpenAfter;
    };
    const Case cases[] = {
        {"port in use", true, CTS_DSR, "kann gewünschten Port nicht öffnen", false},
        {"nothing attached", false, 0, "weder Gerät noch Modem am Port erkannt", false},
        {"only CTS", false, LINE_CTS, "weder Gerät noch Modem am Port erkannt", false},
        {"only DSR", false, LINE_DSR, "weder Gerät noch Modem am Port erkannt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        virt::reset();
        virt::setWorkingDirectory(directory);
        writeFile("fernwartung.ini", "1\n");
        if (c.busy)
            virt::busyPort(1);
        else
            virt::attachPort(1, nullptr, c.lines);
        virt::keysWhenScreenShows("FEHLER", "x");
        EXPECT_EQ(runProgram({}), 1);
        EXPECT_TRUE(everShown(c.message));
        EXPECT_EQ(virt::portOpen(1), c.portOpenAfter);
    }
}

// The test name reads parity 0 as none and stopBits 0 as one stop bit. DTR and RTS control are 1,
// and XON/XOFF is off in both directions.
TEST_F(StartupTest, PortIsConfigured19200EightNoneOne) {
    writeFile("fernwartung.ini", "1\n");
    virt::attachPort(1, nullptr, CTS_DSR);
    virt::endKeyInput();
    runProgram({});
    const PortSettings s = virt::portSettings(1);
    EXPECT_EQ(s.baudRate, 19200u);
    EXPECT_EQ(s.byteSize, 8);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.stopBits, 0);
    EXPECT_EQ(s.dtrControl, 1);
    EXPECT_EQ(s.rtsControl, 1);
    EXPECT_FALSE(s.outX);
    EXPECT_FALSE(s.inX);
}

// 493 characters still fit and reach the port prompt, hence the Esc key there. At 494 characters
// and beyond, the error box about the file-name buffer appears before any prompt.
TEST_F(StartupTest, WorkingDirectoryLimit) {
    for (size_t length : {size_t{493}, size_t{494}, size_t{2000}}) {
        SCOPED_TRACE(length);
        virt::reset();
        std::string directory(length, 'd');
        // A leading '/' makes the long name an absolute path.
        directory[0] = '/';
        virt::setWorkingDirectory(directory);
        if (length < 494) virt::keysWhenScreenShows("Portnummer", KEY_ESC);
        virt::keysWhenScreenShows("FEHLER", "x");
        EXPECT_EQ(runProgram({}), 1);
        EXPECT_EQ(everShown("Buffer für Filename Inidatei ist zu klein"), length >= 494);
    }
}

}  // namespace
