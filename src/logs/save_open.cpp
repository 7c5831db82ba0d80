// Keeping the whole downloaded file: "Save File" writes it into a folder under its card name,
// "Open File" into a temporary CSV file that the desktop's program for CSV files opens. Both
// read the file again from the unit, from its first line until the unit has no more, and
// write its bytes as the unit gives them.

#include "app/zq_control_panel_dlg.h"
#include "core/files/card_files.h"
#include "core/files/line_copy.h"

namespace app {

using namespace res;

using logs::kMostLines;

std::uint32_t CZQControlPanelDlg::copyUnitFile(platform::OutputFile& file, bool& written,
                                               bool& tooLong) {
    // One uninterrupted run of calls: the busy cursor shows, no tick comes in between.
    platform::BusyCursor busy(platform());
    const logs::LineCopy copy = logs::CopyLines(
        [this](std::uint32_t index, bool& read) { return readUnitLine(index, read); },
        [&file](const std::string& bytes) { return file.write(bytes); });
    written = copy.written;
    tooLong = copy.tooLong;
    return copy.copied;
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
    bool tooLong = false;
    const std::uint32_t copied = copyUnitFile(*file, written, tooLong);
    const std::string notWritten = "The file " + path + " was not written.";
    if (tooLong) {
        file.reset();  // dropped uncommitted: the temporary file goes, the target stays
        showMessage("The file on the unit has more than " + std::to_string(kMostLines) +
                        " lines. " + notWritten,
                    "Error");
        return false;
    }
    // A copy that ends before the lines the download counted must not replace a complete
    // earlier copy. Either the unit stopped answering (unplugged, switched off), or it
    // answers with fewer lines than it counted: said as seen, the cause left open.
    if (written && copied < downloadedLineCount) {
        file.reset();
        const std::string where =
            " after line " + std::to_string(copied) + " of " + std::to_string(downloadedLineCount);
        if (!unit().active())
            showMessage("The unit stopped answering" + where + ". " + notWritten, "Error");
        else
            showMessage("The file on the unit ended" + where +
                            " that the download counted. Download it again, then save it. " +
                            notWritten,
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
    if (logs::IsCardFile(logFileChoice)) return true;
    showMessage("You must download a file first!", "Error");
    return false;
}

void CZQControlPanelDlg::OnSaveFile() {
    if (!somethingDownloaded()) return;
    const auto folder = platform().browseForFolder(this, "Choose a folder");
    // The polling may have disconnected meanwhile, which clears the choice.
    if (!folder || !logs::IsCardFile(logFileChoice)) return;
    writeUnitFile(*folder + "/" + logs::kCardFileNames[logFileChoice]);
}

void CZQControlPanelDlg::OnOpenFile() {
    if (!somethingDownloaded()) return;
    if (!connected) return;
    const auto reserved = platform().createTempFile("ZQ7");
    if (!reserved) return;
    const std::string csv = *reserved + ".CSV";
    if (!writeUnitFile(csv)) return;
    platform().openWithDesktop(*this, csv, [this, csv](bool opened) {
        if (!opened)
            showMessage("The file " + csv +
                            " was written, but no program is set to open CSV files on this "
                            "computer.",
                        "Error");
    });
}

}  // namespace app
