// zqctl against the simulated units in-process: each command's output and exit status, what
// it changes on the unit (seen by the next command, as on a real unit), and its refusals.

#include "zqctl/zqctl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/device/device_library.h"
#include "core/device/unit.h"
#include "core/files/settings_file.h"
#include "unit/panel_fixture.h"
#include "unit/recording_library.h"
#include "unit/temp_folder.h"
#include "zqctl/unit_watch.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Two active units and an inactive one, head 1 calibrated on the first only; bytes beyond
// ASCII in unit 7001's system log.
constexpr const char* kUnits = R"(devices:
  - serial: 7001
    files:
      ZQ7-LOG.CSV: ["Date,Time,Event", "2016-03-07,09:05,\xB5s \xE9t\xE9", "2016-03-07,09:06,end"]
  - active: false
  - {serial: 7002, software_version: 100, heads: [{calibrated: none}]}
)";

// The exit status of one zqctl run and everything it wrote to each stream.
struct Result {
    int exit;
    std::string out, err;
};

class Zqctl : public ::testing::Test {
  protected:
    Result run(std::vector<std::string> args) {
        std::ostringstream out, err;
        // The last flag is false here. As the progress-bar test shows, that keeps progress lines
        // off err, so err holds only messages.
        const int exit = zqctl::Run(args, units.loader, {out, err, false});
        return {exit, out.str(), err.str()};
    }
    // Any failure of the status command fails the calling test. A test that reads the unit twice
    // can then compare the two JSON objects directly.
    json status(const std::string& serial = "7001") {
        const Result r = run({"--unit", serial, "status", "--json"});
        EXPECT_EQ(r.exit, 0) << r.err;
        return json::parse(r.out);
    }
    static std::string fileBytes(const std::string& path) {
        // Binary mode, so the CRs and the bytes beyond ASCII are compared exactly as written.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Each fixture builds its own simulated units, so the changes one test makes on a unit never
    // reach another test.
    testing_support::RecordingLibrary units{kUnits};
    testing_support::TempFolder scratch{"zqctl-test"};
};

TEST_F(Zqctl, ListShowsEveryDeviceIndexWithItsSerial) {
    const Result text = run({"list"});
    EXPECT_EQ(text.exit, 0);
    // Rows are listed by device index, including the inactive one, whose serial and software show
    // as "-". Unit 7001 has no software_version in kUnits, so it is listed as 101.
    EXPECT_EQ(text.out,
              "DEVICE  SERIAL  SOFTWARE  ACTIVE\n"
              "     0    7001       101  yes\n"
              "     1       -         -  no\n"
              "     2    7002       100  yes\n");
    const json listed = json::parse(run({"list", "--json"}).out);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2]["serial"], 7002);
    EXPECT_EQ(listed[1]["active"], false);
    // In JSON the inactive unit's serial is null rather than missing or 0.
    EXPECT_TRUE(listed[1]["serial"].is_null());
}

TEST_F(Zqctl, AUnitIsChosenBySerialOrIndexAndNeverGuessed) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* said;
    };
    // With two active units and no choice given, the usage error names both serials. An unknown
    // serial and the inactive index 1 are reported as no such unit. Index 2 picks 7002, and the
    // output names it with its device index.
    for (const Case& c : std::vector<Case>{
             {{"status"}, zqctl::kUsage, "several units are active (7001 7002)"},
             {{"--unit", "9", "status"}, zqctl::kNoSuchUnit, "no active unit has the serial 9"},
             {{"--device", "1", "status"}, zqctl::kNoSuchUnit, "no active unit at device index 1"},
             {{"--device", "2", "status"}, zqctl::kOk, ""},
         }) {
        const Result r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args.back() << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.said));
        if (c.exit == 0) {
            EXPECT_THAT(r.out, HasSubstr("unit 7002 (device 2)"));
        }
    }
    units.event("unplug 2");
    // Once unit 2 is unplugged only 7001 is active, so no --unit is needed.
    EXPECT_EQ(run({"status", "--json"}).exit, 0);  // the one active unit left
}

