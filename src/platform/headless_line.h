// The line an unattended run reports on standard error, the same for every
// backend that has a real standard error.
#pragma once

#include "platform/platform.h"

#include <string>

// The local date and time, then the text on one line: line breaks become one
// space, the blanks that indent the next line of a box go with them. No line
// end.
std::string headlessLine(const LocalDateTime& t, const std::string& utf8Text);
