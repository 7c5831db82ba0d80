/*
 * Models one unit of LED heads: each head's levels, exposures, temperature, errors and
 * calibration, plus the unit's door, clock, PLC settings, Rampline rows and a card of CSV files.
 * Time is kept in milliseconds of the simulation's clock in nowMs_. The unit's own clock is that
 * time plus the offset rtcAtZero_, which setClock moves. Commands act at nowMs_, so the unit
 * should be advanced to the present before each one; advanceHeads ends exposures, warms or cools
 * heads and finishes calibrations in steps of at most a second. Events go to the system log file,
 * and the earlier log records are made once, on the first file opened, ahead of what the session
 * logged.
 */
#include "sim/model/unit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "sim/model/calendar.h"
#include "sim/model/sd_files.h"

namespace sim {

namespace {

// Temperatures in °C. A dark head tends toward kAmbient; a lit one tends toward ambient plus
// kRiseAtFullLevel times its level fraction, approaching it exponentially with the time constants
// below.
constexpr double kAmbient = 24.0;
constexpr double kWarmingSeconds = 40.0;  // time constant of a lit head
constexpr double kCoolingSeconds = 60.0;
constexpr double kRiseAtFullLevel = 40.0;  // °C above ambient at 100 %
// Lets a level that equals a bound, up to float rounding, pass within.
constexpr double kLevelTolerance = 1e-4;

// File names are held upper-cased, so lookups ignore case.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool within(double v, double lo, double hi) {
    return v >= lo - kLevelTolerance && v <= hi + kLevelTolerance;
}

// Heads are numbered from 1 in logs and files and from 0 in code.
std::string headText(int h) {
    return std::to_string(h + 1);
}

}  // namespace

// rtcAtZero_ is the unit clock's value at simulation time zero: with rtcStart 1000 and nowMs 5000
// it is 995, so clockAt(5000) gives 1000. The settings file is written before the scenario files
// are copied, so a scenario file with the same upper-cased name replaces it.
Unit::Unit(const UnitConfig& config, std::int64_t nowMs, std::time_t rtcStart)
    : config_(config),
      nowMs_(nowMs),
      rtcAtZero_(rtcStart - nowMs / 1000),
      rtcAtZeroFirst_(rtcAtZero_),
      rtcStart_(rtcStart) {
    // Copies only the HeadConfig part of each Head; the running fields keep their defaults.
    for (int h = 0; h < kHeads; ++h) static_cast<HeadConfig&>(heads_[h]) = config.heads[h];
    writeSettingsFile();
    for (const auto& [name, lines] : config.files) files_[upper(name)] = lines;
}

void Unit::makeEarlierLogRecords() {
    // openFile calls this on every open, so the flag makes it run once per unit.
    if (earlierLogRecordsMade_) return;
    earlierLogRecordsMade_ = true;
    // What the session logged so far follows the earlier records.
    for (auto [name, make] :
         {std::pair{kSystemLog, &makeSystemLog}, std::pair{kCalibrationLog, &makeCalibrationLog}}) {
        const bool given =
            std::any_of(config_.files.begin(), config_.files.end(),
                        [name = name](const auto& f) { return upper(f.first) == name; });
        if (given) continue;  // the scenario's own file stands for the earlier records
        // The records end before rtcStart_, the clock's first value, so a clock set later does not
        // move them.
        std::vector<std::string> lines = make(config_, rtcStart_);
        // files_[name] creates an empty log if the session has logged nothing yet, and the made
        // records then stand alone.
        auto& session = files_[name];
        lines.insert(lines.end(), std::make_move_iterator(session.begin()),
                     std::make_move_iterator(session.end()));
        session = std::move(lines);
    }
}

std::time_t Unit::clockAt(std::int64_t ms) const {
    // Whole seconds only: 1999 ms adds 1.
    return rtcAtZero_ + ms / 1000;
}

void Unit::log(const std::string& event, int head, const std::string& detail) {
    // A head of −1 leaves the head field empty.
    files_[kSystemLog].push_back(
        csvRecord(clockAt(nowMs_), event, head >= 0 ? headText(head) : "", detail));
}

