#pragma once
// The port file of the simulated units' event port on Windows, "127.0.0.1:PORT": the library
// keeps it open, marked to go when closed, so that it goes with the process however it ends
// (Exit, a crash, the task manager). Whoever reads it shares its deletion.

#include <windows.h>

#include <string>

namespace sim {

// The file's first line; empty when it cannot be read.
inline std::string readPortFile(const std::wstring& path) {
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    char text[64] = {};
    DWORD n = 0;
    ::ReadFile(h, text, sizeof text - 1, &n, nullptr);
    ::CloseHandle(h);
    std::string line(text, n);
    return line.substr(0, line.find_first_of("\r\n"));
}

}  // namespace sim
