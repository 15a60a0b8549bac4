// The program from its entry on the virtual backend, its end caught with the
// exit code.
#include "support/run_program.h"

#include "program/startup.h"
#include "platform/virtual/virtual_platform.h"

int runProgram(const std::vector<std::string>& args) {
    std::vector<std::string> all{"fernwartung"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int code = -1;
    int ended = virt::runPiece([&] { code = programEntry(static_cast<int>(all.size()), argv.data()); });
    return ended >= 0 ? ended : code;
}
