#pragma once
// The plant's broker as the plant's IT configures it for the panel: one file of
// "key = value" lines ('#' starts a comment), keys broker (mqtt[s]://HOST[:PORT]),
// topic_prefix (zq700), client_id (zq-control-panel-HOSTNAME), username, password_file,
// tls_ca, with the meanings of zqctl monitor's options. ZQ700_PLANT_CONF names another file,
// "off" none; by default /etc/zq-control-panel/plant.conf, on Windows
// %ProgramData%\ZQ Control Panel\plant.conf. No file, or one with no broker: no publishing.

#include <functional>
#include <optional>
#include <string>

#include "plant/mqtt_link.h"

namespace plant {

struct PlantConfig {
    BrokerOptions broker;
    std::string prefix = "zq700";
};

// The file chosen by the environment; nothing when publishing is turned off.
std::optional<std::string> PlantConfigPath();

#ifdef _WIN32
// %ProgramData%\ZQ Control Panel, where the installer writes plant.conf and the monitor's
// service keeps its log (the system's folder, whatever the account's environment says).
std::string PlantDataFolder();
// %LOCALAPPDATA%\ZQ Control Panel, the user's own (the panel's plant.log).
std::string UserDataFolder();
#endif

// The configuration in `text`; nothing when it names no broker. A line that is wrong gives
// nothing and says which line and why in `problem`. `readFile` reads the password file's
// first line (nothing when it cannot be read).
std::optional<PlantConfig> ReadPlantConfig(
    const std::string& text, const std::string& defaultClientId, std::string& problem,
    const std::function<std::optional<std::string>(const std::string&)>& readFirstLine);

// A password file's first line (without its CR); nothing when it cannot be read.
std::optional<std::string> FirstLineOf(const std::string& path);

// The configuration in the file at `path`, its password file read from disk. `found` says
// whether the file could be opened at all (a missing file is no configuration, not a fault).
std::optional<PlantConfig> ReadPlantConfigFile(const std::string& path,
                                               const std::string& defaultClientId,
                                               std::string& problem, bool& found);

}  // namespace plant
