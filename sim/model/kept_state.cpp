#include "sim/model/kept_state.h"

#include <yaml-cpp/yaml.h>

namespace sim {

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
    if (unit.headAssociationSupported()) unit.setHeadAssociation(s.headAssociation);
    unit.setClockSetBy(s.clockSetBy);
    for (int r = 0; r < kRamplineRows; ++r) unit.setRamplineRow(r + 1, s.rows[r]);
}

namespace {

template <typename T, std::size_t N>
YAML::Node list(const std::array<T, N>& values) {
    YAML::Node n(YAML::NodeType::Sequence);
    for (const T& v : values)
        n.push_back(static_cast<std::conditional_t<sizeof(T) == 1, int, T>>(v));
    n.SetStyle(YAML::EmitterStyle::Flow);
    return n;
}

template <typename T, std::size_t N>
void read(const YAML::Node& n, std::array<T, N>& values) {
    if (!n.IsSequence() || n.size() != N) throw YAML::Exception(YAML::Mark(), "bad list");
    for (std::size_t i = 0; i < N; ++i)
        values[i] = static_cast<T>(n[i].as<std::conditional_t<sizeof(T) == 1, int, T>>());
}

// A whole number of a row from the file, within its field.
double within(double v, double most) {
    if (!(v >= 0 && v <= most) || v != static_cast<double>(static_cast<long long>(v)))
        throw YAML::Exception(YAML::Mark(), "bad value");
    return v;
}

}  // namespace

std::string keptStatesText(const KeptStates& states) {
    YAML::Node root;
    root["zq700_sim_state"] = 1;
    for (const auto& [serial, s] : states) {
        YAML::Node u;
        u["percent"] = list(s.percent);
        u["irradiance"] = list(s.irradiance);
        u["power"] = list(s.power);
        u["exposure_time"] = list(s.exposureTime);
        u["count_mode"] = int{s.countMode};
        u["plc_logic"] = int{s.plcLogic};
        u["plc_delay"] = int{s.plcDelay};
        u["head_association"] = int{s.headAssociation};
        u["clock_set_by"] = s.clockSetBy;
        YAML::Node rows(YAML::NodeType::Sequence);
        for (const RamplineRow& r : s.rows) {
            const std::array<double, 7> fields{
                double(r.head),   double(r.expTime), double(r.intensity),  double(r.dwell),
                double(r.source), double(r.repeat),  double(r.calibration)};
            rows.push_back(list(fields));
        }
        u["rampline"] = rows;
        root["units"][std::to_string(serial)] = u;
    }
    YAML::Emitter out;
    out << root;
    return std::string(out.c_str()) + "\n";
}

KeptStates parseKeptStates(const std::string& text) {
    KeptStates states;
    try {
        const YAML::Node root = YAML::Load(text);
        if (!root.IsMap() || root["zq700_sim_state"].as<int>() != 1 || !root["units"].IsMap())
            return {};
        for (const auto& entry : root["units"]) {
            const int serial = entry.first.as<int>();
            if (serial < 1 || serial > 65535) continue;
            const YAML::Node& u = entry.second;
            KeptState s;
            read(u["percent"], s.percent);
            read(u["irradiance"], s.irradiance);
            read(u["power"], s.power);
            read(u["exposure_time"], s.exposureTime);
            s.countMode = static_cast<std::uint8_t>(u["count_mode"].as<int>());
            s.plcLogic = static_cast<std::uint8_t>(u["plc_logic"].as<int>());
            s.plcDelay = static_cast<std::int16_t>(u["plc_delay"].as<int>());
            s.headAssociation = static_cast<std::uint8_t>(u["head_association"].as<int>());
            s.clockSetBy = u["clock_set_by"].as<std::int64_t>();
            const YAML::Node& rows = u["rampline"];
            if (!rows.IsSequence() || rows.size() != kRamplineRows) return {};
            for (std::size_t r = 0; r < kRamplineRows; ++r) {
                std::array<double, 7> f{};
                read(rows[r], f);
                s.rows[r] = {static_cast<std::uint8_t>(within(f[0], 255)),
                             static_cast<std::uint16_t>(within(f[1], 65535)),
                             static_cast<float>(f[2]),
                             static_cast<std::uint16_t>(within(f[3], 65535)),
                             static_cast<std::uint8_t>(within(f[4], 255)),
                             static_cast<std::uint8_t>(within(f[5], 255)),
                             static_cast<std::uint8_t>(within(f[6], 255))};
            }
            states[static_cast<std::uint16_t>(serial)] = s;
        }
    } catch (...) {
        return {};
    }
    return states;
}

}  // namespace sim
