// The command line: parsing (CLI11), loading the library as the panel does, choosing the
// unit, and the commands.

#include "zqctl/zqctl.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/device/device_library.h"
#include "core/device/status_word.h"
#include "core/device/unit.h"
#include "core/files/card_files.h"
#include "core/files/line_copy.h"
#include "core/files/settings_file.h"
#include "core/files/settings_file_reader.h"
#include "core/rules/clock_text.h"
#include "core/rules/level_choice.h"
#include "core/rules/number_reading.h"
#include "core/rules/tenths_text.h"
#include "platform/files.h"
#include "zqctl/monitor.h"
#include "zqctl/pacing.h"
#include "zqctl/status_report.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zqctl {

namespace {

using device::kHeads;
using device::PerHead;
using device::Unit;

// Set by requestStop and read from the main thread, the watchdog thread and the monitor, so it is
// atomic. stopPoint, SleepUntil, the card-line reader and RunMonitor all poll it;
// installStopHandlers resets it for each Run.
std::atomic<bool> stopRequested{false};
// The number of the signal that asked for the stop. The exit status is 128 plus it, computed in
// stopPoint and in the watchdog. It stays 0 until a handler runs.
std::atomic<int> stopSignal{0};
#ifndef _WIN32
// Stays {-1, -1} unless StartStopWatchdog made the pipe. With no pipe, the handler only sets the
// flags.
int stopPipe[2] = {-1, -1};  // the watchdog's wake-up, written by the handler
#endif

// Given to signal and sigaction, so it has C linkage. The signal number is stored before the flag.
// Any thread that sees stopRequested set therefore builds its exit status from the right signal:
// 130 for SIGINT (2), 143 for SIGTERM (15).
extern "C" void requestStop(int signal) {
    stopSignal = signal;
    stopRequested = true;
#ifndef _WIN32
    // Writes one byte to the pipe so the watchdog's blocking read returns. write is allowed inside
    // a signal handler, and its result has no use here.
    if (stopPipe[1] >= 0) {
        const char wake = 1;
        // The count written is only held to keep the compiler quiet about an unused result.
        [[maybe_unused]] const auto n = ::write(stopPipe[1], &wake, 1);
    }
#endif
}

// Ctrl+C and SIGTERM ask every command to stop. Without SA_RESTART, a blocking open or read
// (a FIFO given as a file) returns at once.
void installStopHandlers() {
    // Both are cleared on every Run, so a stop recorded by an earlier Run in the same process does
    // not end the next one at its first stopPoint.
    stopRequested = false;
    stopSignal = 0;
#ifdef _WIN32
    // On Windows the C signal function installs the same handler for both signals.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
#else
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // No flags also means the handler stays installed after it runs, so a second Ctrl+C reaches it
    // too.
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
#endif
}

// A failure the command ends with: its exit status and its one line.
struct Failure {
    // The value Run returns, one of the k constants: kUsage, kRefused, kStoppedAnswering and so
    // on.
    int exit;
    std::string text;
};

// A command stops here when asked to: nothing more is written, its unit is let go as the
// session ends. The status is the shell's for the signal (130 for Ctrl+C, 143 for SIGTERM).
void stopPoint() {
    // Called between the steps of a command, before a write or before a file is committed. A stop
    // therefore ends the command at a step boundary, never halfway through a write. The Failure
    // goes up to Run's catch, which prints it and returns its status.
    if (stopRequested)
        throw Failure{128 + stopSignal.load(), "interrupted: nothing more was written"};
}

// Turns each CR or LF into a space, so a message from the library loader or from CLI11 stays on
// the single "zqctl: ..." line Run prints. For example, "bad\r\nvalue" becomes "bad  value".
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// The global options. serial and deviceIndex stay empty unless given. When both are given, choose
// needs a unit that matches both.
struct Options {
    std::optional<unsigned> serial;
    std::optional<unsigned> deviceIndex;
    bool json = false;
};

// The library, loaded and bound as the panel loads it, and the unit chosen.
class Session {
  public:
    // LoadDeviceLibrary gets two callbacks. The first is ignored. The second keeps what the loader
    // said, each call overwriting the last, so the Failure carries the final line it reported. On
    // success the constructor returns with library_ loaded and no unit connected yet.
    explicit Session(platform::ModuleLoader& loader) : loader_(loader) {
        // A failure says what the panel's start-up line says: the file refused and why, or
        // every file tried.
        std::string line;
        if (device::LoadDeviceLibrary(
                library_, loader, [](const std::string&, const std::string&) {},
                [&line](const std::string& said) { line = said; }))
            return;
        // The constructor throws here, and a throwing constructor's destructor never runs, so the
        // library must be freed before the throw or it would stay loaded.
        device::FreeDeviceLibrary(library_, loader_);  // one that loaded but failed its checks
        throw Failure{kLibrary, oneLine(line)};
    }
    // The unit is disconnected before the library is freed, because Unit calls go through
    // library_. connected_ is set only once choose has connected, so a Session whose command
    // failed before that disconnects nothing.
    ~Session() {
        if (connected_) Unit(library_, *connected_).disconnect();
        device::FreeDeviceLibrary(library_, loader_);
    }
    // A copy would share library_ and connected_, so both destructors would disconnect and free
    // the same library.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One scanned device index. serial and softwareVersion stay 0 for an inactive index, and
    // connects stays true because no connection was tried.
    struct Listed {
        std::uint16_t device;
        bool active;
        std::uint16_t serial;
        std::uint16_t softwareVersion;
        bool connects = true;  // it took the connection of the scan
    };
    // Every device index, as the panel's unit list scans them (connect, ask, disconnect);
    // inactive ones are not asked.
    std::vector<Listed> scan() {
        std::vector<Listed> units;
        // With a count of 0 the list is empty. list then prints only its header, and choose fails
        // with "no unit is active".
        const std::uint16_t n = device::DeviceCount(library_);
        for (std::uint16_t d = 0; d < n; ++d) {
            // A Unit is built for each index from the library and the index. Nothing is connected
            // until connect is called.
            const Unit unit(library_, d);
            // The aggregate leaves connects at its default of true. Only active indices overwrite
            // it below.
            Listed listed{d, unit.active(), 0, 0};
            if (listed.active) {
                // Serial and software version are asked whether or not connect returned true, and
                // the unit is disconnected afterwards either way. A unit that refused the
                // connection is still listed with what it answered.
                listed.connects = unit.connect();
                listed.serial = unit.serial();
                listed.softwareVersion = unit.softwareVersion();
                unit.disconnect();
            }
            units.push_back(listed);
        }
        return units;
    }

    // The unit the options name (or the only active one), connected.
    Unit choose(const Options& o) {
        // Every active unit is connected and disconnected once by the scan before the chosen one
        // is connected again below.
        const std::vector<Listed> units = scan();
        std::vector<Listed> candidates;
        for (const Listed& u : units) {
            // An active unit that reports serial 0 can never be chosen, neither by --unit (whose
            // range starts at 1) nor as the only active unit.
            if (!u.active || u.serial == 0) continue;
            if (o.serial && u.serial != *o.serial) continue;
            if (o.deviceIndex && u.device != *o.deviceIndex) continue;
            candidates.push_back(u);
        }
        // When both --unit and --device are given, the message names the serial.
        if (candidates.empty()) {
            if (o.serial)
                throw Failure{kNoSuchUnit,
                              "no active unit has the serial " + std::to_string(*o.serial)};
            if (o.deviceIndex)
                throw Failure{kNoSuchUnit,
                              "no active unit at device index " + std::to_string(*o.deviceIndex)};
            throw Failure{kNoSuchUnit, "no unit is active"};
        }
        // A second match is refused rather than guessed. With units 101 and 205 both active and no
        // --unit, serials becomes " 101 205", substr(1) drops the leading space, and the message
        // reads "several units are active (101 205)".
        if (candidates.size() > 1) {
            std::string serials;
            for (const Listed& u : candidates) serials += " " + std::to_string(u.serial);
            throw Failure{kUsage, "several units are active (" + serials.substr(1) +
                                      "): choose one with --unit SERIAL"};
        }
        const Listed chosen = candidates.front();
        // A stop during the scan ends the command before the chosen unit is connected.
        stopPoint();
        const Unit unit(library_, chosen.device);
        if (!unit.connect())
            throw Failure{kStoppedAnswering,
                          "unit " + std::to_string(chosen.serial) + " did not take the connection"};
        // Recorded right after a successful connect, so the destructor disconnects the unit even
        // when a later step of the command throws.
        connected_ = chosen.device;
        identity_ = {chosen.device, chosen.serial, chosen.softwareVersion};
        // A stop that arrived during the connect ends the command here. The destructor then
        // disconnects the unit, since connected_ is already set.
        stopPoint();
        return unit;
    }

