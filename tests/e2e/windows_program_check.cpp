// Starts a Windows program as an operator would (a process of its own, the simulated units'
// event port on, as they come) and checks what it shows:
//   windows_program_check PROGRAM missing-library   the missing-library box, then it ends
//   windows_program_check PROGRAM units             the panel lists the units; Exit ends it
//   windows_program_check PROGRAM exit-with-clients the panel with an idle and a flooding
//                                                   event client connected; Exit ends it
//                                                   and its port file is gone
//   windows_program_check PROGRAM layout [PNG]      the panel's DPI and the sizes of its
//                                                   client area and some controls, in
//                                                   pixels ("size NAME W H"); a screenshot
// Prints what it saw; exit code 0 when it saw what it expected.

// clang-format off
#include <winsock2.h>
#include "e2e/windows_picture.h"
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/windows/wide_text.h"
#include "res/resource.h"
#include "sim/library/port_file_windows.h"

namespace {

constexpr DWORD kStartMs = 60000;
constexpr DWORD kEndMs = 5000;  // the goal is 1 s; Wine's own start-up jitter is allowed for
constexpr int kIdOk = 1;

int fail(const std::string& what) {
    std::fprintf(stderr, "windows program check: %s\n", what.c_str());
    return 1;
}

struct Search {
    DWORD pid;
    HWND found;
};

// The program's visible top-level window, if it shows one.
HWND windowOf(DWORD pid) {
    Search search{pid, nullptr};
    ::EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            if (owner != s->pid || !::IsWindowVisible(w)) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string titleOf(HWND w) {
    char text[256] = {};
    ::GetWindowTextA(w, text, sizeof text);
    return text;
}

// Waits for `ready` to hold, up to `ms`.
template <typename Ready>
bool waitFor(DWORD ms, Ready&& ready) {
    for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < ms; ::Sleep(50))
        if (ready()) return true;
    return false;
}

LRESULT countOf(HWND panel, int id) {
    DWORD_PTR count = 0;
    ::SendMessageTimeoutW(::GetDlgItem(panel, id), CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000,
                          &count);
    return static_cast<LRESULT>(count);
}

SOCKET connectToPort(int port) {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (s != INVALID_SOCKET &&
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return s;
    if (s != INVALID_SOCKET) ::closesocket(s);
    return INVALID_SOCKET;
}

// Lines whose answers are never read, until the program's server drops the client or its
// socket takes no more.
void flood(SOCKET s) {
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
    std::string lines;
    for (int i = 0; i < 4096; ++i) lines += "door-lock 0\n";
    for (int round = 0; round < 200; ++round) {
        if (::send(s, lines.data(), static_cast<int>(lines.size()), 0) == SOCKET_ERROR) {
            if (::WSAGetLastError() != WSAEWOULDBLOCK) return;
            ::Sleep(5);
        }
    }
}

// What the layout check compares between two screen resolutions.
void printLayout(HWND panel) {
    // Windows 10's call, looked up: the build targets Windows 7 as well.
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    const auto getDpi = reinterpret_cast<GetDpiForWindowCall>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    std::printf("dpi %u\n", getDpi ? getDpi(panel) : 0u);
    RECT r{};
    ::GetClientRect(panel, &r);
    std::printf("size panel %ld %ld\n", r.right - r.left, r.bottom - r.top);
    const struct {
        const char* name;
        int id;
    } controls[] = {{"unit-list", res::IDC_UNIT_LIST},
                    {"connect", res::IDC_CONNECT},
                    {"slider-1", res::IDC_SLIDER_1},
                    {"exit", kIdOk}};
    for (const auto& c : controls) {
        ::GetWindowRect(::GetDlgItem(panel, c.id), &r);
        std::printf("size %s %ld %ld\n", c.name, r.right - r.left, r.bottom - r.top);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return fail(
            "usage: windows_program_check PROGRAM "
            "missing-library|units|exit-with-clients|layout [PNG]");
    const std::string program = argv[1];
    const std::string mode = argv[2];
    ::SetEnvironmentVariableA("ZQ700_SIM_SOCKET", nullptr);
    ::SetEnvironmentVariableA("ZQ700_SIM_SCENARIO", nullptr);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string command = "\"" + program + "\"";
    if (!::CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process))
        return fail("cannot start " + program + ": error " + std::to_string(::GetLastError()));
    const auto ended = [&](DWORD ms) {
        return ::WaitForSingleObject(process.hProcess, ms) == WAIT_OBJECT_0;
    };

    HWND window = nullptr;
    if (!waitFor(kStartMs, [&] { return (window = windowOf(process.dwProcessId)) != nullptr; })) {
        ::TerminateProcess(process.hProcess, 1);
        return fail("the program showed no window");
    }
    const std::string title = titleOf(window);
    std::printf("window: %s\n", title.c_str());

    if (mode == "missing-library") {
        if (title != "Quarrolume.DLL Module load failure") {
            ::TerminateProcess(process.hProcess, 1);
            return fail("expected the missing-library box");
        }
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(kIdOk, BN_CLICKED), 0);
        if (!ended(kEndMs)) {
            ::TerminateProcess(process.hProcess, 1);
            return fail("the program did not end after its box");
        }
        return 0;
    }

    if (title != "ZQ Control Panel" ||
        !waitFor(kStartMs, [&] { return countOf(window, res::IDC_UNIT_LIST) >= 2; })) {
        ::TerminateProcess(process.hProcess, 1);
        return fail("the panel did not list the simulated units");
    }
    std::printf("units listed: %ld\n", static_cast<long>(countOf(window, res::IDC_UNIT_LIST)));
    if (mode == "layout") {
        printLayout(window);
        if (argc > 3 && !testing_support::savePicture(window, platform::windows::wide(argv[3]))) {
            ::TerminateProcess(process.hProcess, 1);
            return fail(std::string("cannot save ") + argv[3]);
        }
    }

    const std::filesystem::path portFile =
        std::filesystem::temp_directory_path() /
        ("zq700-sim-" + std::to_string(process.dwProcessId) + ".port");
    SOCKET idle = INVALID_SOCKET, flooding = INVALID_SOCKET;
    if (mode == "exit-with-clients") {
        const std::string where = sim::readPortFile(portFile.wstring());
        const int port = where.empty() ? 0 : std::atoi(where.c_str() + where.find(':') + 1);
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        idle = connectToPort(port);
        flooding = connectToPort(port);
        if (idle == INVALID_SOCKET || flooding == INVALID_SOCKET) {
            ::TerminateProcess(process.hProcess, 1);
            return fail("no event port in " + portFile.string());
        }
        flood(flooding);
    }

    const DWORD exitClicked = ::GetTickCount();
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(kIdOk, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(window, kIdOk)));
    if (!ended(kEndMs)) {
        ::TerminateProcess(process.hProcess, 1);
        return fail("the program still runs " + std::to_string(kEndMs) + " ms after Exit");
    }
    std::printf("ended %lu ms after Exit\n", ::GetTickCount() - exitClicked);
    if (mode == "exit-with-clients") {
        ::closesocket(idle);
        ::closesocket(flooding);
    }
    // Whether it ever connected or not, the simulated units' port file goes with the program.
    if (std::filesystem::exists(portFile)) return fail(portFile.string() + " is left behind");
    if (mode != "missing-library") std::printf("port file removed\n");
    return 0;
}
