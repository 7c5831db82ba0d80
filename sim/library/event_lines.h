#pragma once
// The event socket's protocol, the same over every transport: lines in, one answer each
// ("ok", or "error: why").

#include <cstddef>
#include <string>

namespace sim {

// A client whose unfinished line grows past this is dropped.
inline constexpr std::size_t kLongestEventLine = 1024;

// Takes every complete line (CR LF or LF) out of `pending`, hands each to `handle` ("" means
// ok) and gives the answers, in order.
template <typename Handle>
std::string answerEventLines(std::string& pending, Handle&& handle) {
    std::string answers;
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string why = handle(line);
        answers += why.empty() ? "ok\n" : "error: " + why + "\n";
    }
    return answers;
}

}  // namespace sim
