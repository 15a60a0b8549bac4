// The record as a printable HTML page, one record or a comparison of two;
// self-contained: inline styles, no scripts, nothing fetched.
#pragma once

#include "record_file.h"

#include <string>

namespace record {

std::string recordHtml(const SettingsRecord& r);
std::string comparisonHtml(const SettingsRecord& before, const SettingsRecord& after);

}  // namespace record
