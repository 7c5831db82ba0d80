// The Windows yardstick of the start-up measurement: the main panel's template made by the
// dialog manager as it is, its controls and nothing behind them (no dialog layer's handlers,
// no device library, no units). Run by bench/startup-windows.sh.

#include "platform/platform.h"
#include "platform/win32/dialog_resource.h"
#include "platform/win32/first_paint_report.h"
#include "platform/win32/win32_api.h"
#include "res/resources.h"

namespace {

INT_PTR CALLBACK bareProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wParam) == platform::IDOK) {
        ::DestroyWindow(window);
        ::PostQuitMessage(0);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES |
                                                       ICC_LISTVIEW_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    platform::win32::reportFirstPaintIfAsked();
    const auto resource = platform::win32::buildDialogResource(res::mainPanelTemplate());
    HWND dialog = ::CreateDialogIndirectParamW(
        instance, reinterpret_cast<LPCDLGTEMPLATEW>(resource.data()), nullptr, &bareProc, 0);
    ::ShowWindow(dialog, SW_SHOW);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        if (!::IsDialogMessageW(dialog, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    return 0;
}