// ---------------------------------------------------------------- time

double Unit::levelFraction(int h) const {
    // Level as a fraction of full output, in the quantity the head is calibrated in: irradiance 2
    // with a maximum of 4 gives 0.5. An uncalibrated head uses its percent, so 60 gives 0.6. A
    // zero maximum gives 0.
    const Head& head = heads_[h];
    switch (head.calibratedIn) {
        case Quantity::Irradiance:
            return head.maxIrradiance > 0 ? head.irradiance / head.maxIrradiance : 0;
        case Quantity::Power:
            return head.maxPower > 0 ? head.power / head.maxPower : 0;
        case Quantity::None:
            break;
    }
    return head.percent / 100.0;
}

void Unit::switchOff(int h, std::int64_t atMs, const char* why) {
    Head& head = heads_[h];
    // A dark head is left alone and nothing is logged, so callers may stop any head.
    if (head.litSinceMs < 0) return;
    // The time is clamped at zero and added as hours: 90 s adds 0.025.
    const double seconds = std::max<std::int64_t>(0, atMs - head.litSinceMs) / 1000.0;
    head.ledHours += seconds / 3600.0;
    head.litSinceMs = -1;
    char detail[32];
    std::snprintf(detail, sizeof detail, "%.1fs", seconds);
    log(why, h, detail);
}

void Unit::advanceHeads(std::int64_t toMs) {
    // In steps of at most a second, so that warming, limits and exposure ends interleave.
    while (nowMs_ < toMs) {
        // Going from 0 to 2500 ms takes steps of 1000, 1000 and 500.
        const std::int64_t step = std::min<std::int64_t>(1000, toMs - nowMs_);
        const std::int64_t stepEnd = nowMs_ + step;
        for (int h = 0; h < kHeads; ++h) {
            Head& head = heads_[h];
            if (head.litSinceMs >= 0) {
                // Count Up and Count Down both end when the preset time has run.
                const std::int64_t end = head.litSinceMs + std::int64_t{head.exposureTime} * 100;
                if (end <= stepEnd) switchOff(h, end, "Exposure End");
            }
            const bool on = head.litSinceMs >= 0;
            // The exposure end is checked before this, so a head that went dark within the step
            // cools for the whole step.
            const double target = on ? kAmbient + kRiseAtFullLevel * levelFraction(h) : kAmbient;
            const double tau = on ? kWarmingSeconds : kCoolingSeconds;
            // The first-order response over the step: a 1 s step with tau 40 closes the gap by 1 −
            // e^(−1/40), about 2.5 %.
            head.temperature += (target - head.temperature) * (1 - std::exp(-step / 1000.0 / tau));
            // Raised only while the bit is clear, so a hot head logs Over Temperature once until
            // its errors are cleared.
            if (head.temperature > head.maxTemperature && !(head.errors & kOverTemperature)) {
                head.errors |= kOverTemperature;
                switchOff(h, stepEnd, "Over Temperature");
            }
            // nowMs_ is still the step's start here, so a finished calibration is stamped up to a
            // second before its end.
            if (head.calibrationEndMs >= 0 && head.calibrationEndMs <= stepEnd)
                finishCalibration(h);
        }
        nowMs_ = stepEnd;
    }
}

void Unit::advanceTo(std::int64_t nowMs) {
    // An earlier or equal moment is ignored, so the unit's time never goes back.
    if (nowMs > nowMs_) advanceHeads(nowMs);
}

// ---------------------------------------------------------------- connection and status

void Unit::connect() {
    // Only a change of connection is logged.
    if (!connected_) log("PC Connected", -1, "");
    connected_ = true;
}

void Unit::disconnect() {
    if (connected_) log("PC Disconnected", -1, "");
    connected_ = false;
}

