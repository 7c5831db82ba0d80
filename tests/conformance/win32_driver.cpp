// The conformance suite's user on the Win32 backend: mouse and keys as the controls receive
// them, each followed by the layer's own message handling, the dialog manager included.

#include "platform/win32/win32_api.h"
// clang-format off
#include <dlgs.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <list>
#include <thread>

#include "conformance/driver.h"
#include "platform/navigation.h"
#include "platform/win32/win32_grid.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_window.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_module_loader.h"

namespace conformance {
namespace {

using platform::win32::Win32Window;
using platform::windows::utf8;
using platform::windows::wide;

// Packs client coordinates the way mouse messages carry them: x in the low word, y in the high
// word.
LPARAM point(int x, int y) {
    return MAKELPARAM(x, y);
}

POINT centreOf(HWND w) {
    RECT r{};
    ::GetClientRect(w, &r);
    // For example, a client area of 80 by 24 gives (40, 12).
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::wstring className(HWND w) {
    wchar_t name[64] = {};
    ::GetClassNameW(w, name, 64);
    // Names longer than 63 characters come back cut short.
    return name;
}

// Watches, from a timer, for the windows that modal loops open.
class Watcher {
  public:
    using Act = std::function<bool()>;
    static void add(Act act) {
        acts().push_back(std::move(act));
        // A single thread timer with no window fires every 5 ms. Any message loop on the thread
        // dispatches it, including the modal loop of a box or common dialog, so acts run while the
        // driver's own call is blocked inside that loop.
        if (!timer()) timer() = ::SetTimer(nullptr, 0, 5, &Watcher::tick);
    }

  private:
    // Each act returns true when it is finished and is then removed; an act that returns false is
    // retried on the next tick.
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        auto& pending = acts();
        for (auto it = pending.begin(); it != pending.end();) {
            if ((*it)())
                it = pending.erase(it);
            else
                ++it;
        }
        // Once nothing is pending the timer stops, and the next add starts a new one.
        if (pending.empty() && timer()) {
            ::KillTimer(nullptr, timer());
            timer() = 0;
        }
    }
    // A list: an act may add another while it runs.
    static std::list<Act>& acts() {
        // Function-local statics keep one list and one timer id shared by every caller.
        static std::list<Act> list;
        return list;
    }
    static UINT_PTR& timer() {
        static UINT_PTR id = 0;
        return id;
    }
};

// The visible message box or common dialog of this thread (no window of the layer's), or
// nullptr.
HWND findDialogBox(const platform::win32::Win32Platform& layer) {
    // Passed to the enumeration callback through the LPARAM.
    struct Search {
        const platform::win32::Win32Platform& layer;
        HWND found = nullptr;
    } search{layer};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            // Returning TRUE skips the window and keeps enumerating: another class, a hidden
            // window, or one of the layer's own. The first match stops the enumeration with FALSE.
            if (className(w) != L"#32770" || !::IsWindowVisible(w) || s.layer.windowHolding(w))
                return TRUE;
            s.found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class Win32Driver final : public Driver {
  public:
    platform::Platform& platform() override { return platform_; }

    void open(platform::Dialog& d) override {
        platform_.create(d);
        // The window is shown, brought to the foreground and activated, so focus and activation
        // behave as for a real user before the first pump.
        HWND w = window(d)->hwnd();
        ::ShowWindow(w, SW_SHOW);
        ::SetForegroundWindow(w);
        ::SetActiveWindow(w);
        pump();
    }
    void click(platform::Dialog& d, int id) override {
        HWND c = control(d, id);
        const POINT p = centreOf(c);
        ::SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, point(p.x, p.y));
        ::SendMessageW(c, WM_LBUTTONUP, 0, point(p.x, p.y));
        pump();
    }
    void typeInto(platform::Dialog& d, int id, const std::string& text) override {
        clickInto(d, id);
        HWND c = control(d, id);
        ::SendMessageW(c, EM_SETSEL, 0, -1);
        for (wchar_t ch : wide(text)) ::SendMessageW(c, WM_CHAR, ch, 1);
        pump();
    }
    void clickInto(platform::Dialog& d, int id) override {
        HWND c = control(d, id);
        ::SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, point(2, 2));
        ::SendMessageW(c, WM_LBUTTONUP, 0, point(2, 2));
        pump();
    }
    void pressKey(platform::Dialog& d, int key, bool shift) override {
        HWND target = ::GetFocus();
        // With nothing focused, the key goes to the dialog window itself.
        if (!target) target = window(d)->hwnd();
        key_(target, static_cast<WPARAM>(key), shift);
    }
    void paste(platform::Dialog& d, int id, Clipboard holds, const std::string& text,
               bool shiftInsert) override {
        HWND w = window(d)->hwnd();
        // If the clipboard cannot be opened it is left as it was, and the paste uses whatever it
        // already holds. Any Clipboard value other than Text or AnImage leaves it emptied.
        if (::OpenClipboard(w)) {
            ::EmptyClipboard();
            if (holds == Clipboard::Text) {
                const std::wstring t = wide(text);
                // The size includes the terminating null: "ab" needs 3 wide characters, 6 bytes.
                HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (t.size() + 1) * sizeof(wchar_t));
                std::memcpy(::GlobalLock(memory), t.c_str(), (t.size() + 1) * sizeof(wchar_t));
                ::GlobalUnlock(memory);
                ::SetClipboardData(CF_UNICODETEXT, memory);
            } else if (holds == Clipboard::AnImage) {
                HBITMAP image = ::CreateBitmap(4, 4, 1, 32, nullptr);
                ::SetClipboardData(CF_BITMAP, image);
            }
            ::CloseClipboard();
        }
        clickInto(d, id);
        HWND c = control(d, id);
        // With the caret at the end, the pasted text is appended to the control's content.
        const int end = ::GetWindowTextLengthW(c);
        ::SendMessageW(c, EM_SETSEL, end, end);  // the caret at the end
        if (shiftInsert)
            key_(c, VK_INSERT, true);
        else
            ::SendMessageW(c, WM_PASTE, 0, 0);  // what Ctrl+V does in an edit
        pump();
    }
    void switchAwayAndBack(platform::Dialog& d) override {
        // A visible top-level window of another class stands in as the other application. A pump
        // follows each activation, so the dialog handles losing activation and getting it back.
        HWND other = ::CreateWindowExW(0, L"STATIC", L"Another application",
                                       WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                       nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SetActiveWindow(other);
        ::SetFocus(other);
        pump();
        HWND w = window(d)->hwnd();
        ::SetActiveWindow(w);
        pump();
        ::DestroyWindow(other);
        pump();
    }
    void pressCloseBox(platform::Dialog& d) override {
        ::SendMessageW(window(d)->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        pump();
    }
    void dragTrackbarToBottom(platform::Dialog& d, int id) override {
        HWND bar = control(d, id);
        RECT thumb{};
        ::SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        const int x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
        RECT client{};
        ::GetClientRect(bar, &client);
        ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, point(x, y));
        ::SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, point(x, client.bottom / 2));
        ::SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, point(x, client.bottom + 20));
        ::SendMessageW(bar, WM_LBUTTONUP, 0, point(x, client.bottom + 20));
        pump();
    }
    void clickTrackbarGrooveBelowThumb(platform::Dialog& d, int id) override {
        HWND bar = control(d, id);
        RECT thumb{}, channel{};
        ::SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        // A vertical trackbar gives its channel as if it lay across: its length is left-right.
        ::SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        // The y halfway between the thumb's bottom and the channel's far end: thumb bottom 40 and
        // channel right 200 give 120.
        const int x = (thumb.left + thumb.right) / 2, y = (thumb.bottom + channel.right) / 2;
        ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, point(x, y));
        ::SendMessageW(bar, WM_LBUTTONUP, 0, point(x, y));
        pump();
    }
    void clickCell(platform::Dialog& d, int id, int row, int column) override {
        HWND list = control(d, id);
        RECT cell{};
        // On input, LVM_GETSUBITEMRECT reads the subitem index from top and the rectangle kind
        // from left.
        cell.top = column;
        cell.left = LVIR_BOUNDS;
        ::SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
        ::SendMessageW(list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
        const int x = (cell.left + cell.right) / 2, y = (cell.top + cell.bottom) / 2;
        ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point(x, y));
        ::SendMessageW(list, WM_LBUTTONUP, 0, point(x, y));
        pump();
    }
    void editCell(platform::Dialog& d, int id, int row, int column, const std::string& text,
                  EditEnd end) override {
        HWND editor = openEditor(d, id, row, column);
        if (editor) typeAndEnd(editor, text, end);
    }
    std::optional<platform::GridCell> openCellEditor(platform::Dialog& d, int id) override {
        platform::win32::Grid* grid = window(d)->gridOf(id);
        if (!grid || !grid->editing()) return std::nullopt;
        return platform::GridCell{grid->editRow(), grid->editColumn()};
    }
    void typeInOpenCellEditor(platform::Dialog& d, int id, const std::string& text,
                              EditEnd end) override {
        // Typing goes to the focused window, which is where an open editor holds the keyboard.
        if (openCellEditor(d, id)) typeAndEnd(::GetFocus(), text, end);
    }
    bool openCellEditorFitsItsRow(platform::Dialog& d, int id) override {
        platform::win32::Grid* grid = window(d)->gridOf(id);
        if (!grid || !grid->editing()) return false;
        // The editor is the focused edit, or the combo box around it.
        HWND editor = ::GetFocus();
        // When the focused edit sits inside a ComboBox, the whole combo is measured.
        if (className(::GetParent(editor)) == L"ComboBox") editor = ::GetParent(editor);
        RECT box{};
        ::GetWindowRect(editor, &box);
        ::MapWindowPoints(HWND_DESKTOP, control(d, id), reinterpret_cast<POINT*>(&box), 2);
        const RECT cell = grid->cellRect(grid->editRow(), grid->editColumn());
        // Only the vertical extent is compared; the editor may be wider or narrower than the cell.
        return box.top >= cell.top && box.bottom <= cell.bottom;
    }
    void pickCellItem(platform::Dialog& d, int id, int row, int column, int item) override {
        HWND editor = openEditor(d, id, row, column);
        HWND combo = editor ? ::GetParent(editor) : nullptr;
        // The item can only be picked from a combo editor. Otherwise the assertion fails and the
        // method returns.
        ASSERT_TRUE(combo && className(combo) == L"ComboBox");
        ::SendMessageW(combo, CB_SETCURSEL, item, 0);
        // Enter commits the choice through the layer's key handling.
        key_(editor, VK_RETURN, false);
    }
    void pickComboItem(platform::Dialog& d, int id, int item) override {
        HWND combo = control(d, id);
        ::SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        pump();
        ::SendMessageW(combo, CB_SETCURSEL, item, 0);
        ::SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        pump();
    }
    void pressDownInClosedCombo(platform::Dialog& d, int id) override {
        HWND combo = control(d, id);
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        ::GetComboBoxInfo(combo, &info);
        // The edit part of the combo gets the Down key when there is one; otherwise the combo
        // itself does. Focus is set first so the handler sees the target focused.
        HWND typing = info.hwndItem ? info.hwndItem : combo;
        ::SetFocus(typing);
        key_(typing, VK_DOWN, false);
    }
    void whenSaveFileDialogOpens(const std::string& path) override {
        // Results of an earlier save dialog are cleared before the next one is watched.
        seen_ = {};
        Watcher::add([this, path] {
            HWND chooser = findDialogBox(platform_);
            // Returning false retries on every tick until a dialog box of another owner is
            // visible.
            if (!chooser) return false;

            wchar_t caption[256] = {};
            ::GetWindowTextW(chooser, caption, 256);
            seen_.title = utf8(caption);
            // The file-type list and the file-name field of the common dialog.
            HWND types = ::GetDlgItem(chooser, cmb1);
            for (int i = 0,
                     n = types ? static_cast<int>(::SendMessageW(types, CB_GETCOUNT, 0, 0)) : 0;
                 i < n; ++i) {
                wchar_t item[256] = {};
                ::SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
                seen_.types.push_back(utf8(item));
            }
            // The file name goes where the dialog has put the keyboard: its name field.
            HWND name = ::GetFocus();
            if (!name || !::IsChild(chooser, name)) name = ::GetDlgItem(chooser, edt1);
            std::wstring typed = wide(path);
            // Forward slashes in the path become the backslashes Windows paths use.
            std::replace(typed.begin(), typed.end(), L'/', L'\\');
            ::SetWindowTextW(name, typed.c_str());
            ::PostMessageW(::GetDlgItem(chooser, platform::IDOK), BM_CLICK, 0, 0);
            // A question about replacing the file would come next: answered, and noted.
            Watcher::add([this, chooser, polls = 0]() mutable {
                HWND question = findDialogBox(platform_);
                if (question && question != chooser) {
                    seen_.asksBeforeReplacing = true;
                    ::PostMessageW(question, WM_COMMAND, MAKEWPARAM(platform::IDYES, BN_CLICKED),
                                   0);
                    return true;
                }
                return ++polls > 40;
            });
            // This act is done once OK has been posted; the dialog handles the click from its own
            // loop after the tick returns.
            return true;
        });
    }
    SaveFileDialogSeen lastSaveFileDialog() override { return seen_; }
    void runUntil(const std::function<bool()>& done) override {
        // The deadline is 10 seconds of real time, pumping every 5 ms.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(done());
    }
    void processPending() override { pump(); }
    void whenBoxOpens(std::function<bool()> closeWhen, int answer) override {
        Watcher::add([this, closeWhen, answer] {
            HWND box = findDialogBox(platform_);
            // The act waits until a box is visible and closeWhen holds. It then posts the `answer`
            // id as if that button had been clicked.
            if (!box || !closeWhen()) return false;
            ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
            return true;
        });
    }
    void whenDialogOpens(std::function<bool()> closeWhen) override {
        Watcher::add([this, closeWhen] {
            HWND active = ::GetActiveWindow();
            Win32Window* w = platform_.windowHolding(active);
            // Only an active window that is one of the layer's modal windows counts. Escape is
            // posted to its focus, or to the window itself when nothing is focused.
            if (!w || !platform_.isModal(*w) || !closeWhen()) return false;
            HWND focus = ::GetFocus();
            ::PostMessageW(focus ? focus : active, WM_KEYDOWN, VK_ESCAPE, 1);
            return true;
        });
    }

    bool boxIsAboveEveryWindow() override {
        HWND box = findDialogBox(platform_);
        if (!box) return false;
        // Every visible window of the layer's lies below the box in the z-order.
        for (HWND w = ::GetNextWindow(box, GW_HWNDPREV); w; w = ::GetNextWindow(w, GW_HWNDPREV))
            if (::IsWindowVisible(w) && platform_.windowHolding(w)) {
                std::fprintf(stderr, "above the box: %ls\n", className(w).c_str());
                return false;
            }
        return true;
    }
    bool wrapsLongLines(platform::Dialog& d, int id) override {
        HWND edit = control(d, id);
        ::SetWindowTextW(edit, std::wstring(400, L'x').c_str());
        pump();
        return ::SendMessageW(edit, EM_GETLINECOUNT, 0, 0) > 1;
    }
    // Compares the current cursor handle with the shared system wait cursor.
    bool busyCursorShown() override { return ::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT); }
    int fontCellHeight(platform::Dialog& d, int id) override {
        HWND c = control(d, id);
        HDC dc = ::GetDC(c);
        // The control's font is selected into its DC so the metrics describe that font. The old
        // object is restored and the DC released afterwards.
        HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(c, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        ::SelectObject(dc, old);
        ::ReleaseDC(c, dc);
        return metrics.tmHeight;
    }

  private:
    // A key pressed and released at `target`, through the layer's message handling; Shift
    // held while it is handled when `shift`.
    void key_(HWND target, WPARAM key, bool shift) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        const BYTE shiftBefore = keys[VK_SHIFT];
        // Shift is set in the thread keyboard state, so key-state queries during handling see it
        // held. Only the Shift byte is put back afterwards.
        if (shift) keys[VK_SHIFT] = 0x80;
        ::SetKeyboardState(keys);
        // Both messages go through the layer's dispatch rather than straight to the window. The
        // key-up goes to whatever holds focus after the key-down, since the key may have moved it;
        // 0xC0000001 sets the previous-state and transition bits of a release.
        MSG down{target, WM_KEYDOWN, key, 1, ::GetTickCount(), {}};
        platform_.dispatch(down);
        MSG up{
            ::GetFocus() ? ::GetFocus() : target, WM_KEYUP, key, 0xC0000001, ::GetTickCount(), {}};
        platform_.dispatch(up);
        keys[VK_SHIFT] = shiftBefore;
        ::SetKeyboardState(keys);
        pump();
    }
    // Clicks the cell and, when the click did not open its editor, presses F2; the control
    // that then has the keyboard (nothing for a read-only cell).
    void typeAndEnd(HWND editor, const std::string& text, EditEnd end) {
        ::SendMessageW(editor, EM_SETSEL, 0, -1);
        // Each UTF-16 unit goes straight to the editor. The end key that follows goes through key_
        // and so through the layer's handling.
        for (wchar_t ch : wide(text)) ::SendMessageW(editor, WM_CHAR, ch, 1);
        if (end == EditEnd::Enter) key_(editor, VK_RETURN, false);
        if (end == EditEnd::Escape) key_(editor, VK_ESCAPE, false);
        if (end == EditEnd::Tab || end == EditEnd::ShiftTab)
            key_(editor, VK_TAB, end == EditEnd::ShiftTab);
        pump();
    }
    HWND openEditor(platform::Dialog& d, int id, int row, int column) {
        clickCell(d, id, row, column);
        platform::win32::Grid* grid = window(d)->gridOf(id);
        // Only a grid that reports editing after the click yields an editor, the window now
        // focused. Otherwise the result is nullptr.
        if (!grid || !grid->editing()) return nullptr;
        return ::GetFocus();
    }
    void pump() { platform_.processPending(); }
    Win32Window* window(platform::Dialog& d) {
        Win32Window* w = platform_.windowOf(d);
        // EXPECT records the failure without stopping, and callers dereference the result.
        EXPECT_NE(w, nullptr);
        return w;
    }
    HWND control(platform::Dialog& d, int id) {
        HWND c = window(d)->control(id);
        // The failure message names the missing control's id.
        EXPECT_NE(c, nullptr) << id;
        return c;
    }

    // Filled in by the Watcher acts of whenSaveFileDialogOpens.
    SaveFileDialogSeen seen_;
    // Declared before platform_, which is built from it, so it outlives platform_.
    platform::windows::WindowsModuleLoader loader_;
    platform::win32::Win32Platform platform_{loader_};
};

}  // namespace

std::unique_ptr<Driver> makeDriver() {
    return std::make_unique<Win32Driver>();
}

}  // namespace conformance

int main(int argc, char** argv) {
    ::OleInitialize(nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
