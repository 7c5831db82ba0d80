#pragma once
// A scenario's size in nodes, counted on the parser's events before any node is built: every
// alias counts as the whole node it repeats, so that a few lines of nested aliases cannot
// stand for millions of nodes when the file is read.

#include <cstddef>
#include <string>

namespace sim {

inline constexpr std::size_t kMostScenarioNodes = 100000;

struct NodeBudgetExceeded {
    int line;  // 1-based, where the count passed the budget
};

// Throws NodeBudgetExceeded when the text holds more than `budget` nodes with its aliases
// expanded; YAML::Exception when it is not YAML.
void checkNodeBudget(const std::string& text, std::size_t budget = kMostScenarioNodes);

}  // namespace sim
