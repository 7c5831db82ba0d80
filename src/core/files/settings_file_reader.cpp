/*
 * Parses the two files the writer produces back into values, refusing anything the writer would
 * not have written. Helpers throw a Refused with a message. ReadSettingsFile and ReadRamplineCsv
 * keep the 1-based line being read in `at` and turn a Refused into a FileProblem on that line. The
 * field checks bound each value to the ranges the writer and the panel use, and rowsOf shares row
 * parsing between both readers. Quoted renders a field for messages.
 */
#include "core/files/settings_file_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/rules/delay_validation.h"
#include "core/rules/plc_choices.h"

namespace settings {

namespace {

struct Refused {
    std::string text;
};

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(at, start);
        // An npos length takes the rest, so empty text gives one empty part, and n separators give
        // n + 1 parts.
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

long long whole(const std::string& field, const char* what, long long lo, long long hi) {
    long long v = 0;
    // from_chars refuses a leading '+' or space, and the end check refuses trailing bytes, so
    // "+5", " 5" and "5x" are all refused.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), v);
    if (field.empty() || error != std::errc() || end != field.data() + field.size())
        throw Refused{std::string(what) + ": " + Quoted(field) + " is not a whole number"};
    if (v < lo || v > hi)
        throw Refused{std::string(what) + ": " + std::to_string(v) + " is outside " +
                      std::to_string(lo) + " to " + std::to_string(hi)};
    return v;
}

// "12.5": whole seconds and one digit of tenths, as the writer writes them (no sign: "-0.5"
// is no time).
std::uint16_t tenths(const std::string& field, const char* what) {
    const std::size_t dot = field.find('.');
    // Requires a leading digit, a dot that is not first, and exactly one digit after the dot:
    // "12.5" passes, while "12.50", ".5" and "12" are refused.
    if (dot == std::string::npos || dot == 0 || dot + 2 != field.size() || field[0] < '0' ||
        field[0] > '9' || field[dot + 1] < '0' || field[dot + 1] > '9')
        throw Refused{std::string(what) + ": " + Quoted(field) +
                      " is not seconds with one decimal"};
    // 6553 is the largest whole part whose tenths can fit in 16 bits.
    const long long seconds = whole(field.substr(0, dot), what, 0, 6553);
    const long long t = seconds * 10 + (field[dot + 1] - '0');
    // "6553.6" passes the range check above but gives 65536, so it is refused here; "6553.5" gives
    // 65535.
    if (t > 65535) throw Refused{std::string(what) + ": " + Quoted(field) + " is too long"};
    return static_cast<std::uint16_t>(t);
}

float number(const std::string& field, const char* what) {
    // The character filter keeps strtod from taking "inf", "nan", hex forms or leading spaces.
    if (field.empty() || field.find_first_not_of("0123456789.-+eE") != std::string::npos)
        throw Refused{std::string(what) + ": " + Quoted(field) + " is not a number"};
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    // The end check refuses "1.2.3", which strtod reads only in part; the 1e30 bound keeps the
    // value within float range.
    if (end != field.c_str() + field.size() || !std::isfinite(v) || std::fabs(v) > 1e30)
        throw Refused{std::string(what) + ": " + Quoted(field) + " is not a number"};
    return static_cast<float>(v);
}

std::string withoutW(const std::string& field) {
    return !field.empty() && field.back() == 'W' ? field.substr(0, field.size() - 1) : field;
}

// One Rampline line of the writer; its row number (1 to 32) and the row.
std::pair<int, rampline::RamplineRow> rowOf(const std::string& line) {
    const std::vector<std::string> f = split(line, ',');
    // The writer writes eight fields for every row, repeat rows included.
    if (f.size() != 8)
        throw Refused{"a Rampline row has 8 fields, this one " + std::to_string(f.size())};
    const int rowNumber = static_cast<int>(whole(f[0], "Row #", 1, rampline::kRows));
    rampline::RamplineRow r;
    r.head = static_cast<std::uint8_t>(whole(f[1], "Hd #", 1, rampline::kRepeatHead));
    r.source = static_cast<std::uint8_t>(whole(f[5], "Source", 0, 9));
    r.repeat = static_cast<std::uint8_t>(whole(f[6], "Repeat", 0, 255));
    r.calibration = static_cast<std::uint8_t>(whole(f[7], "Calibration", 0, 255));
    // Exposure, intensity and dwell of a repeat row are neither checked nor read; they keep the
    // RamplineRow defaults.
    if (r.head == rampline::kRepeatHead) return {rowNumber, r};  // its other fields are fixed
    r.expTime = tenths(f[2], "Exp Time");
    r.dwell = tenths(f[4], "Dwell");
    const bool watts = !f[3].empty() && f[3].back() == 'W';
    // The W must be present exactly when the calibration is kPower, so "5.0W" with any other
    // calibration is refused.
    if (watts != (r.calibration == rampline::kPower))
        throw Refused{"Intensity: " + Quoted(f[3]) + " does not match calibration " + f[7]};
    r.intensity = number(withoutW(f[3]), "Intensity");
    return {rowNumber, r};
}

// The Rampline lines from `first` on, by their row numbers; each row once.
Rows rowsOf(const std::vector<std::string>& lines, std::size_t first, int& lineNumber) {
    Rows rows{};
    std::array<bool, rampline::kRows> seen{};
    for (std::size_t i = first; i < lines.size(); ++i) {
        // Set before parsing, so a refusal reports the line being read; line i is the (i + 1)th
        // line.
        lineNumber = static_cast<int>(i + 1);
        const auto [number, row] = rowOf(lines[i]);
        // A repeated row number is refused; rows that never appear stay default RamplineRow
        // values.
        if (seen[number - 1]) throw Refused{"row " + std::to_string(number) + " comes twice"};
        seen[number - 1] = true;
        rows[number - 1] = row;
    }
    return rows;
}

panel::IntensityMode modeOf(const std::string& field) {
    if (!field.empty() && field.back() == 'W') return panel::IntensityMode::Power;
    // The writer puts 0.000000 for a head in percent; an irradiance of exactly 0 reads so too.
    if (field == "0.000000") return panel::IntensityMode::Percent;
    return panel::IntensityMode::Irradiance;
}

}  // namespace

std::string Quoted(const std::string& field) {
    constexpr std::size_t kShown = 40;
    std::string text = "\"";
    for (std::size_t i = 0; i < field.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        // CR and LF are shown as escapes so a message stays on one line.
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        } else {
            text += static_cast<char>(c);
        }
    }
    // Only the first 40 bytes are shown, followed by "..." when the field is longer.
    if (field.size() > kShown) text += "...";
    return text + "\"";
}

