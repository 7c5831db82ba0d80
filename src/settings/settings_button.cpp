// The main panel's Settings button: the Settings window on the connected unit.

#include "app/zq_control_panel_dlg.h"
#include "settings/settings_dlg.h"

namespace app {

void CZQControlPanelDlg::OnSettings() {
    settings::CSettings dialog(platform());
    if (!connected) {
        showMessage("Connect to an ZQ700 prior to Changing Settings.", "Error");
        return;
    }
    dialog.deviceIndex = deviceIndex;
    dialog.stillConnected = [this, device = deviceIndex] { return stillConnectedTo(device); };
    dialog.softwareVersion = softwareVersion;
    dialog.useLibrary(library);
    dialog.DoModal();
}

}  // namespace app
