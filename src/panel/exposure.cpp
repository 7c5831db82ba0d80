// Preset exposure times, the count mode and switching heads on and off.

#include <cstdio>

#include "app/zq_control_panel_dlg.h"
#include "core/device/status_word.h"
#include "core/rules/number_reading.h"
#include "core/rules/tenths_text.h"

namespace app {

using namespace res;

namespace {

using device::kLedOn;
// 0 is the mode OnCountMode sends when IDC_COUNT_UP is checked.
constexpr std::uint8_t kCountUp = 0;

}  // namespace

// Counting up, the edit shows 0.0s whatever the preset; otherwise it shows the preset, 125 tenths
// giving "12.5s".
std::string CZQControlPanelDlg::presetText(int h) const {
    if (countMode == kCountUp) return "0.0s";
    return panel::TenthsText(exposureTime[h]) + "s";
}

void CZQControlPanelDlg::OnExposureKillFocus() {
    if (!connected) {
        for (int h = 0; h < kHeads; ++h) ui().setText(IDC_EXPOSURE_1 + h, "");
        return;
    }
    bool changed = false;
    for (int h = 0; h < kHeads; ++h) {
        if (headStatus(h) & kLedOn) continue;  // the edit shows the running count
        // A refused entry (0, negative, 1000 s or more, or no number) puts the preset text back.
        const auto tenths = panel::readTenths(ui().text(IDC_EXPOSURE_1 + h));
        if (!tenths) {
            ui().setText(IDC_EXPOSURE_1 + h, presetText(h));
            UpdateData(false);
            continue;
        }
        if (*tenths != exposureTime[h]) {
            exposureTime[h] = *tenths;
            changed = true;
        }
    }
    // One call carries all four presets, made only when some head's value changed.
    if (changed) unit().setExposureTimes(exposureTime);
}

void CZQControlPanelDlg::OnCountMode() {
    if (!connected) {
        ui().setChecked(IDC_COUNT_UP, false);
        ui().setChecked(IDC_COUNT_DOWN, false);
        countModeChoice = -1;
        return;
    }
    int mode = -1;
    // Up checked gives 0 and down gives 1; with neither checked, the mode and the unit stay as
    // they were.
    if (ui().isChecked(IDC_COUNT_UP))
        mode = 0;
    else if (ui().isChecked(IDC_COUNT_DOWN))
        mode = 1;
    if (mode < 0) return;
    countModeChoice = mode;
    countMode = static_cast<std::uint8_t>(mode);
    unit().setCountMode(countMode);
    // Counting down the edits show the presets, so they are read back from the unit first;
    // counting up they all show 0.0s.
    if (mode == 1) unit().getExposureTimes(exposureTime);
    for (int h = 0; h < kHeads; ++h) ui().setText(IDC_EXPOSURE_1 + h, presetText(h));
}

void CZQControlPanelDlg::OnOnOffButton() {
    if (!connected) {
        for (int h = 0; h < kHeads; ++h) {
            ui().setChecked(IDC_ON_OFF_1 + h, false);
            ui().setText(IDC_ON_OFF_1 + h, "Off");
        }
        return;
    }
    // Every button's state is sent together, so a click on one head resends the others unchanged.
    PerHead<std::uint8_t> state{};
    for (int h = 0; h < kHeads; ++h) state[h] = ui().isChecked(IDC_ON_OFF_1 + h) ? 1 : 0;
    unit().runExposure(state);
    ShowOnOffCaptions();
}

void CZQControlPanelDlg::ShowOnOffCaptions() {
    for (int h = 0; h < kHeads; ++h)
        ui().setText(IDC_ON_OFF_1 + h, ui().isChecked(IDC_ON_OFF_1 + h) ? "On" : "Off");
}

}  // namespace app
