#include "platform/win32/first_paint_report.h"

// clang-format off
#include "platform/win32/win32_api.h"
#include <psapi.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/windows/wide_text.h"

namespace platform::win32 {

namespace {

long long launchNs = 0;
HHOOK takenHook = nullptr;
HHOOK sentHook = nullptr;
HWND painted = nullptr;

long long nowNs() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    const long long ticks = (static_cast<long long>(now.dwHighDateTime) << 32) |
                            static_cast<long long>(now.dwLowDateTime);
    constexpr long long kUnixEpochTicks = 116444736000000000LL;  // 1970 in 100 ns since 1601
    return (ticks - kUnixEpochTicks) * 100;
}

// After the paint cycle under way: the whole window has painted.
void CALLBACK report(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
    wchar_t title[256] = {};
    ::GetWindowTextW(painted, title, 256);
    std::fprintf(stderr, "first paint: %.1f ms, VmHWM: %lu kB, window: %s\n",
                 static_cast<double>(nowNs() - launchNs) / 1e6,
                 static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024),
                 windows::utf8(title).c_str());
    std::fflush(stderr);
    ::PostQuitMessage(0);  // ends every modal loop of the layer
}

void painting(HWND window) {
    if (painted || !window) return;
    painted = ::GetAncestor(window, GA_ROOT);
    ::SetTimer(nullptr, 0, 0, &report);
}

// A paint taken from the queue, or sent (UpdateWindow): the timer set now fires once every
// pending paint is done (the queue hands out timers after paints).
LRESULT CALLBACK onMessageTaken(int code, WPARAM removed, LPARAM lParam) {
    const auto* taken = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && removed == PM_REMOVE && taken->message == WM_PAINT)
        painting(taken->hwnd);
    return ::CallNextHookEx(takenHook, code, removed, lParam);
}

LRESULT CALLBACK onMessageSent(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_PAINT) painting(sent->hwnd);
    return ::CallNextHookEx(sentHook, code, wParam, lParam);
}

}  // namespace

void reportFirstPaintIfAsked() {
    const char* launch = std::getenv("ZQ_REPORT_FIRST_PAINT");
    if (!launch || !*launch) return;
    launchNs = std::atoll(launch);
    takenHook =
        ::SetWindowsHookExW(WH_GETMESSAGE, &onMessageTaken, nullptr, ::GetCurrentThreadId());
    sentHook =
        ::SetWindowsHookExW(WH_CALLWNDPROCRET, &onMessageSent, nullptr, ::GetCurrentThreadId());
}

}  // namespace platform::win32
