/*
 * Finds, reads and parses the plant configuration. PlantConfigPath picks the file from the
 * environment or a platform default. ReadPlantConfigFile reads the whole file and hands the text
 * to ReadPlantConfig, which parses it line by line into a PlantConfig. The password file is read
 * through a function given by the caller, so another reader can be passed. A bad line fills
 * `problem` with its number, while text with no broker line gives nothing and leaves `problem`
 * alone.
 */
#include "plant/plant_config.h"

#include <cstdlib>
#include <fstream>
#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>

#include "platform/windows/wide_text.h"
#endif
#include <sstream>

#include "core/files/settings_file_reader.h"
#include "plant/broker_url.h"

namespace plant {

namespace {

// Trims spaces, tabs and CRs at both ends; text with nothing else gives empty.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<std::string> FirstLineOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // An empty file has no first line and gives nothing, while an empty first line gives an empty
    // string.
    if (!in || !std::getline(in, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

#ifdef _WIN32
namespace {

// The system's folder of that kind, with this program's own folder in it.
std::string ourFolderIn(REFKNOWNFOLDERID kind, const char* fallback) {
    std::string folder = fallback;
    wchar_t* known = nullptr;
    // On failure the fallback stays; the returned buffer is freed either way, and CoTaskMemFree
    // accepts null.
    if (::SHGetKnownFolderPath(kind, 0, nullptr, &known) == S_OK)
        folder = platform::windows::utf8(known);
    ::CoTaskMemFree(known);
    return folder + "\\ZQ Control Panel";
}

}  // namespace

std::string PlantDataFolder() {
    return ourFolderIn(FOLDERID_ProgramData, "C:\\ProgramData");
}

std::string UserDataFolder() {
    return ourFolderIn(FOLDERID_LocalAppData, "C:");
}
#endif

std::optional<std::string> PlantConfigPath() {
    const char* chosen = std::getenv("ZQ700_PLANT_CONF");
    // "off" turns publishing off, an empty variable counts as unset, and any other value is the
    // path.
    if (chosen && std::string(chosen) == "off") return std::nullopt;
    if (chosen && *chosen) return std::string(chosen);
#ifdef _WIN32
    return PlantDataFolder() + "\\plant.conf";
#else
    return std::string("/etc/zq-control-panel/plant.conf");
#endif
}

std::optional<PlantConfig> ReadPlantConfig(
    const std::string& text, const std::string& defaultClientId, std::string& problem,
    const std::function<std::optional<std::string>(const std::string&)>& readFirstLine) {
    PlantConfig config;
    std::optional<std::string> url, passwordFile;
    std::istringstream lines(text);
    int number = 0;
    const auto refuse = [&](const std::string& why) {
        problem = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // '#' starts a comment anywhere on the line, so no value can contain one.
        const std::string content = trimmed(line.substr(0, line.find('#')));
        if (content.empty()) continue;
        // Only the first '=' splits, so "password_file = a=b" gives the value "a=b".
        const auto equals = content.find('=');
        if (equals == std::string::npos) return refuse("\"key = value\" expected");
        const std::string key = trimmed(content.substr(0, equals));
        const std::string value = trimmed(content.substr(equals + 1));
        if (value.empty()) return refuse(key + " has no value");
        if (key == "broker") {
            url = value;
            // ReadBrokerUrl fills config.broker in place; its message is prefixed with the key and
            // the line number.
            if (const std::string why = ReadBrokerUrl(value, config.broker); !why.empty())
                return refuse("broker: " + why);
        } else if (key == "topic_prefix") {
            config.prefix = value;
        } else if (key == "client_id") {
            config.broker.clientId = value;
        } else if (key == "username") {
            config.broker.username = value;
        } else if (key == "password_file") {
            passwordFile = value;
        } else if (key == "tls_ca") {
            config.broker.tlsCaFile = value;
        } else {
            return refuse(settings::Quoted(key) +
                          " is no key (broker, topic_prefix, client_id, username, "
                          "password_file, tls_ca)");
        }
    }
    // No broker line: nothing, with `problem` untouched, which tells a file without a broker from
    // a wrong one.
    if (!url) return std::nullopt;
    if (passwordFile) {
        number = 0;
        if (!config.broker.username) {
            problem = "password_file needs username";
            return std::nullopt;
        }
        // The password is the file's first line with only a trailing CR removed; spaces are kept.
        config.broker.password = readFirstLine(*passwordFile);
        if (!config.broker.password) {
            problem = "password_file: " + *passwordFile + " cannot be read";
            return std::nullopt;
        }
    }
    // The client id falls back only after all lines are read, so the will topic uses the final id:
    // prefix zq700 and id pc-1 give "zq700/pc-1/online".
    if (config.broker.clientId.empty()) config.broker.clientId = defaultClientId;
    config.broker.willTopic = config.prefix + "/" + config.broker.clientId + "/online";
    return config;
}

std::optional<PlantConfig> ReadPlantConfigFile(const std::string& path,
                                               const std::string& defaultClientId,
                                               std::string& problem, bool& found) {
    std::ifstream in(path, std::ios::binary);
    // `found` is false only when the file cannot be opened; a parse problem leaves it true with
    // `problem` set.
    found = bool(in);
    if (!found) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return ReadPlantConfig(text.str(), defaultClientId, problem, FirstLineOf);
}

}  // namespace plant
