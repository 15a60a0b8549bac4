// Taking a settings record: connect as the terminal does, identify the
// controller, read every setting the branch menus show by the reads they
// make, write the record, hang up.
#pragma once

#include <string>

// Ends the program: 0 when the record was written. A controller that stops
// answering ends it with the terminal's message before anything is written.
[[noreturn]] void takeRecord(const std::string& path);
