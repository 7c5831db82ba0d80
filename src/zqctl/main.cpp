// zqctl's entry point: the system's module loader, the standard streams. Built a second time
// on Windows as zq700-monitor.exe, the installer's service: zqctl's monitor and nothing else.

#include <iostream>
#include <string>
#include <vector>

#include "zqctl/zqctl.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "platform/windows/windows_module_loader.h"
using Loader = platform::windows::WindowsModuleLoader;
#else
#include <unistd.h>

#include "platform/posix/posix_module_loader.h"
using Loader = platform::posix::PosixModuleLoader;
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Card files go to standard output byte for byte, their CR LF kept as they are.
    _setmode(_fileno(stdout), _O_BINARY);
    const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
#endif
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#ifdef ZQ_MONITOR_ONLY
    args.insert(args.begin(), "monitor");
#endif
    Loader loader;
    zqctl::StartStopWatchdog();
    return zqctl::Run(args, loader, {std::cout, std::cerr, terminal});
}
