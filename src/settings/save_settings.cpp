// The main panel's Save Settings button: the unit's settings saved inside the unit, or
// written with the panel's head values and the unit's Rampline program into a local file.

#include "app/zq_control_panel_dlg.h"
#include "core/files/settings_file.h"
#include "core/rules/intensity_mode.h"

namespace app {

using platform::MessageBoxButtons;

namespace {

constexpr const char* kCaption = "Save Settings";

}  // namespace

std::uint16_t CZQControlPanelDlg::connectedSerial() const {
    for (int k = 0; k < kUnitSlots; ++k)
        if (slotUsed[k] && slotDevice[k] == deviceIndex) return slotSerial[k];
    return 0;
}

void CZQControlPanelDlg::OnSaveSettings() {
    if (!connected) {
        showMessage("Connect to an ZQ700 prior to Saving Settings.", "Error");
        return;
    }
    // The polling goes on while a question is open and may find the unit gone: nothing is
    // then saved to whichever unit the device index names.
    const std::uint16_t device = deviceIndex;
    if (platform().messageBox(this, "Do you want to save settings to the ZQ70X?", kCaption,
                              MessageBoxButtons::YesNo) == platform::IDYES) {
        if (stillConnectedTo(device)) unitAt(device).saveSettingsInUnit();
        return;
    }
    if (platform().messageBox(this, "Do you want to save settings to a local settings file?",
                              kCaption, MessageBoxButtons::YesNo) != platform::IDYES ||
        !stillConnectedTo(device))
        return;
    writeSettingsFile();
}

void CZQControlPanelDlg::writeSettingsFile() {
    const std::uint16_t device = deviceIndex;
    settings::SettingsFileValues v;
    v.at = platform().localTime();
    const device::Unit at = unitAt(device);
    at.getPlcLogic(v.plcLogic);
    at.getPlcDelay(v.plcDelay);
    at.getHeadAssociation(v.headAssociation);
    at.getLanguage(v.language);

    const auto chosen = platform().chooseSaveFile("Save File As", "CSV (Comma delimited)(*.csv)");
    if (!chosen) return;
    const auto named = settings::SettingsFilePath(*chosen, platform().fileNamesCaseSensitive(),
                                                  platform().longestPath());
    if (!named) {
        showMessage("The name " + *chosen + " leaves no room for \".csv\" within " +
                        std::to_string(platform().longestPath()) +
                        " characters. The settings were not saved: choose a shorter name.",
                    "Error");
        return;
    }
    const std::string& path = *named;
    // The dialog has no owner: the polling went on, and may have found the unit gone.
    if (!stillConnectedTo(device)) {
        showMessage("The ZQ700 is no longer connected. The file " + path + " was not written.",
                    "Error");
        return;
    }

    std::string reason;
    std::unique_ptr<platform::OutputFile> file = platform().createFile(path, reason);
    if (!file) {
        reportUnwritten(path, reason);
        return;
    }
    v.serial = connectedSerial();
    for (int h = 0; h < res::kHeads; ++h)
        v.heads[h] = {panel::intensityMode(headStatus(h)), exposureTime[h], percentLevel[h],
                      irradiance[h], power[h]};
    v.countMode = countMode;
    {
        platform::BusyCursor busy(platform());
        for (int i = 0; i < rampline::kRows; ++i) v.rows[i] = readRamplineRow(i + 1);
    }
    // A unit unplugged while its rows were read leaves them empty: such a file would look
    // complete and hold a program the unit does not have.
    if (!at.active()) {
        showMessage("The unit stopped answering. The file " + path + " was not written.", "Error");
        return;
    }
    if (file->write(settings::SettingsFileBytes(v)) && file->commit()) return;
    reportUnwritten(path, file->error());
}

}  // namespace app
