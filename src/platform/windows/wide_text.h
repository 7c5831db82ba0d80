#pragma once
// Texts at the Windows edge: the system speaks UTF-16, the program UTF-8.

#include <string>
#include <string_view>

namespace platform::windows {

std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view wide);
// The system's text for an error code (GetLastError), without its line end.
std::string errorText(unsigned long code);

}  // namespace platform::windows
