/*
 * Declares the Win32 window that backs one platform Dialog and implements every Window call on its
 * controls. The static dialogProc has the calling shape the dialog manager needs, and handle takes
 * the same message arguments as a member. Each window keeps its own state beside the system's:
 * tool-tip texts, fonts, trackbar tic frequencies, a set of trackbars, owned grids and icons. The
 * dialog is reached through a pointer that forgetDialog clears, so messages arriving during the
 * dialog's destruction find none.
 */
#pragma once
// A dialog's window on Win32: made by the dialog manager from the template in memory; the
// controls' notifications go to the layer's dialog by ID.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/dialog.h"
#include "platform/win32/win32_api.h"
#include "platform/window.h"

namespace platform::win32 {

// Only declared here; grids_ owns Grids through unique_ptr, so the destructor must be defined
// where Grid is complete.
class Grid;
class Win32Platform;

class Win32Window final : public Window {
  public:
    // Creates the window (hidden) and its controls; OnInitDialog has not run yet.
    Win32Window(Win32Platform& platform, Dialog& dialog, HWND owner);
    // Declared, not defaulted in the header, because unique_ptr<Grid> needs Grid's full type where
    // it is destroyed.
    ~Win32Window() override;
    // Copying is deleted: the object holds raw window, font and icon handles that two copies would
    // both hold.
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // nullptr until the window has been created.
    HWND hwnd() const { return hwnd_; }
    Dialog* dialog() const { return dialog_; }
    // From now on nothing reaches the dialog (it is being destroyed).
    void forgetDialog() { dialog_ = nullptr; }
    // Asks the system on each call; the result is NULL when no child has that ID.
    HWND control(int id) const { return ::GetDlgItem(hwnd_, id); }
    // The ID of the dialog's control that holds `w`, or -1.
    int controlIdOf(HWND w) const;
    Grid* gridOf(int id) const;
    // A grid's in-place editor has the keyboard.
    bool editingInGrid() const;

    // --- Window
    void setText(int id, const std::string& text) override;
    std::string text(int id) const override;
    void setChecked(int id, bool checked) override;
    bool isChecked(int id) const override;
    void setEnabled(int id, bool enabled) override;
    bool isEnabled(int id) const override;
    void setReadOnly(int id, bool readOnly) override;
    bool isReadOnly(int id) const override;
    void setVisible(int id, bool visible) override;
    bool isVisible(int id) const override;
    void setFont(int id, const FontSpec& font) override;
    void setTrackbarRange(int id, int min, int max) override;
    void setTrackbarTicFrequency(int id, int frequency) override;
    void setTrackbarPosition(int id, int position) override;
    TrackbarState trackbar(int id) const override;
    void resetComboContent(int id) override;
    void addComboString(int id, const std::string& text) override;
    void setComboSelection(int id, int index) override;
    int comboSelection(int id) const override;
    std::vector<std::string> comboStrings(int id) const override;
    void insertGridColumn(int id, int column, const GridColumn& spec) override;
    void insertGridRow(int id, int row) override;
    int gridRowCount(int id) const override;
    void setGridLines(int id, bool shown) override;
    void setCellText(int id, int row, int column, const std::string& text) override;
    std::string cellText(int id, int row, int column) const override;
    void setFocus(int id) override;
    int focusedControl() const override;
    void setTitle(const std::string& title) override;
    std::string title() const override;
    void setIcon(const IconImage& icon) override;
    bool hasSystemMenu() const override;
    void appendSystemMenuItem(unsigned command, const std::string& text) override;
    void addToolTip(int id, const std::string& text) override;
    std::string toolTip(int id) const override;
    void setTimer(unsigned timerId, unsigned periodMs) override;
    void killTimer(unsigned timerId) override;
    void showWindow(bool visible) override;
    bool windowShown() const override;
    void endDialog(int result) override;

  private:
    static INT_PTR CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void prepareControls();

    // A reference, so the window must not outlive the platform it was made with.
    Win32Platform& platform_;
    // May be nullptr after forgetDialog; any use must check it.
    Dialog* dialog_;
    HWND hwnd_ = nullptr;
    HWND toolTips_ = nullptr;
    std::map<int, std::string> toolTipTexts_;
    std::map<int, HFONT> fonts_;
    std::map<int, int> ticFrequency_;
    std::set<int> movingTrackbars_;
    std::map<int, std::unique_ptr<Grid>> grids_;
    std::vector<HICON> icons_;
};

}  // namespace platform::win32
