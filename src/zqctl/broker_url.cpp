// The monitor's options from its command line: the broker's URL, the client id, the
// password file.

#include "zqctl/broker_url.h"

#include "plant/broker_url.h"
#include "plant/plant_config.h"
#include "zqctl/commands.h"

namespace zqctl {

namespace {

// "mqtt://HOST[:PORT]" or "mqtts://HOST[:PORT]" into the broker's host, port and TLS.
void readBrokerUrl(const std::string& url, BrokerOptions& broker) {
    // plant::ReadBrokerUrl fills broker and returns an empty string on success; otherwise its
    // problem text becomes a usage failure prefixed with the option's name.
    if (const std::string problem = plant::ReadBrokerUrl(url, broker); !problem.empty())
        throw Failure{kUsage, "--broker: " + problem};
}

}  // namespace

// options arrives by value carrying what other flags already set, such as the prefix and interval;
// only the broker's fields are filled in here.
MonitorOptions monitorOptionsFrom(const std::string& url, std::string clientId,
                                  const std::optional<std::string>& username,
                                  const std::optional<std::string>& passwordFile,
                                  const std::optional<std::string>& tlsCa, MonitorOptions options) {
    readBrokerUrl(url, options.broker);
    // An empty client id becomes "zqctl-" followed by this computer's host name, and the will
    // topic below is built from the final id.
    if (clientId.empty()) clientId = "zqctl-" + plant::HostName();
    options.broker.clientId = clientId;
    options.broker.username = username;
    if (passwordFile) {
        // A password file without a user name is rejected before the file is read.
        if (!username) throw Failure{kUsage, "--password-file needs --username"};
        options.broker.password = plant::FirstLineOf(*passwordFile);
        if (!options.broker.password)
            throw Failure{kUsage, "--password-file: " + *passwordFile + " cannot be read"};
    }
    options.broker.tlsCaFile = tlsCa;
    // For example, prefix plant and client id zqctl-line3 give the topic plant/zqctl-line3/online.
    options.broker.willTopic = options.prefix + "/" + clientId + "/online";
    return options;
}

MonitorOptions monitorOptionsFromFile(const std::string& path, MonitorOptions options) {
    std::string problem;
    bool found = false;
    const auto config =
        plant::ReadPlantConfigFile(path, "zqctl-" + plant::HostName(), problem, found);
    // found separates a file that cannot be read from a readable one that yields no configuration;
    // in the second case, an empty problem text means the file names no broker.
    if (!found) throw Failure{kUsage, "--plant-conf: " + path + " cannot be read"};
    if (!config)
        throw Failure{kUsage, "--plant-conf: " + path + ": " +
                                  (problem.empty() ? std::string("it names no broker") : problem)};
    // Only the broker and prefix come from the file, so an --interval given on the command line
    // still applies.
    options.broker = config->broker;
    options.prefix = config->prefix;
    return options;
}

}  // namespace zqctl
