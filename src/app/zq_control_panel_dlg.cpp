/*
 * Builds the main panel and runs its start-up and shutdown. The constructor routes each control's
 * events, by id range, to the handlers. OnInitDialog loads the device library, clears the unit
 * slots and per-head values, sets up sliders and tooltips, lists the units and starts the 100 ms
 * polling timer. The destructor frees the library. Key and close handling keep the panel open
 * until OnOK, which calls OnConnect first while a unit is connected.
 */
#include "app/zq_control_panel_dlg.h"

#include <cstdio>

#include "app/about_dlg.h"
#include "res/resources.h"

namespace app {

using namespace res;

CZQControlPanelDlg::CZQControlPanelDlg(platform::Platform& platform)
    : Dialog(platform, mainPanelTemplate()), icon(&applicationIcon()) {
    onClicked(IDC_CONNECT, IDC_CONNECT, [this](int) { OnConnect(); });
    // Each per-head range spans kHeads consecutive ids starting at the first head's control, so
    // the resource ids of a group must stay contiguous or a head's control gets no handler.
    onClicked(IDC_HEAD_1, IDC_HEAD_1 + kHeads - 1, [this](int) { OnHeadRadio(); });
    // Handlers that must know which head's control fired take the id; the rest ignore it.
    onClicked(IDC_CAL_MODE_1, IDC_CAL_MODE_1 + kHeads - 1,
              [this](int id) { OnCalibrationModeBox(id); });
    onReleased(IDC_SLIDER_1, IDC_SLIDER_1 + kHeads - 1, [this](int) { OnSliderReleased(); });
    onKillFocus(IDC_LEVEL_1, IDC_LEVEL_1 + kHeads - 1, [this](int) { OnIntensityKillFocus(); });
    onKillFocus(IDC_EXPOSURE_1, IDC_EXPOSURE_1 + kHeads - 1,
                [this](int) { OnExposureKillFocus(); });
    // These two-ended ranges route any id lying between the ends too, not only the two named
    // controls.
    onClicked(IDC_COUNT_UP, IDC_COUNT_DOWN, [this](int) { OnCountMode(); });
    onClicked(IDC_ON_OFF_1, IDC_ON_OFF_1 + kHeads - 1, [this](int) { OnOnOffButton(); });
    onClicked(IDC_LOG_SYSTEM, IDC_LOG_SETTINGS, [this](int) { OnLogFileRadio(); });
    onClicked(IDC_CAL_CLEAR_1, IDC_CAL_CLEAR_1 + kHeads - 1,
              [this](int id) { OnClearCalibration(id); });
    onClicked(IDC_CLEAR_ALARMS, IDC_CLEAR_ALARMS, [this](int) { OnClearAlarms(); });
    onClicked(IDC_SAVE_FILE, IDC_SAVE_FILE, [this](int) { OnSaveFile(); });
    onClicked(IDC_OPEN_FILE, IDC_OPEN_FILE, [this](int) { OnOpenFile(); });
    onClicked(IDC_RAMPLINE, IDC_RAMPLINE, [this](int) { OnRampline(); });
    onClicked(IDC_SETTINGS, IDC_SETTINGS, [this](int) { OnSettings(); });
    onClicked(IDC_SAVE_SETTINGS, IDC_SAVE_SETTINGS, [this](int) { OnSaveSettings(); });
}

void CZQControlPanelDlg::showMessage(const std::string& text, const std::string& caption) {
    platform().messageBox(this, text, caption, platform::MessageBoxButtons::Ok);
}

// A library that loaded but then failed its version or binding check is still held in
// `library.module` and is unloaded here as well.
CZQControlPanelDlg::~CZQControlPanelDlg() {
    device::FreeDeviceLibrary(library, platform().moduleLoader());
    toolTip.reset();
}

void CZQControlPanelDlg::DoDataExchange(platform::DataExchange& dx) {
    // Each radio group is bound by its first control to an index, which starts at -1 as the header
    // sets it.
    dx.radio(IDC_HEAD_1, selectedHead);
    dx.radio(IDC_COUNT_UP, countModeChoice);
    dx.radio(IDC_LOG_SYSTEM, logFileChoice);
}

bool CZQControlPanelDlg::OnInitDialog() {
    Dialog::OnInitDialog();

    if (ui().hasSystemMenu()) {
        const std::string about = loadString(IDS_ABOUTBOX);
        // An empty resource string leaves the system menu without an About item.
        if (!about.empty()) ui().appendSystemMenuItem(kAboutCommand, about);
    }
    ui().setIcon(*icon);

    // The failure message has already been shown by then; the dialog ends with IDCANCEL and
    // returns before any slot, tooltip or timer is set up.
    if (!LoadDeviceLibrary()) {
        EndDialog(platform::IDCANCEL);
        return true;
    }
    // Plant publishing starts once the library is bound and before any unit is listed.
    StartPlantPublishing();

    connected = 0;
    for (int k = 0; k < kUnitSlots; ++k) {
        slotUsed[k] = 0;
        // 255 marks a slot with no device; RefreshUnitList fills slots from 0 as it finds units
        // with a serial.
        slotDevice[k] = 255;
        slotSerial[k] = 0;
    }
    for (int k = 0; k < kHeads; ++k) {
        // Each slider runs 0 to 100 with a tick every 10, so 11 tick positions.
        ui().setTrackbarRange(IDC_SLIDER_1 + k, 0, 100);
        ui().setTrackbarTicFrequency(IDC_SLIDER_1 + k, 10);
        percentLevel[k] = 0;
        exposureTime[k] = 0;
        calibrating[k] = 0;
    }
    tickCounter = 0;

    // PreTranslateMessage checks for the tooltip because it is null before this point and after
    // the destructor resets it.
    toolTip = std::make_unique<platform::ToolTip>(*this);
    for (int k = 0; k < kHeads; ++k) {
        toolTip->addTool(IDC_CAL_HOURS_1 + k, "Calibration Hours Remaining");
        toolTip->addTool(IDC_CAL_MAX_1 + k, "Maximum Irradiance/Power");
        toolTip->addTool(IDC_CAL_CLEAR_1 + k, "Clear Calibration");
        toolTip->addTool(IDC_CAL_MODE_1 + k, "Calibration Mode");
    }
    toolTip->activate(true);

    // deviceCount is 0 here, set by LoadDeviceLibrary, so every device found now is new to the
    // list.
    RefreshUnitList();
    ui().setTimer(kPollTimer, kPollPeriodMs);
    return true;
}

bool CZQControlPanelDlg::LoadDeviceLibrary() {
    const bool loaded = device::LoadDeviceLibrary(
        library, platform().moduleLoader(),
        [this](const std::string& text, const std::string& caption) {
            platform().messageBox(this, text, caption, platform::MessageBoxButtons::Ok);
        },
        [](const std::string& line) {
            std::fprintf(stderr, "zq-control-panel: %s\n", line.c_str());
        });
    // Resetting the count makes the next RefreshUnitList treat every device as new.
    if (loaded) deviceCount = 0;
    return loaded;
}

void CZQControlPanelDlg::OnSysCommand(unsigned command) {
    // The low four bits of a system-menu command are masked off before comparing; for example
    // 0x0013 & 0xFFF0 gives 0x0010, kAboutCommand.
    if ((command & 0xFFF0u) == kAboutCommand) {
        CAboutDlg about(platform());
        about.DoModal();
        return;
    }
    Dialog::OnSysCommand(command);
}

bool CZQControlPanelDlg::PreTranslateMessage(const platform::KeyMessage& message) {
    if (toolTip) toolTip->relayEvent(message);
    // Returning true for Return stops the key before the base dialog handles it.
    if (message.virtualKey == platform::kVkReturn) return true;
    return Dialog::PreTranslateMessage(message);
}

void CZQControlPanelDlg::OnOK() {
    // OnConnect runs first while a unit is connected, so the connection is dealt with before the
    // dialog ends.
    if (connected) OnConnect();
    Dialog::OnOK();
}

// Escape, the close box and Alt+F4 leave the panel open: "Exit" is the only way out.
void CZQControlPanelDlg::OnCancel() {}

}  // namespace app
