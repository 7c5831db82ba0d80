/*
 * Converts a unit's settings to and from KeptState and stores the KeptState of many units as text,
 * one line per serial. keptStateOf and restoreKeptState copy fields between a Unit and a
 * KeptState. KeptStates holds each unit's line text and seen time keyed by serial. read checks
 * only each line's head and keeps its text; state() later parses a single line with
 * UnitLineReader, so only the units asked for are fully read. set builds a line with lineOf,
 * forgetOld prunes by age and count, and text() emits the header and then the lines in serial
 * order. Version 1 files are read whole with yaml-cpp and turned into version 2 lines.
 */
#include "sim/model/kept_state.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <functional>
#include <type_traits>
#include <vector>

namespace sim {

// Rows are 1-based on the unit and 0-based in the array. A row the unit does not give is stored as
// a default RamplineRow.
KeptState keptStateOf(const Unit& unit) {
    KeptState s;
    s.percent = unit.percentLevels();
    s.irradiance = unit.irradianceLevels();
    s.power = unit.powerLevels();
    s.exposureTime = unit.exposureTimes();
    s.countMode = unit.countMode();
    s.plcLogic = unit.plcLogic();
    s.plcDelay = unit.plcDelay();
    s.headAssociation = unit.headAssociation();
    s.clockSetBy = unit.clockSetBy();
    for (int r = 0; r < kRamplineRows; ++r)
        s.rows[r] = unit.ramplineRow(r + 1).value_or(RamplineRow{});
    return s;
}

void restoreKeptState(Unit& unit, const KeptState& s) {
    unit.setPercentLevels(s.percent);
    unit.setIrradianceLevels(s.irradiance);
    unit.setPowerLevels(s.power);
    unit.setExposureTimes(s.exposureTime);
    unit.setCountMode(s.countMode);
    unit.setPlcLogic(s.plcLogic);
    unit.setPlcDelay(s.plcDelay);
    // The kept head association is applied only when the unit supports one; otherwise it is
    // ignored.
    if (unit.headAssociationSupported()) unit.setHeadAssociation(s.headAssociation);
    unit.setClockSetBy(s.clockSetBy);
    for (int r = 0; r < kRamplineRows; ++r) unit.setRamplineRow(r + 1, s.rows[r]);
}

namespace {

// read compares this header byte for byte, so changing any of it, the comment line included, makes
// existing files unreadable.
constexpr std::string_view kHeader =
    "# The ZQ700 simulated units' kept state, one unit a line; written by the simulator.\n"
    "zq700_sim_state: 2\n"
    "units:\n";

// A one-byte T is read through int, not as a character type, and then cast; no range check is done
// here.
template <typename T, std::size_t N>
void read(const YAML::Node& n, std::array<T, N>& values) {
    if (!n.IsSequence() || n.size() != N) throw YAML::Exception(YAML::Mark(), "bad list");
    for (std::size_t i = 0; i < N; ++i)
        values[i] = static_cast<T>(n[i].as<std::conditional_t<sizeof(T) == 1, int, T>>());
}

// A whole number of the file within [least, most].
template <typename T>
T within(const YAML::Node& n, long long least, long long most) {
    // Reading as long double and then checking range and integrality rejects 1.5 or 70000 for a 0
    // to 65535 field. NaN fails because every comparison with it is false.
    const long double v = n.as<long double>();
    if (!(v >= least && v <= most) || v != static_cast<long double>(static_cast<long long>(v)))
        throw YAML::Exception(YAML::Mark(), "a value out of range");
    return static_cast<T>(static_cast<long long>(v));
}

// Reads whole numbers of a list within [least, most].
template <typename T, std::size_t N>
void readWithin(const YAML::Node& n, std::array<T, N>& values, long long least, long long most) {
    if (!n.IsSequence() || n.size() != N) throw YAML::Exception(YAML::Mark(), "bad list");
    for (std::size_t i = 0; i < N; ++i) values[i] = within<T>(n[i], least, most);
}

// A missing or ill-typed field throws, and read() catches it and refuses the whole file.
KeptState stateOf(const YAML::Node& u) {
    if (!u.IsMap()) throw YAML::Exception(YAML::Mark(), "not a unit");
    KeptState s;
    readWithin(u["percent"], s.percent, 0, 65535);
    read(u["irradiance"], s.irradiance);
    read(u["power"], s.power);
    readWithin(u["exposure_time"], s.exposureTime, 0, 65535);
    s.countMode = within<std::uint8_t>(u["count_mode"], 0, 255);
    s.plcLogic = within<std::uint8_t>(u["plc_logic"], 0, 255);
    s.plcDelay = within<std::int16_t>(u["plc_delay"], -32768, 32767);
    s.headAssociation = within<std::uint8_t>(u["head_association"], 0, 255);
    s.clockSetBy =
        within<std::int64_t>(u["clock_set_by"], -kFarthestClockSetBy, kFarthestClockSetBy);
    const YAML::Node& rows = u["rampline"];
    if (!rows.IsSequence() || rows.size() != kRamplineRows)
        throw YAML::Exception(YAML::Mark(), "bad rampline");
    for (std::size_t r = 0; r < kRamplineRows; ++r) {
        const YAML::Node& f = rows[r];
        if (!f.IsSequence() || f.size() != 7) throw YAML::Exception(YAML::Mark(), "bad row");
        // The row field order here, in lineOf and in UnitLineReader::rows must stay the same:
        // head, expTime, intensity, dwell, source, repeat, calibration.
        s.rows[r] = {within<std::uint8_t>(f[0], 0, 255),
                     within<std::uint16_t>(f[1], 0, 65535),
                     f[2].as<float>(),
                     within<std::uint16_t>(f[3], 0, 65535),
                     within<std::uint8_t>(f[4], 0, 255),
                     within<std::uint8_t>(f[5], 0, 255),
                     within<std::uint8_t>(f[6], 0, 255)};
    }
    return s;
}

template <typename T, std::size_t N>
void appendList(std::string& out, const std::array<T, N>& values) {
    // Floats are printed with %.9g, which is enough significant digits for a float to read back
    // exactly; whole numbers use %lld.
    out += '[';
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += ", ";
        char number[32];
        if constexpr (std::is_floating_point_v<T>)
            std::snprintf(number, sizeof number, "%.9g", static_cast<double>(values[i]));
        else
            std::snprintf(number, sizeof number, "%lld", static_cast<long long>(values[i]));
        out += number;
    }
    out += ']';
}

// Writes every field in one fixed order, which UnitLineReader requires exactly. A line begins like
// "  42: {seen: 100, percent: [".
std::string lineOf(std::uint16_t serial, const KeptState& s, std::int64_t seen) {
    std::string out = "  " + std::to_string(serial) + ": {seen: " + std::to_string(seen);
    out += ", percent: ";
    appendList(out, s.percent);
    out += ", irradiance: ";
    appendList(out, s.irradiance);
    out += ", power: ";
    appendList(out, s.power);
    out += ", exposure_time: ";
    appendList(out, s.exposureTime);
    out += ", count_mode: " + std::to_string(s.countMode);
    out += ", plc_logic: " + std::to_string(s.plcLogic);
    out += ", plc_delay: " + std::to_string(s.plcDelay);
    out += ", head_association: " + std::to_string(s.headAssociation);
    out += ", clock_set_by: " + std::to_string(s.clockSetBy);
    out += ", rampline: [";
    for (std::size_t r = 0; r < kRamplineRows; ++r) {
        const RamplineRow& row = s.rows[r];
        // Every field is widened to float so one list form serves the row; 16-bit values are exact
        // in a float.
        const std::array<float, 7> fields{
            float(row.head),   float(row.expTime), row.intensity,         float(row.dwell),
            float(row.source), float(row.repeat),  float(row.calibration)};
        if (r) out += ", ";
        appendList(out, fields);
    }
    out += "]}";
    return out;
}

// "  SERIAL: {seen: N, ...}": the serial and when it was last held; nothing for any other line.
std::optional<std::pair<std::uint16_t, std::int64_t>> unitLineHead(std::string_view line) {
    // The line must begin with two spaces and end with '}'. The serial may have at most six digits
    // and must be 1 to 65535.
    if (line.size() < 8 || line.substr(0, 2) != "  " || line.back() != '}') return std::nullopt;
    std::size_t i = 2;
    long serial = 0;
    while (i < line.size() && i < 8 && std::isdigit(static_cast<unsigned char>(line[i])))
        serial = serial * 10 + (line[i++] - '0');
    constexpr std::string_view kSeen = ": {seen: ";
    if (i == 2 || serial < 1 || serial > 65535 || line.substr(i, kSeen.size()) != kSeen)
        return std::nullopt;
    i += kSeen.size();
    std::int64_t seen = 0;
    const std::size_t digits = i;
    // The loop stops at 18 digits so seen cannot overflow int64. A negative seen has no digits and
    // fails.
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && i - digits < 18)
        seen = seen * 10 + (line[i++] - '0');
    // A comma must follow at once, so a 19-digit seen is rejected rather than cut short.
    if (i == digits || i >= line.size() || line[i] != ',') return std::nullopt;
    return std::make_pair(static_cast<std::uint16_t>(serial), seen);
}

