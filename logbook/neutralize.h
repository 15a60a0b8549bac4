// Text from a log file comes from whoever called the modem (the device name)
// and from the controller's display: it is made harmless before it reaches
// a terminal, a spreadsheet or a browser. Each function takes UTF-8 (as
// utf8() gives it) and returns UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace logbook {

// C0 control bytes, DEL and the C1 controls (U+0080..U+009F, which some
// terminals obey as well) written as "\x1b"-style escapes; all else kept.
std::string visibleText(std::string_view utf8Text);

// One CSV field of log text: visibleText(), a leading "'" where a
// spreadsheet would take the field for a formula (it begins with "=", "+",
// "-", "@", TAB or CR), and quoted where it would otherwise be split or
// trimmed. Numbers the program computes are not log text and do not go
// through this.
std::string csvField(std::string_view utf8Text);

// Log text for HTML: visibleText() with &, <, > and " escaped.
std::string htmlText(std::string_view utf8Text);

}  // namespace logbook
