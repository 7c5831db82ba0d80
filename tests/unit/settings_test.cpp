// The Settings window and Save Settings: the delay rule, the clock text and the settings
// file as pure functions, and both buttons against the simulated units.

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/files/settings_file.h"
#include "core/rules/clock_text.h"
#include "core/rules/delay_validation.h"
#include "unit/panel_fixture.h"
#include "unit/temp_folder.h"

namespace {

using namespace res;
using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;
using settings::DelayCheck;
using testing_support::ConnectedPanelTest;
using testing_support::PanelTest;

// ---------------------------------------------------------------- the delay rule

struct DelayCase {
    // The text typed into the delay box. Each case passes it to CheckDelay with 250 as the delay
    // already stored, so every refused case expects value to stay 250.
    const char* text;
    DelayCheck::Outcome outcome;
    int value;            // the delay kept (stored before: 250)
    const char* boxText;  // what the box shows again ("" when untouched)
};

// Runs StoresOrRefusesWithItsMessage once for each DelayCase listed in the Entries instantiation
// below.
class DelayRule : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayRule, StoresOrRefusesWithItsMessage) {
    const DelayCase& c = GetParam();
    // The stored delay is passed in, not read from a unit. That keeps the rule a pure function and
    // lets a refusal hand back the old value for the box to show again.
    const DelayCheck check = settings::CheckDelay(c.text, 250);
    EXPECT_EQ(check.outcome, c.outcome);
    EXPECT_EQ(check.value, c.value);
    EXPECT_EQ(check.boxText, c.boxText);
    // The expected message follows from the outcome alone. A stored entry must come with an empty
    // message, so a Store case that also reported an error would fail here.
    const char* message = c.outcome == DelayCheck::Outcome::NotANumber
                              ? "Error, value entered for PLC Delay time is not a valid number!"
                          : c.outcome == DelayCheck::Outcome::OutOfRange
                              ? "PLC Delay Timing must be between -30000 and 30000 milliseconds."
                              : "";
    EXPECT_EQ(check.message, message);
}

// Short names for the three outcomes, used only to keep the table of cases below readable.
const auto kStore = DelayCheck::Outcome::Store;
const auto kNaN = DelayCheck::Outcome::NotANumber;
const auto kRange = DelayCheck::Outcome::OutOfRange;

// The table reads as follows. "0", an empty entry, "x" and the non-ASCII entry are all stored as 0
// with the box left alone. "00", "-0" and "abc" are refused as not a number, and the box is reset
// to "0". Both bounds, 30000 and -30000, are stored. "30001", "65536" and a twenty-digit entry are
// out of range, and the box shows the stored 250 again. " 12abc" stores 12.
INSTANTIATE_TEST_SUITE_P(
    Entries, DelayRule,
    ::testing::Values(DelayCase{"0", kStore, 0, ""}, DelayCase{"", kStore, 0, ""},
                      DelayCase{"x", kStore, 0, ""}, DelayCase{"\xC3\xA9", kStore, 0, ""},
                      DelayCase{"00", kNaN, 250, "0"}, DelayCase{"-0", kNaN, 250, "0"},
                      DelayCase{"abc", kNaN, 250, "0"}, DelayCase{"30000", kStore, 30000, ""},
                      DelayCase{"-30000", kStore, -30000, ""},
                      DelayCase{"30001", kRange, 250, "250"},
                      DelayCase{"-30001", kRange, 250, "250"},
                      DelayCase{"65536", kRange, 250, "250"},
                      DelayCase{"99999999999999999999", kRange, 250, "250"},
                      DelayCase{" 12abc", kStore, 12, ""}));

// ---------------------------------------------------------------- clock and file texts

std::tm at(int year, int month, int day, int hour, int minute, int second = 0) {
    // Every field not set below stays zero. That includes tm_wday, tm_yday and tm_isdst, so only
    // the formatters' use of the listed fields is tested.
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so at(2016, 3, 7, ...) gives tm_year 116
    // and tm_mon 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(ClockText, IsEnglishWhateverTheLocale) {
    // The month is an English abbreviation and day, hour and minute are zero-padded. The clock
    // text drops the seconds, which TimeText keeps: 9:05:04 becomes "09:05" here but "09:05:04"
    // below.
    EXPECT_EQ(settings::UnitClockText(at(2016, 3, 7, 9, 5)), "Mar 07, 2016 09:05");
    EXPECT_EQ(settings::UnitClockText(at(2026, 12, 31, 23, 59)), "Dec 31, 2026 23:59");
    EXPECT_EQ(settings::DateText(at(2016, 3, 7, 9, 5, 4)), "2016-03-07");
    EXPECT_EQ(settings::TimeText(at(2016, 3, 7, 9, 5, 4)), "09:05:04");
}

