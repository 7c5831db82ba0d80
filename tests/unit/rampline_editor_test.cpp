// The Rampline button and its editor on the test backend, against the simulated units: what
// the panel reads before the editor opens, what the operator's edits do to the table, and
// exactly which rows the panel writes after OK.

#include <cstring>
#include <optional>

#include "core/rampline/rampline_row.h"
#include "unit/panel_fixture.h"

namespace {

using namespace res;
using platform::IDCANCEL;
using platform::IDOK;
using rampline::RamplineRow;
using testing_support::ConnectedPanelTest;
using testing_support::PanelTest;

// The grid control inside the editor dialog, and the template id that modalDialogs reports when
// the editor opens.
constexpr int kGrid = IDC_RAMPLINE_GRID;
constexpr int kEditor = IDD_RAMPLINE;

// The row-exchanging entry points in front of the simulated units: every call is counted,
// every write kept with its fields, and one slot may be made to read with another head code.
struct RowTraffic {
    // Counts every GetRLRow call made through get; open sets it back to zero before each press of
    // the button.
    int reads = 0;
    // Every SetRLRow call as (row number, fields), in call order; row numbers start at 1, so slot
    // 1 is shown in grid row 0.
    std::vector<std::pair<int, RamplineRow>> writes;
    // Applied after the real read, so only what the panel sees changes, not the row the simulated
    // unit stores.
    std::optional<std::pair<int, std::uint8_t>> headOverride;  // row number, head code

    // get and set are installed as plain function pointers and cannot carry an object, so they
    // reach the fixture's traffic through this function-local static.
    static RowTraffic*& current() {
        static RowTraffic* instance = nullptr;
        return instance;
    }
    // Calls the simulated unit's own GetRLRow first, then counts and patches the head code; it
    // dereferences current() without a check, so it only works while a RamplineEditor fixture is
    // alive.
    static int get(uint16_t dev, uint8_t row, uint8_t* head, uint16_t* expTime, float* intensity,
                   uint16_t* dwell, uint8_t* source, uint8_t* repeat, uint8_t* calibration) {
        const int result =
            ::GetRLRow(dev, row, head, expTime, intensity, dwell, source, repeat, calibration);
        RowTraffic& self = *current();
        ++self.reads;
        // Compares with the row number passed to the library, so headOverride {1, 6} alters slot
        // 1, shown in grid row 0.
        if (self.headOverride && self.headOverride->first == row) *head = self.headOverride->second;
        return result;
    }
    static int set(uint16_t dev, uint8_t row, uint8_t head, uint16_t expTime, float intensity,
                   uint16_t dwell, uint8_t source, uint8_t repeat, uint8_t calibration) {
        // The write is recorded before it is forwarded, so it is listed whatever the unit answers.
        current()->writes.push_back(
            {row, RamplineRow{head, expTime, intensity, dwell, source, repeat, calibration}});
        return ::SetRLRow(dev, row, head, expTime, intensity, dwell, source, repeat, calibration);
    }
};

class RamplineEditor : public ConnectedPanelTest {
  protected:
    RamplineEditor() {
        RowTraffic::current() = &traffic;
        // Set in the constructor so the wrappers are in the loader's exports before SetUp creates
        // the panel and connects, putting every row read and write through traffic.
        units.loader.exports["GetRLRow"] = reinterpret_cast<void*>(&RowTraffic::get);
        units.loader.exports["SetRLRow"] = reinterpret_cast<void*>(&RowTraffic::set);
    }
    // Leaves no pointer to this fixture's traffic for a later test.
    ~RamplineEditor() override { RowTraffic::current() = nullptr; }

