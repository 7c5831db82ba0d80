// The plant's view from the panel: the configuration the plant's IT writes, and what the
// panel publishes of its unit from what it already knows, with not one library call more.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "plant/plant_config.h"
#include "unit/panel_fixture.h"

namespace {

using ::testing::HasSubstr;
using testing_support::SentMessage;

std::optional<std::string> noFile(const std::string&) {
    return std::nullopt;
}

TEST(PlantConfig, KeysAsTheMonitorsOptionsAndAWrongLineNamed) {
    std::string problem;
    const auto config = plant::ReadPlantConfig(
        "# the plant's broker\n\nbroker = mqtts://broker.plant\ntopic_prefix = line3 # ok\n"
        "username = zq\npassword_file = /etc/zq/pass\n",
        "zq-control-panel-pc", problem,
        [](const std::string& path) { return std::optional<std::string>("secret:" + path); });
    ASSERT_TRUE(config) << problem;
    EXPECT_EQ(config->broker.host, "broker.plant");
    EXPECT_EQ(config->broker.port, 8883);
    EXPECT_TRUE(config->broker.tls);
    EXPECT_EQ(config->broker.password, "secret:/etc/zq/pass");
    EXPECT_EQ(config->broker.willTopic, "line3/zq-control-panel-pc/online");

    EXPECT_FALSE(plant::ReadPlantConfig("# broker = mqtt://x\n", "pc", problem, noFile));
    for (const auto& [text, said] : std::vector<std::pair<std::string, std::string>>{
             {"broker = http://x\n", "line 1: broker: \"http://x\" is not mqtt://"},
             {"broker = mqtt://x\nport 1883\n", "line 2: \"key = value\" expected"},
             {"broker = mqtt://x\nbrokr = mqtt://y\n", "line 2: \"brokr\" is no key"},
             {"broker = mqtt://x:99999\n", "line 1: broker: \"99999\" is no port"},
             {"broker = mqtt://x\npassword_file = /p\n", "password_file needs username"},
             {"broker = mqtt://x\nusername = u\npassword_file = /p\n", "/p cannot be read"}}) {
        problem.clear();
        EXPECT_FALSE(plant::ReadPlantConfig(text, "pc", problem, noFile)) << text;
        EXPECT_THAT(problem, HasSubstr(said)) << text;
    }
}

// A broker that takes nothing until it is let go (a slow or frozen one), then records.
class HeldSink final : public plant::Sink {
  public:
    explicit HeldSink(std::shared_ptr<testing_support::SentMessages> sent)
        : recording_(std::move(sent)) {}
    std::string ready(bool& anew) override {
        std::unique_lock lock(mutex_);
        ++asked_;
        asked.notify_all();
        let.wait(lock, [this] { return letGo_; });
        return recording_.ready(anew);
    }
    bool publish(const std::string& topic, const std::string& payload, bool retain) override {
        return recording_.publish(topic, payload, retain);
    }
    void stop(int waitMs) override { recording_.stop(waitMs); }
    void waitUntilAsked() {
        std::unique_lock lock(mutex_);
        asked.wait(lock, [this] { return asked_ > 0; });
    }
    void letGo() {
        std::lock_guard lock(mutex_);
        letGo_ = true;
        let.notify_all();
    }