// Twenty-four columns: date, time, serial and version, then four per head, then the four PLC and
// language fields. The line ends with a lone CR, which is the file's only line separator.
constexpr const char* kHeader =
    "Date,Time,ZQ700 SN,Version,Hd 1 Exp,Hd 1 Rel,Hd 1 P/I,Hd 1 Cnt,Hd 2 Exp,Hd 2 Rel,Hd 2 P/I,"
    "Hd 2 Cnt,Hd 3 Exp,Hd 3 Rel,Hd 3 P/I,Hd 3 Cnt,Hd 4 Exp,Hd 4 Rel,Hd 4 P/I,Hd 4 Cnt,"
    "PLC Inverted,Aux Delay,Aux Channel,Language\r";
// No CR at its end. When the program is empty the file ends right after this header, and each row
// line brings its own leading CR.
constexpr const char* kRamplineHeader =
    "Row #,Hd #,Exp Time,Intensity,Dwell,Source,Repeat,Calibration";

settings::SettingsFileValues someValues() {
    using panel::IntensityMode;
    settings::SettingsFileValues v;
    v.at = at(2016, 3, 7, 9, 5, 4);
    v.serial = 7001;
    // As the expected file text shows, the head's first number is written in tenths (50 gives
    // "5.0", 9999 gives "999.9"). The mode picks the level column: the first float with six
    // decimals for irradiance, the second float with a "W" for power, and 0.000000 for percent.
    v.heads = {settings::HeadSettings{IntensityMode::Irradiance, 50, 50, 1.25f, 0.6f},
               {IntensityMode::Power, 100, 50, 1.0f, 0.6f},
               {IntensityMode::Percent, 25, 75, 0.9f, 0.45f},
               {IntensityMode::Percent, 9999, 40, 0, 0}};
    // With count mode 1, every head's Cnt column is 0. The next test sets 0 and expects 1.
    v.countMode = 1;
    // These four values end the values line in this order, giving "1,-250,3,0".
    v.plcLogic = 1;
    v.plcDelay = -250;
    v.headAssociation = 3;
    v.language = 0;
    return v;
}

TEST(SettingsFile, AnEmptyProgramGivesThreeLinesTheLastWithoutALineEnd) {
    const std::string file = settings::SettingsFileBytes(someValues());
    EXPECT_EQ(file, std::string(kHeader) +
                        "2016-03-07,09:05:04,7001,0,"
                        "5.0,50,1.250000,0,10.0,50,0.600000W,0,2.5,75,0.000000,0,"
                        "999.9,40,0.000000,0,1,-250,3,0\r" +
                        kRamplineHeader);
    // No LF anywhere: lines are separated by CR alone, and the last line has no end at all.
    EXPECT_EQ(file.find('\n'), std::string::npos);
}

TEST(SettingsFile, RowsFollowEachAfterALoneCrByTheirKind) {
    settings::SettingsFileValues v = someValues();
    v.countMode = 0;                          // Count Up: every Cnt column 1
    // Row index i is written as Row # i+1, so rows[3] becomes line "4,...". rows[2] is left
    // zeroed, and like an unknown head it produces no line.
    v.rows[0] = {1, 50, 55.9f, 10, 1, 0, 0};  // percent: truncated
    v.rows[1] = {2, 25, 0.6f, 0, 5, 0, 2};    // power
    v.rows[3] = {1, 30, 1.2f, 5, 9, 0, 1};    // irradiance
    // Head 5 marks a Repeat row. Its time, level and dwell are written as the fixed "0.1,100,0.1"
    // whatever it holds, while source and repeat are kept.
    v.rows[4] = {5, 77, 3.5f, 12, 9, 3, 0};   // Repeat: fixed texts
    v.rows[5] = {6, 10, 1.0f, 0, 0, 0, 0};    // unknown head: no line
    // The NaN level is expected as "0" in the level column, with the calibration value 7 written
    // as given.
    v.rows[6] = {3, 10, NAN, 0, 0, 0, 7};     // a level that is not a number
    const std::string file = settings::SettingsFileBytes(v);
    const std::size_t rows = file.find(kRamplineHeader) + std::string(kRamplineHeader).size();
    EXPECT_EQ(file.substr(rows),
              "\r1,1,5.0,55,1.0,1,0,0"
              "\r2,2,2.5,0.600000W,0.0,5,0,2"
              "\r4,1,3.0,1.200000,0.5,9,0,1"
              "\r5,5,0.1,100,0.1,9,3,0"
              "\r7,3,1.0,0,0.0,0,0,7");
    // The ",0" before head 1's values is the Version column. Head 1's Cnt now reads 1 because
    // count mode is 0.
    EXPECT_NE(file.find(",0,5.0,50,1.250000,1,10.0,"), std::string::npos);
}

