// Head levels: the sliders and level edits in each head's intensity unit, and the head
// radios of the LED Info group.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/zq_control_panel_dlg.h"
#include "core/rules/intensity_mode.h"
#include "core/rules/level_choice.h"
#include "core/rules/number_reading.h"

namespace app {

using namespace res;
using panel::IntensityMode;

// The head's status word picks the form: 0.8 irradiance shows "0.80 W/cm²", 0.25 power shows
// "0.250 W", and 30 percent shows "30%".
std::string CZQControlPanelDlg::levelText(int h) const {
    char text[48];
    switch (panel::intensityMode(headStatus(h))) {
        case IntensityMode::Irradiance:
            std::snprintf(text, sizeof text, "%.02f W/cm²", double{irradiance[h]});
            break;
        case IntensityMode::Power:
            std::snprintf(text, sizeof text, "%.03f W", double{power[h]});
            break;
        case IntensityMode::Percent:
            std::snprintf(text, sizeof text, "%d%%", percentLevel[h]);
            break;
    }
    return text;
}

// The slider runs upside down, so percent 30 puts it at position 70. The other modes take their
// position from the value set against the head's maximum.
void CZQControlPanelDlg::ShowHeadValues(int h) {
    int p = 100 - percentLevel[h];
    switch (panel::intensityMode(headStatus(h))) {
        case IntensityMode::Irradiance:
            p = panel::sliderPosition(irradiance[h], maxIrradiance[h]);
            break;
        case IntensityMode::Power:
            p = panel::sliderPosition(power[h], maxPower[h]);
            break;
        case IntensityMode::Percent:
            break;
    }
    ui().setTrackbarPosition(IDC_SLIDER_1 + h, p);
    ui().setText(IDC_LEVEL_1 + h, levelText(h));
    ui().setText(IDC_EXPOSURE_1 + h, presetText(h));
}

void CZQControlPanelDlg::OnSliderReleased() {
    if (!connected) return;
    bool percentChanged = false, powerChanged = false, irradianceChanged = false;
    for (int h = 0; h < kHeads; ++h) {
        // Position 95 gives 5. If the head's minimum intensity is 10, the value becomes 10 and the
        // slider is moved back to 90.
        int value = 100 - ui().trackbar(IDC_SLIDER_1 + h).position;
        bool clamped = false;
        if (value < minIntensity[h]) {
            value = minIntensity[h];
            clamped = true;
        }
        // A position below 0 would give more than 100, and such a head is left unchanged.
        if (value <= 100) {
            switch (panel::intensityMode(headStatus(h))) {
                case IntensityMode::Irradiance:
                    // The level is a share of the head's maximum: a maximum of 2.0 at 40 gives
                    // 0.8.
                    irradiance[h] = static_cast<float>(double{maxIrradiance[h]} * value / 100);
                    irradianceChanged = true;
                    break;
                case IntensityMode::Power:
                    power[h] = static_cast<float>(double{maxPower[h]} * value / 100);
                    powerChanged = true;
                    break;
                case IntensityMode::Percent:
                    percentLevel[h] = static_cast<std::uint16_t>(value);
                    percentChanged = true;
                    break;
            }
            ui().setText(IDC_LEVEL_1 + h, levelText(h));
        }
        if (clamped) ui().setTrackbarPosition(IDC_SLIDER_1 + h, 100 - value);
    }
    // Each mode's setter runs at most once, carrying all four heads, and only when some head in
    // that mode moved.
    if (percentChanged) unit().setPercentLevels(percentLevel);
    if (powerChanged) unit().setPower(power);
    if (irradianceChanged) unit().setIrradiance(irradiance);
}

void CZQControlPanelDlg::OnIntensityKillFocus() {
    if (!connected) {
        for (int h = 0; h < kHeads; ++h) ui().setText(IDC_LEVEL_1 + h, "");
        return;
    }
    for (int h = 0; h < kHeads; ++h) {
        // ChooseLevel decides from the status word and the head's limits whether the typed value
        // is taken and in which mode; refused text goes back to the stored level.
        const float v = panel::readLevel(ui().text(IDC_LEVEL_1 + h));
        const auto choice =
            panel::ChooseLevel(headStatus(h), v, {minIntensity[h], maxIrradiance[h], maxPower[h]});
        if (!choice) {
            ui().setText(IDC_LEVEL_1 + h, levelText(h));
            UpdateData(false);
            continue;
        }
        switch (choice->mode) {
            case IntensityMode::Percent: {
                // Only the percent case takes the chosen value, converted to an integer.
                // Irradiance and power store the number as it was read.
                const auto n = static_cast<std::uint16_t>(choice->value);
                if (n == percentLevel[h]) continue;
                percentLevel[h] = n;
                unit().setPercentLevels(percentLevel);
                break;
            }
            case IntensityMode::Irradiance:
                // An unchanged value moves on to the next head without a call.
                if (v == irradiance[h]) continue;
                irradiance[h] = v;
                unit().setIrradiance(irradiance);
                break;
            case IntensityMode::Power:
                if (v == power[h]) continue;
                power[h] = v;
                unit().setPower(power);
                break;
        }
        // One changed head per focus loss: the heads after it wait for the next one.
        ShowHeadValues(h);
        return;
    }
}

void CZQControlPanelDlg::OnHeadRadio() {
    if (connected) return;  // the next tick takes the choice over
    // Disconnected, no head radio stays checked and no head is selected.
    for (int h = 0; h < kHeads; ++h) ui().setChecked(IDC_HEAD_1 + h, false);
    selectedHead = -1;
}

}  // namespace app