std::variant<ReadSettings, FileProblem> ReadSettingsFile(const std::string& bytes) {
    // The size check comes before any splitting.
    if (bytes.size() > kLargestReadFile) return FileProblem{1, "the file is larger than 1 MiB"};
    if (bytes.find('\n') != std::string::npos)
        return FileProblem{1, "lines end with a lone CR in a settings file, not LF"};
    std::vector<std::string> lines = split(bytes, '\r');
    // Only one trailing empty piece is dropped; a file ending in two CRs keeps an empty line,
    // which is then refused as a row.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();  // a CR after the last line
    int at = 1;
    try {
        // lines[0] always exists, because split gives at least one part.
        if (lines[0] != kSettingsFileHeader) throw Refused{"not the settings file's header"};
        at = 2;
        if (lines.size() < 2) throw Refused{"the values expected; the file ends before them"};
        const std::vector<std::string> f = split(lines[1], ',');
        if (f.size() != 24)
            throw Refused{"24 values expected, " + std::to_string(f.size()) + " found"};
        ReadSettings r;
        r.date = f[0];
        r.time = f[1];
        SettingsFileValues& v = r.values;
        v.serial = static_cast<std::uint16_t>(whole(f[2], "ZQ700 SN", 1, 65535));
        // The Version field must be exactly 0.
        whole(f[3], "Version", 0, 0);
        long long count = -1;
        for (int h = 0; h < 4; ++h) {
            // Head h's four fields sit at 4 + 4h to 7 + 4h, so head index 3 uses fields 16 to 19,
            // and the PLC fields start at 20.
            const std::string* p = &f[static_cast<std::size_t>(4 + 4 * h)];
            HeadSettings& head = v.heads[static_cast<std::size_t>(h)];
            head.exposureTime = tenths(p[0], "Exp");
            head.percentLevel = static_cast<std::uint16_t>(whole(p[1], "Rel", 0, 100));
            head.mode = modeOf(p[2]);
            // Parsed even in percent mode, so "0.000000" must still be a valid number.
            const float level = number(withoutW(p[2]), "P/I");
            if (head.mode == panel::IntensityMode::Power) head.power = level;
            if (head.mode == panel::IntensityMode::Irradiance) head.irradiance = level;
            const long long c = whole(p[3], "Cnt", 0, 1);
            // All four heads must give the same Cnt, because the file holds one count mode.
            if (count >= 0 && c != count) throw Refused{"the heads' Cnt values differ"};
            count = c;
        }
        // Inverts the writer's 1 - countMode: Cnt 1 gives mode 0.
        v.countMode = static_cast<std::uint8_t>(1 - count);
        // The PLC values as the Settings window would take them.
        v.plcLogic =
            static_cast<std::uint8_t>(whole(f[20], "PLC Inverted", 0, kPlcLogicChoices.size() - 1));
        v.plcDelay = static_cast<std::int16_t>(whole(f[21], "Aux Delay", -kMostDelay, kMostDelay));
        v.headAssociation = static_cast<std::uint8_t>(
            whole(f[22], "Aux Channel", 0, kHeadAssociationChoices.size() - 1));
        v.language = static_cast<std::uint8_t>(whole(f[23], "Language", 0, 255));
        at = 3;
        if (lines.size() < 3)
            throw Refused{"the Rampline header expected; the file ends before it"};
        if (lines[2] != kRamplineHeader) throw Refused{"not the Rampline header"};
        // Rows are read from the fourth line on, and rowsOf moves `at` to each line it reads.
        v.rows = rowsOf(lines, 3, at);
        return r;
    } catch (const Refused& refused) {
        return FileProblem{at, refused.text};
    }
}

std::variant<Rows, FileProblem> ReadRamplineCsv(const std::string& bytes) {
    if (bytes.size() > kLargestReadFile) return FileProblem{1, "the file is larger than 1 MiB"};
    std::string text = bytes;
    // CR LF ends each line; the last one's end, and a file saved with LF alone, are taken.
    std::string unified;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) unified += text[i];
    std::vector<std::string> lines = split(unified, '\n');
    // A final line end leaves one empty piece, which is dropped here.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    int at = 1;
    try {
        if (lines.empty() || lines[0] != kRamplineHeader) throw Refused{"not the Rampline header"};
        return rowsOf(lines, 1, at);
    } catch (const Refused& refused) {
        return FileProblem{at, refused.text};
    }
}

}  // namespace settings
