// How far the alarms of a log have been handled: a small file beside the
// log (FILE.alarm-state), replaced atomically, so that a restart never runs
// a command twice for one session; and a lock beside it
// (FILE.alarm-state.lock), so that two readers of one log never run their
// commands at once.
#pragma once

#include <cstdint>
#include <string>

namespace logbook {

struct FollowMark {
    int64_t offset = 0;        // bytes of the log handled
    int64_t line = 1;          // the number of the line that starts there
    uint64_t fingerprint = 0;  // of the bytes just before offset: is it still the same file?
};

std::string statePath(const std::string& logPath);

// False when there is no state yet (problem empty) or it cannot be used
// (problem says why).
bool readState(const std::string& logPath, FollowMark& mark, std::string& problem);
bool writeState(const std::string& logPath, const FollowMark& mark, std::string& problem);

// Of the up to 256 bytes before offset in the open file fd.
uint64_t fingerprintAt(int fd, int64_t offset);
// Whether fd's content up to mark.offset is what the mark was taken from.
bool markFits(int fd, const FollowMark& mark);

// Waits for the lock; a descriptor to give to unlockState, or -1 with the
// reason in problem.
int lockState(const std::string& logPath, std::string& problem);
void unlockState(int fd);

}  // namespace logbook
