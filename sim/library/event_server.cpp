#include "sim/library/event_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include "sim/library/event_lines.h"

namespace sim {

namespace {

using Client = EventClient<int>;

// Interrupted or terminated, the program would leave its socket behind: the server removes
// it on the way out, then lets the signal do what it would have done. Only where the program
// keeps the default action; its own handlers are left alone.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
char removeOnSignal[sizeof(sockaddr_un::sun_path)] = {};
struct sigaction previousActions[std::size(kEndingSignals)];
bool handlersInstalled[std::size(kEndingSignals)] = {};

extern "C" void removeSocketAndEnd(int signal) {
    if (removeOnSignal[0]) ::unlink(removeOnSignal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void removeSocketOnSignals(const std::string& path) {
    std::memcpy(removeOnSignal, path.c_str(), path.size() + 1);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        struct sigaction current {};
        if (::sigaction(kEndingSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = removeSocketAndEnd;
        sigemptyset(&action.sa_mask);
        handlersInstalled[i] = ::sigaction(kEndingSignals[i], &action, &previousActions[i]) == 0;
    }
}

// Before the library that holds the handler is unloaded.
void keepSignalsAsTheyWere() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        if (handlersInstalled[i]) {
            ::sigaction(kEndingSignals[i], &previousActions[i], nullptr);
            handlersInstalled[i] = false;
        }
    removeOnSignal[0] = '\0';
}

// Makes `path` free for a new socket. Only a socket that no program listens on any more
// (left by a program that was killed) is removed; anything else there is kept and refused.
bool clearStaleSocket(const std::string& path, const sockaddr_un& address, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;  // nothing there
    if (!S_ISSOCK(st.st_mode)) {
        error = path + " exists and is not a socket; it is left as it is";
        return false;
    }
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&address),
                                              sizeof address) == 0;
    const int why = errno;
    if (probe >= 0) ::close(probe);
    if (live) {
        error = path + " is in use by another running simulator";
        return false;
    }
    if (why != ECONNREFUSED) {
        error = "cannot use " + path + ": " + std::strerror(why);
        return false;
    }
    ::unlink(path.c_str());
    return true;
}

// Sends what waits for the client without blocking; false when the client is gone.
bool flush(Client& client) {
    while (!client.unsent.empty()) {
        const ssize_t n = ::send(client.socket, client.unsent.data(), client.unsent.size(),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        client.sent(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads what the client sent and answers it; false when the client must go.
template <typename Handle>
bool receive(Client& client, Handle&& handle) {
    char buffer[4096];
    const ssize_t n = ::recv(client.socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0) {
        client.ended = true;
        return true;
    }
    return client.take(buffer, static_cast<std::size_t>(n), handle);
}

}  // namespace

EventServer::EventServer(std::string path, Handler handler)
    : path_(std::move(path)), handler_(std::move(handler)) {}

EventServer::~EventServer() {
    if (thread_.joinable()) {
        // The thread waits only in poll(), which also watches this pipe.
        const char stop = 'x';
        [[maybe_unused]] auto n = ::write(wake_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
    if (listener_ >= 0) {
        keepSignalsAsTheyWere();
        ::unlink(path_.c_str());
    }
}

bool EventServer::start(std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + path_;
        return false;
    }
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    if (!clearStaleSocket(path_, address, error)) return false;
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        error = std::string("cannot make a socket: ") + std::strerror(errno);
        return false;
    }
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot listen on " + path_ + ": " + std::strerror(errno);
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    if (::listen(listener_, 4) != 0) {
        error = "cannot listen on " + path_ + ": " + std::strerror(errno);
        ::close(listener_);
        listener_ = -1;
        ::unlink(path_.c_str());  // bound just now, by this server
        return false;
    }
    removeSocketOnSignals(path_);
    thread_ = std::thread([this] { run(); });
    return true;
}

void EventServer::run() {
    std::vector<Client> clients;
    std::vector<pollfd> fds;
    for (;;) {
        fds.assign({{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}});
        if (clients.size() >= kMostClients) fds[1].fd = -1;  // the rest wait in the backlog
        for (const Client& c : clients)
            fds.push_back(
                {c.socket,
                 static_cast<short>((c.ended ? 0 : POLLIN) | (c.unsent.empty() ? 0 : POLLOUT)), 0});
        auto next = Client::Clock::time_point::max();
        for (const Client& c : clients) next = std::min(next, c.heard + kClientIdleTimeout);
        int timeout = -1;
        if (!clients.empty())
            timeout = static_cast<int>(std::max<long long>(
                1,
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Client::Clock::now())
                        .count() +
                    1));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents) break;

        const auto now = Client::Clock::now();
        std::vector<Client> kept;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& c = clients[i];
            const short events = fds[i + 2].revents;
            bool keep = !(events & (POLLERR | POLLNVAL));
            if (keep && (events & (POLLIN | POLLHUP)) && !c.ended) keep = receive(c, handler_);
            if (keep) keep = flush(c) && !c.done() && !c.idle(now);
            if (keep)
                kept.push_back(std::move(c));
            else
                ::close(c.socket);
        }
        clients = std::move(kept);

        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) clients.push_back(Client{fd});
        }
    }
    for (const Client& c : clients) ::close(c.socket);
}

}  // namespace sim