// When the name is treated as case-sensitive, only the last path component is lowercased. ".csv"
// is added only when that component does not already end in it, so a ".csv" inside a folder name
// neither counts nor changes.
TEST(SettingsFile, OnlyTheFileNameIsLowerCasedAndGivenItsExtension) {
    struct Case {
        const char* chosen;
        bool caseSensitive;
        const char* path;
    };
    for (const Case& c :
         {Case{"/home/op/Data/Unit1", true, "/home/op/Data/unit1.csv"},
          Case{"/home/op/Data/UNIT1.CSV", true, "/home/op/Data/unit1.csv"},
          Case{"/home/op/My.csv files/Unit1", true, "/home/op/My.csv files/unit1.csv"},
          Case{"C:/Data/UNIT1", false, "c:/data/unit1.csv"},
          Case{"C:/My.CSV files/Unit1", false, "c:/my.csv files/unit1"}})
        EXPECT_EQ(settings::SettingsFilePath(c.chosen, c.caseSensitive, 260), c.path) << c.chosen;
}

// The bound is the system's, in characters: a name that leaves no room for ".csv" within it
// is refused rather than written without its extension; without a bound, it is appended.
TEST(SettingsFile, TheExtensionIsAppendedWithinTheSystemsBoundInCharacters) {
    std::string cjk;  // 106 characters of 3 bytes each
    for (int i = 0; i < 106; ++i) cjk += "\xE8\xA8\xAD";
    const std::string folder = "/home/op/";
    // Adding ".csv" gives 119 characters but 331 bytes. The path is accepted against the bound of
    // 260 because the bound counts characters.
    const std::string fits = folder + cjk;  // 115 characters, 327 bytes
    // This is 257 characters, and adding ".csv" would make 261, one over 260, so it is refused.
    // One character shorter, 256 + 4 = 260 fits exactly and is accepted.
    const std::string full = folder + std::string(260 - folder.size() - 3, 'u');  // 257
    // At 272 characters this is over 260 even before the extension. A bound of 0 means no bound
    // and the extension is simply appended; a name that already ends in ".csv" is expected back
    // unchanged.
    const std::string longer = folder + std::string(272 - folder.size(), 'u');
    struct Case {
        std::string chosen;
        std::size_t bound;
        std::optional<std::string> path;
    };
    for (const Case& c : {Case{fits, 260, fits + ".csv"}, Case{full, 260, std::nullopt},
                          Case{full.substr(0, full.size() - 1), 260, full.substr(0, 256) + ".csv"},
                          Case{longer, 0, longer + ".csv"}, Case{longer, 260, std::nullopt},
                          Case{longer + ".csv", 260, longer + ".csv"}})
        EXPECT_EQ(settings::SettingsFilePath(c.chosen, true, c.bound), c.path)
            << c.chosen.size() << " bytes, bound " << c.bound;
    // CharacterCount counts the 3-byte characters once each: 9 + 106 = 115 for 327 bytes.
    EXPECT_EQ(settings::CharacterCount(fits), 115u);
}

// ---------------------------------------------------------------- the Settings window

// The settings entry points in front of the simulated units, each of which a test may make
// fail (returning 0) and, for the read-backs, answer with a value of its own.
struct SettingsHooks {
    // When set, the hook still calls the simulated unit, so the call is counted and the output
    // filled, but reports 0 to the panel.
    static inline bool failGetPLCLogic = false;
    static inline bool failSetPLCDelay = false;
    static inline std::optional<int> delayReadBack;  // -1: the read-back fails

    // The recorded entry points, called through so that the calls are counted.
    static inline decltype(&::GetPLCLogic) recordedGetPLCLogic = nullptr;
    static inline decltype(&::SetPLCDelay) recordedSetPLCDelay = nullptr;
    static inline decltype(&::GetPLCDelay) recordedGetPLCDelay = nullptr;

