/*
 * Wraps each device-library call for one unit in a typed method that passes the unit's device
 * index; most methods turn a nonzero library result into success. read() makes ten reading calls,
 * then readTick() the other six. Each call's result becomes a bit in UnitReading::failedReads, so
 * a later tick clears the bit of a read the unit answers again. Text answers (the clock and SD
 * card lines) come back through zeroed buffers longer than the size the library is given, and are
 * cut at the first NUL. cardLine reads from the file that openCardFile opened.
 */
#include "device/unit.h"

#include <cstring>

namespace device {

namespace {

// The line buffer the panel gives the library, and the size it names (room for the NUL).
constexpr int kLineBufferSize = 256;
// 254 keeps two bytes of the 256 from the library, so a line that fills all it is given still ends
// in a zero byte.
constexpr int kLineSizeGiven = 254;
// The size given for the clock; its buffer holds one byte more, and that byte stays zero.
constexpr int kClockSize = 30;

}  // namespace

// The library's result is not looked at, so the caller gets whatever the call left here, or 0 if
// it wrote nothing.
std::uint16_t Unit::serial() const {
    std::uint16_t serial = 0;
    lib_.GetUnitSerialNumber(device_, &serial);
    return serial;
}

std::uint16_t Unit::softwareVersion() const {
    std::uint16_t version = 0;
    lib_.GetSoftwareVersion(device_, &version);
    return version;
}

// Indexed by the Read value, so the names must keep the enum's order: Read::Power (4) gives
// "GetPower". Only enumerators are valid input.
const char* ReadName(Read read) {
    static const char* const names[] = {
        "GetHeadHours", "GetHeadWaveLength", "GetMaximumTemperatures", "GetPercentageLevel",
        "GetPower", "GetIrradiance", "GetMaxPower", "GetMaxIrradiance", "GetMinInt",
        "GetExposureTimes", "GetUnitStatus", "ReturnTemperatureReading", "GetExposureCount",
        "GetCalibration", "GetCountMode", "GetCalibrationTime"};
    return names[static_cast<unsigned>(read)];
}

namespace {

// A zero (failed) result sets the read's bit and a success clears it, so a reading reused by
// readTick reflects the latest call. Read::Power is bit 4, which is 0x10.
void note(UnitReading& r, Read read, int result) {
    const std::uint32_t bit = 1u << static_cast<unsigned>(read);
    r.failedReads = result != 0 ? r.failedReads & ~bit : r.failedReads | bit;
}

}  // namespace

// Starts value-initialised, so a failed call's fields hold zeros unless the library wrote into
// them.
UnitReading Unit::read() const {
    UnitReading r;
    const auto d = device_;
    note(r, Read::HeadHours,
         lib_.GetHeadHours(d, &r.ledHours[0], &r.ledHours[1], &r.ledHours[2], &r.ledHours[3]));
    note(r, Read::WaveLength,
         lib_.GetHeadWaveLength(d, &r.wavelength[0], &r.wavelength[1], &r.wavelength[2],
                                &r.wavelength[3]));
    note(r, Read::MaxTemperatures,
         lib_.GetMaximumTemperatures(d, &r.maxTemperature[0], &r.maxTemperature[1],
                                     &r.maxTemperature[2], &r.maxTemperature[3]));
    note(r, Read::PercentageLevel, lib_.GetPercentageLevel(d, r.percentLevel.data(), kHeads));
    note(r, Read::Power, lib_.GetPower(d, r.power.data(), kHeads));
    note(r, Read::Irradiance, lib_.GetIrradiance(d, r.irradiance.data(), kHeads));
    note(r, Read::MaxPower, lib_.GetMaxPower(d, r.maxPower.data(), kHeads));
    note(r, Read::MaxIrradiance, lib_.GetMaxIrradiance(d, r.maxIrradiance.data(), kHeads));
    note(r, Read::MinInt, lib_.GetMinInt(d, r.minIntensity.data(), kHeads));
    note(r, Read::ExposureTimes, lib_.GetExposureTimes(d, r.exposureTime.data(), kHeads));
    readTick(r);
    return r;
}

// Touches only the six tick fields and their bits; everything else keeps what the earlier full
// read put there.
void Unit::readTick(UnitReading& r) const {
    const auto d = device_;
    note(r, Read::UnitStatus,
         lib_.GetUnitStatus(d, &r.headWords[0], &r.headWords[1], &r.headWords[2],
                            &r.headWords[3], &r.unitFlags));
    note(r, Read::Temperatures,
         lib_.ReturnTemperatureReading(d, &r.temperature[0], &r.temperature[1],
                                       &r.temperature[2], &r.temperature[3]));
    note(r, Read::ExposureCount, lib_.GetExposureCount(d, r.exposureCount.data(), kHeads));
    // Passes the array's own size (6): one entry per head, then the failure flags.
    note(r, Read::Calibration,
         lib_.GetCalibration(d, r.calibration.data(), static_cast<int>(r.calibration.size())));
    note(r, Read::CountMode, lib_.GetCountMode(d, &r.countMode));
    note(r, Read::CalibrationTime,
         lib_.GetCalibrationTime(d, &r.calibrationHours[0], &r.calibrationHours[1],
                                 &r.calibrationHours[2], &r.calibrationHours[3]));
}

// Each setter sends all four heads in one call, so a caller changing one head passes the others'
// current values.
bool Unit::setPercentLevels(PerHead<std::uint16_t> levels) const {
    return lib_.SetPercentageLevel(device_, levels.data(), kHeads) != 0;
}
bool Unit::setIrradiance(PerHead<float> levels) const {
    return lib_.SetIrradiance(device_, levels.data(), kHeads) != 0;
}
bool Unit::setPower(PerHead<float> levels) const {
    return lib_.SetPower(device_, levels.data(), kHeads) != 0;
}
bool Unit::setExposureTimes(PerHead<std::uint16_t> tenths) const {
    return lib_.SetExposureTimes(device_, tenths.data(), kHeads) != 0;
}
bool Unit::setCountMode(std::uint8_t mode) const {
    return lib_.SetCountMode(device_, mode) != 0;
}
bool Unit::runExposure(PerHead<std::uint8_t> onOff) const {
    return lib_.RunExposure(device_, onOff.data(), kHeads) != 0;
}
bool Unit::performCalibration(PerHead<std::uint8_t> heads) const {
    return lib_.PerformCalibration(device_, heads.data(), kHeads) != 0;
}
bool Unit::clearCalibration(PerHead<std::uint8_t> heads) const {
    return lib_.ClearCalibration(device_, heads.data(), kHeads) != 0;
}
bool Unit::clearAlarm() const {
    return lib_.ClearAlarm(device_) != 0;
}
bool Unit::saveSettingsInUnit() const {
    return lib_.SaveSettings(device_) != 0;
}

// Only logic is optional. Delay, head association and language keep their zero defaults on
// failure, unless the library wrote into them, so `failed` is how a caller tells.
Unit::PlcSettings Unit::plcSettings() const {
    PlcSettings s;
    std::uint8_t logic = 0;
    if (lib_.GetPLCLogic(device_, &logic) != 0)
        s.logic = logic;
    else
        s.failed.push_back("GetPLCLogic");
    if (lib_.GetPLCDelay(device_, &s.delay) == 0) s.failed.push_back("GetPLCDelay");
    if (lib_.GetHeadAss(device_, &s.headAssociation) == 0) s.failed.push_back("GetHeadAss");
    if (lib_.GetLanguage(device_, &s.language) == 0) s.failed.push_back("GetLanguage");
    return s;
}
bool Unit::setPlcLogic(std::uint8_t logic) const {
    return lib_.SetPLCLogic(device_, logic) != 0;
}
bool Unit::setPlcDelay(std::int16_t delay) const {
    return lib_.SetPLCDelay(device_, delay) != 0;
}
bool Unit::setHeadAssociation(std::uint8_t association) const {
    return lib_.SetHeadAss(device_, association) != 0;
}

// Byte 30 stays zero, and strnlen stops there should the library fill all 30 bytes it was given.
std::optional<std::string> Unit::clock() const {
    char text[kClockSize + 1] = {};
    if (lib_.GetRTC(device_, text, kClockSize) == 0) return std::nullopt;
    return std::string(text, ::strnlen(text, kClockSize));
}
bool Unit::setClock(const std::string& text) const {
    return lib_.SetRTC(device_, text.c_str(), static_cast<int>(text.size())) != 0;
}

// The row number is narrowed to 8 bits, which 1 to 32 fit.
std::optional<rampline::RamplineRow> Unit::ramplineRow(int number) const {
    rampline::RamplineRow r;
    if (lib_.GetRLRow(device_, static_cast<std::uint8_t>(number), &r.head, &r.expTime,
                      &r.intensity, &r.dwell, &r.source, &r.repeat, &r.calibration) == 0)
        return std::nullopt;
    return r;
}
bool Unit::setRamplineRow(int number, const rampline::RamplineRow& r) const {
    return lib_.SetRLRow(device_, static_cast<std::uint8_t>(number), r.head, r.expTime, r.intensity,
                         r.dwell, r.source, r.repeat, r.calibration) != 0;
}

// Opening must succeed before the count is asked for; a failure of either call gives nothing.
std::optional<std::uint32_t> Unit::openCardFile(const std::string& name) const {
    if (lib_.ZQOpenFile(device_, name.c_str()) == 0) return std::nullopt;
    std::uint32_t count = 0;
    if (lib_.GetNumLinesInFile(device_, &count) == 0) return std::nullopt;
    return count;
}

// A line the library did not write reads as empty through the zeroed buffer; the text is returned
// even when `read` is false.
std::string Unit::cardLine(std::uint32_t index, bool& read) const {
    char line[kLineBufferSize] = {};
    read = lib_.ReadFileLine(device_, line, kLineSizeGiven, index) != 0;
    return std::string(line, ::strnlen(line, kLineSizeGiven));
}

}  // namespace device
