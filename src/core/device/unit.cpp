/*
 * Wraps each device library call for one unit behind typed methods. A read hands the library a
 * copy of the caller's value through `into`, and copies it back only when the library returns
 * nonzero, so a failed read leaves the caller's value as it was. Most getters are generated by
 * three macros, grouped by how the library takes its arguments: a pointer per head, one array with
 * the head count, or a single pointer. read() and readTick() chain these getters into a
 * UnitReading and note for each Read whether it answered. The higher-level helpers turn the bool
 * results into optionals, zero defaults or lists of failed call names.
 */
#include "core/device/unit.h"

#include <cstring>

namespace device {

namespace {

// The line buffer the panel gives the library, and the size it names (room for the NUL).
constexpr int kLineBufferSize = 256;
// cardLine measures the line with strnlen bounded by this size, so a line the library fills to its
// limit without a terminator still ends after 254 bytes.
constexpr int kLineSizeGiven = 254;

}  // namespace

// Needs no Unit: the library answers for its device indices as a whole.
std::uint16_t DeviceCount(const DeviceLibrary& library) {
    return library.GetNumDevicesConnected();
}

namespace {

// One call that fills a copy of `value`: the caller's value changes only when it succeeds.
template <typename T, typename Call>
bool into(T& value, Call call) {
    // The library writes only into this copy. For example, if `value` holds 7 and the call returns
    // 0 after writing something else, the caller still sees 7.
    T read = value;
    // Any nonzero return counts as success and zero as failure, for every getter built on this
    // helper.
    if (call(read) == 0) return false;
    value = read;
    return true;
}

}  // namespace

bool Unit::getSerial(std::uint16_t& serial) const {
    // The lambda captures by reference so lib_ and device_ are reached inside, and the library
    // writes through the pointer into into()'s copy.
    return into(serial, [&](std::uint16_t& v) { return lib_.GetUnitSerialNumber(device_, &v); });
}
bool Unit::getSoftwareVersion(std::uint16_t& version) const {
    return into(version, [&](std::uint16_t& v) { return lib_.GetSoftwareVersion(device_, &v); });
}
std::uint16_t Unit::serial() const {
    // Starts at 0 and ignores getSerial's result, so 0 comes back whenever the unit does not
    // answer; a caller that must tell the two apart uses getSerial.
    std::uint16_t serial = 0;
    getSerial(serial);
    return serial;
}
std::uint16_t Unit::softwareVersion() const {
    std::uint16_t version = 0;
    getSoftwareVersion(version);
    return version;
}

bool Unit::getUnitStatus(PerHead<std::uint16_t>& headWords, std::uint16_t& unitFlags) const {
    // Both outputs go into one struct so that into() treats them as one value: the four head words
    // and the flags change together, or none of them do.
    struct Words {
        PerHead<std::uint16_t> heads;
        std::uint16_t unit;
    } words{headWords, unitFlags};
    if (!into(words, [&](Words& w) {
            return lib_.GetUnitStatus(device_, &w.heads[0], &w.heads[1], &w.heads[2], &w.heads[3],
                                      &w.unit);
        }))
        return false;
    // Copied out only after the call has succeeded.
    headWords = words.heads;
    unitFlags = words.unit;
    return true;
}

// The calls with a pointer per head.
#define ZQ_PER_HEAD(method, Type, call)                            \
    bool Unit::method(PerHead<Type>& values) const {               \
        return into(values, [&](PerHead<Type>& v) {                \
            return lib_.call(device_, &v[0], &v[1], &v[2], &v[3]); \
        });                                                        \
    }
// Each line makes a getter that passes the four PerHead elements as four separate pointers,
// element 0 to element 3, in that order.
ZQ_PER_HEAD(getHeadHours, std::uint16_t, GetHeadHours)
ZQ_PER_HEAD(getWaveLengths, std::uint16_t, GetHeadWaveLength)
ZQ_PER_HEAD(getMaximumTemperatures, std::uint8_t, GetMaximumTemperatures)
ZQ_PER_HEAD(getTemperatures, std::uint8_t, ReturnTemperatureReading)
ZQ_PER_HEAD(getCalibrationHours, std::uint16_t, GetCalibrationTime)
#undef ZQ_PER_HEAD

// The calls with an array of the four heads and its length.
#define ZQ_HEAD_ARRAY(method, Type, call)                                                    \
    bool Unit::method(PerHead<Type>& values) const {                                         \
        return into(values,                                                                  \
                    [&](PerHead<Type>& v) { return lib_.call(device_, v.data(), kHeads); }); \
    }
ZQ_HEAD_ARRAY(getPercentLevels, std::uint16_t, GetPercentageLevel)
ZQ_HEAD_ARRAY(getPower, float, GetPower)
ZQ_HEAD_ARRAY(getIrradiance, float, GetIrradiance)
ZQ_HEAD_ARRAY(getMaxPower, float, GetMaxPower)
ZQ_HEAD_ARRAY(getMaxIrradiance, float, GetMaxIrradiance)
ZQ_HEAD_ARRAY(getMinIntensity, std::uint8_t, GetMinInt)
ZQ_HEAD_ARRAY(getExposureTimes, std::uint16_t, GetExposureTimes)
ZQ_HEAD_ARRAY(getExposureCounts, std::uint16_t, GetExposureCount)
#undef ZQ_HEAD_ARRAY

bool Unit::getCalibration(std::array<std::uint8_t, 6>& calibration) const {
    // All six bytes go in one array, with its length given to the library as an int (6).
    return into(calibration, [&](std::array<std::uint8_t, 6>& v) {
        return lib_.GetCalibration(device_, v.data(), static_cast<int>(v.size()));
    });
}

// The calls with one value.
#define ZQ_ONE(method, Type, call)                                           \
    bool Unit::method(Type& value) const {                                   \
        return into(value, [&](Type& v) { return lib_.call(device_, &v); }); \
    }
// These getters hand the library a single pointer to the copy.
ZQ_ONE(getCountMode, std::uint8_t, GetCountMode)
ZQ_ONE(getScreen, std::uint8_t, GetScreen)
ZQ_ONE(getPlcLogic, std::uint8_t, GetPLCLogic)
ZQ_ONE(getPlcDelay, std::int16_t, GetPLCDelay)
ZQ_ONE(getHeadAssociation, std::uint8_t, GetHeadAss)
ZQ_ONE(getLanguage, std::uint8_t, GetLanguage)
ZQ_ONE(getLineCount, std::uint32_t, GetNumLinesInFile)
#undef ZQ_ONE

bool Unit::setScreen(std::uint8_t screen) const {
    // Like every setter here, this returns the library's result as a bool (nonzero is success) and
    // caches nothing.
    return lib_.SetScreen(device_, screen) != 0;
}

bool Unit::getClock(char (&buffer)[kClockTextSize + 1]) const {
    // A raw array cannot be assigned, so the caller's buffer is copied into a std::array that
    // into() can copy and assign back.
    std::array<char, kClockTextSize + 1> text{};
    std::memcpy(text.data(), buffer, text.size());
    if (!into(text, [&](std::array<char, kClockTextSize + 1>& t) {
            // The library is told 30 bytes of the 31-byte copy, so the last byte keeps what the
            // caller put there; clock() puts a zero there.
            return lib_.GetRTC(device_, t.data(), kClockTextSize);
        }))
        return false;
    // All 31 bytes go back to the caller, but only on success.
    std::memcpy(buffer, text.data(), text.size());
    return true;
}
bool Unit::setClock(const char* text, int length) const {
    return lib_.SetRTC(device_, text, length) != 0;
}

bool Unit::getRamplineRow(int number, rampline::RamplineRow& row) const {
    return into(row, [&](rampline::RamplineRow& r) {
        // The cast keeps only the low eight bits of `number`; the row fields are written straight
        // into into()'s copy.
        return lib_.GetRLRow(device_, static_cast<std::uint8_t>(number), &r.head, &r.expTime,
                             &r.intensity, &r.dwell, &r.source, &r.repeat, &r.calibration);
    });
}

bool Unit::openFile(const std::string& name) const {
    return lib_.ZQOpenFile(device_, name.c_str()) != 0;
}

const char* ReadName(Read read) {
    // The names follow the order of enum Read, because the enum's value indexes this array
    // directly; a new Read needs its name at the same position.
    static const char* const names[] = {
        "GetHeadHours",       "GetHeadWaveLength", "GetMaximumTemperatures",
        "GetPercentageLevel", "GetPower",          "GetIrradiance",
        "GetMaxPower",        "GetMaxIrradiance",  "GetMinInt",
        "GetExposureTimes",   "GetUnitStatus",     "ReturnTemperatureReading",
        "GetExposureCount",   "GetCalibration",    "GetCountMode",
        "GetCalibrationTime"};
    return names[static_cast<unsigned>(read)];
}

// Runs ten per-head reads, then readTick's six, so a full reading makes sixteen library calls and
// notes all sixteen Read bits.
UnitReading Unit::read() const {
    UnitReading r;
    // Each note sets the Read's bit when the getter fails and clears it when it succeeds.
    r.note(Read::HeadHours, getHeadHours(r.ledHours));
    r.note(Read::WaveLength, getWaveLengths(r.wavelength));
    r.note(Read::MaxTemperatures, getMaximumTemperatures(r.maxTemperature));
    r.note(Read::PercentageLevel, getPercentLevels(r.percentLevel));
    r.note(Read::Power, getPower(r.power));
    r.note(Read::Irradiance, getIrradiance(r.irradiance));
    r.note(Read::MaxPower, getMaxPower(r.maxPower));
    r.note(Read::MaxIrradiance, getMaxIrradiance(r.maxIrradiance));
    r.note(Read::MinInt, getMinIntensity(r.minIntensity));
    r.note(Read::ExposureTimes, getExposureTimes(r.exposureTime));
    readTick(r);
    return r;
}

// Refreshes an existing reading. A read that fails leaves that field's earlier value, because
// into() does not touch it, and sets its bit; a read that succeeds clears its bit.
void Unit::readTick(UnitReading& r) const {
    r.note(Read::UnitStatus, getUnitStatus(r.headWords, r.unitFlags));
    r.note(Read::Temperatures, getTemperatures(r.temperature));
    r.note(Read::ExposureCount, getExposureCounts(r.exposureCount));
    r.note(Read::Calibration, getCalibration(r.calibration));
    r.note(Read::CountMode, getCountMode(r.countMode));
    r.note(Read::CalibrationTime, getCalibrationHours(r.calibrationHours));
}

bool Unit::setPercentLevels(PerHead<std::uint16_t> levels) const {
    // The PerHead is taken by value, so data() points at this function's own copy, and kHeads is
    // passed as the count.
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

Unit::PlcSettings Unit::plcSettings() const {
    // Only logic shows a failure by being empty; the other three keep their zero defaults, and
    // their failures are found only in `failed`.
    PlcSettings s;
    std::uint8_t logic = 0;
    // Read through a local, because a std::optional cannot bind to the getter's uint8_t reference.
    if (getPlcLogic(logic))
        s.logic = logic;
    else
        s.failed.push_back("GetPLCLogic");
    // Each call is made whether or not earlier ones failed, so `failed` lists the failing names in
    // call order.
    if (!getPlcDelay(s.delay)) s.failed.push_back("GetPLCDelay");
    if (!getHeadAssociation(s.headAssociation)) s.failed.push_back("GetHeadAss");
    if (!getLanguage(s.language)) s.failed.push_back("GetLanguage");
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

std::optional<std::string> Unit::clock() const {
    // Zero-filled, so a text shorter than 30 bytes ends at its NUL.
    char text[kClockTextSize + 1] = {};
    if (!getClock(text)) return std::nullopt;
    // strnlen stops at 30 bytes, so a full 30-byte text with no NUL still gives a string of
    // exactly 30 characters; "12:00" followed by NULs gives 5.
    return std::string(text, ::strnlen(text, kClockTextSize));
}
bool Unit::setClock(const std::string& text) const {
    return setClock(text.c_str(), static_cast<int>(text.size()));
}

std::optional<rampline::RamplineRow> Unit::ramplineRow(int number) const {
    rampline::RamplineRow r;
    if (!getRamplineRow(number, r)) return std::nullopt;
    return r;
}
bool Unit::setRamplineRow(int number, const rampline::RamplineRow& r) const {
    // The row number is narrowed to eight bits, as in getRamplineRow.
    return lib_.SetRLRow(device_, static_cast<std::uint8_t>(number), r.head, r.expTime, r.intensity,
                         r.dwell, r.source, r.repeat, r.calibration) != 0;
}

std::optional<std::uint32_t> Unit::openCardFile(const std::string& name) const {
    // Opening must come first, because the line count belongs to the opened file; either step
    // failing gives nothing.
    if (!openFile(name)) return std::nullopt;
    std::uint32_t count = 0;
    if (!getLineCount(count)) return std::nullopt;
    return count;
}

std::string Unit::cardLine(std::uint32_t index, bool& read) const {
    // Zero-filled, so the string ends at the first NUL the library leaves.
    char line[kLineBufferSize] = {};
    // `read` carries the library's result, and a string is built either way.
    read = lib_.ReadFileLine(device_, line, kLineSizeGiven, index) != 0;
    // The bytes are kept as they come, with no character conversion, and are capped at
    // kLineSizeGiven.
    return std::string(line, ::strnlen(line, kLineSizeGiven));
}

}  // namespace device
