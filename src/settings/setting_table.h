// Every setting the branch menus show, as one table: where it sits in the
// controller's menu tree, which registers and clock bytes make it, and how
// the menu shows its value. The settings record reads a controller by it and
// renders a record's raw values through the branches' own display code.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The values a record is made of: registers and clock-chip bytes as read.
struct SettingsRaw {
    std::map<uint8_t, uint16_t> registers;
    std::map<uint8_t, uint8_t> clock;
};

// One setting as a record holds it.
struct SettingLine {
    std::string branch;  // the group in the record: a branch of the main menu, or "Anschlussklemmen"
    std::string path;    // menu path as the controller names it, " > " between the levels
    std::string value;   // as the menu shows it, UTF-8
};

// What one setting is read from, in the order a branch's menus read it.
struct SettingSource {
    std::string path;
    std::vector<uint8_t> registers;
    std::vector<uint8_t> clockBytes;
};

// The groups of the record, in the main menu's order.
const std::vector<std::string>& settingBranches();
// The settings of one group that the model and firmware have.
std::vector<SettingSource> settingSources(const std::string& branch, uint8_t model, uint8_t firmware);
// Every setting the model and firmware have, grouped, rendered from raw.
// A value whose register or clock byte is missing from raw is left empty.
std::vector<SettingLine> renderSettings(const SettingsRaw& raw, uint8_t model, uint8_t firmware);
