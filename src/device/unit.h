#pragma once
// One unit through the device library, typed: each reading or setting is one call here,
// with the library's pointer arguments and return codes behind it. Every call goes to the
// unit's own device index; nothing here remembers what the unit said.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/device_library.h"
#include "rampline/rampline_row.h"

namespace device {

inline constexpr int kHeads = 4;
template <typename T>
using PerHead = std::array<T, kHeads>;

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
    std::uint32_t failedReads = 0;               // a bit per Read
    bool failed(Read read) const { return failedReads & (1u << static_cast<unsigned>(read)); }
    bool operator==(const UnitReading&) const = default;
};

class Unit {
  public:
    Unit(const DeviceLibrary& library, std::uint16_t device) : lib_(library), device_(device) {}
    std::uint16_t device() const { return device_; }

    bool active() const { return lib_.DeviceActive(device_) != 0; }
    bool connect() const { return lib_.SendConnect(device_) != 0; }
    void disconnect() const { lib_.SendDisConnect(device_); }
    std::uint16_t serial() const;
    std::uint16_t softwareVersion() const;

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
