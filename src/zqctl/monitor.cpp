#include "zqctl/monitor.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <optional>

#include "core/device/unit.h"
#include "plant/status_report.h"
#include "plant/unit_events.h"
#include "zqctl/pacing.h"
#include "zqctl/unit_watch.h"
#include "zqctl/zqctl.h"

namespace zqctl {

namespace {

using plant::EventsBetween;
using plant::MqttLink;
using plant::StatusJson;
using plant::UnitIdentity;

using Clock = std::chrono::steady_clock;
constexpr int kGoodbyeWaitMs = 500;
using nlohmann::ordered_json;

// Whatever a library says of its device count, the monitor watches no more device indices
// than a unit list of this many: a library reporting thousands costs no more than this.
constexpr std::uint16_t kMostWatchedDevices = 64;

struct Watched {
    UnitIdentity identity;
    bool present = false;
    std::optional<UnitWatch> watch;
    std::string published;  // the status last published
    Clock::time_point publishedAt;
    Clock::time_point slowReadAt;
};

class Monitor {
  public:
    Monitor(const device::DeviceLibrary& library, const MonitorOptions& options, MqttLink& link)
        : lib_(library), options_(options), link_(link) {}

    void run(const std::atomic<bool>& stop) {
        auto nextScan = Clock::now();
        while (!stop) {
            const auto started = Clock::now();
            if (link_.takeConnected()) sayOnline();
            if (started >= nextScan) {
                rescan(stop);
                nextScan = started + std::chrono::milliseconds(options_.rescanMs);
            }
            poll(stop);
            SleepUntil(started + std::chrono::milliseconds(options_.intervalMs), stop);
        }
        for (auto& [device, w] : units_)
            if (w.present) device::Unit(lib_, device).disconnect();
    }

  private:
    std::string topic(const Watched& w, const char* leaf) const {
        return options_.prefix + "/" + std::to_string(w.identity.serial) + "/" + leaf;
    }

    // After every connection: online, and every unit's state again (nothing older).
    void sayOnline() {
        link_.publish(options_.broker.willTopic, "true", true);
        for (auto& [device, w] : units_) w.published.clear();
    }

    void event(const Watched& w, ordered_json e) {
        link_.publish(topic(w, "event"), plant::EventPayload(w.identity.serial, e), false);
    }

    void gone(Watched& w) {
        w.present = false;
        event(w, {{"event", "unit_gone"}});
    }

    // Both look at `stop` between units: a unit whose calls hang delays a stop by its own
    // call only.
    void rescan(const std::atomic<bool>& stop) {
        const std::uint16_t n = std::min(device::DeviceCount(lib_), kMostWatchedDevices);
        for (std::uint16_t d = 0; d < n && !stop; ++d) {
            const device::Unit unit(lib_, d);
            const bool active = unit.active();
            auto it = units_.find(d);
            if (!active) {
                if (it != units_.end() && it->second.present) gone(it->second);
                continue;
            }
            if (it != units_.end() && it->second.present) continue;
            take(unit, it != units_.end());
        }
    }

    // A unit found (or back): connected, read whole. One that is back has its events told
    // as the state found implies them (a door locked, a head error while it was away).
    void take(const device::Unit& unit, bool back) {
        if (!unit.connect()) return;
        const std::uint16_t serial = unit.serial();
        if (serial == 0) return;
        Watched& w = units_[unit.device()];
        w.identity = {unit.device(), serial, unit.softwareVersion()};
        w.present = true;
        w.watch.emplace(unit);
        w.published.clear();
        w.slowReadAt = Clock::now();
        if (!back) return;
        event(w, {{"event", "unit_back"}});
        for (auto& e : EventsBetween(device::UnitReading{}, w.watch->reading()))
            event(w, std::move(e));
    }

    void poll(const std::atomic<bool>& stop) {
        for (auto& [device, w] : units_) {
            if (stop) return;
            const device::Unit unit(lib_, device);
            if (!w.present) {
                // A unit that went is looked for at every reading, not only at the next scan:
                // nothing that happens once it is back goes untold.
                if (unit.active()) take(unit, true);
                continue;
            }
            const device::UnitReading before = w.watch->reading();
            const auto now = Clock::now();
            const bool slowDue =
                now - w.slowReadAt >= std::chrono::milliseconds(options_.republishMs);
            if (slowDue) w.slowReadAt = now;
            if (!w.watch->next(unit, slowDue)) {
                gone(w);
                continue;
            }
            const device::UnitReading& reading = w.watch->reading();
            for (auto& e : EventsBetween(before, reading)) event(w, std::move(e));
            const bool due = now - w.publishedAt >= std::chrono::milliseconds(options_.republishMs);
            // Most readings are the last one again: no status to make.
            if (!due && !w.published.empty() && reading == before) continue;
            const std::string status = StatusJson(w.identity, reading).dump();
            if ((status != w.published || due) && link_.publish(topic(w, "status"), status, true)) {
                w.published = status;
                w.publishedAt = now;
            }
        }
    }

    const device::DeviceLibrary& lib_;
    const MonitorOptions& options_;
    MqttLink& link_;
    std::map<std::uint16_t, Watched> units_;
};

}  // namespace

int RunMonitor(const device::DeviceLibrary& library, const MonitorOptions& options,
               std::ostream& err, const std::atomic<bool>& stop) {
    MqttLink link(options.broker);
    const std::string failure = link.start(10000);
    if (!failure.empty()) {
        err << "zqctl: " << failure << '\n';
        return kBroker;
    }
    Monitor monitor(library, options, link);
    monitor.run(stop);
    // The goodbye is waited for briefly: a stop is prompt whatever the broker does (a broker
    // that does not take it publishes the will instead).
    link.stop(kGoodbyeWaitMs);
    return kOk;
}

}  // namespace zqctl
