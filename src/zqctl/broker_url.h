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

}  // namespace zqctl
