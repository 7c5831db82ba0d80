// The real Windows program (its Win32 backend, ZQ700Comm.dll beside it) under Wine: it
// starts, connects to a simulated unit, lights head #1, sees it count and end, and exits;
// a screenshot of the counting panel is saved.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
