/*
 * These tests cover how the panel finds units, connects to one and disconnects, and what it does
 * when a unit goes missing. Each PanelTest runs against simulated units described by a scenario
 * string and records every library call in units.calls. Some fixtures replace one entry in
 * units.loader.exports with a wrapper or stub to bend a single answer. Tests usually call
 * units.clear() first, so the assertions that follow see only the calls made after it.
 */
#include "unit/panel_fixture.h"

namespace {

using namespace res;
using ::testing::ElementsAre;
using testing_support::PanelTest;

// Device 2 answers serial 0 (the simulated units take no such serial: a unit that reports
// one is the library's answer).
struct SerialZeroAtDeviceTwo {
    // The simulator's GetUnitSerialNumber, saved before the wrapper takes its place in the
    // exports; it is static so that the plain function serial can reach it.
    static inline decltype(&::GetUnitSerialNumber) real = nullptr;
    // Forwards to the saved entry, then overwrites the reported serial with 0, but only for device
    // index 2 and only when the call succeeded.
    static int serial(std::uint16_t dev, std::uint16_t* number) {
        const int result = real(dev, number);
        if (dev == 2 && result) *number = 0;
        return result;
    }
};

class UnitListScan : public PanelTest {
  protected:
    // Device 0 reports 5001, device 1 is inactive, device 2 reports 0 through the wrapper, and
    // device 3 reports 5003.
    UnitListScan()
        : PanelTest("devices: [{serial: 5001}, {active: false}, {serial: 5002}, {serial: 5003}]") {
        auto& exports = units.loader.exports;
        SerialZeroAtDeviceTwo::real =
            reinterpret_cast<decltype(&::GetUnitSerialNumber)>(exports["GetUnitSerialNumber"]);
        exports["GetUnitSerialNumber"] = reinterpret_cast<void*>(&SerialZeroAtDeviceTwo::serial);
    }
};

// Traced through the calls: device 0 is connected, read and disconnected; device 1 only gets
// DeviceActive; device 2 is connected and read, but with serial 0 it is never disconnected; device
// 3 goes like device 0.
TEST_F(UnitListScan, ListsPresentUnitsWithASerialInTheOrderFound) {
    EXPECT_THAT(w->comboStrings(IDC_UNIT_LIST), ElementsAre("SN: 5001", "SN: 5003"));
    EXPECT_EQ(w->comboSelection(IDC_UNIT_LIST), 0);
    // The unit with serial 0 is connected to but neither listed nor disconnected.
    EXPECT_THAT(units.calls,
                ElementsAre("GetNumDevicesConnected", "DeviceActive", "SendConnect",
                            "GetUnitSerialNumber", "SendDisConnect", "DeviceActive", "DeviceActive",
                            "SendConnect", "GetUnitSerialNumber", "DeviceActive", "SendConnect",
                            "GetUnitSerialNumber", "SendDisConnect"));
    // slotDevice maps a list position to the library's device index, so the skipped devices leave
    // list slot 1 pointing at device 3.
    EXPECT_EQ(panel.slotDevice[1], 3);
    connect(1);
    EXPECT_EQ(panel.connected, 1);
    EXPECT_EQ(panel.deviceIndex, 3);
}

class SixteenUnits : public PanelTest {
  protected:
    // Sixteen devices; only the last is given a serial, 9999.
    SixteenUnits()
        : PanelTest(
              "devices: [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {serial: "
              "9999}]") {}
};

// The fifteenth entry reads SN: 7015, and the sixteenth device's 9999 never appears.
TEST_F(SixteenUnits, TheListHoldsFifteen) {
    const auto entries = w->comboStrings(IDC_UNIT_LIST);
    ASSERT_EQ(entries.size(), 15u);
    EXPECT_EQ(entries.back(), "SN: 7015");
}

class EmptyList : public PanelTest {
  protected:
    // The scenario's only device is inactive, so the unit list stays empty.
    EmptyList() : PanelTest("devices: [{active: false}]") {}
};

// The clear drops the scan's calls, so the empty calls list shows that the click reached no
// library function.
TEST_F(EmptyList, ConnectDoesNothing) {
    units.clear();
    w->click(IDC_CONNECT);
    EXPECT_EQ(panel.connected, 0);
    EXPECT_EQ(text(IDC_CONNECT), "Connect");
    EXPECT_TRUE(units.calls.empty());
}

TEST_F(PanelTest, ConnectShowsTheUnitAndDisconnectBlanksThePanel) {
    connect();
    EXPECT_EQ(text(IDC_CONNECT), "DisConnect");
    EXPECT_FALSE(w->isEnabled(IDC_UNIT_LIST));
    EXPECT_TRUE(w->isChecked(IDC_HEAD_1));
    EXPECT_EQ(text(IDC_LED_HOURS), "1287");
    EXPECT_EQ(text(IDC_WAVELENGTH), "365");
    EXPECT_EQ(text(IDC_MAX_TEMPERATURE), "65");
    EXPECT_EQ(text(IDC_TEMPERATURE), "24");
    EXPECT_TRUE(w->isChecked(IDC_COUNT_DOWN));
    EXPECT_FALSE(w->isChecked(IDC_COUNT_UP));
    EXPECT_EQ(panel.softwareVersion, 101);
    // Head 1 shows irradiance with two decimals, head 2 shows power with three, and heads 3 and 4
    // show percent.
    const char* levels[] = {"1.25 W/cm²", "0.600 W", "75%", "40%"};
    const char* presets[] = {"5.0s", "10.0s", "2.5s", "30.0s"};
    const int sliders[] = {50, 39, 25, 60};  // 0.6f of 1.0 is a hair above 60 %
    for (int h = 0; h < kHeads; ++h) {
        EXPECT_EQ(text(IDC_LEVEL_1 + h), levels[h]);
        EXPECT_EQ(text(IDC_EXPOSURE_1 + h), presets[h]);
        EXPECT_EQ(w->trackbar(IDC_SLIDER_1 + h).position, sliders[h]);
    }
    EXPECT_EQ(text(IDC_CAL_MODE_1), "Irradiance");
    EXPECT_TRUE(w->isChecked(IDC_CAL_MODE_1));
    EXPECT_EQ(text(IDC_CAL_HOURS_1), "412hrs");
    EXPECT_EQ(text(IDC_CAL_MAX_1), "2.50 W/cm²");
    EXPECT_EQ(text(IDC_CAL_MODE_1 + 1), "Power");
    EXPECT_EQ(text(IDC_CAL_MAX_1 + 1), "1.000 W");
    EXPECT_EQ(text(IDC_CAL_MODE_1 + 2), "Percent");
    EXPECT_EQ(text(IDC_CAL_HOURS_1 + 2), "NA");
    EXPECT_EQ(text(IDC_CAL_MAX_1 + 2), "");
    EXPECT_EQ(text(IDC_HEAD_STATUS), "");  // the first tick fills it

    tick();
    EXPECT_EQ(text(IDC_HEAD_STATUS), "Connected");

    // A second click on the same button disconnects: every field is blanked and selectedHead and
    // logFileChoice go back to -1.
    w->click(IDC_CONNECT);
    EXPECT_EQ(text(IDC_CONNECT), "Connect");
    EXPECT_EQ(panel.connected, 0);
    EXPECT_TRUE(w->isEnabled(IDC_UNIT_LIST));
    for (int id = IDC_HEAD_1; id < IDC_HEAD_1 + kHeads; ++id) EXPECT_FALSE(w->isChecked(id));
    for (int id :
         {IDC_COUNT_UP, IDC_COUNT_DOWN, IDC_LOG_SYSTEM, IDC_LOG_CALIBRATION, IDC_LOG_SETTINGS})
        EXPECT_FALSE(w->isChecked(id));
    for (int id : {IDC_LED_HOURS, IDC_HEAD_STATUS, IDC_WAVELENGTH, IDC_TEMPERATURE,
                   IDC_MAX_TEMPERATURE, IDC_LOG_TEXT})
        EXPECT_EQ(text(id), "") << id;
    for (int h = 0; h < kHeads; ++h) {
        EXPECT_EQ(text(IDC_LEVEL_1 + h), "");
        EXPECT_EQ(text(IDC_EXPOSURE_1 + h), "");
        EXPECT_EQ(text(IDC_CAL_HOURS_1 + h), "");
        EXPECT_EQ(text(IDC_CAL_MAX_1 + h), "");
        // Once disconnected, every calibration mode label reads Percent, unchecked.
        EXPECT_EQ(text(IDC_CAL_MODE_1 + h), "Percent");
        EXPECT_FALSE(w->isChecked(IDC_CAL_MODE_1 + h));
    }
    EXPECT_EQ(panel.selectedHead, -1);
    EXPECT_EQ(panel.logFileChoice, -1);
}

TEST_F(PanelTest, ExitDisconnectsFirst) {
    connect();
    ASSERT_EQ(panel.connected, 1);
    // Clearing the calls here means the count of SendDisConnect covers only the exit.
    units.clear();
    w->click(platform::IDOK);
    EXPECT_TRUE(panel.ended());
    EXPECT_EQ(units.count("SendDisConnect"), 1u) << ::testing::PrintToString(units.calls);
}

TEST_F(PanelTest, AnUnpluggedUnitReturnsThePanelToIdleWithinOneTick) {
    connect();
    tick();
    units.event("unplug 0");
    // After the unplug, one tick makes two DeviceActive calls and returns the panel to idle
    // without showing any message box.
    EXPECT_THAT(callsOfNextTick(), ElementsAre("DeviceActive", "DeviceActive"));
    EXPECT_EQ(panel.connected, 0);
    EXPECT_EQ(text(IDC_CONNECT), "Connect");
    EXPECT_TRUE(platform.boxes().empty());
    EXPECT_TRUE(callsOfNextTick().empty());  // idle ticks do nothing
}

TEST_F(PanelTest, AUnitGoneBeforeConnectIsNotConnected) {
    // The unit is gone before Connect is clicked, so the panel stays unconnected.
    units.event("unplug 0");
    connect();
    EXPECT_EQ(panel.connected, 0);
    EXPECT_EQ(text(IDC_CONNECT), "Connect");
}

}  // namespace
