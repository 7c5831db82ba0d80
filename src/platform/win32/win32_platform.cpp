/*
 * Keeps one Win32Window for each open Dialog in a map keyed by the dialog, attaching the window to
 * the dialog as it opens and detaching it on destroy or at teardown. runModal opens a window owned
 * by the last modal one, disables that owner and pumps messages until the dialog reports it has
 * ended. Each message goes through dispatch, where preTranslate gives keys to the dialog's
 * handleKeyDown first, then moves Tab by the template's own walk, then leaves the rest to
 * IsDialogMessageW. Message boxes, the folder and save pickers, files, the busy cursor and local
 * time are thin wrappers over system calls.
 */
#include "platform/win32/win32_platform.h"

#include <clocale>
#include <vector>

#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/navigation.h"
#include "platform/win32/first_paint_report.h"
#include "platform/win32/win32_window.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_module_loader.h"

namespace platform::win32 {

using windows::utf8;
using windows::wide;

Win32Platform::Win32Platform(ModuleLoader& loader) : loader_(loader) {
    // Registers the common control classes the dialog templates use, such as list views, trackbars
    // and tooltips, before any window is created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // Numbers and times are formatted the same whatever the user's locale, for example with '.' as
    // the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
}

Win32Platform::~Win32Platform() {
    // Map keys are const, hence the cast; each dialog drops its window pointer before the windows
    // are freed by clear().
    for (auto& [dialog, window] : windows_) const_cast<Dialog*>(dialog)->detach();
    windows_.clear();
}

Win32Window* Win32Platform::windowOf(const Dialog& dialog) const {
    auto it = windows_.find(&dialog);
    return it == windows_.end() ? nullptr : it->second.get();
}

bool Win32Platform::isModal(const Win32Window& window) const {
    for (const Win32Window* w : modalStack_)
        if (w == &window) return true;
    return false;
}

Win32Window* Win32Platform::windowHolding(HWND w) const {
    // GA_ROOT climbs from a control, or from an editor inside a grid, to the top-level dialog
    // window, which is then matched against every window in the map.
    const HWND root = ::GetAncestor(w, GA_ROOT);
    for (const auto& [dialog, window] : windows_)
        if (window->hwnd() == root) return window.get();
    return nullptr;
}

Win32Window* Win32Platform::open(Dialog& dialog, HWND owner) {
    auto window = std::make_unique<Win32Window>(*this, dialog, owner);
    Win32Window* w = window.get();
    windows_[&dialog] = std::move(window);
    dialog.attach(w);
    // The init code may destroy the dialog, which erases it from the map, so the focus is only set
    // while the window is still registered.
    if (dialog.runInitDialog() && windowOf(dialog)) {
        // The first tab stop, as the dialog manager gives it.
        if (HWND first = ::GetNextDlgTabItem(w->hwnd(), nullptr, FALSE))
            ::SendMessageW(w->hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    }
    return w;
}

int Win32Platform::runModal(Dialog& dialog) {
    // A modal window belongs to the one modal before it, as its owner, which it disables.
    const HWND owner = modalStack_.empty() ? nullptr : modalStack_.back()->hwnd();
    Win32Window* window = open(dialog, owner);
    // A dialog that ended during its init gets no loop and no showing; its result is read and its
    // window destroyed at once.
    if (!dialog.ended()) {
        modalStack_.push_back(window);
        // Remembers whether the owner was enabled so that only an owner disabled here is enabled
        // again.
        const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
        if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
        ::ShowWindow(window->hwnd(), SW_SHOW);
        ::SetForegroundWindow(window->hwnd());
        MSG message;
        while (!dialog.ended()) {
            const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
            // GetMessageW returns 0 for WM_QUIT and -1 on failure; the quit is posted again so any
            // outer modal loop sees it too and ends.
            if (got <= 0) {
                if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            dispatch(message);
        }
        if (ownerWasEnabled) ::EnableWindow(owner, TRUE);  // before the window goes: activation
        modalStack_.pop_back();
    }
    // The result is read before destroy, which detaches the dialog from its window.
    const int result = dialog.result();
    destroy(dialog);
    return result;
}

void Win32Platform::create(Dialog& dialog, Dialog* parent) {
    // A parent with no open window gives an unowned window.
    Win32Window* owner = parent ? windowOf(*parent) : nullptr;
    Win32Window* window = open(dialog, owner ? owner->hwnd() : nullptr);
    if (!dialog.ended() && (dialog.dialogTemplate().windowStyles & kVisible))
        window->showWindow(true);
}

void Win32Platform::destroy(Dialog& dialog) {
    auto it = windows_.find(&dialog);
    if (it == windows_.end()) return;
    // The window leaves the map before the dialog is detached, so windowOf no longer finds it; the
    // unique_ptr then destroys it when this scope ends.
    std::unique_ptr<Win32Window> window = std::move(it->second);
    windows_.erase(it);
    dialog.detach();
    window->forgetDialog();
}

bool Win32Platform::preTranslate(MSG& message) {
    // Returns true when the key has been used up here and must not be translated or dispatched.
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    Win32Window* window = windowHolding(message.hwnd);
    if (!window || !window->dialog()) return false;
    const int key = static_cast<int>(message.wParam);
    // A cell editor of a grid and an open drop-down list take Enter and Escape themselves.
    if (window->editingInGrid()) return false;
    const HWND focus = ::GetFocus();
    const int focusId = window->controlIdOf(focus);
    // With a combo box's list dropped down, Enter and Escape go to the combo box to close the
    // list, not to the dialog.
    if ((key == VK_RETURN || key == VK_ESCAPE) && focusId >= 0) {
        wchar_t cls[32] = {};
        ::GetClassNameW(window->control(focusId), cls, 32);
        if (::lstrcmpiW(cls, L"ComboBox") == 0 &&
            ::SendMessageW(window->control(focusId), CB_GETDROPPEDSTATE, 0, 0))
            return false;
    }
    // The dialog sees each key press first, with the focused control's id, or -1 when the focus is
    // on no control; WM_SYSKEYDOWN skips this step.
    if (message.message == WM_KEYDOWN && window->dialog()->handleKeyDown({key, focusId}))
        return true;
    // Tab and Shift+Tab by the layer's own walk of the template (a radio group one stop, at
    // its checked button), as on every backend; the rest is the dialog manager's.
    if (message.message == WM_KEYDOWN && key == VK_TAB && !(::GetKeyState(VK_CONTROL) & 0x8000)) {
        const bool backwards = ::GetKeyState(VK_SHIFT) & 0x8000;
        const ControlStates states{
            [window](int id) { return window->isEnabled(id) && window->isVisible(id); },
            [window](int id) { return window->isChecked(id); }};
        const int next =
            nextTabStop(window->dialog()->dialogTemplate(), focusId, !backwards, states);
        // When no stop is found the focus stays put, but Tab is still used up.
        if (next >= 0)
            ::SendMessageW(window->hwnd(), WM_NEXTDLGCTL,
                           reinterpret_cast<WPARAM>(window->control(next)), TRUE);
        return true;
    }
    // The dialog manager handles the remaining navigation keys and, when it returns TRUE, has
    // already dispatched the message itself.
    return ::IsDialogMessageW(window->hwnd(), &message);
}

void Win32Platform::dispatch(MSG& message) {
    if (preTranslate(message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

void Win32Platform::processPending() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageW removed the WM_QUIT, so it is posted again for the modal loop's
        // GetMessageW, and the rest of the queue is left for that loop.
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        dispatch(message);
    }
}

int Win32Platform::messageBox(Dialog* owner, const std::string& text, const std::string& caption,
                              MessageBoxButtons buttons) {
    Win32Window* window = owner ? windowOf(*owner) : nullptr;
    // Any button other than Yes in a Yes/No box, Escape included, is reported as IDNO; an OK box
    // always reports IDOK.
    UINT type = buttons == MessageBoxButtons::Ok ? MB_OK : MB_YESNO;
    // Above every window of the program, an always-on-top notice included.
    for (const auto& [dialog, w] : windows_)
        if ((dialog->dialogTemplate().windowStyles & kTopMost) && w->windowShown())
            type |= MB_TOPMOST;
    // The box goes to the top of the always-on-top windows as it opens.
    static thread_local HHOOK hook = nullptr;
    if (type & MB_TOPMOST)
        hook = ::SetWindowsHookExW(
            WH_CBT,
            [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
                // HCBT_ACTIVATE comes as a window of this thread is about to be activated, with
                // that window's handle in wParam.
                if (code == HCBT_ACTIVATE)
                    ::SetWindowPos(reinterpret_cast<HWND>(wParam), HWND_TOPMOST, 0, 0, 0, 0,
                                   SWP_NOMOVE | SWP_NOSIZE);
                return ::CallNextHookEx(hook, code, wParam, lParam);
            },
            nullptr, ::GetCurrentThreadId());
    const int answer = ::MessageBoxW(window ? window->hwnd() : nullptr, wide(text).c_str(),
                                     wide(caption).c_str(), type);
    if (hook) {
        ::UnhookWindowsHookEx(hook);
        hook = nullptr;
    }
    if (buttons == MessageBoxButtons::Ok) return IDOK;
    return answer == IDYES ? IDYES : IDNO;
}

void Win32Platform::sleep(unsigned ms) {
    ::Sleep(ms);
}

std::optional<std::string> Win32Platform::browseForFolder(Dialog* owner, const std::string& title) {
    Win32Window* window = owner ? windowOf(*owner) : nullptr;
    std::wstring heading = wide(title);
    BROWSEINFOW info{};
    info.hwndOwner = window ? window->hwnd() : nullptr;
    info.lpszTitle = heading.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    // BIF_RETURNONLYFSDIRS limits the choice to folders of the file system; a choice with no path
    // still gives nullopt below.
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    if (!chosen) return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    const bool hasPath = ::SHGetPathFromIDListW(chosen, path);
    ::CoTaskMemFree(chosen);
    if (!hasPath) return std::nullopt;
    return utf8(path);
}

std::optional<std::string> Win32Platform::createTempFile(const std::string& prefix) {
    return makeTempFile(tempFolder(), prefix);
}

std::unique_ptr<OutputFile> Win32Platform::createFile(const std::string& path, std::string& error) {
    return createReplacingFile(path, error);
}

void Win32Platform::openWithDesktop(Dialog&, const std::string& path,
                                    std::function<void(bool opened)> told) {
    const auto opened = [&](const wchar_t* verb) {
        // ShellExecuteW reports success as a value above 32; "openas" is tried only when "open"
        // fails, and `told` is called once before returning.
        return reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, verb, wide(path).c_str(), nullptr,
                                                         nullptr, SW_SHOWNORMAL)) > 32;
    };
    // The shell answers at once. No program for the kind: the system's own "Open with" choice.
    told(opened(L"open") || opened(L"openas"));
}

void Win32Platform::setBusyCursor(bool busy) {
    // Calls nest: only the first busy call sets the wait cursor and only the last matching release
    // restores the cursor saved then, or the arrow if there was none; for true, true, false the
    // wait cursor stays.
    busy_ += busy ? 1 : -1;
    if (busy && busy_ == 1) cursorBeforeBusy_ = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    if (!busy && busy_ == 0)
        ::SetCursor(cursorBeforeBusy_ ? cursorBeforeBusy_ : ::LoadCursorW(nullptr, IDC_ARROW));
}

std::optional<std::string> Win32Platform::chooseSaveFile(const std::string& title,
                                                         const std::string& typeLabel) {
    // One file type: its label, and the pattern the label ends with.
    std::wstring filter = wide(typeLabel);
    // The last parenthesised part of the label is the pattern: "Text files (*.txt)" gives "*.txt"
    // and the filter "Text files (*.txt)\0*.txt\0\0"; a label without parentheses gives "*.*".
    const std::size_t open = typeLabel.rfind('('), close = typeLabel.rfind(')');
    const std::string pattern = open != std::string::npos && close > open
                                    ? typeLabel.substr(open + 1, close - open - 1)
                                    : "*.*";
    // The filter is a list of NUL-separated strings ending in two NULs; std::wstring keeps the
    // embedded NULs.
    filter += L'\0';
    filter += wide(pattern);
    filter += L'\0';
    filter += L'\0';
    std::wstring heading = wide(title);
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = heading.c_str();
    if (!::GetSaveFileNameW(&ofn)) return std::nullopt;
    return utf8(file);
}

std::tm Win32Platform::localTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    std::tm t{};
    // tm counts years from 1900 and months from 0; both SYSTEMTIME and tm count weekdays from
    // Sunday as 0, while tm_yday and tm_isdst stay 0.
    t.tm_year = now.wYear - 1900;
    t.tm_mon = now.wMonth - 1;
    t.tm_mday = now.wDay;
    t.tm_hour = now.wHour;
    t.tm_min = now.wMinute;
    t.tm_sec = now.wSecond;
    t.tm_wday = now.wDayOfWeek;
    return t;
}

int runApplication() {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    reportFirstPaintIfAsked();
    windows::WindowsModuleLoader loader;
    Win32Platform platform(loader);
    // Without an application object nothing runs, and the program still returns 0.
    if (Application* app = Application::instance()) app->InitInstance(platform);
    ::CoUninitialize();
    return 0;
}

}  // namespace platform::win32
