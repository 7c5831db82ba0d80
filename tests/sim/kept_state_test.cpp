// What the simulated units keep between programs: written and read back the same, one unit a
// line; a program reads and writes only its own units' lines and writes only what changed;
// what is forgotten; and the file under faults (not ours, a folder, a link, values no field
// takes, a program ended by a signal), each kept as it is and said.

#include "sim/model/kept_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/library/state_file.h"
#include "unit/temp_folder.h"

namespace {

namespace fs = std::filesystem;
// A fixed present time, in seconds, makes the ages of units exact. kDay is one day in seconds.
constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kDay = 24 * 3600;

// Spreads values across every field: negative delay and clock offset, the largest time 9999, and
// the first and last rampline rows, so a round trip tests signs and ends of ranges.
sim::KeptState someState() {
    sim::KeptState s;
    s.percent = {10, 20, 30, 100};
    s.irradiance = {0.25f, 1.5f, 2.0f, 0};
    s.power = {0.1f, 0.6f, 1.5f, 0};
    s.exposureTime = {1, 125, 9999, 50};
    s.countMode = 1;
    s.plcLogic = 1;
    s.plcDelay = -1234;
    s.headAssociation = 3;
    s.clockSetBy = -86400;
    s.rows[0] = {1, 50, 80.0f, 10, 1, 0, 0};
    s.rows[31] = {5, 0, 0, 0, 9, 2, 1};
    return s;
}

// Reads the whole file as bytes; a missing file gives an empty string.
std::string text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(KeptState, WrittenAndReadBackTheSameOneUnitALine) {
    sim::KeptStates states;
    states.set(7001, someState(), kNow);
    // 65535 is the largest serial a uint16_t holds. This unit is seen 5 s before now.
    states.set(65535, sim::KeptState{}, kNow - 5);
    sim::KeptStates read;
    std::string why;
    ASSERT_TRUE(read.read(states.text(), kNow, why)) << why;
    EXPECT_EQ(read.text(), states.text());
    EXPECT_EQ(read.state(7001, why), someState());
    EXPECT_EQ(read.seen(65535), kNow - 5);
    const std::string written = states.text();
    // Three header lines plus one line per unit.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 5);  // 3 + 2 units
}

TEST(KeptState, ATextOfTheFirstVersionIsReadWhole) {
    std::string row = "[0, 0, 0, 0, 0, 0, 0]";
    std::string rows = row;
    // 32 rampline rows of seven zeros, the layout of the first version.
    for (int r = 1; r < 32; ++r) rows += ", " + row;
    const std::string first =
        "zq700_sim_state: 1\nunits:\n  \"7001\":\n    percent: [10, 20, 30, 100]\n"
        "    irradiance: [0, 0, 0, 0]\n    power: [0, 0, 0, 0]\n    exposure_time: [1, 2, 3, 4]\n"
        "    count_mode: 1\n    plc_logic: 0\n    plc_delay: 5\n    head_association: 0\n"
        "    clock_set_by: 60\n    rampline: [" +
        rows + "]\n";
    sim::KeptStates read;
    std::string why;
    ASSERT_TRUE(read.read(first, kNow, why)) << why;
    const auto state = read.state(7001, why);
    ASSERT_TRUE(state) << why;
    EXPECT_EQ(state->exposureTime[3], 4);
    // A unit read from this text counts as seen at the reading time.
    EXPECT_EQ(read.seen(7001), kNow);
}

// A text that is not the simulator's is refused whole, with its line; a line whose values no
// field can take gives nothing for its unit (a clock set beyond a century would overflow the
// unit's clock).
TEST(KeptState, ATextNotOursIsRefusedAndAValueNoFieldTakesGivesNothing) {
    sim::KeptStates good;
    good.set(7001, someState(), kNow);
    // The header is the text before the first unit, so each bad case below keeps a valid start or
    // none.
    const std::string header = good.text().substr(0, good.text().find("  7001"));
    // Each text must be refused with its reason starting at the line given, and nothing may be
    // kept.
    for (const auto& [text, line] :
         std::vector<std::pair<std::string, std::string>>{{"units: [1, 2]\n", "line 1"},
                                                          {"\x01\xff{[", "line 1"},
                                                          {header + "  7001: oops\n", "line 4"},
                                                          {header + "plain: yaml\n", "line 4"}}) {
        sim::KeptStates read;
        std::string why;
        EXPECT_FALSE(read.read(text, kNow, why)) << text;
        EXPECT_EQ(why.rfind(line, 0), 0u) << why;
        EXPECT_EQ(read.size(), 0u);
    }
    // Each change leaves the text valid YAML but puts one value out of its field's range, for
    // example 40000 for a delay, above 32767. The read as a whole succeeds, but unit 7001 yields
    // nothing and the reason names it.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"clock_set_by: -86400", "clock_set_by: 9223372036854775000"},
             {"[1, 50,", "[1e300, 50,"},
             {"[1, 50,", "[-1, 50,"},
             {"plc_delay: -1234", "plc_delay: 40000"}}) {
        std::string changed = good.text();
        changed.replace(changed.find(from), from.size(), to);
        sim::KeptStates read;
        std::string why;
        ASSERT_TRUE(read.read(changed, kNow, why)) << to;
        EXPECT_FALSE(read.state(7001, why)) << to;
        EXPECT_NE(why.find("unit 7001"), std::string::npos) << why;
    }
}

