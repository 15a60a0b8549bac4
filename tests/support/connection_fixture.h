// The fixture of the connection tests: the program from its entry, with a
// fernwartung.ini in its working directory and a modem, a cable-attached
// controller or nothing that answers on COM1.
#pragma once

#include "support/modem_peer.h"
#include "support/program_fixture.h"

#include <string>
#include <vector>

namespace test {
// The Info screen after a connection is left with a key.
// A fatal box is closed with a key; a connected program leaves the Info
// screen and is left through the main menu's exit question, in either
// language.
inline void leaveInfoScreen() {
    for (const char* heading : {"VELMORA Info", "KRT04VEL Info", "KRT03VEL Info"})
        virt::keysWheneverScreenShows(heading, virt::KEY_ESC);
}

inline void leaveWhenConnected() {
    virt::keysWheneverScreenShows("zum beenden eine Taste drücken", " ");
    leaveInfoScreen();
    for (const char* mainMenu : {"HAUPTMENÜ", "MAIN MENU"}) virt::keysWheneverScreenShows(mainMenu, virt::KEY_ESC);
    for (const char* question : {"PROGRAMM BEENDEN", "EXIT PROGRAM?"})
        virt::keysWheneverScreenShows(question, virt::KEY_DOWN + virt::KEY_ENTER);
}
}  // namespace test

class ConnectionTest : public ProgramTest {
protected:
    static constexpr uint8_t VELMORA_FW14 = 0x8E;  // present, model 4, firmware 14
    static constexpr uint16_t PIN_1234 = 0x220C;   // 12 in the low byte, 34 in the high byte

    test::ModemPeer peer;

    void SetUp() override {
        ProgramTest::SetUp();
        setName("Testbad ");
    }

    // A fresh program and attachment for the next case of a table, with
    // the controller named "Testbad".
    void nextCase(test::ModemPeer::Kind kind) {
        TearDown();
        SetUp();
        peer = test::ModemPeer(kind);
        setName("Testbad ");
    }

    // The controller's answers: the pin register (read first when dialling)
    // and the identification byte; everything else from its memory.
    void controllerAnswers(bool dialling, uint8_t identification = VELMORA_FW14, uint16_t pinRegister = PIN_1234) {
        peer.controller.replies.clear();
        if (dialling)
            peer.controller.replies.push_back(test::replyWith(test::frame(0x04, 0x00, pinRegister >> 8, pinRegister & 0xFF)));
        peer.controller.replies.push_back(test::replyWith(test::frame(0x04, 0x00, 0x2B, identification)));
    }

    void setName(const std::string& name) {
        for (int i = 0; i < 4; ++i)
            peer.controller.registers[0x9E + i] =
                static_cast<uint16_t>(static_cast<uint8_t>(name[2 * i]) | static_cast<uint8_t>(name[2 * i + 1]) << 8);
    }

    // Runs the program; a fatal box is closed with a key, and a connected
    // program is left through the main menu's exit question.
    int run(const std::vector<std::string>& args = {}) {
        test::leaveWhenConnected();
        virt::attachPort(1, &peer);
        return runProgram(args);
    }

    // The modem's writes from the dial command on.
    std::string wireFrom(const std::string& start) const {
        const size_t at = peer.wire.find(start);
        return at == std::string::npos ? std::string() : peer.wire.substr(at);
    }
};