  private:
    testing_support::RecordingSink recording_;
    std::mutex mutex_;
    std::condition_variable asked, let;
    int asked_ = 0;
    bool letGo_ = false;
};

// While the broker takes nothing, the panel hands over without waiting: of a unit's statuses
// only the latest is kept, of its events the newest kMostQueued; once the broker answers,
// they go (events first, then each unit's latest status).
TEST(Publisher, ABrokerThatTakesNothingKeepsTheLatestStatusAndTheNewestEvents) {
    auto sent = std::make_shared<testing_support::SentMessages>();
    auto sink = std::make_unique<HeldSink>(sent);
    HeldSink& held = *sink;
    plant::PlantConfig config;
    config.broker.willTopic = "zq700/pc/online";
    plant::Publisher publisher(std::move(sink), config, nullptr);
    device::UnitReading reading;
    publisher.status({0, 7001, 101}, reading);
    held.waitUntilAsked();  // the publishing thread is now held by the broker
    const std::size_t events = plant::Publisher::kMostQueued + 10;
    for (std::uint16_t count = 1; count <= 1000; ++count) {
        reading.ledHours[0] = count;
        publisher.status({0, 7001, 101}, reading);
        if (count <= events) publisher.event(7001, {{"event", "n" + std::to_string(count)}});
    }
    publisher.status({2, 7002, 100}, reading);
    held.letGo();
    ASSERT_TRUE(publisher.drain(10000));
    const std::vector<SentMessage> messages = sent->taken();
    ASSERT_EQ(messages.size(), 1 + plant::Publisher::kMostQueued + 2);
    EXPECT_EQ(messages[0].topic, "zq700/pc/online");
    EXPECT_EQ(nlohmann::json::parse(messages[1].payload)["event"], "n11");
    EXPECT_EQ(nlohmann::json::parse(messages[plant::Publisher::kMostQueued].payload)["event"],
              "n" + std::to_string(events));
    const auto status7001 = nlohmann::json::parse(messages[messages.size() - 2].payload);
    EXPECT_EQ(status7001["serial"], 7001);
    EXPECT_EQ(status7001["heads"][0]["led_hours"], 1000);
    EXPECT_EQ(messages.back().topic, "zq700/7002/status");
}

// A broker that comes back (its retained messages possibly lost with it) is told again that
// the program is online and each unit's latest status, without a new status handed over.
TEST(Publisher, AfterEachNewConnectionOnlineAndTheLatestStatusGoAgain) {
    auto sent = std::make_shared<testing_support::SentMessages>();
    auto sink = std::make_unique<testing_support::RecordingSink>(sent);
    testing_support::RecordingSink& broker = *sink;
    plant::PlantConfig config;
    config.broker.willTopic = "zq700/pc/online";
    plant::Publisher publisher(std::move(sink), config, nullptr);
    publisher.status({0, 7001, 101}, device::UnitReading{});
    ASSERT_TRUE(publisher.drain(10000));
    broker.reconnect();
    publisher.event(7001, {{"event", "door_locked"}});
    ASSERT_TRUE(publisher.drain(10000));
    std::vector<std::string> topics;
    for (const SentMessage& m : sent->taken()) topics.push_back(m.topic);
    EXPECT_EQ(topics,
              (std::vector<std::string>{"zq700/pc/online", "zq700/7001/status", "zq700/pc/online",
                                        "zq700/7001/event", "zq700/7001/status"}));
}

class PanelPublication : public testing_support::PanelTest {
  protected:
    std::vector<SentMessage> sent() {
        EXPECT_TRUE(panel.plant->drain(10000));
        return published->taken();
    }
    static std::vector<nlohmann::json> on(const std::vector<SentMessage>& messages,
                                          const std::string& topic) {
        std::vector<nlohmann::json> found;
        for (const SentMessage& m : messages)
            if (m.topic == topic) found.push_back(nlohmann::json::parse(m.payload));
        return found;
    }
};

// The unit's status at connection and when it changes, its events, its leaving: as the
// monitor publishes them, marked as the panel's, from what the panel read anyway.
TEST_F(PanelPublication, TheConnectedUnitIsPublishedFromWhatThePanelReads) {
    connect();
    tick();
    std::vector<SentMessage> messages = sent();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().topic, "zq700/panel-test/online");
    EXPECT_EQ(messages.front().payload, "true");
    const auto statuses = on(messages, "zq700/7001/status");
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back()["source"], "panel");
    EXPECT_EQ(statuses.back()["serial"], 7001);
    EXPECT_EQ(statuses.back()["heads"][0]["level"], 1.25);

    // (The polling tests, publishing on, pin the tick's calls.)
    units.event("door-lock 0");
    tick();
    const auto events = on(sent(), "zq700/7001/event");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["event"], "door_locked");

    w->click(res::IDC_CONNECT);  // the operator disconnects
    EXPECT_EQ(on(sent(), "zq700/7001/event").back()["event"], "disconnected");
    connect();
    tick();
    units.event("unplug 0");
    tick();
    EXPECT_EQ(on(sent(), "zq700/7001/event").back()["event"], "unit_gone");
}

}  // namespace