    // The recorded entry runs first. The call is therefore counted and *logic is written even when
    // the failure is forced, so the panel's handling of a failed read is tested with a filled
    // output.
    static int getPLCLogic(std::uint16_t dev, std::uint8_t* logic) {
        const int result = recordedGetPLCLogic(dev, logic);
        return failGetPLCLogic ? 0 : result;
    }
    static int setPLCDelay(std::uint16_t dev, std::int16_t delay) {
        const int result = recordedSetPLCDelay(dev, delay);
        return failSetPLCDelay ? 0 : result;
    }
    // Without an override this passes straight through. With one, the unit is still called into a
    // scratch value so the call is counted, but its answer is discarded. A negative override fails
    // without touching *delay; any other value is written as the read-back.
    static int getPLCDelay(std::uint16_t dev, std::int16_t* delay) {
        if (!delayReadBack) return recordedGetPLCDelay(dev, delay);
        std::int16_t ignored = 0;
        recordedGetPLCDelay(dev, &ignored);
        if (*delayReadBack < 0) return 0;
        *delay = static_cast<std::int16_t>(*delayReadBack);
        return 1;
    }
    // The hooks are static, so they are shared across tests; the fixture's destructor calls this
    // so that one test's failures never reach the next. The recorded pointers are left alone
    // because the next fixture's constructor overwrites them.
    static void reset() {
        failGetPLCLogic = failSetPLCDelay = false;
        delayReadBack.reset();
    }
};

// Entry 0 is the unit opened by default: logic 1, delay 250, head association 2. The inactive
// entry is skipped in the unit list, so list entry 1 is the unit with serial 7002, software 100
// and delay 40.
const char* kUnits =
    "devices: [{plc_logic: 1, plc_delay: 250, head_association: 2},"
    " {active: false}, {serial: 7002, software_version: 100, plc_delay: 40}]";

class SettingsWindow : public PanelTest {
  protected:
    // The real exports are read before the hooks are stored over them. Reversing this order would
    // record the hooks themselves, and each hook would then call itself without end.
    SettingsWindow() : PanelTest(kUnits) {
        auto& exports = units.loader.exports;
        SettingsHooks::recordedGetPLCLogic =
            reinterpret_cast<decltype(&::GetPLCLogic)>(exports["GetPLCLogic"]);
        SettingsHooks::recordedSetPLCDelay =
            reinterpret_cast<decltype(&::SetPLCDelay)>(exports["SetPLCDelay"]);
        SettingsHooks::recordedGetPLCDelay =
            reinterpret_cast<decltype(&::GetPLCDelay)>(exports["GetPLCDelay"]);
        units.loader.exports["GetPLCLogic"] = reinterpret_cast<void*>(&SettingsHooks::getPLCLogic);
        units.loader.exports["SetPLCDelay"] = reinterpret_cast<void*>(&SettingsHooks::setPLCDelay);
        units.loader.exports["GetPLCDelay"] = reinterpret_cast<void*>(&SettingsHooks::getPLCDelay);
    }
    ~SettingsWindow() override { SettingsHooks::reset(); }

    // Connects to unit list entry `entry`, opens Settings and acts in it.
    void open(const std::function<void(platform::test::TestWindow&)>& act, int entry = 0) {
        // This connects only when the panel is not yet connected, so a test may open Settings
        // several times on one connection. The tick lets the panel's first poll run before the
        // window opens.
        if (!panel.connected) {
            connect(entry);
            tick();
        }
        // The answer runs while the modal window is up inside the click below. Expectations in act
        // therefore see the open window, and act must close it or the click never returns.
        platform.answerNextDialog([&](platform::test::TestWindow& settings) { act(settings); });
        // Call counts are cleared here, so a test's counts cover only what opening Settings and
        // acting in it called.
        units.clear();
        w->click(IDC_SETTINGS);
    }
    // The unit's settings, read through the library as the panel would.
    int unitDelay() {
        // This starts at 0, so a failed read returns 0 rather than stack garbage.
        std::int16_t d = 0;
        ::GetPLCDelay(panel.deviceIndex, &d);
        return d;
    }
    int unitLogic() {
        std::uint8_t l = 0;
        ::GetPLCLogic(panel.deviceIndex, &l);
        return l;
    }
};

