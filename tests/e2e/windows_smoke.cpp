// The real Windows program (its Win32 backend, ZQ700Comm.dll beside it) under Wine: it
// starts, connects to a simulated unit, lights head #1, sees it count and end, and exits;
// a screenshot of the counting panel is saved. The prefix shows the dialog font with Windows'
// own metrics: the dialog base units are Windows' 6 x 13, and every text of the panel fits
// its control but those the template itself leaves too narrow.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "e2e/windows_picture.h"
#include "platform/application.h"
#include "platform/win32/win32_platform.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_module_loader.h"
#include "res/resource.h"

namespace {

enum class Stage { Connect, Connected, Lit, Ended, Done };
Stage stage = Stage::Connect;
int failures = 0;
int counts = 0;
DWORD started = 0;

void fail(const char* what) {
    std::fprintf(stderr, "windows smoke: %s\n", what);
    ++failures;
}

std::string textOf(HWND panel, int id) {
    wchar_t text[256] = {};
    ::GetDlgItemTextW(panel, id, text, 256);
    return platform::windows::utf8(text);
}

// Texts that do not fit their controls at Windows' own metrics either, by a pixel or three:
// "LED Hours:" wraps to "LED", and the level edit cuts the unit's last letter.
const std::set<std::wstring> kTightInTheTemplate = {L"LED Hours:", L"1.25 W/cm\u00B2"};

// Each single-line text of the panel (labels, buttons, edits) against its control's width, in
// the control's own font: the texts that the control clips.
BOOL CALLBACK reportClipped(HWND control, LPARAM) {
    wchar_t cls[32] = {};
    ::GetClassNameW(control, cls, 32);
    const std::wstring kind = cls;
    const LONG style = ::GetWindowLongW(control, GWL_STYLE);
    if (!::IsWindowVisible(control) || (kind != L"Static" && kind != L"Button" && kind != L"Edit"))
        return TRUE;
    if (kind == L"Edit" && (style & ES_MULTILINE)) return TRUE;
    if (kind == L"Static" && (style & SS_TYPEMASK) > SS_RIGHT) return TRUE;  // no text
    wchar_t text[256] = {};
    ::GetWindowTextW(control, text, 256);
    if (!text[0]) return TRUE;
    HDC dc = ::GetDC(control);
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT needed{};
    ::DrawTextW(dc, text, -1, &needed,
                DT_CALCRECT | DT_SINGLELINE | (kind == L"Edit" ? DT_NOPREFIX : 0));
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    RECT client{};
    ::GetClientRect(control, &client);
    int room = client.right - client.left;
    const LONG type = style & BS_TYPEMASK;
    if (kind == L"Edit") {
        RECT format{};  // where the edit draws its text: the client area less its margins
        ::SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        room = format.right - format.left;
    } else if (kind == L"Button" && (type == BS_GROUPBOX)) {
        room -= 2 * ::GetSystemMetrics(SM_CXEDGE) + 8;
    } else if (kind == L"Button" && (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON ||
                                     type == BS_AUTOCHECKBOX || type == BS_CHECKBOX)) {
        if (!(style & BS_PUSHLIKE)) room -= ::GetSystemMetrics(SM_CXMENUCHECK) + 2;
    } else if (kind == L"Button") {
        room -= 2 * ::GetSystemMetrics(SM_CXEDGE);
    }
    // A label two lines high or more wraps on purpose.
    if (kind == L"Static" && client.bottom - client.top >= 2 * (needed.bottom - needed.top))
        return TRUE;
    if (needed.right - needed.left > room) {
        const bool tight = kTightInTheTemplate.count(text) > 0;
        std::fprintf(stderr,
                     "windows smoke: control %d clips \"%s\": %ld pixels wide, room for %d%s\n",
                     ::GetDlgCtrlID(control), platform::windows::utf8(text).c_str(),
                     needed.right - needed.left, room, tight ? " (as on Windows)" : "");
        if (!tight) ++failures;
    }
    return TRUE;
}

void CALLBACK step(HWND, UINT, UINT_PTR, DWORD) {
    HWND panel = ::FindWindowW(L"#32770", L"ZQ Control Panel");
    if (::GetTickCount() - started > 60000) {
        fail("the program did not get there in time");
        stage = Stage::Done;
    }
    if (!panel) return;
    const std::string shown = textOf(panel, res::IDC_EXPOSURE_1);
    const bool lit = ::IsDlgButtonChecked(panel, res::IDC_ON_OFF_1) == BST_CHECKED;
    switch (stage) {
        case Stage::Connect:
            if (::SendDlgItemMessageW(panel, res::IDC_UNIT_LIST, CB_GETCOUNT, 0, 0) < 2) return;
            ::SendDlgItemMessageW(panel, res::IDC_CONNECT, BM_CLICK, 0, 0);
            stage = Stage::Connected;
            return;
        case Stage::Connected:
            if (textOf(panel, res::IDC_HEAD_STATUS) != "Connected") return;
            if (shown != "1.5s") fail("the preset is not shown as 1.5s");
            ::SendDlgItemMessageW(panel, res::IDC_ON_OFF_1, BM_CLICK, 0, 0);
            stage = Stage::Lit;
            return;
        case Stage::Lit:
            if (lit && shown != "1.5s" && ++counts == 3) {
                if (textOf(panel, res::IDC_ON_OFF_1) != "On") fail("the toggle does not say On");
                std::filesystem::create_directories(ZQ_SCREENSHOT_DIR);
                if (!testing_support::savePicture(
                        panel,
                        platform::windows::wide(ZQ_SCREENSHOT_DIR "/main_panel_windows.png")))
                    fail("no screenshot");
                RECT units{0, 0, 4, 8};  // four dialog units across, eight down: the base units
                ::MapDialogRect(panel, &units);
                if (units.right != 6 || units.bottom != 13) {
                    std::fprintf(stderr, "windows smoke: dialog base units %ld x %ld, not 6 x 13\n",
                                 units.right, units.bottom);
                    fail("the dialog font is not Windows' own");
                }
                ::EnumChildWindows(panel, &reportClipped, 0);
            }
            if (counts > 0 && !lit) stage = Stage::Ended;
            return;
        case Stage::Ended:
            if (shown != "1.5s") fail("the preset is not shown again");
            if (textOf(panel, res::IDC_ON_OFF_1) != "Off") fail("the toggle does not say Off");
            stage = Stage::Done;
            return;
        case Stage::Done:
            ::SendDlgItemMessageW(panel, platform::IDOK, BM_CLICK, 0, 0);  // Exit
            return;
    }
}

}  // namespace

int main() {
    // The simulated library reads its scenario once: a short preset on head #1.
    const std::filesystem::path scenario =
        std::filesystem::temp_directory_path() / "zq-windows-smoke.yaml";
    std::ofstream(scenario) << "devices:\n  - heads: [{exposure: 1.5}]\n  - active: false\n"
                               "  - {serial: 7002, software_version: 100}\n";
    ::_putenv_s("ZQ700_SIM_SCENARIO", scenario.string().c_str());
    ::_putenv_s("ZQ700_SIM_SOCKET", "off");
    started = ::GetTickCount();
    ::SetTimer(nullptr, 0, 50, &step);
    platform::win32::runApplication();
    if (stage != Stage::Done) fail("the program ended before the run was done");
    if (counts < 3) fail("the exposure was not seen counting");
    std::printf("windows smoke: %s\n", failures ? "FAILED" : "passed");
    return failures ? 1 : 0;
}