std::array<std::uint16_t, 5> Unit::statusWords() const {
    // Words 0 to kHeads − 1 hold each head's errors, lit, presence and calibration bits; word 4
    // holds the door.
    std::array<std::uint16_t, 5> words{};
    for (int h = 0; h < kHeads; ++h) {
        const Head& head = heads_[h];
        std::uint16_t w = head.errors;
        if (head.litSinceMs >= 0) w |= kLedOn;
        if (head.presence == Presence::Disconnected) w |= 0x0020;
        if (head.presence == Presence::Connected) w |= 0x0060;
        if (head.calibratedIn == Quantity::Irradiance) w |= kCalibrated | kCalibratedIrradiance;
        if (head.calibratedIn == Quantity::Power) w |= kCalibrated | kCalibratedPower;
        words[h] = w;
    }
    words[4] = doorLocked_ ? kDoorLocked : 0;
    return words;
}

std::uint16_t Unit::headHours(int h) const {
    const Head& head = heads_[h];
    double hours = head.ledHours;
    // A lit head's running time counts without being added to ledHours; the result is clamped to
    // 16 bits with the fraction dropped, so 1.9 h reads 1.
    if (head.litSinceMs >= 0) hours += (nowMs_ - head.litSinceMs) / 3600000.0;
    return static_cast<std::uint16_t>(std::clamp(hours, 0.0, 65535.0));
}

std::uint8_t Unit::temperature(int h) const {
    // Rounded to the nearest degree and clamped to a byte, so anything below 0 °C reads 0.
    return static_cast<std::uint8_t>(std::clamp(std::lround(heads_[h].temperature), 0L, 255L));
}

std::array<std::uint16_t, kHeads> Unit::exposureCounts() const {
    std::array<std::uint16_t, kHeads> counts{};
    for (int h = 0; h < kHeads; ++h) {
        const Head& head = heads_[h];
        const std::int64_t elapsed =
            head.litSinceMs >= 0
                ? std::min<std::int64_t>((nowMs_ - head.litSinceMs) / 100, head.exposureTime)
                : 0;
        const auto tenths = static_cast<std::uint16_t>(elapsed);
        // Count Up (mode 0) shows elapsed time and Count Down shows the remainder: a preset of 50
        // after 2.3 s reads 23 or 27, and a dark head in Count Down shows the full preset.
        counts[h] = config_.countMode == 0 ? tenths
                                           : static_cast<std::uint16_t>(head.exposureTime - tenths);
    }
    return counts;
}

bool Unit::setScreen(std::uint8_t screen) {
    // Screens above 20 are refused.
    if (screen > 20) return false;
    config_.screen = screen;
    return true;
}

// ---------------------------------------------------------------- levels

std::array<std::uint16_t, kHeads> Unit::percentLevels() const {
    return each(&HeadConfig::percent);
}

std::array<float, kHeads> Unit::irradianceLevels() const {
    return each(&HeadConfig::irradiance);
}

std::array<float, kHeads> Unit::powerLevels() const {
    return each(&HeadConfig::power);
}

std::array<float, kHeads> Unit::maxIrradiance() const {
    return each(&HeadConfig::maxIrradiance);
}

std::array<float, kHeads> Unit::maxPower() const {
    return each(&HeadConfig::maxPower);
}

std::array<std::uint8_t, kHeads> Unit::minIntensity() const {
    return each(&HeadConfig::minIntensity);
}

bool Unit::setPercentLevels(const std::array<std::uint16_t, kHeads>& levels) {
    bool all = true;
    for (int h = 0; h < kHeads; ++h) {
        // Each head is checked on its own, from its minIntensity up to 100. Valid levels are taken
        // even when another head's level is refused, and the result is then false.
        if (levels[h] >= heads_[h].minIntensity && levels[h] <= 100)
            heads_[h].percent = levels[h];
        else
            all = false;
    }
    return all;
}

bool Unit::setShareLevels(const std::array<float, kHeads>& levels, float HeadConfig::*level,
                          float HeadConfig::*maximum) {
    bool all = true;
    for (int h = 0; h < kHeads; ++h) {
        const double max = heads_[h].*maximum;
        // The lower bound is minIntensity as a percent of the head's maximum: a min of 10 with a
        // max of 4.0 allows 0.4 to 4.0, each end widened by kLevelTolerance. NaN and infinities
        // are refused.
        if (std::isfinite(levels[h]) && within(levels[h], heads_[h].minIntensity * max / 100, max))
            heads_[h].*level = levels[h];
        else
            all = false;
    }
    return all;
}

