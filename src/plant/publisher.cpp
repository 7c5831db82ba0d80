#include "plant/publisher.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "plant/mqtt_link.h"
#include "plant/unit_events.h"

namespace plant {

namespace {

struct Event {
    std::uint16_t serial;
    std::string payload;
};

struct LatestStatus {
    UnitIdentity unit;
    device::UnitReading reading;
    bool sent = false;
};

}  // namespace

constexpr auto kRest = std::chrono::milliseconds(100);
constexpr auto kRetryRest = std::chrono::milliseconds(1000);  // after the broker did not answer

struct Publisher::Shared {
    std::unique_ptr<Sink> sink;
    std::string prefix, onlineTopic;
    Tell tell;
    std::mutex mutex;
    std::condition_variable work;     // the publishing thread waits on it
    std::condition_variable changed;  // drain() and the end wait on it
    std::deque<Event> events;
    std::map<std::uint16_t, LatestStatus> statuses;  // each unit's latest, by serial
    bool woken = false;                              // work handed over and not yet taken
    bool resting = false;  // between two rounds: it looks by itself when the rest ends
    bool stopping = false, done = false, busy = false;
    std::string trouble;  // the state last told

    // The panel's thread wakes the publishing thread only when it waits for work (a system
    // call), at most once per round, never during its rest.
    void wake() {
        if (woken) return;
        woken = true;
        if (!resting) work.notify_one();
    }
    bool idle() const {
        return events.empty() && !busy &&
               std::all_of(statuses.begin(), statuses.end(),
                           [](const auto& unit) { return unit.second.sent; });
    }
};

Publisher::Publisher(std::unique_ptr<Sink> sink, PlantConfig config, Tell tell)
    : shared_(std::make_shared<Shared>()) {
    shared_->sink = std::move(sink);
    shared_->prefix = std::move(config.prefix);
    shared_->onlineTopic = std::move(config.broker.willTopic);
    shared_->tell = std::move(tell);
    thread_ = std::thread(run, shared_);
}

Publisher::~Publisher() {
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->work.notify_one();
    const bool ended = shared_->changed.wait_for(lock, std::chrono::milliseconds(kExitWaitMs),
                                                 [this] { return shared_->done; });
    lock.unlock();
    // A thread still waiting on a broker that does not answer is left to end with the
    // program; what it uses is its own.
    if (ended)
        thread_.join();
    else
        thread_.detach();
}

void Publisher::status(const UnitIdentity& unit, const device::UnitReading& reading) {
    std::lock_guard lock(shared_->mutex);
    LatestStatus& latest = shared_->statuses[unit.serial];
    latest.unit = unit;
    latest.reading = reading;
    latest.sent = false;
    shared_->wake();
}

void Publisher::event(std::uint16_t serial, nlohmann::ordered_json event) {
    std::string payload = EventPayload(serial, event);
    std::lock_guard lock(shared_->mutex);
    if (shared_->events.size() >= kMostQueued) shared_->events.pop_front();
    shared_->events.push_back({serial, std::move(payload)});
    shared_->wake();
}

bool Publisher::drain(int waitMs) {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                                     [this] { return shared_->idle(); });
}

void Publisher::run(std::shared_ptr<Shared> shared) {
    Shared& s = *shared;
    const auto tellOnce = [&s](const std::string& state, const std::string& line) {
        if (state == s.trouble) return;
        s.trouble = state;
        if (s.tell && !line.empty()) s.tell(line);
    };
    const auto topic = [&s](std::uint16_t serial, const char* kind) {
        return s.prefix + "/" + std::to_string(serial) + "/" + kind;
    };
    std::unique_lock lock(s.mutex);
    // What comes during a rest waits for its end: at most ten rounds a second, so a unit whose
    // counts change at every tick costs the panel's thread no system call per tick.
    const auto rest = [&s, &lock](std::chrono::milliseconds length) {
        s.resting = true;
        s.work.wait_for(lock, length, [&s] { return s.stopping; });
        s.resting = false;
    };
    for (;;) {
        // Messages are sent as they come; without any, the link is looked after once a second
        // (the online flag goes out as soon as the broker answers).
        s.work.wait_for(lock, std::chrono::seconds(1), [&s] { return s.stopping || s.woken; });
        s.woken = false;
        if (s.stopping) break;
        s.busy = true;
        lock.unlock();
        bool anew = false;
        const std::string why = s.sink->ready(anew);
        lock.lock();
        if (!why.empty()) {
            tellOnce(why, "zq-control-panel: plant monitoring: " + why +
                              "; the panel goes on, its status is sent once the broker answers");
            s.busy = false;
            s.changed.notify_all();
            rest(kRetryRest);  // not a connection attempt at every tick of the panel
            continue;
        }
        tellOnce("", s.trouble.empty()
                         ? ""
                         : "zq-control-panel: plant monitoring: the broker answers again");
        std::deque<Event> events;
        events.swap(s.events);
        // Each unit's latest status not yet sent; after a new connection, every unit's again.
        std::vector<LatestStatus> statuses;
        for (auto& [serial, latest] : s.statuses) {
            if (latest.sent && !anew) continue;
            statuses.push_back(latest);
            latest.sent = true;
        }
        lock.unlock();
        if (anew) s.sink->publish(s.onlineTopic, "true", true);
        for (const Event& e : events) s.sink->publish(topic(e.serial, "event"), e.payload, false);
        for (const LatestStatus& latest : statuses) {
            nlohmann::ordered_json json = StatusJson(latest.unit, latest.reading);
            json["source"] = "panel";
            s.sink->publish(topic(latest.unit.serial, "status"), json.dump(), true);
        }
        lock.lock();
        s.busy = false;
        s.changed.notify_all();
        rest(kRest);
    }
    lock.unlock();
    s.sink->stop(kExitWaitMs / 2);
    lock.lock();
    s.done = true;
    s.changed.notify_all();
}

namespace {

class Mqtt final : public Sink {
  public:
    explicit Mqtt(const BrokerOptions& options) : link_(options), options_(options) {}

    std::string ready(bool& anew) override {
        if (!link_.started()) {
            const std::string why = link_.start(kConnectWaitMs);
            if (!link_.started()) return why;
        }
        anew = link_.takeConnected();
        if (link_.connected()) return {};
        return "broker " + options_.host + ":" + std::to_string(options_.port) + " does not answer";
    }
    bool publish(const std::string& topic, const std::string& payload, bool retain) override {
        return link_.publish(topic, payload, retain);
    }
    void stop(int waitMs) override { link_.stop(waitMs); }

  private:
    static constexpr int kConnectWaitMs = 2000;
    MqttLink link_;
    BrokerOptions options_;
};

}  // namespace

std::unique_ptr<Sink> MqttSink(const BrokerOptions& options) {
    return std::make_unique<Mqtt>(options);
}

}  // namespace plant
