/*
 * Decides from the arguments whether the panel starts. With no arguments it starts. A lone --help
 * or --version prints its text on `out` and ends with 0. Anything else is refused with one line on
 * `err` and ends with 2.
 */
#include "app/command_line.h"

#include <cstring>

#include "res/resources.h"

namespace app {

namespace {

// fputs prints this text as it stands, so nothing in it is read as a format directive.
constexpr const char* kHelp =
    "Usage: zq-control-panel [--help | --version]\n"
    "\n"
    "The PC control panel of ZQ700 UV LED spot-curing units: levels, exposures, on/off,\n"
    "calibrations, alarms, the Rampline program, PLC settings and clock, and the logs on\n"
    "the unit's SD card. It closes with its Exit button only.\n"
    "\n"
    "Qt's own options (-platform, -style, -display, -session...) are taken as in any Qt\n"
    "program; no other argument is.\n"
    "\n"
    "The device library, libZQ700Comm.so, is looked for in the program's own folder\n"
    "(installed: /usr/lib/zq-control-panel/, a link of the alternatives system; see\n"
    "'update-alternatives --display zq700comm'), then in the folders of LD_LIBRARY_PATH,\n"
    "then in the system library folders. The file loaded, or every file tried, is named on\n"
    "standard error at start-up.\n"
    "\n"
    "The simulated units' library (package zq-control-panel-sim) reads:\n"
    "  ZQ700_SIM_SCENARIO=FILE   units and a timeline of events, in YAML\n"
    "  ZQ700_SIM_SOCKET=PATH     the socket for zq700-sim-event; 'off' opens none\n"
    "  ZQ700_SIM_STATE=FILE      where the units keep their state between programs; 'off'\n"
    "                            starts them fresh\n"
    "\n"
    "It needs a graphical session; without one, run it under 'xvfb-run', or with\n"
    "QT_QPA_PLATFORM=offscreen for a run that draws nowhere.\n"
    "\n"
    "See zq-control-panel(1) and zq700-sim-event(1).\n";

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out,
                                     std::FILE* err) {
    if (argc < 2) return std::nullopt;
    const char* argument = argv[1];
    // --help and --version count only as the single argument; with anything after them, control
    // falls through to the refusal below.
    if (argc == 2 && std::strcmp(argument, "--help") == 0) {
        std::fputs(kHelp, out);
        return 0;
    }
    if (argc == 2 && std::strcmp(argument, "--version") == 0) {
        std::fprintf(out, "%s (zq-control-panel %s)\n", res::kVersionLine, ZQ_PACKAGE_VERSION);
        return 0;
    }
    // The first argument that is not one of the two, or the one that follows them.
    const bool known =
        std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "--version") == 0;
    // When a known option comes first, argc is at least 3 here, so argv[2] exists: "--help foo"
    // reports foo, "--version --help" reports --help, and "-x" reports -x.
    const char* unexpected = known ? argv[2] : argument;
    std::fprintf(err, "zq-control-panel: unexpected argument '%s' (see zq-control-panel --help)\n",
                 unexpected);
    return 2;
}

}  // namespace app
