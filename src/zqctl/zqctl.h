#pragma once
// zqctl: the units from the command line, on the panel's own system code and device
// library. Results go to standard output, one-line messages to standard error.

#include <ostream>
#include <string>
#include <vector>

#include "platform/module_loader.h"

namespace zqctl {

// What the program's exit status says.
enum Exit : int {
    kOk = 0,
    kFailed = 1,            // a file could not be written, or a unit refused a call
    kUsage = 2,             // bad arguments
    kLibrary = 3,           // the device library could not be loaded
    kNoSuchUnit = 4,        // no unit by that serial or index, or none active
    kRefused = 5,           // a value outside its range, or a change the unit's state forbids
    kStoppedAnswering = 6,  // the unit went away during the command
    kNoCardFile = 7,        // no SD card in the unit, or no such file on it
    kBroker = 8,            // monitor: the broker unreachable, or refusing us, at start
};

// The exit table as --help and the manual give it, in the statuses' order.
struct ExitMeaning {
    const char* codes;
    const char* meaning;
};
inline constexpr ExitMeaning kExitMeanings[] = {
    {"0", "done"},
    {"1", "a file not written or a call not taken (a card taken out during a pull)"},
    {"2", "bad arguments"},
    {"3", "no device library"},
    {"4", "no such unit"},
    {"5", "a value refused or a change the unit's state forbids (door locked, head running)"},
    {"6", "the unit stopped answering or did not answer a read"},
    {"7", "no SD card or file when a pull starts"},
    {"8", "the broker unreachable or refusing"},
    {"130/143", "stopped by SIGINT/SIGTERM"},
};

struct Streams {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;  // a progress bar is drawn only on a terminal
};

// For the program (not a test running commands in-process): a command asked to stop (Ctrl+C,
// SIGTERM) that has not ended a second later, stuck in a library call, ends there.
void StartStopWatchdog();

// Runs the command line `args` (without the program's name) with the library found by
// `loader`; the exit status.
int Run(const std::vector<std::string>& args, platform::ModuleLoader& loader, Streams io);

}  // namespace zqctl
