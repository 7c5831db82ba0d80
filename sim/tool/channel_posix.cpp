/*
 * Connects to a simulator through a Unix-domain stream socket and finds running simulators by
 * their zq700-sim-*.sock files in the runtime folder. Channel::open and runningSimulators both use
 * connectTo; runningSimulators connects to each candidate only to see whether something still
 * listens, then closes at once. SocketChannel writes with send on the socket and reads answer
 * lines through a stdio stream.
 */
#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/tool/channel.h"

namespace sim::tool {

namespace {

int connectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL, so a path of exactly sizeof sun_path
    // characters is refused as well.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    // errno is saved across close so that the caller's strerror reports the failure of socket or
    // connect, not of close.
    const int why = errno;
    if (fd >= 0) ::close(fd);
    errno = why;
    return -1;
}

class SocketChannel final : public Channel {
  public:
    // The stream reads through a duplicate descriptor, so fclose and close each release their own;
    // if dup or fdopen fails, replies_ stays null and receive always answers false.
    explicit SocketChannel(int fd) : fd_(fd), replies_(::fdopen(::dup(fd), "r")) {}
    ~SocketChannel() override {
        if (replies_) std::fclose(replies_);
        ::close(fd_);
    }
    bool send(const std::string& line) override {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE.
        return ::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) >= 0;
    }
    bool receive(std::string& line) override {
        char reply[1100];
        // fgets stops at the line end or after 1099 characters, so a longer answer arrives over
        // several calls.
        if (!replies_ || !std::fgets(reply, sizeof reply, replies_)) return false;
        line = reply;
        return true;
    }

  private:
    int fd_;
    std::FILE* replies_;
};

std::string folder() {
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    return env && *env ? env : "/tmp";
}

}  // namespace

std::unique_ptr<Channel> Channel::open(const std::string& where, std::string& error) {
    const int fd = connectTo(where);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<SocketChannel>(fd);
}

// "zq700-sim-PID.sock": PID.
std::string processOf(const std::string& name) {
    // The caller has already checked that the name starts with the 10-character prefix and ends in
    // the 5-character suffix.
    return name.substr(10, name.size() - 10 - 5);
}

std::vector<RunningSimulator> runningSimulators(std::string& none) {
    const std::string dir = folder();
    std::vector<RunningSimulator> found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d)) {
            const std::string name = entry->d_name;
            if (name.rfind("zq700-sim-", 0) != 0 || name.size() < 5 ||
                name.compare(name.size() - 5, 5, ".sock") != 0)
                continue;
            const std::string path = dir + "/" + name;
            if (const int fd = connectTo(path); fd >= 0) {
                ::close(fd);
                found.push_back({path, processOf(name)});
            } else if (errno == ECONNREFUSED && ::unlink(path.c_str()) == 0) {
                std::fprintf(stderr, "zq700-sim-event: removed %s: its program is gone\n",
                             path.c_str());
            }
        }
        ::closedir(d);
    }
    if (found.empty()) none = "no simulated units are running (no zq700-sim-*.sock in " + dir + ")";
    return found;
}

const char* whereSimulatorsAre() {
    return "the one zq700-sim-*.sock in $XDG_RUNTIME_DIR (or /tmp)";
}

}  // namespace sim::tool
