// Register and clock access: the four transactions with retries and link
// statistics, the BCD conversions, clock time and date, the statistics
// reset, the register-held texts and the settings-memory transfers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct LinkStats {
    uint32_t Retrys = 0;         // failed tries
    uint32_t Pakete = 0;         // successful transactions
    uint32_t responseTimeMs = 0; // total response time of the successful tries
};
extern LinkStats linkStats;

// The settings copy of the clock-chip memory (addresses 8 to 58).
struct SettingsMemory {
    std::array<uint8_t, 4> settingsBytes{};  // addresses 8..11
    uint8_t displaySettings = 0;             // address 13
    std::array<std::array<uint8_t, 5>, 9> switchingTimes{};  // 14 + 5r .. 18 + 5r
};
extern SettingsMemory settingsMemory;

uint16_t readRegister(uint8_t reg);
// Returns reply byte 3 (the identification byte after 0x2B00 to register 0).
uint8_t writeRegister(uint8_t reg, uint16_t value);
uint8_t readClock(uint8_t address);
void writeClock(uint8_t address, uint8_t value);

uint8_t bcdToBin(uint8_t b);
uint8_t binToBcd(uint8_t v);

void readClockTime(uint8_t& hours, uint8_t& minutes);
void setClockTime(uint8_t hours, uint8_t minutes);
void writeClockDate(uint8_t weekday, uint8_t day, uint8_t month, uint8_t year);
void readClockDate(uint8_t& day, uint8_t& month, uint8_t& year);
uint16_t packedClockDate();
void resetStatistics();

// Text blocks: 0 device name (8 characters), 1 dialling prefix and 2 phone
// number for remote alarms (12 characters each).
// Where text block 0 (device name), 1 (dialling prefix) or 2 (phone
// number) lies: its first register and how many follow.
struct TextBlock {
    uint8_t firstRegister;
    int registers;
};
TextBlock textBlockLayout(int block);
bool readTextBlock(int block, std::string& text);
void writeTextBlock(int block, const std::string& text);

void loadSettings();
void saveSettings();
void saveSwitchingTime(int record);
