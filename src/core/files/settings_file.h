#pragma once
// The local settings file: the moment of the save, the unit's serial number, each head's
// exposure, level and count setting as the panel holds them, the unit's PLC and language
// settings, and its Rampline program. Comma-separated 8-bit text, every line end a lone CR,
// none after the last line.

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "core/rampline/rampline_row.h"
#include "core/rules/intensity_mode.h"

namespace settings {

inline constexpr const char* kSettingsFileHeader =
    "Date,Time,ZQ700 SN,Version,Hd 1 Exp,Hd 1 Rel,Hd 1 P/I,Hd 1 Cnt,Hd 2 Exp,Hd 2 Rel,Hd 2 P/I,"
    "Hd 2 Cnt,Hd 3 Exp,Hd 3 Rel,Hd 3 P/I,Hd 3 Cnt,Hd 4 Exp,Hd 4 Rel,Hd 4 P/I,Hd 4 Cnt,"
    "PLC Inverted,Aux Delay,Aux Channel,Language";
inline constexpr const char* kRamplineHeader =
    "Row #,Hd #,Exp Time,Intensity,Dwell,Source,Repeat,Calibration";

struct HeadSettings {
    panel::IntensityMode mode = panel::IntensityMode::Percent;
    std::uint16_t exposureTime = 0;  // tenths of a second
    std::uint16_t percentLevel = 0;
    float irradiance = 0;
    float power = 0;
};

struct SettingsFileValues {
    std::tm at{};  // local time of the save
    std::uint16_t serial = 0;
    std::array<HeadSettings, 4> heads{};
    std::uint8_t countMode = 0;  // 0 Count Up, 1 Count Down
    std::uint8_t plcLogic = 0;
    std::int16_t plcDelay = 0;
    std::uint8_t headAssociation = 0;
    std::uint8_t language = 0;
    std::array<rampline::RamplineRow, rampline::kRows> rows{};
};

// The file's bytes.
std::string SettingsFileBytes(const SettingsFileValues& values);

// The Rampline program alone, in the settings file's Rampline columns: its header and the
// rows that hold a step, every line ended with CR LF.
std::string RamplineCsvBytes(const std::array<rampline::RamplineRow, rampline::kRows>& rows);

// The path written for the operator's choice: the file name lower-cased and given ".csv"
// unless it holds it already. Where the file system tells case apart, only the file name is
// touched, so that the chosen folder stays the one chosen; elsewhere the whole path.
// `longestPath` is the system's bound in characters (0: none); nothing when ".csv" would
// not fit within it, rather than a file without its extension.
std::optional<std::string> SettingsFilePath(const std::string& chosen, bool caseSensitive,
                                            std::size_t longestPath);

// The characters of a UTF-8 text (the paths the platform gives are UTF-8).
std::size_t CharacterCount(const std::string& text);

}  // namespace settings
