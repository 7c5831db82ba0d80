#pragma once
// One unit through the device library, typed: the only way the system calls the library.
// Each single read or write is one library call, its pointer arguments and return code behind
// it; a read fills the caller's value only when the call succeeds, and leaves it as it was
// when the call fails. Every call goes to the unit's own device index; nothing here
// remembers what the unit said.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/device/device_library.h"
#include "core/device/heads.h"
#include "core/rampline/rampline_row.h"

namespace device {

// The reads of a full reading, each one library call.
enum class Read : std::uint8_t {
    HeadHours,
    WaveLength,
    MaxTemperatures,
    PercentageLevel,
    Power,
    Irradiance,
    MaxPower,
    MaxIrradiance,
    MinInt,
    ExposureTimes,
    UnitStatus,
    Temperatures,
    ExposureCount,
    Calibration,
    CountMode,
    CalibrationTime,
};
// The library call behind a read ("GetPercentageLevel").
const char* ReadName(Read read);

// Everything the panel shows of a unit, read in one go, and which reads the unit did not
// answer (their fields then hold nothing the unit said).
struct UnitReading {
    PerHead<std::uint16_t> headWords{};
    std::uint16_t unitFlags = 0;
    PerHead<std::uint16_t> ledHours{}, wavelength{}, calibrationHours{}, percentLevel{},
        exposureTime{}, exposureCount{};
    PerHead<std::uint8_t> temperature{}, maxTemperature{}, minIntensity{};
    PerHead<float> irradiance{}, power{}, maxIrradiance{}, maxPower{};
    std::uint8_t countMode = 0;
    std::array<std::uint8_t, 6> calibration{};  // per head: running; then the failure flags
    std::uint32_t failedReads = 0;              // a bit per Read
    bool failed(Read read) const { return failedReads & (1u << static_cast<unsigned>(read)); }
    // Notes whether the unit answered `read`.
    void note(Read read, bool answered) {
        const std::uint32_t bit = 1u << static_cast<unsigned>(read);
        failedReads = answered ? failedReads & ~bit : failedReads | bit;
    }
    bool operator==(const UnitReading&) const = default;
};

// The number of device indices the library serves.
std::uint16_t DeviceCount(const DeviceLibrary& library);

// The clock's text as the unit gives it: at most this many bytes.
inline constexpr int kClockTextSize = 30;

class Unit {
  public:
    Unit(const DeviceLibrary& library, std::uint16_t device) : lib_(library), device_(device) {}
    std::uint16_t device() const { return device_; }

    bool active() const { return lib_.DeviceActive(device_) != 0; }
    bool connect() const { return lib_.SendConnect(device_) != 0; }
    void disconnect() const { lib_.SendDisConnect(device_); }
    bool getSerial(std::uint16_t& serial) const;
    bool getSoftwareVersion(std::uint16_t& version) const;
    std::uint16_t serial() const;           // 0 when the unit does not answer
    std::uint16_t softwareVersion() const;  // 0 when the unit does not answer

    // --- Single reads, one library call each.
    bool getUnitStatus(PerHead<std::uint16_t>& headWords, std::uint16_t& unitFlags) const;
    bool getHeadHours(PerHead<std::uint16_t>& hours) const;
    bool getWaveLengths(PerHead<std::uint16_t>& nanometres) const;
    bool getMaximumTemperatures(PerHead<std::uint8_t>& celsius) const;
    bool getTemperatures(PerHead<std::uint8_t>& celsius) const;
    bool getCalibrationHours(PerHead<std::uint16_t>& hours) const;
    bool getPercentLevels(PerHead<std::uint16_t>& levels) const;
    bool getPower(PerHead<float>& levels) const;
    bool getIrradiance(PerHead<float>& levels) const;
    bool getMaxPower(PerHead<float>& levels) const;
    bool getMaxIrradiance(PerHead<float>& levels) const;
    bool getMinIntensity(PerHead<std::uint8_t>& percent) const;
    bool getExposureTimes(PerHead<std::uint16_t>& tenths) const;
    bool getExposureCounts(PerHead<std::uint16_t>& tenths) const;
    bool getCalibration(std::array<std::uint8_t, 6>& calibration) const;
    bool getCountMode(std::uint8_t& mode) const;
    bool getScreen(std::uint8_t& screen) const;
    bool setScreen(std::uint8_t screen) const;
    bool getPlcLogic(std::uint8_t& logic) const;
    bool getPlcDelay(std::int16_t& delay) const;
    bool getHeadAssociation(std::uint8_t& association) const;
    bool getLanguage(std::uint8_t& language) const;
    // The clock's text into `buffer` (kClockTextSize bytes and its terminator), as given.
    bool getClock(char (&buffer)[kClockTextSize + 1]) const;
    bool setClock(const char* text, int length) const;
    bool getRamplineRow(int number, rampline::RamplineRow& row) const;  // 1 to 32
    bool openFile(const std::string& name) const;
    bool getLineCount(std::uint32_t& lines) const;

    UnitReading read() const;
    // Only what the panel's polling tick reads (the status words, temperatures, running
    // counts, calibrations, count mode, calibration hours), into an earlier full reading.
    void readTick(UnitReading& reading) const;

    bool setPercentLevels(PerHead<std::uint16_t> levels) const;
    bool setIrradiance(PerHead<float> levels) const;
    bool setPower(PerHead<float> levels) const;
    bool setExposureTimes(PerHead<std::uint16_t> tenths) const;
    bool setCountMode(std::uint8_t mode) const;
    bool runExposure(PerHead<std::uint8_t> onOff) const;
    bool performCalibration(PerHead<std::uint8_t> heads) const;
    bool clearCalibration(PerHead<std::uint8_t> heads) const;
    bool clearAlarm() const;
    bool saveSettingsInUnit() const;

    struct PlcSettings {
        std::optional<std::uint8_t> logic;  // nothing where the unit did not answer
        std::int16_t delay = 0;
        std::uint8_t headAssociation = 0;
        std::uint8_t language = 0;
        // The calls the unit did not answer ("GetPLCDelay"), in the order made.
        std::vector<std::string> failed;
    };
    PlcSettings plcSettings() const;
    bool setPlcLogic(std::uint8_t logic) const;
    bool setPlcDelay(std::int16_t delay) const;
    bool setHeadAssociation(std::uint8_t association) const;

    // The unit's clock as its text; nothing when it did not answer.
    std::optional<std::string> clock() const;
    bool setClock(const std::string& text) const;

    // Row `number` (1 to 32); nothing when the unit did not answer.
    std::optional<rampline::RamplineRow> ramplineRow(int number) const;
    bool setRamplineRow(int number, const rampline::RamplineRow& row) const;

    // The SD card's file: opened, its line count; nothing when there is no card or file.
    std::optional<std::uint32_t> openCardFile(const std::string& name) const;
    // Line `index` of the opened file as the unit gives it (8-bit bytes, up to the first
    // NUL); `read` false when the unit has no such line.
    std::string cardLine(std::uint32_t index, bool& read) const;

  private:
    const DeviceLibrary& lib_;
    std::uint16_t device_;
};

}  // namespace device
