// The event socket on Windows: a TCP port on the loopback interface, made known through a
// small file that names it.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <fstream>

#include "sim/library/event_lines.h"
#include "sim/library/event_server.h"

namespace sim {

namespace {
constexpr int kPollMs = 200;
constexpr int kClientTimeoutMs = 2000;

// Waits until `s` can be read, the server stops, or `ms` pass; true when it can be read.
bool readable(SOCKET s, int ms, const std::atomic<bool>& stopping) {
    for (int waited = 0; waited < ms && !stopping; waited += kPollMs) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval wait{0, kPollMs * 1000};
        const int n = ::select(0, &set, nullptr, nullptr, &wait);
        if (n < 0) return false;
        if (n > 0) return true;
    }
    return false;
}
}  // namespace

EventServer::EventServer(std::string path, Handler handler)
    : portFile_(std::move(path)), handler_(std::move(handler)) {}

EventServer::~EventServer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ != INVALID_SOCKET) {
        ::closesocket(static_cast<SOCKET>(listener_));
        std::remove(portFile_.c_str());
        ::WSACleanup();
    }
}

bool EventServer::start(std::string& error) {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        error = "cannot use sockets";
        return false;
    }
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        ::listen(s, 4) || ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length)) {
        error =
            "cannot listen on the loopback interface: error " + std::to_string(::WSAGetLastError());
        if (s != INVALID_SOCKET) ::closesocket(s);
        ::WSACleanup();
        return false;
    }
    path_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    std::ofstream(portFile_) << path_ << "\n";
    listener_ = s;
    thread_ = std::thread([this] { run(); });
    return true;
}

void EventServer::run() {
    const SOCKET listener = static_cast<SOCKET>(listener_);
    while (!stopping_) {
        if (!readable(listener, kPollMs, stopping_)) continue;
        const SOCKET client = ::accept(listener, nullptr, nullptr);
        if (client == INVALID_SOCKET) continue;
        serve(client);
        ::closesocket(client);
    }
}

void EventServer::serve(std::uintptr_t socket) {
    const SOCKET client = static_cast<SOCKET>(socket);
    std::string pending;
    char buffer[256];
    for (;;) {
        if (!readable(client, kClientTimeoutMs, stopping_)) return;
        const int n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        const std::string answers = answerEventLines(pending, handler_);
        if (::send(client, answers.data(), static_cast<int>(answers.size()), 0) < 0) return;
        if (pending.size() > kLongestEventLine) return;
    }
}

}  // namespace sim
