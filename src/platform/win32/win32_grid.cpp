/*
 * Makes a report-style list view behave as an editable grid. Grid subclasses the list so it
 * handles clicks on cells itself, and keeps columns_ index for index with the list's columns.
 * beginEdit lays an edit or a combo box over a cell and subclasses it. editorProc turns Enter,
 * Escape, Tab and loss of focus into endEdit or editNextCell. endEdit writes the text back through
 * setCellText and posts WM_CLOSE, so the editor is destroyed outside its own messages. notify
 * reports focus moves through itemChanged_ and moves keyColumn_, the column where F2 opens an
 * editor.
 */
#include "platform/win32/win32_grid.h"

#include <windowsx.h>

#include <algorithm>

#include "platform/grid_navigation.h"
#include "platform/windows/wide_text.h"

namespace platform::win32 {

using windows::utf8;
using windows::wide;

namespace {

// Separate subclass IDs for the editor windows and the list, so each RemoveWindowSubclass call
// removes only its own procedure.
constexpr UINT_PTR kEditorSubclass = 7;
constexpr UINT_PTR kListSubclass = 8;

// Keeps only the focus and selection bits, in the layer's flags: LVIS_FOCUSED | LVIS_SELECTED
// becomes kItemFocused | kItemSelected.
unsigned layerStates(UINT states) {
    return (states & LVIS_FOCUSED ? kItemFocused : 0u) |
           (states & LVIS_SELECTED ? kItemSelected : 0u);
}

}  // namespace

// The this pointer given as subclass data is what listProc reads back, so the Grid must stay at
// this address while the list lives.
Grid::Grid(HWND list, std::function<void(int row, unsigned oldState)> itemChanged)
    : list_(list), itemChanged_(std::move(itemChanged)) {
    ::SetWindowSubclass(list_, &Grid::listProc, kListSubclass, reinterpret_cast<DWORD_PTR>(this));
}

// A click on a cell is the grid's own: the list view's would select a row only through its
// first column, and clear the focus on a click beside it.
LRESULT CALLBACK Grid::listProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR data) {
    auto* grid = reinterpret_cast<Grid*>(data);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            ::SetFocus(w);  // an open editor keeps its text first
            LVHITTESTINFO hit{};
            hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // A hit test that fails, or a click below the last row (iItem < 0), swallows the
            // click: no row changes and no editor opens.
            if (::SendMessageW(w, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) < 0 ||
                hit.iItem < 0)
                return 0;
            // A click in the first column leaves the keyboard column as it was.
            if (hit.iSubItem > 0) grid->keyColumn_ = hit.iSubItem;
            grid->focusRow(hit.iItem);
            // The row is focused before the editor opens; beginEdit opens nothing for a column
            // whose editor is None.
            grid->beginEdit(hit.iItem, hit.iSubItem);
            // Returning without DefSubclassProc keeps the list view's own click handling, and its
            // selection changes, from running.
            return 0;
        }
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(w, &Grid::listProc, kListSubclass);
            break;
    }
    return ::DefSubclassProc(w, message, wParam, lParam);
}

