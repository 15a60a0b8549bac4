// A new, empty directory of the test's own in the system's temporary place,
// on Linux and on Windows alike.
#pragma once

#include <filesystem>
#include <random>
#include <string>

inline std::string makeTempDirectory(const std::string& prefix) {
    namespace fs = std::filesystem;
    static std::mt19937_64 numbers{std::random_device{}()};
    for (;;) {
        const fs::path candidate = fs::temp_directory_path() / (prefix + std::to_string(numbers()));
        // create_directory is false when the name is taken: try another.
        if (fs::create_directory(candidate)) return candidate.string();
    }
}
