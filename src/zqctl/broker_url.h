#pragma once
// The monitor's options from its command line, checked before the library is loaded.

#include <optional>
#include <string>

#include "zqctl/monitor.h"

namespace zqctl {

// "mqtt://HOST[:PORT]", the client id (zqctl-HOSTNAME when empty), the user and the first
// line of the password file, the TLS certificates; throws a Failure (exit 2) on a bad one.
MonitorOptions monitorOptionsFrom(const std::string& url, std::string clientId,
                                  const std::optional<std::string>& username,
                                  const std::optional<std::string>& passwordFile,
                                  const std::optional<std::string>& tlsCa, MonitorOptions options);

// The broker, topic prefix, client id (zqctl-HOSTNAME when it names none), user and TLS from
// a plant.conf, the panel's file; throws a Failure (exit 2) when it cannot be read, has a
// wrong line or names no broker.
MonitorOptions monitorOptionsFromFile(const std::string& path, MonitorOptions options);

}  // namespace zqctl
