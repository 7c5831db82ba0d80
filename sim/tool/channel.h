#pragma once
// The event tool's connection to a running simulator: its event socket found, opened, and
// lines sent and answers read.

#include <memory>
#include <string>
#include <vector>

namespace sim::tool {

class Channel {
  public:
    virtual ~Channel() = default;
    // Opens the event socket `where` names; nothing, with the system's reason, when it fails.
    static std::unique_ptr<Channel> open(const std::string& where, std::string& error);
    virtual bool send(const std::string& line) = 0;
    // The next answer line, its line end included; false when none comes.
    virtual bool receive(std::string& line) = 0;
};

// A running simulator: its event socket, and the process id its socket's file is named by.
struct RunningSimulator {
    std::string socket;
    std::string process;
};

// The running simulators; when there are none, `none` says where they were looked for. A
// socket that no program answers any more was left by a program that was killed: it is
// removed, and said so on stderr.
std::vector<RunningSimulator> runningSimulators(std::string& none);

// Where a simulator's socket is looked for, for the usage text.
const char* whereSimulatorsAre();

}  // namespace sim::tool
