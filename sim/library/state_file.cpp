#include "sim/library/state_file.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace sim {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kLargestStateFile = 1 << 22;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::optional<std::string> StateFile::chosenPath() {
    const std::string chosen = environment("ZQ700_SIM_STATE");
    if (chosen == "off") return std::nullopt;
    if (!chosen.empty()) return chosen;
#ifdef _WIN32
    const std::string base = environment("LOCALAPPDATA");
    if (base.empty()) return std::nullopt;
    return base + "\\zq700-sim\\units.yaml";
#else
    std::string base = environment("XDG_STATE_HOME");
    if (base.empty()) {
        const std::string home = environment("HOME");
        if (home.empty()) return std::nullopt;
        base = home + "/.local/state";
    }
    return base + "/zq700-sim/units.yaml";
#endif
}

StateFile::StateFile(std::string path) : path_(std::move(path)) {
    std::error_code ignored;
    const fs::path folder = fs::path(path_).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ignored);
    const std::string lock = path_ + ".lock";
#ifdef _WIN32
    // Opened without sharing: a second program cannot open it while this one holds it.
    HANDLE h = ::CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        lock_ = reinterpret_cast<std::intptr_t>(h);
        held_ = true;
    }
#else
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lock_ = fd;
        held_ = true;
    } else if (fd >= 0) {
        ::close(fd);
    }
#endif
}

StateFile::~StateFile() {
    if (lock_ == -1) return;
#ifdef _WIN32
    ::CloseHandle(reinterpret_cast<HANDLE>(lock_));
#else
    ::close(static_cast<int>(lock_));
#endif
}

KeptStates StateFile::load() const {
    std::error_code error;
    if (!fs::is_regular_file(path_, error) || fs::file_size(path_, error) > kLargestStateFile)
        return {};
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return parseKeptStates(text.str());
}

bool StateFile::save(const KeptStates& states) {
    if (!held_) return false;
    const std::string text = keptStatesText(states);
    if (text == written_) return true;
    const std::string fresh = path_ + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) return false;
    }
    std::error_code error;
    fs::rename(fresh, path_, error);
    if (error) {
        fs::remove(fresh, error);
        return false;
    }
    written_ = text;
    return true;
}

}  // namespace sim
