/*
 * Checks the rampline row editor through its free functions. ReadBackCell turns one cell's text
 * into an outcome and, when accepted, into one field of the row. FormatRow turns a row back into
 * its texts. ReadBackRow applies a row's cells in column order to one slot of a RamplineProgram
 * and rewrites the cells. DeleteRow, ClearAll and SlotsToWrite track which slots must be written
 * back. Each table case starts from the same step row and fixed head limits, so it states only the
 * text, the expected outcome and the fields that change.
 */
#include "core/rampline/rampline_row.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace rampline;

// Head #1: minimum 10 %, 2.5 W/cm², 1.0 W; head #2: minimum 0 %.
HeadLimits limits() {
    // Four heads' limits. Only head #2 has a zero minimum, which lets "5W" and "" be read there as
    // plain percentages.
    HeadLimits l;
    l.minPercent = {10, 0, 10, 10};
    l.maxIrradiance = {2.5f, 2.5f, 2.5f, 2.5f};
    l.maxPower = {1.0f, 1.0f, 1.0f, 1.0f};
    return l;
}

// Fields in order: head 1, time 50 tenths (shown "5.0"), level 80, dwell 10 tenths, source 1
// (shown "FP1"), repeat 0, percent calibration.
const RamplineRow kStep{1, 50, 80.0f, 10, 1, 0, kPercent};

struct CellCase {
    Column column;
    const char* text;
    CellOutcome outcome;
    RamplineRow after;  // the row's fields after the read-back
    // Checked only when the outcome is Restore; it is the text the cell should get back.
    const char* restored = "";
    // With these defaults a case lists only the row it expects. An "after" equal to "before" means
    // the row is left as it was.
    RamplineRow before = kStep;
};

class ReadBack : public ::testing::TestWithParam<CellCase> {};

TEST_P(ReadBack, GivesTheOutcomeAndFields) {
    const CellCase& c = GetParam();
    RamplineRow row = c.before;
    // limits() builds fresh limits for each case, so no case can change what another sees.
    const CellReadBack r = ReadBackCell(c.column, c.text, row, limits());
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(row, c.after);
    // restoredText is asserted only for Restore, the one outcome that hands text back to the cell.
    if (r.outcome == CellOutcome::Restore) {
        EXPECT_EQ(r.restoredText, c.restored);
    }
}

// Takes the row by value, so kStep itself never changes; each expected row is a base plus one
// lambda's edits.
RamplineRow with(RamplineRow row, auto change) {
    change(row);
    return row;
}

// Head 5 formats as "R" and source 9 as "PC", with a repeat count of 3. Its time, level and dwell
// cells show "Repeat", "3" and "Times", and give those texts back on Restore.
const RamplineRow kRepeat3{5, 0, 0.0f, 0, 9, 3, 0};
const auto A = CellOutcome::Accept;
const auto X = CellOutcome::Reject;