TEST_F(SettingsWindow, WithoutAConnectionOnlySaysSo) {
    // Nothing is connected, so the click must stop at the one error box and open no dialog.
    w->click(IDC_SETTINGS);
    ASSERT_EQ(platform.boxes().size(), 1u);
    EXPECT_EQ(platform.boxes()[0].text, "Connect to an ZQ700 prior to Changing Settings.");
    EXPECT_EQ(platform.boxes()[0].caption, "Error");
    EXPECT_TRUE(platform.modalDialogs().empty());
}

TEST_F(SettingsWindow, OpensOnTheUnitsSettingsWithTheHeadAssociationFromVersion101) {
    open([this](platform::test::TestWindow& s) {
        EXPECT_EQ(s.title(), "Settings");
        EXPECT_EQ(s.comboStrings(IDC_PLC_LOGIC), (std::vector<std::string>{"Normal", "Inverted"}));
        // Selection 1 comes from the unit's plc_logic 1, and the head association selection 2 from
        // head_association 2 in kUnits.
        EXPECT_EQ(s.comboSelection(IDC_PLC_LOGIC), 1);
        EXPECT_EQ(s.text(IDC_PLC_DELAY), "250");
        EXPECT_EQ(s.comboStrings(IDC_LANGUAGE), std::vector<std::string>{"English"});
        EXPECT_TRUE(s.isVisible(IDC_HEAD_ASSOCIATION));
        EXPECT_TRUE(s.isVisible(IDC_HEAD_ASSOCIATION_LABEL));
        EXPECT_EQ(s.comboSelection(IDC_HEAD_ASSOCIATION), 2);
        EXPECT_EQ(s.text(IDC_DATE_TIME), "");  // until the first second
        EXPECT_EQ(units.count("GetHeadAss"), 1u);
        // Ten ticks make one second here; the Save Settings test below waits twenty ticks for two
        // seconds. GetUnitStatus is counted once per tick, so the panel keeps polling while the
        // modal window is open.
        tick(10);
        EXPECT_EQ(s.text(IDC_DATE_TIME).size(), std::string("Mar 07, 2016 09:05").size());
        EXPECT_EQ(units.count("GetUnitStatus"), 10u);  // the panel polls on meanwhile
        s.click(IDCANCEL);
    });
    // Exactly one modal window opened, and it was the Settings template.
    EXPECT_EQ(platform.modalDialogs(), std::vector<int>{IDD_SETTINGS});
    for (const char* set : {"SetPLCLogic", "SetPLCDelay", "SetHeadAss", "SetRTC"})
        EXPECT_EQ(units.count(set), 0u) << set;  // Cancel writes nothing
}

TEST_F(SettingsWindow, AVersion100UnitHasNoHeadAssociationReadOrWritten) {
    // List entry 1 is the unit with software version 100, whose window hides the head association
    // and neither reads nor writes it. OK still writes the delay once.
    open(
        [this](platform::test::TestWindow& s) {
            EXPECT_FALSE(s.isVisible(IDC_HEAD_ASSOCIATION));
            EXPECT_FALSE(s.isVisible(IDC_HEAD_ASSOCIATION_LABEL));
            EXPECT_EQ(s.text(IDC_PLC_DELAY), "40");
            s.click(IDOK);
        },
        1);
    EXPECT_EQ(units.count("GetHeadAss"), 0u);
    EXPECT_EQ(units.count("SetHeadAss"), 0u);
    EXPECT_EQ(units.count("SetPLCDelay"), 1u);
}

TEST_F(SettingsWindow, APlcLogicThatCouldNotBeReadIsNeitherListedNorWritten) {
    // The failure is forced before opening, so the logic list is built from a failed read. It
    // stays empty, and OK must skip SetPLCLogic while still writing the delay and the head
    // association.
    SettingsHooks::failGetPLCLogic = true;
    open([](platform::test::TestWindow& s) {
        EXPECT_TRUE(s.comboStrings(IDC_PLC_LOGIC).empty());
        s.click(IDOK);
    });
    EXPECT_EQ(units.count("SetPLCLogic"), 0u);
    EXPECT_EQ(units.count("SetPLCDelay"), 1u);
    EXPECT_EQ(units.count("SetHeadAss"), 1u);
}

TEST_F(SettingsWindow, AListTakesAChoiceOnlyWhenItCloses) {
    open([](platform::test::TestWindow& s) {
        // selectCombo changes the selection with the list closed, and the unit is expected to keep
        // logic 1. pickComboItem picks from the opened list, and that choice is written.
        s.selectCombo(IDC_PLC_LOGIC, 0);  // the keyboard, the list closed
        s.click(IDOK);
    });
    EXPECT_EQ(unitLogic(), 1);
    open([](platform::test::TestWindow& s) {
        s.pickComboItem(IDC_PLC_LOGIC, 0);
        s.pickComboItem(IDC_HEAD_ASSOCIATION, 4);
        s.click(IDOK);
    });
    EXPECT_EQ(unitLogic(), 0);
    std::uint8_t association = 0;
    ::GetHeadAss(panel.deviceIndex, &association);
    EXPECT_EQ(association, 4);
}