TEST_F(Zqctl, StatusDecodesWhatThePanelShows) {
    units.event("head-error 0 2 16");  // short circuit on head 2
    units.event("door-lock 0");
    // While the door is locked, "on" is refused; after unlocking, the same command succeeds.
    EXPECT_EQ(run({"--unit", "7001", "on", "1"}).exit, zqctl::kRefused);
    units.event("door-unlock 0");
    ASSERT_EQ(run({"--unit", "7001", "on", "1"}).exit, 0);
    const json s = status();
    EXPECT_EQ(s["schema"], 1);
    EXPECT_EQ(s["serial"], 7001);
    EXPECT_EQ(s["door_locked"], false);
    EXPECT_EQ(s["count_mode"], "down");
    const json& h1 = s["heads"][0];
    EXPECT_EQ(h1["led_on"], true);
    EXPECT_EQ(h1["intensity_mode"], "irradiance");
    EXPECT_EQ(h1["level"], 1.25);
    EXPECT_EQ(h1["level_unit"], "W/cm2");
    EXPECT_EQ(h1["max_level"], 2.5);
    // Head 1 is in irradiance mode, so its slider percent is derived from the level: 1.25 against
    // a maximum of 2.5 gives 50. Head 3 is in percent mode and shows its percent level directly.
    EXPECT_EQ(h1["slider_percent"], 50);  // what the panel's slider shows: 1.25 of 2.5
    EXPECT_EQ(s["heads"][2]["slider_percent"], s["heads"][2]["level_percent"]);
    EXPECT_EQ(h1["calibration"]["calibrated"], true);
    EXPECT_EQ(h1["calibration"]["hours"], 412);
    EXPECT_TRUE(h1["running_time_s"].is_number());
    EXPECT_EQ(s["heads"][1]["errors"], json::array({"short_circuit"}));
    EXPECT_EQ(s["heads"][1]["level"], 0.6);  // a float told to the thousandth
    EXPECT_EQ(s["heads"][2]["intensity_mode"], "percent");
    // A percent-mode head has no level in W/cm2, so level is null.
    EXPECT_TRUE(s["heads"][2]["level"].is_null());
    EXPECT_EQ(s["heads"][2]["led_on"], false);
    ASSERT_EQ(run({"--unit", "7001", "off", "all"}).exit, 0);
    EXPECT_EQ(status()["heads"][0]["led_on"], false);
}

TEST_F(Zqctl, ValuesAreReadByThePanelsRulesAndARefusedOneChangesNothing) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        int head;
        const char* field;
        json value;  // what the field holds afterwards
    };
    const json before = status();
    // "60.9" on the percent head keeps 60, truncated. A refused command writes nothing, including
    // the time given with the refused level. A percent level on irradiance head 1 is refused and
    // leaves it as it was.
    for (const Case& c : std::vector<Case>{
             {{"--head", "3", "--level", "55%"}, 0, 3, "level_percent", 55},
             {{"--head", "3", "--level", "60.9"}, 0, 3, "level_percent", 60},
             {{"--head", "1", "--level", "2 W/cm2"}, 0, 1, "level", 2.0},
             {{"--head", "1", "--time", "12.5"}, 0, 1, "preset_time_s", 12.5},
             {{"--head", "3", "--level", "55%", "--time", "1000"},
              zqctl::kRefused,
              3,
              "preset_time_s",
              before["heads"][2]["preset_time_s"]},
             {{"--head", "1", "--level", "55%"},
              zqctl::kRefused,
              1,
              "level_percent",
              before["heads"][0]["level_percent"]},
             {{"--head", "4", "--level", "5"},
              zqctl::kRefused,
              4,
              "level_percent",
              before["heads"][3]["level_percent"]},
             {{"--head", "2", "--level", "9"}, zqctl::kRefused, 2, "level", 0.6},
         }) {
        std::vector<std::string> args{"--unit", "7001", "set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = run(args);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        // c.args[3] is the value given to --level or --time, so a failure shows which case it was.
        EXPECT_EQ(status()["heads"][c.head - 1][c.field], c.value) << c.args[3];
    }
    // Head 5 does not exist. That is a usage error, not a refusal by the unit's rules.
    EXPECT_EQ(run({"--unit", "7001", "set", "--head", "5", "--time", "1"}).exit, zqctl::kUsage);
    EXPECT_EQ(run({"--unit", "7001", "count-mode", "up"}).exit, 0);
    EXPECT_EQ(status()["count_mode"], "up");
}

TEST_F(Zqctl, LogsArePulledByteForByteAndNotAtAllWhenTheUnitGoesMidway) {
    const std::string folder = scratch.path();
    const Result pulled = run({"--unit", "7001", "logs", "pull", folder});
    ASSERT_EQ(pulled.exit, 0) << pulled.err;
    // The unit's lines as it gives them (bytes beyond ASCII included), each ended CR LF; the
    // unit logs each connection after them.
    const std::string log = fileBytes(folder + "/ZQ7-LOG.CSV");
    EXPECT_EQ(log.rfind("Date,Time,Event\r\n2016-03-07,09:05,\u00B5s \u00E9t\u00E9\r\n"
                        "2016-03-07,09:06,end\r\n",
                        0),
              0u)
        << log;
    EXPECT_FALSE(fileBytes(folder + "/ZQ7CALLG.CSV").empty());
    EXPECT_FALSE(fileBytes(folder + "/ZQ7SET.CSV").empty());
    // "-" sends the file to standard output, byte for byte as it was written to the folder.
    const Result out = run({"--unit", "7001", "logs", "pull", "--file", "calibration", "-"});
    EXPECT_EQ(out.out, fileBytes(folder + "/ZQ7CALLG.CSV"));

    // Unplugged as the second line is read: the earlier copy stays.
    units.clear();
    ASSERT_EQ(run({"--unit", "7001", "logs", "pull", "--file", "system", "-"}).exit, 0);
    const auto firstRead = std::find(units.calls.begin(), units.calls.end(), "ReadFileLine");
    ASSERT_NE(firstRead, units.calls.end());
    units.clear();
    units.vanishAtCall = static_cast<std::size_t>(firstRead - units.calls.begin()) + 1;
    const Result cut = run({"--unit", "7001", "logs", "pull", "--file", "system", folder});
    EXPECT_EQ(cut.exit, zqctl::kStoppedAnswering) << cut.err;
    EXPECT_THAT(cut.err, HasSubstr("stopped answering after line 1 of"));
    EXPECT_THAT(cut.err, HasSubstr(folder + "/ZQ7-LOG.CSV was not written"));
    // The earlier copy is unchanged. The cut pull left no partial file over it.
    EXPECT_EQ(fileBytes(folder + "/ZQ7-LOG.CSV"), log);
    // For unit 7002, pulling every file to standard output is a usage error.
    EXPECT_EQ(run({"--unit", "7002", "logs", "pull", "-"}).exit, zqctl::kUsage);
}

