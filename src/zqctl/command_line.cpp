// zqctl's command line (CLI11): the options and commands, the exit table --help prints, and
// the command run.

#include <CLI/CLI.hpp>
#include <csignal>
#include <string>
#include <vector>

#include "core/files/card_files.h"
#include "zqctl/broker_url.h"
#include "zqctl/commands.h"
#include "zqctl/monitor.h"
#include "zqctl/session.h"
#include "zqctl/zqctl.h"

#ifdef _WIN32
#include "zqctl/windows_service.h"
#endif

namespace zqctl {

namespace {

// "Exit status: 0 done, 1 ..." from the table the commands return by.
std::string exitTable() {
    std::string text = "Exit status:";
    const char* separator = " ";
    // The first entry follows "Exit status:" after a space and later ones after ", ", so entries A
    // and B give "Exit status: A, B. See zqctl(1)."
    for (const ExitMeaning& e : kExitMeanings) {
        text += separator + std::string(e.codes) + " " + e.meaning;
        separator = ", ";
    }
    return text + ". See zqctl(1).";
}

// --file's choices: each of the card's files by its kind, or all.
std::vector<std::string> cardFileChoices() {
    std::vector<std::string> choices(std::begin(logs::kCardFileKinds),
                                     std::end(logs::kCardFileKinds));
    // "all" is added after the card's kinds so that it passes the --file check; it is also that
    // option's default.
    choices.push_back("all");
    return choices;
}

}  // namespace

int Run(const std::vector<std::string>& args, platform::ModuleLoader& loader, Streams io) {
    CLI::App app{"zqctl: the ZQ700 units from the command line", "zqctl"};
    // Exactly one top-level command must be given; zero or two is a parse error with exit kUsage.
    app.require_subcommand(1, 1);
    // Lets --unit, --device and --json also appear after the command's name, where the parent
    // parses them.
    app.fallthrough();
    // Paths such as /srv/logs are arguments, not Windows-style options, on every system.
    app.allow_windows_style_options(false);
    Options o;
    // Serial 0 is outside the range, so --unit always names a real serial; --device accepts index
    // 0.
    app.add_option("--unit", o.serial, "the unit's serial number")->check(CLI::Range(1, 65535));
    app.add_option("--device", o.deviceIndex, "the unit's device index")
        ->check(CLI::Range(0, 65535));
    app.add_flag("--json", o.json, "results as JSON");
    app.set_version_flag("--version", std::string("zqctl ") + ZQ_PACKAGE_VERSION);

    CLI::App* listCmd =
        app.add_subcommand("list", "the device indices: serial, software version, active");

    CLI::App* statusCmd = app.add_subcommand("status", "everything the panel shows of a unit");
    bool watch = false;
    // A status reading defaults to every 1000 ms, and the interval cannot go below 100 ms or above
    // one hour.
    unsigned interval = 1000, count = 0;
    statusCmd->add_flag("--watch", watch, "a reading every interval, until interrupted");
    statusCmd->add_option("--interval", interval, "milliseconds between readings (100 or more)")
        ->check(CLI::Range(100u, 3600000u));
    statusCmd->add_option("--count", count, "stop after so many readings");

    CLI::App* setCmd = app.add_subcommand("set", "a head's level and exposure time");
    int head = 0;
    std::optional<std::string> levelText, timeText;
    // Only --head is required, so set may be given a level, a time, both or neither.
    setCmd->add_option("--head", head, "1 to 4")->required()->check(CLI::Range(1, 4));
    setCmd->add_option("--level", levelText, "55% in percent, or in the head's unit (W/cm2 or W)");
    setCmd->add_option("--time", timeText, "the exposure time in seconds, 0.1 to 999.9");

    CLI::App* countCmd = app.add_subcommand("count-mode", "count the exposure up or down");
    std::string mode;
    countCmd->add_option("mode", mode, "up or down")
        ->required()
        ->check(CLI::IsMember({"up", "down"}));

    // The four head commands share one vector, which is sound because only one command is parsed
    // per run.
    std::vector<std::string> heads;
    CLI::App* onCmd = app.add_subcommand("on", "switch heads on");
    onCmd->add_option("heads", heads, "1 to 4, or all")->required();
    CLI::App* offCmd = app.add_subcommand("off", "switch heads off");
    offCmd->add_option("heads", heads, "1 to 4, or all")->required();
    CLI::App* calCmd = app.add_subcommand("calibrate", "calibrate heads");
    calCmd->add_option("heads", heads, "1 to 4, or all")->required();
    CLI::App* clearCalCmd = app.add_subcommand("clear-calibration", "clear heads' calibrations");
    clearCalCmd->add_option("heads", heads, "1 to 4, or all")->required();
    CLI::App* alarmsCmd = app.add_subcommand("clear-alarms", "clear the unit's alarms");
    CLI::App* saveCmd = app.add_subcommand("save-in-unit", "the unit saves its settings itself");

    CLI::App* logsCmd = app.add_subcommand("logs", "the SD card's files");
    logsCmd->require_subcommand(1, 1);
    CLI::App* pullCmd =
        logsCmd->add_subcommand("pull", "copy files whole into a folder, or - for standard output");
    std::string fileKind = "all", destination;
    pullCmd->add_option("--file", fileKind, "system, calibration, settings or all")
        ->check(CLI::IsMember(cardFileChoices()));
    pullCmd->add_option("destination", destination, "a folder, or -")->required();

    // path is likewise shared by settings save and restore and by rampline export and import;
    // dryRun is shared by restore and import.
    std::string path;
    CLI::App* settingsCmd = app.add_subcommand(
        "settings", "the unit's settings as the panel's Save Settings writes them");
    settingsCmd->require_subcommand(1, 1);
    settingsCmd->add_subcommand("show", "the settings file's lines");
    settingsCmd->add_subcommand("save", "write the settings file")
        ->add_option("file", path, "the file")
        ->required();
    bool dryRun = false, toOtherUnit = false;
    CLI::App* restoreCmd =
        settingsCmd->add_subcommand("restore", "write a settings file's values into the unit");
    restoreCmd->add_option("file", path, "the file")->required();
    restoreCmd->add_flag("--dry-run", dryRun, "only show what would change");
    restoreCmd->add_flag("--to-other-unit", toOtherUnit,
                         "restore a file of another serial (a clone)");

    CLI::App* ramplineCmd = app.add_subcommand("rampline", "the unit's Rampline program");
    ramplineCmd->require_subcommand(1, 1);
    ramplineCmd->add_subcommand("show", "the rows that hold a step");
    ramplineCmd->add_subcommand("export", "the rows as CSV, the settings file's columns")
        ->add_option("file", path, "the file")
        ->required();
    CLI::App* importCmd =
        ramplineCmd->add_subcommand("import", "write an exported program into the unit");
    importCmd->add_option("file", path, "the file")->required();
    importCmd->add_flag("--dry-run", dryRun, "only show what would change");

    CLI::App* clockCmd = app.add_subcommand("clock", "the unit's clock");
    bool sync = false;
    clockCmd->add_flag("--sync", sync, "set it to this computer's time first");

    CLI::App* monitorCmd = app.add_subcommand(
        "monitor", "publish every unit's status and events to an MQTT broker, until stopped");
    std::string brokerUrl, clientId;
    std::optional<std::string> username, passwordFile, tlsCa;
    MonitorOptions monitorArgs;
    std::optional<std::string> plantConf;
    monitorCmd->add_option("--broker", brokerUrl,
                           "mqtt://HOST[:PORT] (port 1883), or mqtts:// for TLS (port 8883)");
    monitorCmd->add_option("--topic-prefix", monitorArgs.prefix, "the topics' first level");
    monitorCmd->add_option("--interval", monitorArgs.intervalMs, "milliseconds between readings")
        ->check(CLI::Range(100u, 3600000u));
    monitorCmd->add_option("--client-id", clientId, "the MQTT client id (zqctl-HOSTNAME)");
    monitorCmd->add_option("--username", username, "the broker's user name");
    monitorCmd->add_option("--password-file", passwordFile,
                           "a file whose first line is the password");
    monitorCmd->add_option("--tls-ca", tlsCa, "TLS, trusting the certificates in this file");
    CLI::Option* plantConfOption = monitorCmd->add_option(
        "--plant-conf", plantConf,
        "the broker and the rest from this file of the panel's (instead of those options)");
    // --plant-conf cannot be combined with the broker options it replaces; --interval is not
    // excluded and still applies.
    for (const char* name :
         {"--topic-prefix", "--client-id", "--username", "--password-file", "--tls-ca", "--broker"})
        plantConfOption->excludes(name);
#ifdef _WIN32
    bool asService = false;
    monitorCmd->add_flag("--service", asService,
                         "run as the Windows service the installer sets up (messages go to "
                         "%ProgramData%\\ZQ Control Panel\\monitor.log)");
#endif

    // The exit table is printed at the end of --help so the codes match the ones the commands
    // return.
    app.footer(exitTable());

    try {
        // CLI11's vector overload of parse consumes the arguments from the back, so they are
        // handed over reversed.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // --help and --version surface as a ParseError with exit code 0; their text is printed and
        // the run counts as a success.
        if (e.get_exit_code() == 0) {  // --help, --version
            app.exit(e, io.out, io.err);
            return kOk;
        }
        // Any other parse error is reported on one line, with a pointer to --help.
        io.err << "zqctl: " << oneLine(e.what()) << " (zqctl --help)\n";
        return kUsage;
    }

    // Stop handlers are installed after parsing succeeds, so they are in place before any unit is
    // reached or the monitor starts.
    installStopHandlers();
    try {
        if (monitorCmd->parsed()) {
            // Its whole stop within a second, a hanging library call included.
            stopGraceMs = 900;
            // Both the URL and the file are optional to CLI11, so their absence is checked here.
            if (!plantConf && brokerUrl.empty())
                throw Failure{kUsage, "monitor needs --broker or --plant-conf (zqctl --help)"};
            // The lambda catches its own Failure and returns its exit code, so a run as a Windows
            // service reports bad options the same way as a run from the console.
            const auto runMonitor = [&](std::ostream& err) {
                try {
                    const MonitorOptions monitor =
                        plantConf ? monitorOptionsFromFile(*plantConf, monitorArgs)
                                  : monitorOptionsFrom(brokerUrl, clientId, username, passwordFile,
                                                       tlsCa, monitorArgs);
                    // The session is opened only after the options have been checked, so a bad
                    // option fails without the library being loaded.
                    Session session(loader);
                    return RunMonitor(session.library(), monitor, err, stopRequested);
                } catch (const Failure& f) {
                    err << "zqctl: " << f.text << '\n';
                    return f.exit;
                }
            };
#ifdef _WIN32
            // The service's stop request is routed through RequestStop(SIGTERM), the same path a
            // console interrupt takes.
            if (asService)
                return RunAsWindowsService(
                    runMonitor, [] { RequestStop(SIGTERM); }, io.err);
#endif
            return runMonitor(io.err);
        }
        // A Failure thrown while opening the session is caught below and reported like any
        // command's failure.
        Session session(loader);
        if (listCmd->parsed()) return list(session, o, io);
        if (statusCmd->parsed()) return status(session, o, io, watch, interval, count);
        if (setCmd->parsed()) return set(session, o, head, levelText, timeText);
        if (countCmd->parsed()) return countMode(session, o, mode);
        // on and off share one function; the last argument tells which of the two was given.
        if (onCmd->parsed() || offCmd->parsed()) return onOff(session, o, heads, onCmd->parsed());
        if (calCmd->parsed() || clearCalCmd->parsed())
            return calibration(session, o, heads, calCmd->parsed());
        if (alarmsCmd->parsed()) return simple(session, o, &Unit::clearAlarm, "clear its alarms");
        if (saveCmd->parsed())
            return simple(session, o, &Unit::saveSettingsInUnit, "save its settings");
        if (pullCmd->parsed()) return logsPull(session, o, io, fileKind, destination);
        // restore and import are tested before their parent commands, because the parent's
        // parsed() is also true whenever one of its subcommands was parsed.
        if (restoreCmd->parsed()) return settingsRestore(session, o, io, path, dryRun, toOtherUnit);
        if (importCmd->parsed()) return ramplineImport(session, o, io, path, dryRun);
        // The remaining settings subcommands (show, save) are passed on by name; the same is done
        // for rampline below.
        if (settingsCmd->parsed())
            return settingsCommand(session, o, io,
                                   settingsCmd->get_subcommands().front()->get_name(), path);
        if (ramplineCmd->parsed())
            return ramplineCommand(session, o, io,
                                   ramplineCmd->get_subcommands().front()->get_name(), path);
        if (clockCmd->parsed()) return clockCommand(session, o, io, sync);
    } catch (const Failure& f) {
        io.err << "zqctl: " << f.text << '\n';
        return f.exit;
    }
    return kUsage;
}

}  // namespace zqctl