// A unit's line as lineOf writes it, read strictly in its own order: the lines of a
// program's own units are read at every start, and a YAML parser would cost more than the
// rest of the start.
class UnitLineReader {
  public:
    // text_ starts at "{" (see KeptStates::state), and at_ counts from there.
    explicit UnitLineReader(std::string_view text) : text_(text) {}

    // seen is parsed and dropped, because KeptStates keeps it from the line's head. The whole text
    // must be consumed.
    std::optional<KeptState> state() {
        KeptState s;
        double ignored = 0;
        const bool ok =
            literal("{seen: ") && number(ignored, 0, 1e18) && field("percent") &&
            list(s.percent, 0, 65535) && field("irradiance") && list(s.irradiance) &&
            field("power") && list(s.power) && field("exposure_time") &&
            list(s.exposureTime, 0, 65535) && field("count_mode") && whole(s.countMode, 0, 255) &&
            field("plc_logic") && whole(s.plcLogic, 0, 255) && field("plc_delay") &&
            whole(s.plcDelay, -32768, 32767) && field("head_association") &&
            whole(s.headAssociation, 0, 255) && field("clock_set_by") &&
            whole(s.clockSetBy, -kFarthestClockSetBy, kFarthestClockSetBy) &&
            field("rampline") && rows(s.rows) && literal("}") && at_ == text_.size();
        if (!ok) return std::nullopt;
        return s;
    }
    const std::string& error() const { return error_; }

