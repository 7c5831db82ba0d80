#pragma once
// What a user does to a window, done the same way on either backend, so that one suite of
// cases runs against both.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/grid_navigation.h"

namespace conformance {

class Driver {
  public:
    virtual ~Driver() = default;
    virtual platform::Platform& platform() = 0;
    virtual void open(platform::Dialog& dialog) = 0;  // a modeless, shown, active window
    virtual void click(platform::Dialog& dialog, int id) = 0;
    virtual void typeInto(platform::Dialog& dialog, int id, const std::string& text) = 0;
    virtual void clickInto(platform::Dialog& dialog, int id) = 0;  // gives an edit the focus
    // Return, Escape, Tab (Shift+Tab with `shift`) or an arrow key, to the focused control.
    virtual void pressKey(platform::Dialog& dialog, int virtualKey, bool shift = false) = 0;
    // The operator switches to another application, then back to this window.
    virtual void switchAwayAndBack(platform::Dialog& dialog) = 0;
    virtual void pressCloseBox(platform::Dialog& dialog) = 0;
    // Puts `holds` on the clipboard (text: `text`), gives the edit the focus with the caret at
    // its end, and pastes with Ctrl+V (Shift+Insert with `shiftInsert`).
    enum class Clipboard { Nothing, AnImage, Text };
    virtual void paste(platform::Dialog& dialog, int id, Clipboard holds, const std::string& text,
                       bool shiftInsert) = 0;
    virtual void dragTrackbarToBottom(platform::Dialog& dialog, int id) = 0;
    virtual void clickTrackbarGrooveBelowThumb(platform::Dialog& dialog, int id) = 0;
    // Grids: a click on a cell; an in-place edit that types `text` over the cell and ends
    // as `end` says; picking item `item` of a combo cell's list (and Enter).
    enum class EditEnd { Enter, Escape, Tab, ShiftTab, LeftOpen };
    virtual void clickCell(platform::Dialog& dialog, int id, int row, int column) = 0;
    virtual void editCell(platform::Dialog& dialog, int id, int row, int column,
                          const std::string& text, EditEnd end) = 0;
    // The cell whose editor is open (after a Tab), typing over it and ending the edit so.
    virtual std::optional<platform::GridCell> openCellEditor(platform::Dialog& dialog, int id) = 0;
    virtual void typeInOpenCellEditor(platform::Dialog& dialog, int id, const std::string& text,
                                      EditEnd end) = 0;
    // The open cell editor lies within its cell's row, top to bottom.
    virtual bool openCellEditorFitsItsRow(platform::Dialog& dialog, int id) = 0;
    virtual void pickCellItem(platform::Dialog& dialog, int id, int row, int column, int item) = 0;
    // Combo boxes: opening the list, picking item `item` and closing it; an arrow key (Down)
    // with the list closed, which moves the selection without opening the list.
    virtual void pickComboItem(platform::Dialog& dialog, int id, int item) = 0;
    virtual void pressDownInClosedCombo(platform::Dialog& dialog, int id) = 0;
    // The next save-file dialog is answered with `path`; afterwards, its title and the
    // file types it offered.
    virtual void whenSaveFileDialogOpens(const std::string& path) = 0;
    struct SaveFileDialogSeen {
        std::string title;
        std::vector<std::string> types;
        bool asksBeforeReplacing = false;
    };
    virtual SaveFileDialogSeen lastSaveFileDialog() = 0;
    // The desktop's opener is a stand-in that waits until the file `go` exists, writes the
    // argument it was given into `seen` and ends with `exitStatus`; false where the backend
    // has no opener of its own to stand in for (the shell answers at once on Windows).
    virtual bool standInDesktopOpener(int exitStatus, const std::string& go,
                                      const std::string& seen) {
        (void)exitStatus, (void)go, (void)seen;
        return false;
    }
    // Lets time pass, with events handled, until `done` holds (fails after a long while).
    virtual void runUntil(const std::function<bool()>& done) = 0;
    // Handles what is due now without letting time pass.
    virtual void processPending() = 0;
    // The next message box, or modal dialog, stays open until `closeWhen` holds; the user then
    // answers the box with the button of `answer` (IDOK, IDYES, IDNO) or presses Escape in the
    // dialog.
    virtual void whenBoxOpens(std::function<bool()> closeWhen, int answer = platform::IDOK) = 0;
    virtual void whenDialogOpens(std::function<bool()> closeWhen) = 0;

    // --- What the screen shows
    // While a message box is open: it lies above every other window of the program.
    virtual bool boxIsAboveEveryWindow() = 0;
    // A multi-line edit holding a line far wider than itself wraps it (or scrolls instead).
    virtual bool wrapsLongLines(platform::Dialog& dialog, int id) = 0;
    // The busy cursor shows over the program's windows.
    virtual bool busyCursorShown() = 0;
    // The height of the character cell (ascent and descent) of the control's font, in pixels.
    virtual int fontCellHeight(platform::Dialog& dialog, int id) = 0;
};

std::unique_ptr<Driver> makeDriver();

}  // namespace conformance
