/*
 * Loads the device library for one command, picks and connects a single unit, and holds the
 * process-wide stop state that every command checks. Ctrl+C or SIGTERM stores the signal, sets
 * stopRequested and, on POSIX, writes one byte into a pipe that the watchdog thread is blocked
 * reading. After stopGraceMs the watchdog prints a line and ends the process with 128 plus the
 * signal. Commands call stopPoint between steps, so a stop becomes a Failure before anything more
 * is written. choose records the unit it connects, and the destructor disconnects that unit before
 * freeing the library.
 */
#include "zqctl/session.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace zqctl {

// Set only by the handler (or RequestStop) and cleared by installStopHandlers; stopPoint, the
// status loop and the Windows watchdog poll it.
std::atomic<bool> stopRequested{false};
// Read once by the watchdog after it wakes, so a value stored before the stop still counts.
std::atomic<int> stopGraceMs{1000};

namespace {

// Kept for the exit status 128 + signal; it is stored before stopRequested, so a reader that sees
// the stop also sees the signal.
std::atomic<int> stopSignal{0};
#ifndef _WIN32
// Stays -1 until StartStopWatchdog creates the pipe, and the handler writes only when the write
// end is open.
int stopPipe[2] = {-1, -1};  // the watchdog's wake-up, written by the handler
#endif

// Does only atomic stores and one write(), which is all a signal handler may safely do here.
extern "C" void requestStop(int signal) {
    stopSignal = signal;
    stopRequested = true;
#ifndef _WIN32
    if (stopPipe[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const auto n = ::write(stopPipe[1], &wake, 1);
    }
#endif
}

}  // namespace

void RequestStop(int signal) {
    requestStop(signal);
}

// Ctrl+C and SIGTERM ask every command to stop. Without SA_RESTART, a blocking open or read
// (a FIFO given as a file) returns at once.
void installStopHandlers() {
    // Cleared first, so a stop left over from an earlier run does not end the next command at
    // once.
    stopRequested = false;
    stopSignal = 0;
#ifdef _WIN32
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
#else
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
#endif
}

// For example, SIGINT (2) gives status 130 and SIGTERM (15) gives 143.
void stopPoint() {
    if (stopRequested)
        throw Failure{128 + stopSignal.load(), "interrupted: nothing more was written"};
}

// For example, "bad\r\nfile" becomes "bad  file", so the failure stays on one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

void StartStopWatchdog() {
#ifndef _WIN32
    // If no pipe can be made, no watchdog runs, and a stop relies on stopPoint alone.
    if (::pipe(stopPipe) != 0) return;
#endif
    std::thread([] {
#ifdef _WIN32
        while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
#else
        char wake = 0;
        // A read cut short by a signal (EINTR) is retried; a byte, end of file or any other error
        // goes on to the grace period.
        while (::read(stopPipe[0], &wake, 1) < 0 && errno == EINTR) {
        }
#endif
        std::this_thread::sleep_for(std::chrono::milliseconds(stopGraceMs.load()));
        std::fputs("zqctl: interrupted; a call to the device library did not return\n", stderr);
        // _Exit runs no destructors or atexit handlers, so a device call that never returns cannot
        // hold the process open.
        std::_Exit(128 + stopSignal.load());
    }).detach();
}

// The first callback discards the library's per-file notes; only the last line reported is kept
// for the failure.
Session::Session(platform::ModuleLoader& loader) : loader_(loader) {
    // A failure says what the panel's start-up line says: the file refused and why, or
    // every file tried.
    std::string line;
    if (device::LoadDeviceLibrary(
            library_, loader, [](const std::string&, const std::string&) {},
            [&line](const std::string& said) { line = said; }))
        return;
    device::FreeDeviceLibrary(library_, loader_);  // one that loaded but failed its checks
    throw Failure{kLibrary, oneLine(line)};
}
Session::~Session() {
    // connected_ is set only when choose got a connection, so a session that never chose
    // disconnects nothing.
    if (connected_) Unit(library_, *connected_).disconnect();
    device::FreeDeviceLibrary(library_, loader_);
}

// Inactive indices keep serial and version 0 and connects true; serial and version are asked even
// when connect returned false.
std::vector<Session::Listed> Session::scan() {
    std::vector<Listed> units;
    const std::uint16_t n = device::DeviceCount(library_);
    for (std::uint16_t d = 0; d < n; ++d) {
        const Unit unit(library_, d);
        Listed listed{d, unit.active(), 0, 0};
        if (listed.active) {
            listed.connects = unit.connect();
            listed.serial = unit.serial();
            listed.softwareVersion = unit.softwareVersion();
            unit.disconnect();
        }
        units.push_back(listed);
    }
    return units;
}

Unit Session::choose(const Options& o) {
    const std::vector<Listed> units = scan();
    std::vector<Listed> candidates;
    for (const Listed& u : units) {
        // An active unit whose serial reads as 0 is never a candidate, even when no serial was
        // given.
        if (!u.active || u.serial == 0) continue;
        if (o.serial && u.serial != *o.serial) continue;
        if (o.deviceIndex && u.device != *o.deviceIndex) continue;
        candidates.push_back(u);
    }
    if (candidates.empty()) {
        if (o.serial)
            throw Failure{kNoSuchUnit,
                          "no active unit has the serial " + std::to_string(*o.serial)};
        if (o.deviceIndex)
            throw Failure{kNoSuchUnit,
                          "no active unit at device index " + std::to_string(*o.deviceIndex)};
        throw Failure{kNoSuchUnit, "no unit is active"};
    }
    // For example, units 101 and 205 give "several units are active (101 205)"; substr(1) drops
    // the leading space.
    if (candidates.size() > 1) {
        std::string serials;
        for (const Listed& u : candidates) serials += " " + std::to_string(u.serial);
        throw Failure{kUsage, "several units are active (" + serials.substr(1) +
                                  "): choose one with --unit SERIAL"};
    }
    const Listed chosen = candidates.front();
    // Checked before connecting and again after, so a stop that arrives during the scan or the
    // connect writes nothing.
    stopPoint();
    const Unit unit(library_, chosen.device);
    if (!unit.connect())
        throw Failure{kStoppedAnswering,
                      "unit " + std::to_string(chosen.serial) + " did not take the connection"};
    // Recorded only after a successful connect, so the destructor disconnects only a connection
    // that was taken.
    connected_ = chosen.device;
    identity_ = {chosen.device, chosen.serial, chosen.softwareVersion};
    stopPoint();
    return unit;
}

void requireReads(const Session& session, const device::UnitReading& r,
                  std::initializer_list<device::Read> reads) {
    std::string failed;
    for (const device::Read read : reads)
        if (r.failed(read)) failed += (failed.empty() ? "" : ", ") + std::string(ReadName(read));
    if (!failed.empty())
        throw Failure{kStoppedAnswering,
                      session.unitName() + " did not answer " + failed + ": nothing was written"};
}

std::string unanswered(const Session& session, const Unit::PlcSettings& plc) {
    std::string failed;
    // Software 100 or below has no head association, so a failed GetHeadAss is dropped there; from
    // 101 on it counts.
    const bool association = session.identity().softwareVersion > 100;
    for (const std::string& call : plc.failed)
        if (association || call != "GetHeadAss") failed += (failed.empty() ? "" : ", ") + call;
    return failed;
}

void requirePlc(const Session& session, const Unit::PlcSettings& plc) {
    if (const std::string failed = unanswered(session, plc); !failed.empty())
        throw Failure{kStoppedAnswering,
                      session.unitName() + " did not answer " + failed + ": nothing was written"};
}

}  // namespace zqctl