TEST_F(Zqctl, AProgressBarShowsOnATerminalOnlyAndWatchPrintsJsonLines) {
    std::ostringstream out, err;
    // The last flag is true, so progress goes to err. The line must count the lines actually
    // written: N of N, where N is the number of LF-ended lines on out.
    ASSERT_EQ(zqctl::Run({"--unit", "7001", "logs", "pull", "--file", "system", "-"}, units.loader,
                         {out, err, true}),
              0);
    const std::string pulled = out.str();
    const auto lines = std::count(pulled.begin(), pulled.end(), '\n');
    EXPECT_THAT(err.str(), HasSubstr("ZQ7-LOG.CSV: " + std::to_string(lines) + " of " +
                                     std::to_string(lines) + " lines"));
    // The same pull with the flag false writes nothing at all to err.
    EXPECT_TRUE(run({"--unit", "7001", "logs", "pull", "--file", "system", "-"}).err.empty());

    const Result watched =
        run({"--unit", "7001", "status", "--json", "--watch", "--interval", "100", "--count", "2"});
    ASSERT_EQ(watched.exit, 0) << watched.err;
    std::istringstream objects(watched.out);
    int count = 0;
    for (std::string line; std::getline(objects, line); ++count)
        EXPECT_EQ(json::parse(line)["serial"], 7001);
    EXPECT_EQ(count, 2);
}

TEST_F(Zqctl, AMissingCardIsTold) {
    units.event("card-out 0");
    const Result r = run({"--unit", "7001", "logs", "pull", "--file", "system", scratch.path()});
    EXPECT_EQ(r.exit, zqctl::kNoCardFile);
    EXPECT_THAT(r.err, HasSubstr("SD Card Not Inserted or File not Found!"));
}

// A library refused is told in the panel's start-up line: the panel's message, and the file
// refused with its version, or every file tried.
TEST_F(Zqctl, TheLibraryIsLoadedAsThePanelLoadsItAndItsFailuresToldInThePanelsLine) {
    for (const bool wrongVersion : {false, true}) {
        units.loader.present = wrongVersion;  // no file; then a file of version 0.9
        if (wrongVersion) units.loader.version = testing_support::fixedFileInfo(0, 9);
        device::DeviceLibrary probe;
        std::string panelLine;
        // The panel's loader runs on the same simulated loader. The second callback catches the
        // one line the panel would show, and zqctl's error must be exactly that line.
        ASSERT_FALSE(device::LoadDeviceLibrary(
            probe, units.loader, [](const std::string&, const std::string&) {},
            [&panelLine](const std::string& line) { panelLine = line; }));
        // The probe's copy is freed before zqctl loads the library on its own.
        device::FreeDeviceLibrary(probe, units.loader);
        ASSERT_FALSE(panelLine.empty());
        const Result r = run({"list"});
        EXPECT_EQ(r.exit, zqctl::kLibrary);
        EXPECT_EQ(r.err, "zqctl: " + panelLine + "\n");  // one line, the panel's
        EXPECT_THAT(r.err, HasSubstr(wrongVersion ? "version 0.9.0.0 is below 1" : "tried"));
    }
}

TEST_F(Zqctl, BadArgumentsAreOneLineAndExitTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"on"}, {"count-mode", "sideways"}, {"on", "7"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.exit, zqctl::kUsage) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.err.rfind("zqctl: ", 0), 0u) << r.err;
    }
    EXPECT_EQ(run({"--help"}).exit, 0);
}

