/*
 * Builds an in-memory dialog template from the Dialog's description, creates it with
 * CreateDialogIndirectParamW and keeps itself in DWLP_USER so that the static dialogProc can pass
 * messages to handle. handle turns button clicks, edit focus losses, combo close-ups, trackbar
 * releases, timers, the window menu and Close into calls on the Dialog, and gives grid
 * notifications to the Grid made for each grid control. The other members are accessors addressed
 * by control id: each looks up the child window and does nothing, or returns an empty or default
 * value, when the id has no control. The window owns the fonts, icons, tooltips and grids it makes
 * and frees them when destroyed.
 */
#include "platform/win32/win32_window.h"

#include <algorithm>

#include "platform/win32/dialog_resource.h"
#include "platform/win32/win32_grid.h"
#include "platform/win32/win32_platform.h"
#include "platform/windows/wide_text.h"

namespace platform::win32 {

using windows::utf8;
using windows::wide;

namespace {

std::wstring windowText(HWND w) {
    // GetWindowTextLengthW may report more than GetWindowTextW copies, so the string is cut to the
    // count actually copied, with room for the terminating NUL first.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(::GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A picture for the window's icons and icon statics, with its alpha.
HICON makeIcon(const IconImage& image) {
    // A 32-bit DIB whose masks put alpha, red, green and blue in the same places as the image's
    // ARGB words, so the pixels are copied as they are.
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = image.width;
    header.bV5Height = -image.height;  // top-down rows
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP colour = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                        DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    // With no colour bitmap there is no icon; callers must accept nullptr.
    if (!colour) return nullptr;
    std::copy(image.argb.begin(), image.argb.end(), static_cast<std::uint32_t*>(bits));
    HBITMAP mask = ::CreateBitmap(image.width, image.height, 1, 1, nullptr);
    // TRUE makes an icon rather than a cursor; the alpha in the colour bitmap decides
    // transparency.
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(mask);
    ::DeleteObject(colour);
    return icon;
}

// A multi-line edit does not keep Tab (nor Enter and Escape) to itself: they stay the
// dialog's.
LRESULT CALLBACK multiLineProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR) {
    if (message == WM_GETDLGCODE) {
        LRESULT code = ::DefSubclassProc(w, message, wParam, lParam);
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // When the dialog manager asks about a Tab, Enter or Escape press, the edit's wish for all
        // keys is dropped so IsDialogMessageW moves the focus or presses the default or cancel
        // button.
        if (msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_TAB || msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
        // Tab is never claimed, whatever message is asked about.
        return code & ~DLGC_WANTTAB;
    }
    return ::DefSubclassProc(w, message, wParam, lParam);
}

}  // namespace

Win32Window::Win32Window(Win32Platform& platform, Dialog& dialog, HWND owner)
    : platform_(platform), dialog_(&dialog) {
    const std::vector<std::uint32_t> resource = buildDialogResource(dialog.dialogTemplate());
    // The dialog is created before this returns, so WM_INITDIALOG has already run dialogProc with
    // `this`; the template vector only needs to live through the call.
    hwnd_ = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr),
                                         reinterpret_cast<LPCDLGTEMPLATEW>(resource.data()), owner,
                                         &Win32Window::dialogProc, reinterpret_cast<LPARAM>(this));
    // Runs once the child controls exist, since it looks each one up by id.
    prepareControls();
}

Win32Window::~Win32Window() {
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        ::DestroyWindow(hwnd_);
    }
    // Fonts are deleted only after the window and its controls are gone, so no control is left
    // drawing with a deleted font.
    for (auto& [id, font] : fonts_) ::DeleteObject(font);
    for (HICON icon : icons_) ::DestroyIcon(icon);
}

