/*
 * Tests the scenario reader, which turns YAML text into either a SimulationConfig or a
 * ScenarioError that names the file, the line and the problem. The first tests parse a well-formed
 * file and check what each key becomes. A table of malformed texts pins down the line and wording
 * of each refusal, and two texts that expand to too many nodes must be refused by the node budget.
 * A Simulation driven by a ManualClock shows that timeline events fire once the clock reaches
 * their times. loadScenarioFile is tried on paths that are not readable regular files and on the
 * example files, and makeCalibrationLog is checked for the spacing of its dates.
 */
#include "sim/scenario/scenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "sim/model/calendar.h"
#include "sim/model/sd_files.h"
#include "sim/scenario/node_budget.h"

namespace {

using ::testing::HasSubstr;

TEST(Scenario, AGoodFileDescribesUnitsAndATimeline) {
    const char* text = R"(devices:
  - serial: 4242
    software_version: 100
    count_mode: up
    card: false
    heads:
      - {wavelength: 405, calibrated: power, max_power: 3.5, exposure: 2.5}
      - {present: none}
    rampline:
      - {row: 2, head: R, repeat: 2}
  - active: false
events:
  - {at: 1.5, do: door-lock 0}
  - {at: 0.5, do: head-error 0 1 nvm}
)";
    // The second argument is the name that error messages carry; the result holds either the
    // config or the error, never both.
    const sim::ScenarioResult r = sim::parseScenario(text, "good.yaml");
    ASSERT_TRUE(std::holds_alternative<sim::SimulationConfig>(r))
        << std::get<sim::ScenarioError>(r).message();
    const auto& config = std::get<sim::SimulationConfig>(r);
    ASSERT_EQ(config.devices.size(), 2u);
    const sim::UnitConfig& u = config.devices[0].unit;
    EXPECT_EQ(u.serial, 4242);
    EXPECT_EQ(u.softwareVersion, 100);
    // count_mode: up is stored as 0, the same value the count-mode tests of the library use for
    // counting up.
    EXPECT_EQ(u.countMode, 0);
    EXPECT_FALSE(u.cardPresent);
    EXPECT_EQ(u.heads[0].wavelength, 405);
    EXPECT_EQ(u.heads[0].calibratedIn, sim::Quantity::Power);
    EXPECT_FLOAT_EQ(u.heads[0].maxPower, 3.5f);
    // exposure: 2.5 is kept as 25, ten times the written value.
    EXPECT_EQ(u.heads[0].exposureTime, 25);
    EXPECT_EQ(u.heads[1].presence, sim::Presence::NotPresent);
    EXPECT_EQ(u.heads[2].wavelength, 395);  // left out: the default unit's
    EXPECT_EQ(u.rampline[0].head, 0);       // a given program replaces the default one
    // row: 2 lands at index 1, so rows are numbered from 1, and head R is stored as 5, the value
    // the library reports for a Repeat row; row 1, not given, reads head 0.
    EXPECT_EQ(u.rampline[1].head, 5);
    EXPECT_FALSE(config.devices[1].active);
    // A device given only active: false still gets a whole unit, here with serial 7002.
    EXPECT_EQ(config.devices[1].unit.serial, 7002);
    ASSERT_EQ(config.timeline.size(), 2u);
    // The timeline keeps the file's order rather than sorting by time: entry 0 is the door-lock
    // written first, its 1.5 s read as 1500 ms.
    EXPECT_EQ(config.timeline[0].atMs, 1500);
    EXPECT_EQ(config.timeline[0].event.kind, sim::EventKind::DoorLock);
}

// The events are written out of time order, yet each fires only when the clock has passed its
// time.
TEST(Scenario, TheTimelineHappensAtItsTimes) {
    const auto r = sim::parseScenario(
        "events:\n  - {at: 2, do: unplug 2}\n  - {at: 1, do: door-lock 0}\n", "t");
    ASSERT_TRUE(std::holds_alternative<sim::SimulationConfig>(r));
    sim::ManualClock clock;
    sim::Simulation s(std::get<sim::SimulationConfig>(r), clock, 0);
    // At 0 ms neither event is due, so nothing has changed yet.
    s.advance();
    EXPECT_FALSE(s.unit(0)->doorLocked());
    clock.advance(1000);
    s.advance();
    EXPECT_TRUE(s.unit(0)->doorLocked());
    // At 1000 ms the door-lock has fired but the unplug, due at 2000 ms, has not.
    EXPECT_TRUE(s.active(2));
    clock.advance(1000);
    s.advance();
    EXPECT_FALSE(s.active(2));
}

