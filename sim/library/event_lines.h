#pragma once
// The event socket's protocol, the same over every transport: lines in, one answer each
// ("ok", or "error: why"), and what the server keeps of each client between reads and sends.

#include <chrono>
#include <cstddef>
#include <string>

namespace sim {

// A client whose unfinished line grows past this is dropped.
inline constexpr std::size_t kLongestEventLine = 1024;
// A client that sends lines but leaves their answers unread is dropped once this much waits
// for it: the server never blocks on one client, and never keeps more than this for it.
inline constexpr std::size_t kMostUnreadAnswers = 64 * 1024;
// Clients at once; a client that says nothing for this long is dropped.
inline constexpr std::size_t kMostClients = 8;
inline constexpr auto kClientIdleTimeout = std::chrono::seconds(2);

// What the handler says of one line: done (with a text for a query, "ok TEXT"), or why not.
struct EventAnswer {
    bool ok = true;
    std::string text;
};

// Takes every complete line (CR LF or LF) out of `pending`, hands each to `handle` and gives
// the answers, in order.
template <typename Handle>
std::string answerEventLines(std::string& pending, Handle&& handle) {
    std::string answers;
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const EventAnswer a = handle(line);
        if (!a.ok)
            answers += "error: " + a.text + "\n";
        else
            answers += a.text.empty() ? "ok\n" : "ok " + a.text + "\n";
    }
    return answers;
}

// The query that lists the units: answered "ok DEV:SERIAL ..." ("-" for an index not active).
inline constexpr const char* kListQuery = "list";

// One connected client: its unfinished line, its unsent answers, when it was last heard.
template <typename Socket>
struct EventClient {
    using Clock = std::chrono::steady_clock;

    explicit EventClient(Socket s) : socket(s) {}

    Socket socket;
    std::string pending;
    std::string unsent;
    bool ended = false;  // it sent its last line; it goes once its answers are out
    Clock::time_point heard = Clock::now();

    // Takes bytes the client sent; false when it must be dropped.
    template <typename Handle>
    bool take(const char* bytes, std::size_t count, Handle&& handle) {
        heard = Clock::now();
        pending.append(bytes, count);
        unsent += answerEventLines(pending, handle);
        return pending.size() <= kLongestEventLine && unsent.size() <= kMostUnreadAnswers;
    }
    // Marks `count` answer bytes as sent.
    void sent(std::size_t count) { unsent.erase(0, count); }
    bool idle(Clock::time_point now) const { return now - heard >= kClientIdleTimeout; }
    bool done() const { return ended && unsent.empty(); }
};

}  // namespace sim