void Win32Window::prepareControls() {
    for (const ControlTemplate& c : dialog_->dialogTemplate().controls) {
        HWND w = control(c.id);
        if (!w) continue;
        // The subclass id 1 with no reference data; multiLineProc needs neither.
        if (c.kind == ControlKind::MultiLineEdit) ::SetWindowSubclass(w, multiLineProc, 1, 0);
        if (c.kind == ControlKind::StaticIcon && c.icon) {
            HICON icon = makeIcon(*c.icon);
            icons_.push_back(icon);
            ::SendMessageW(w, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        }
        if (c.kind == ControlKind::Grid)
            grids_[c.id] = std::make_unique<Grid>(w, [this, id = c.id](int row, unsigned old) {
                if (dialog_) dialog_->handleItemChanged(id, row, old);
            });
    }
}

INT_PTR CALLBACK Win32Window::dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_INITDIALOG is the first message that carries `this`; messages before it find DWLP_USER
    // zero and get default handling.
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Win32Window*>(lParam);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        return FALSE;  // the layer gives the focus after OnInitDialog
    }
    auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self || !self->dialog_) return FALSE;
    return self->handle(message, wParam, lParam);
}

INT_PTR Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog& d = *dialog_;
    switch (message) {
        case WM_COMMAND: {
            // The control id is in the low word and the notification code in the high word; other
            // codes get the dialog manager's default handling.
            const int id = LOWORD(wParam);
            switch (HIWORD(wParam)) {
                case BN_CLICKED:  // buttons; also IDOK and IDCANCEL from the dialog manager
                    d.handleClicked(id);
                    return TRUE;
                case EN_KILLFOCUS:
                    d.handleKillFocus(id);
                    return TRUE;
                case CBN_CLOSEUP:
                    d.handleCloseUp(id);
                    return TRUE;
            }
            return FALSE;
        }
        case WM_VSCROLL:
        case WM_HSCROLL: {
            // The user lets go of a trackbar once per move, however many ends it reports.
            if (!lParam) return FALSE;
            const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            // A trackbar is remembered as moving on any scroll code but the end; an end counts as
            // a release only if a move came before it, so a keyboard step followed by TB_ENDTRACK
            // gives one release and a second TB_ENDTRACK gives none.
            if (LOWORD(wParam) != TB_ENDTRACK)
                movingTrackbars_.insert(id);
            else if (movingTrackbars_.erase(id))
                d.handleReleased(id);
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (Grid* grid = gridOf(static_cast<int>(header->idFrom))) {
                ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, grid->notify(header));
                return TRUE;
            }
            return FALSE;
        }
        case WM_TIMER:
            d.handleTimer(static_cast<unsigned>(wParam));
            return TRUE;
        case WM_SYSCOMMAND: {
            // The system uses the low four bits of a window menu command itself, so they are
            // masked before comparing; the dialog still gets the unmasked value.
            const unsigned command = static_cast<unsigned>(wParam) & 0xFFF0u;
            // The window menu's own moves stay the system's; Close and the items the dialog
            // added are the dialog's.
            if (command == SC_CLOSE || command < 0xF000u) {
                d.handleSysCommand(static_cast<unsigned>(wParam));
                return TRUE;
            }
            return FALSE;
        }
        case WM_CLOSE:
            // Closing through the caption button or Alt+F4 reaches the dialog as the same SC_CLOSE
            // the window menu sends.
            d.handleSysCommand(SC_CLOSE);
            return TRUE;
    }
    return FALSE;
}

int Win32Window::controlIdOf(HWND w) const {
    // Climbs from `w` to the ancestor that is a direct child of the dialog and gives that child's
    // id: the edit inside a combo box gives the combo box's id; the dialog itself, or a window
    // outside it, gives -1.
    while (w && ::GetParent(w) != hwnd_) {
        if (w == hwnd_) return -1;
        w = ::GetParent(w);
    }
    return w ? ::GetDlgCtrlID(w) : -1;
}

Grid* Win32Window::gridOf(int id) const {
    auto it = grids_.find(id);
    return it == grids_.end() ? nullptr : it->second.get();
}

bool Win32Window::editingInGrid() const {
    // True while the focus is in an editor that a grid of this window has open.
    const HWND focus = ::GetFocus();
    for (const auto& [id, grid] : grids_)
        if (grid->holds(focus)) return true;
    return false;
}

// ---------------------------------------------------------------- texts, states

void Win32Window::setText(int id, const std::string& text) {
    if (HWND w = control(id)) ::SetWindowTextW(w, wide(text).c_str());
}

std::string Win32Window::text(int id) const {
    HWND w = control(id);
    return w ? utf8(windowText(w)) : std::string();
}