// The row becomes the focused one: the row that had the focus is told.
void Grid::focusRow(int row) {
    // Setting focused and selected together moves the focus here; the list view then raises
    // LVN_ITEMCHANGED for the old and new rows, which notify reports.
    LVITEMW state{};
    state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    state.state = LVIS_FOCUSED | LVIS_SELECTED;
    ::SendMessageW(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    ::SendMessageW(list_, LVM_ENSUREVISIBLE, row, FALSE);
}

// The cell is saved before endEdit, which keeps the text; with no editable cell in that direction
// the editor stays closed and the focus stays on the list.
void Grid::editNextCell(bool backwards) {
    const GridCell from{editRow_, editColumn_};
    endEdit(true);  // first: the row left is told with its text
    const auto next = nextEditableCell(columns_, rowCount(), from, !backwards);
    if (!next) return;
    keyColumn_ = next->column;
    focusRow(next->row);
    beginEdit(next->row, next->column);
}

// LVM_GETSUBITEMRECT reads its input from the rectangle, the column in top and the kind of
// rectangle in left, and overwrites it with the result in list client coordinates.
RECT Grid::cellRect(int row, int column) const {
    RECT cell{};
    cell.top = column;
    cell.left = LVIR_BOUNDS;
    ::SendMessageW(list_, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
    return cell;
}

// An editor still open at destruction is destroyed at once, without keeping its text.
Grid::~Grid() {
    if (editor_) ::DestroyWindow(editor_);
}

// Null for a column outside columns_; the other methods use this as their bounds check.
const GridColumn* Grid::spec(int column) const {
    return column >= 0 && column < static_cast<int>(columns_.size()) ? &columns_[column] : nullptr;
}

// The position is clamped to 0..size, so asking for column 10 with 3 columns appends at 3; a
// negative width becomes 0.
void Grid::insertColumn(int column, const GridColumn& spec) {
    column = std::clamp(column, 0, static_cast<int>(columns_.size()));
    std::wstring heading = wide(spec.heading);
    LVCOLUMNW c{};
    c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    c.fmt = LVCFMT_LEFT;
    c.cx = std::max(spec.width, 0);
    c.pszText = heading.data();
    c.iSubItem = column;
    ::SendMessageW(list_, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&c));
    columns_.insert(columns_.begin() + column, spec);
}

void Grid::insertRow(int row) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // Clamped like columns: -1 inserts at the top, and a row past the end is appended; every cell
    // starts empty.
    item.iItem = std::clamp(row, 0, rowCount());
    item.pszText = const_cast<wchar_t*>(L"");
    ::SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

int Grid::rowCount() const {
    return static_cast<int>(::SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
}

void Grid::setGridLines(bool shown) {
    // A mask of 0: every other extended style is cleared.
    ::SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, shown ? LVS_EX_GRIDLINES : 0);
}

void Grid::setCellText(int row, int column, const std::string& text) {
    // A row or column out of range is ignored without a word.
    if (row < 0 || row >= rowCount() || !spec(column)) return;
    std::wstring t = wide(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = t.data();
    ::SendMessageW(list_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

std::string Grid::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount() || !spec(column)) return {};
    // The fixed buffer reads at most 1023 characters of a cell; n is the number of characters
    // copied.
    wchar_t buffer[1024] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = static_cast<int>(std::size(buffer));
    const LRESULT n = ::SendMessageW(list_, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return utf8(std::wstring(buffer, static_cast<std::size_t>(n)));
}

// True when w is the open editor or one of its children (a combo's edit field or list); false with
// no editor or a null window.
bool Grid::holds(HWND w) const {
    return editor_ && w && (w == editor_ || ::IsChild(editor_, w));
}

LRESULT Grid::notify(const NMHDR* header) {
    switch (header->code) {
        case LVN_ITEMCHANGED: {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
            // The layer's grid tells of the focus moving: the row that lost it, with the states
            // it had, and the row that took it (old state 0). Selection alone is not told.
            const bool had = change->uOldState & LVIS_FOCUSED,
                       has = change->uNewState & LVIS_FOCUSED;
            // Only state changes of one real row (iItem -1 stands for every row) where the focus
            // bit flips are reported. Focus moving from row 2 to row 5 reports row 2 with its old
            // states plus kItemFocused, and row 5 with 0.
            if ((change->uChanged & LVIF_STATE) && change->iItem >= 0 && had != has)
                itemChanged_(change->iItem,
                             had ? layerStates(change->uOldState) | kItemFocused : 0);
            return 0;
        }
        case LVN_KEYDOWN: {
            const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
            const int last = static_cast<int>(columns_.size()) - 1;
            // The arrows move the keyboard column within 1 to the last column: with 4 columns,
            // Right at 3 stays at 3 and Left at 1 stays at 1.
            if (key->wVKey == VK_LEFT) keyColumn_ = std::max(1, keyColumn_ - 1);
            if (key->wVKey == VK_RIGHT) keyColumn_ = std::min(last, keyColumn_ + 1);
            if (key->wVKey == VK_F2) {
                const int row = static_cast<int>(
                    ::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
                // F2 edits the focused row in the keyboard column; with no focused row nothing
                // opens.
                if (row >= 0) beginEdit(row, keyColumn_);
            }
            return 0;
        }
    }
    return 0;
}

void Grid::beginEdit(int row, int column) {
    const GridColumn* s = spec(column);
    // An open editor is closed, keeping its text, even when the new cell turns out not to be
    // editable.
    if (editor_) endEdit(true);
    if (!s || s->editor == CellEditor::None || row < 0 || row >= rowCount()) return;
    const RECT cell = cellRect(row, column);
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(list_, WM_GETFONT, 0, 0));
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const int width = cell.right - cell.left, height = cell.bottom - cell.top;
    if (s->editor == CellEditor::Edit) {
        editor_ = ::CreateWindowExW(0, L"EDIT", nullptr,
                                    WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left,
                                    cell.top, width, height, list_, nullptr, instance, nullptr);
    } else {
        // The window is eight rows tall so the dropped list has room, and CBS_NOINTEGRALHEIGHT
        // keeps that exact height.
        editor_ = ::CreateWindowExW(0, L"COMBOBOX", nullptr,
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWN |
                                        CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT,
                                    cell.left, cell.top, width, height * 8, list_, nullptr,
                                    instance, nullptr);
        for (const auto& item : s->items)
            ::SendMessageW(editor_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
    }
    // When creation fails no editor is open, and editRow_ and editColumn_ keep the last cell
    // edited.
    if (!editor_) return;
    editRow_ = row;
    editColumn_ = column;
    ::SendMessageW(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (s->editor == CellEditor::Combo) {
        // The closed combo box is as tall as its font makes it: its text field is lowered
        // until the box fits the row (the box's borders are the system's own).
        LRESULT field = ::SendMessageW(editor_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
        // Lowers the text field by the amount the box overhangs the row, at most 8 times, until
        // the box fits or the field is 1 pixel high: a 24-pixel box over an 18-pixel row takes a
        // 20-pixel field to 14.
        for (int tries = 0; field != CB_ERR && field > 1 && tries < 8; ++tries) {
            RECT box{};
            ::GetWindowRect(editor_, &box);
            const int over = (box.bottom - box.top) - height;
            if (over <= 0) break;
            field = std::max<LRESULT>(1, field - over);
            ::SendMessageW(editor_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
        }
    }
    ::SetWindowTextW(editor_, wide(cellText(row, column)).c_str());
    // Keys reach the window that takes typing: the combo's inner edit when there is one. The combo
    // is subclassed as well, so the WM_CLOSE posted to it reaches editorProc. All text is selected
    // so typing replaces it.
    HWND typing = editor_;
    if (s->editor == CellEditor::Combo) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        if (::GetComboBoxInfo(editor_, &info) && info.hwndItem) typing = info.hwndItem;
        ::SetWindowSubclass(editor_, &Grid::editorProc, kEditorSubclass,
                            reinterpret_cast<DWORD_PTR>(this));
    }
    ::SetWindowSubclass(typing, &Grid::editorProc, kEditorSubclass,
                        reinterpret_cast<DWORD_PTR>(this));
    ::SendMessageW(typing, EM_SETSEL, 0, -1);
    ::SetFocus(typing);
}

void Grid::endEdit(bool keep) {
    if (!editor_) return;
    HWND editor = editor_;
    editor_ = nullptr;  // first: the destruction below takes the focus away again
    if (keep) {
        // One more character for the NUL, then the string is cut to the count actually copied.
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(editor)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            ::GetWindowTextW(editor, text.data(), static_cast<int>(text.size()))));
        setCellText(editRow_, editColumn_, utf8(text));
    }
    // The focus goes back to the list only when the editor held it; a focus that already went to
    // another control is left there.
    if (::GetFocus() == editor || ::IsChild(editor, ::GetFocus())) ::SetFocus(list_);
    ::ShowWindow(editor, SW_HIDE);
    // Not destroyed from inside one of its own messages: later, when the loop is back.
    ::PostMessageW(editor, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK Grid::editorProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
    auto* grid = reinterpret_cast<Grid*>(data);
    switch (message) {
        case WM_GETDLGCODE:
            // DLGC_WANTALLKEYS keeps the dialog manager from taking Enter, Escape and Tab for the
            // default button, cancelling or tab order.
            return DLGC_WANTALLKEYS | ::DefSubclassProc(w, message, wParam, lParam);
        case WM_KEYDOWN:
            if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
                // The parent is the open editor only when w is a combo's inner edit field.
                HWND combo = ::GetParent(w);
                if (grid->editor_ && combo == grid->editor_ &&
                    ::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
                    // The open list takes the key first, and closes.
                    ::SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
                    // With the list dropped, Escape only closes the list; Enter closes it and then
                    // keeps the text.
                    if (wParam == VK_ESCAPE) return 0;
                }
                grid->endEdit(wParam == VK_RETURN);
                return 0;
            }
            // Ctrl+Tab is not handled here and passes on.
            if (wParam == VK_TAB && !(::GetKeyState(VK_CONTROL) & 0x8000)) {
                HWND combo = ::GetParent(w);
                if (grid->editor_ && combo == grid->editor_ &&
                    ::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0))
                    ::SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
                grid->editNextCell(::GetKeyState(VK_SHIFT) & 0x8000);
                return 0;
            }
            break;
        case WM_CHAR:
            // Drops the characters of the keys already handled on WM_KEYDOWN (0x1B is Escape), so
            // the edit does not beep.
            if (wParam == '\r' || wParam == 0x1B || wParam == '\t') return 0;  // no beep
            break;
        case WM_KILLFOCUS: {
            const HWND to = reinterpret_cast<HWND>(wParam);
            // The text is kept when the focus leaves the editor and its children, even to no
            // window; a move between a combo and its own edit field keeps the editor open.
            if (grid->editor_ && !grid->holds(to)) grid->endEdit(true);
            break;
        }
        case WM_CLOSE:
            // Reached by the close that endEdit posts: by then this window is no longer part of
            // the open editor, so it is destroyed here. A close for the open editor takes the
            // default path.
            if (w != grid->editor_ && !grid->holds(w)) {
                ::RemoveWindowSubclass(w, &Grid::editorProc, kEditorSubclass);
                ::DestroyWindow(w);
                return 0;
            }
            break;
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(w, &Grid::editorProc, kEditorSubclass);
            break;
    }
    return ::DefSubclassProc(w, message, wParam, lParam);
}

}  // namespace platform::win32
