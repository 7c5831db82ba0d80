// The unit's own values and heads: the list, status, levels and times, on and off,
// calibrations, alarms, the count mode, the clock.

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/device/status_word.h"
#include "core/files/settings_file_reader.h"
#include "core/rules/clock_text.h"
#include "core/rules/level_choice.h"
#include "core/rules/number_reading.h"
#include "plant/status_report.h"
#include "zqctl/commands.h"
#include "zqctl/pacing.h"

namespace zqctl {

namespace {

// "1" to "4" or "all": a flag per head.
PerHead<std::uint8_t> headsNamed(const std::vector<std::string>& words) {
    // For example, words {"2","4"} give {0,1,0,1}, and "all" sets every head; a repeated head is
    // harmless, and no words leave every flag 0.
    PerHead<std::uint8_t> heads{};
    for (const std::string& w : words) {
        if (w == "all") {
            heads.fill(1);
            continue;
        }
        // Anything but a single digit 1 to 4 is refused, such as "5", "12" or "".
        if (w.size() != 1 || w[0] < '1' || w[0] > '4')
            throw Failure{kUsage, settings::Quoted(w) + " is no head: 1 to 4, or all"};
        heads[static_cast<std::size_t>(w[0] - '1')] = 1;
    }
    return heads;
}

// Checked against the reading already taken, so no extra call is made before refusing.
void refuseWhileDoorLocked(const device::UnitReading& r, const std::string& what) {
    if (r.unitFlags & device::kDoorLocked)
        throw Failure{kRefused, "the unit's door is locked: " + what + " cannot change"};
}

}  // namespace

// The JSON and table forms both come from one scan; JSON gives null for every unit field of an
// inactive index.
int list(Session& session, const Options& o, Streams& io) {
    const auto units = session.scan();
    if (o.json) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const auto& u : units)
            all.push_back({{"device", u.device},
                           {"active", u.active},
                           {"serial", u.active ? nlohmann::ordered_json(u.serial) : nullptr},
                           {"software_version",
                            u.active ? nlohmann::ordered_json(u.softwareVersion) : nullptr},
                           {"connects", u.active ? nlohmann::ordered_json(u.connects) : nullptr}});
        io.out << all.dump() << '\n';
    }
    // A unit that refused the scan's connection is listed as the panel lists it, and told:
    // every command on it will be refused too.
    for (const auto& u : units)
        if (u.active && !u.connects)
            io.err << "zqctl: unit " << u.serial << " (device " << u.device
                   << ") did not take the connection\n";
    // The warnings above go to err in both forms, before JSON returns or the table is printed.
    if (o.json) return kOk;
    io.out << "DEVICE  SERIAL  SOFTWARE  ACTIVE\n";
    for (const auto& u : units) {
        char line[64];
        // For example, device 0, serial 1234, software 101 prints as "     0    1234       101
        // yes".
        if (u.active)
            std::snprintf(line, sizeof line, "%6u  %6u  %8u  yes\n", unsigned{u.device},
                          unsigned{u.serial}, unsigned{u.softwareVersion});
        else
            std::snprintf(line, sizeof line, "%6u  %6s  %8s  no\n", unsigned{u.device}, "-", "-");
        io.out << line;
    }
    return kOk;
}

// Without watch, one reading is printed and the command returns; with watch, count 0 means no
// limit.
int status(Session& session, const Options& o, Streams& io, bool watch, unsigned intervalMs,
           unsigned count) {
    const Unit unit = session.choose(o);
    for (unsigned readings = 0;; ++readings) {
        const device::UnitReading r = unit.read();
        session.stillAnswering(unit);
        if (o.json)
            io.out << StatusJson(session.identity(), r).dump() << '\n';
        else
            io.out << StatusText(session.identity(), r) << (watch ? "\n" : "");
        io.out.flush();
        // For example, count 3 prints readings 0, 1 and 2, then returns when readings + 1 reaches
        // 3.
        if (!watch || (count != 0 && readings + 1 >= count)) return kOk;
        SleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs),
                   stopRequested);
        // A stop ends the watch with kOk, since every reading already printed was complete.
        if (stopRequested) return kOk;
    }
}

