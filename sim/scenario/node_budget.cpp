/*
 * Counts a YAML text's nodes from yaml-cpp's parse events, without building any node. NodeCounter
 * keeps a stack of open collections with the nodes seen inside each and remembers the final size
 * of every anchored node, so that an alias adds that whole size to a running total that throws
 * once it passes the budget.
 */
#include "sim/scenario/node_budget.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <map>
#include <sstream>
#include <vector>

namespace sim {

namespace {

class NodeCounter final : public YAML::EventHandler {
  public:
    explicit NodeCounter(std::size_t budget) : budget_(budget) {}

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { leaf(mark, anchor); }
    // An alias to an anchor not yet recorded, such as a collection still open around it, counts as
    // 1.
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        const auto it = sizes_.find(anchor);
        add(mark, it == sizes_.end() ? 1 : it->second);
    }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  const std::string&) override {
        leaf(mark, anchor);
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        open(mark, anchor);
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        open(mark, anchor);
    }
    void OnMapEnd() override { close(); }

  private:
    struct Open {
        YAML::anchor_t anchor;
        std::size_t size;  // the nodes inside, itself included
    };

    void leaf(const YAML::Mark& mark, YAML::anchor_t anchor) {
        if (anchor) sizes_[anchor] = 1;
        add(mark, 1);
    }
    void open(const YAML::Mark& mark, YAML::anchor_t anchor) {
        add(mark, 1);  // the collection itself, counted at once
        open_.push_back({anchor, 1});
    }
    void close() {
        if (open_.empty()) return;
        const Open done = open_.back();
        open_.pop_back();
        if (done.anchor) sizes_[done.anchor] = done.size;
        // The parent already took this collection's own 1 at open, so only its contents pass on: a
        // sequence [a, b] inside a mapping closes with size 3 and lifts the mapping from 2 to 4.
        if (!open_.empty()) open_.back().size += done.size - 1;  // its own 1 is counted
    }
    // Adds `n` nodes to the document and to every collection still open.
    void add(const YAML::Mark& mark, std::size_t n) {
        total_ += n;
        // `n > budget_` refuses an alias size that alone passes the budget; the 0-based mark line
        // becomes 1-based.
        if (total_ > budget_ || n > budget_) throw NodeBudgetExceeded{mark.line + 1};
        // Only the innermost collection grows here; each outer one receives the sum when the inner
        // one closes.
        if (!open_.empty()) open_.back().size += n;
    }

    std::size_t budget_;
    std::size_t total_ = 0;
    std::vector<Open> open_;
    std::map<YAML::anchor_t, std::size_t> sizes_;
};

}  // namespace

void checkNodeBudget(const std::string& text, std::size_t budget) {
    std::istringstream in(text);
    YAML::Parser parser(in);
    NodeCounter counter(budget);
    // Every document of a stream counts against the same total and the same anchor sizes.
    while (parser.HandleNextDocument(counter)) {
    }
}

}  // namespace sim
