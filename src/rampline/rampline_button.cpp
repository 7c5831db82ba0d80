// The main panel's Rampline button: the unit's 32 rows read, edited in the Rampline editor,
// and the changed ones written back after OK.

#include "app/zq_control_panel_dlg.h"
#include "rampline/rampline_dlg.h"

namespace app {

rampline::RamplineRow CZQControlPanelDlg::readRamplineRow(int row) {
    rampline::RamplineRow r;
    unit().getRamplineRow(row, r);
    return r;
}

void CZQControlPanelDlg::OnRampline() {
    rampline::CRampline editor(platform());
    if (!connected) {
        showMessage("Connect to an ZQ700 prior to Rampline.", "Error");
        return;
    }
    const std::uint16_t device = deviceIndex;
    for (int i = 0; i < rampline::kRows; ++i) editor.program.slots[i].row = readRamplineRow(i + 1);
    for (int h = 0; h < res::kHeads; ++h) {
        editor.limits.minPercent[h] = minIntensity[h];
        editor.limits.maxIrradiance[h] = maxIrradiance[h];
        editor.limits.maxPower[h] = maxPower[h];
    }
    if (editor.DoModal() != platform::IDOK) return;
    const std::vector<int> changed = rampline::SlotsToWrite(editor.program);
    // The polling goes on while the editor is open and may have found the unit gone: its
    // rows are not written to whichever unit the device index names now, and the operator
    // is told which edits were not kept.
    if (!stillConnectedTo(device)) {
        if (changed.empty()) return;
        std::string rows;
        for (int i : changed) rows += (rows.empty() ? "" : ", ") + std::to_string(i + 1);
        showMessage(std::string("The ZQ700 is no longer connected. Rampline ") +
                        (changed.size() == 1 ? "row " + rows + " was" : "rows " + rows + " were") +
                        " not written.",
                    "Error");
        return;
    }
    for (int i : changed) unitAt(device).setRamplineRow(i + 1, editor.program.slots[i].row);
}

}  // namespace app
