// Downloading one of the SD card's files: the log-file radio buttons. The text box shows
// the file's first line and then either every further line (25 lines or fewer) or the last
// 20; the whole file is read again from the unit when it is saved or opened.

#include <cstdio>
#include <cstring>
#include <optional>

#include "app/zq_control_panel_dlg.h"
#include "core/device/library_text.h"
#include "core/files/card_files.h"
#include "logs/download_msg.h"

namespace app {

using namespace res;

namespace {

constexpr int kLogRadios[] = {IDC_LOG_SYSTEM, IDC_LOG_CALIBRATION, IDC_LOG_SETTINGS};
constexpr std::uint32_t kShownAllUpTo = 25;
constexpr std::uint32_t kLastLinesShown = 20;

constexpr const char* kWarning =
    "Downloading Log Files will interfere with exposures on the ZQ700!\r\n"
    "Downloading Files can take a considerable amount of time.\r\n"
    "Do you wish to continue?";

}  // namespace

std::string CZQControlPanelDlg::readUnitLine(std::uint32_t index, bool& read) {
    return unit().cardLine(index, read);
}

std::string CZQControlPanelDlg::readLibraryLine(std::uint32_t index, bool& read) {
    const std::string bytes = readUnitLine(index, read);
    return device::fromLibraryText(bytes.data(), bytes.size());
}

void CZQControlPanelDlg::OnLogFileRadio() {
    logs::CDownloadMsg notice(platform());
    UpdateData(true);
    auto clearChoice = [this] {
        if (logs::IsCardFile(logFileChoice)) ui().setChecked(kLogRadios[logFileChoice], false);
        logFileChoice = -1;
    };

    if (!connected) {
        for (int id : kLogRadios) ui().setChecked(id, false);
        ui().setText(IDC_LOG_TEXT, "");
        logFileChoice = -1;
        UpdateData(false);
        return;
    }

    const int answer =
        platform().messageBox(this, kWarning, "WARNING", platform::MessageBoxButtons::YesNo);
    // The polling goes on while the question is open and may have disconnected the unit.
    if (answer != platform::IDYES || !connected || !logs::IsCardFile(logFileChoice)) {
        clearChoice();
        UpdateData(false);
        return;
    }

    char name[100];
    std::snprintf(name, sizeof name, "%s", logs::kCardFileNames[logFileChoice]);
    platform().create(notice, this);
    notice.ui().showWindow(true);
    notice.ui().setText(logs::IDC_DOWNLOAD_TEXT,
                        "Downloading File, Please Wait. Depending on size of file, this may take a "
                        "long time.");
    notice.ui().setVisible(logs::IDC_DOWNLOAD_TEXT, true);
    downloadedText.clear();
    downloadedLineCount = 0;

    std::uint32_t count = 0;
    std::optional<platform::BusyCursor> busy(std::in_place, platform());
    if (!unit().openFile(name)) {
        busy.reset();
        showMessage("SD Card Not Inserted or File not Found!", "Error");
        clearChoice();
    } else if (unit().getLineCount(count)) {
        downloadedLineCount = count;
        bool read = false;
        downloadedText = readLibraryLine(0, read) + "\r\n";
        ui().setText(IDC_LOG_TEXT, downloadedText);
        std::uint32_t index = count > kShownAllUpTo ? count - kLastLinesShown : 1;
        for (std::string line = readLibraryLine(index, read); read && index < count;
             line = readLibraryLine(++index, read))
            downloadedText += line + "\r\n";
        ui().setText(IDC_LOG_TEXT, downloadedText);
    }
    busy.reset();

    notice.ui().showWindow(false);
    platform().destroy(notice);
    UpdateData(false);
}

}  // namespace app
