#pragma once
// The panel's publication to the plant's broker, off the panel's thread: the panel hands over
// what it already knows (its unit's status, the events between two readings) and never
// waits. A thread of its own takes it to a sink: of a unit's status only the latest handed
// over is kept (one that the broker is too slow for is replaced, not queued), events wait in
// a small bounded queue (the oldest dropped when the broker is slow or gone); after each new
// connection the sink says the program is online and the last status of each unit goes again.
// Trouble is told once per change of state through `tell` (standard error), never in the operator's
// way.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "plant/plant_config.h"
#include "plant/status_report.h"

namespace plant {

// Where the messages go: the broker (MqttSink), or a test's record.
class Sink {
  public:
    virtual ~Sink() = default;
    // Connected and ready to take messages; may try to connect (bounded in time). A
    // connection new since the last call sets `anew`. Empty, or why it is not ready.
    virtual std::string ready(bool& anew) = 0;
    virtual bool publish(const std::string& topic, const std::string& payload, bool retain) = 0;
    // The goodbye: "false" on the online topic, waited for at most `waitMs`.
    virtual void stop(int waitMs) = 0;
};

class Publisher {
  public:
    using Tell = std::function<void(const std::string& line)>;
    static constexpr std::size_t kMostQueued = 64;  // events waiting for the broker
    static constexpr int kExitWaitMs = 1000;

    Publisher(std::unique_ptr<Sink> sink, PlantConfig config, Tell tell);
    // Waits at most kExitWaitMs for the goodbye; a broker that does not answer is left.
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    void status(const UnitIdentity& unit, const device::UnitReading& reading);
    void event(std::uint16_t serial, nlohmann::ordered_json event);
    // Until everything handed over has gone to the sink, at most `waitMs`; whether it has.
    bool drain(int waitMs);

  private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// The plant's broker through libmosquitto.
std::unique_ptr<Sink> MqttSink(const BrokerOptions& options);

}  // namespace plant
