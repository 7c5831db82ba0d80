/*
 * Turns a scenario text into a SimulationConfig, starting from the default configuration and
 * changing only what the text names. The node count is checked on parser events before yaml-cpp
 * builds the document; then each reader checks its mapping's keys and each value's type and range,
 * throwing a Problem that carries the 1-based line of the offending node. parseScenario catches
 * that and every other exception and returns a ScenarioError with the file name and a line, 0
 * where none is known. loadScenarioFile reads a regular file no larger than kLargestScenarioFile
 * and hands its text to parseScenario.
 */
#include "sim/scenario/scenario.h"

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include "sim/scenario/node_budget.h"

namespace sim {

namespace {

// Thrown by fail and caught only in parseScenario; line is 1-based.
struct Problem {
    int line;
    std::string text;
};

[[noreturn]] void fail(const YAML::Node& at, const std::string& text) {
    // yaml-cpp marks count lines from 0.
    throw Problem{at.Mark().line + 1, text};
}

// A key as written; a list or a mapping in a key's place is refused by name.
std::string keyText(const YAML::Node& key) {
    if (!key.IsScalar()) fail(key, "a key is a word, not a list or a mapping");
    return key.Scalar();
}

// Only names unknown keys; each caller checks for the keys it requires.
void onlyKeys(const YAML::Node& map, std::initializer_list<const char*> keys) {
    if (!map.IsMap()) fail(map, "expected a mapping of keys and values");
    const std::set<std::string> known(keys.begin(), keys.end());
    for (const auto& item : map) {
        const std::string key = keyText(item.first);
        if (!known.count(key)) fail(item.first, "unknown key \"" + key + "\"");
    }
}

// A missing key gives `fallback` unchecked; a present one must be a finite number from lo to hi,
// so .inf and .nan are refused. For example hours: 70000 fails with "hours: 70000 is outside 0 to
// 65535".
double number(const YAML::Node& map, const char* key, double lo, double hi, double fallback) {
    const YAML::Node n = map[key];
    if (!n) return fallback;
    double v = 0;
    if (!n.IsScalar() || !YAML::convert<double>::decode(n, v) || !std::isfinite(v))
        fail(n, std::string(key) + ": \"" + (n.IsScalar() ? n.Scalar() : "...") +
                    "\" is not a number");
    if (v < lo || v > hi) {
        std::ostringstream range;
        range << key << ": " << n.Scalar() << " is outside " << lo << " to " << hi;
        fail(n, range.str());
    }
    return v;
}

template <typename T>
T whole(const YAML::Node& map, const char* key, long lo, long hi, T fallback) {
    const YAML::Node n = map[key];
    if (!n) return fallback;
    // The range is checked before the cast, so the cast to T cannot wrap; the fallback 0 is never
    // used, as the key is present.
    const double v = number(map, key, static_cast<double>(lo), static_cast<double>(hi), 0);
    // For example wavelength: 365.5 passes the range but fails here.
    if (v != std::floor(v))
        fail(n, std::string(key) + ": " + n.Scalar() + " is not a whole number");
    return static_cast<T>(v);
}

bool flag(const YAML::Node& map, const char* key, bool fallback) {
    const YAML::Node n = map[key];
    if (!n) return fallback;
    bool v = false;
    // Takes the words yaml-cpp decodes as booleans, such as true and false; anything else, a list
    // included, is refused.
    if (!n.IsScalar() || !YAML::convert<bool>::decode(n, v))
        fail(n, std::string(key) + ": expected true or false");
    return v;
}

// A word from a fixed list; returns its position.
int choice(const YAML::Node& map, const char* key, std::initializer_list<const char*> words,
           int fallback) {
    const YAML::Node n = map[key];
    if (!n) return fallback;
    // Matching is exact and case-sensitive, and the position in `words` is the value returned, so
    // the lists below must keep the order of the enums and codes they stand for.
    if (n.IsScalar()) {
        int i = 0;
        for (const char* w : words) {
            if (n.Scalar() == w) return i;
            ++i;
        }
    }
    // Reached on no match or on a list or mapping; fail never returns, so no value follows it.
    std::string list;
    for (const char* w : words) list += std::string(list.empty() ? "" : ", ") + w;
    fail(n, std::string(key) + ": expected one of " + list);
}

std::uint16_t tenths(const YAML::Node& map, const char* key, std::uint16_t fallback, double lo) {
    if (!map[key]) return fallback;
    // Seconds with one decimal become tenths, rounded to the nearest: 5 gives 50, 0.1 gives 1 and
    // 999.9 gives the most, 9999.
    return static_cast<std::uint16_t>(std::lround(number(map, key, lo, 999.9, 0) * 10));
}

// Each key left out keeps the head's current value, so an empty mapping leaves the head as it was.
void readHead(const YAML::Node& n, HeadConfig& h) {
    onlyKeys(n, {"present", "wavelength", "hours", "max_temperature", "temperature",
                 "min_intensity", "max_irradiance", "max_power", "measures", "calibrated",
                 "calibration_hours", "percent", "irradiance", "power", "exposure"});
    // The words' positions follow the Presence enum: none, disconnected, connected.
    h.presence = static_cast<Presence>(
        choice(n, "present", {"none", "disconnected", "connected"}, static_cast<int>(h.presence)));
    h.wavelength = whole<std::uint16_t>(n, "wavelength", 200, 1000, h.wavelength);
    h.ledHours = number(n, "hours", 0, 65535, h.ledHours);
    h.maxTemperature = whole<std::uint8_t>(n, "max_temperature", 30, 150, h.maxTemperature);
    h.temperature = number(n, "temperature", 0, 150, h.temperature);
    h.minIntensity = whole<std::uint8_t>(n, "min_intensity", 0, 100, h.minIntensity);
    h.maxIrradiance = static_cast<float>(number(n, "max_irradiance", 0, 100, h.maxIrradiance));
    h.maxPower = static_cast<float>(number(n, "max_power", 0, 100, h.maxPower));
    h.measures =
        choice(n, "measures", {"irradiance", "power"}, h.measures == Quantity::Power ? 1 : 0)
            ? Quantity::Power
            : Quantity::Irradiance;
    h.calibratedIn = static_cast<Quantity>(
        choice(n, "calibrated", {"none", "irradiance", "power"}, static_cast<int>(h.calibratedIn)));
    h.calibrationHours = whole<std::uint16_t>(n, "calibration_hours", 0, 65535, h.calibrationHours);
    // The lower bound is the min_intensity read just above, and irradiance and power are bounded
    // by the maxima read before them, so these lines must stay after those: with min_intensity:
    // 20, percent: 15 is refused.
    h.percent = whole<std::uint16_t>(n, "percent", h.minIntensity, 100, h.percent);
    h.irradiance = static_cast<float>(number(n, "irradiance", 0, h.maxIrradiance, h.irradiance));
    h.power = static_cast<float>(number(n, "power", 0, h.maxPower, h.power));
    // At least 0.1 s, giving 1 to 9999 tenths.
    h.exposureTime = tenths(n, "exposure", h.exposureTime, 0.1);
}

void readRow(const YAML::Node& n, UnitConfig& u) {
    onlyKeys(n, {"row", "head", "time", "intensity", "dwell", "source", "repeat", "calibration"});
    // The row number is required, so the fallback of 1 below is never used.
    if (!n["row"]) fail(n, "a Rampline row needs \"row\" (1 to 32)");
    const int row = whole<int>(n, "row", 1, kRamplineRows, 1);
    // Every field of the row is assigned below, so a second entry with the same row number
    // replaces the first entirely.
    RamplineRow& r = u.rampline[row - 1];
    // The digits are matched as text, so head: 2 gives 2 and R gives 5.
    r.head = static_cast<std::uint8_t>(choice(n, "head", {"0", "1", "2", "3", "4", "R"}, 0));
    r.expTime = tenths(n, "time", 0, 0);
    r.intensity = static_cast<float>(number(n, "intensity", 0, 100, 0));
    r.dwell = tenths(n, "dwell", 0, 0);
    r.source = static_cast<std::uint8_t>(choice(
        n, "source", {"", "FP1", "FP2", "FP3", "FP4", "PLC1", "PLC2", "PLC3", "PLC4", "PC"}, 0));
    r.repeat = whole<std::uint8_t>(n, "repeat", 0, 255, 0);
    r.calibration =
        static_cast<std::uint8_t>(choice(n, "calibration", {"percent", "irradiance", "power"}, 0));
}

DeviceConfig readDevice(const YAML::Node& n, int index) {
    onlyKeys(n, {"active", "serial", "software_version", "count_mode", "card", "plc_logic",
                 "plc_delay", "head_association", "language", "screen", "system_log_records",
                 "calibration_log_records", "heads", "rampline", "files"});
    // Each device starts from the defaults for its place: the third device, index 2, defaults to
    // serial 7003 and software version 101.
    DeviceConfig d{true, defaultUnit(static_cast<std::uint16_t>(7001 + index), 101)};
    UnitConfig& u = d.unit;
    d.active = flag(n, "active", true);
    // The panel lists no unit whose serial is 0.
    u.serial = whole<std::uint16_t>(n, "serial", 1, 65535, u.serial);
    u.softwareVersion = whole<std::uint16_t>(n, "software_version", 0, 65535, u.softwareVersion);
    u.countMode = static_cast<std::uint8_t>(choice(n, "count_mode", {"up", "down"}, u.countMode));
    u.cardPresent = flag(n, "card", u.cardPresent);
    u.plcLogic = whole<std::uint8_t>(n, "plc_logic", 0, 1, u.plcLogic);
    u.plcDelay = whole<std::int16_t>(n, "plc_delay", -30000, 30000, u.plcDelay);
    u.headAssociation = whole<std::uint8_t>(n, "head_association", 0, 4, u.headAssociation);
    u.language = whole<std::uint8_t>(n, "language", 0, 255, u.language);
    u.screen = whole<std::uint8_t>(n, "screen", 0, 20, u.screen);
    u.systemLogRecords =
        whole<int>(n, "system_log_records", 0, kMostSystemLogRecords, u.systemLogRecords);
    u.calibrationLogRecords = whole<int>(n, "calibration_log_records", 0,
                                         kMostCalibrationLogRecords, u.calibrationLogRecords);
    if (const YAML::Node heads = n["heads"]) {
        if (!heads.IsSequence() || heads.size() > kHeads)
            fail(heads, "heads: expected a list of at most 4 heads");
        // Entry h configures head h; heads beyond the list keep their defaults.
        for (std::size_t h = 0; h < heads.size(); ++h) readHead(heads[h], u.heads[h]);
    }
    if (const YAML::Node rows = n["rampline"]) {
        if (!rows.IsSequence()) fail(rows, "rampline: expected a list of rows");
        // A given Rampline list clears all 32 rows first, so rows it does not name are zero.
        u.rampline = {};
        for (const auto& row : rows) readRow(row, u);
    }
    if (const YAML::Node files = n["files"]) {
        if (!files.IsMap()) fail(files, "files: expected file names with their lines");
        for (const auto& f : files) {
            const std::string name = keyText(f.first);
            if (!f.second.IsSequence())
                fail(f.second, "files: " + name + ": expected a list of lines");
            // Lines are appended to the entry under this name; each must be a scalar, so a number
            // is kept as its text.
            auto& lines = u.files[name];
            for (const auto& line : f.second) {
                if (!line.IsScalar())
                    fail(line, "files: " + name + ": line " + std::to_string(lines.size() + 1) +
                                   " is a list or a mapping, not a text");
                lines.push_back(line.Scalar());
            }
        }
    }
    return d;
}

TimedEvent readEvent(const YAML::Node& n, std::size_t deviceCount) {
    onlyKeys(n, {"at", "do"});
    if (!n["at"] || !n["do"]) fail(n, "an event needs \"at\" (seconds) and \"do\" (what happens)");
    // Seconds from 0 to 1e7, turned into milliseconds with rounding: at: 1.5 gives 1500.
    const double at = number(n, "at", 0, 1e7, 0);
    if (!n["do"].IsScalar()) fail(n["do"], "do: expected an event such as \"door-lock 0\"");
    std::string why;
    const auto event = parseEvent(n["do"].Scalar(), why);
    if (!event) fail(n["do"], "do: " + why);
    // Device numbers count from 0 and must be below the number of devices configured.
    if (static_cast<std::size_t>(event->device) >= deviceCount)
        fail(n["do"], "do: there is no device " + std::to_string(event->device));
    return {static_cast<std::int64_t>(std::llround(at * 1000)), *event};
}

}  // namespace

ScenarioResult parseScenario(const std::string& text, const std::string& fileName) {
    try {
        // Counted before YAML::Load, so nested aliases are refused before they are expanded into
        // nodes.
        checkNodeBudget(text);
        const YAML::Node root = YAML::Load(text);
        SimulationConfig config = defaultConfig();
        // An empty or null document gives the default configuration unchanged.
        if (root.IsNull()) return config;
        onlyKeys(root, {"devices", "events"});
        if (const YAML::Node devices = root["devices"]) {
            if (!devices.IsSequence() || devices.size() == 0 || devices.size() > 64)
                fail(devices, "devices: expected a list of 1 to 64 devices");
            // A given device list replaces the default devices entirely.
            config.devices.clear();
            for (std::size_t i = 0; i < devices.size(); ++i)
                config.devices.push_back(readDevice(devices[i], static_cast<int>(i)));
        }
        // Events are read after devices, whatever order the two keys have in the text, so their
        // device numbers are checked against this text's devices, or the defaults when it names
        // none.
        if (const YAML::Node events = root["events"]) {
            if (!events.IsSequence()) fail(events, "events: expected a list of events");
            for (const auto& e : events)
                config.timeline.push_back(readEvent(e, config.devices.size()));
        }
        return config;
    } catch (const YAML::Exception& e) {
        return ScenarioError{fileName, e.mark.line + 1, e.msg};
    } catch (const Problem& p) {
        return ScenarioError{fileName, p.line, p.text};
    } catch (const NodeBudgetExceeded& e) {
        return ScenarioError{fileName, e.line,
                             "more than " + std::to_string(kMostScenarioNodes) +
                                 " nodes, aliases counted as what they repeat"};
    } catch (const std::bad_alloc&) {
        return ScenarioError{fileName, 0, "too large to read: out of memory"};
    } catch (const std::exception& e) {
        return ScenarioError{fileName, 0, std::string("cannot be read: ") + e.what()};
    } catch (...) {
        return ScenarioError{fileName, 0, "cannot be read"};
    }
}

#ifdef _WIN32
// Checks the file's kind and size before opening it, then reads at most one byte more than the
// limit, so a file that grew after the size check is still refused.
ScenarioResult loadScenarioFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) return ScenarioError{path, 0, "cannot be read: " + error.message()};
    if (!fs::is_regular_file(status)) return ScenarioError{path, 0, "is not a regular file"};
    if (fs::file_size(path, error) > kLargestScenarioFile)
        return ScenarioError{path, 0, "is larger than 1 MiB"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return ScenarioError{path, 0, "cannot be read"};
    std::string text(kLargestScenarioFile + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kLargestScenarioFile) return ScenarioError{path, 0, "is larger than 1 MiB"};
    return parseScenario(text, path);
}
#else
ScenarioResult loadScenarioFile(const std::string& path) {
    const auto unreadable = [&](int error) {
        return ScenarioError{path, 0, std::string("cannot be read: ") + std::strerror(error)};
    };
    // Not blocking: a FIFO would wait for a writer for ever. Anything but a regular file is
    // refused before a byte is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return unreadable(errno);
    // fstat runs on the opened descriptor, so the regular-file check applies to the very file read
    // afterwards; O_CLOEXEC keeps the descriptor out of any process started meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return unreadable(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return ScenarioError{path, 0, "is not a regular file"};
    }
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return unreadable(error);
        }
        // Zero bytes means the end of the file.
        if (n == 0) break;
        // The size is checked as the bytes come: a file may grow while it is read.
        if (text.size() + static_cast<std::size_t>(n) > kLargestScenarioFile) {
            ::close(fd);
            return ScenarioError{path, 0, "is larger than 1 MiB"};
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The descriptor is closed on every path before returning, the errors above included.
    return parseScenario(text, path);
}
#endif

}  // namespace sim