    const UnitIdentity& identity() const { return identity_; }
    const device::DeviceLibrary& library() const { return library_; }
    std::string unitName() const { return "unit " + std::to_string(identity_.serial); }

    // After a command: a unit that went away meanwhile makes its result untrustworthy.
    void stillAnswering(const Unit& unit) const {
        // Asked after a command's calls. active() is the same query the scan uses to tell live
        // indices from dead ones, so a unit that vanished mid-command gives status
        // kStoppedAnswering instead of a result built from calls it did not answer.
        if (!unit.active()) throw Failure{kStoppedAnswering, unitName() + " stopped answering"};
    }

  private:
    platform::ModuleLoader& loader_;
    device::DeviceLibrary library_;
    std::optional<std::uint16_t> connected_;
    UnitIdentity identity_;
};

// "1" to "4" or "all": a flag per head.
PerHead<std::uint8_t> headsNamed(const std::vector<std::string>& words) {
    PerHead<std::uint8_t> heads{};
    for (const std::string& w : words) {
        if (w == "all") {
            heads.fill(1);
            continue;
        }
        if (w.size() != 1 || w[0] < '1' || w[0] > '4')
            throw Failure{kUsage, settings::Quoted(w) + " is no head: 1 to 4, or all"};
        // Maps the digit to a 0-based index: '3' - '1' is 2.
        heads[static_cast<std::size_t>(w[0] - '1')] = 1;
    }
    return heads;
}

// A command writes back only what the unit said: a read it did not answer ends the command
// before anything is written.
void requireReads(const Session& session, const device::UnitReading& r,
                  std::initializer_list<device::Read> reads) {
    // The names of the failed reads are joined by ", ", so one Failure lists every missing read,
    // not just the first.
    std::string failed;
    for (const device::Read read : reads)
        if (r.failed(read)) failed += (failed.empty() ? "" : ", ") + std::string(ReadName(read));
    if (!failed.empty())
        throw Failure{kStoppedAnswering,
                      session.unitName() + " did not answer " + failed + ": nothing was written"};
}

// The PLC calls the unit did not answer ("GetPLCDelay, GetLanguage"); empty when it answered
// all it has (a unit of software 100 has no head association to give).
std::string unanswered(const Session& session, const Unit::PlcSettings& plc) {
    std::string failed;
    // Units of software 100 or lower have no head association, so a GetHeadAss failure from them
    // is not counted. Every other failed call is.
    const bool association = session.identity().softwareVersion > 100;
    for (const std::string& call : plc.failed)
        if (association || call != "GetHeadAss") failed += (failed.empty() ? "" : ", ") + call;
    return failed;
}

void requirePlc(const Session& session, const Unit::PlcSettings& plc) {
    if (const std::string failed = unanswered(session, plc); !failed.empty())
        throw Failure{kStoppedAnswering,
                      session.unitName() + " did not answer " + failed + ": nothing was written"};
}

void refuseWhileDoorLocked(const device::UnitReading& r, const std::string& what) {
    // kDoorLocked is a bit of the unit flags read by UnitStatus. That is why the callers require
    // that read first.
    if (r.unitFlags & device::kDoorLocked)
        throw Failure{kRefused, "the unit's door is locked: " + what + " cannot change"};
}

// ---------------------------------------------------------------- the commands

int list(Session& session, const Options& o, Streams& io) {
    // list never calls choose, so no unit stays connected afterwards and the destructor
    // disconnects nothing.
    const auto units = session.scan();
    if (o.json) {
        // Inactive devices give null for serial, software_version and connects, instead of the 0
        // that Listed holds for them.
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const auto& u : units)
            all.push_back({{"device", u.device},
                           {"active", u.active},
                           {"serial", u.active ? nlohmann::ordered_json(u.serial) : nullptr},
                           {"software_version",
                            u.active ? nlohmann::ordered_json(u.softwareVersion) : nullptr},
                           {"connects", u.active ? nlohmann::ordered_json(u.connects) : nullptr}});
        // The whole array goes on one line, so JSON mode prints exactly one line on standard
        // output.
        io.out << all.dump() << '\n';
    }
    // A unit that refused the scan's connection is listed as the panel lists it, and told:
    // every command on it will be refused too.
    for (const auto& u : units)
        if (u.active && !u.connects)
            io.err << "zqctl: unit " << u.serial << " (device " << u.device
                   << ") did not take the connection\n";
    // In JSON mode the table below is not printed.
    if (o.json) return kOk;
    io.out << "DEVICE  SERIAL  SOFTWARE  ACTIVE\n";
    for (const auto& u : units) {
        char line[64];
        // The field widths match the header's columns: 6 for DEVICE and SERIAL, 8 for SOFTWARE.
        if (u.active)
            std::snprintf(line, sizeof line, "%6u  %6u  %8u  yes\n", unsigned{u.device},
                          unsigned{u.serial}, unsigned{u.softwareVersion});
        else
            std::snprintf(line, sizeof line, "%6u  %6s  %8s  no\n", unsigned{u.device}, "-", "-");
        io.out << line;
    }
    return kOk;
}

int status(Session& session, const Options& o, Streams& io, bool watch, unsigned intervalMs,
           unsigned count) {
    // The unit is connected once and read repeatedly. It is disconnected only when the Session
    // ends.
    const Unit unit = session.choose(o);
    // readings counts the readings already printed. A count of 0 means no limit.
    for (unsigned readings = 0;; ++readings) {
        const device::UnitReading r = unit.read();
        session.stillAnswering(unit);
        if (o.json)
            io.out << StatusJson(session.identity(), r).dump() << '\n';
        else
            io.out << StatusText(session.identity(), r) << (watch ? "\n" : "");
        // Flushed after each reading, so a pipe or file sees each one as it is taken.
        io.out.flush();
        // Without --watch there is exactly one reading, whatever --count says. With --count 3, the
        // readings printed at readings 0, 1 and 2 make readings + 1 equal to 3 at the third, and
        // the command returns.
        if (!watch || (count != 0 && readings + 1 >= count)) return kOk;
        // SleepUntil is given the stop flag. The flag is checked again after it returns, so Ctrl+C
        // ends a watch with status 0 instead of the interrupted status.
        SleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs),
                   stopRequested);
        if (stopRequested) return kOk;
    }
}

