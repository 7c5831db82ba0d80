#pragma once
// A window's client area as a PNG file, for the Windows end-to-end tests' screenshots.

#include "platform/win32/win32_api.h"
// clang-format off
#include <gdiplus.h>
// clang-format on

#include <string>

namespace testing_support {

// The window's client area (without a window manager Wine draws no frame), as `path`.
inline bool savePicture(HWND window, const std::wstring& path) {
    RECT r{};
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

}  // namespace testing_support
