#pragma once
// The conventions of an installed command: --help and --version answer and end the program;
// any other argument is refused. The panel itself reads no configuration.

#include <cstdio>
#include <optional>

namespace app {

// The exit code when the arguments end the program here (answered, or refused with one line
// on `err`); nothing when the panel is to start.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out,
                                     std::FILE* err);

}  // namespace app
