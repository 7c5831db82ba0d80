#pragma once
// A local socket on which the simulated units take events, one line each, from the event
// tool. Each line is answered with "ok" or "error: why". Runs on a thread of its own; the
// handler must do its own locking. No client can hold the server up: sockets are
// non-blocking, answers a client leaves unread are bounded, and the destructor ends the
// thread at once, whatever the clients do.
// `path` is never taken from someone else: an existing file there that is not a socket this
// server can reuse (a live simulator's, or any other file) is refused by start().
// POSIX: a Unix-domain socket at `path`. Windows: a loopback TCP port, written into the file
// `path` (a ".port" file) for the tool to find; path() then tells "127.0.0.1:PORT".

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "sim/library/event_lines.h"

namespace sim {

class EventServer {
  public:
    using Handler = std::function<EventAnswer(const std::string& line)>;
    EventServer(std::string path, Handler handler);
    ~EventServer();
    EventServer(const EventServer&) = delete;
    EventServer& operator=(const EventServer&) = delete;

    bool start(std::string& error);
    const std::string& path() const { return path_; }

  private:
    void run();
#ifdef _WIN32
    std::string path_;
    std::string portFile_;
    Handler handler_;
    std::uintptr_t listener_ = ~std::uintptr_t{0};
    std::uintptr_t portFileHandle_ = 0;
    std::atomic<bool> stopping_{false};
#else
    std::string path_;
    Handler handler_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
#endif
    std::thread thread_;
};

}  // namespace sim
