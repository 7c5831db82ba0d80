/*
 * Builds the local settings file and the standalone Rampline CSV as byte strings, and shapes the
 * path they are saved under. SettingsFileBytes writes the header, then one value line from the
 * save time, the serial, a piece per head and the PLC fields, then the Rampline header and each
 * written row, with a lone CR between lines. RamplineCsvBytes reuses the same row lines but ends
 * each one with CR LF. Numbers go through a printf helper sized to its output, and exposure and
 * dwell times through TenthsText.
 */
#include "core/files/settings_file.h"

#include "core/rules/tenths_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/rules/clock_text.h"

namespace settings {

namespace {

// Put between lines, so no CR follows the last line.
constexpr char kLineEnd = '\r';

// printf into a string of whatever length the values need ("%f" of a huge float is long).
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    // The first vsnprintf only measures; it consumes `args`, which is why a copy was taken for the
    // second pass.
    const int n = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    // size() + 1 lets vsnprintf put its NUL in the string's own terminator slot; a negative n (an
    // encoding error) gives empty text.
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

std::string headPiece(const HeadSettings& h, std::uint8_t countMode) {
    // The file's Cnt is the inverse of countMode: 0 (Count Up) writes 1, and 1 writes 0. The
    // reader inverts it back.
    const int count = 1 - int{countMode};
    const std::string time = panel::TenthsText(h.exposureTime);
    switch (h.mode) {
        case panel::IntensityMode::Irradiance:
            return format("%s,%d,%f,%d,", time.c_str(), h.percentLevel, double{h.irradiance},
                          count);
        case panel::IntensityMode::Power:
            return format("%s,%d,%fW,%d,", time.c_str(), h.percentLevel, double{h.power}, count);
        case panel::IntensityMode::Percent:
            break;
    }
    // Percent heads write a fixed 0.000000, which the reader takes as the mark of percent mode.
    return format("%s,%d,0.000000,%d,", time.c_str(), h.percentLevel, count);
}

// The row's line, without its leading CR; empty for a slot that is not written.
std::string rowLine(const rampline::RamplineRow& r, int number) {
    const int head = r.head;
    // A repeat row writes fixed exposure, intensity and dwell values; only source, repeat and
    // calibration come from the row.
    if (head == rampline::kRepeatHead)
        return format("%d,%d,0.1,100,0.1,%d,%d,%d", number, head, r.source, r.repeat,
                      r.calibration);
    // Any other head outside 1 to 4 gives an empty line, so the slot is left out of the file.
    if (head < 1 || head > 4) return {};
    const std::string exp = panel::TenthsText(r.expTime), dwell = panel::TenthsText(r.dwell);
    // Power rows carry a W after the intensity and irradiance rows do not; the reader uses this
    // suffix to match the calibration.
    if (r.calibration == rampline::kPower)
        return format("%d,%d,%s,%fW,%s,%d,%d,%d", number, head, exp.c_str(), double{r.intensity},
                      dwell.c_str(), r.source, r.repeat, 2);
    if (r.calibration == rampline::kIrradiance)
        return format("%d,%d,%s,%f,%s,%d,%d,%d", number, head, exp.c_str(), double{r.intensity},
                      dwell.c_str(), r.source, r.repeat, 1);
    // Other calibrations write only the integer part of the intensity.
    return format("%d,%d,%s,%lld,%s,%d,%d,%d", number, head, exp.c_str(),
                  rampline::IntegerPart(r.intensity), dwell.c_str(), r.source, r.repeat,
                  r.calibration);
}

std::string lowered(std::string text) {
    // Only ASCII letters change; the bytes of multi-byte UTF-8 characters are left alone.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::string SettingsFileBytes(const SettingsFileValues& v) {
    std::string file = kSettingsFileHeader;
    file += kLineEnd;
    file += format("%s,%s,%d,0,", DateText(v.at).c_str(), TimeText(v.at).c_str(), v.serial);
    for (const HeadSettings& h : v.heads) file += headPiece(h, v.countMode);
    file += format("%d,%d,%d,%d", v.plcLogic, v.plcDelay, v.headAssociation, v.language);
    file += kLineEnd;
    file += kRamplineHeader;
    for (int i = 0; i < rampline::kRows; ++i) {
        const std::string line = rowLine(v.rows[i], i + 1);
        if (line.empty()) continue;
        file += kLineEnd;
        file += line;
    }
    return file;
}

std::string RamplineCsvBytes(const std::array<rampline::RamplineRow, rampline::kRows>& rows) {
    std::string file = std::string(kRamplineHeader) + "\r\n";
    for (int i = 0; i < rampline::kRows; ++i) {
        const std::string line = rowLine(rows[i], i + 1);
        if (!line.empty()) file += line + "\r\n";
    }
    return file;
}

std::size_t CharacterCount(const std::string& text) {
    // Every byte but the continuation bytes of a multi-byte character starts one.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // For example, "é" is 0xC3 0xA9 and only 0xC3 counts, so "é.csv" gives 5.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::optional<std::string> SettingsFilePath(const std::string& chosen, bool caseSensitive,
                                            std::size_t longestPath) {
    // Where case is not told apart, `slash` stays npos, so nameStart is 0 and the whole path is
    // lower-cased.
    const std::size_t slash = caseSensitive ? chosen.find_last_of('/') : std::string::npos;
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string path = chosen.substr(0, nameStart) + lowered(chosen.substr(nameStart));
    // The search starts at the name, so ".csv" in a folder name does not count, while a name such
    // as "a.csv.bak" counts as having it.
    if (path.find(".csv", nameStart) == std::string::npos) {
        // For example, with longestPath 10, "settings" has 8 characters, and 8 + 4 = 12 > 10 gives
        // nothing.
        if (longestPath != 0 && CharacterCount(path) + 4 > longestPath) return std::nullopt;
        path += ".csv";
    }
    return path;
}

}  // namespace settings
