// The 100 ms status polling cycle: LED states, head errors, finished calibrations, running
// exposure times, the selected head's information and the door lock.

#include <cstdio>

#include "app/zq_control_panel_dlg.h"
#include "core/device/status_word.h"
#include "core/rules/tenths_text.h"

namespace app {

using namespace res;

namespace {

using device::kDoorLocked;
using device::kHeadErrors;
using device::kLedOn;
// tickCounter runs from this value down to 0, a cycle of 51 ticks: the calibration is shown once,
// at 0, and the screen and count mode are read ten times, at 50, 45, ... 5.
constexpr std::uint16_t kTickReload = 50;
constexpr int kTemperatureTicks = 10;
constexpr std::uint8_t kCalibrationScreen = 6;
constexpr unsigned kCalibrationPauseMs = 1000;

// format takes one int; snprintf cuts the text at 95 characters.
std::string formatted(const char* format, int value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

void CZQControlPanelDlg::OnTimer(unsigned) {
    if (!connected) return;
    const device::Unit connectedUnit = unit();
    // For a unit that is no longer active, OnConnect's disconnect branch reports the unit gone and
    // blanks the fields.
    if (!connectedUnit.active()) {
        OnConnect();
        return;
    }
    // The status words are read first each tick, since PollUnit and PublishUnit compare them with
    // what was last seen.
    connectedUnit.getUnitStatus(status.head, status.unitFlags);
    PollUnit();
    RefreshTemperature();
    if (tickCounter == 0) {
        tickCounter = kTickReload;
        ShowCalibration();
    } else if (tickCounter % 5 != 0) {
        --tickCounter;
    } else {
        // Whatever the call returns, its answer is the screen number sent back from now on.
        unitScreen = 0;
        connectedUnit.getScreen(unitScreen);
        unitScreenKnown = true;
        connectedUnit.getCountMode(countMode);
        countModeChoice = countMode <= 1 ? countMode : -1;
        UpdateData(false);
        --tickCounter;
    }
    PublishUnit();
}

void CZQControlPanelDlg::RefreshTemperature() {
    // The count is 10 at connection and goes down on every call, so the temperatures are read on
    // every tenth tick.
    if (--temperatureCountdown != 0) return;
    unit().getTemperatures(temperature);
    if (selectedHead >= 0 && selectedHead < kHeads) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", temperature[selectedHead]);
        ui().setText(IDC_TEMPERATURE, text);
    }
    temperatureCountdown = kTemperatureTicks;
}

void CZQControlPanelDlg::PollUnit() {
    UpdateData(true);
    bool someHeadChanged = false;
    for (int h = 0; h < kHeads; ++h) {
        const std::uint16_t word = status.head[h];
        if (word != prevStatus.head[h]) {
            if (word & kLedOn) {
                ui().setChecked(IDC_ON_OFF_1 + h, true);
                ui().setReadOnly(IDC_EXPOSURE_1 + h, true);
            } else {
                ui().setChecked(IDC_ON_OFF_1 + h, false);
                ui().setText(IDC_EXPOSURE_1 + h, presetText(h));
                ui().setReadOnly(IDC_EXPOSURE_1 + h, false);
            }
            for (const device::HeadError& e : kHeadErrors) {
                if (!(word & e.bit) || (prevStatus.head[h] & e.bit)) continue;
                // The poll timer stops while the message is up and restarts afterwards; each error
                // bit newly set since the last word gets its own message, and the unit is sent
                // back the screen last read.
                ui().killTimer(kPollTimer);
                showMessage(formatted(e.message, h + 1), "Head Error");
                if (unitScreenKnown) unit().setScreen(unitScreen);
                ui().setTimer(kPollTimer, kPollPeriodMs);
            }
            // The selected head's previous word is left unchanged here, so the block below sees
            // the change and refreshes the Status, hours and wavelength fields.
            if (h != selectedHead) prevStatus.head[h] = word;
            ShowHeadValues(h);
            someHeadChanged = true;
            ShowCalibration();
        }
        if (calibrating[h]) CheckCalibration(h + 1);
    }
    if (someHeadChanged) ShowOnOffCaptions();

    bool countRead = false;
    for (int h = 0; h < kHeads; ++h) {
        if (!(status.head[h] & kLedOn)) continue;
        // Exposure counts are read at most once a tick, and only when some head is lit.
        if (!countRead) {
            unit().getExposureCounts(exposureCount);
            countRead = true;
        }
        ui().setText(IDC_EXPOSURE_1 + h, panel::TenthsText(exposureCount[h]) + "s");
    }

    const int h = selectedHead;
    if (h >= 0 && h < kHeads && (h != shownHead || status.head[h] != prevStatus.head[h])) {
        ui().setText(IDC_HEAD_STATUS, device::presenceText(device::presenceOf(status.head[h])));
        char text[8];
        std::snprintf(text, sizeof text, "%d", headHours[h]);
        ui().setText(IDC_LED_HOURS, text);
        std::snprintf(text, sizeof text, "%d", wavelength[h]);
        ui().setText(IDC_WAVELENGTH, text);
        prevStatus.head[h] = status.head[h];
        shownHead = h;
    }

    // doorLockPending is set at connection, so the first tick applies the lock state even when the
    // flags equal the reset previous ones.
    if (doorLockPending || status.unitFlags != prevStatus.unitFlags) {
        doorLockPending = false;
        ShowDoorLock((status.unitFlags & kDoorLocked) ? 1 : 0);
        prevStatus.unitFlags = status.unitFlags;
    }
    UpdateData(false);
}

void CZQControlPanelDlg::CheckCalibration(int head) {
    const int h = head - 1;
    std::array<std::uint8_t, 6> state{};
    unit().getCalibration(state);
    // A nonzero entry for the head means its calibration is still running; once it is zero,
    // entries 4 and 5 both zero mean success, anything else failure.
    if (state[h] != 0) return;
    calibrating[h] = 0;
    const char* format = state[4] == 0 && state[5] == 0
                             ? "Calibration of Head %d has been Completed"
                             : "Calibration of Head %d has Failed";
    ui().killTimer(kPollTimer);
    showMessage(formatted(format, head), "Calibration Finished");
    platform().sleep(kCalibrationPauseMs);
    // The calibration screen is replaced by 0 before the screen is sent back, so the unit does not
    // return to it.
    if (unitScreen == kCalibrationScreen) unitScreen = 0;
    if (unitScreenKnown) unit().setScreen(unitScreen);
    ui().setTimer(kPollTimer, kPollPeriodMs);
    ui().setEnabled(IDC_SLIDER_1 + h, true);
}

void CZQControlPanelDlg::ShowDoorLock(int locked) {
    if (!connected) return;
    if (locked == 1) {
        ui().setFont(IDC_DOOR_LOCK, doorLockFont);
        ui().setVisible(IDC_DOOR_LOCK, true);
    } else {
        ui().setVisible(IDC_DOOR_LOCK, false);
    }
    const bool isLocked = locked == 1;
    for (int h = 0; h < kHeads; ++h) {
        // A lit head's exposure field stays read-only whether or not the door is locked; a
        // calibrating head's slider is left as it is until CheckCalibration enables it.
        ui().setReadOnly(IDC_EXPOSURE_1 + h, (status.head[h] & kLedOn) ? true : isLocked);
        ui().setReadOnly(IDC_LEVEL_1 + h, isLocked);
        if (!calibrating[h]) ui().setEnabled(IDC_SLIDER_1 + h, !isLocked);
        ui().setEnabled(IDC_ON_OFF_1 + h, !isLocked);
    }
}

}  // namespace app