int set(Session& session, const Options& o, int head, const std::optional<std::string>& levelText,
        const std::optional<std::string>& timeText) {
    // Refused before the library is asked anything.
    if (!levelText && !timeText) throw Failure{kUsage, "set: give --level, --time or both"};
    const Unit unit = session.choose(o);
    const device::UnitReading r = unit.read();
    // --head is checked to 1..4 by CLI11, so h is 0 to 3.
    const int h = head - 1;
    using device::Read;
    // The status read is needed for the door check and the head words used below. The level and
    // time reads are required only for what is being set.
    requireReads(session, r, {Read::UnitStatus});
    // The writes below send all four heads' values of one kind. The current values of every kind
    // are needed, so the other three heads get back what they already have, and so are the limits
    // for ChooseLevel.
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
        // Only a trailing % marks a percent level. "55%" counts, but "55 %" does not end in %, so
        // percent stays false for it.
        const bool percent = !text.empty() && text.back() == '%';
        const float v = panel::readLevel(text);
        // ChooseLevel is given the head word, the value and the head's limits. An empty result
        // means the value is outside the head's range.
        level = panel::ChooseLevel(r.headWords[h], v,
                                   {r.minIntensity[h], r.maxIrradiance[h], r.maxPower[h]});
        const auto mode = panel::intensityMode(r.headWords[h]);
        // Checked before the range test, so a calibrated head given a percent level is refused for
        // that reason, even when the value is also out of range.
        if (percent && (r.headWords[h] & panel::kCalibratedBit))
            throw Failure{kRefused, "head " + std::to_string(head) +
                                        " is calibrated: give its level in " +
                                        (mode == panel::IntensityMode::Power ? "W" : "W/cm2") +
                                        ", without %"};
        if (!level) {
            char range[96];
            // minIntensity is treated as a percent of the maximum. With minIntensity 10 and
            // maxIrradiance 2.0, the message says "0.200 to 2.000 W/cm2".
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
    // In tenths of a second. The accepted range of 1 to 9999 tenths is the 0.1 to 999.9 s the
    // message names.
    std::optional<std::uint16_t> tenths;
    if (timeText) {
        tenths = panel::readTenthsFrom01To9999(*timeText);
        if (!tenths)
            throw Failure{kRefused,
                          "time " + settings::Quoted(*timeText) + " is outside 0.1 to 999.9 s"};
        // Only the time is refused while the head is lit. A level may still change on a lit head.
        if (r.headWords[h] & device::kLedOn)
            throw Failure{kRefused, "head " + std::to_string(head) +
                                        " is on: its time cannot change while it runs"};
    }
    // The last check before writing. From here on, any write that starts is carried out.
    stopPoint();
    // The call comes first in each "call && taken", so every requested write is attempted even
    // after an earlier one was not taken.
    bool taken = true;
    if (level) {
        switch (level->mode) {
            case panel::IntensityMode::Percent: {
                // The four values as read, with only head h replaced. The other heads are written
                // back unchanged.
                auto levels = r.percentLevel;
                // The chosen value is cast to the unit's 16-bit percent field. Irradiance and
                // power keep the chosen value as it is.
                levels[h] = static_cast<std::uint16_t>(level->value);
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
        // The same pattern as the levels: all four times are sent, and only head h's changes.
        taken = unit.setExposureTimes(times) && taken;
    }
    // Checked before taken, so a unit that vanished gives kStoppedAnswering rather than kFailed.
    session.stillAnswering(unit);
    if (!taken) throw Failure{kFailed, session.unitName() + " did not take the setting"};
    return kOk;
}

int onOff(Session& session, const Options& o, const std::vector<std::string>& words, bool on) {
    // The words are checked before any unit is chosen, so a bad word never connects to anything.
    const PerHead<std::uint8_t> heads = headsNamed(words);
    const Unit unit = session.choose(o);
    const device::UnitReading r = unit.read();
    requireReads(session, r, {device::Read::UnitStatus});
    refuseWhileDoorLocked(r, "the heads");
    // runExposure sends all four heads. The heads not named keep their current LED state. For
    // example, "off 2" with heads 1 and 2 lit sends {1, 0, 0, 0}.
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
    // The words are checked before any unit is chosen, so a bad word never connects to anything.
    const PerHead<std::uint8_t> heads = headsNamed(words);
    const Unit unit = session.choose(o);
    const device::UnitReading r = unit.read();
    // Only starting a calibration needs the head words. Clearing reads the unit but checks nothing
    // in what it read.
    if (start) requireReads(session, r, {device::Read::UnitStatus});
    // Every named head is checked before the first call, so one calibrated head refuses the whole
    // request and no head is started.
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
        // Each head gets its own call. "Call && taken" attempts every named head even after one is
        // refused.
        taken = (start ? unit.performCalibration(one) : unit.clearCalibration(one)) && taken;
    }
    session.stillAnswering(unit);
    if (!taken) throw Failure{kFailed, session.unitName() + " did not take the request"};
    return kOk;
}

// For commands that are a single Unit call with no arguments. call is a pointer to a const Unit
// member function that returns whether the unit took it.
int simple(Session& session, const Options& o, bool (Unit::*call)() const, const char* what) {
    const Unit unit = session.choose(o);
    const bool taken = (unit.*call)();
    session.stillAnswering(unit);
    if (!taken) throw Failure{kFailed, session.unitName() + " did not " + what};
    return kOk;
}

int countMode(Session& session, const Options& o, const std::string& mode) {
    const Unit unit = session.choose(o);
    // CLI11 accepts only "up" or "down", so anything other than "down" here is "up", which is sent
    // as 0.
    const bool taken = unit.setCountMode(mode == "down" ? 1 : 0);
    session.stillAnswering(unit);
    if (!taken) throw Failure{kFailed, session.unitName() + " did not take the count mode"};
    return kOk;
}

// One card file copied whole into `sink`; throws with what happened otherwise.
void pullFile(Session& session, const Unit& unit, const std::string& name, const std::string& shown,
              const std::function<bool(const std::string&)>& sink, Streams& io) {
    // The line count of the opened file. An empty result means no card, or no file of that name.
    const auto count = unit.openCardFile(name);
    if (!count) {
        // Checked first, so a unit that went away gives kStoppedAnswering instead of the "no card"
        // status.
        session.stillAnswering(unit);
        throw Failure{kNoCardFile, session.unitName() +
                                       ": SD Card Not Inserted or File not Found! (" + name + ")"};
    }
    std::function<void(std::uint32_t)> progress;
    // Progress goes to standard error only on a terminal, every 64 lines and at the last one, each
    // line overwriting the previous with \r.
    if (io.errIsTerminal)
        progress = [&io, &name, total = *count](std::uint32_t copied) {
            if (copied % 64 == 0 || copied == total)
                io.err << "\r" << name << ": " << copied << " of " << total << " lines"
                       << std::flush;
        };
    const logs::LineCopy copy = logs::CopyLines(
        [&unit](std::uint32_t index, bool& read) {
            if (stopRequested) {  // a copy cut short: not written
                read = false;
                return std::string();
            }
            return unit.cardLine(index, read);
        },
        sink, progress);
    // Ends the progress line that \r kept rewriting.
    if (io.errIsTerminal) io.err << '\n';
    // A stop ends the command here, before the checks. An output file the caller opened is then
    // left uncommitted.
    stopPoint();
    const std::string notWritten = " " + shown + " was not written.";
    if (copy.tooLong)
        throw Failure{kFailed, name + " on " + session.unitName() + " has more than " +
                                   std::to_string(logs::kMostLines) + " lines." + notWritten};
    if (!copy.written) return;  // the caller tells the file's own error
    if (copy.copied < *count) {
        const std::string where =
            " after line " + std::to_string(copy.copied) + " of " + std::to_string(*count) + ".";
        // Tells a unit that went away (kStoppedAnswering) apart from a file that simply ended
        // early (kFailed).
        if (!unit.active())
            throw Failure{kStoppedAnswering,
                          session.unitName() + " stopped answering" + where + notWritten};
        throw Failure{kFailed, name + " on " + session.unitName() + " ended" + where +
                                   " Pull it again." + notWritten};
    }
}

int logsPull(Session& session, const Options& o, Streams& io, const std::string& kind,
             const std::string& destination) {
    // Kinds are pulled in kCardFileKinds order. "all" selects every kind, and each other word
    // selects one.
    std::vector<int> files;
    for (int k = 0; k < logs::kCardFileCount; ++k)
        if (kind == "all" || kind == logs::kCardFileKinds[k]) files.push_back(k);
    // Refused before any unit is chosen: with "-", only a single file may go to standard output.
    if (destination == "-" && files.size() != 1)
        throw Failure{kUsage,
                      "logs pull: only one file goes to standard output: choose it with --file"};
    const Unit unit = session.choose(o);
    for (int k : files) {
        const std::string name = logs::kCardFileNames[k];
        if (destination == "-") {
            // The whole file is gathered in memory and written only after pullFile returns. A copy
            // that throws therefore puts nothing on standard output.
            std::string bytes;
            pullFile(
                session, unit, name, "standard output",
                [&bytes](const std::string& line) {
                    bytes += line;
                    return true;
                },
                io);
            io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            io.out.flush();
            continue;
        }
        // Each file keeps its name on the card, inside the destination folder.
        const std::string path = destination + "/" + name;
        std::string reason;
        std::unique_ptr<platform::OutputFile> file = platform::createReplacingFile(path, reason);
        if (!file) throw Failure{kFailed, path + " could not be written: " + reason};
        pullFile(
            session, unit, name, path,
            [&file](const std::string& line) { return file->write(line); }, io);
        // Only a commit makes the file appear. When pullFile throws, the unique_ptr drops the file
        // uncommitted.
        if (!file->commit())
            throw Failure{kFailed, path + " could not be written: " + file->error()};
    }
    session.stillAnswering(unit);
    return kOk;
}

// The unit's 32 rows; a row the unit did not give ends the command: a step missing from a
// recipe would be erased on the unit that later takes it.
settings::Rows unitRows(const Session& session, const Unit& unit) {
    // Filled slot by slot. Any row the unit does not return ends the command with nothing written.
    settings::Rows rows{};
    for (int i = 0; i < rampline::kRows; ++i) {
        // The unit numbers its rows from 1, while slots count from 0.
        const auto row = unit.ramplineRow(i + 1);
        if (!row)
            throw Failure{kStoppedAnswering, session.unitName() +
                                                 " did not answer GetRLRow for row " +
                                                 std::to_string(i + 1) + ": nothing was written"};
        rows[i] = *row;
    }
    return rows;
}

// This computer's local time, as the panel's platform gives it.
std::tm localNow() {
    // localtime returns a pointer to shared storage, so the struct is copied at once. On failure
    // the result is a zeroed tm.
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return local ? *local : std::tm{};
}

// The values the panel's Save Settings writes, read as a panel that has just connected
// holds them.
settings::SettingsFileValues settingsValues(Session& session, const Unit& unit) {
    settings::SettingsFileValues v;
    v.at = localNow();
    // The PLC settings are read and checked before the status read. A PLC failure ends the command
    // without further calls.
    const Unit::PlcSettings plc = unit.plcSettings();
    requirePlc(session, plc);
    // A unit that gave no logic value is saved as 0.
    v.plcLogic = plc.logic.value_or(0);
    v.plcDelay = plc.delay;
    v.headAssociation = plc.headAssociation;
    v.language = plc.language;
    const device::UnitReading r = unit.read();
    using device::Read;
    requireReads(session, r,
                 {Read::UnitStatus, Read::PercentageLevel, Read::Irradiance, Read::Power,
                  Read::ExposureTimes, Read::CountMode});
    // The serial is the one seen by choose's scan, not a fresh read.
    v.serial = session.identity().serial;
    for (int h = 0; h < kHeads; ++h)
        v.heads[h] = {panel::intensityMode(r.headWords[h]), r.exposureTime[h], r.percentLevel[h],
                      r.irradiance[h], r.power[h]};
    v.countMode = r.countMode;
    // unitRows makes a row call for each of the 32 rows and throws on the first one missing.
    v.rows = unitRows(session, unit);
    // Rows read from a unit that went away would be empty, and look like a program.
    session.stillAnswering(unit);
    return v;
}

int writeWhole(const std::string& path, const std::string& bytes) {
    std::string reason;
    std::unique_ptr<platform::OutputFile> file = platform::createReplacingFile(path, reason);
    if (!file) throw Failure{kFailed, path + " could not be written: " + reason};
    if (!file->write(bytes))
        throw Failure{kFailed, path + " could not be written: " + file->error()};
    // The data is written before the stop check, but only commit replaces the file.
    stopPoint();  // dropped uncommitted: an earlier file stays
    if (!file->commit()) throw Failure{kFailed, path + " could not be written: " + file->error()};
    return kOk;
}

// Lone CRs as the settings file has them, shown as lines.
std::string asLines(std::string bytes) {
    // Every CR becomes LF, and one newline is added so the output ends a line. "a\rb\r" becomes
    // "a\nb\n\n".
    std::replace(bytes.begin(), bytes.end(), '\r', '\n');
    return bytes + "\n";
}

int settingsCommand(Session& session, const Options& o, Streams& io, const std::string& action,
                    const std::string& path) {
    const Unit unit = session.choose(o);
    // The values are read and the bytes built before the action is looked at, so show prints
    // exactly the bytes save would write.
    const std::string bytes = settings::SettingsFileBytes(settingsValues(session, unit));
    if (action == "show") {
        io.out << asLines(bytes);
        return kOk;
    }
    // Any action other than show reaches this write; CLI11 allows only show and save here.
    return writeWhole(path, bytes);
}

int ramplineCommand(Session& session, const Options& o, Streams& io, const std::string& action,
                    const std::string& path) {
    const Unit unit = session.choose(o);
    // All 32 rows are read first, then checked against a unit that may have vanished, before
    // anything is printed or written.
    const settings::Rows rows = unitRows(session, unit);
    session.stillAnswering(unit);
    if (action == "show") {
        io.out << "ROW  HEAD  TIME   LEVEL   DWELL  SOURCE\n";
        for (int i = 0; i < rampline::kRows; ++i) {
            // The texts are built before the empty test. Rows with head 0 are skipped, so only
            // steps are listed, each under its own row number.
            const rampline::RowTexts t = rampline::FormatRow(rows[i], i);
            if (rows[i].head == 0) continue;
            char line[160];
            // The widths match the header's columns, and the source is printed last at full
            // length.
            std::snprintf(line, sizeof line, "%3s  %4s  %5s  %6s  %6s  %s\n",
                          t[rampline::kColumnRow].c_str(), t[rampline::kColumnHead].c_str(),
                          t[rampline::kColumnTime].c_str(), t[rampline::kColumnLevel].c_str(),
                          t[rampline::kColumnDwell].c_str(), t[rampline::kColumnSource].c_str());
            io.out << line;
        }
        return kOk;
    }
    return writeWhole(path, settings::RamplineCsvBytes(rows));
}

std::string readWhole(const std::string& path) {
    // Opened in binary, so line endings reach the parsers as they are in the file.
    std::ifstream in(path, std::ios::binary);
    stopPoint();  // a FIFO nobody writes to: its open ends on the request
    if (!in) throw Failure{kFailed, path + " cannot be read"};
    std::string bytes;
    char chunk[65536];
    // The last partial chunk makes read fail with gcount above 0, so it is still appended. A
    // 70000-byte file gives one 65536-byte chunk, then 4464 bytes, then gcount 0, which ends the
    // loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        stopPoint();
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Checked after each chunk, so at most one chunk past the limit is ever held.
        if (bytes.size() > settings::kLargestReadFile)
            throw Failure{kRefused, path + " is larger than 1 MiB"};
    }
    stopPoint();
    return bytes;
}

// For each head, the limits the editor's read-back and LevelWithinLimits use: minimum percent,
// maximum irradiance and maximum power.
rampline::HeadLimits limitsOf(const device::UnitReading& r) {
    rampline::HeadLimits limits;
    for (int h = 0; h < kHeads; ++h) {
        limits.minPercent[h] = r.minIntensity[h];
        limits.maxIrradiance[h] = r.maxIrradiance[h];
        limits.maxPower[h] = r.maxPower[h];
    }
    return limits;
}

// The first cell of `row` that the Rampline editor would not take on this unit; empty when
// it takes them all.
std::string refusedCell(const rampline::RamplineRow& row, int slot,
                        const rampline::HeadLimits& limits) {
    // Column titles indexed by column number. Only the head through source columns are looked up
    // below.
    static const char* const names[] = {"", "", "Head #", "Time", "Level", "Dwell", "Source"};
    rampline::RamplineProgram program;
    // The row is put in its own slot of an otherwise empty program, so ReadBackRow judges it at
    // the position it will be written to.
    program.slots[slot].row = row;
    rampline::RowTexts cells = rampline::FormatRow(row, slot);
    // The texts as shown, kept apart from the copy that ReadBackRow may clear.
    const rampline::RowTexts shown = cells;
    rampline::ReadBackRow(program, slot, cells, limits);
    for (int c = rampline::kColumnHead; c <= rampline::kColumnSource; ++c)
        if (!shown[c].empty() && cells[c].empty()) return names[c];
    return {};
}

std::string rowText(const rampline::RamplineRow& row, int slot) {
    // Used for both sides of a change, so erasing a step shows as "... -> (empty)".
    if (row.head == 0) return "(empty)";
    const rampline::RowTexts t = rampline::FormatRow(row, slot);
    std::string text;
    for (int c = rampline::kColumnHead; c <= rampline::kColumnSource; ++c)
        text += (c == rampline::kColumnHead ? "" : " ") + t[c];
    return text;
}

// A change to make: what it is, what the unit has, what it gets.
struct Change {
    // field names the setting. now is the unit's value, or what was read back after a write. then
    // is what the file asked for.
    std::string field, now, then;
};

// The rows to write: the file's, and the unit's steps the file does not have, erased.
rampline::RamplineProgram programFrom(const settings::Rows& file, const settings::Rows& unit) {
    rampline::RamplineProgram program;
    for (int i = 0; i < rampline::kRows; ++i) {
        program.slots[i].row = file[i];
        // A slot is erased only where the file has no step and the unit has one. A slot empty on
        // both sides is left alone.
        program.slots[i].erased = file[i].head == 0 && unit[i].head != 0;
    }
    return program;
}

// Whether the unit's row already is what the file asks for. A Repeat row is compared on what
// the file carries (head, source, count, calibration): the unit's also keeps the time, level
// and dwell of the step it was made from, which no file holds.
bool sameRow(const rampline::RamplineRow& unit, const rampline::RamplineRow& file) {
    // Two Repeat rows are compared on source, repeat count and calibration only.
    if (unit.head == rampline::kRepeatHead && file.head == rampline::kRepeatHead)
        return unit.source == file.source && unit.repeat == file.repeat &&
               unit.calibration == file.calibration;
    // Every other pair, including a Repeat row against a step, must be equal as a whole.
    return unit == file;
}

// The slots the file changes on the unit, in ascending order.
std::vector<int> changedSlots(const settings::Rows& unitRows,
                              const rampline::RamplineProgram& program) {
    std::vector<int> slots;
    // SlotsToWrite picks the candidate slots, and the ones already equal on the unit are dropped,
    // so an unchanged unit gets no writes.
    for (int slot : rampline::SlotsToWrite(program))
        if (!sameRow(unitRows[slot], program.slots[slot].row)) slots.push_back(slot);
    return slots;
}

// The rows that would change, by the editor's rules on this unit: its cells' read-back and
// each step's level by its value against the head's limits. A row left as it is is not
// the file's to answer for.
void checkRows(const rampline::RamplineProgram& program, const std::vector<int>& slots,
               const rampline::HeadLimits& limits) {
    for (int i : slots) {
        const rampline::RamplineRow& row = program.slots[i].row;
        // Erasures carry no cells or level to check.
        if (row.head == 0) continue;
        const std::string at = "Rampline row " + std::to_string(i + 1) + ": its ";
        const std::string cell = refusedCell(row, i, limits);
        if (!cell.empty())
            throw Failure{kRefused, at + cell + " is one the Rampline editor refuses on this unit"};
        // Repeat rows have no level of their own to check against the head.
        if (row.head != rampline::kRepeatHead && !rampline::LevelWithinLimits(row, limits))
            throw Failure{kRefused, at + "Level " +
                                        rampline::FormatRow(row, i)[rampline::kColumnLevel] +
                                        " is outside head " + std::to_string(row.head) +
                                        "'s limits on this unit"};
    }
}

// Writes the changed rows and tells the rows that did not take.
std::vector<Change> writeRows(const Unit& unit, const rampline::RamplineProgram& program,
                              const std::vector<int>& slots) {
    std::vector<Change> missed;
    // All changed rows are written first, then all are read back. Each write is judged only by
    // what the unit returns afterwards.
    for (int slot : slots) unit.setRamplineRow(slot + 1, program.slots[slot].row);
    for (int slot : slots) {
        const auto now = unit.ramplineRow(slot + 1);
        // A row that cannot be read back counts as not taken, with "not read back" in place of the
        // unit's value.
        if (!now)
            missed.push_back({"Rampline row " + std::to_string(slot + 1), "not read back",
                              rowText(program.slots[slot].row, slot)});
        else if (!sameRow(*now, program.slots[slot].row))
            missed.push_back({"Rampline row " + std::to_string(slot + 1), rowText(*now, slot),
                              rowText(program.slots[slot].row, slot)});
    }
    return missed;
}

// One change line per changed slot, in ascending slot order, appended after any changes already
// listed.
void rowChanges(const settings::Rows& unitRows, const rampline::RamplineProgram& program,
                const std::vector<int>& slots, std::vector<Change>& changes) {
    for (int slot : slots)
        changes.push_back({"Rampline row " + std::to_string(slot + 1),
                           rowText(unitRows[slot], slot), rowText(program.slots[slot].row, slot)});
}

// What did not take, read back after writing; the exit status it makes.
int tellMissed(Streams& io, const std::vector<Change>& missed) {
    // Each line goes to standard error, in the form "X is what the unit has, not what was asked".
    for (const Change& m : missed)
        io.err << "zqctl: did not take: " << m.field << " is " << m.now << ", not " << m.then
               << '\n';
    // Any row or value that did not take makes status 1.
    return missed.empty() ? kOk : kFailed;
}

void tell(Streams& io, const std::vector<Change>& changes, bool dryRun) {
    // A dry run and a real restore both say so when there is nothing to change.
    if (changes.empty()) {
        io.out << "nothing to change\n";
        return;
    }
    for (const Change& c : changes)
        io.out << c.field << ": " << c.now << " -> " << c.then << (dryRun ? " (not written)" : "")
               << '\n';
}

int settingsRestore(Session& session, const Options& o, Streams& io, const std::string& path,
                    bool dryRun, bool toOtherUnit) {
    // The file is read whole, up to the size limit, and parsed before any unit is chosen, so a bad
    // file never connects to anything.
    const auto read = settings::ReadSettingsFile(readWhole(path));
    if (const auto* problem = std::get_if<settings::FileProblem>(&read))
        throw Failure{kRefused, path + ": " + problem->message() + "; nothing was written"};
    // A reference into read, which lives for the whole function.
    const settings::SettingsFileValues& file = std::get<settings::ReadSettings>(read).values;
    const Unit unit = session.choose(o);
    // Checked before the unit is read. A file of another serial needs --to-other-unit.
    if (file.serial != session.identity().serial && !toOtherUnit)
        throw Failure{kRefused, path + " holds unit " + std::to_string(file.serial) +
                                    "'s settings, not " + session.unitName() +
                                    "'s: give --to-other-unit to restore them onto it"};
    // Everything is read before any check. The reads, PLC settings and rows are all required, so a
    // missing one ends the command with nothing written.
    const device::UnitReading r = unit.read();
    const Unit::PlcSettings plc = unit.plcSettings();
    const settings::Rows rows = unitRows(session, unit);
    using device::Read;
    requireReads(
        session, r,
        {Read::UnitStatus, Read::PercentageLevel, Read::Irradiance, Read::Power,
         Read::ExposureTimes, Read::CountMode, Read::MinInt, Read::MaxIrradiance, Read::MaxPower});
    requirePlc(session, plc);
    const rampline::HeadLimits limits = limitsOf(r);
    const rampline::RamplineProgram program = programFrom(file.rows, rows);
    const std::vector<int> slots = changedSlots(rows, program);
    // Throws on the first changed row the editor would refuse, before any value is written.
    checkRows(program, slots, limits);
    // A unit that vanished while being read has not given values that can be trusted as the
    // "before" side.
    session.stillAnswering(unit);

    std::vector<Change> changes;
    std::vector<std::string> refusals;
    // Units of software 100 or lower have no head association, so it is neither compared nor
    // written for them.
    const bool association = session.identity().softwareVersion > 100;
    // When the unit gave no logic value, the logic is neither listed nor written.
    if (plc.logic && *plc.logic != file.plcLogic)
        changes.push_back({"PLC logic", std::to_string(*plc.logic), std::to_string(file.plcLogic)});
    if (plc.delay != file.plcDelay)
        changes.push_back({"PLC delay", std::to_string(plc.delay), std::to_string(file.plcDelay)});
    if (association && plc.headAssociation != file.headAssociation)
        changes.push_back({"PLC head association", std::to_string(plc.headAssociation),
                           std::to_string(file.headAssociation)});
    auto times = r.exposureTime;
    auto percent = r.percentLevel;
    auto irradiance = r.irradiance;
    auto power = r.power;
    bool percentChanged = false, irradianceChanged = false, powerChanged = false;
    for (int h = 0; h < kHeads; ++h) {
        const settings::HeadSettings& f = file.heads[h];
        const std::string head = "head " + std::to_string(h + 1);
        // The file's time is checked only when it differs. An out-of-range time the unit already
        // has passes.
        if (times[h] != f.exposureTime) {
            if (f.exposureTime < 1 || f.exposureTime > 9999)
                throw Failure{kRefused, path + ": " + head + "'s time is outside 0.1 to 999.9 s"};
            changes.push_back({head + " time", panel::TenthsText(times[h]) + " s",
                               panel::TenthsText(f.exposureTime) + " s"});
            times[h] = f.exposureTime;
        }
        const panel::IntensityMode mode = panel::intensityMode(r.headWords[h]);
        // A head in another mode is refused but not thrown. The other settings are still restored,
        // and the command ends with kRefused.
        if (mode != f.mode) {
            refusals.push_back(head + "'s level was not restored: the file has it in " +
                               LevelText(f.mode, f.percentLevel, f.irradiance, f.power) +
                               ", the head is in " +
                               LevelText(mode, r.percentLevel[h], r.irradiance[h], r.power[h]));
            continue;
        }
        // The file's value for the head's current mode: its irradiance, its power, or its percent
        // level as a float.
        const float wanted = mode == panel::IntensityMode::Irradiance ? f.irradiance
                             : mode == panel::IntensityMode::Power    ? f.power
                                                                      : float(f.percentLevel);
        const auto choice = panel::ChooseLevel(
            r.headWords[h], wanted, {r.minIntensity[h], r.maxIrradiance[h], r.maxPower[h]});
        if (!choice) {
            refusals.push_back(head + "'s level " +
                               LevelText(f.mode, f.percentLevel, f.irradiance, f.power) +
                               " is outside its range on " + session.unitName());
            continue;
        }
        const std::string before = LevelText(mode, r.percentLevel[h], r.irradiance[h], r.power[h]);
        // Only the array of the head's own mode changes. The values of the other modes are written
        // back as the unit had them.
        if (mode == panel::IntensityMode::Percent && percent[h] != f.percentLevel) {
            percent[h] = f.percentLevel;
            percentChanged = true;
        } else if (mode == panel::IntensityMode::Irradiance && irradiance[h] != f.irradiance) {
            irradiance[h] = f.irradiance;
            irradianceChanged = true;
        } else if (mode == panel::IntensityMode::Power && power[h] != f.power) {
            power[h] = f.power;
            powerChanged = true;
        } else {
            continue;
        }
        changes.push_back(
            {head + " level", before, LevelText(mode, percent[h], irradiance[h], power[h])});
    }
    // countMode 1 is shown as "down", anything else as "up".
    if (r.countMode != file.countMode)
        changes.push_back(
            {"count mode", r.countMode == 1 ? "down" : "up", file.countMode == 1 ? "down" : "up"});
    rowChanges(rows, program, slots, changes);
    // The language and, on older units, the head association are only printed. They never count as
    // changes.
    if (plc.language != file.language)
        io.out << "language: " << unsigned{plc.language} << " -> " << unsigned{file.language}
               << " (shown only: the language is not written)\n";
    if (!association && plc.headAssociation != file.headAssociation)
        io.out << "PLC head association: unit " << unsigned{plc.headAssociation} << ", file "
               << unsigned{file.headAssociation} << " (not written: software "
               << session.identity().softwareVersion << ")\n";
    tell(io, changes, dryRun);
    for (const std::string& refusal : refusals) io.err << "zqctl: " << refusal << '\n';
    // A dry run writes nothing. Its status still reports levels that would be refused.
    if (dryRun) return refusals.empty() ? kOk : kRefused;
    // The last point a stop can end the restore before its first write.
    stopPoint();

    // Each write's own result is not consulted. The read-back below decides what took.
    if (plc.logic && *plc.logic != file.plcLogic) unit.setPlcLogic(file.plcLogic);
    if (plc.delay != file.plcDelay) unit.setPlcDelay(file.plcDelay);
    if (association && plc.headAssociation != file.headAssociation)
        unit.setHeadAssociation(file.headAssociation);
    // Compared as whole arrays. One call sets all four times, the unchanged heads included.
    if (times != r.exposureTime) unit.setExposureTimes(times);
    if (percentChanged) unit.setPercentLevels(percent);
    if (irradianceChanged) unit.setIrradiance(irradiance);
    if (powerChanged) unit.setPower(power);
    if (r.countMode != file.countMode) unit.setCountMode(file.countMode);
    // Rows are written last and read back at once. Their misses start the list the value checks
    // add to.
    std::vector<Change> missed = writeRows(unit, program, slots);
    session.stillAnswering(unit);

    // Read back: what did not take is told.
    const device::UnitReading after = unit.read();
    const Unit::PlcSettings plcAfter = unit.plcSettings();
    // Every read that the comparisons below depend on must be answered. Otherwise nothing can be
    // confirmed, and the command ends with kStoppedAnswering.
    const bool readBack = !after.failed(Read::ExposureTimes) &&
                          !after.failed(Read::PercentageLevel) && !after.failed(Read::Irradiance) &&
                          !after.failed(Read::Power) && !after.failed(Read::UnitStatus) &&
                          !after.failed(Read::CountMode);
    // unanswered is used here in place of requirePlc because nothing is left unwritten. The
    // message says the writes are unconfirmed instead.
    if (!readBack || !unanswered(session, plcAfter).empty())
        throw Failure{kStoppedAnswering, session.unitName() +
                                             " did not answer the reading back: what was written "
                                             "is not confirmed"};
    // Compared with the file's values, but only for settings this unit takes: logic when it gave
    // one, association above software 100.
    if (plc.logic && plcAfter.logic != file.plcLogic)
        missed.push_back({"PLC logic", std::to_string(plcAfter.logic.value_or(0)),
                          std::to_string(file.plcLogic)});
    if (plcAfter.delay != file.plcDelay)
        missed.push_back(
            {"PLC delay", std::to_string(plcAfter.delay), std::to_string(file.plcDelay)});
    if (association && plcAfter.headAssociation != file.headAssociation)
        missed.push_back({"PLC head association", std::to_string(plcAfter.headAssociation),
                          std::to_string(file.headAssociation)});
    // times holds the file's time for changed heads and the unit's earlier time for the rest. Any
    // head that differs from it is reported.
    for (int h = 0; h < kHeads; ++h) {
        if (after.exposureTime[h] != times[h])
            missed.push_back({"head " + std::to_string(h + 1) + " time",
                              panel::TenthsText(after.exposureTime[h]) + " s",
                              panel::TenthsText(times[h]) + " s"});
        // Any of the three level arrays differing for a head makes one line, shown in the head's
        // mode after the write.
        if (after.percentLevel[h] != percent[h] || after.irradiance[h] != irradiance[h] ||
            after.power[h] != power[h]) {
            const auto mode = panel::intensityMode(after.headWords[h]);
            missed.push_back(
                {"head " + std::to_string(h + 1) + " level",
                 LevelText(mode, after.percentLevel[h], after.irradiance[h], after.power[h]),
                 LevelText(mode, percent[h], irradiance[h], power[h])});
        }
    }
    if (after.countMode != file.countMode)
        missed.push_back(
            {"count mode", std::to_string(after.countMode), std::to_string(file.countMode)});
    session.stillAnswering(unit);
    // A value that did not take gives status 1, even when some levels were also refused.
    if (tellMissed(io, missed) != kOk) return kFailed;
    return refusals.empty() ? kOk : kRefused;
}

int ramplineImport(Session& session, const Options& o, Streams& io, const std::string& path,
                   bool dryRun) {
    // Parsed before any unit is chosen, so a bad file never connects to anything.
    const auto read = settings::ReadRamplineCsv(readWhole(path));
    if (const auto* problem = std::get_if<settings::FileProblem>(&read))
        throw Failure{kRefused, path + ": " + problem->message() + "; nothing was written"};
    const settings::Rows& file = std::get<settings::Rows>(read);
    const Unit unit = session.choose(o);
    const device::UnitReading r = unit.read();
    const settings::Rows rows = unitRows(session, unit);
    // Only the limits are needed. Rampline rows do not depend on the unit's levels or times.
    requireReads(session, r,
                 {device::Read::MinInt, device::Read::MaxIrradiance, device::Read::MaxPower});
    const rampline::RamplineProgram program = programFrom(file, rows);
    const std::vector<int> slots = changedSlots(rows, program);
    // Throws on the first changed row the editor would refuse, before any row is written.
    checkRows(program, slots, limitsOf(r));
    session.stillAnswering(unit);
    std::vector<Change> changes;
    rowChanges(rows, program, slots, changes);
    tell(io, changes, dryRun);
    // A dry run has no refusals to report, so it always ends with status 0.
    if (dryRun) return kOk;
    stopPoint();
    const std::vector<Change> missed = writeRows(unit, program, slots);
    session.stillAnswering(unit);
    return tellMissed(io, missed);
}

#ifdef ZQ_HAVE_MQTT
// "mqtt://HOST[:PORT]" into the broker's host and port.
void readBrokerUrl(const std::string& url, BrokerOptions& broker) {
    const std::string scheme = "mqtt://";
    if (url.rfind(scheme, 0) != 0)
        throw Failure{kUsage, "--broker: " + settings::Quoted(url) + " is not mqtt://HOST[:PORT]"};
    std::string rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    const std::size_t colon = rest.rfind(':');
    broker.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 ||
            value > 65535)
            throw Failure{kUsage,
                          "--broker: " + settings::Quoted(port) + " is no port (1 to 65535)"};
        broker.port = value;
    }
    if (broker.host.empty() || broker.host.find('/') != std::string::npos)
        throw Failure{kUsage, "--broker: " + settings::Quoted(url) + " names no host"};
}