    // Presses Rampline and acts in the editor; returns the table as it was when it opened.
    std::vector<rampline::RowTexts> open(
        const std::function<void(platform::test::TestWindow&)>& act = {}) {
        std::vector<rampline::RowTexts> shown;
        // The handler runs while the editor is modal inside the click below, so shown holds the
        // table before act changes anything.
        platform.answerNextDialog([&](platform::test::TestWindow& editor) {
            shown = table(editor);
            if (act) act(editor);
        });
        // Reset before the click, so the counts cover only this opening: the reads before the
        // editor appears and the writes after OK.
        traffic.reads = 0;
        traffic.writes.clear();
        w->click(IDC_RAMPLINE);
        return shown;
    }
    static std::vector<rampline::RowTexts> table(const platform::test::TestWindow& editor) {
        // Reads the text of columns kColumnRow through kColumnSource of every grid row; earlier
        // columns keep their initial value.
        std::vector<rampline::RowTexts> rows(editor.gridRowCount(kGrid));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = rampline::kColumnRow; c <= rampline::kColumnSource; ++c)
                rows[r][c] = editor.cellText(kGrid, static_cast<int>(r), c);
        return rows;
    }
    // Drops the columns before kColumnRow, so comparisons begin with the row number.
    static std::vector<std::string> cells(const rampline::RowTexts& row) {
        return {row.begin() + rampline::kColumnRow, row.end()};
    }
    // Row numbers of the writes in call order, e.g. {1, 2, 3, 4, 8} after editing grid row 7.
    std::vector<int> writtenRows() const {
        std::vector<int> rows;
        for (const auto& [row, fields] : traffic.writes) rows.push_back(row);
        return rows;
    }

    RowTraffic traffic;
};

using Texts = std::vector<std::string>;

// Without a connection the click shows only the error box: no dialog opens and GetRLRow is never
// called.
TEST_F(PanelTest, RamplineWithoutAConnectionOnlySaysSo) {
    w->click(IDC_RAMPLINE);
    ASSERT_EQ(platform.boxes().size(), 1u);
    EXPECT_EQ(platform.boxes()[0].text, "Connect to an ZQ700 prior to Rampline.");
    EXPECT_EQ(platform.boxes()[0].caption, "Error");
    EXPECT_EQ(platform.boxes()[0].buttons, platform::MessageBoxButtons::Ok);
    EXPECT_TRUE(platform.modalDialogs().empty());
    EXPECT_EQ(units.count("GetRLRow"), 0u);
}

// The edit, the click into row 5 and Clear Table all come before Cancel, and none may reach the
// unit; 32 reads show the panel reads every slot before opening.
TEST_F(RamplineEditor, OpensOnTheUnitsThirtyTwoRowsAndCancelWritesNothing) {
    const auto shown = open([](platform::test::TestWindow& editor) {
        EXPECT_EQ(editor.title(), "Rampline");
        editor.editCell(kGrid, 0, rampline::kColumnTime, "9.9");
        editor.clickCell(kGrid, 5, rampline::kColumnTime);
        editor.click(IDC_CLEAR_TABLE);
        editor.click(IDCANCEL);
    });
    EXPECT_EQ(platform.modalDialogs(), std::vector<int>{kEditor});
    EXPECT_EQ(traffic.reads, 32);
    EXPECT_TRUE(traffic.writes.empty());
    ASSERT_EQ(shown.size(), 32u);
    // Slots 1 to 3 hold steps and slot 4 a repeat; slot 32 is empty. Opening again shows the same
    // table, so Cancel left the unit unchanged.
    EXPECT_EQ(cells(shown[0]), (Texts{"1", "1", "5.0", "80", "1.0", "FP1"}));
    EXPECT_EQ(cells(shown[1]), (Texts{"2", "2", "2.5", "0.600W", "P", "PLC1"}));
    EXPECT_EQ(cells(shown[2]), (Texts{"3", "1", "3.0", "1.20", "0.5", "PC"}));
    EXPECT_EQ(cells(shown[3]), (Texts{"4", "R", "Repeat", "2", "Times", ""}));
    EXPECT_EQ(cells(shown[31]), (Texts{"32", "", "", "", "", ""}));
    EXPECT_EQ(open(), shown);  // the unit kept its rows
}