TEST_F(Zqctl, ARestoreBringsEverythingBackAndTellsWhatItChanges) {
    const std::string recipe = scratch.path() + "/recipe.csv";
    // The recipe is saved first, so both the head 3 changes and the program row 10 added below are
    // differences from it.
    ASSERT_EQ(run({"--unit", "7001", "settings", "save", recipe}).exit, 0);
    const json before = status();
    const std::string rowsBefore = run({"--unit", "7001", "rampline", "show"}).out;
    ASSERT_EQ(run({"--unit", "7001", "set", "--head", "3", "--level", "90%", "--time", "7"}).exit,
              0);
    ASSERT_EQ(run({"--unit", "7001", "count-mode", "up"}).exit, 0);
    std::array<rampline::RamplineRow, rampline::kRows> rows{};
    // rows[9] is shown as program row 10.
    rows[9] = {4, 15, 50.0f, 0, 9, 0, 0};
    const std::string program = scratch.path() + "/program.csv";
    std::ofstream(program, std::ios::binary) << settings::RamplineCsvBytes(rows);
    ASSERT_EQ(run({"--unit", "7001", "rampline", "import", program}).exit, 0);
    EXPECT_NE(run({"--unit", "7001", "rampline", "show"}).out, rowsBefore);

    const Result dry = run({"--unit", "7001", "settings", "restore", "--dry-run", recipe});
    EXPECT_EQ(dry.exit, 0) << dry.err;
    EXPECT_THAT(dry.out, HasSubstr("head 3 time: 7.0 s -> 2.5 s (not written)"));
    EXPECT_THAT(dry.out, HasSubstr("count mode: up -> down"));
    EXPECT_THAT(dry.out, HasSubstr("Rampline row 10: 4 1.5 50 P PC -> (empty)"));
    // The dry run listed the changes and wrote nothing: count mode is still up.
    EXPECT_EQ(status()["count_mode"], "up");

    const Result restored = run({"--unit", "7001", "settings", "restore", recipe});
    EXPECT_EQ(restored.exit, 0) << restored.err;
    // A real restore brings back the whole status and every program row. A second restore finds
    // nothing to change.
    EXPECT_EQ(status(), before);
    EXPECT_EQ(run({"--unit", "7001", "rampline", "show"}).out, rowsBefore);
    EXPECT_EQ(run({"--unit", "7001", "settings", "restore", recipe}).out, "nothing to change\n");
}

TEST_F(Zqctl, ARecipeGoesToAnotherUnitOnlyWhenAskedAndHeadsOfAnotherModeKeepTheirLevel) {
    const std::string recipe = scratch.path() + "/recipe.csv";
    ASSERT_EQ(run({"--unit", "7001", "settings", "save", recipe}).exit, 0);
    const json other = status("7002");
    // Restoring another unit's serial is refused unless asked, and unit 7002 is left exactly as it
    // was.
    const Result refused = run({"--unit", "7002", "settings", "restore", recipe});
    EXPECT_EQ(refused.exit, zqctl::kRefused);
    EXPECT_THAT(refused.err, HasSubstr("give --to-other-unit"));
    EXPECT_EQ(status("7002"), other);

    const Result cloned = run({"--unit", "7002", "settings", "restore", "--to-other-unit", recipe});
    const json mine = status(), theirs = status("7002");
    bool someModeDiffers = false;
    // Preset times are always copied. A head whose mode differs between the units keeps its own
    // level and is named on err; the others take the recipe's level.
    for (int h = 0; h < 4; ++h) {
        EXPECT_EQ(theirs["heads"][h]["preset_time_s"], mine["heads"][h]["preset_time_s"]);
        if (theirs["heads"][h]["intensity_mode"] != mine["heads"][h]["intensity_mode"]) {
            someModeDiffers = true;
            EXPECT_THAT(cloned.err,
                        HasSubstr("head " + std::to_string(h + 1) + "'s level was not restored"));
            EXPECT_EQ(theirs["heads"][h]["level_percent"], other["heads"][h]["level_percent"]);
        } else {
            EXPECT_EQ(theirs["heads"][h]["level_percent"], mine["heads"][h]["level_percent"]);
            EXPECT_EQ(theirs["heads"][h]["level"], mine["heads"][h]["level"]);
        }
    }
    EXPECT_TRUE(someModeDiffers);  // head 1: irradiance here, percent there
    // The run still ends refused because some levels were skipped, though the rest was written,
    // including every program row.
    EXPECT_EQ(cloned.exit, zqctl::kRefused) << cloned.err;
    EXPECT_EQ(run({"--unit", "7002", "rampline", "show"}).out,
              run({"--unit", "7001", "rampline", "show"}).out);
}

