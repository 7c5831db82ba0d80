// The calibration group: each head's calibration, starting and clearing calibrations, and
// clearing the unit's alarms.

#include <cstdio>

#include "app/zq_control_panel_dlg.h"
#include "core/rules/intensity_mode.h"

namespace app {

using namespace res;

// Disconnected, all four heads are blanked and labelled Percent. Otherwise the hours are read once
// and each head's status word decides what it shows. An uncalibrated head shows "NA". A calibrated
// head is ticked and shows Irradiance or Power by the irradiance bit, with that maximum read
// afresh: 1.5 shows "1.50 W/cm²", 0.25 shows "0.250 W", and 120 hours shows "120hrs".
void CZQControlPanelDlg::ShowCalibration() {
    if (!connected) {
        for (int h = 0; h < kHeads; ++h) {
            ui().setChecked(IDC_CAL_MODE_1 + h, false);
            ui().setText(IDC_CAL_HOURS_1 + h, "");
            ui().setText(IDC_CAL_MODE_1 + h, "Percent");
            ui().setText(IDC_CAL_MAX_1 + h, "");
        }
        return;
    }
    unit().getCalibrationHours(calibrationHours);
    for (int h = 0; h < kHeads; ++h) {
        const std::uint16_t word = headStatus(h);
        if (!(word & panel::kCalibratedBit)) {
            ui().setChecked(IDC_CAL_MODE_1 + h, false);
            ui().setText(IDC_CAL_HOURS_1 + h, "NA");
            ui().setText(IDC_CAL_MODE_1 + h, "Percent");
            ui().setText(IDC_CAL_MAX_1 + h, "");
            continue;
        }
        ui().setChecked(IDC_CAL_MODE_1 + h, true);
        char maximum[48];
        if (word & panel::kIrradianceBit) {
            unit().getMaxIrradiance(maxIrradiance);
            ui().setText(IDC_CAL_MODE_1 + h, "Irradiance");
            std::snprintf(maximum, sizeof maximum, "%.02f W/cm²", double{maxIrradiance[h]});
        } else {
            unit().getMaxPower(maxPower);
            ui().setText(IDC_CAL_MODE_1 + h, "Power");
            std::snprintf(maximum, sizeof maximum, "%.03f W", double{maxPower[h]});
        }
        char hours[16];
        std::snprintf(hours, sizeof hours, "%dhrs", calibrationHours[h]);
        ui().setText(IDC_CAL_HOURS_1 + h, hours);
        ui().setText(IDC_CAL_MAX_1 + h, maximum);
    }
}

// The four boxes' IDs must run on from IDC_CAL_MODE_1. ShowCalibration first sets every box back
// to what the unit reports, undoing the click, and a head already calibrated stops there.
void CZQControlPanelDlg::OnCalibrationModeBox(int id) {
    const int h = id - IDC_CAL_MODE_1;
    if (!connected) return;
    ShowCalibration();
    if (headStatus(h) & panel::kCalibratedBit) return;
    // Only the clicked head is flagged, so no other head starts; its slider is then disabled.
    PerHead<std::uint8_t> heads{};
    heads[h] = 1;
    unit().performCalibration(heads);
    calibrating[h] = 1;
    ui().setEnabled(IDC_SLIDER_1 + h, false);
}

void CZQControlPanelDlg::OnClearCalibration(int id) {
    if (!connected) return;
    // The head is the button's offset from IDC_CAL_CLEAR_1, and only that head is flagged.
    PerHead<std::uint8_t> heads{};
    heads[id - IDC_CAL_CLEAR_1] = 1;
    unit().clearCalibration(heads);
}

void CZQControlPanelDlg::OnClearAlarms() {
    if (connected) unit().clearAlarm();
}

}  // namespace app