std::string firstLineOf(const std::string& path) {
    // Only the first line is taken as the password, with a CR dropped so files with CRLF endings
    // work. A file that cannot be read is a usage error.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        throw Failure{kUsage, "--password-file: " + path + " cannot be read"};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string hostName() {
    // The buffer starts zeroed, and gethostname is given one byte less than its size, so the
    // result stays terminated even when the name is cut short.
    char name[256] = {};
#ifdef _WIN32
    DWORD size = sizeof name;
    // When the computer's name cannot be had, "pc" is used, making the default client id
    // "zqctl-pc".
    if (!::GetComputerNameA(name, &size)) return "pc";
#else
    if (::gethostname(name, sizeof name - 1) != 0) return "pc";
#endif
    return name;
}
#endif

#ifdef ZQ_HAVE_MQTT
// The monitor's options from its arguments, checked before the library is loaded.
MonitorOptions monitorOptionsFrom(const std::string& url, std::string clientId,
                                  const std::optional<std::string>& username,
                                  const std::optional<std::string>& passwordFile,
                                  const std::optional<std::string>& tlsCa, MonitorOptions options) {
    readBrokerUrl(url, options.broker);
    // An empty --client-id, whether not given or given as "", becomes zqctl- followed by the host
    // name.
    if (clientId.empty()) clientId = "zqctl-" + hostName();
    options.broker.clientId = clientId;
    options.broker.username = username;
    if (passwordFile) {
        // A password without a user name is refused before the file is read.
        if (!username) throw Failure{kUsage, "--password-file needs --username"};
        options.broker.password = firstLineOf(*passwordFile);
    }
    options.broker.tlsCaFile = tlsCa;
    // The will topic sits under the prefix and the client id. Prefix "zq" with client "zqctl-lab"
    // gives "zq/zqctl-lab/online".
    options.broker.willTopic = options.prefix + "/" + clientId + "/online";
    return options;
}
#endif