// head is 1-based; h indexes the reading's per-head arrays.
int set(Session& session, const Options& o, int head, const std::optional<std::string>& levelText,
        const std::optional<std::string>& timeText) {
    if (!levelText && !timeText) throw Failure{kUsage, "set: give --level, --time or both"};
    const Unit unit = session.choose(o);
    const device::UnitReading r = unit.read();
    const int h = head - 1;
    using device::Read;
    // Only the reads that the given options use are required, so --time alone does not need the
    // level reads.
    requireReads(session, r, {Read::UnitStatus});
    if (levelText)
        requireReads(session, r,
                     {Read::MinInt, Read::MaxIrradiance, Read::MaxPower, Read::PercentageLevel,
                      Read::Irradiance, Read::Power});
    if (timeText) requireReads(session, r, {Read::ExposureTimes});
    refuseWhileDoorLocked(r, "levels and times");
    // Every value is checked before anything is written.
    std::optional<panel::LevelChoice> level;
    if (levelText) {
        std::string text = *levelText;
        // A trailing % marks a percentage; ChooseLevel decides the mode from the head's word, and
        // % is then refused on a calibrated head.
        const bool percent = !text.empty() && text.back() == '%';
        const float v = panel::readLevel(text);
        level = panel::ChooseLevel(r.headWords[h], v,
                                   {r.minIntensity[h], r.maxIrradiance[h], r.maxPower[h]});
        const auto mode = panel::intensityMode(r.headWords[h]);
        if (percent && (r.headWords[h] & panel::kCalibratedBit))
            throw Failure{kRefused, "head " + std::to_string(head) +
                                        " is calibrated: give its level in " +
                                        (mode == panel::IntensityMode::Power ? "W" : "W/cm2") +
                                        ", without %"};
        if (!level) {
            char range[96];
            // For example, minIntensity 10 and maxIrradiance 5.0 give "0.500 to 5.000 W/cm2".
            if (mode == panel::IntensityMode::Irradiance)
                std::snprintf(range, sizeof range, "%.3f to %.3f W/cm2",
                              r.minIntensity[h] * double{r.maxIrradiance[h]} / 100,
                              double{r.maxIrradiance[h]});
            else if (mode == panel::IntensityMode::Power)
                std::snprintf(range, sizeof range, "%.3f to %.3f W",
                              r.minIntensity[h] * double{r.maxPower[h]} / 100,
                              double{r.maxPower[h]});
            else
                std::snprintf(range, sizeof range, "%u%% to 100%%", unsigned{r.minIntensity[h]});
            throw Failure{kRefused, "level " + settings::Quoted(*levelText) + " is outside head " +
                                        std::to_string(head) + "'s range, " + range};
        }
    }
    std::optional<std::uint16_t> tenths;
    if (timeText) {
        tenths = panel::readTenthsFrom01To9999(*timeText);
        if (!tenths)
            throw Failure{kRefused,
                          "time " + settings::Quoted(*timeText) + " is outside 0.1 to 999.9 s"};
        // A level may change while the head runs; a time may not.
        if (r.headWords[h] & device::kLedOn)
            throw Failure{kRefused, "head " + std::to_string(head) +
                                        " is on: its time cannot change while it runs"};
    }
    // Every check is done by this point, so a stop here leaves the unit untouched.
    stopPoint();
    bool taken = true;
    if (level) {
        switch (level->mode) {
            case panel::IntensityMode::Percent: {
                // The set call takes all four heads, so the other heads keep the values just read
                // and only head h changes.
                auto levels = r.percentLevel;
                levels[h] = static_cast<std::uint16_t>(level->value);
                // The call comes before && taken, so every write is attempted even after an
                // earlier one was refused.
                taken = unit.setPercentLevels(levels) && taken;
                break;
            }
            case panel::IntensityMode::Irradiance: {
                auto levels = r.irradiance;
                levels[h] = level->value;
                taken = unit.setIrradiance(levels) && taken;
                break;
            }
            case panel::IntensityMode::Power: {
                auto levels = r.power;
                levels[h] = level->value;
                taken = unit.setPower(levels) && taken;
                break;
            }
        }
    }
    if (tenths) {
        auto times = r.exposureTime;
        times[h] = *tenths;
        taken = unit.setExposureTimes(times) && taken;
    }
    // Checked before taken, so a unit that went away reports that it stopped answering, not that
    // it refused the setting.
    session.stillAnswering(unit);
    if (!taken) throw Failure{kFailed, session.unitName() + " did not take the setting"};
    return kOk;
}

