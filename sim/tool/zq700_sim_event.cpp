// Sends events to the simulated ZQ700 units of a running ZQ Control Panel.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "sim/library/event_lines.h"
#include "sim/model/event.h"
#include "sim/tool/channel.h"

namespace {

// The search place and the event list come from shared code, so the text follows the platform and
// the event parser.
void usage(std::FILE* to) {
    std::fprintf(
        to,
        "Usage: zq700-sim-event [--socket PATH] EVENT [EVENT...]\n"
        "       zq700-sim-event [--socket PATH] -      (events from standard input, one a line)\n"
        "       zq700-sim-event [--socket PATH] list   (each device index and its unit's serial)\n"
        "\n"
        "Sends events to the simulated ZQ700 units of a running ZQ Control Panel: lock a\n"
        "unit's door, raise a head error, pull the SD card, unplug a unit.\n"
        "The simulated library prints its socket when it starts (on Windows, its address;\n"
        "the port file ZQ700_SIM_SOCKET names is taken too); without --socket the\n"
        "tool takes %s.\n"
        "Quote each event when you give several; one event may also be given as words.\n"
        "DEV is the device index (see 'list'), not the place in the panel's unit list.\n"
        "\n"
        "Events:\n%s\n"
        "Examples:\n"
        "  zq700-sim-event door-lock 0\n"
        "  zq700-sim-event \"head-error 0 2 short-circuit\" \"card-out 0\"\n",
        sim::tool::whereSimulatorsAre(), sim::eventSyntax());
}

// Asks a simulator for its units: "DEV:SERIAL ..." ("-" for an index not active); empty when
// it does not answer.
std::string unitsOf(const std::string& socket) {
    // The query uses a connection of its own, which closes when channel goes out of scope at
    // return.
    std::string error, reply;
    const auto channel = sim::tool::Channel::open(socket, error);
    if (!channel || !channel->send(std::string(sim::kListQuery) + "\n") ||
        !channel->receive(reply) || reply.rfind("ok", 0) != 0)
        return {};
    // Example: "ok 0:7001 1:-\r\n" becomes "0:7001 1:-"; no answer, or an answer not starting with
    // ok, gives the empty string that callers read as silence.
    reply.erase(0, 2);
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
    if (!reply.empty() && reply.front() == ' ') reply.erase(0, 1);
    return reply;
}

// "0:7001 1:- 2:7002": each device index with its unit's serial ("-": not active).
std::vector<std::pair<std::string, std::string>> unitEntries(const std::string& units) {
    std::vector<std::pair<std::string, std::string>> entries;
    // The string is split on single spaces; a piece without a colon is skipped, including the
    // empty piece that two spaces leave, so "0:7001  x 1:-" gives (0,7001) and (1,-).
    for (std::size_t start = 0; start < units.size();) {
        std::size_t end = units.find(' ', start);
        if (end == std::string::npos) end = units.size();
        const std::string entry = units.substr(start, end - start);
        if (const std::size_t colon = entry.find(':'); colon != std::string::npos)
            entries.emplace_back(entry.substr(0, colon), entry.substr(colon + 1));
        start = end + 1;
    }
    return entries;
}

void printUnits(const std::string& units) {
    std::printf("DEV  SERIAL\n");
    for (const auto& [device, serial] : unitEntries(units))
        std::printf("%-4s %s\n", device.c_str(), serial == "-" ? "(not active)" : serial.c_str());
}

// The serials, for the list of running simulators: "7001, 7002".
std::string serialsIn(const std::string& units) {
    std::string serials;
    for (const auto& [device, serial] : unitEntries(units))
        if (serial != "-") serials += (serials.empty() ? "" : ", ") + serial;
    return serials;
}

// Sends one event and reads its answer; false when the connection failed (said). An event
// the simulator refused sets `status` to 1.
bool sendEvent(sim::tool::Channel& channel, const std::string& e, int& status) {
    // `status` is only ever raised to 1 here and never cleared, so one refused event makes the
    // whole run end with 1.
    if (!channel.send(e + "\n")) {
        std::fprintf(stderr, "zq700-sim-event: the connection broke\n");
        return false;
    }
    std::string reply;
    if (!channel.receive(reply)) {
        std::fprintf(stderr, "zq700-sim-event: no answer to \"%s\"\n", e.c_str());
        return false;
    }
    if (reply.rfind("ok", 0) != 0) {
        // The reply keeps its own line end, so the format adds none.
        std::fprintf(stderr, "zq700-sim-event: \"%s\": %s", e.c_str(), reply.c_str());
        status = 1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string socketPath;
    std::vector<std::string> words;
    bool fromInput = false;
    // All arguments are read in one pass: --help answers as soon as it is met, --socket takes the
    // next argument whatever it is, and "-" may stand anywhere.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--socket") {
            if (++i == argc) {
                usage(stderr);
                return 2;
            }
            socketPath = argv[i];
        } else if (arg == "-") {
            fromInput = true;
        } else {
            words.push_back(arg);
        }
    }
    std::vector<std::string> events;
    // If any word holds a space, the shell kept quoted events apart and each word is one event;
    // otherwise all words form one event: door-lock 0 gives "door-lock 0", while "door-lock 0"
    // "card-out 0" gives two events.
    bool spaced = false;
    for (const auto& w : words) spaced = spaced || w.find(' ') != std::string::npos;
    if (spaced) {
        events = words;
    } else if (!words.empty()) {
        std::string joined;
        for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
        events.push_back(joined);
    }
    // With neither events nor "-" there is nothing to do: the usage text and exit code 2, the code
    // every command-line mistake gets here.
    if (events.empty() && !fromInput) {
        usage(stderr);
        return 2;
    }
    // The list query must be the single event, and it is exempt from the event check below.
    const bool listing = events.size() == 1 && events[0] == sim::kListQuery;
    // Every event is checked before any connection is made, so one bad event means none is sent.
    for (const auto& e : events) {
        if (listing) break;
        std::string why;
        if (!sim::parseEvent(e, why)) {
            std::fprintf(stderr, "zq700-sim-event: \"%s\": %s\n", e.c_str(), why.c_str());
            return 2;
        }
    }

