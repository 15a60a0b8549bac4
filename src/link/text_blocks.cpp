// The three texts the controller keeps in registers, two characters to a
// register: the first in the low byte, the second in the high byte.
#include "session/session.h"
#include "link/transactions.h"

namespace {
// 0 device name, 1 dialling prefix, 2 phone number for remote alarms.
constexpr TextBlock TEXT_BLOCKS[] = {{0x9E, 4}, {0x92, 6}, {0x98, 6}};
constexpr int TEXT_BLOCK_COUNT = sizeof(TEXT_BLOCKS) / sizeof(TEXT_BLOCKS[0]);
constexpr uint16_t TWO_SPACES = 0x2020;

bool knownBlock(int block) { return block >= 0 && block < TEXT_BLOCK_COUNT; }
}  // namespace

TextBlock textBlockLayout(int block) { return knownBlock(block) ? TEXT_BLOCKS[block] : TextBlock{0, 0}; }

bool readTextBlock(int block, std::string& text) {
    text.clear();
    if (!knownBlock(block)) return false;
    const TextBlock& b = TEXT_BLOCKS[block];
    bool notBlank = false;
    for (int i = 0; i < b.registers; ++i) {
        const uint16_t value = readRegister(static_cast<uint8_t>(b.firstRegister + i));
        text += static_cast<char>(value & 0xFF);
        text += static_cast<char>(value >> 8);
        if (value != TWO_SPACES) notBlank = true;
    }
    return notBlank;
}

void writeTextBlock(int block, const std::string& text) {
    if (!knownBlock(block)) return;
    const TextBlock& b = TEXT_BLOCKS[block];
    // Exactly the block's width: a shorter text is filled with spaces (the
    // blank the controller shows), a longer one is cut.
    std::string field = text.substr(0, static_cast<size_t>(b.registers) * 2);
    field.resize(static_cast<size_t>(b.registers) * 2, ' ');
    for (int i = 0; i < b.registers; ++i) {
        const auto low = static_cast<uint8_t>(field[2 * i]);
        const auto high = static_cast<uint8_t>(field[2 * i + 1]);
        writeRegister(static_cast<uint8_t>(b.firstRegister + i), static_cast<uint16_t>(low | high << 8));
    }
    if (block == 0) deviceIdentity.deviceName = deviceNameOf(field);
}
