/*
 * These tests cover readTenths, which turns typed exposure text into tenths of a second, and the
 * panel's exposure controls. Time edits are taken on focus loss, the count up/down radios switch
 * the count mode, and the on/off buttons send all four heads at once. The last fixture replaces
 * GetCountMode with a stub that reports a mode neither radio stands for.
 */
#include "core/rules/number_reading.h"
#include "unit/panel_fixture.h"

namespace {

using namespace res;
using ::testing::ElementsAre;
using testing_support::PanelTest;

TEST(ReadTenths, IsExactOnTheDecimalText) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> tenths;
    };
    // From the cases: a leading number is read, with leading space, a sign, an exponent or hex
    // allowed ("0x10" is 16 s, so 160), and trailing text ignored. The number is truncated, not
    // rounded, to tenths (2.37 gives 23, 999.95 gives 9999). Only 1 to 9999 tenths are accepted,
    // so 0.05, 1000, inf, nan and overflow give nothing.
    const Case cases[] = {
        {"2.3", 23},
        {"0.1", 1},
        {"999.9", 9999},
        {"2.37", 23},
        {"0.7", 7},
        {"5.0s", 50},
        {" 12", 120},
        {"1e2", 1000},
        {"0.99999", 9},
        {"+3.5", 35},
        {"1000", {}},
        {"7000", {}},
        {"0", {}},
        {"0.05", {}},
        {"-1", {}},
        {"-0.05", {}},
        {"", {}},
        {"abc", {}},
        {"s5", {}},
        {"1e999999999999", {}},
        {"99999999999999999999999999", {}},
        {"1e-999999", {}},
        {"0x10", 160},
        {"inf", {}},
        {"nan", {}},
        {"999.95", 9999},
        {"0000000000000000001.5", 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panel::readTenths(c.text), c.tenths) << '"' << c.text << '"';
}

using Exposures = testing_support::ConnectedPanelTest;

// Head 1 is lit, so its edit is skipped. On one focus loss, the valid times of heads 2 and 4 go
// out in a single SetExposureTimes, and head 3's out-of-range 1000 s is put back to its preset.
TEST_F(Exposures, OneFocusLossSendsEveryValidNewTimeAndRestoresTheRest) {
    w->click(IDC_ON_OFF_1);  // head #1 lit: its edit is not an entry
    tick();
    w->type(IDC_EXPOSURE_1 + 1, "2.3");
    w->type(IDC_EXPOSURE_1 + 2, "1000");
    w->type(IDC_EXPOSURE_1 + 3, "0.1");
    units.clear();
    w->moveFocus(IDC_CONNECT);
    EXPECT_EQ(units.count("SetExposureTimes"), 1u);
    EXPECT_EQ(panel.exposureTime[0], 50);
    EXPECT_EQ(panel.exposureTime[1], 23);
    EXPECT_EQ(panel.exposureTime[2], 25);
    EXPECT_EQ(text(IDC_EXPOSURE_1 + 2), "2.5s");  // restored
    EXPECT_EQ(panel.exposureTime[3], 1);
    EXPECT_EQ(text(IDC_EXPOSURE_1 + 3), "0.1");  // kept as typed

    units.clear();
    w->moveFocus(IDC_EXPOSURE_1 + 1);
    w->moveFocus(IDC_CONNECT);
    EXPECT_EQ(units.count("SetExposureTimes"), 0u);  // nothing new
}

// Count up (countMode 0) shows 0.0s on every head; count down sends SetCountMode and then re-reads
// the presets with GetExposureTimes.
TEST_F(Exposures, CountUpShowsZeroAndCountDownRereadsThePresets) {
    w->click(IDC_COUNT_UP);
    EXPECT_EQ(panel.countMode, 0);
    for (int h = 0; h < kHeads; ++h) EXPECT_EQ(text(IDC_EXPOSURE_1 + h), "0.0s");
    units.clear();
    w->click(IDC_COUNT_DOWN);
    EXPECT_THAT(units.calls, ElementsAre("SetCountMode", "GetExposureTimes"));
    EXPECT_EQ(text(IDC_EXPOSURE_1 + 3), "30.0s");
    tick(2);  // the sub-cycle reads the unit's mode back
    EXPECT_TRUE(w->isChecked(IDC_COUNT_DOWN));
    EXPECT_FALSE(w->isChecked(IDC_COUNT_UP));
}

// After heads 1 and 3, then head 2, are switched on, the low bit of status.head reads 1, 1, 1, 0;
// switching head 1 off leaves head 2 lit.
TEST_F(Exposures, OnOffSendsTheStatesOfAllFourButtons) {
    w->click(IDC_ON_OFF_1);
    w->click(IDC_ON_OFF_1 + 2);
    tick();
    w->click(IDC_ON_OFF_1 + 1);
    EXPECT_EQ(text(IDC_ON_OFF_1 + 1), "On");
    tick();
    const std::uint16_t lit[] = {1, 1, 1, 0};
    for (int h = 0; h < kHeads; ++h) EXPECT_EQ(panel.status.head[h] & 1, lit[h]) << h;
    w->click(IDC_ON_OFF_1);
    tick();
    EXPECT_EQ(panel.status.head[0] & 1, 0);
    EXPECT_EQ(panel.status.head[1] & 1, 1);
}

// Without a connection, each control goes back to its blank or unchecked state and no library call
// is made.
TEST_F(PanelTest, WithoutAConnectionExposureControlsResetAndSendNothing) {
    units.clear();
    w->click(IDC_ON_OFF_1 + 1);
    w->click(IDC_COUNT_DOWN);
    w->type(IDC_EXPOSURE_1, "5");
    w->moveFocus(IDC_CONNECT);
    EXPECT_FALSE(w->isChecked(IDC_ON_OFF_1 + 1));
    EXPECT_EQ(text(IDC_ON_OFF_1 + 1), "Off");
    EXPECT_FALSE(w->isChecked(IDC_COUNT_DOWN));
    EXPECT_EQ(text(IDC_EXPOSURE_1), "");
    EXPECT_TRUE(units.calls.empty());
}

}  // namespace

namespace {

// The stub reports success with mode 2.
int unknownCountMode(std::uint16_t, std::uint8_t* mode) {
    *mode = 2;
    return 1;
}

class UnknownCountMode : public testing_support::PanelTest {
  protected:
    UnknownCountMode() {
        units.loader.exports["GetCountMode"] = reinterpret_cast<void*>(&unknownCountMode);
    }
};

TEST_F(UnknownCountMode, ChecksNeitherRadioAndShowsThePresets) {
    connect();
    tick(2);  // the sub-cycle reads the mode again
    // With an unknown mode, countModeChoice is -1, neither radio is checked, and the presets are
    // shown.
    EXPECT_EQ(panel.countModeChoice, -1);
    EXPECT_FALSE(w->isChecked(res::IDC_COUNT_UP));
    EXPECT_FALSE(w->isChecked(res::IDC_COUNT_DOWN));
    EXPECT_EQ(w->text(res::IDC_EXPOSURE_1), "5.0s");
}

}  // namespace
