// Start-up: from the launch to an open, configured serial line with
// equipment attached, then the hand-over to the connection cycle.
#include "program/startup.h"

#include "connect/config_file.h"
#include "connect/line_entry.h"
#include "program/cycle.h"
#include "session/startup_state.h"
#include "console/console.h"
#include "console/message_box.h"

#include <string>
#include <string_view>

namespace {
constexpr const char* WINDOW_TITLE = "VELMORA, KRT04vel, KRT03vel Fernwartung V 1.5";
// The working directory and a file name must fit the path buffers.
constexpr size_t DIRECTORY_LIMIT = 493;

// Matches anywhere in the argument, so "x/s" selects server mode. The tests run in the order /s,
// /l, /t, help, so an argument like "/t/s" turns on server mode and sets no phone number.
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Help and a wrong argument both end with exit status 2; only a wrong argument adds the beep and
// the error line before the list.
[[noreturn]] void usage(const std::string* wrongArgument) {
    if (wrongArgument) {
        beep();
        printPlain("Fehler: Option \"" + *wrongArgument + "\" ist nicht erlaubt!\n\n");
    }
    printPlain("Erlaubte Optionen:\n");
    printPlain("/l schaltet Loggen (Aufzeichnung) ein\n");
    printPlain("/s aktiviert den Servermodus\n");
    printPlain("/t übergibt die zu wählende Telefonnummer (z.B /t0,1234-56789)\n");
    endProgram(2);
}

// Last argument first, so that of two equal options the front one wins.
void readCommandLine(int argc, char** argv) {
    // Every argument before an unknown one is already applied when usage ends the program. Only
    // the phone number is overwritten by each later pass, which is why the front /t wins.
    for (int i = argc - 1; i >= 1; --i) {
        const std::string argument = argv[i];
        if (contains(argument, "/s") || contains(argument, "/S")) {
            session.serverMode = true;
            // Server mode always brings logging with it.
            session.loggingEnabled = true;
        } else if (contains(argument, "/l") || contains(argument, "/L")) {
            session.loggingEnabled = true;
        } else if (contains(argument, "/t") || contains(argument, "/T")) {
            // Takes everything after the first two characters, up to PHONE_CAPACITY - 1 of them:
            // "/t0,1234-56789" gives "0,1234-56789". A bare "/t" empties the number.
            startup.settings.phoneNumber =
                argument.size() > 2 ? argument.substr(2, PHONE_CAPACITY - 1) : std::string();
        } else if (contains(argument, "/?") || contains(argument, "/h") || contains(argument, "/H")) {
            usage(nullptr);
        } else {
            usage(&argument);
        }
    }
}

void setUpConsole() {
    if (!setWindowTitle(WINDOW_TITLE)) messageBox("SetConsoleTitle", 0xD0);
    if (!openScreen()) messageBox("GetStdHandle STD_ERROR_HANDLE", 0xD0);
    showCursor(false);
    if (!openKeyboard()) messageBox("SetConsoleMode ENABLE_MOUSE_INPUT", 0x50);
}

void buildPaths() {
    const std::string directory = currentDirectory();
    // An empty directory and one longer than DIRECTORY_LIMIT both get the message.
    if (directory.empty() || directory.size() > DIRECTORY_LIMIT)
        messageBox("Buffer für Filename Inidatei ist zu klein", 0xD0);
    // Both files sit in the working directory, joined with a forward slash.
    startup.logPath = directory + "/fernwartung.txt";
    startup.configPath = directory + "/fernwartung.ini";
}

// Lists the ports that open, with a star where CTS and DSR are seen, and
// returns the first starred one (0 when none).
int scanPorts() {
    gotoXY(2, 1);
    consoleWrite("freie Ports: ");
    int suggestion = 0;
    bool anyFree = false;
    // Each port that opens is closed again before the next one, so the scan leaves every port
    // closed. A star is written before the port's number, so "*3 " means port 3 showed both CTS
    // and DSR.
    for (int n = 1; n <= 8; ++n) {
        const int port = openPort(n);
        if (port == NO_PORT) continue;
        PortSettings settings;
        if (getPortSettings(port, settings)) {
            // A port that opens but whose settings cannot be read is still listed, but it is not
            // counted as free.
            anyFree = true;
            const uint8_t dtr = settings.dtrControl;
            const uint8_t rts = settings.rtsControl;
            // These line modes are held only while the lines are read. The port's own modes go
            // back in below, before the port is closed.
            settings.dtrControl = 2;
            settings.rtsControl = 2;
            uint32_t lines = 0;
            if (setPortSettings(port, settings) && modemStatus(port, lines) &&
                (lines & (LINE_CTS | LINE_DSR)) == (LINE_CTS | LINE_DSR)) {
                consoleWrite("*");
                // Only the lowest-numbered starred port becomes the suggestion.
                if (suggestion == 0) suggestion = n;
            }
            settings.dtrControl = dtr;
            settings.rtsControl = rts;
            setPortSettings(port, settings);
        }
        closePort(port);
        consoleWrite(std::string(1, static_cast<char>('0' + n)) + " ");
    }
    if (!anyFree) consoleWrite("keiner, leider alle belegt");
    return suggestion;
}

void choosePort(bool haveConfigFile) {
    const int suggestion = scanPorts();
    if (!haveConfigFile)
        startup.settings.portText = suggestion ? std::string(1, static_cast<char>('0' + suggestion)) : "";
    if (!editLine(startup.settings.portText, PORT_TEXT_CAPACITY, "Portnummer (1 bis 8) eingeben <ESC> um abzubrechen"))
        messageBox("Beim eingeben der Portnummer abgebrochen", 0xD0);
    // Anything outside 1 to 8 is refused here, including empty text and "9".
    startup.portNumber = digitsValue(startup.settings.portText);
    if (startup.portNumber < 1 || startup.portNumber > 8)
        messageBox("ungültige Eingabe, Portnummer muss zwischen 1 und 8 sein", 0xD0);
}

// The line is set to 19200 baud, 8 data bits, parity 0 and stop bits 0, binary, with no XON/XOFF.
// Parity checking follows the parity value in setPortSettings.
void openAndConfigurePort() {
    const int port = openPort(startup.portNumber);
    if (port == NO_PORT) messageBox("kann gewünschten Port nicht öffnen", 0xD0);
    session.portHandle = port;

    PortSettings settings;
    if (!getPortSettings(port, settings)) messageBox("GetCommState ComPort", 0x70);
    settings.baudRate = 19200;
    settings.byteSize = 8;
    settings.parity = 0;
    settings.stopBits = 0;
    settings.binary = true;
    settings.dtrControl = 1;
    settings.rtsControl = 1;
    settings.outX = false;
    settings.inX = false;
    if (!setPortSettings(port, settings)) messageBox("SetCommState ComPort", 0x70);
    // Both the transmit-empty wait and the wait for received data need this event mask.
    if (!setTxEmptyEvent(port)) messageBox("SetCommMask ComPort", 0x70);
    if (!setReadsImmediate(port)) messageBox("SetCommTimeouts ComPort", 0x70);

    uint32_t lines = 0;
    // Both CTS and DSR must be on, the same test as the scan's star.
    if (!modemStatus(port, lines)) messageBox("GetCommModemstatus Comport", 0x70);
    if ((lines & (LINE_CTS | LINE_DSR)) != (LINE_CTS | LINE_DSR))
        messageBox("weder Gerät noch Modem am Port erkannt", 0x70);
}

}  // namespace