// One row of the malformed table: the text, the line the error must name, counted from 1, and a
// piece of the problem text.
struct Malformed {
    const char* text;
    int line;
    const char* problem;
};

// Lets the test output name each case by its problem instead of dumping the struct's bytes.
void PrintTo(const Malformed& m, std::ostream* os) {
    *os << m.problem;
}

class MalformedScenario : public ::testing::TestWithParam<Malformed> {};

// Each case must fail, with the expected line, a problem containing the expected words, and a
// message that begins with "bad.yaml:<line>: ".
TEST_P(MalformedScenario, NamesFileLineAndProblem) {
    const sim::ScenarioResult r = sim::parseScenario(GetParam().text, "bad.yaml");
    ASSERT_TRUE(std::holds_alternative<sim::ScenarioError>(r));
    const auto& e = std::get<sim::ScenarioError>(r);
    EXPECT_EQ(e.line, GetParam().line);
    EXPECT_THAT(e.problem, HasSubstr(GetParam().problem));
    EXPECT_THAT(e.message(), HasSubstr("bad.yaml:" + std::to_string(GetParam().line) + ": "));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedScenario,
    ::testing::Values(
        Malformed{"devices:\n  - serial: [1, 2\n", 3, "end of sequence"},
        Malformed{"devices:\n  - serial: 70000\n", 2, "serial: 70000 is outside 1 to 65535"},
        Malformed{"devices:\n  - serial: abc\n", 2, "is not a number"},
        Malformed{"devices:\n  - seriall: 1\n", 2, "unknown key \"seriall\""},
        Malformed{"devices:\n  - heads:\n      - {calibrated: lumens}\n", 3,
                  "expected one of none, irradiance, power"},
        Malformed{"devices: []\n", 1, "1 to 64 devices"},
        Malformed{"devices:\n  - heads: [{}, {}, {}, {}, {}]\n", 2, "at most 4 heads"},
        Malformed{"devices:\n  - rampline:\n      - {row: 33}\n", 3, "row: 33 is outside"},
        Malformed{"events:\n  - {at: 1, do: door-lock}\n", 2, "takes 1 argument"},
        Malformed{"events:\n  - {at: 1, do: door-lock 9}\n", 2, "there is no device 9"},
        Malformed{"events:\n  - {do: card-out 0}\n", 2, "needs \"at\""},
        Malformed{"speed: 3\n", 1, "unknown key \"speed\""},
        Malformed{"devices:\n  - plc_delay: 1.5\n", 2, "not a whole number"},
        Malformed{"devices:\n  - calibration_log_records: 10001\n", 2, "is outside"},
        Malformed{"devices:\n  - serial: 0\n", 2, "serial: 0 is outside 1 to 65535"},
        Malformed{"devices:\n  - heads: [{max_temperature: 150.0001}]\n", 2,
                  "max_temperature: 150.0001 is outside 30 to 150"},
        Malformed{"devices:\n  - {? {a: 1} : 2}\n", 2, "a key is a word, not a list or a mapping"},
        Malformed{"devices:\n  - files: {? [a, b] : [x]}\n", 2,
                  "a key is a word, not a list or a mapping"},
        Malformed{"devices:\n  - files: {ZQ7-LOG.CSV: one line}\n", 2,
                  "files: ZQ7-LOG.CSV: expected a list of lines"},
        Malformed{"devices:\n  - files:\n      ZQ7-LOG.CSV:\n        - a\n        - [b]\n", 5,
                  "files: ZQ7-LOG.CSV: line 2 is a list or a mapping, not a text"},
        Malformed{"devices:\n  - heads: [{hours: {a: 1}}]\n", 2,
                  "hours: \"...\" is not a number"}));