// clang-format off
const CellCase kCells[] = {
    // Head #
    {kColumnHead, "3", A, with(kStep, [](auto& r) { r.head = 3; })},
    {kColumnHead, " 4 heads", A, with(kStep, [](auto& r) { r.head = 4; })},
    {kColumnHead, "Del", CellOutcome::Delete, kStep},
    {kColumnHead, "Delete", CellOutcome::Delete, kStep},
    {kColumnHead, "del", X, kStep},
    {kColumnHead, "R", CellOutcome::MakeRepeat, kStep},
    {kColumnHead, "r", X, kStep},
    {kColumnHead, "257", X, kStep},
    {kColumnHead, "0", X, kStep},
    {kColumnHead, "-1", X, kStep},
    {kColumnHead, "", X, kStep},
    // Time: tenths exact on the text as written, 0.1 s to 999.9 s
    {kColumnTime, "0.7", A, with(kStep, [](auto& r) { r.expTime = 7; })},
    {kColumnTime, "2.5", A, with(kStep, [](auto& r) { r.expTime = 25; })},
    {kColumnTime, "0.75", A, with(kStep, [](auto& r) { r.expTime = 7; })},
    {kColumnTime, "0.1", A, with(kStep, [](auto& r) { r.expTime = 1; })},
    {kColumnTime, "999.9", A, with(kStep, [](auto& r) { r.expTime = 9999; })},
    {kColumnTime, "12a", A, with(kStep, [](auto& r) { r.expTime = 120; })},
    {kColumnTime, "1000", X, kStep},
    {kColumnTime, "999.95", X, kStep},
    {kColumnTime, "0.05", X, kStep},
    {kColumnTime, "0.0", X, kStep},
    {kColumnTime, "", X, kStep},
    {kColumnTime, "-2", X, kStep},
    {kColumnTime, "2.5", CellOutcome::Restore, kRepeat3, "Repeat", kRepeat3},
    // Level against head #1's limits (minimum 10 %, 2.5 W/cm², 1.0 W)
    {kColumnLevel, "50", A, with(kStep, [](auto& r) { r.intensity = 50; })},
    {kColumnLevel, "5", X, kStep},
    {kColumnLevel, "101", X, kStep},
    {kColumnLevel, "0.5", A, with(kStep, [](auto& r) { r.intensity = 0.5f; r.calibration = kIrradiance; })},
    {kColumnLevel, "0.25", A, with(kStep, [](auto& r) { r.intensity = 0.25f; r.calibration = kIrradiance; })},
    {kColumnLevel, "0.24", X, kStep},
    {kColumnLevel, "2.6", X, kStep},
    {kColumnLevel, "0.250W", A, with(kStep, [](auto& r) { r.intensity = 0.25f; r.calibration = kPower; })},
    {kColumnLevel, "W1.0", A, with(kStep, [](auto& r) { r.intensity = 1.0f; r.calibration = kPower; })},
    {kColumnLevel, "1.5W", X, kStep},
    {kColumnLevel, "5W", X, kStep},  // no point: 5 percent, below the minimum
    {kColumnLevel, "", X, kStep},
    {kColumnLevel, "5W", A, with(kStep, [](auto& r) { r.head = 2; r.intensity = 5; }),
     "", with(kStep, [](auto& r) { r.head = 2; })},
    {kColumnLevel, "", A, with(kStep, [](auto& r) { r.head = 2; r.intensity = 0; }),
     "", with(kStep, [](auto& r) { r.head = 2; })},
    {kColumnLevel, "7", CellOutcome::Restore, kRepeat3, "3", kRepeat3},
    {kColumnLevel, "50", X, RamplineRow{}, "", RamplineRow{}},  // no head: no limits
    {kColumnLevel, "50", X, with(kStep, [](auto& r) { r.head = 6; }), "",
     with(kStep, [](auto& r) { r.head = 6; })},
    // Dwell
    {kColumnDwell, "P", A, with(kStep, [](auto& r) { r.dwell = 0; })},
    {kColumnDwell, "p", X, kStep},
    {kColumnDwell, "P ", X, kStep},
    {kColumnDwell, "0.5", A, with(kStep, [](auto& r) { r.dwell = 5; })},
    {kColumnDwell, "1000", X, kStep},
    {kColumnDwell, "2", CellOutcome::Restore, kRepeat3, "Times", kRepeat3},
    // Source: the first name the text begins with, else none
    {kColumnSource, "PC", A, with(kStep, [](auto& r) { r.source = 9; })},
    {kColumnSource, "PLC1 line", A, with(kStep, [](auto& r) { r.source = 5; })},
    {kColumnSource, "FP4", A, with(kStep, [](auto& r) { r.source = 4; })},
    {kColumnSource, "fp1", A, with(kStep, [](auto& r) { r.source = 0; })},
    {kColumnSource, "X", A, with(kStep, [](auto& r) { r.source = 0; })},
    {kColumnSource, "", A, with(kStep, [](auto& r) { r.source = 0; })},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cells, ReadBack, ::testing::ValuesIn(kCells));

struct FormatCase {
    RamplineRow row;
    RowTexts texts;
};

