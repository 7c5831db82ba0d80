#pragma once
// Where the plant's broker is, as zqctl monitor's --broker and the panel's plant.conf give
// it: "mqtt://HOST[:PORT]" (port 1883) or "mqtts://HOST[:PORT]" (TLS, port 8883).

#include <string>

#include "plant/mqtt_link.h"

namespace plant {

// The URL's host, port and TLS into `broker`; empty, or what is wrong with it ("\"x\" names
// no host").
std::string ReadBrokerUrl(const std::string& url, BrokerOptions& broker);

// This computer's name, for client ids ("pc" when the system gives none).
std::string HostName();

}  // namespace plant
