// Fuzz target: fernwartung.ini of any content is read by the line-splitting
// rules without a crash, and every field keeps within its capacity.
#include "connect/config_file.h"
#include "platform/virtual/virtual_platform.h"
#include "support/temp_directory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        static const std::string directory = makeTempDirectory("fernwartung-fuzz-");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
        });
        return directory + "/fernwartung.ini";
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    // With and without a number from "/t", so both ways of reading line 2 run.
    for (bool phoneGiven : {false, true}) {
        virt::reset();
        StartupState state;
        if (phoneGiven) state.settings.phoneNumber = "0,123";
        if (readConfigFile(path, state) != ConfigRead::Read) std::abort();
        const ConnectionSettings& s = state.settings;
        if (s.portText.size() > 14 || s.phoneNumber.size() > 49 || s.modemInitString.size() > 49 ||
            s.pinText.size() > 14)
            std::abort();
        if (phoneGiven && s.phoneNumber != "0,123") std::abort();
        for (const std::string* field : {&s.portText, &s.phoneNumber, &s.modemInitString, &s.pinText})
            if (field->find('\0') != std::string::npos || (!field->empty() && field->back() == '\n')) std::abort();
        if (state.pinCode != PIN_NOT_SET && (state.pinCode < 0 || state.pinCode > PIN_NOT_SET - 1)) std::abort();
        if (state.portNumber < 0) std::abort();
    }
    return 0;
}
