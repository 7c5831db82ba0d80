// Connecting to the chosen unit and back: what the panel reads and shows at connection,
// and what it blanks at disconnection.

#include <cstdio>

#include "app/zq_control_panel_dlg.h"

namespace app {

using namespace res;

namespace {

std::string decimal(long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

}  // namespace

void CZQControlPanelDlg::OnConnect() {
    if (connected) {
        // The unit still there: the operator disconnects it; gone: the tick found it gone.
        const bool active = unit().active();
        PublishUnitLeft(active ? "disconnected" : "unit_gone");
        if (active) unit().disconnect();
        ui().setText(IDC_CONNECT, "Connect");
        connected = 0;
        deviceIndex = 0;
        selectedHead = -1;
        countModeChoice = -1;
        UpdateData(false);
        for (int id :
             {IDC_LED_HOURS, IDC_HEAD_STATUS, IDC_WAVELENGTH, IDC_TEMPERATURE, IDC_MAX_TEMPERATURE})
            ui().setText(id, "");
        OnIntensityKillFocus();
        OnExposureKillFocus();
        ShowCalibration();
        OnLogFileRadio();
        ui().setEnabled(IDC_UNIT_LIST, true);
        return;
    }

    const int k = ui().comboSelection(IDC_UNIT_LIST);
    if (k < 0 || k >= kUnitSlots || !slotUsed[k]) return;
    const std::uint16_t d = slotDevice[k];
    const device::Unit chosen = unitAt(d);
    if (!chosen.active()) return;
    if (!chosen.connect()) return;

    ui().setText(IDC_CONNECT, "DisConnect");
    connected = 1;
    deviceIndex = d;
    selectedHead = 0;
    ui().setChecked(IDC_HEAD_1, true);
    // Every connection starts the polling afresh: the first tick refreshes each head whose
    // word has a bit set, reports errors already present, and fills the Status field.
    prevStatus = UnitStatus{};
    shownHead = -1;
    unitScreenKnown = false;
    doorLockPending = true;

    chosen.getSoftwareVersion(softwareVersion);
    chosen.getUnitStatus(status.head, status.unitFlags);
    chosen.getHeadHours(headHours);
    ui().setText(IDC_LED_HOURS, decimal(headHours[selectedHead]));
    chosen.getWaveLengths(wavelength);
    ui().setText(IDC_WAVELENGTH, decimal(wavelength[selectedHead]));
    chosen.getMaximumTemperatures(maxTemperature);
    ui().setText(IDC_MAX_TEMPERATURE, decimal(maxTemperature[selectedHead]));
    chosen.getTemperatures(temperature);
    const std::string temperatureText = decimal(temperature[selectedHead]);
    ui().setEnabled(IDC_UNIT_LIST, false);
    chosen.getCalibrationHours(calibrationHours);
    chosen.getPercentLevels(percentLevel);
    chosen.getPower(power);
    chosen.getIrradiance(irradiance);
    chosen.getMaxPower(maxPower);
    chosen.getMaxIrradiance(maxIrradiance);
    chosen.getMinIntensity(minIntensity);
    chosen.getExposureTimes(exposureTime);
    chosen.getCountMode(countMode);
    // A mode other than Count Up (0) and Count Down (1) has no radio button.
    countModeChoice = countMode <= 1 ? countMode : -1;
    ui().setChecked(IDC_COUNT_UP, countModeChoice == 0);
    ui().setChecked(IDC_COUNT_DOWN, countModeChoice == 1);
    for (int h = 0; h < kHeads; ++h) ShowHeadValues(h);
    ui().setText(IDC_TEMPERATURE, temperatureText);
    temperatureCountdown = 10;
    ShowCalibration();
    PublishUnit(true);
}

}  // namespace app