TEST_F(Zqctl, AMalformedOrUnfittingFileIsRefusedWithItsLineAndNothingIsWritten) {
    const std::string recipe = scratch.path() + "/recipe.csv";
    ASSERT_EQ(run({"--unit", "7001", "settings", "save", recipe}).exit, 0);
    const std::string good = fileBytes(recipe);
    const json before = status();
    struct Case {
        // Only the first occurrence is replaced, so each case breaks exactly one field.
        std::string from, to;  // the first `from` in the file becomes `to`
        const char* said;
    };
    for (const Case& c : std::vector<Case>{
             {"Date,Time", "Datum,Zeit", "line 1: not the settings file's header"},
             {",7001,", ",7x01,", "line 2: ZQ700 SN: \"7x01\" is not a whole number"},
             {"\r1,1,", "\r1,7,", "line 4: Hd #: 7 is outside 1 to 5"},
             {"\r2,2,2.5,", "\r2,2,2.5x,", "line 5: Exp Time"},
             {"\r1,1,5.0,80,", "\r1,1,5.0,120,", "Rampline row 1: its Level"},
             {"\r2,2,", "\n2,2,", "lone CR"},
         }) {
        std::string bad = good;
        const std::size_t at = bad.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        bad.replace(at, c.from.size(), c.to);
        std::ofstream(recipe, std::ios::binary | std::ios::trunc) << bad;
        // Head 4 is set to 60% just before each restore. The check below then expects 60 still, so
        // a refused restore must leave it untouched.
        ASSERT_EQ(run({"--unit", "7001", "set", "--head", "4", "--level", "60%"}).exit, 0);
        const Result r = run({"--unit", "7001", "settings", "restore", recipe});
        EXPECT_EQ(r.exit, zqctl::kRefused) << c.to;
        EXPECT_THAT(r.err, HasSubstr(c.said));
        EXPECT_EQ(status()["heads"][3]["level_percent"], 60) << c.to;
    }
}

// The settings file's fields by the Settings window's own rules, and every refusal naming its
// line and what was expected there, a field shown quoted, its control bytes escaped, cut short.
TEST_F(Zqctl, RefusedFieldsAreNamedByLineAndRuleAndShownSafely) {
    const std::string recipe = scratch.path() + "/recipe.csv";
    ASSERT_EQ(run({"--unit", "7001", "settings", "save", recipe}).exit, 0);
    const std::string good = fileBytes(recipe);
    // The values line runs from just after the header's CR to the next CR.
    const std::size_t valuesAt = good.find('\r') + 1;
    const std::size_t valuesEnd = good.find('\r', valuesAt);
    // The file with field `i` of its values line (line 2) replaced.
    const auto withField = [&](std::size_t i, const std::string& value) {
        std::string line = good.substr(valuesAt, valuesEnd - valuesAt);
        std::size_t start = 0;
        // For example, i = 2 skips two commas and lands on the serial, and i = 20 on PLC Inverted.
        // The field is replaced up to the next comma, so i must name a field that has one after
        // it.
        for (std::size_t n = 0; n < i; ++n) start = line.find(',', start) + 1;
        line.replace(start, line.find(',', start) - start, value);
        return good.substr(0, valuesAt) + line + good.substr(valuesEnd);
    };
    struct Case {
        std::string bytes;
        const char* said;
    };
    for (const Case& c : std::vector<Case>{
             {withField(20, "2"), "line 2: PLC Inverted: 2 is outside 0 to 1"},
             {withField(21, "30001"), "line 2: Aux Delay: 30001 is outside -30000 to 30000"},
             {withField(22, "5"), "line 2: Aux Channel: 5 is outside 0 to 4"},
             {withField(4, "-0.5"), "line 2: Exp: \"-0.5\" is not seconds with one decimal"},
             {good.substr(0, valuesEnd + 1), "line 3: the Rampline header expected"},
             {withField(2, "7\x1b[2J\x07"), "ZQ700 SN: \"7\\x1b[2J\\x07\" is not"},
             {withField(2, std::string(100000, '7') + "x"), "...\" is not a whole number"},
         }) {
        std::ofstream(recipe, std::ios::binary | std::ios::trunc) << c.bytes;
        const Result r = run({"--unit", "7001", "settings", "restore", "--dry-run", recipe});
        EXPECT_EQ(r.exit, zqctl::kRefused) << c.said;
        EXPECT_THAT(r.err, HasSubstr(c.said));
        EXPECT_LT(r.err.size(), 300u);
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\r'), 0);
    }
}

