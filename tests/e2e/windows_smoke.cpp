// The real Windows program (its Win32 backend, ZQ700Comm.dll beside it) under Wine: it
// starts, connects to a simulated unit, lights head #1, sees it count and end, and exits;
// a screenshot of the counting panel is saved.

#include "platform/win32/win32_api.h"
// clang-format off
#include <gdiplus.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

// The panel's picture, as a PNG file.
bool savePicture(HWND window, const std::wstring& path) {
    RECT r{};  // the client area: without a window manager Wine draws no frame
    ::GetClientRect(window, &r);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC source = ::GetDC(window);
    HDC memory = ::CreateCompatibleDC(source);
    HBITMAP picture = ::CreateCompatibleBitmap(source, r.right - r.left, r.bottom - r.top);
    HGDIOBJ old = ::SelectObject(memory, picture);
    const bool printed =
        ::BitBlt(memory, 0, 0, r.right - r.left, r.bottom - r.top, source, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(window, source);
    bool saved = false;
    if (printed) {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
        Gdiplus::GpBitmap* bitmap = nullptr;
        const CLSID png = {
            0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(picture, nullptr, &bitmap) ==
            Gdiplus::Ok) {
            saved = Gdiplus::DllExports::GdipSaveImageToFile(bitmap, path.c_str(), &png, nullptr) ==
                    Gdiplus::Ok;
            Gdiplus::DllExports::GdipDisposeImage(bitmap);
        }
        Gdiplus::GdiplusShutdown(token);
    }
    ::DeleteObject(picture);
    return saved;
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
                if (!savePicture(panel, platform::windows::wide(ZQ_SCREENSHOT_DIR
                                                                "/main_panel_windows.png")))
                    fail("no screenshot");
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