TEST(KeptState, UnitsNotHeldFor90DaysAndBeyondThe256MostRecentAreForgotten) {
    sim::KeptStates states;
    // Serial n is seen n seconds ago, so 1 is the newest and 300 the oldest of these.
    for (std::uint16_t serial = 1; serial <= 300; ++serial)
        states.set(serial, sim::KeptState{}, kNow - serial);
    // Unit 1000 is past 90 days. Unit 1001 is within 90 days but older than the 256 newest, so the
    // count limit drops it.
    states.set(1000, sim::KeptState{}, kNow - 91 * kDay);
    states.set(1001, sim::KeptState{}, kNow - 89 * kDay);
    states.forgetOld(kNow);
    EXPECT_EQ(states.size(), sim::kMostKeptUnits);
    EXPECT_TRUE(states.has(1) && states.has(256));
    EXPECT_FALSE(states.has(257) || states.has(1000) || states.has(1001));
}

// ---------------------------------------------------------------- the file

class StateFileTest : public ::testing::Test {
  protected:
    sim::StateFile::Say say() {
        // Collects each line the file reports, so tests can count what was said.
        return [this](const std::string& line) { said.push_back(line); };
    }
    testing_support::TempFolder folder{"zq-state"};
    std::string path = folder.path() + "/units.yaml";
    std::vector<std::string> said;
};

// Another program's units are neither parsed nor rewritten: their lines stay byte for byte,
// and a unit let go unchanged writes nothing.
TEST_F(StateFileTest, AProgramWritesOnlyItsOwnUnitsAndOnlyWhenTheyChanged) {
    // 64 units of other programs, each seen half a day ago.
    sim::KeptStates others;
    for (std::uint16_t serial = 8001; serial <= 8064; ++serial)
        others.set(serial, someState(), kNow - kDay / 2);
    std::ofstream(path, std::ios::binary) << others.text();
    const std::string before = text(path);
    {
        sim::StateFile file(path, say(), kNow);
        ASSERT_TRUE(file.keeps());
        EXPECT_EQ(file.kept(8001), someState());
        file.take(7001, sim::KeptState{});
        // take, noteHeld and keep are called in this order: a unit is taken before it is kept.
        file.noteHeld();
        file.keep(7001, sim::KeptState{});  // unchanged
        EXPECT_EQ(text(path), before);
        file.keep(7001, someState());
    }
    sim::KeptStates after;
    std::string why;
    ASSERT_TRUE(after.read(text(path), kNow, why)) << why;
    EXPECT_EQ(after.size(), 65u);
    EXPECT_EQ(after.state(7001, why), someState());
    std::string withoutOwn = text(path);
    const auto own = withoutOwn.find("  7001:");
    // Removes the own unit's line with its newline; what is left must match the original bytes.
    withoutOwn.erase(own, withoutOwn.find('\n', own) + 1 - own);
    EXPECT_EQ(withoutOwn, before);
    EXPECT_TRUE(said.empty());
}