  private:
    // Keeps only the first error. The position is 1-based within text_, not within the full line.
    bool fail(const std::string& what) {
        if (error_.empty()) error_ = what + " at character " + std::to_string(at_ + 1);
        return false;
    }
    bool literal(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected)
            return fail("\"" + std::string(expected) + "\" expected");
        at_ += expected.size();
        return true;
    }
    bool field(std::string_view name) {
        return literal(", ") && literal(name) && literal(": ");
    }
    // from_chars takes no leading '+' or whitespace. at_ moves only on success, so a failure's
    // position points at the bad number.
    bool number(double& value, double least, double most) {
        const char* begin = text_.data() + at_;
        const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), value);
        if (error != std::errc() || !std::isfinite(value)) return fail("a number expected");
        if (!(value >= least && value <= most)) return fail("a value out of range");
        at_ += static_cast<std::size_t>(end - begin);
        return true;
    }
    // 3.0 is accepted as 3, while 3.5 fails. The cast happens only after the range check has
    // passed.
    template <typename T>
    bool whole(T& value, double least, double most) {
        double v = 0;
        if (!number(v, least, most)) return false;
        if (v != std::floor(v)) return fail("a whole number expected");
        value = static_cast<T>(v);
        return true;
    }
    bool real(float& value) {
        double v = 0;
        if (!number(v, -1e30, 1e30)) return false;
        value = static_cast<float>(v);
        return true;
    }
    template <typename T, std::size_t N>
    bool list(std::array<T, N>& values, double least = 0, double most = 0) {
        if (!literal("[")) return false;
        for (std::size_t i = 0; i < N; ++i) {
            if (i && !literal(", ")) return false;
            bool ok = false;
            if constexpr (std::is_floating_point_v<T>)
                ok = real(values[i]);
            else
                ok = whole(values[i], least, most);
            if (!ok) return false;
        }
        return literal("]");
    }
    bool rows(std::array<RamplineRow, kRamplineRows>& rows) {
        if (!literal("[")) return false;
        for (std::size_t r = 0; r < kRamplineRows; ++r) {
            RamplineRow& row = rows[r];
            const bool ok = (r == 0 || literal(", ")) && literal("[") && whole(row.head, 0, 255) &&
                            literal(", ") && whole(row.expTime, 0, 65535) && literal(", ") &&
                            real(row.intensity) && literal(", ") && whole(row.dwell, 0, 65535) &&
                            literal(", ") && whole(row.source, 0, 255) && literal(", ") &&
                            whole(row.repeat, 0, 255) && literal(", ") &&
                            whole(row.calibration, 0, 255) && literal("]");
            if (!ok) return false;
        }
        return literal("]");
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string error_;
};

}  // namespace

