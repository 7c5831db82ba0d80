#pragma once
// The file the simulated units keep their state in between programs, locked by the program
// that holds the units: ZQ700_SIM_STATE names it ("off": none, the units start fresh every
// time); by default $XDG_STATE_HOME/zq700-sim/units.yaml (~/.local/state/...), on Windows
// %LOCALAPPDATA%\zq700-sim\units.yaml.

#include <memory>
#include <optional>
#include <string>

#include "sim/model/kept_state.h"

namespace sim {

class StateFile {
  public:
    // The file chosen by the environment; nothing when keeping state is off.
    static std::optional<std::string> chosenPath();

    // Takes the file's lock when no other program holds it.
    explicit StateFile(std::string path);
    ~StateFile();
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    const std::string& path() const { return path_; }
    bool held() const { return held_; }
    KeptStates load() const;
    // Written whole (a new file renamed over the old one); only by the program holding it,
    // and only when it differs from what this program last wrote (units let go unchanged).
    bool save(const KeptStates& states);

  private:
    std::string path_;
    bool held_ = false;
    std::string written_;
    std::intptr_t lock_ = -1;
};

}  // namespace sim
