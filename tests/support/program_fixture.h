// A fresh program on the virtual backend for every test, with a temporary
// working directory for its files.
#pragma once

#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/virtual/virtual_platform.h"
#include "support/run_program.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        virt::reset();
        directory = makeTempDirectory("fernwartung-test-");
        virt::setWorkingDirectory(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    void writeFile(const std::string& name, const std::string& content) {
        std::ofstream out(directory + "/" + name, std::ios::binary);
        out << content;
    }
    std::string readFile(const std::string& name) {
        std::ifstream in(directory + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool fileExists(const std::string& name) { return std::filesystem::exists(directory + "/" + name); }
    // A temporary file of a rewrite of path left beside it (path.tmp...).
    static bool temporaryLeft(const std::string& path) {
        const std::filesystem::path file(path);
        const std::string prefix = file.filename().string() + ".tmp";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
        return false;
    }

    // One row of the screen (1-based, as the program counts) as UTF-8.
    static std::string row(int r) { return cp437ToUtf8(screenRowBytes(r - 1)); }
    // Does any screen the program showed contain the text?
    static bool everShown(const std::string& utf8) {
        for (const std::string& s : virt::screenHistory())
            if (s.find(utf8) != std::string::npos) return true;
        return false;
    }
    // count cells of a row from a column (1-based), as UTF-8.
    static std::string cells(int column, int r, int count) {
        return cp437ToUtf8(screenRowBytes(r - 1).substr(column - 1, count));
    }
    static uint8_t attrAt(int column, int r) { return screen.cells[(r - 1) * SCREEN_COLUMNS + column - 1].attr; }

    std::string directory;
};
