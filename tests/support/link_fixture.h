// The fixture of the link tests: the virtual backend with a scripted
// controller on COM1, opened as the program's port.
#pragma once

#include "session/startup_state.h"
#include "platform/platform.h"
#include "platform/virtual/virtual_platform.h"
#include "support/scripted_peer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

class LinkTest : public ::testing::Test {
protected:
    test::ScriptedPeer peer;

    void SetUp() override {
        virt::reset();
        virt::setTimeLimit(10u * 60u * 1000u);
        virt::attachPort(1, &peer);
        session.portHandle = openPort(1);
        ASSERT_NE(session.portHandle, NO_PORT);
    }

    // A fresh backend and controller, for each case of a table.
    void restart() {
        peer = test::ScriptedPeer{};
        SetUp();
    }

    // The exit code when the piece ended the program, -1 when it returned.
    static int run(const std::function<void()>& piece) { return virt::runPiece(piece); }

    static bool screenShowed(const std::string& utf8Text) {
        for (const std::string& s : virt::screenHistory())
            if (s.find(utf8Text) != std::string::npos) return true;
        return false;
    }
};
