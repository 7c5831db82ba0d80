// The event socket on Windows: a TCP port on the loopback interface, made known through a
// small file that names it.
//
// The server's thread cannot be joined while the library is being freed: a thread's end
// waits for the loader lock that FreeLibrary holds, and the program would hang at its exit.
// So a library that runs the server stays loaded until the process ends (start() pins it),
// and then the thread is already gone: the destructor only closes the sockets and removes
// the port file.

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "sim/library/event_lines.h"
#include "sim/library/event_server.h"
#include "sim/library/port_file_windows.h"

namespace sim {

namespace {

using Client = EventClient<SOCKET>;

constexpr int kPollMs = 100;

bool wouldBlock() {
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

void makeNonBlocking(SOCKET s) {
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
}

bool flush(Client& client) {
    while (!client.unsent.empty()) {
        const int n =
            ::send(client.socket, client.unsent.data(),
                   static_cast<int>(std::min<std::size_t>(client.unsent.size(), 65536)), 0);
        if (n == SOCKET_ERROR) return wouldBlock();
        client.sent(static_cast<std::size_t>(n));
    }
    return true;
}

template <typename Handle>
bool receive(Client& client, Handle&& handle) {
    char buffer[4096];
    const int n = ::recv(client.socket, buffer, sizeof buffer, 0);
    if (n == SOCKET_ERROR) return wouldBlock();
    if (n == 0) {
        client.ended = true;
        return true;
    }
    return client.take(buffer, static_cast<std::size_t>(n), handle);
}

// The port a port file names, or 0 when the file holds anything else.
int portNamedIn(const std::string& file) {
    const std::string line = readPortFile(std::wstring(file.begin(), file.end()));
    unsigned port = 0;
    char end = 0;
    if (std::sscanf((line + "\n").c_str(), "127.0.0.1:%5u%c", &port, &end) != 2 || end != '\n' ||
        port == 0 || port > 65535)
        return 0;
    return static_cast<int>(port);
}

bool someoneListensOn(int port) {
    const SOCKET probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (probe == INVALID_SOCKET) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    const bool live = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::closesocket(probe);
    return live;
}

// Makes `file` free for a new port file: only a port file that no program answers any more
// (left by a program that was killed) is replaced; anything else there is kept and refused.
bool clearStalePortFile(const std::string& file, std::string& error) {
    const DWORD attributes = ::GetFileAttributesA(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // nothing there
    const int port = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : portNamedIn(file);
    if (port == 0) {
        error = file + " exists and is not a port file; it is left as it is";
        return false;
    }
    if (someoneListensOn(port)) {
        error = file + " is in use by another running simulator";
        return false;
    }
    return true;
}

// Keeps this library loaded until the process ends (see the top of the file).
void pinThisLibrary() {
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCWSTR>(&pinThisLibrary), &self);
}

}  // namespace

EventServer::EventServer(std::string path, Handler handler)
    : portFile_(std::move(path)), handler_(std::move(handler)) {}

EventServer::~EventServer() {
    stopping_ = true;
    // Only reached as the process ends (the library is pinned), when no other thread runs.
    if (thread_.joinable()) thread_.detach();
    if (listener_ != INVALID_SOCKET) ::closesocket(static_cast<SOCKET>(listener_));
    // The port file goes as it closes (and with the process, however it ends).
    if (portFileHandle_) ::CloseHandle(reinterpret_cast<HANDLE>(portFileHandle_));
}

bool EventServer::start(std::string& error) {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        error = "cannot use sockets";
        return false;
    }
    if (!clearStalePortFile(portFile_, error)) {
        ::WSACleanup();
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
    makeNonBlocking(s);
    path_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    const HANDLE file = ::CreateFileA(
        portFile_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    const std::string line = path_ + "\n";
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
        error = "cannot write " + portFile_ + ": error " + std::to_string(::GetLastError());
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
        ::closesocket(s);
        ::WSACleanup();
        return false;
    }
    portFileHandle_ = reinterpret_cast<std::uintptr_t>(file);
    listener_ = s;
    pinThisLibrary();
    thread_ = std::thread([this] { run(); });
    return true;
}

void EventServer::run() {
    const SOCKET listener = static_cast<SOCKET>(listener_);
    std::vector<Client> clients;
    while (!stopping_) {
        fd_set readable, writable, failed;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        if (clients.size() < kMostClients) FD_SET(listener, &readable);
        for (const Client& c : clients) {
            if (!c.ended) FD_SET(c.socket, &readable);
            if (!c.unsent.empty()) FD_SET(c.socket, &writable);
            FD_SET(c.socket, &failed);
        }
        timeval wait{0, kPollMs * 1000};
        if (::select(0, &readable, &writable, &failed, &wait) == SOCKET_ERROR) {
            ::Sleep(kPollMs);  // nothing to wait on yet; stopping_ is looked at again
            continue;
        }
        const auto now = Client::Clock::now();
        std::vector<Client> kept;
        for (Client& c : clients) {
            bool keep = !FD_ISSET(c.socket, &failed);
            if (keep && FD_ISSET(c.socket, &readable)) keep = receive(c, handler_);
            if (keep) keep = flush(c) && !c.done() && !c.idle(now);
            if (keep)
                kept.push_back(std::move(c));
            else
                ::closesocket(c.socket);
        }
        clients = std::move(kept);
        if (FD_ISSET(listener, &readable)) {
            const SOCKET client = ::accept(listener, nullptr, nullptr);
            if (client != INVALID_SOCKET) {
                makeNonBlocking(client);
                clients.push_back(Client{client});
            }
        }
    }
    for (const Client& c : clients) ::closesocket(c.socket);
}

}  // namespace sim
