// Sends events to the simulated ZQ700 units of a running ZQ Control Panel.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "sim/model/event.h"
#include "sim/tool/channel.h"

namespace {

void usage(std::FILE* to) {
    std::fprintf(
        to,
        "Usage: zq700-sim-event [--socket PATH] EVENT [EVENT...]\n"
        "       zq700-sim-event [--socket PATH] -      (events from standard input, one a line)\n"
        "\n"
        "Sends events to the simulated ZQ700 units of a running ZQ Control Panel: lock a\n"
        "unit's door, raise a head error, pull the SD card, unplug a unit.\n"
        "The simulated library prints its socket when it starts; without --socket the\n"
        "tool takes %s.\n"
        "Quote each event when you give several; one event may also be given as words.\n"
        "\n"
        "Events:\n%s\n"
        "Examples:\n"
        "  zq700-sim-event door-lock 0\n"
        "  zq700-sim-event \"head-error 0 2 short-circuit\" \"card-out 0\"\n",
        sim::tool::whereSimulatorsAre(), sim::eventSyntax());
}

}  // namespace

int main(int argc, char** argv) {
    std::string socketPath;
    std::vector<std::string> words;
    bool fromInput = false;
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
    bool spaced = false;
    for (const auto& w : words) spaced = spaced || w.find(' ') != std::string::npos;
    if (spaced) {
        events = words;
    } else if (!words.empty()) {
        std::string joined;
        for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
        events.push_back(joined);
    }
    if (fromInput)
        for (std::string line; std::getline(std::cin, line);)
            if (!line.empty()) events.push_back(line);
    if (events.empty()) {
        usage(stderr);
        return 2;
    }
    for (const auto& e : events) {
        std::string why;
        if (!sim::parseEvent(e, why)) {
            std::fprintf(stderr, "zq700-sim-event: \"%s\": %s\n", e.c_str(), why.c_str());
            return 2;
        }
    }

    std::string error;
    if (socketPath.empty()) socketPath = sim::tool::findSimulator(error);
    if (socketPath.empty()) {
        std::fprintf(stderr, "zq700-sim-event: %s\n", error.c_str());
        return 1;
    }
    const auto channel = sim::tool::Channel::open(socketPath, error);
    if (!channel) {
        std::fprintf(stderr, "zq700-sim-event: cannot reach %s: %s\n", socketPath.c_str(),
                     error.c_str());
        return 1;
    }
    int status = 0;
    for (const auto& e : events) {
        if (!channel->send(e + "\n")) {
            std::fprintf(stderr, "zq700-sim-event: the connection broke\n");
            status = 1;
            break;
        }
        std::string reply;
        if (!channel->receive(reply)) {
            std::fprintf(stderr, "zq700-sim-event: no answer to \"%s\"\n", e.c_str());
            status = 1;
            break;
        }
        if (reply.rfind("ok", 0) != 0) {
            std::fprintf(stderr, "zq700-sim-event: \"%s\": %s", e.c_str(), reply.c_str());
            status = 1;
        }
    }
    return status;
}
