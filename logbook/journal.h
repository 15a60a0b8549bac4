// Lines on standard error, with the syslog priority in front when standard
// error is the journal, so `journalctl -p alert` lists exactly the alarms.
#pragma once

#include <string>

namespace logbook {

enum class Priority { Alert = 1, Error = 3, Warning = 4, Notice = 5, Info = 6 };

// Whether standard error is the stream JOURNAL_STREAM names ("dev:inode").
bool stderrIsJournal();

// One line (the text must hold no line end of its own).
void tell(Priority priority, const std::string& line);

}  // namespace logbook
