// The fault matrix: for every handler that talks to the unit, the unit vanishes (unplugged:
// DeviceActive 0, every later call failing) at each call the handler makes, in turn. Whatever
// the call, the panel goes on, leaves no window of its own open and no busy cursor showing,
// and the ticks that follow bring it to the not-connected state. Run under valgrind's
// memcheck as well (a CTest of its own), which reports any output the panel read although
// the failing call never wrote it.

#include <functional>

#include "unit/panel_fixture.h"
#include "unit/temp_folder.h"

namespace {

using namespace res;

// One panel against fresh simulated units, as the panel tests have it.
struct Session {
    testing_support::RecordingLibrary units{kScenario};
    platform::test::TestPlatform platform{units.loader};
    app::CZQControlPanelDlg panel{platform};
    platform::test::TestWindow* w = nullptr;
    testing_support::TempFolder scratch{"zq-fault-matrix"};
    const std::string& folder = scratch.path();

    static constexpr const char* kScenario =
        "devices: [{files: {ZQ7SET.CSV: [\"Setting,Value\", \"PLC Delay ms,250\"]}}]";

    Session() {
        units.follow(platform);
        platform.create(panel);
        w = platform.windowOf(panel);
        platform.setTempFolder(folder);
    }

    void tick(int n = 1) { platform.advance(100ull * n); }
    void connect() {
        w->selectCombo(IDC_UNIT_LIST, 0);
        w->click(IDC_CONNECT);
        tick();
    }
    void download() {
        platform.answerNextBox(platform::IDYES);
        w->click(IDC_LOG_SETTINGS);
    }
};

struct Handler {
    const char* name;
    std::function<void(Session&)> setUp;  // brings the panel to where the handler runs
    std::function<void(Session&)> act;    // the handler, as the operator starts it
};

void connected(Session& s) {
    s.connect();
}

const Handler kHandlers[] = {
    {"connect", [](Session&) {}, [](Session& s) { s.connect(); }},
    {"tick", connected, [](Session& s) { s.tick(); }},
    {"tick_while_lit",
     [](Session& s) {
         s.connect();
         s.w->click(IDC_ON_OFF_1);
         s.tick();
     },
     [](Session& s) { s.tick(); }},
    {"tick_with_head_error",
     [](Session& s) {
         s.connect();
         s.units.event("head-error 0 1 short-circuit");
     },
     [](Session& s) { s.tick(); }},
    {"tick_with_door_change",
     [](Session& s) {
         s.connect();
         s.units.event("door-lock 0");
     },
     [](Session& s) { s.tick(); }},
    {"tick_with_calibration_finished",
     [](Session& s) {
         s.connect();
         s.w->click(IDC_CAL_MODE_1 + 2);
         s.tick(29);
     },
     [](Session& s) { s.tick(2); }},
    {"level_entry", connected,
     [](Session& s) {
         s.w->type(IDC_LEVEL_1 + 2, "60");
         s.w->moveFocus(IDC_EXPOSURE_1);
     }},
    {"slider", connected, [](Session& s) { s.w->dragTrackbar(IDC_SLIDER_1 + 3, 30); }},
    {"exposure_entry", connected,
     [](Session& s) {
         s.w->type(IDC_EXPOSURE_1, "2.5");
         s.w->moveFocus(IDC_LEVEL_1);
     }},
    {"count_mode", connected, [](Session& s) { s.w->click(IDC_COUNT_UP); }},
    {"on_off", connected, [](Session& s) { s.w->click(IDC_ON_OFF_1 + 1); }},
    {"calibration_start", connected, [](Session& s) { s.w->click(IDC_CAL_MODE_1 + 2); }},
    {"calibration_clear", connected, [](Session& s) { s.w->click(IDC_CAL_CLEAR_1); }},
    {"clear_alarms", connected, [](Session& s) { s.w->click(IDC_CLEAR_ALARMS); }},
    {"download", connected, [](Session& s) { s.download(); }},
    {"save_file",
     [](Session& s) {
         s.connect();
         s.download();
     },
     [](Session& s) {
         s.platform.answerNextFolder(s.folder);
         s.w->click(IDC_SAVE_FILE);
     }},
    {"open_file",
     [](Session& s) {
         s.connect();
         s.download();
     },
     [](Session& s) { s.w->click(IDC_OPEN_FILE); }},
    {"rampline", connected,
     [](Session& s) {
         s.platform.answerNextDialog([](platform::test::TestWindow& editor) {
             editor.editCell(IDC_RAMPLINE_GRID, 0, 3, "7.5");
             editor.click(platform::IDOK);
         });
         s.w->click(IDC_RAMPLINE);
     }},
    {"settings", connected,
     [](Session& s) {
         s.platform.answerNextDialog([&s](platform::test::TestWindow& settings) {
             s.tick(12);  // the clock refreshed, the panel polling
             settings.pickComboItem(IDC_PLC_LOGIC, 1);
             settings.type(IDC_PLC_DELAY, "500");
             settings.click(IDC_SET_SYSTEM_TIME);
             settings.click(platform::IDOK);
         });
         s.w->click(IDC_SETTINGS);
     }},
    {"save_settings_in_unit", connected,
     [](Session& s) {
         s.platform.answerNextBox(platform::IDYES);
         s.w->click(IDC_SAVE_SETTINGS);
     }},
    {"save_settings_file", connected,
     [](Session& s) {
         s.platform.answerNextBox(platform::IDNO);
         s.platform.answerNextBox(platform::IDYES);
         s.platform.answerNextSaveFile(s.folder + "/Unit1");
         s.w->click(IDC_SAVE_SETTINGS);
     }},
};

void PrintTo(const Handler& handler, std::ostream* out) {
    *out << handler.name;
}

class FaultMatrix : public ::testing::TestWithParam<Handler> {};

TEST_P(FaultMatrix, TheUnitVanishingAtAnyCallEndsInTheNotConnectedState) {
    const Handler& handler = GetParam();
    std::size_t calls = 0;
    {
        Session s;
        handler.setUp(s);
        s.units.clear();
        handler.act(s);
        calls = s.units.calls.size();
        ASSERT_TRUE(s.panel.connected) << "the handler itself must keep the unit";
    }
    ASSERT_GT(calls, 0u) << "the handler makes no library call";
    for (std::size_t k = 0; k < calls; ++k) {
        SCOPED_TRACE("the unit vanishes at call " + std::to_string(k) + " of " +
                     std::to_string(calls));
        Session s;
        handler.setUp(s);
        s.units.clear();
        s.units.vanishAtCall = k;
        handler.act(s);
        s.tick(2);
        EXPECT_FALSE(s.panel.connected);
        EXPECT_EQ(s.w->text(IDC_CONNECT), "Connect");
        EXPECT_TRUE(s.w->isEnabled(IDC_UNIT_LIST));
        for (int id : {IDC_HEAD_STATUS, IDC_LED_HOURS, IDC_WAVELENGTH, IDC_TEMPERATURE})
            EXPECT_EQ(s.w->text(id), "") << id;
        EXPECT_EQ(s.platform.windowOfTemplate(129), nullptr);  // the download notice
        EXPECT_EQ(s.platform.windowOfTemplate(IDD_RAMPLINE), nullptr);
        EXPECT_EQ(s.platform.windowOfTemplate(IDD_SETTINGS), nullptr);
        EXPECT_EQ(s.platform.busyDepth(), 0);
        EXPECT_TRUE(s.w->timerRunning(app::kPollTimer));
    }
}

INSTANTIATE_TEST_SUITE_P(Handlers, FaultMatrix, ::testing::ValuesIn(kHandlers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
