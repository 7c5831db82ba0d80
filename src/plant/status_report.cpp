/*
 * Turns a unit's identity and one reading into two reports: StatusJson builds an ordered JSON
 * object, unit-wide fields first and then one object per head, and StatusText builds a header line
 * followed by one text line per head. Both decode each head's status word for presence, LED,
 * errors, intensity mode and the calibrated bit, and both name the count mode through
 * countModeName. Because ordered_json keeps keys in the order they are set, the field order of the
 * published JSON is the order of the assignments below.
 */
#include "plant/status_report.h"

#include <cmath>
#include <cstdio>

#include "core/device/status_word.h"
#include "core/rules/intensity_mode.h"
#include "core/rules/tenths_text.h"

namespace plant {

namespace {

using device::kHeads;
using nlohmann::ordered_json;

// Unknown breaks out of the switch to the same "unknown" that any value outside the listed
// enumerators reaches, so every input gets a name.
const char* presenceName(device::Presence p) {
    switch (p) {
        case device::Presence::NotPresent:
            return "not_present";
        case device::Presence::Disconnected:
            return "disconnected";
        case device::Presence::Connected:
            return "connected";
        case device::Presence::Unknown:
            break;
    }
    return "unknown";
}

// Percent and any value not listed both end at "percent".
const char* modeName(panel::IntensityMode mode) {
    switch (mode) {
        case panel::IntensityMode::Irradiance:
            return "irradiance";
        case panel::IntensityMode::Power:
            return "power";
        case panel::IntensityMode::Percent:
            break;
    }
    return "percent";
}

// Any count-mode byte other than 0 or 1, say 7, is reported as "unknown" rather than rejected.
const char* countModeName(std::uint8_t mode) {
    return mode == 0 ? "up" : mode == 1 ? "down" : "unknown";
}

// Levels to the thousandth, as the panel shows them at most; a value that is no number is
// told as null.
ordered_json level(float value) {
    // NaN and the infinities become JSON null, because JSON has no number for them.
    if (!std::isfinite(value)) return nullptr;
    // Rounded in double to three decimals, e.g. 1.23456f gives 1.235.
    return std::round(double{value} * 1000) / 1000;
}

ordered_json tenths(std::uint16_t t) {
    // Whole seconds by integer division plus the last digit as tenths, e.g. 1234 gives 123 + 0.4 =
    // 123.4.
    return t / 10 + (t % 10) / 10.0;
}

// The head's level in its own unit, and that unit; nothing for a head in percent.
struct UnitLevel {
    float value, maximum;
    const char* unit;
};
// Value and maximum come from the arrays that match the head's mode, at index h; a percent head
// gets nothing, which makes the JSON level fields null and the slider fall back to percentLevel.
std::optional<UnitLevel> unitLevel(const device::UnitReading& r, int h) {
    switch (panel::intensityMode(r.headWords[h])) {
        case panel::IntensityMode::Irradiance:
            return UnitLevel{r.irradiance[h], r.maxIrradiance[h], "W/cm2"};
        case panel::IntensityMode::Power:
            return UnitLevel{r.power[h], r.maxPower[h], "W"};
        case panel::IntensityMode::Percent:
            break;
    }
    return std::nullopt;
}

}  // namespace

// The heads array is filled first, with heads numbered from 1, and moved in last, so it follows
// the unit-wide fields in the output.
ordered_json StatusJson(const UnitIdentity& unit, const device::UnitReading& r) {
    ordered_json heads = ordered_json::array();
    for (int h = 0; h < kHeads; ++h) {
        const std::uint16_t word = r.headWords[h];
        // Tested once and reused: it sets led_on and decides whether running_time_s is a number or
        // null.
        const bool lit = word & device::kLedOn;
        const auto inUnit = unitLevel(r, h);
        ordered_json head;
        head["head"] = h + 1;
        head["present"] = presenceName(device::presenceOf(word));
        head["led_on"] = lit;
        head["errors"] = device::errorNames(word);
        head["intensity_mode"] = modeName(panel::intensityMode(word));
        head["level_percent"] = r.percentLevel[h];
        // These three fields are null together for a percent head, so a reader can test any one of
        // them.
        head["level"] = inUnit ? level(inUnit->value) : ordered_json(nullptr);
        head["level_unit"] = inUnit ? ordered_json(inUnit->unit) : ordered_json(nullptr);
        head["max_level"] = inUnit ? level(inUnit->maximum) : ordered_json(nullptr);
        head["min_intensity_percent"] = r.minIntensity[h];
        // What the panel's slider shows, 0 to 100: the level as a share of the head's maximum
        // in a calibrated head's unit (level_percent is then the unit's own figure, which the
        // panel does not show), the percentage level otherwise.
        head["slider_percent"] = inUnit
                                     ? 100 - panel::sliderPosition(inUnit->value, inUnit->maximum)
                                     : static_cast<int>(r.percentLevel[h]);
        // The preset time is always given; the running count is given only while the LED is lit.
        head["preset_time_s"] = tenths(r.exposureTime[h]);
        head["running_time_s"] = lit ? tenths(r.exposureCount[h]) : ordered_json(nullptr);
        head["temperature_c"] = r.temperature[h];
        head["max_temperature_c"] = r.maxTemperature[h];
        head["led_hours"] = r.ledHours[h];
        head["wavelength_nm"] = r.wavelength[h];
        // Hours since calibration appear only with the calibrated bit; "running" follows the
        // calibration entry alone, so a head can be running a calibration while not yet
        // calibrated.
        const bool calibrated = word & panel::kCalibratedBit;
        head["calibration"] = {
            {"calibrated", calibrated},
            {"hours", calibrated ? ordered_json(r.calibrationHours[h]) : ordered_json(nullptr)},
            {"running", r.calibration[h] != 0}};
        heads.push_back(std::move(head));
    }
    ordered_json j;
    j["schema"] = kStatusSchema;
    j["serial"] = unit.serial;
    j["device"] = unit.device;
    j["software_version"] = unit.softwareVersion;
    j["door_locked"] = (r.unitFlags & device::kDoorLocked) != 0;
    j["count_mode"] = countModeName(r.countMode);
    // The unit-wide failure flag reads calibration entries 4 and 5, the same test EventsBetween
    // uses for a finished calibration's "failed" field.
    j["last_calibration_failed"] = r.calibration[4] != 0 || r.calibration[5] != 0;
    j["heads"] = std::move(heads);
    return j;
}

// Three decimals with the unit for irradiance or power, the bare percentage otherwise, e.g. 75
// gives "75%"; snprintf cuts rather than overruns the 48-byte buffer.
std::string LevelText(panel::IntensityMode mode, std::uint16_t percent, float irradiance,
                      float power) {
    char text[48];
    if (mode == panel::IntensityMode::Irradiance)
        std::snprintf(text, sizeof text, "%.3f W/cm2", double{irradiance});
    else if (mode == panel::IntensityMode::Power)
        std::snprintf(text, sizeof text, "%.3f W", double{power});
    else
        std::snprintf(text, sizeof text, "%u%%", unsigned{percent});
    return text;
}

std::string StatusText(const UnitIdentity& unit, const device::UnitReading& r) {
    // One buffer is reused for the header and every head line; snprintf cuts any longer line at
    // 255 characters, its newline included.
    char line[256];
    std::snprintf(line, sizeof line, "unit %u (device %u), software %u: door %s, count %s\n",
                  unsigned{unit.serial}, unsigned{unit.device}, unsigned{unit.softwareVersion},
                  (r.unitFlags & device::kDoorLocked) ? "locked" : "unlocked",
                  countModeName(r.countMode));
    std::string text = line;
    for (int h = 0; h < kHeads; ++h) {
        const std::uint16_t word = r.headWords[h];
        const std::string levelText =
            LevelText(panel::intensityMode(word), r.percentLevel[h], r.irradiance[h], r.power[h]);
        std::string led = "LED off";
        // The elapsed exposure, shown in tenths of a second, is given only while the LED is on.
        if (word & device::kLedOn) led = "LED on " + panel::TenthsText(r.exposureCount[h]) + " s";
        std::string calibration = "not calibrated";
        if (word & panel::kCalibratedBit)
            calibration = std::string("calibrated in ") + modeName(panel::intensityMode(word)) +
                          " " + std::to_string(r.calibrationHours[h]) + " h ago";
        // Appended whether or not the head is calibrated, so "not calibrated, calibrating" can
        // appear.
        if (r.calibration[h] != 0) calibration += ", calibrating";
        std::string errors;
        // The first name brings the ", errors: " prefix and later ones a space, so names A and B
        // give ", errors: A B", and no errors gives nothing.
        for (const auto& name : device::errorNames(word))
            errors += (errors.empty() ? ", errors: " : " ") + name;
        std::snprintf(line, sizeof line,
                      "head %d: %s, %s, level %s, preset %s s, %u C (max %u), LED %u h, %u nm, "
                      "%s%s\n",
                      h + 1, device::presenceText(device::presenceOf(word)), led.c_str(),
                      levelText.c_str(), panel::TenthsText(r.exposureTime[h]).c_str(),
                      unsigned{r.temperature[h]}, unsigned{r.maxTemperature[h]},
                      unsigned{r.ledHours[h]}, unsigned{r.wavelength[h]}, calibration.c_str(),
                      errors.c_str());
        text += line;
    }
    return text;
}

}  // namespace plant