TEST_F(RamplineEditor, ClearTableAndOkWritesZerosIntoTheSlotsThatHeldAStepOnly) {
    open([](platform::test::TestWindow& editor) {
        editor.click(IDC_CLEAR_TABLE);
        EXPECT_EQ(cells(table(editor)[0]), (Texts{"1", "", "", "", "", ""}));
        editor.click(IDOK);
    });
    // Only slots 1 to 4 held a step, so Clear Table and OK write all-zero rows there and leave the
    // other 28 slots unwritten.
    EXPECT_EQ(writtenRows(), (std::vector<int>{1, 2, 3, 4}));
    for (const auto& [row, fields] : traffic.writes) EXPECT_EQ(fields, RamplineRow{}) << row;
    // row[1] is the row-number text, so each reopened row must show its own number and nothing
    // else.
    for (const auto& row : open()) EXPECT_EQ(cells(row), (Texts{row[1], "", "", "", "", ""}));
}

TEST_F(RamplineEditor, TheCloseBoxIsCancel) {
    open([](platform::test::TestWindow& editor) {
        editor.click(IDC_CLEAR_TABLE);
        editor.pressCloseBox();
    });
    // Clear Table was clicked, yet the close box writes nothing and leaves no window of the editor
    // template.
    EXPECT_TRUE(traffic.writes.empty());
    EXPECT_EQ(platform.windowOfTemplate(kEditor), nullptr);
}

// OK must commit the row being edited although the focus never left it; its write follows those of
// the four filled slots.
TEST_F(RamplineEditor, AnEntryTypedAndOkWithoutLeavingTheRowIsWritten) {
    open([](platform::test::TestWindow& editor) {
        editor.editCell(kGrid, 7, rampline::kColumnHead, "3");
        editor.editCell(kGrid, 7, rampline::kColumnTime, "12.5");
        editor.editCell(kGrid, 7, rampline::kColumnLevel, "60");
        editor.editCell(kGrid, 7, rampline::kColumnDwell, "P");
        editor.pickCellItem(kGrid, 7, rampline::kColumnSource, 4);
        editor.click(IDOK);
    });
    EXPECT_EQ(writtenRows(), (std::vector<int>{1, 2, 3, 4, 8}));
    // Time 12.5 is written as 125 and dwell P as 0; source item 4 is written as code 5.
    EXPECT_EQ(traffic.writes.back().second, (RamplineRow{3, 125, 60.0f, 0, 5, 0, 0}));
    EXPECT_EQ(cells(open()[7]), (Texts{"8", "3", "12.5", "60", "P", "PLC1"}));
}

TEST_F(RamplineEditor, AnEntryTypedFromTheKeyboardWithTabIsWritten) {
    open([](platform::test::TestWindow& editor) {
        editor.openCellEditor(kGrid, 7, rampline::kColumnHead);
        for (const char* text : {"2", "7.5", "40", "P"}) {
            editor.typeInCellEditor(text);
            editor.pressKey(platform::kVkTab);
        }
        editor.typeInCellEditor("PC");
        editor.pressKey(platform::kVkReturn);
        editor.click(IDOK);
    });
    EXPECT_EQ(writtenRows(), (std::vector<int>{1, 2, 3, 4, 8}));
    // Tab moves through head, time, level and dwell, Return commits PC as the source; 7.5 is
    // written as 75 and PC as code 9.
    EXPECT_EQ(traffic.writes.back().second, (RamplineRow{2, 75, 40.0f, 0, 9, 0, 0}));
}

