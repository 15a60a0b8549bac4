// The serial calls of the dialogues and the link recovery, with their failure messages.
#include "link/serial_line.h"

#include "platform/platform.h"
#include "session/session.h"
#include "console/message_box.h"

namespace {
// Together these flags give the red box with a beep, close the port, and end the program through
// the box.
constexpr uint8_t SERIAL_FAILURE = BOX_FATAL | BOX_CLOSE_PORT | BOX_ERROR;

// The message is the call name, a space and the step, as in "ReadFile RING".
[[noreturn]] void serialFailure(std::string_view call, std::string_view step) {
    std::string text(call);
    text += ' ';
    text += step;
    messageBox(text, SERIAL_FAILURE);
    endProgram(1);  // not reached: the fatal box ends the program
}
}  // namespace

void writeStep(std::string_view bytes, std::string_view step) {
    const int count = static_cast<int>(bytes.size());
    // A short write counts as a failure, the same as an error.
    if (writePort(session.portHandle, reinterpret_cast<const uint8_t*>(bytes.data()), count) != count)
        serialFailure("WriteFile", step);
}

void waitSentStep(std::string_view step) {
    if (!waitTxEmpty(session.portHandle)) serialFailure("WaitCommEvent", step);
}

std::string readArrivedStep(int max, std::string_view step) {
    // The buffer starts as max zero bytes and is cut to the count read. An empty string therefore
    // means nothing arrived. max must not be negative.
    std::string text(static_cast<size_t>(max), '\0');
    const int n = readPort(session.portHandle, reinterpret_cast<uint8_t*>(text.data()), max);
    if (n < 0) serialFailure("ReadFile", step);
    text.resize(static_cast<size_t>(n));
    return text;
}

int readByteStep(std::string_view step) {
    uint8_t byte = 0;
    const int n = readPort(session.portHandle, &byte, 1);
    if (n < 0) serialFailure("ReadFile", step);
    // A byte that arrives is returned as 0 to 255, so -1 cannot be mistaken for a received byte.
    return n == 0 ? -1 : byte;
}

bool waitByteStep(uint32_t timeoutMs, std::string_view step) {
    // A negative result ends the program, a positive one means a byte is ready, and zero means the
    // time ran out.
    const int result = waitReadable(session.portHandle, timeoutMs);
    if (result < 0) serialFailure("ReadFile", step);
    return result > 0;
}

// An empty part always counts as found.
bool containsText(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