TEST_F(SettingsWindow, DelayEntriesAreCheckedOnFocusLossAndOkWritesTheKeptOne) {
    open([this](platform::test::TestWindow& s) {
        // "abc" is refused as not a number when the focus leaves the box. The box is reset to "0"
        // with the same message as the DelayRule table.
        s.type(IDC_PLC_DELAY, "abc");
        s.moveFocus(IDC_PLC_LOGIC);
        EXPECT_EQ(s.text(IDC_PLC_DELAY), "0");
        ASSERT_EQ(platform.boxes().size(), 1u);
        EXPECT_EQ(platform.boxes()[0].text,
                  "Error, value entered for PLC Delay time is not a valid number!");
        s.type(IDC_PLC_DELAY, "-1200");
        s.pressKey(platform::kVkReturn);  // Enter never closes the window
        EXPECT_NE(platform.windowOfTemplate(IDD_SETTINGS), nullptr);
        // OK takes the focus first, so "-1200" goes through the same check and the kept value, not
        // the raw text, is written.
        s.click(IDOK);  // the focus leaves the box first
    });
    EXPECT_EQ(unitDelay(), -1200);
}

// Unplugged and plugged in again while the window is open: the polling lets the unit go, and
// OK writes nothing to it (its device index may name another unit by now) but says so.
TEST_F(SettingsWindow, OkAfterTheUnitWentAwayWritesNothingAndSaysWhat) {
    // Two ticks after each event let the polling notice the unplug and then the plug. The message
    // at the end must still carry the typed 1234 that was not written.
    open([this](platform::test::TestWindow& s) {
        s.type(IDC_PLC_DELAY, "1234");
        units.event("unplug 0");
        tick(2);
        units.event("plug 0");
        tick(2);
        s.click(IDOK);
    });
    EXPECT_FALSE(panel.connected);
    EXPECT_EQ(units.count("SetPLCDelay"), 0u);
    ASSERT_FALSE(platform.boxes().empty());
    EXPECT_EQ(platform.boxes().back().caption, "Error");
    EXPECT_EQ(platform.boxes().back().text,
              "The ZQ700 is no longer connected. The PLC logic, PLC delay 1234 and PLC head "
              "association were not written.");
    EXPECT_EQ(platform.windowOfTemplate(IDD_SETTINGS), nullptr);
}

TEST_F(SettingsWindow, OkReportsASetThatFailedOnlyWhenTheReadBackDiffers) {
    struct Case {
        int readBack;  // -1: the read-back fails too
        bool reported;
    };
    // Each case forces SetPLCDelay to fail. The window writes the 250 it showed, and only a
    // read-back of another value is reported. A read-back equal to 250, or one that fails too, is
    // not reported. The window closes in every case.
    for (const Case c : {Case{99, true}, Case{250, false}, Case{-1, false}}) {
        SettingsHooks::failSetPLCDelay = true;
        // The override is cleared before opening, so the window's own first read of the delay gets
        // the unit's 250.
        SettingsHooks::delayReadBack.reset();
        const std::size_t before = platform.boxes().size();
        open([&](platform::test::TestWindow& s) {
            // The override is set only now, after the window has read and shown 250, so that it
            // affects just the read-back after OK.
            SettingsHooks::delayReadBack = c.readBack;
            s.click(IDOK);
        });
        EXPECT_EQ(platform.boxes().size() - before, c.reported ? 1u : 0u) << c.readBack;
        if (c.reported) {
            EXPECT_EQ(platform.boxes().back().text, "Error Setting PLC Delay Time!");
        }
        EXPECT_EQ(platform.windowOfTemplate(IDD_SETTINGS), nullptr);
    }
}

TEST_F(SettingsWindow, SetToCurrentSystemTimeSetsTheUnitsClockShownWithinASecond) {
    std::tm local{};
    local.tm_year = 2016 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 9;
    local.tm_min = 5;
    // tm_mon 2 is March. This local time is what Set to Current System Time sends and what the
    // clock text reads back a second later.
    platform.setLocalTime(local);
    open([this](platform::test::TestWindow& s) {
        s.click(IDC_SET_SYSTEM_TIME);
        tick(10);
        EXPECT_EQ(s.text(IDC_DATE_TIME), "Mar 07, 2016 09:05");
        s.click(IDCANCEL);
    });
    EXPECT_EQ(units.count("SetRTC"), 1u);
}