int clockCommand(Session& session, const Options& o, Streams& io, bool sync) {
    // The clock is read in both cases. With --sync, the printed text is what the unit says after
    // being set.
    const Unit unit = session.choose(o);
    if (sync) {
        // As the Settings dialog's "Set to Current System Time": this computer's local time.
        if (!unit.setClock(settings::UnitClockText(localNow())))
            throw Failure{kFailed, session.unitName() + " did not take the time"};
    }
    // Printed as the unit gives it, without parsing. An empty result is a failure.
    const auto text = unit.clock();
    session.stillAnswering(unit);
    if (!text) throw Failure{kFailed, session.unitName() + " did not tell its clock"};
    io.out << *text << '\n';
    return kOk;
}

}  // namespace

// A detached thread that waits for a stop, gives the command one second to reach a stopPoint, and
// then ends the process with the signal's status. This covers a device library call that never
// returns. If the pipe cannot be made, there is no watchdog on this system.
void StartStopWatchdog() {
#ifndef _WIN32
    if (::pipe(stopPipe) != 0) return;
#endif
    std::thread([] {
#ifdef _WIN32
        while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
#else
        char wake = 0;
        // The read blocks until the handler writes its byte. A signal that interrupts the read
        // makes it retry.
        while (::read(stopPipe[0], &wake, 1) < 0 && errno == EINTR) {
        }
#endif
        // The grace period. A command that reaches a stopPoint within it ends normally, through
        // Run's catch, before this exit.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::fputs("zqctl: interrupted; a call to the device library did not return\n", stderr);
        // _Exit runs no destructors and no atexit handlers, so a library call that is still stuck
        // is not waited for.
        std::_Exit(128 + stopSignal.load());
    }).detach();
}

