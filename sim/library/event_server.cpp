#include "sim/library/event_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "sim/library/event_lines.h"

namespace sim {

namespace {
constexpr int kClientTimeoutMs = 2000;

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

}  // namespace

EventServer::EventServer(std::string path, Handler handler)
    : path_(std::move(path)), handler_(std::move(handler)) {}

EventServer::~EventServer() {
    if (thread_.joinable()) {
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
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        error = std::string("cannot make a socket: ") + std::strerror(errno);
        return false;
    }
    ::unlink(path_.c_str());  // left behind by a program that did not end cleanly
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0) {
        error = "cannot listen on " + path_ + ": " + std::strerror(errno);
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    removeSocketOnSignals(path_);
    thread_ = std::thread([this] { run(); });
    return true;
}

void EventServer::run() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                serve(client);
                ::close(client);
            }
        }
    }
}

void EventServer::serve(int client) {
    std::string pending;
    char buffer[256];
    for (;;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, kClientTimeoutMs) <= 0 || fds[1].revents) return;
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        const std::string answers = answerEventLines(pending, handler_);
        if (::send(client, answers.data(), answers.size(), MSG_NOSIGNAL) < 0) return;
        if (pending.size() > kLongestEventLine) return;
    }
}

}  // namespace sim
