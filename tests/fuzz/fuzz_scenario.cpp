// The scenario parser on any text: an answer every time (the units, or a file, line and
// problem), never an exception, never a crash, and nothing built beyond its bounds.

#include <cstdlib>
#include <string>
#include <variant>

#include "sim/scenario/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const sim::ScenarioResult r = sim::parseScenario(text, "fuzz.yaml");
    if (const auto* config = std::get_if<sim::SimulationConfig>(&r)) {
        if (config->devices.empty() || config->devices.size() > 64) std::abort();
    } else if (std::get<sim::ScenarioError>(r).problem.empty()) {
        std::abort();
    }
    return 0;
}