// lines_ is cleared first, so a failed read leaves nothing. A version 1 file is known by its first
// line, and each of its units gets now as its seen time.
bool KeptStates::read(std::string_view text, std::int64_t now, std::string& why) {
    lines_.clear();
    // The first version: one YAML document, read whole.
    if (text.rfind("zq700_sim_state: 1\n", 0) == 0) {
        try {
            const YAML::Node root = YAML::Load(std::string(text));
            if (!root["units"].IsMap()) throw YAML::Exception(YAML::Mark(), "no units");
            for (const auto& entry : root["units"]) {
                const int serial = entry.first.as<int>();
                if (serial < 1 || serial > 65535) throw YAML::Exception(YAML::Mark(), "serial");
                set(static_cast<std::uint16_t>(serial), stateOf(entry.second), now);
            }
            return true;
        } catch (const std::exception& e) {
            lines_.clear();
            why = std::string("a state of the first version that cannot be read: ") + e.what();
            return false;
        }
    }
    // Each line after the header must be a unit line with a serial not yet seen; any other line
    // refuses the whole file. A final newline adds no empty line, but a blank line anywhere else
    // does refuse it.
    if (text.substr(0, kHeader.size()) != kHeader) {
        why = "line 1: not the simulator's header";
        return false;
    }
    std::size_t number = 3;  // the header's lines
    for (std::size_t at = kHeader.size(); at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        const auto head = unitLineHead(line);
        if (!head || lines_.count(head->first)) {
            why = "line " + std::to_string(number) + ": not a unit's line the simulator writes";
            lines_.clear();
            return false;
        }
        lines_[head->first] = {head->second, std::string(line)};
    }
    return true;
}

// Returns 0 for a serial with no line.
std::int64_t KeptStates::seen(std::uint16_t serial) const {
    const auto it = lines_.find(serial);
    return it == lines_.end() ? 0 : it->second.seen;
}

std::optional<KeptState> KeptStates::state(std::uint16_t serial, std::string& why) const {
    const auto it = lines_.find(serial);
    if (it == lines_.end()) return std::nullopt;
    const std::string& line = it->second.text;
    // find(": {") + 2 lands on "{", so "  42: {seen: ..." gives "{seen: ...". The head was checked
    // in read, or the line was written by lineOf.
    UnitLineReader reader(std::string_view(line).substr(line.find(": {") + 2));
    if (auto state = reader.state()) return state;
    why = "unit " + std::to_string(serial) + ": " + reader.error();
    return std::nullopt;
}

void KeptStates::set(std::uint16_t serial, const KeptState& state, std::int64_t seen) {
    lines_[serial] = {seen, lineOf(serial, state, seen)};
}

// Lines older than kForgottenAfterSeconds go first. If more than kMostKeptUnits remain, the most
// recently seen are kept, with the larger serial winning a tie. With a limit of 2 and seen 5, 9, 9
// at serials 3, 1, 2, serials 2 and 1 are kept.
void KeptStates::forgetOld(std::int64_t now) {
    std::erase_if(lines_, [&](const auto& entry) {
        return entry.second.seen < now - kForgottenAfterSeconds;
    });
    if (lines_.size() <= kMostKeptUnits) return;
    std::vector<std::pair<std::int64_t, std::uint16_t>> recent;
    for (const auto& [serial, line] : lines_) recent.emplace_back(line.seen, serial);
    std::sort(recent.begin(), recent.end(), std::greater<>());
    for (std::size_t i = kMostKeptUnits; i < recent.size(); ++i) lines_.erase(recent[i].second);
}

// The map iterates by serial, so the file is sorted by serial whatever order lines were set in.
std::string KeptStates::text() const {
    std::string out(kHeader);
    for (const auto& [serial, line] : lines_) out += line.text + "\n";
    return out;
}

}  // namespace sim