// Restore and import on the unit's own rows: a Repeat row compared on what the file carries,
// a row the unit holds but the editor would refuse left alone while unchanged, a level
// checked by its value, the head association of software 100 shown.
TEST_F(Zqctl, RestoreComparesWhatTheFileCarriesAndChecksOnlyWhatChanges) {
    // As a unit may hold them: a Repeat row keeping the fields of the step it was made from,
    // and a step of time 0, which the editor would refuse.
    ASSERT_EQ(::SendConnect(0), 1);
    // This Repeat row keeps a step's time, level and dwell, and row 7 has time 0. The unit holds
    // both as written; saving and restoring them unchanged must write no row.
    ASSERT_EQ(::SetRLRow(0, 6, rampline::kRepeatHead, 30, 1.2f, 5, 9, 3, 0), 1);
    ASSERT_EQ(::SetRLRow(0, 7, 1, 0, 1.0f, 0, 9, 0, 1), 1);
    ::SendDisConnect(0);
    const std::string recipe = scratch.path() + "/recipe.csv";
    ASSERT_EQ(run({"--unit", "7001", "settings", "save", recipe}).exit, 0);
    units.clear();
    const Result again = run({"--unit", "7001", "settings", "restore", recipe});
    EXPECT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(again.out, "nothing to change\n");
    EXPECT_EQ(units.count("SetRLRow"), 0u);

    // Levels the editor's texts would show as within the limits ("2.50", "55").
    std::array<rampline::RamplineRow, rampline::kRows> rows{};
    const std::string program = scratch.path() + "/program.csv";
    for (const auto& [row, level] : std::vector<std::pair<rampline::RamplineRow, std::string>>{
             {{1, 15, 2.504f, 0, 9, 0, rampline::kIrradiance}, ""},
             {{3, 15, 55.0f, 0, 9, 0, rampline::kPercent}, "55.5"}}) {
        rows[9] = row;
        std::string bytes = settings::RamplineCsvBytes(rows);
        if (!level.empty()) {  // a hand-made file's level
            // This is the first ",55," in the bytes, the row's level. Replacing its two digits
            // turns the written 55 into "55.5".
            const std::size_t at = bytes.find(",55,");
            ASSERT_NE(at, std::string::npos) << bytes;
            bytes.replace(at + 1, 2, level);
        }
        std::ofstream(program, std::ios::binary | std::ios::trunc) << bytes;
        units.clear();
        const Result r = run({"--unit", "7001", "rampline", "import", program});
        // Each level is judged by its value: 2.504 and 55.5 are both refused, though the editor's
        // texts would show them within the limits. No row is written.
        EXPECT_EQ(r.exit, zqctl::kRefused) << row.intensity;
        EXPECT_THAT(r.err, HasSubstr("Rampline row 10: its Level"));
        EXPECT_EQ(units.count("SetRLRow"), 0u);
    }

    const std::string other = scratch.path() + "/other.csv";
    ASSERT_EQ(run({"--unit", "7002", "settings", "save", other}).exit, 0);
    std::string bytes = fileBytes(other);
    // The end of the values line is the second CR. Language is its last field and Aux Channel, the
    // head association, comes just before it.
    const std::size_t end = bytes.find('\r', bytes.find('\r') + 1);
    const std::size_t language = bytes.rfind(',', end - 1);
    const std::size_t channel = bytes.rfind(',', language - 1);
    // The file now asks for association 3. On software 100 the restore only shows this and still
    // succeeds.
    bytes.replace(channel + 1, language - channel - 1, "3");
    std::ofstream(other, std::ios::binary | std::ios::trunc) << bytes;
    const Result shown = run({"--unit", "7002", "settings", "restore", other});
    EXPECT_EQ(shown.exit, 0) << shown.err;
    EXPECT_THAT(shown.out,
                HasSubstr("PLC head association: unit 0, file 3 (not written: software 100)"));
}

// A unit that refuses the scan's connection is listed, and told.
struct RefusingConnect {
    // Only device 2 refuses. Every other device gets the real connection.
    static int connect(std::uint16_t dev) { return dev == 2 ? 0 : ::SendConnect(dev); }
};

TEST_F(Zqctl, AUnitRefusingTheConnectionIsToldInTheList) {
    units.loader.exports["SendConnect"] = reinterpret_cast<void*>(&RefusingConnect::connect);
    const Result text = run({"list"});
    EXPECT_EQ(text.exit, 0);
    EXPECT_EQ(text.err, "zqctl: unit 7002 (device 2) did not take the connection\n");
    const json listed = json::parse(run({"list", "--json"}).out);
    EXPECT_EQ(listed[0]["connects"], true);
    EXPECT_EQ(listed[2]["connects"], false);
    // The inactive unit is not tried, so "connects" is null rather than false.
    EXPECT_TRUE(listed[1]["connects"].is_null());
}