TEST(FormatRow, GivesTheSixTextsOfEachKindOfRow) {
    const FormatCase cases[] = {
        {RamplineRow{0, 50, 80.0f, 10, 1, 0, 0}, {"", "7", "", "", "", "", ""}},
        {RamplineRow{1, 50, 55.9f, 0, 1, 0, kPercent}, {"", "7", "1", "5.0", "55", "P", "FP1"}},
        {RamplineRow{2, 25, 0.6f, 5, 5, 0, kPower}, {"", "7", "2", "2.5", "0.600W", "0.5", "PLC1"}},
        {RamplineRow{3, 0, 1.2f, 9999, 0, 0, kIrradiance},
         {"", "7", "3", "0.0", "1.20", "999.9", ""}},
        {kRepeat3, {"", "7", "R", "Repeat", "3", "Times", "PC"}},
        // Codes the editor has no text for: shown as numbers.
        {RamplineRow{6, 10, 42.7f, 10, 12, 0, 7}, {"", "7", "6", "1.0", "42", "1.0", "12"}},
        {RamplineRow{1, 10, std::numeric_limits<float>::quiet_NaN(), 10, 1, 0, kPercent},
         {"", "7", "1", "1.0", "0", "1.0", "FP1"}},
    };
    // texts[2], the head text, is printed to tell which case failed. The second text is the slot
    // index plus one: 6 gives "7", and 0 gives "1" further down.
    for (const FormatCase& c : cases) EXPECT_EQ(FormatRow(c.row, 6), c.texts) << c.texts[2];
}

TEST(ReadBackRow, TakesTheCellsInOrderEachSeeingWhatTheOnesBeforeLeft) {
    RamplineProgram program;
    program.slots[0].row = kRepeat3;
    RowTexts cells = FormatRow(kRepeat3, 0);
    cells[kColumnHead] = "2";  // a Repeat row becomes a step of head #2 (minimum 0 %)
    ReadBackRow(program, 0, cells, limits());
    // Head 2's zero minimum accepts the level "3" as 3 percent. "Repeat" and "Times" give no time
    // or dwell, so both stay 0 and their cells come back empty. The source "PC" keeps 9, and
    // repeat stays 3.
    EXPECT_EQ(program.slots[0].row, (RamplineRow{2, 0, 3.0f, 0, 9, 3, kPercent}));
    EXPECT_EQ(cells, (RowTexts{"", "1", "2", "", "3", "", "PC"}));

    // "R" turns the step back into a Repeat row; the expectations give repeat 2, with the Repeat
    // and Times words restored in the time and dwell cells.
    cells[kColumnHead] = "R";
    cells[kColumnTime] = "4.0";
    ReadBackRow(program, 0, cells, limits());
    EXPECT_EQ(program.slots[0].row.head, kRepeatHead);
    EXPECT_EQ(program.slots[0].row.repeat, 2);
    EXPECT_EQ(cells, (RowTexts{"", "1", "R", "Repeat", "2", "Times", "PC"}));

    // "Del" empties the row, marks the slot erased and blanks every cell except the number.
    cells[kColumnHead] = "Del";
    ReadBackRow(program, 0, cells, limits());
    EXPECT_EQ(program.slots[0].row, RamplineRow{});
    EXPECT_EQ(program.slots[0].erased, 1);
    EXPECT_EQ(cells, (RowTexts{"", "1", "", "", "", "", ""}));
}

TEST(RamplineProgram, WritesBackTheStepsAndTheErasedSlotsOnly) {
    RamplineProgram program;
    program.slots[3].row = kStep;
    program.slots[9].row = kRepeat3;
    // An empty slot is not marked erased, so only slot 9 is.
    DeleteRow(program, 5);  // empty already: not erased
    DeleteRow(program, 9);
    // Slot 3 is listed for its step and slot 9 for its erasure; empty slots that were never erased
    // are left out.
    EXPECT_EQ(SlotsToWrite(program), (std::vector<int>{3, 9}));
    program.slots[9].row = kStep;  // a new step in an erased slot stays erased
    EXPECT_EQ(program.slots[9].erased, 1);
    // ClearAll empties both rows, and the list of slots to write stays {3, 9}.
    ClearAll(program);
    EXPECT_EQ(SlotsToWrite(program), (std::vector<int>{3, 9}));
    for (int i : {3, 9}) EXPECT_EQ(program.slots[i].row, RamplineRow{});
}

}  // namespace
