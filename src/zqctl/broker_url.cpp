// The monitor's options from its command line: the broker's URL, the client id, the
// password file.

#include "zqctl/broker_url.h"

#include <charconv>
#include <fstream>

#include "core/files/settings_file_reader.h"
#include "zqctl/commands.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zqctl {

namespace {

// "mqtt://HOST[:PORT]" (port 1883) or "mqtts://HOST[:PORT]" (TLS, port 8883) into the
// broker's host and port.
void readBrokerUrl(const std::string& url, BrokerOptions& broker) {
    std::string scheme = "mqtt://";
    if (url.rfind("mqtts://", 0) == 0) {
        scheme = "mqtts://";
        broker.tls = true;
        broker.port = 8883;
    } else if (url.rfind(scheme, 0) != 0) {
        throw Failure{kUsage, "--broker: " + settings::Quoted(url) +
                                  " is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"};
    }
    std::string rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    const std::size_t colon = rest.rfind(':');
    broker.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 ||
            value > 65535)
            throw Failure{kUsage,
                          "--broker: " + settings::Quoted(port) + " is no port (1 to 65535)"};
        broker.port = value;
    }
    if (broker.host.empty() || broker.host.find('/') != std::string::npos)
        throw Failure{kUsage, "--broker: " + settings::Quoted(url) + " names no host"};
}

std::string firstLineOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        throw Failure{kUsage, "--password-file: " + path + " cannot be read"};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string hostName() {
    char name[256] = {};
#ifdef _WIN32
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size)) return "pc";
#else
    if (::gethostname(name, sizeof name - 1) != 0) return "pc";
#endif
    return name;
}

}  // namespace

MonitorOptions monitorOptionsFrom(const std::string& url, std::string clientId,
                                  const std::optional<std::string>& username,
                                  const std::optional<std::string>& passwordFile,
                                  const std::optional<std::string>& tlsCa, MonitorOptions options) {
    readBrokerUrl(url, options.broker);
    if (clientId.empty()) clientId = "zqctl-" + hostName();
    options.broker.clientId = clientId;
    options.broker.username = username;
    if (passwordFile) {
        if (!username) throw Failure{kUsage, "--password-file needs --username"};
        options.broker.password = firstLineOf(*passwordFile);
    }
    options.broker.tlsCaFile = tlsCa;
    options.broker.willTopic = options.prefix + "/" + clientId + "/online";
    return options;
}

}  // namespace zqctl