// Picking R in grid row 2 moves the focus off row 1, so row 1's Del takes effect then; clicking
// row 9 does the same for row 2, which becomes a repeat keeping its source PC.
TEST_F(RamplineEditor, DelAndRTakeEffectWhenTheRowLosesTheFocus) {
    open([](platform::test::TestWindow& editor) {
        editor.pickCellItem(kGrid, 1, rampline::kColumnHead, 5);             // "Del"
        EXPECT_EQ(editor.cellText(kGrid, 1, rampline::kColumnTime), "2.5");  // not yet
        editor.pickCellItem(kGrid, 2, rampline::kColumnHead, 4);             // "R"; row 2 read back
        EXPECT_EQ(cells(table(editor)[1]), (Texts{"2", "", "", "", "", ""}));
        editor.clickCell(kGrid, 9, rampline::kColumnRow);
        EXPECT_EQ(cells(table(editor)[2]), (Texts{"3", "R", "Repeat", "2", "Times", "PC"}));
        editor.click(IDOK);
    });
    EXPECT_EQ(writtenRows(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(traffic.writes[1].second, RamplineRow{});  // erased
    // Slot 3, now a repeat, is written with the fields the editor holds for it.
    EXPECT_EQ(traffic.writes[2].second, (RamplineRow{5, 30, 1.2f, 5, 9, 2, 1}));
}

TEST_F(RamplineEditor, AnInvalidEntryEmptiesTheCellAndOkWritesTheOldValue) {
    open([](platform::test::TestWindow& editor) {
        // 1000 is refused as a time and 5 as a level; both cells empty once the focus moves to row
        // 1, without a message box.
        editor.editCell(kGrid, 0, rampline::kColumnTime, "1000");
        editor.editCell(kGrid, 0, rampline::kColumnLevel, "5");  // below head #1's minimum
        editor.clickCell(kGrid, 1, rampline::kColumnTime);
        EXPECT_EQ(cells(table(editor)[0]), (Texts{"1", "1", "", "", "1.0", "FP1"}));
        editor.click(IDOK);
    });
    ASSERT_FALSE(traffic.writes.empty());
    // OK writes slot 1 with the time and level read when the editor opened.
    EXPECT_EQ(traffic.writes[0], (std::pair{1, RamplineRow{1, 50, 80.0f, 10, 1, 0, 0}}));
    EXPECT_TRUE(platform.boxes().empty());
}

TEST_F(RamplineEditor, AHeadCodeUnknownToTheTableIsWrittenBackUnchanged) {
    // Slot 1 reads with head code 6, which the head column shows as plain "6"; OK must write 6
    // back as it came.
    traffic.headOverride = {{1, std::uint8_t{6}}};
    const auto shown = open([](platform::test::TestWindow& editor) { editor.click(IDOK); });
    EXPECT_EQ(shown[0][rampline::kColumnHead], "6");
    ASSERT_FALSE(traffic.writes.empty());
    EXPECT_EQ(traffic.writes[0], (std::pair{1, RamplineRow{6, 50, 80.0f, 10, 1, 0, 0}}));
}

// The timer keeps running under the modal editor: three ticks give three GetUnitStatus calls.
// Unplugging before OK makes the panel disconnect, write no row and name in an error box the slots
// it would have written.
TEST_F(RamplineEditor, PollingGoesOnWhileItIsOpenAndAUnitGoneMeanwhileIsNotWritten) {
    open([this](platform::test::TestWindow& editor) {
        units.clear();
        tick(3);
        EXPECT_EQ(units.count("GetUnitStatus"), 3u);
        editor.editCell(kGrid, 0, rampline::kColumnTime, "2.0");
        units.event("unplug 0");
        tick(2);
        editor.click(IDOK);
    });
    EXPECT_FALSE(panel.connected);
    EXPECT_TRUE(traffic.writes.empty());
    ASSERT_FALSE(platform.boxes().empty());
    EXPECT_EQ(platform.boxes().back().caption, "Error");
    EXPECT_EQ(platform.boxes().back().text,
              "The ZQ700 is no longer connected. Rampline rows 1, 2, 3, 4 were not written.");
}

}  // namespace
