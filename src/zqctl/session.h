#pragma once
// A command's session: the device library loaded as the panel loads it, the unit chosen and
// let go at the end, the failures a command ends with, and stopping on Ctrl+C or SIGTERM.

#include <atomic>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/device/device_library.h"
#include "core/device/unit.h"
#include "plant/status_report.h"
#include "platform/module_loader.h"
#include "zqctl/zqctl.h"

namespace zqctl {

using device::kHeads;
using device::PerHead;
using device::Unit;
using plant::LevelText;
using plant::StatusJson;
using plant::StatusText;
using plant::UnitIdentity;

// A failure the command ends with: its exit status and its one line.
struct Failure {
    int exit;
    std::string text;
};

std::string oneLine(std::string text);

// The options every command shares: the unit, and JSON for results.
struct Options {
    std::optional<unsigned> serial;
    std::optional<unsigned> deviceIndex;
    bool json = false;
};

// Set by Ctrl+C or SIGTERM (installStopHandlers); a watch or the monitor ends at it.
extern std::atomic<bool> stopRequested;
// How long a command asked to stop has before the watchdog ends the program (the monitor a
// little longer: it says goodbye to its broker first).
extern std::atomic<int> stopGraceMs;
void installStopHandlers();
// What Ctrl+C and SIGTERM do, for whoever else may ask (the Windows service's manager).
void RequestStop(int signal);
// A command stops here when asked to: nothing more is written, its unit is let go as the
// session ends. The status is the shell's for the signal (130 for Ctrl+C, 143 for SIGTERM).
void stopPoint();

// The library, loaded and bound as the panel loads it, and the unit chosen.
class Session {
  public:
    explicit Session(platform::ModuleLoader& loader);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    struct Listed {
        std::uint16_t device;
        bool active;
        std::uint16_t serial;
        std::uint16_t softwareVersion;
        bool connects = true;  // it took the connection of the scan
    };
    // Every device index, as the panel's unit list scans them (connect, ask, disconnect);
    // inactive ones are not asked.
    std::vector<Listed> scan();
    // The unit the options name (or the only active one), connected.
    Unit choose(const Options& o);

    const UnitIdentity& identity() const { return identity_; }
    const device::DeviceLibrary& library() const { return library_; }
    std::string unitName() const { return "unit " + std::to_string(identity_.serial); }

    // After a command: a unit that went away meanwhile makes its result untrustworthy.
    void stillAnswering(const Unit& unit) const {
        if (!unit.active()) throw Failure{kStoppedAnswering, unitName() + " stopped answering"};
    }

  private:
    platform::ModuleLoader& loader_;
    device::DeviceLibrary library_;
    std::optional<std::uint16_t> connected_;
    UnitIdentity identity_;
};

// A command writes back only what the unit said: a read it did not answer ends the command
// before anything is written.
void requireReads(const Session& session, const device::UnitReading& r,
                  std::initializer_list<device::Read> reads);
// The PLC calls the unit did not answer ("GetPLCDelay, GetLanguage"); empty when it answered
// all it has (a unit of software 100 has no head association to give).
std::string unanswered(const Session& session, const Unit::PlcSettings& plc);
void requirePlc(const Session& session, const Unit::PlcSettings& plc);

}  // namespace zqctl
