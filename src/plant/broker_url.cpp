/*
 * Turns a broker URL into the host, port and TLS flag of BrokerOptions, with any problem returned
 * as text, and gives this computer's name.
 */
#include "plant/broker_url.h"

#include <charconv>

#include "core/files/settings_file_reader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace plant {

std::string ReadBrokerUrl(const std::string& url, BrokerOptions& broker) {
    std::string scheme = "mqtt://";
    if (url.rfind("mqtts://", 0) == 0) {
        scheme = "mqtts://";
        broker.tls = true;
        broker.port = 8883;
    } else if (url.rfind(scheme, 0) != 0) {
        return settings::Quoted(url) + " is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
    }
    std::string rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    const std::size_t colon = rest.rfind(':');
    broker.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first non-digit, so "18x" is refused by the end check.
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 ||
            value > 65535)
            return settings::Quoted(port) + " is no port (1 to 65535)";
        broker.port = value;
    }
    if (broker.host.empty() || broker.host.find('/') != std::string::npos)
        return settings::Quoted(url) + " names no host";
    return {};
}

std::string HostName() {
    char name[256] = {};
#ifdef _WIN32
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size)) return "pc";
#else
    // One byte is held back so the name always ends in the zero the array started with.
    if (::gethostname(name, sizeof name - 1) != 0) return "pc";
#endif
    return name;
}

}  // namespace plant