    std::string error;
    // Without --socket, a simulator is chosen only when exactly one runs; with several, each is
    // listed with its socket and with the serials it gives through its own connection.
    if (socketPath.empty()) {
        const auto running = sim::tool::runningSimulators(error);
        if (running.empty()) {
            std::fprintf(stderr, "zq700-sim-event: %s\n", error.c_str());
            return 1;
        }
        if (running.size() > 1) {
            std::fprintf(stderr,
                         "zq700-sim-event: several simulated units are running; choose one with "
                         "--socket:\n");
            for (const auto& r : running)
                std::fprintf(stderr, "  --socket %s   (process %s, units %s)\n", r.socket.c_str(),
                             r.process.c_str(), serialsIn(unitsOf(r.socket)).c_str());
            return 1;
        }
        socketPath = running[0].socket;
    }
    // Listing returns before the event connection below is opened.
    if (listing) {
        const std::string units = unitsOf(socketPath);
        if (units.empty()) {
            std::fprintf(stderr, "zq700-sim-event: no answer from %s\n", socketPath.c_str());
            return 1;
        }
        printUnits(units);
        return 0;
    }
    auto channel = sim::tool::Channel::open(socketPath, error);
    if (!channel) {
        std::fprintf(stderr, "zq700-sim-event: cannot reach %s: %s\n", socketPath.c_str(),
                     error.c_str());
        return 1;
    }
    int status = 0;
    // Command-line events share this one connection and go in order; a broken connection stops the
    // run with 1 at once.
    for (const auto& e : events) {
        if (!sendEvent(*channel, e, status)) return 1;
    }
    if (!fromInput) return status;
    // From standard input: each line as it is read (a trainer typing events sees each take
    // effect at once); a wrong line is said and the next ones still go. Each line has a
    // connection of its own, so that time spent typing never meets the port's idle timeout.
    for (std::string line; std::getline(std::cin, line);) {
        // A CR left by CRLF input is dropped, and blank lines are skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::string why;
        if (!sim::parseEvent(line, why)) {
            std::fprintf(stderr, "zq700-sim-event: \"%s\": %s\n", line.c_str(), why.c_str());
            // A line that does not parse is not sent; the run goes on reading lines.
            status = 2;
            continue;
        }
        // Assigning the new channel destroys the previous one and so closes its connection.
        channel = sim::tool::Channel::open(socketPath, error);
        if (!channel) {
            std::fprintf(stderr, "zq700-sim-event: cannot reach %s: %s\n", socketPath.c_str(),
                         error.c_str());
            return 1;
        }
        if (!sendEvent(*channel, line, status)) return 1;
    }
    return status;
}