// Follows programEntry's file handling but skips the command line, the console set-up and the port
// question.
void openPortWithoutScreen() {
    runWithoutScreen();
    buildPaths();
    const ConfigRead read = readConfigFile(startup.configPath, startup);
    if (read == ConfigRead::CloseFailed) messageBox("kann Fernwartung.ini nicht schliessen", 0x50);
    // An empty init string, whether missing or blank in the file, falls back to
    // DEFAULT_MODEM_INIT.
    if (startup.settings.modemInitString.empty()) startup.settings.modemInitString = DEFAULT_MODEM_INIT;
    // Nobody could answer the port question here.
    if (startup.portNumber < 1 || startup.portNumber > 8)
        messageBox("keine gültige Portnummer (1 bis 8) in fernwartung.ini", 0xD0);
    openAndConfigurePort();
}

int programEntry(int argc, char** argv) {
    guardStandardStreams();
    readCommandLine(argc, argv);
    setUpConsole();
    buildPaths();

    const ConfigRead read = readConfigFile(startup.configPath, startup);
    if (read == ConfigRead::CloseFailed) messageBox("kann Fernwartung.ini nicht schliessen", 0x50);
    if (startup.settings.modemInitString.empty()) startup.settings.modemInitString = DEFAULT_MODEM_INIT;

    // The port question is asked only when the file gave no valid port. A file that was read keeps
    // its port text as the default.
    if (startup.portNumber < 1 || startup.portNumber > 8) choosePort(read != ConfigRead::Missing);
    openAndConfigurePort();
    // runConnectionCycle never returns, so nothing follows it.
    runConnectionCycle();
}