bool Unit::setIrradianceLevels(const std::array<float, kHeads>& levels) {
    return setShareLevels(levels, &HeadConfig::irradiance, &HeadConfig::maxIrradiance);
}

bool Unit::setPowerLevels(const std::array<float, kHeads>& levels) {
    return setShareLevels(levels, &HeadConfig::power, &HeadConfig::maxPower);
}

// ---------------------------------------------------------------- exposures

std::array<std::uint16_t, kHeads> Unit::exposureTimes() const {
    return each(&HeadConfig::exposureTime);
}

bool Unit::setExposureTimes(const std::array<std::uint16_t, kHeads>& times) {
    // All or nothing: one time outside 1–9999 tenths refuses every head.
    for (std::uint16_t t : times)
        if (t < 1 || t > 9999) return false;
    for (int h = 0; h < kHeads; ++h) heads_[h].exposureTime = times[h];
    return true;
}

bool Unit::setCountMode(std::uint8_t mode) {
    if (mode > 1) return false;
    config_.countMode = mode;
    return true;
}

void Unit::runExposure(const std::array<std::uint8_t, kHeads>& on) {
    for (int h = 0; h < kHeads; ++h) {
        Head& head = heads_[h];
        // An unflagged head is stopped if lit. A flagged head that is already lit keeps its start,
        // so a repeated command does not restart it.
        if (!on[h]) {
            switchOff(h, nowMs_, "Exposure Stopped");
            continue;
        }
        // A head lights only when it is there, the door is open and it has no error.
        if (head.litSinceMs >= 0 || head.presence != Presence::Connected || doorLocked_ ||
            (head.errors & kErrorBits) || head.calibrationEndMs >= 0)
            continue;
        head.litSinceMs = nowMs_;
        // Logs the preset in seconds: 125 gives "12.5s".
        log("Exposure Start", h,
            std::to_string(head.exposureTime / 10) + "." + std::to_string(head.exposureTime % 10) +
                "s");
    }
}

// ---------------------------------------------------------------- calibration

void Unit::performCalibration(const std::array<std::uint8_t, kHeads>& flags) {
    // Calibrations run one after another. The new ones start after the latest end already
    // scheduled, or at now if none is, and each flagged head ends kCalibrationMs after the one
    // before it. With none running, heads 1 and 3 end at now + kCalibrationMs and now +
    // 2·kCalibrationMs.
    std::int64_t start = nowMs_;
    for (const Head& head : heads_) start = std::max(start, head.calibrationEndMs);
    for (int h = 0; h < kHeads; ++h) {
        // A head already calibrating is skipped, not rescheduled.
        if (!flags[h] || heads_[h].calibrationEndMs >= 0) continue;
        Head& head = heads_[h];
        switchOff(h, nowMs_, "Exposure Stopped");
        start += kCalibrationMs;
        head.calibrationEndMs = start;
        // failNext_ is spent on the first head scheduled; a head that is not connected always
        // fails.
        head.calibrationFails = failNext_ || head.presence != Presence::Connected;
        failNext_ = false;
        // Each new calibration clears the failure bytes, so calibrationState reports only failures
        // since the latest request.
        calibrationFailures_ = {};
        config_.screen = kCalibrationScreen;
        log("Calibration Start", h, "");
    }
}

