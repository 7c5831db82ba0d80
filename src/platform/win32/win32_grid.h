#pragma once
// The grid on Win32: a list view in report mode whose cells are edited in place, each column
// by its own editor (none, an edit, an editable drop-down combo box with a fixed list). A
// click on a cell opens its editor, as does F2 on the focused row; Left and Right
// choose the column F2 edits. Enter or the focus leaving keep the editor's text, Escape
// drops it; Tab and Shift+Tab keep it and open the next or previous editable cell.

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_api.h"
#include "platform/window.h"

namespace platform::win32 {

class Grid {
  public:
    // `itemChanged` is told of every item state change: the row, and the states it had
    // (kItemFocused, kItemSelected).
    Grid(HWND list, std::function<void(int row, unsigned oldState)> itemChanged);
    ~Grid();

    void insertColumn(int column, const GridColumn& spec);
    void insertRow(int row);
    int rowCount() const;
    void setGridLines(bool shown);
    void setCellText(int row, int column, const std::string& text);
    std::string cellText(int row, int column) const;

    // A notification from the list view; the result the dialog procedure returns for it.
    LRESULT notify(const NMHDR* header);
    // Whether `w` is the list view's in-place editor or part of it.
    bool holds(HWND w) const;
    bool editing() const { return editor_ != nullptr; }
    // Opens the editor of a cell (for tests and keys).
    void beginEdit(int row, int column);
    // Closes the editor, its text kept in the cell or dropped.
    void endEdit(bool keep);
    // Where the editor is open, and the cell's rectangle in the list view's client area.
    int editRow() const { return editor_ ? editRow_ : -1; }
    int editColumn() const { return editor_ ? editColumn_ : -1; }
    RECT cellRect(int row, int column) const;

  private:
    static LRESULT CALLBACK listProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR data);
    static LRESULT CALLBACK editorProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR data);
    const GridColumn* spec(int column) const;
    void focusRow(int row);
    void editNextCell(bool backwards);

    HWND list_;
    std::function<void(int row, unsigned oldState)> itemChanged_;
    std::vector<GridColumn> columns_;
    HWND editor_ = nullptr;  // an edit, or a combo box
    int editRow_ = -1;
    int editColumn_ = -1;
    int keyColumn_ = 2;  // the column that F2 edits
};

}  // namespace platform::win32