int Run(const std::vector<std::string>& args, platform::ModuleLoader& loader, Streams io) {
    CLI::App app{"zqctl: the ZQ700 units from the command line", "zqctl"};
    // Exactly one command per run. logs, settings and rampline each also require exactly one
    // subcommand.
    app.require_subcommand(1, 1);
    // Global options such as --unit and --json fall through from a subcommand to the app, so they
    // are accepted after the command name too.
    app.fallthrough();
    // Paths such as /srv/logs are arguments, not Windows-style options, on every system.
    app.allow_windows_style_options(false);
    Options o;
    // The range starts at 1, matching choose, which never picks a unit whose serial is 0.
    app.add_option("--unit", o.serial, "the unit's serial number")->check(CLI::Range(1, 65535));
    app.add_option("--device", o.deviceIndex, "the unit's device index")
        ->check(CLI::Range(0, 65535));
    app.add_flag("--json", o.json, "results as JSON");
    app.set_version_flag("--version", std::string("zqctl ") + ZQ_PACKAGE_VERSION);

    CLI::App* listCmd =
        app.add_subcommand("list", "the device indices: serial, software version, active");

    CLI::App* statusCmd = app.add_subcommand("status", "everything the panel shows of a unit");
    bool watch = false;
    // A reading every second by default, and a count of 0 means no limit.
    unsigned interval = 1000, count = 0;
    statusCmd->add_flag("--watch", watch, "a reading every interval, until interrupted");
    statusCmd->add_option("--interval", interval, "milliseconds between readings (100 or more)")
        ->check(CLI::Range(100u, 3600000u));
    statusCmd->add_option("--count", count, "stop after so many readings");

    CLI::App* setCmd = app.add_subcommand("set", "a head's level and exposure time");
    int head = 0;
    std::optional<std::string> levelText, timeText;
    // --head is required even when only --time is given.
    setCmd->add_option("--head", head, "1 to 4")->required()->check(CLI::Range(1, 4));
    setCmd->add_option("--level", levelText, "55% in percent, or in the head's unit (W/cm2 or W)");
    setCmd->add_option("--time", timeText, "the exposure time in seconds, 0.1 to 999.9");

    CLI::App* countCmd = app.add_subcommand("count-mode", "count the exposure up or down");
    std::string mode;
    countCmd->add_option("mode", mode, "up or down")
        ->required()
        ->check(CLI::IsMember({"up", "down"}));

    // One vector serves on, off, calibrate and clear-calibration. Only one of them is ever parsed.
    std::vector<std::string> heads;
    CLI::App* onCmd = app.add_subcommand("on", "switch heads on");
    onCmd->add_option("heads", heads, "1 to 4, or all")->required();
    CLI::App* offCmd = app.add_subcommand("off", "switch heads off");
    offCmd->add_option("heads", heads, "1 to 4, or all")->required();
    CLI::App* calCmd = app.add_subcommand("calibrate", "calibrate heads");
    calCmd->add_option("heads", heads, "1 to 4, or all")->required();
    CLI::App* clearCalCmd = app.add_subcommand("clear-calibration", "clear heads' calibrations");
    clearCalCmd->add_option("heads", heads, "1 to 4, or all")->required();
    CLI::App* alarmsCmd = app.add_subcommand("clear-alarms", "clear the unit's alarms");
    CLI::App* saveCmd = app.add_subcommand("save-in-unit", "the unit saves its settings itself");

    CLI::App* logsCmd = app.add_subcommand("logs", "the SD card's files");
    logsCmd->require_subcommand(1, 1);
    CLI::App* pullCmd =
        logsCmd->add_subcommand("pull", "copy files whole into a folder, or - for standard output");
    // Without --file, every kind of file is pulled.
    std::string fileKind = "all", destination;
    pullCmd->add_option("--file", fileKind, "system, calibration, settings or all")
        ->check(CLI::IsMember({"system", "calibration", "settings", "all"}));
    pullCmd->add_option("destination", destination, "a folder, or -")->required();

    // Shared by save, restore, export and import. Only the parsed one fills it.
    std::string path;
    CLI::App* settingsCmd = app.add_subcommand(
        "settings", "the unit's settings as the panel's Save Settings writes them");
    settingsCmd->require_subcommand(1, 1);
    settingsCmd->add_subcommand("show", "the settings file's lines");
    settingsCmd->add_subcommand("save", "write the settings file")
        ->add_option("file", path, "the file")
        ->required();
    // Shared by settings restore and rampline import.
    bool dryRun = false, toOtherUnit = false;
    CLI::App* restoreCmd =
        settingsCmd->add_subcommand("restore", "write a settings file's values into the unit");
    restoreCmd->add_option("file", path, "the file")->required();
    restoreCmd->add_flag("--dry-run", dryRun, "only show what would change");
    restoreCmd->add_flag("--to-other-unit", toOtherUnit,
                         "restore a file of another serial (a clone)");

    CLI::App* ramplineCmd = app.add_subcommand("rampline", "the unit's Rampline program");
    ramplineCmd->require_subcommand(1, 1);
    ramplineCmd->add_subcommand("show", "the rows that hold a step");
    ramplineCmd->add_subcommand("export", "the rows as CSV, the settings file's columns")
        ->add_option("file", path, "the file")
        ->required();
    CLI::App* importCmd =
        ramplineCmd->add_subcommand("import", "write an exported program into the unit");
    importCmd->add_option("file", path, "the file")->required();
    importCmd->add_flag("--dry-run", dryRun, "only show what would change");

    CLI::App* clockCmd = app.add_subcommand("clock", "the unit's clock");
    bool sync = false;
    clockCmd->add_flag("--sync", sync, "set it to this computer's time first");

    CLI::App* monitorCmd = app.add_subcommand(
        "monitor", "publish every unit's status and events to an MQTT broker, until stopped");
    std::string brokerUrl, clientId;
    std::optional<std::string> username, passwordFile, tlsCa;
    // Starts with MonitorOptions' own defaults. The options below overwrite only what is given.
    MonitorOptions monitorArgs;
    monitorCmd->add_option("--broker", brokerUrl, "mqtt://HOST[:PORT] (port 1883)")->required();
    monitorCmd->add_option("--topic-prefix", monitorArgs.prefix, "the topics' first level");
    monitorCmd->add_option("--interval", monitorArgs.intervalMs, "milliseconds between readings")
        ->check(CLI::Range(100u, 3600000u));
    monitorCmd->add_option("--client-id", clientId, "the MQTT client id (zqctl-HOSTNAME)");
    monitorCmd->add_option("--username", username, "the broker's user name");
    monitorCmd->add_option("--password-file", passwordFile,
                           "a file whose first line is the password");
    monitorCmd->add_option("--tls-ca", tlsCa, "TLS, trusting the certificates in this file");

    app.footer(
        "Exit status: 0 done, 1 a file not written or a call not taken, 2 bad arguments, 3 no "
        "device library, 4 no such unit, 5 a value refused or a change the unit's state "
        "forbids, 6 the unit stopped answering, 7 no SD card or file, 8 the broker unreachable "
        "or refusing, 130/143 stopped by SIGINT/SIGTERM. See zqctl(1).");

    try {
        // CLI11's parse of a vector takes the arguments last first, hence the reversed copy.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as exceptions with exit code 0. app.exit prints them,
        // and the run ends with status 0.
        if (e.get_exit_code() == 0) {  // --help, --version
            app.exit(e, io.out, io.err);
            return kOk;
        }
        // Every other parse error is one line on standard error, with a pointer to --help, and
        // status kUsage.
        io.err << "zqctl: " << oneLine(e.what()) << " (zqctl --help)\n";
        return kUsage;
    }

    // Installed only after parsing succeeds and before the library is loaded, so a stop during the
    // load or the scan is caught too.
    installStopHandlers();
    try {
        // The monitor is handled first. Its broker options are checked before the library is
        // loaded, and it never chooses a single unit.
        if (monitorCmd->parsed()) {
#ifdef ZQ_HAVE_MQTT
            const MonitorOptions monitor =
                monitorOptionsFrom(brokerUrl, clientId, username, passwordFile, tlsCa, monitorArgs);
            Session session(loader);
            return RunMonitor(session.library(), monitor, io.err, stopRequested);
#else
            throw Failure{kUsage, "monitor is not available in this build (it has no MQTT client)"};
#endif
        }
        // One Session serves every other command. Its destructor disconnects and frees the library
        // however the command ends.
        Session session(loader);
        if (listCmd->parsed()) return list(session, o, io);
        if (statusCmd->parsed()) return status(session, o, io, watch, interval, count);
        if (setCmd->parsed()) return set(session, o, head, levelText, timeText);
        if (countCmd->parsed()) return countMode(session, o, mode);
        // Whether "on" was the command decides if the named heads are switched on or off.
        if (onCmd->parsed() || offCmd->parsed()) return onOff(session, o, heads, onCmd->parsed());
        if (calCmd->parsed() || clearCalCmd->parsed())
            return calibration(session, o, heads, calCmd->parsed());
        if (alarmsCmd->parsed()) return simple(session, o, &Unit::clearAlarm, "clear its alarms");
        if (saveCmd->parsed())
            return simple(session, o, &Unit::saveSettingsInUnit, "save its settings");
        if (pullCmd->parsed()) return logsPull(session, o, io, fileKind, destination);
        // restore and import are tested before settings and rampline, because their parent
        // subcommands also count as parsed.
        if (restoreCmd->parsed()) return settingsRestore(session, o, io, path, dryRun, toOtherUnit);
        if (importCmd->parsed()) return ramplineImport(session, o, io, path, dryRun);
        if (settingsCmd->parsed())
            return settingsCommand(session, o, io,
                                   settingsCmd->get_subcommands().front()->get_name(), path);
        if (ramplineCmd->parsed())
            return ramplineCommand(session, o, io,
                                   ramplineCmd->get_subcommands().front()->get_name(), path);
        if (clockCmd->parsed()) return clockCommand(session, o, io, sync);
    } catch (const Failure& f) {
        // Every Failure becomes one "zqctl: ..." line and its own exit status. The Session has
        // been destroyed by this point.
        io.err << "zqctl: " << f.text << '\n';
        return f.exit;
    }
    // Reached only when no command branch ran.
    return kUsage;
}

}  // namespace zqctl
