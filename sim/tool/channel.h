#pragma once
// The event tool's connection to a running simulator: its event socket found, opened, and
// lines sent and answers read.

#include <memory>
#include <string>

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

// The event socket of the one running simulator. A socket that no program answers any more
// was left by a program that was killed: it is removed, and said so on stderr.
std::string findSimulator(std::string& error);

// Where a simulator's socket is looked for, for the usage text.
const char* whereSimulatorsAre();

}  // namespace sim::tool