void Unit::finishCalibration(int h) {
    Head& head = heads_[h];
    head.calibrationEndMs = -1;
    std::string& entry = files_[kCalibrationLog].emplace_back();
    char values[96];
    if (head.calibrationFails) {
        // Byte 4: the head did not answer; byte 5: the measurement failed.
        calibrationFailures_[head.presence != Presence::Connected ? 0 : 1] = 1;
        head.calibratedIn = Quantity::None;
        std::snprintf(values, sizeof values, "%u,Failed,,,", unsigned{head.wavelength});
        log("Calibration Failed", h, "");
    } else {
        // A head that measures power is calibrated in power; every other head is calibrated in
        // irradiance.
        head.calibratedIn =
            head.measures == Quantity::Power ? Quantity::Power : Quantity::Irradiance;
        head.calibrationHours = kFreshCalibrationHours;
        // A fresh measurement of the LED's output, a little below the last one.
        head.maxIrradiance = std::round(head.maxIrradiance * 0.99f * 100) / 100;
        head.maxPower = std::round(head.maxPower * 0.99f * 1000) / 1000;
        head.irradiance = std::min(head.irradiance, head.maxIrradiance);
        head.power = std::min(head.power, head.maxPower);
        std::snprintf(values, sizeof values, "%u,Passed,%.2f,%.3f,%u", unsigned{head.wavelength},
                      double{head.maxIrradiance}, double{head.maxPower},
                      unsigned{head.calibrationHours});
        log("Calibration Passed", h, "");
    }
    entry = formatDate(clockAt(nowMs_)) + "," + formatTime(clockAt(nowMs_)) + "," + headText(h) +
            "," + values;
}

std::array<std::uint8_t, 6> Unit::calibrationState() const {
    std::array<std::uint8_t, 6> state{};
    // 1 for each head whose calibration is scheduled or running.
    for (int h = 0; h < kHeads; ++h) state[h] = heads_[h].calibrationEndMs >= 0 ? 1 : 0;
    state[4] = calibrationFailures_[0];
    state[5] = calibrationFailures_[1];
    return state;
}

void Unit::clearCalibration(const std::array<std::uint8_t, kHeads>& flags) {
    for (int h = 0; h < kHeads; ++h)
        if (flags[h] && heads_[h].calibratedIn != Quantity::None) {
            heads_[h].calibratedIn = Quantity::None;
            heads_[h].calibrationHours = 0;
            log("Calibration Cleared", h, "");
        }
}

void Unit::clearAlarm() {
    // Clears every error bit of every head, over-temperature included; a head still too hot raises
    // it again in the next step.
    for (Head& head : heads_) head.errors = 0;
    log("Alarms Cleared", -1, "");
}

// ---------------------------------------------------------------- card

bool Unit::openFile(std::string_view name) {
    // With no card nothing opens, and the earlier records are not made yet.
    if (!config_.cardPresent) return false;
    makeEarlierLogRecords();
    const std::string key = upper(name);
    // An unknown name leaves the file already open as the current one.
    if (!files_.count(key)) return false;
    currentFile_ = key;
    return true;
}

std::optional<std::uint32_t> Unit::lineCount() const {
    // Nothing once the card is out, since setCardPresent clears the current file.
    if (!config_.cardPresent || currentFile_.empty()) return std::nullopt;
    return static_cast<std::uint32_t>(files_.at(currentFile_).size());
}

const std::string* Unit::line(std::uint32_t index) const {
    if (!config_.cardPresent || currentFile_.empty()) return nullptr;
    const auto& lines = files_.at(currentFile_);
    return index < lines.size() ? &lines[index] : nullptr;
}

// ---------------------------------------------------------------- Rampline

std::optional<RamplineRow> Unit::ramplineRow(int row) const {
    // Rows are numbered from 1.
    if (row < 1 || row > kRamplineRows) return std::nullopt;
    return config_.rampline[row - 1];
}

bool Unit::setRamplineRow(int row, const RamplineRow& v) {
    // Every field is checked before the row is stored, so a refused row changes nothing.
    if (row < 1 || row > kRamplineRows || v.head > 5 || v.source > 9 || v.calibration > 2 ||
        v.expTime > 9999 || v.dwell > 9999 || !std::isfinite(v.intensity) || v.intensity < 0)
        return false;
    config_.rampline[row - 1] = v;
    return true;
}

// ---------------------------------------------------------------- settings

bool Unit::setPlcLogic(std::uint8_t logic) {
    if (logic > 1) return false;
    config_.plcLogic = logic;
    return true;
}

