#include "plant/publisher.h"

#include <chrono>

#include "plant/mqtt_link.h"
#include "plant/unit_events.h"

namespace plant {

struct Publisher::Shared {
    std::unique_ptr<Sink> sink;
    std::string onlineTopic;
    Tell tell;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Message> queue;
    std::map<std::uint16_t, Message> lastStatus;  // sent again after a new connection
    bool stopping = false, done = false, busy = false;
    std::string trouble;  // the state last told
};

Publisher::Publisher(std::unique_ptr<Sink> sink, PlantConfig config, Tell tell)
    : config_(std::move(config)), shared_(std::make_shared<Shared>()) {
    shared_->sink = std::move(sink);
    shared_->onlineTopic = config_.broker.willTopic;
    shared_->tell = std::move(tell);
    thread_ = std::thread(run, shared_);
}

Publisher::~Publisher() {
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->changed.notify_all();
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
    enqueue({config_.prefix + "/" + std::to_string(unit.serial) + "/status",
             {},
             true,
             unit.serial,
             std::make_pair(unit, reading)});
}

void Publisher::event(std::uint16_t serial, nlohmann::ordered_json event) {
    nlohmann::ordered_json message{{"serial", serial}, {"time", UtcNow()}};
    message.update(event);
    enqueue({config_.prefix + "/" + std::to_string(serial) + "/event", message.dump(), false, 0,
             std::nullopt});
}

void Publisher::enqueue(Message message) {
    std::lock_guard lock(shared_->mutex);
    if (message.statusOf != 0) shared_->lastStatus[message.statusOf] = message;
    if (shared_->queue.size() >= kMostQueued) shared_->queue.pop_front();
    shared_->queue.push_back(std::move(message));
    shared_->changed.notify_all();
}

bool Publisher::drain(int waitMs) {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                                     [this] { return shared_->queue.empty() && !shared_->busy; });
}

void Publisher::run(std::shared_ptr<Shared> shared) {
    Shared& s = *shared;
    const auto tellOnce = [&s](const std::string& state, const std::string& line) {
        if (state == s.trouble) return;
        s.trouble = state;
        if (s.tell && !line.empty()) s.tell(line);
    };
    std::unique_lock lock(s.mutex);
    for (;;) {
        // Messages are sent as they come; without any, the link is looked after once a second
        // (the online flag goes out as soon as the broker answers).
        s.changed.wait_for(lock, std::chrono::seconds(1),
                           [&s] { return s.stopping || !s.queue.empty(); });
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
            continue;
        }
        tellOnce("", s.trouble.empty()
                         ? ""
                         : "zq-control-panel: plant monitoring: the broker answers again");
        std::deque<Message> sending;
        if (anew) {
            sending.push_back({s.onlineTopic, "true", true, 0, std::nullopt});
            for (const auto& [serial, status] : s.lastStatus) sending.push_back(status);
            // The queued statuses are older than these, or the same.
            std::erase_if(s.queue, [](const Message& m) { return m.statusOf != 0; });
        }
        while (!s.queue.empty()) {
            sending.push_back(std::move(s.queue.front()));
            s.queue.pop_front();
        }
        lock.unlock();
        for (Message& m : sending) {
            if (m.reading) {
                nlohmann::ordered_json json = StatusJson(m.reading->first, m.reading->second);
                json["source"] = "panel";
                m.payload = json.dump();
            }
            s.sink->publish(m.topic, m.payload, m.retain);
        }
        lock.lock();
        s.busy = false;
        s.changed.notify_all();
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