// Small texts that stand for a great many nodes are refused before any node is built.
TEST(Scenario, NestedAliasesAndHugeListsAreRefusedBeforeTheyAreBuilt) {
    std::string laughs = "devices:\n  - &a0 {files: {A: [x, x, x, x, x, x, x, x, x, x]}}\n";
    for (int i = 1; i <= 12; ++i) {
        laughs += "  - &a" + std::to_string(i) + " {rampline: [";
        for (int k = 0; k < 10; ++k) laughs += (k ? ", *a" : "*a") + std::to_string(i - 1);
        laughs += "]}\n";
    }
    std::string devices = "devices: [{}";
    for (std::size_t i = 0; i < sim::kMostScenarioNodes; ++i) devices += ", {}";
    devices += "]\n";
    // The expected line is where the count first goes over the budget, not where the document
    // ends.
    for (const auto& [text, line] : {std::pair{laughs, 6}, std::pair{devices, 1}}) {
        const auto r = sim::parseScenario(text, "big.yaml");
        ASSERT_TRUE(std::holds_alternative<sim::ScenarioError>(r));
        const auto& error = std::get<sim::ScenarioError>(r);
        EXPECT_EQ(error.line, line);
        EXPECT_THAT(error.message(), HasSubstr("more than 100000 nodes"));
    }
    // Aliases of small nodes within the budget are read as usual.
    const auto r = sim::parseScenario("devices:\n  - &unit {serial: 7100}\n  - *unit\n  - *unit\n",
                                      "small.yaml");
    // Three devices built from one anchor show that an alias still counts as a copy of its node.
    ASSERT_TRUE(std::holds_alternative<sim::SimulationConfig>(r))
        << std::get<sim::ScenarioError>(r).message();
    EXPECT_EQ(std::get<sim::SimulationConfig>(r).devices.size(), 3u);
}

TEST(Scenario, TheLongestCalibrationLogHasItsDatesThreeDaysApart) {
    sim::UnitConfig unit;
    unit.calibrationLogRecords = sim::kMostCalibrationLogRecords;
    const std::time_t until = 1457341500;  // 2016-03-07 09:05
    // The log holds a header line and one line per record.
    const auto lines = sim::makeCalibrationLog(unit, until);
    ASSERT_EQ(lines.size(), 1u + sim::kMostCalibrationLogRecords);
    // The test takes record k, on line k, to fall at first + (k−1)×3 days. With 10000 records the
    // last is first + 9999×3 days, which is until − 4 days, as the last check expects.
    const std::time_t first = until - 86400 - std::time_t{10000} * 3 * 86400;
    EXPECT_EQ(lines[1].substr(0, 10), sim::formatDate(first));
    EXPECT_EQ(lines[9000].substr(0, 10), sim::formatDate(first + std::time_t{8999} * 3 * 86400));
    EXPECT_EQ(lines.back().substr(0, 10), sim::formatDate(until - 4 * 86400));
}

// Paths that are not a readable scenario file: each says why, with no line number, and none
// blocks or reads without end.
TEST(Scenario, APathThatIsNotAReadableFileSaysWhy) {
    // mkdtemp replaces the XXXXXX with a unique name and makes the folder, so parallel runs do not
    // collide.
    char pattern[] = "/tmp/zq-scenario-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // Opening a FIFO for reading waits for a writer, so the loader must refuse it by its type
    // before it reads.
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
    // One byte more than kLargestScenarioFile, the smallest file that must be refused for size.
    std::ofstream(folder + "/large.yaml") << std::string(sim::kLargestScenarioFile + 1, '#');
    // /dev/zero is a character device that never reaches its end, so a reader must refuse it by
    // type rather than read it to the end.
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/scenario.yaml",
         "/nonexistent/scenario.yaml: cannot be read: No such file or directory"},
        {folder, folder + ": is not a regular file"},
        {folder + "/fifo", folder + "/fifo: is not a regular file"},
        {"/dev/zero", "/dev/zero: is not a regular file"},
        {folder + "/large.yaml", folder + "/large.yaml: is larger than 1 MiB"},
    };
    for (const auto& [path, message] : cases) {
        const auto r = sim::loadScenarioFile(path);
        ASSERT_TRUE(std::holds_alternative<sim::ScenarioError>(r)) << path;
        // These messages are "path: reason" with no line number, since no text was parsed.
        EXPECT_EQ(std::get<sim::ScenarioError>(r).message(), message);
    }
    // Removes the folder with the FIFO and the large file once every case has run.
    std::system(("rm -rf " + folder).c_str());
}

}  // namespace

namespace {

TEST(Scenario, TheShippedExamplesAreWellFormed) {
    for (const char* name :
         {"door-and-errors.yaml", "sixteen-units.yaml", "unplug-and-calibration-failure.yaml"}) {
        // ZQ_SCENARIO_DIR is supplied by the build, so the examples are read from where they are
        // kept.
        const auto r = sim::loadScenarioFile(std::string(ZQ_SCENARIO_DIR) + "/" + name);
        EXPECT_TRUE(std::holds_alternative<sim::SimulationConfig>(r))
            << std::get<sim::ScenarioError>(r).message();
    }
}

}  // namespace
