// The simulated units' device library: the entry points of the contract over one set of
// simulated units. Every call checks its arguments, takes the units' lock and lets unit
// time run before it acts; a refused call returns 0 and writes nothing.

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "core/device/ZQ700Comm.h"
#include "sim/library/event_server.h"
#include "sim/library/sim_control.h"
#include "sim/library/state_file.h"
#include "sim/model/simulation.h"
#include "sim/scenario/scenario.h"

#ifdef _WIN32
// The version is the DLL's version resource (exports.rc).
#define ZQ_EXPORT extern "C" __declspec(dllexport)
#else
#include "platform/posix/file_version_note.h"
// POSIX builds record the library's version through this note, where Windows builds take it from
// the version resource instead.
ZQ_FILE_VERSION_NOTE(1, 0, 0, 0);
#define ZQ_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using namespace sim;

// GetCalibration refuses any count other than this one, so a caller must pass a buffer of exactly
// this many bytes.
constexpr int kCalibrationBytes = 6;
// ZQOpenFile scans at most one byte past this limit, so a name of 255 characters is accepted and a
// longer one, terminated or not, is refused without reading further.
constexpr std::size_t kLongestName = 255;

// The unit clock: the PC's local time at start, a couple of minutes behind, as units are.
std::time_t unitClockStart() {
    // The result is now shifted by the zone's offset from UTC, a count of seconds whose UTC
    // reading is the local wall time.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    ::localtime_s(&local, &now);
    // _mkgmtime reads the local fields as if they were UTC, so the difference is the zone's offset
    // with daylight saving included: at UTC+2 it is 7200.
    const std::time_t offset = ::_mkgmtime(&local) - now;
#else
    localtime_r(&now, &local);
    // tm_gmtoff holds the same offset directly, in seconds east of UTC.
    const std::time_t offset = local.tm_gmtoff;
#endif
    return now + offset - 137;
}