TEST_F(StateFileTest, AFileNotOursOrAFolderIsKeptAsItIsAndSaidOnce) {
    const std::string others = "# my own notes\nunits: [1, 2]\n";
    std::ofstream(path, std::ios::binary) << others;
    {
        // Writing is refused three times here, but the reason must be said only once.
        sim::StateFile file(path, say(), kNow);
        EXPECT_FALSE(file.keeps());
        file.take(7001, sim::KeptState{});
        file.keep(7001, someState());
        file.keep(7001, sim::KeptState{});
    }
    EXPECT_EQ(text(path), others);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("is not the simulator's state file (line 1"), std::string::npos)
        << said[0];

    said.clear();
    const std::string asFolder = folder.path() + "/folder.yaml";
    fs::create_directory(asFolder);
    {
        sim::StateFile file(asFolder, say(), kNow);
        EXPECT_FALSE(file.keeps());
        file.keep(7001, someState());
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("is a folder"), std::string::npos) << said[0];
    // The folder gets nothing written into it.
    EXPECT_TRUE(fs::is_empty(asFolder));
}

// A link left at the new file's name is never written through.
TEST_F(StateFileTest, ALinkLeftAtTheNewFilesNameIsNotWrittenThrough) {
    const std::string victim = folder.path() + "/victim.txt";
    std::ofstream(victim) << "mine\n";
    // The link sits at the name path + ".new". The test expects the target to stay unchanged while
    // the real path gains the unit.
    fs::create_symlink(victim, path + ".new");
    {
        sim::StateFile file(path, say(), kNow);
        file.take(7001, sim::KeptState{});
        file.keep(7001, someState());
    }
    EXPECT_EQ(text(victim), "mine\n");
    sim::KeptStates after;
    std::string why;
    ASSERT_TRUE(after.read(text(path), kNow, why)) << why;
    EXPECT_TRUE(after.has(7001));
}

// A unit's line refused for its values is said; the unit starts fresh.
TEST_F(StateFileTest, ALineWithAClockBeyondACenturyIsRefusedAndSaid) {
    sim::KeptState s = someState();
    // Starts from kFarthestClockSetBy so that the text holds that exact string, which is then
    // replaced by the largest int64_t.
    s.clockSetBy = sim::kFarthestClockSetBy;
    sim::KeptStates states;
    states.set(7001, s, kNow);
    std::string changed = states.text();
    const std::string from = "clock_set_by: " + std::to_string(sim::kFarthestClockSetBy);
    changed.replace(changed.find(from), from.size(), "clock_set_by: 9223372036854775807");
    std::ofstream(path, std::ios::binary) << changed;
    sim::StateFile file(path, say(), kNow);
    // The refused line leaves unit 7001 with nothing kept, and this is said once, naming the unit.
    EXPECT_FALSE(file.kept(7001));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("unit 7001"), std::string::npos) << said[0];
}

// A program ended by SIGTERM, its unit never let go, has kept what it set.
TEST_F(StateFileTest, AProgramEndedBySigtermKeepsWhatItSet) {
    // The host runs with its own state path and no socket or scenario, and is expected to end by
    // SIGTERM after setting 77 percent.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("ZQ700_SIM_STATE", path.c_str(), 1);
        ::setenv("ZQ700_SIM_SOCKET", "off", 1);
        ::unsetenv("ZQ700_SIM_SCENARIO");
        ::execl(ZQ_HOST, ZQ_HOST, "--set-then-term", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    sim::KeptStates after;
    std::string why;
    ASSERT_TRUE(after.read(text(path), kNow, why)) << why;
    const auto state = after.state(7001, why);
    ASSERT_TRUE(state) << why;
    EXPECT_EQ(state->percent, (std::array<std::uint16_t, 4>{77, 77, 77, 77}));
}

}  // namespace
