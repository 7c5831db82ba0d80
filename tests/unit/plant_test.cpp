// The plant's view from the panel: the configuration the plant's IT writes, and what the
// panel publishes of its unit from what it already knows, with not one library call more.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