// Owns the one simulation, its clock, the state file and the event server; exported calls and the
// event handler reach them only while holding the public mutex.
class Library {
  public:
    // Order matters: the clock exists before the simulation that is given a reference to it, and
    // kept state is restored before the event server starts, so no event line can reach units that
    // have not taken their kept state yet.
    Library() {
        SimulationConfig config = defaultConfig();
        // A set, non-empty variable replaces the default units with the scenario file; any failure
        // leaves the defaults and prints why.
        if (const char* path = std::getenv("ZQ700_SIM_SCENARIO"); path && *path) {
            // Nothing may leave the library from here: the program would end.
            std::string problem;
            // Everything thrown while loading is caught here and turned into the message below.
            try {
                ScenarioResult r = loadScenarioFile(path);
                // The result holds either an error or a configuration; only a configuration
                // replaces the defaults.
                if (auto* error = std::get_if<ScenarioError>(&r))
                    problem = error->message();
                else
                    config = std::get<SimulationConfig>(std::move(r));
            } catch (...) {
                problem = std::string(path) + ": cannot be read";
            }
            // An empty problem means the scenario loaded, or none was asked for; nothing is
            // printed then.
            if (!problem.empty())
                std::fprintf(
                    stderr,
                    "ZQ700 simulator: %s\nZQ700 simulator: starting with the default units\n",
                    problem.c_str());
        }
        clock_ = std::make_unique<SteadyClock>();
        simulation_ = std::make_unique<Simulation>(config, *clock_, unitClockStart());
        openState();
        startEventServer();
    }
    // The body runs before any member is destroyed, so the event server thread may still be
    // answering; the lock keeps it out while every unit's state is written.
    ~Library() {
        std::lock_guard lock(mutex);
        keepState(*simulation_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // What the units are now, into the state file (when this program keeps their state).
    void keepState(Simulation& sim) {
        // Each device index is tried; keepUnit skips indices that hold no unit.
        for (std::uint16_t d = 0; d < sim.deviceCount(); ++d) keepUnit(sim, d);
    }
    // What one unit is now: written only when it changed.
    void keepUnit(Simulation& sim, std::uint16_t dev) {
        // No state file is open when no path was chosen or after a reset, and then nothing is
        // written.
        if (!state_ || !state_->keeps()) return;
        if (const Unit* u = sim.unit(dev)) state_->keep(u->serial(), keptStateOf(*u));
    }

    // Held for the whole of each exported call through Call, and by the event handler for each
    // line, so unit time and unit changes are seen by one thread at a time.
    std::mutex mutex;

    // Unit time is run up to now before the simulation is handed out; callers must hold the mutex.
    Simulation& simulation() {
        simulation_->advance();
        return *simulation_;
    }

    // A scenario that fails to parse leaves the current units and clock untouched and sets
    // lastError; a null scenario gives the default units.
    bool reset(const char* scenario, bool manual) {
        SimulationConfig config = defaultConfig();
        if (scenario) {
            ScenarioResult r = parseScenario(scenario, "scenario");
            if (auto* error = std::get_if<ScenarioError>(&r)) {
                lastError = error->message();
                return false;
            }
            config = std::get<SimulationConfig>(std::move(r));
        }
        // Once the state file is dropped, keepUnit and keepState do nothing until the program
        // ends.
        state_.reset();  // the test's units: nothing is kept, nothing taken
        // manual_ only points into the clock that clock_ comes to own; it is null for a steady
        // clock, which makes advance refuse.
        manual_ = manual ? new ManualClock : nullptr;
        std::unique_ptr<Clock> clock =
            manual ? std::unique_ptr<Clock>(manual_) : std::make_unique<SteadyClock>();
        // Assigning simulation_ first destroys the old simulation while the old clock it refers to
        // still lives; only then is the old clock replaced.
        simulation_ = std::make_unique<Simulation>(config, *clock, unitClockStart());
        clock_ = std::move(clock);
        return true;
    }

    // Works only after a reset that asked for a manual clock; otherwise 0 reaches ZQSim_Advance.
    bool advance(std::uint32_t ms) {
        if (!manual_) return false;
        manual_->advance(ms);
        return true;
    }

    // An empty result means the event was applied; otherwise it holds the parser's reason or the
    // simulation's refusal, which callers send back as the error text.
    std::string apply(const std::string& text) {
        std::string why;
        const auto event = parseEvent(text, why);
        if (!event) return why;
        if (!simulation().apply(*event)) return "no such device or head";
        return {};
    }

    // Empty when the socket was turned off or failed to start.
    std::string socketPath() const { return server_ ? server_->path() : std::string(); }

    // "DEV:SERIAL" for each device index, "DEV:-" for one not active.
    std::string unitList() {
        // With three devices, the second not active and the others holding serials 501 and 777,
        // the list reads "0:501 1:- 2:777".
        std::string list;
        Simulation& sim = simulation();
        for (std::uint16_t d = 0; d < sim.deviceCount(); ++d) {
            // An index that is not active shows "-" even when a unit sits there.
            const Unit* u = sim.active(d) ? sim.unit(d) : nullptr;
            list += (list.empty() ? "" : " ") + std::to_string(d) + ":" +
                    (u ? std::to_string(u->serial()) : "-");
        }
        return list;
    }
    std::string lastError;

  private:
    // The units take what they kept when a program last held them.
    void openState() {
        // No chosen path means this program keeps no state; state_ stays null.
        const auto path = StateFile::chosenPath();
        if (!path) return;
        // The state file's messages go to stderr, one line each.
        state_ = std::make_unique<StateFile>(
            *path, [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
        for (std::uint16_t d = 0; d < simulation_->deviceCount(); ++d)
            if (Unit* u = simulation_->unit(d)) {
                // A unit with a kept record is restored first, and its state after that restore is
                // what take receives.
                if (const auto kept = state_->kept(u->serial())) restoreKeptState(*u, *kept);
                state_->take(u->serial(), keptStateOf(*u));
            }
        // Called once, after every unit has been taken.
        state_->noteHeld();
    }

    void startEventServer() {
        // "off" turns the socket off; any other non-empty value is used as the path itself.
        const char* setting = std::getenv("ZQ700_SIM_SOCKET");
        if (setting && std::strcmp(setting, "off") == 0) return;
        std::string path;
        if (setting && *setting) {
            path = setting;
        } else {
#ifdef _WIN32
            const char* dir = std::getenv("TEMP");
            path = std::string(dir && *dir ? dir : ".") + "\\zq700-sim-" +
                   std::to_string(::_getpid()) + ".port";
#else
            const char* dir = std::getenv("XDG_RUNTIME_DIR");
            path = std::string(dir && *dir ? dir : "/tmp") + "/zq700-sim-" +
                   std::to_string(::getpid()) + ".sock";
#endif
        }
        // The handler runs on the server's own thread, so it takes the mutex itself; the list
        // query is answered with the unit list and every other line goes to apply, whose empty
        // reason means "ok".
        server_ = std::make_unique<EventServer>(path, [this](const std::string& line) {
            std::lock_guard lock(mutex);
            if (line == kListQuery) return EventAnswer{true, unitList()};
            const std::string why = apply(line);
            return EventAnswer{why.empty(), why};
        });
        std::string error;
        // A socket that cannot start is not fatal: the library runs on without one and socketPath
        // reports empty.
        if (!server_->start(error)) {
            std::fprintf(stderr, "ZQ700 simulator: no event socket: %s\n", error.c_str());
            server_.reset();
            return;
        }
        std::fprintf(stderr, "ZQ700 simulator: %u devices; events: zq700-sim-event --socket %s\n",
                     unsigned{simulation_->deviceCount()}, server_->path().c_str());
    }

    std::unique_ptr<Clock> clock_;
    ManualClock* manual_ = nullptr;
    std::unique_ptr<Simulation> simulation_;
    std::unique_ptr<StateFile> state_;
    std::unique_ptr<EventServer> server_;  // last: stops before the units go
};

// Built on the first exported call; function-local static initialisation runs once even when
// threads race to it, and the instance is destroyed at exit.
Library& library() {
    static Library instance;
    return instance;
}

// The locked simulation, for the length of one call.
struct Call {
    // Members are initialised in declaration order, so the lock is held before simulation() lets
    // unit time run, and it stays held until the Call goes out of scope.
    std::lock_guard<std::mutex> lock{library().mutex};
    Simulation& sim = library().simulation();
    // Null unless the unit at dev is connected, which is how every per-unit call refuses an
    // unconnected device.
    Unit* connected(std::uint16_t dev) { return sim.connectedUnit(dev); }
};

// Copies a text into the caller's buffer: at most size - 1 bytes, always terminated.
void copyText(const std::string& text, char* buffer, int size) {
    // Callers make sure size is positive: with size 4 and text "hello", three bytes are copied and
    // "hel" ends with its terminator.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

template <typename... P>
bool allSet(P*... p) {
    // True only when every pointer is set; checking before locking means a refused call writes
    // through none of them.
    return ((p != nullptr) && ...);
}

template <typename T>
std::array<T, kHeads> headArray(const T* values) {
    // Reads exactly kHeads values; callers have already checked that count equals kHeads.
    std::array<T, kHeads> a{};
    std::memcpy(a.data(), values, sizeof(T) * kHeads);
    return a;
}

template <typename T, typename Get>
int readArray(std::uint16_t dev, T* out, int count, Get get) {
    // The count must equal kHeads exactly; a larger buffer is refused too.
    if (!out || count != kHeads) return 0;
    Call call;
    Unit* u = call.connected(dev);
    if (!u) return 0;
    const auto values = get(*u);
    std::memcpy(out, values.data(), sizeof(T) * kHeads);
    return 1;
}

template <typename T, typename Get>
int readPerHead(std::uint16_t dev, T* a, T* b, T* c, T* d, Get get) {
    // All four outputs are checked before anything is written, so a refusal leaves every one
    // untouched.
    if (!allSet(a, b, c, d)) return 0;
    Call call;
    Unit* u = call.connected(dev);
    if (!u) return 0;
    T* out[kHeads] = {a, b, c, d};
    for (int h = 0; h < kHeads; ++h) *out[h] = get(*u, h);
    return 1;
}

template <typename T, typename Set>
int writeArray(std::uint16_t dev, const T* values, int count, Set set) {
    if (!values || count != kHeads) return 0;
    Call call;
    Unit* u = call.connected(dev);
    // Short-circuit: set is never called when no unit is connected, and its false result becomes
    // 0.
    return u && set(*u, headArray(values)) ? 1 : 0;
}

template <typename T, typename Get>
int readOne(std::uint16_t dev, T* out, Get get) {
    if (!out) return 0;
    Call call;
    Unit* u = call.connected(dev);
    if (!u) return 0;
    *out = get(*u);
    return 1;
}

template <typename Act>
int act(std::uint16_t dev, Act action) {
    Call call;
    Unit* u = call.connected(dev);
    return u && action(*u) ? 1 : 0;
}

// A change to what the unit keeps between programs: kept at once, as a unit keeps it, so that
// a program ended by a signal has kept it too.
template <typename Act>
int change(std::uint16_t dev, Act action) {
    Call call;
    Unit* u = call.connected(dev);
    // A refused change is not written to the state file.
    if (!u || !action(*u)) return 0;
    library().keepUnit(call.sim, dev);
    return 1;
}

template <typename T, typename Set>
int changeArray(std::uint16_t dev, const T* values, int count, Set set) {
    // Checks the same count rule as readArray, then changes and keeps the unit like change.
    if (!values || count != kHeads) return 0;
    return change(dev, [&](Unit& u) { return set(u, headArray(values)); });
}

}  // namespace

// ---------------------------------------------------------------- devices and connection

ZQ_EXPORT uint16_t GetNumDevicesConnected(void) {
    // The temporary Call lives until the end of the full expression, so the count is read under
    // the lock.
    return Call{}.sim.deviceCount();
}

ZQ_EXPORT int DeviceActive(uint16_t dev) {
    // Needs no connection, unlike the per-unit calls.
    return Call{}.sim.active(dev) ? 1 : 0;
}

ZQ_EXPORT int SendConnect(uint16_t dev) {
    Call call;
    // Only activity is checked, so connecting an already connected unit also answers 1.
    if (!call.sim.active(dev)) return 0;
    call.sim.unit(dev)->connect();
    return 1;
}

ZQ_EXPORT int SendDisConnect(uint16_t dev) {
    Call call;
    Unit* u = call.connected(dev);
    if (!u) return 0;
    u->disconnect();
    // Every unit's state is kept, not only this one's.
    library().keepState(call.sim);  // a program lets a unit go: what it set is kept
    return 1;
}

ZQ_EXPORT int GetUnitSerialNumber(uint16_t dev, uint16_t* serial) {
    // Like DeviceActive, the serial is given without a connection.
    if (!serial) return 0;
    Call call;
    if (!call.sim.active(dev)) return 0;
    *serial = call.sim.unit(dev)->serial();
    return 1;
}

ZQ_EXPORT int GetSoftwareVersion(uint16_t dev, uint16_t* version) {
    return readOne(dev, version, [](Unit& u) { return u.softwareVersion(); });
}

// ---------------------------------------------------------------- status

ZQ_EXPORT int GetUnitStatus(uint16_t dev, uint16_t* h1, uint16_t* h2, uint16_t* h3, uint16_t* h4,
                            uint16_t* flags) {
    if (!allSet(h1, h2, h3, h4, flags)) return 0;
    Call call;
    Unit* u = call.connected(dev);
    if (!u) return 0;
    // The five words are handed out in order: the four heads, then the flags.
    const auto words = u->statusWords();
    uint16_t* out[5] = {h1, h2, h3, h4, flags};
    for (int i = 0; i < 5; ++i) *out[i] = words[i];
    return 1;
}

ZQ_EXPORT int GetHeadHours(uint16_t dev, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d) {
    return readPerHead(dev, a, b, c, d, [](Unit& u, int h) { return u.headHours(h); });
}

ZQ_EXPORT int GetCalibrationTime(uint16_t dev, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d) {
    return readPerHead(dev, a, b, c, d, [](Unit& u, int h) { return u.calibrationHours(h); });
}

ZQ_EXPORT int GetHeadWaveLength(uint16_t dev, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d) {
    return readPerHead(dev, a, b, c, d, [](Unit& u, int h) { return u.wavelength(h); });
}

ZQ_EXPORT int ReturnTemperatureReading(uint16_t dev, uint8_t* a, uint8_t* b, uint8_t* c,
                                       uint8_t* d) {
    return readPerHead(dev, a, b, c, d, [](Unit& u, int h) { return u.temperature(h); });
}

ZQ_EXPORT int GetMaximumTemperatures(uint16_t dev, uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d) {
    return readPerHead(dev, a, b, c, d, [](Unit& u, int h) { return u.maxTemperature(h); });
}

// The counts come in one array of kHeads entries, not one pointer per head.
ZQ_EXPORT int GetExposureCount(uint16_t dev, uint16_t* counts, int count) {
    return readArray(dev, counts, count, [](Unit& u) { return u.exposureCounts(); });
}

ZQ_EXPORT int GetScreen(uint16_t dev, uint8_t* screen) {
    return readOne(dev, screen, [](Unit& u) { return u.screen(); });
}

ZQ_EXPORT int SetScreen(uint16_t dev, uint8_t screen) {
    // Goes through act, not change, so the state file is not written here.
    return act(dev, [screen](Unit& u) { return u.setScreen(screen); });
}

// ---------------------------------------------------------------- intensity

ZQ_EXPORT int GetPercentageLevel(uint16_t dev, uint16_t* levels, int count) {
    return readArray(dev, levels, count, [](Unit& u) { return u.percentLevels(); });
}

ZQ_EXPORT int SetPercentageLevel(uint16_t dev, uint16_t* levels, int count) {
    // A new level is written to the state file at once through changeArray.
    return changeArray(dev, levels, count,
                       [](Unit& u, const auto& v) { return u.setPercentLevels(v); });
}

ZQ_EXPORT int GetPower(uint16_t dev, float* power, int count) {
    return readArray(dev, power, count, [](Unit& u) { return u.powerLevels(); });
}

ZQ_EXPORT int SetPower(uint16_t dev, float* power, int count) {
    return changeArray(dev, power, count,
                       [](Unit& u, const auto& v) { return u.setPowerLevels(v); });
}

ZQ_EXPORT int GetIrradiance(uint16_t dev, float* irradiance, int count) {
    return readArray(dev, irradiance, count, [](Unit& u) { return u.irradianceLevels(); });
}

ZQ_EXPORT int SetIrradiance(uint16_t dev, float* irradiance, int count) {
    return changeArray(dev, irradiance, count,
                       [](Unit& u, const auto& v) { return u.setIrradianceLevels(v); });
}

ZQ_EXPORT int GetMaxPower(uint16_t dev, float* maxPower, int count) {
    return readArray(dev, maxPower, count, [](Unit& u) { return u.maxPower(); });
}

ZQ_EXPORT int GetMaxIrradiance(uint16_t dev, float* maxIrradiance, int count) {
    return readArray(dev, maxIrradiance, count, [](Unit& u) { return u.maxIrradiance(); });
}

ZQ_EXPORT int GetMinInt(uint16_t dev, uint8_t* minIntensity, int count) {
    return readArray(dev, minIntensity, count, [](Unit& u) { return u.minIntensity(); });
}

// ---------------------------------------------------------------- exposure

ZQ_EXPORT int GetExposureTimes(uint16_t dev, uint16_t* times, int count) {
    return readArray(dev, times, count, [](Unit& u) { return u.exposureTimes(); });
}

ZQ_EXPORT int SetExposureTimes(uint16_t dev, uint16_t* times, int count) {
    return changeArray(dev, times, count,
                       [](Unit& u, const auto& v) { return u.setExposureTimes(v); });
}

ZQ_EXPORT int GetCountMode(uint16_t dev, uint8_t* mode) {
    return readOne(dev, mode, [](Unit& u) { return u.countMode(); });
}

ZQ_EXPORT int SetCountMode(uint16_t dev, uint8_t mode) {
    return change(dev, [mode](Unit& u) { return u.setCountMode(mode); });
}

// The unit's own result is ignored, so 0 means only a bad count, a null array or no connected
// unit.
ZQ_EXPORT int RunExposure(uint16_t dev, uint8_t* onOff, int count) {
    return writeArray(dev, onOff, count, [](Unit& u, const auto& v) {
        u.runExposure(v);
        return true;
    });
}

// ---------------------------------------------------------------- calibration and alarms

ZQ_EXPORT int PerformCalibration(uint16_t dev, uint8_t* heads, int count) {
    return writeArray(dev, heads, count, [](Unit& u, const auto& v) {
        u.performCalibration(v);
        return true;
    });
}

ZQ_EXPORT int GetCalibration(uint16_t dev, uint8_t* state, int count) {
    // The unit's calibration state is copied in full, so the buffer must be exactly
    // kCalibrationBytes long.
    if (!state || count != kCalibrationBytes) return 0;
    Call call;
    Unit* u = call.connected(dev);
    if (!u) return 0;
    const auto bytes = u->calibrationState();
    std::memcpy(state, bytes.data(), bytes.size());
    return 1;
}

ZQ_EXPORT int ClearCalibration(uint16_t dev, uint8_t* heads, int count) {
    return writeArray(dev, heads, count, [](Unit& u, const auto& v) {
        u.clearCalibration(v);
        return true;
    });
}

ZQ_EXPORT int ClearAlarm(uint16_t dev) {
    return act(dev, [](Unit& u) {
        u.clearAlarm();
        return true;
    });
}

// ---------------------------------------------------------------- SD card

ZQ_EXPORT int ZQOpenFile(uint16_t dev, const char* name) {
    if (!name) return 0;
    const std::size_t length = ::strnlen(name, kLongestName + 1);
    // The name need not be terminated within the limit; the view handed on carries its length and
    // no terminator.
    if (length > kLongestName) return 0;
    return act(dev, [&](Unit& u) { return u.openFile(std::string_view(name, length)); });
}

ZQ_EXPORT int GetNumLinesInFile(uint16_t dev, uint32_t* lines) {
    if (!lines) return 0;
    Call call;
    Unit* u = call.connected(dev);
    // No unit, or no line count from it, refuses the call and leaves lines untouched.
    const auto n = u ? u->lineCount() : std::nullopt;
    if (!n) return 0;
    *lines = *n;
    return 1;
}

ZQ_EXPORT int ReadFileLine(uint16_t dev, char* buffer, int size, uint32_t line) {
    // A zero or negative size is refused since copyText always needs room for the terminator.
    if (!buffer || size <= 0) return 0;
    Call call;
    Unit* u = call.connected(dev);
    // A line that the unit does not give refuses the call and leaves buffer untouched.
    const std::string* text = u ? u->line(line) : nullptr;
    if (!text) return 0;
    copyText(*text, buffer, size);
    return 1;
}

// ---------------------------------------------------------------- Rampline

ZQ_EXPORT int GetRLRow(uint16_t dev, uint8_t row, uint8_t* head, uint16_t* expTime,
                       float* intensity, uint16_t* dwell, uint8_t* source, uint8_t* repeat,
                       uint8_t* calibration) {
    // All seven outputs must be set; a missing row writes none of them.
    if (!allSet(head, expTime, intensity, dwell, source, repeat, calibration)) return 0;
    Call call;
    Unit* u = call.connected(dev);
    const auto r = u ? u->ramplineRow(row) : std::nullopt;
    if (!r) return 0;
    *head = r->head;
    *expTime = r->expTime;
    *intensity = r->intensity;
    *dwell = r->dwell;
    *source = r->source;
    *repeat = r->repeat;
    *calibration = r->calibration;
    return 1;
}

ZQ_EXPORT int SetRLRow(uint16_t dev, uint8_t row, uint8_t head, uint16_t expTime, float intensity,
                       uint16_t dwell, uint8_t source, uint8_t repeat, uint8_t calibration) {
    // A changed row is written to the state file at once.
    return change(dev, [&](Unit& u) {
        return u.setRamplineRow(row,
                                {head, expTime, intensity, dwell, source, repeat, calibration});
    });
}

// ---------------------------------------------------------------- settings

ZQ_EXPORT int GetRTC(uint16_t dev, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    Call call;
    Unit* u = call.connected(dev);
    if (!u) return 0;
    copyText(u->clockText(), buffer, size);
    return 1;
}

ZQ_EXPORT int SetRTC(uint16_t dev, const char* text, int length) {
    if (!text || length <= 0) return 0;
    // The text need not be terminated: at most length bytes are read, and a NUL within them ends
    // it early.
    const std::size_t n = ::strnlen(text, static_cast<std::size_t>(length));
    return change(dev, [&](Unit& u) { return u.setClock(std::string_view(text, n)); });
}

ZQ_EXPORT int GetPLCLogic(uint16_t dev, uint8_t* logic) {
    return readOne(dev, logic, [](Unit& u) { return u.plcLogic(); });
}

ZQ_EXPORT int SetPLCLogic(uint16_t dev, uint8_t logic) {
    return change(dev, [logic](Unit& u) { return u.setPlcLogic(logic); });
}

ZQ_EXPORT int GetPLCDelay(uint16_t dev, int16_t* delay) {
    return readOne(dev, delay, [](Unit& u) { return u.plcDelay(); });
}

ZQ_EXPORT int SetPLCDelay(uint16_t dev, int16_t delay) {
    return change(dev, [delay](Unit& u) { return u.setPlcDelay(delay); });
}

ZQ_EXPORT int GetHeadAss(uint16_t dev, uint8_t* association) {
    if (!association) return 0;
    Call call;
    Unit* u = call.connected(dev);
    // A unit without head association refuses the read rather than giving a value.
    if (!u || !u->headAssociationSupported()) return 0;
    *association = u->headAssociation();
    return 1;
}

ZQ_EXPORT int SetHeadAss(uint16_t dev, uint8_t association) {
    return change(dev, [association](Unit& u) { return u.setHeadAssociation(association); });
}

ZQ_EXPORT int GetLanguage(uint16_t dev, uint8_t* language) {
    return readOne(dev, language, [](Unit& u) { return u.language(); });
}

ZQ_EXPORT int SaveSettings(uint16_t dev) {
    // Goes through act, so the state file is not written by this call.
    return act(dev, [](Unit& u) {
        u.saveSettings();
        return true;
    });
}

// ---------------------------------------------------------------- never called by the panel
// The unit acknowledges them while connected and otherwise does nothing.

#define ZQ_ACKNOWLEDGE(name)                         \
    ZQ_EXPORT int name(uint16_t dev) {               \
        return act(dev, [](Unit&) { return true; }); \
    }
// Each of these answers 1 while the unit is connected and 0 otherwise; SetLanguage takes no
// language here.
ZQ_ACKNOWLEDGE(UpdateData)
ZQ_ACKNOWLEDGE(SendIdentify)
ZQ_ACKNOWLEDGE(EnablePCShutterControl)
ZQ_ACKNOWLEDGE(GetUnitStatusext)
ZQ_ACKNOWLEDGE(GetIntensityLevel)
ZQ_ACKNOWLEDGE(CloseShutter)
ZQ_ACKNOWLEDGE(OpenShutter)
ZQ_ACKNOWLEDGE(LockFrontPanel)
ZQ_ACKNOWLEDGE(UnlockFrontPanel)
ZQ_ACKNOWLEDGE(DisableShutterControl)
ZQ_ACKNOWLEDGE(TurnCLFOff)
ZQ_ACKNOWLEDGE(TurnCLFOn)
ZQ_ACKNOWLEDGE(IncrementIrisSetting)
ZQ_ACKNOWLEDGE(DecrementIrisSetting)
ZQ_ACKNOWLEDGE(DisconnectPC)
ZQ_ACKNOWLEDGE(SetLanguage)

// ---------------------------------------------------------------- test control

ZQ_EXPORT int ZQSim_Reset(const char* scenario, int manual) {
    // The mutex is taken directly, without Call, so the old units' time is not run before they are
    // replaced.
    std::lock_guard lock(library().mutex);
    return library().reset(scenario, manual != 0) ? 1 : 0;
}

ZQ_EXPORT int ZQSim_Advance(uint32_t ms) {
    std::lock_guard lock(library().mutex);
    // 0 unless the last reset asked for a manual clock.
    return library().advance(ms) ? 1 : 0;
}

ZQ_EXPORT int ZQSim_Event(const char* text) {
    if (!text) return 0;
    std::lock_guard lock(library().mutex);
    // Every call overwrites lastError, so a success clears the reason of an earlier failure.
    library().lastError = library().apply(text);
    return library().lastError.empty() ? 1 : 0;
}

ZQ_EXPORT const char* ZQSim_LastError(void) {
    std::lock_guard lock(library().mutex);
    // The pointer refers into lastError and is read after the lock is released; a later call that
    // sets lastError can replace it.
    return library().lastError.c_str();
}

ZQ_EXPORT const char* ZQSim_SocketPath(void) {
    // A per-thread copy, so another thread's call cannot change the text this thread was given; it
    // stays valid until this thread calls again.
    static thread_local std::string path;
    std::lock_guard lock(library().mutex);
    path = library().socketPath();
    return path.c_str();
}