// ---------------------------------------------------------------- Save Settings

std::string fileText(const std::string& path) {
    // The file is read in binary so the CRs arrive unchanged. A file that cannot be opened yields
    // an empty string, which the tests check for.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SaveSettings : public PanelTest {
  protected:
    SaveSettings() : PanelTest(kUnits) {}
    // The two Yes/No answers are queued in the order the boxes appear. The second defaults to No
    // and is never used when the first answer is Yes.
    void save(int first, int second = IDNO) {
        platform.answerNextBox(first);
        platform.answerNextBox(second);
        units.clear();
        w->click(IDC_SAVE_SETTINGS);
    }
    // Each test gets its own folder, removed with its contents when the fixture is destroyed.
    testing_support::TempFolder scratch{"zq-settings-test"};
    // This must be declared after scratch. Members are initialised in declaration order, and this
    // reference needs scratch to exist first.
    const std::string& folder = scratch.path();
};

TEST_F(SaveSettings, WithoutAConnectionOnlySaysSo) {
    w->click(IDC_SAVE_SETTINGS);
    ASSERT_EQ(platform.boxes().size(), 1u);
    EXPECT_EQ(platform.boxes()[0].text, "Connect to an ZQ700 prior to Saving Settings.");
    EXPECT_EQ(platform.boxes()[0].caption, "Error");
}

TEST_F(SaveSettings, YesSavesInsideTheUnitAndOffersNoFile) {
    connect();
    // Yes saves inside the unit and ends there: one box, one SaveSettings call, no file dialog.
    save(IDYES);
    ASSERT_EQ(platform.boxes().size(), 1u);
    EXPECT_EQ(platform.boxes()[0].text, "Do you want to save settings to the ZQ70X?");
    EXPECT_EQ(platform.boxes()[0].caption, "Save Settings");
    EXPECT_EQ(platform.boxes()[0].buttons, platform::MessageBoxButtons::YesNo);
    EXPECT_EQ(units.count("SaveSettings"), 1u);
    EXPECT_TRUE(platform.saveFileDialogs().empty());
}

TEST_F(SaveSettings, NoThenNoDoesNothing) {
    connect();
    // Two No answers write nowhere: the second box is the local-file question, and no file dialog
    // opens.
    save(IDNO, IDNO);
    ASSERT_EQ(platform.boxes().size(), 2u);
    EXPECT_EQ(platform.boxes()[1].text, "Do you want to save settings to a local settings file?");
    EXPECT_TRUE(platform.saveFileDialogs().empty());
    EXPECT_EQ(units.count("SaveSettings"), 0u);
}

TEST_F(SaveSettings, NoThenYesWritesTheLocalFileUnderItsLowerCasedName) {
    connect(1);  // SN 7002, device index 2: the unit list's second entry
    tick();
    platform.answerNextSaveFile(folder + "/Unit1");
    save(IDNO, IDYES);
    ASSERT_EQ(platform.saveFileDialogs().size(), 1u);
    EXPECT_EQ(platform.saveFileDialogs()[0].title, "Save File As");
    EXPECT_EQ(platform.saveFileDialogs()[0].typeLabel, "CSV (Comma delimited)(*.csv)");
    // The chosen "Unit1" must have become "unit1.csv" in the same folder.
    const std::string file = fileText(folder + "/unit1.csv");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.rfind(kHeader, 0), 0u);
    const std::string values = file.substr(std::string(kHeader).size());
    EXPECT_EQ(values.rfind("2016-03-07,09:05:00,7002,0,", 0), 0u) << values;
    // The four fields before the Rampline header are PLC logic 0, this unit's delay 40, head
    // association 0 and language 0. The first program row follows after a lone CR.
    EXPECT_NE(values.find(",0,40,0,0\r" + std::string(kRamplineHeader) + "\r1,1,5.0,80,"),
              std::string::npos)
        << values;
    EXPECT_EQ(file.find('\n'), std::string::npos);
    // One GetRLRow call for each of the 32 program rows, empty or not.
    EXPECT_EQ(units.count("GetRLRow"), 32u);
    EXPECT_EQ(platform.boxes().size(), 2u);  // no message on success
}