void Win32Window::setChecked(int id, bool checked) {
    if (HWND w = control(id))
        ::SendMessageW(w, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32Window::isChecked(int id) const {
    HWND w = control(id);
    return w && ::SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Window::setEnabled(int id, bool enabled) {
    if (HWND w = control(id)) ::EnableWindow(w, enabled);
}

bool Win32Window::isEnabled(int id) const {
    HWND w = control(id);
    return w && ::IsWindowEnabled(w);
}

void Win32Window::setReadOnly(int id, bool readOnly) {
    if (HWND w = control(id)) ::SendMessageW(w, EM_SETREADONLY, readOnly, 0);
}

bool Win32Window::isReadOnly(int id) const {
    HWND w = control(id);
    // EM_SETREADONLY keeps the ES_READONLY style bit in step, so the style answers what
    // setReadOnly set.
    return w && (::GetWindowLongW(w, GWL_STYLE) & ES_READONLY);
}

void Win32Window::setVisible(int id, bool visible) {
    if (HWND w = control(id)) ::ShowWindow(w, visible ? SW_SHOWNORMAL : SW_HIDE);
}

bool Win32Window::isVisible(int id) const {
    HWND w = control(id);
    // Reads the control's own WS_VISIBLE bit, so a control on a hidden dialog still counts as
    // visible.
    return w && (::GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE);
}

void Win32Window::setFont(int id, const FontSpec& spec) {
    HWND w = control(id);
    if (!w) return;
    HFONT font = ::CreateFontW(
        spec.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, wide(spec.face).c_str());
    ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // A new font is made for each call; the control's previous font is deleted only after
    // WM_SETFONT has moved it to the new one.
    if (auto it = fonts_.find(id); it != fonts_.end()) ::DeleteObject(it->second);
    fonts_[id] = font;
}

// ---------------------------------------------------------------- trackbars

void Win32Window::setTrackbarRange(int id, int min, int max) {
    if (HWND w = control(id)) {
        ::SendMessageW(w, TBM_SETRANGEMIN, FALSE, min);
        ::SendMessageW(w, TBM_SETRANGEMAX, TRUE, max);
    }
}

void Win32Window::setTrackbarTicFrequency(int id, int frequency) {
    if (HWND w = control(id)) {
        ::SendMessageW(w, TBM_SETTICFREQ, frequency, 0);
        // The frequency is kept here because trackbar() reports it from this map, with 1 for a
        // trackbar never given one.
        ticFrequency_[id] = frequency;
    }
}

void Win32Window::setTrackbarPosition(int id, int position) {
    if (HWND w = control(id)) ::SendMessageW(w, TBM_SETPOS, TRUE, position);
}

TrackbarState Win32Window::trackbar(int id) const {
    HWND w = control(id);
    if (!w) return {};
    auto it = ticFrequency_.find(id);
    return {static_cast<int>(::SendMessageW(w, TBM_GETRANGEMIN, 0, 0)),
            static_cast<int>(::SendMessageW(w, TBM_GETRANGEMAX, 0, 0)),
            it == ticFrequency_.end() ? 1 : it->second,
            static_cast<int>(::SendMessageW(w, TBM_GETPOS, 0, 0))};
}

// ---------------------------------------------------------------- combo boxes

void Win32Window::resetComboContent(int id) {
    if (HWND w = control(id)) ::SendMessageW(w, CB_RESETCONTENT, 0, 0);
}

void Win32Window::addComboString(int id, const std::string& text) {
    if (HWND w = control(id))
        ::SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(text).c_str()));
}

void Win32Window::setComboSelection(int id, int index) {
    if (HWND w = control(id)) ::SendMessageW(w, CB_SETCURSEL, index, 0);
}

int Win32Window::comboSelection(int id) const {
    HWND w = control(id);
    if (!w) return -1;
    const LRESULT index = ::SendMessageW(w, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

std::vector<std::string> Win32Window::comboStrings(int id) const {
    std::vector<std::string> strings;
    HWND w = control(id);
    if (!w) return strings;
    const int n = static_cast<int>(::SendMessageW(w, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // Each item's buffer gets one extra character for the NUL and is then cut to the length
        // copied.
        std::wstring item(static_cast<std::size_t>(::SendMessageW(w, CB_GETLBTEXTLEN, i, 0)) + 1,
                          L'\0');
        item.resize(static_cast<std::size_t>(
            ::SendMessageW(w, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
        strings.push_back(utf8(item));
    }
    return strings;
}

// ---------------------------------------------------------------- grids

void Win32Window::insertGridColumn(int id, int column, const GridColumn& spec) {
    // The grid accessors do nothing, or return 0 or an empty string, when the id is not a grid
    // control.
    if (Grid* g = gridOf(id)) g->insertColumn(column, spec);
}

void Win32Window::insertGridRow(int id, int row) {
    if (Grid* g = gridOf(id)) g->insertRow(row);
}

int Win32Window::gridRowCount(int id) const {
    Grid* g = gridOf(id);
    return g ? g->rowCount() : 0;
}

void Win32Window::setGridLines(int id, bool shown) {
    if (Grid* g = gridOf(id)) g->setGridLines(shown);
}

void Win32Window::setCellText(int id, int row, int column, const std::string& text) {
    if (Grid* g = gridOf(id)) g->setCellText(row, column, text);
}

std::string Win32Window::cellText(int id, int row, int column) const {
    Grid* g = gridOf(id);
    return g ? g->cellText(row, column) : std::string();
}

// ---------------------------------------------------------------- focus, window

void Win32Window::setFocus(int id) {
    if (HWND w = control(id))
        ::SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w), TRUE);
}

int Win32Window::focusedControl() const {
    const HWND focus = ::GetFocus();
    // -1 when the focus is outside the dialog or on the dialog window itself; IsChild also accepts
    // deeper descendants such as a combo box's edit.
    if (!focus || focus == hwnd_ || !::IsChild(hwnd_, focus)) return -1;
    return controlIdOf(focus);
}

void Win32Window::setTitle(const std::string& title) {
    ::SetWindowTextW(hwnd_, wide(title).c_str());
}

std::string Win32Window::title() const {
    return utf8(windowText(hwnd_));
}

void Win32Window::setIcon(const IconImage& image) {
    HICON icon = makeIcon(image);
    if (!icon) return;
    // The window does not free icons it is given, so each one stays in icons_ until destruction;
    // one icon serves as both the big and the small icon.
    icons_.push_back(icon);
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

bool Win32Window::hasSystemMenu() const {
    return ::GetWindowLongW(hwnd_, GWL_STYLE) & WS_SYSMENU;
}

void Win32Window::appendSystemMenuItem(unsigned command, const std::string& text) {
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (!menu) return;
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, command, wide(text).c_str());
}

void Win32Window::addToolTip(int id, const std::string& text) {
    HWND w = control(id);
    if (!w) return;
    // One tooltip window per dialog, made on first use and owned by the dialog window.
    if (!toolTips_)
        toolTips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                      WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                      ::GetModuleHandleW(nullptr), nullptr);
    std::wstring tip = wide(text);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The tool is identified by the control's handle, and TTF_SUBCLASS lets the tooltip watch the
    // control's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(w);
    tool.lpszText = tip.data();
    ::SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Kept for toolTip() to read back; adding a second tip to the same id keeps the last text
    // here.
    toolTipTexts_[id] = text;
}

std::string Win32Window::toolTip(int id) const {
    auto it = toolTipTexts_.find(id);
    return it == toolTipTexts_.end() ? std::string() : it->second;
}

void Win32Window::setTimer(unsigned timerId, unsigned periodMs) {
    ::SetTimer(hwnd_, timerId, periodMs, nullptr);
}

void Win32Window::killTimer(unsigned timerId) {
    ::KillTimer(hwnd_, timerId);
}

void Win32Window::showWindow(bool visible) {
    ::ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
}

bool Win32Window::windowShown() const {
    return ::IsWindowVisible(hwnd_);
}

void Win32Window::endDialog(int) {
    // A modal loop ends by itself once the dialog has ended; a modeless window hides.
    if (!platform_.isModal(*this)) ::ShowWindow(hwnd_, SW_HIDE);
    ::PostMessageW(hwnd_, WM_NULL, 0, 0);
}

}  // namespace platform::win32
