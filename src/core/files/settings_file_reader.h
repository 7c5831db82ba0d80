#pragma once
// Reading back what the settings file writer wrote: the local settings file (lone CR line
// ends, its header checked exactly) and the Rampline CSV (the settings file's Rampline
// columns, CR LF line ends). A malformed line is refused with its line number; nothing is
// taken from a file that has one.

#include <array>
#include <string>
#include <variant>

#include "core/files/settings_file.h"
#include "core/rampline/rampline_row.h"

namespace settings {

// Larger files are refused, unread.
inline constexpr std::size_t kLargestReadFile = 1 << 20;

struct FileProblem {
    int line;  // 1 for the first line
    std::string text;
    std::string message() const { return "line " + std::to_string(line) + ": " + text; }
};

using Rows = std::array<rampline::RamplineRow, rampline::kRows>;

struct ReadSettings {
    SettingsFileValues values;  // `at` stays empty: the file's moment is not read back
    std::string date, time;     // as written
};

// A field of a file (or a typed value) as a one-line message shows it: in double quotes, its
// control bytes escaped (\r, \x1b...), cut to 40 characters.
std::string Quoted(const std::string& field);

std::variant<ReadSettings, FileProblem> ReadSettingsFile(const std::string& bytes);
std::variant<Rows, FileProblem> ReadRamplineCsv(const std::string& bytes);

}  // namespace settings
