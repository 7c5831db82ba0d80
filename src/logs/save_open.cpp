// Keeping the whole downloaded file: "Save File" writes it into a folder under its card name,
// "Open File" into a temporary CSV file that the desktop's program for CSV files opens. Both
// read the file again from the unit, from its first line until the unit has no more, and
// write its bytes as the unit gives them.

#include "app/zq_control_panel_dlg.h"

namespace app {

using namespace res;

namespace {

constexpr const char* kSavedNames[] = {"ZQ7-LOG.CSV", "ZQ7CALLG.CSV", "ZQ7SET.CSV"};
// A library that never stops answering must not fill the disk: far beyond any card file.
constexpr std::uint32_t kMostLines = 1'000'000;

}  // namespace

std::uint32_t CZQControlPanelDlg::copyUnitFile(platform::OutputFile& file, bool& written) {
    // One uninterrupted run of calls: the busy cursor shows, no tick comes in between.
    platform::BusyCursor busy(platform());
    written = true;
    bool read = true;
    std::uint32_t copied = 0;
    for (; copied < kMostLines; ++copied) {
        std::string line = readUnitLine(copied, read);
        if (!read) break;
        line += "\r\n";
        if (!file.write(line)) {
            written = false;
            break;
        }
    }
    return copied;
}

bool CZQControlPanelDlg::writeUnitFile(const std::string& path) {
    std::string reason;
    // The file is made before the unit is asked for a line: a folder that cannot take it
    // costs no copy.
    std::unique_ptr<platform::OutputFile> file = platform().createFile(path, reason);
    if (!file) {
        reportUnwritten(path, reason);
        return false;
    }
    bool written = false;
    const std::uint32_t copied = copyUnitFile(*file, written);
    // A copy that ends before the lines the download counted is a unit that stopped
    // answering (unplugged, switched off): it must not replace a complete earlier copy.
    if (written && copied < downloadedLineCount) {
        file.reset();  // dropped uncommitted: the temporary file goes, the target stays
        showMessage("The unit stopped answering after line " + std::to_string(copied) + " of " +
                        std::to_string(downloadedLineCount) + ". The file " + path +
                        " was not written.",
                    "Error");
        return false;
    }
    if (written && file->commit()) return true;
    reportUnwritten(path, file->error());
    return false;
}

void CZQControlPanelDlg::reportUnwritten(const std::string& path, const std::string& reason) {
    showMessage("The file " + path + " could not be written: " + reason, "Error");
}

bool CZQControlPanelDlg::somethingDownloaded() {
    if (logFileChoice >= 0 && logFileChoice < 3) return true;
    showMessage("You must download a file first!", "Error");
    return false;
}

void CZQControlPanelDlg::OnSaveFile() {
    if (!somethingDownloaded()) return;
    const auto folder = platform().browseForFolder(this, "Choose a folder");
    // The polling may have disconnected meanwhile, which clears the choice.
    if (!folder || logFileChoice < 0 || logFileChoice >= 3) return;
    writeUnitFile(*folder + "/" + kSavedNames[logFileChoice]);
}

void CZQControlPanelDlg::OnOpenFile() {
    if (!somethingDownloaded()) return;
    if (!connected) return;
    const auto reserved = platform().createTempFile("ZQ7");
    if (!reserved) return;
    const std::string csv = *reserved + ".CSV";
    if (writeUnitFile(csv)) platform().openWithDesktop(csv);
}

}  // namespace app