// The monitor reads a unit near the panel's cost: a quiet reading is the panel's quiet tick
// (whether the unit is there, its status words) and the calibration state, the temperatures
// every tenth reading, the running counts only while a head is lit; levels and the rest again
// at the slow period, so a change made at the unit reaches the broker.
TEST_F(Zqctl, TheMonitorReadsAUnitAtThePanelsCost) {
    ASSERT_EQ(::SendConnect(0), 1);
    device::DeviceLibrary library;
    ASSERT_TRUE(device::LoadDeviceLibrary(library, units.loader,
                                          [](const std::string&, const std::string&) {}));
    const device::Unit unit(library, 0);
    zqctl::UnitWatch watch(unit);
    units.clear();
    for (unsigned i = 0; i < zqctl::kTemperatureEvery; ++i) ASSERT_TRUE(watch.next(unit, false));
    // Each quiet reading makes three calls. Over kTemperatureEvery readings the temperature is
    // added once, giving three calls per reading plus one.
    EXPECT_EQ(units.calls.size(), 3 * zqctl::kTemperatureEvery + 1);
    EXPECT_EQ(units.count("GetUnitStatus"), zqctl::kTemperatureEvery);
    EXPECT_EQ(units.count("ReturnTemperatureReading"), 1u);

    std::uint16_t levels[4] = {55, 55, 55, 55};  // changed at the unit, not through the watch
    ASSERT_EQ(::SetPercentageLevel(0, levels, 4), 1);
    ASSERT_TRUE(watch.next(unit, false));
    // A quiet reading does not read the levels again, so the change made directly at the unit is
    // not yet seen.
    EXPECT_NE(watch.reading().percentLevel[2], 55);
    units.clear();
    // true asks for the slow-period reading. It reads the levels once and picks up the 55.
    ASSERT_TRUE(watch.next(unit, true));
    EXPECT_EQ(watch.reading().percentLevel[2], 55);
    EXPECT_EQ(units.count("GetPercentageLevel"), 1u);

    std::uint8_t on[4] = {0, 0, 1, 0};
    // Head 3 is lit, so each quiet reading also reads the running counts: two readings give two
    // GetExposureCount calls.
    ASSERT_EQ(::RunExposure(0, on, 4), 1);
    units.clear();
    ASSERT_TRUE(watch.next(unit, false));
    ASSERT_TRUE(watch.next(unit, false));
    EXPECT_EQ(units.count("GetExposureCount"), 2u);
    ::SendDisConnect(0);
    device::FreeDeviceLibrary(library, units.loader);
}

// ---------------------------------------------------------------- a library that fails

// Reads that fail and leave what they like in their outputs, as a failing library may.
struct FailingReads {
    // GetRLRow fails only for the row with this number. 0 fails none, as no row is asked for with
    // that number.
    static inline int rlRowFailing = 0;  // the row GetRLRow fails for; 0 none
    static int percent(std::uint16_t, std::uint16_t* levels, int count) {
        // The outputs are filled with values the unit never gave before the call fails. Any
        // command that used them would change the unit or a file, and the checks would show it.
        for (int i = 0; i < count; ++i) levels[i] = 24589;
        return 0;
    }
    static int times(std::uint16_t, std::uint16_t* times, int count) {
        for (int i = 0; i < count; ++i) times[i] = 17488;
        return 0;
    }
    static int status(std::uint16_t, std::uint16_t* a, std::uint16_t* b, std::uint16_t* c,
                      std::uint16_t* d, std::uint16_t* unit) {
        *a = *b = *c = *d = *unit = 0;
        return 0;
    }
    static int plcLogic(std::uint16_t, std::uint8_t* logic) {
        *logic = 0;
        return 0;
    }
    static int rlRow(std::uint16_t dev, std::uint8_t row, std::uint8_t* head, std::uint16_t* time,
                     float* level, std::uint16_t* dwell, std::uint8_t* source, std::uint8_t* repeat,
                     std::uint8_t* calibration) {
        // Any other row passes through to the simulated unit unchanged.
        if (row == rlRowFailing) return 0;
        return ::GetRLRow(dev, row, head, time, level, dwell, source, repeat, calibration);
    }
};

