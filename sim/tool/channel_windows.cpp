// The event socket on Windows: a loopback TCP port, named in a zq700-sim-PID.port file in the
// temporary folder.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "sim/library/port_file_windows.h"
#include "sim/tool/channel.h"

namespace sim::tool {

namespace {

// Winsock is started once, on first use through winsock(), and cleaned up when the static instance
// is destroyed at exit; ok records whether startup succeeded.
struct Winsock {
    Winsock() {
        WSADATA data;
        ok = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock() {
        if (ok) ::WSACleanup();
    }
    bool ok = false;
};

Winsock& winsock() {
    static Winsock instance;
    return instance;
}

// "127.0.0.1:PORT"; INVALID_SOCKET with the error in `error` when nobody answers.
SOCKET connectTo(const std::string& where, int& error) {
    error = 0;
    // A failed startup is reported before any socket call.
    if (!winsock().ok) {
        error = WSASYSNOTREADY;
        return INVALID_SOCKET;
    }
    const std::size_t colon = where.rfind(':');
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(std::atoi(where.c_str() + colon + 1)));
    // A missing colon, or an address part inet_pton cannot read, gives WSAEINVAL, which
    // Channel::open takes to mean `where` is a port file; the port is read with atoi, so a
    // non-numeric port becomes 0.
    if (colon == std::string::npos ||
        ::inet_pton(AF_INET, where.substr(0, colon).c_str(), &address.sin_addr) != 1) {
        error = WSAEINVAL;
        return INVALID_SOCKET;
    }
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s != INVALID_SOCKET &&
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return s;
    // The error is taken before closesocket so that it stays the error of socket or connect.
    error = ::WSAGetLastError();
    if (s != INVALID_SOCKET) ::closesocket(s);
    return INVALID_SOCKET;
}

class SocketChannel final : public Channel {
  public:
    explicit SocketChannel(SOCKET s) : s_(s) {}
    ~SocketChannel() override { ::closesocket(s_); }
    bool send(const std::string& line) override {
        return ::send(s_, line.data(), static_cast<int>(line.size()), 0) >= 0;
    }
    // One byte per recv, so nothing past the line end is taken and the next call starts at the
    // next answer; if the connection closes mid-line, the partial line is still returned as true.
    bool receive(std::string& line) override {
        line.clear();
        char c;
        while (::recv(s_, &c, 1, 0) == 1) {
            line += c;
            if (c == '\n') return true;
        }
        return !line.empty();
    }

  private:
    SOCKET s_;
};

std::filesystem::path folder() {
    std::error_code ignored;
    // On failure the path is empty, and the directory iteration below then yields no entries.
    return std::filesystem::temp_directory_path(ignored);
}

}  // namespace

std::unique_ptr<Channel> Channel::open(const std::string& where, std::string& error) {
    int code = 0;
    SOCKET s = connectTo(where, code);
    // Not an address: the port file that ZQ700_SIM_SOCKET names, as the programs read it.
    if (code == WSAEINVAL) {
        // The fallback is tried only once: if the port file's content is not an address either,
        // the error stays WSAEINVAL and is reported.
        const std::string address = readPortFile(std::filesystem::path(where).wstring());
        if (!address.empty()) s = connectTo(address, code);
    }
    if (s == INVALID_SOCKET) {
        error = "error " + std::to_string(code);
        return nullptr;
    }
    return std::make_unique<SocketChannel>(s);
}

std::vector<RunningSimulator> runningSimulators(std::string& none) {
    std::vector<RunningSimulator> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("zq700-sim-", 0) != 0 || entry.path().extension() != ".port") continue;
        const std::string where = readPortFile(entry.path().wstring());
        int code = 0;
        const SOCKET s = connectTo(where, code);
        if (s != INVALID_SOCKET) {
            ::closesocket(s);
            // The socket recorded is the address read from the port file, not the file's path;
            // substr drops the 10-character prefix and ".port", so "zq700-sim-4242.port" gives
            // "4242".
            found.push_back({where, name.substr(10, name.size() - 10 - 5)});
        } else if (code == WSAECONNREFUSED && std::filesystem::remove(entry.path(), ignored)) {
            std::fprintf(stderr, "zq700-sim-event: removed %s: its program is gone\n",
                         entry.path().string().c_str());
        }
    }
    if (found.empty())
        none = "no simulated units are running (no zq700-sim-*.port in " + folder().string() + ")";
    return found;
}

const char* whereSimulatorsAre() {
    return "the one zq700-sim-*.port in the temporary folder";
}

}  // namespace sim::tool