int onOff(Session& session, const Options& o, const std::vector<std::string>& words, bool on) {
    const PerHead<std::uint8_t> heads = headsNamed(words);
    const Unit unit = session.choose(o);
    const device::UnitReading r = unit.read();
    requireReads(session, r, {device::Read::UnitStatus});
    refuseWhileDoorLocked(r, "the heads");
    PerHead<std::uint8_t> state{};
    for (int h = 0; h < kHeads; ++h)
        state[h] = heads[h] ? (on ? 1 : 0) : ((r.headWords[h] & device::kLedOn) ? 1 : 0);
    const bool taken = unit.runExposure(state);
    session.stillAnswering(unit);
    if (!taken) throw Failure{kFailed, session.unitName() + " did not switch the heads"};
    return kOk;
}

int calibration(Session& session, const Options& o, const std::vector<std::string>& words,
                bool start) {
    const PerHead<std::uint8_t> heads = headsNamed(words);
    const Unit unit = session.choose(o);
    const device::UnitReading r = unit.read();
    // Only start needs the status words, to refuse a head that is already calibrated; clearing
    // checks nothing.
    if (start) requireReads(session, r, {device::Read::UnitStatus});
    if (start)
        for (int h = 0; h < kHeads; ++h)
            if (heads[h] && (r.headWords[h] & panel::kCalibratedBit))
                throw Failure{kRefused, "head " + std::to_string(h + 1) +
                                            " is calibrated: clear its calibration first"};
    stopPoint();
    bool taken = true;
    // One head per call, as the panel's boxes do.
    for (int h = 0; h < kHeads; ++h) {
        if (!heads[h]) continue;
        PerHead<std::uint8_t> one{};
        one[h] = 1;
        // Each named head is asked even after an earlier refusal, and any refusal fails the
        // command.
        taken = (start ? unit.performCalibration(one) : unit.clearCalibration(one)) && taken;
    }
    session.stillAnswering(unit);
    if (!taken) throw Failure{kFailed, session.unitName() + " did not take the request"};
    return kOk;
}

int simple(Session& session, const Options& o, bool (Unit::*call)() const, const char* what) {
    const Unit unit = session.choose(o);
    // call is the Unit member to run, such as a no-argument request that returns whether the unit
    // took it.
    const bool taken = (unit.*call)();
    session.stillAnswering(unit);
    if (!taken) throw Failure{kFailed, session.unitName() + " did not " + what};
    return kOk;
}

int countMode(Session& session, const Options& o, const std::string& mode) {
    const Unit unit = session.choose(o);
    // "down" sends 1; any other text sends 0.
    const bool taken = unit.setCountMode(mode == "down" ? 1 : 0);
    session.stillAnswering(unit);
    if (!taken) throw Failure{kFailed, session.unitName() + " did not take the count mode"};
    return kOk;
}

int clockCommand(Session& session, const Options& o, Streams& io, bool sync) {
    const Unit unit = session.choose(o);
    if (sync) {
        // As the Settings dialog's "Set to Current System Time": this computer's local time.
        if (!unit.setClock(settings::UnitClockText(localNow())))
            throw Failure{kFailed, session.unitName() + " did not take the time"};
    }
    // The clock is read back after any sync, so the printed time is what the unit now holds.
    const auto text = unit.clock();
    session.stillAnswering(unit);
    if (!text) throw Failure{kFailed, session.unitName() + " did not tell its clock"};
    io.out << *text << '\n';
    return kOk;
}

}  // namespace zqctl