bool Unit::setPlcDelay(std::int16_t delay) {
    if (delay < -30000 || delay > 30000) return false;
    config_.plcDelay = delay;
    return true;
}

bool Unit::setHeadAssociation(std::uint8_t association) {
    // Refused when headAssociationSupported() is false or the value is above 4.
    if (!headAssociationSupported() || association > 4) return false;
    config_.headAssociation = association;
    return true;
}

std::string Unit::clockText() const {
    return formatClock(clockAt(nowMs_));
}

bool Unit::setClock(std::string_view text) {
    // Moves rtcAtZero_ so that clockAt(nowMs_) gives the parsed time, and later times follow on
    // from it: setting T at nowMs_ 7500 makes rtcAtZero_ T − 7. The simulation's clock is
    // untouched.
    const auto t = parseClock(text);
    if (!t) return false;
    rtcAtZero_ = *t - nowMs_ / 1000;
    log("Clock Set", -1, std::string(text));
    return true;
}

// Rebuilds the settings file from the current config and heads, replacing the file under that
// name. It is written only at construction and by saveSettings, so later changes show in it only
// after a save.
void Unit::writeSettingsFile() {
    std::vector<std::string> lines{"Setting,Value"};
    auto add = [&](const std::string& k, const std::string& v) { lines.push_back(k + "," + v); };
    add("Serial Number", std::to_string(config_.serial));
    add("Software Version", std::to_string(config_.softwareVersion));
    add("Count Mode", config_.countMode ? "Count Down" : "Count Up");
    add("PLC Logic", config_.plcLogic ? "Inverted" : "Normal");
    add("PLC Delay ms", std::to_string(config_.plcDelay));
    add("PLC Head Association", std::to_string(config_.headAssociation));
    add("Language", "English");
    for (int h = 0; h < kHeads; ++h) {
        const Head& head = heads_[h];
        char v[96];
        // percent 80, irradiance 1.5, power 0.25 and exposure 125 give "80%;1.50 W/cm2;0.250
        // W;12.5s".
        std::snprintf(v, sizeof v, "%u%%;%.2f W/cm2;%.3f W;%u.%us", unsigned{head.percent},
                      double{head.irradiance}, double{head.power}, head.exposureTime / 10u,
                      head.exposureTime % 10u);
        add("Head " + headText(h), v);
    }
    files_[kSettingsFile] = std::move(lines);
}

void Unit::saveSettings() {
    writeSettingsFile();
    log("Settings Saved", -1, "");
}

// ---------------------------------------------------------------- events

void Unit::setDoorLocked(bool locked) {
    // Only a change is logged.
    if (locked == doorLocked_) return;
    // A locked door refuses new exposures; one that runs ends as it would.
    doorLocked_ = locked;
    log(locked ? "Door Lock" : "Door Unlock", -1, "");
}

void Unit::setErrorBit(int h, std::uint16_t bit, bool on) {
    // Bits outside kErrorBits are dropped. Setting a bit always stops the head and logs, even if
    // the bit was already set; clearing one logs nothing.
    bit &= kErrorBits;
    if (on) {
        heads_[h].errors |= bit;
        switchOff(h, nowMs_, "Exposure Stopped");
        char detail[16];
        std::snprintf(detail, sizeof detail, "0x%04X", unsigned{bit});
        log("Head Error", h, detail);
    } else {
        heads_[h].errors &= static_cast<std::uint16_t>(~bit);
    }
}

void Unit::setPresence(int h, Presence presence) {
    // A head that leaves Connected is stopped; one that returns stays dark until the next exposure
    // command.
    heads_[h].presence = presence;
    if (presence != Presence::Connected) switchOff(h, nowMs_, "Exposure Stopped");
}

void Unit::setCardPresent(bool present) {
    config_.cardPresent = present;
    // Taking the card out forgets the open file, and putting it back does not reopen it.
    if (!present) currentFile_.clear();
}

void Unit::setTemperature(int h, double celsius) {
    // Overwrites the temperature; the next advance moves it toward its target from here, and a
    // value above the maximum raises over-temperature in the next step.
    heads_[h].temperature = celsius;
}

}  // namespace sim