TEST_F(SaveSettings, ASecondSaveOverTheSameFileReplacesItWhole) {
    connect();
    platform.answerNextSaveFile(folder + "/unit1.csv");
    save(IDNO, IDYES);
    const std::string first = fileText(folder + "/unit1.csv");
    // Twenty ticks are two seconds, so the second file differs only in its time and has the same
    // length. "Unit1.CSV" maps to the same lowercased name, and one file remains.
    tick(20);  // two seconds later: another time in the file
    platform.answerNextSaveFile(folder + "/Unit1.CSV");
    save(IDNO, IDYES);
    const std::string second = fileText(folder + "/unit1.csv");
    EXPECT_NE(second, first);
    EXPECT_EQ(second.size(), first.size());  // replaced, not appended to
    EXPECT_NE(second.find(",09:05:02,"), std::string::npos);
    EXPECT_EQ(testing_support::filesIn(folder), std::vector<std::string>{"unit1.csv"});
}

TEST_F(SaveSettings, AUnitUnpluggedWhileItsRowsAreReadLeavesNoFile) {
    connect();
    platform.answerNextSaveFile(folder + "/unit1.csv");
    units.vanishAtCall = 10;  // the seventh row
    save(IDNO, IDYES);
    // The third box is the only report. No file is left in the folder, not even the first rows.
    ASSERT_EQ(platform.boxes().size(), 3u);
    EXPECT_EQ(platform.boxes()[2].text,
              "The unit stopped answering. The file " + folder + "/unit1.csv was not written.");
    EXPECT_TRUE(testing_support::filesIn(folder).empty());
}

TEST_F(SaveSettings, ACancelledChoiceWritesNothingAndSaysNothing) {
    connect();
    // A cancelled dialog ends the save before any row is read and without another box.
    platform.answerNextSaveFile(std::nullopt);
    save(IDNO, IDYES);
    EXPECT_EQ(units.count("GetRLRow"), 0u);
    EXPECT_EQ(platform.boxes().size(), 2u);
}

TEST_F(SaveSettings, AFileThatCannotTakeThePlaceChosenIsToldAndNothingIsLeftBeside) {
    connect();
    // A directory with the target's lowercased name stands where the file would go. The failure
    // must name the system's reason and leave the directory and nothing else.
    std::filesystem::create_directory(folder + "/kept.csv");  // a folder where the file would go
    platform.answerNextSaveFile(folder + "/Kept.CSV");
    save(IDNO, IDYES);
    ASSERT_EQ(platform.boxes().size(), 3u);
    EXPECT_EQ(platform.boxes()[2].caption, "Error");
    EXPECT_TRUE(testing_support::saysReason(
        platform.boxes()[2].text,
        "The file " + folder + "/kept.csv could not be written: ", "Is a directory"))
        << platform.boxes()[2].text;
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/kept.csv"));
    EXPECT_EQ(testing_support::filesIn(folder), std::vector<std::string>{"kept.csv"});
}

TEST_F(SaveSettings, AMissingFolderIsToldByName) {
    connect();
    // The missing folder is kept in the message, with the name lowercased and given its extension.
    platform.answerNextSaveFile(folder + "/gone/Unit1");
    save(IDNO, IDYES);
    ASSERT_EQ(platform.boxes().size(), 3u);
    EXPECT_TRUE(testing_support::saysReason(
        platform.boxes()[2].text, "The file " + folder + "/gone/unit1.csv could not be written: ",
        "No such file or directory"))
        << platform.boxes()[2].text;
}

TEST_F(SaveSettings, ANameWithNoRoomForTheExtensionIsRefusedAndNothingWritten) {
    connect();
    // The folder, one slash and 258 - folder.size() letters make 259 characters. The message
    // quotes that bound, and the save is refused before any row is read from the unit.
    const std::string chosen = folder + "/" + std::string(258 - folder.size(), 'u');
    platform.answerNextSaveFile(chosen);
    save(IDNO, IDYES);
    ASSERT_EQ(platform.boxes().size(), 3u);
    EXPECT_EQ(platform.boxes()[2].caption, "Error");
    EXPECT_EQ(platform.boxes()[2].text, "The name " + chosen +
                                            " leaves no room for \".csv\" within 259 characters. "
                                            "The settings were not saved: choose a shorter name.");
    EXPECT_TRUE(testing_support::filesIn(folder).empty());
    EXPECT_EQ(units.count("GetRLRow"), 0u);
}

}  // namespace
