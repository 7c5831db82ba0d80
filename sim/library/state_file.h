#pragma once
// The file the simulated units keep their state in between programs, locked by the program
// that holds the units: ZQ700_SIM_STATE names it ("off": none, the units start fresh every
// time); by default $XDG_STATE_HOME/zq700-sim/units.yaml (~/.local/state/...), on Windows
// %LOCALAPPDATA%\zq700-sim\units.yaml. A program reads the lines of its own units only and
// writes the file when one of its units changed, at once, so that a program ended by a
// signal keeps what it set. What goes wrong is said once on standard error.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "sim/model/kept_state.h"

namespace sim {

class StateFile {
  public:
    using Say = std::function<void(const std::string& line)>;

    // The file chosen by the environment; nothing when keeping state is off.
    static std::optional<std::string> chosenPath();

    // Takes the file's lock when no other program holds it, and reads the file. `now`:
    // seconds since the epoch, for when the units were last held.
    StateFile(std::string path, Say say, std::int64_t now = std::time(nullptr));
    ~StateFile();
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    const std::string& path() const { return path_; }
    // Whether what this program's units set is kept: the lock is held and the file is ours.
    bool keeps() const { return held_ && readable_; }

    // What the unit of `serial` kept, if anything; a line holding a value no field takes is
    // said and gives nothing.
    std::optional<KeptState> kept(std::uint16_t serial);
    // The unit of `serial` is this program's, now in `state`: only a change from it is
    // written.
    void take(std::uint16_t serial, const KeptState& state);
    // What a unit of this program is now: written at once when it changed.
    void keep(std::uint16_t serial, const KeptState& now);
    // After the units are taken: refreshes when they were last held, once a day at most.
    void noteHeld();

  private:
    bool write();

    std::string path_;
    Say say_;
    std::int64_t now_;
    bool held_ = false;
    bool readable_ = false;
    bool saidUnwritable_ = false;
    bool staleSeen_ = false;
    KeptStates lines_;
    std::map<std::uint16_t, KeptState> last_;  // this program's units, as last kept
    std::intptr_t lock_ = -1;
};

}  // namespace sim
