// What the simulated units keep between programs: written and read back the same; a file
// that is not one of ours, or holds values no field can take, gives nothing.

#include "sim/model/kept_state.h"

#include <gtest/gtest.h>

namespace {

sim::KeptStates someStates() {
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
    return {{7001, s}, {65535, sim::KeptState{}}};
}

TEST(KeptState, WrittenAndReadBackTheSame) {
    const std::string text = sim::keptStatesText(someStates());
    const sim::KeptStates read = sim::parseKeptStates(text);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(sim::keptStatesText(read), text);
    EXPECT_EQ(read.at(7001).plcDelay, -1234);
    EXPECT_EQ(read.at(7001).rows[31].head, 5);
}

TEST(KeptState, AFileNotOursOrWithValuesNoFieldTakesGivesNothing) {
    const std::string good = sim::keptStatesText(someStates());
    std::string huge = good;
    huge.replace(huge.find("[1, 50,"), 7, "[1e300, 50,");
    std::string negative = good;
    negative.replace(negative.find("[1, 50,"), 7, "[-1, 50,");
    for (const std::string& text : {std::string("units: [1, 2]"), std::string("zq700_sim_state: 2"),
                                    std::string("\x01\xff{["), huge, negative})
        EXPECT_TRUE(sim::parseKeptStates(text).empty()) << text.substr(0, 40);
}

}  // namespace