// A command writes back only what the unit said: a read it did not answer writes nothing
// (neither to the unit nor to a file, an earlier one kept) and ends with 6, naming the call.
TEST_F(Zqctl, NothingIsWrittenFromAReadTheUnitDidNotAnswer) {
    const std::string recipe = scratch.path() + "/recipe.csv";
    // The recipe is written beforehand so that each case can check that no command replaced or
    // removed it.
    std::ofstream(recipe, std::ios::binary) << "earlier";
    struct Case {
        const char* entry;
        void* hook;
        int rlRowFailing;
        std::vector<std::string> args;
        const char* said;
        const char* neverCalled;
    };
    for (const Case& c : std::vector<Case>{
             {"GetPercentageLevel",
              reinterpret_cast<void*>(&FailingReads::percent),
              0,
              {"set", "--head", "3", "--level", "55%"},
              "GetPercentageLevel",
              "SetPercentageLevel"},
             {"GetExposureTimes",
              reinterpret_cast<void*>(&FailingReads::times),
              0,
              {"set", "--head", "2", "--time", "3"},
              "GetExposureTimes",
              "SetExposureTimes"},
             {"GetUnitStatus",
              reinterpret_cast<void*>(&FailingReads::status),
              0,
              {"on", "1"},
              "GetUnitStatus",
              "RunExposure"},
             {"GetRLRow",
              reinterpret_cast<void*>(&FailingReads::rlRow),
              4,
              {"settings", "save", recipe},
              "GetRLRow for row 4",
              nullptr},
             {"GetPLCLogic",
              reinterpret_cast<void*>(&FailingReads::plcLogic),
              0,
              {"settings", "save", recipe},
              "GetPLCLogic",
              nullptr},
             {"GetRLRow",
              reinterpret_cast<void*>(&FailingReads::rlRow),
              31,
              {"rampline", "export", recipe},
              "GetRLRow for row 31",
              nullptr},
         }) {
        void* const kept = units.loader.exports[c.entry];
        // The export is swapped only for this run and put back before the checks. The next case
        // and the final status() then use the real entry.
        units.loader.exports[c.entry] = c.hook;
        FailingReads::rlRowFailing = c.rlRowFailing;
        units.clear();
        std::vector<std::string> args{"--unit", "7001"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = run(args);
        units.loader.exports[c.entry] = kept;
        EXPECT_EQ(r.exit, zqctl::kStoppedAnswering) << c.entry << ": " << r.err;
        EXPECT_THAT(r.err, HasSubstr(std::string("did not answer ") + c.said));
        EXPECT_THAT(r.err, HasSubstr("nothing was written"));
        if (c.neverCalled) {
            EXPECT_EQ(units.count(c.neverCalled), 0u) << c.entry;
        }
        // The commands that do not write the recipe are checked as well; it must still hold
        // "earlier".
        EXPECT_EQ(fileBytes(recipe), "earlier") << c.entry;
    }
    // Head 3 is still 75: the refused percent change never reached the unit.
    EXPECT_EQ(status()["heads"][2]["level_percent"], 75);
}

#ifndef _WIN32
// SIGTERM during a command (here while the unit gives its Rampline rows): it ends with the
// shell's 143, writes nothing (an earlier file kept) and lets its unit go.
struct TermDuringRows {
    static int rlRow(std::uint16_t dev, std::uint8_t row, std::uint8_t* head, std::uint16_t* time,
                     float* level, std::uint16_t* dwell, std::uint8_t* source, std::uint8_t* repeat,
                     std::uint8_t* calibration) {
        // The signal is raised inside the read of row 5. The real read still runs, so the command
        // sees the stop request in the middle of the rows.
        if (row == 5) std::raise(SIGTERM);
        return ::GetRLRow(dev, row, head, time, level, dwell, source, repeat, calibration);
    }
};

TEST_F(Zqctl, ACommandAskedToStopWritesNothingAndLetsItsUnitGo) {
    const std::string recipe = scratch.path() + "/recipe.csv";
    std::ofstream(recipe, std::ios::binary) << "earlier";
    units.loader.exports["GetRLRow"] = reinterpret_cast<void*>(&TermDuringRows::rlRow);
    units.clear();
    const Result r = run({"--unit", "7001", "settings", "save", recipe});
    // 143 is 128 plus SIGTERM's number, the status a shell reports for a process ended by that
    // signal.
    EXPECT_EQ(r.exit, 143) << r.err;
    EXPECT_THAT(r.err, HasSubstr("interrupted"));
    EXPECT_EQ(fileBytes(recipe), "earlier");
    ASSERT_FALSE(units.calls.empty());
    // The last call to the unit is SendDisConnect, so the unit is let go even on the interrupted
    // path.
    EXPECT_EQ(units.calls.back(), "SendDisConnect");
}
#endif

// The settings file of zqctl and of the panel's Save Settings, for the same unit state: the
// same bytes but for the moment of the save.
class ZqctlAndPanel : public testing_support::PanelTest {
  protected:
    ZqctlAndPanel() : PanelTest(kUnits) {}
    testing_support::TempFolder scratch{"zqctl-panel"};
};

std::string withoutTheMoment(std::string file) {
    // The values line starts after the first CR. The second comma on it ends the time, so the
    // date, the time and their comma are erased: "2016-03-07,09:05:04,7001" becomes ",7001".
    const std::size_t values = file.find('\r') + 1;
    const std::size_t serial = file.find(',', file.find(',', values) + 1);
    return file.erase(values, serial - values);
}

TEST_F(ZqctlAndPanel, SettingsSaveWritesThePanelsBytes) {
    connect();
    tick();
    platform.answerNextSaveFile(scratch.path() + "/panel");
    // The first box is answered No, not saving in the unit, and the second Yes, writing the local
    // file "panel.csv".
    platform.answerNextBox(platform::IDNO);
    platform.answerNextBox(platform::IDYES);
    w->click(res::IDC_SAVE_SETTINGS);
    // The panel lets the unit go, so zqctl can take its own connection to 7001.
    w->click(res::IDC_CONNECT);  // the panel lets the unit go

    std::ostringstream out, err;
    const std::string mine = scratch.path() + "/zqctl.csv";
    // The options are given without the progress flag.
    ASSERT_EQ(zqctl::Run({"--unit", "7001", "settings", "save", mine}, units.loader, {out, err}), 0)
        << err.str();
    std::ifstream a(scratch.path() + "/panel.csv", std::ios::binary), b(mine, std::ios::binary);
    std::stringstream panelFile, zqctlFile;
    panelFile << a.rdbuf();
    zqctlFile << b.rdbuf();
    ASSERT_FALSE(panelFile.str().empty());
    EXPECT_EQ(withoutTheMoment(zqctlFile.str()), withoutTheMoment(panelFile.str()));
}

}  // namespace
