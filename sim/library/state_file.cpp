/*
 * Keeps the simulated units' state in one file between runs, guarded by an exclusive lock on a
 * sibling ".lock" file. The constructor creates the folder, tries the lock without waiting, and
 * parses the file into lines_ only when it is a regular file under the size cap. Any refusal
 * leaves readable_ false, so keeps() is false and the file is never written. kept() returns a
 * unit's stored state and take() records the starting state in last_. keep() and noteHeld()
 * rewrite the file by writing a ".new" file and renaming it over the target.
 */
#include "sim/library/state_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// Far beyond kMostKeptUnits lines of about 1 kB: a larger file is not one of ours.
constexpr std::uintmax_t kLargestStateFile = 1 << 22;
// A unit whose stored seen time is older than this (one day) sets staleSeen_ in kept(), so
// noteHeld() rewrites its line; newer times are left alone, which avoids a write on every start.
constexpr std::int64_t kSeenRefreshSeconds = 24 * 3600;

// An unset variable gives an empty string, so callers treat unset and empty alike.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Writes `text` into a new file `path`, created exclusively: whatever was left at that name
// (a file of an ended program, a link) is removed first and never written through.
bool writeNewFile(const std::string& path, const std::string& text, std::string& why) {
#ifdef _WIN32
    ::DeleteFileA(path.c_str());
    // CREATE_NEW fails if the name exists again after the delete, so nothing already there is ever
    // opened; share mode 0 keeps others out while writing.
    const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = std::system_category().message(static_cast<int>(::GetLastError()));
        return false;
    }
    DWORD written = 0;
    // A short write counts as a failure, just as a failed call does.
    const bool ok =
        ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    if (!ok) why = std::system_category().message(static_cast<int>(::GetLastError()));
    ::CloseHandle(h);
    return ok;
#else
    ::unlink(path.c_str());
    // O_EXCL fails if the name reappeared after unlink, and O_NOFOLLOW refuses a symbolic link;
    // 0600 limits the file to its owner at most.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop continues until all of text is out; EINTR
    // retries the same write.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a deferred write error, so its result decides success too.
    if (::close(fd) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
#endif
}

}  // namespace

// ZQ700_SIM_STATE wins: "off" disables keeping, and any other non-empty value is used verbatim as
// the path. Otherwise the per-user state folder is used; with HOME and XDG_STATE_HOME both unset
// there is no path.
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

StateFile::StateFile(std::string path, Say say, std::int64_t now)
    : path_(std::move(path)), say_(std::move(say)), now_(now) {
    std::error_code error;
    const fs::path folder = fs::path(path_).parent_path();
    // A folder that cannot be created is not reported here; it shows later as a missing lock and a
    // failed write.
    if (!folder.empty()) fs::create_directories(folder, error);
    const std::string lock = path_ + ".lock";
#ifdef _WIN32
    // Opened without sharing: a second program cannot open it while this one holds it.
    HANDLE h = ::CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        // The handle is kept as an integer and cast back in the destructor; closing it gives up
        // the exclusive open.
        lock_ = reinterpret_cast<std::intptr_t>(h);
        held_ = true;
    }
#else
    // LOCK_NB makes flock fail at once when another process holds the lock, instead of waiting.
    // The descriptor stays open for the object's life because closing it releases the lock.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lock_ = fd;
        held_ = true;
    } else if (fd >= 0) {
        ::close(fd);
    }
#endif

    // Each refusal leaves readable_ false, so nothing is restored or written and the existing file
    // stays untouched.
    const auto refuse = [&](const std::string& what) {
        say_("ZQ700 simulator: " + path_ + " " + what +
             ": it is left as it is; these units start fresh and keep nothing");
    };
    // With an error_code, status does not throw. A missing file counts as readable, since no lines
    // is a valid start. Any other failure reports no type and falls into the "not a regular file"
    // refusal.
    const fs::file_status status = fs::status(path_, error);
    if (status.type() == fs::file_type::not_found) {
        readable_ = true;
    } else if (status.type() == fs::file_type::directory) {
        refuse("is a folder, not the units' state file");
    } else if (status.type() != fs::file_type::regular) {
        refuse("is not a regular file");
    } else if (fs::file_size(path_, error) > kLargestStateFile) {
        refuse("is not the simulator's state file (it is larger than any it writes)");
    } else {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string why;
        // !in catches a file that could not be opened.
        if (!in)
            refuse("cannot be read");
        else if (!lines_.read(text.str(), now_, why))
            refuse("is not the simulator's state file (" + why + ")");
        else
            readable_ = true;
    }
    // Reading still happens without the lock, so these units start from the stored state, but
    // keeps() is false and nothing is written.
    if (!held_ && readable_)
        say_("ZQ700 simulator: another program holds the units' state (" + path_ +
             "): these units start from it and keep nothing");
}

// lock_ stays -1 when the lock was never taken.
StateFile::~StateFile() {
    if (lock_ == -1) return;
#ifdef _WIN32
    ::CloseHandle(reinterpret_cast<HANDLE>(lock_));
#else
    ::close(static_cast<int>(lock_));
#endif
}

// A serial with no line gives nothing silently. A line that fails to parse is reported, and the
// unit starts fresh. With now_ 200000 and seen 100000, 100000 < 200000 - 86400 = 113600, so
// staleSeen_ is set.
std::optional<KeptState> StateFile::kept(std::uint16_t serial) {
    if (!readable_ || !lines_.has(serial)) return std::nullopt;
    std::string why;
    auto state = lines_.state(serial, why);
    if (!state)
        say_("ZQ700 simulator: " + path_ + ": " + why +
             ": the unit starts fresh; its line is replaced when it changes");
    else if (lines_.seen(serial) < now_ - kSeenRefreshSeconds)
        staleSeen_ = true;
    return state;
}

// Only records in last_ without writing, so keep() can skip an unchanged first state.
void StateFile::take(std::uint16_t serial, const KeptState& state) {
    last_[serial] = state;
}

// Acts once per stale flag. It re-sets each of this program's units that already has a line, using
// its last state and now_ as seen, then writes once. Units without a line are not added.
void StateFile::noteHeld() {
    if (!staleSeen_ || !keeps()) return;
    staleSeen_ = false;
    for (const auto& [serial, state] : last_)
        if (lines_.has(serial)) lines_.set(serial, state, now_);
    write();
}

// A state equal to the one in last_ returns without writing. Every real change rewrites the whole
// file at once.
void StateFile::keep(std::uint16_t serial, const KeptState& now) {
    if (!keeps()) return;
    const auto it = last_.find(serial);
    if (it != last_.end() && it->second == now) return;
    last_[serial] = now;
    lines_.set(serial, now, now_);
    write();
}

// forgetOld prunes first. The text goes to a freshly created ".new" file, which is then renamed
// over the path, so the target is only replaced by a complete file. When the rename fails, the
// ".new" file is removed.
bool StateFile::write() {
    lines_.forgetOld(now_);
    const std::string fresh = path_ + ".new";
    std::string why;
    if (writeNewFile(fresh, lines_.text(), why)) {
        std::error_code error;
        fs::rename(fresh, path_, error);
        if (!error) return true;
        why = error.message();
        fs::remove(fresh, error);
    }
    // Only the first failure is reported; later ones just return false.
    if (!saidUnwritable_) {
        saidUnwritable_ = true;
        say_("ZQ700 simulator: the units' state could not be written to " + path_ + " (" + why +
             "): what they set is not kept");
    }
    return false;
}

}  // namespace sim
