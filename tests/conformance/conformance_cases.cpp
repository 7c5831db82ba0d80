// The dialog platform layer's behaviour that the application relies on, for each backend.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "conformance/driver.h"
#include "platform/navigation.h"
#include "unit/temp_folder.h"

namespace conformance {
namespace {

using namespace platform;

// Control ids for the main dialog. The three radio ids run 20 to 22 with no gap, and the two edits
// and the multi-line edit run 10 to 12, so one handler registered over each range covers every
// control in it.
enum : int {
    kEditA = 10,
    kEditB = 11,
    kMultiLine = 12,
    kRadio1 = 20,
    kRadio2 = 21,
    kRadio3 = 22,
    kOpen = 30,
    kTrackbar = 40,
    kToggle = 50,
    kLabel = 60,
};

// Each control entry gives its id, kind, text, a rectangle and its style flags. The Tab walk test
// expects the tab stops in this list's order, and the label is passed over because it has no
// kTabStop. kGroup on kRadio1 starts the radio group and kGroup on kOpen starts the next one, so
// the three radios are one group for Tab and the arrow keys.
const DialogTemplate kTemplate{
    9200,
    "Conformance",
    220,
    140,
    "MS Shell Dlg",
    8,
    kCaption | kSystemMenu | kVisible,
    {
        {kEditA, ControlKind::Edit, "", {10, 10, 60, 14}, kAutoHScroll | kTabStop},
        {kEditB, ControlKind::Edit, "", {80, 10, 60, 14}, kCentred | kAutoHScroll | kTabStop},
        {kMultiLine,
         ControlKind::MultiLineEdit,
         "",
         {10, 30, 130, 40},
         kVScroll | kAutoHScroll | kTabStop},
        {kRadio1, ControlKind::Radio, "One", {10, 75, 30, 10}, kGroup | kTabStop},
        {kRadio2, ControlKind::Radio, "Two", {45, 75, 30, 10}},
        {kRadio3, ControlKind::Radio, "Three", {80, 75, 35, 10}},
        {kOpen, ControlKind::PushButton, "Open", {10, 90, 50, 14}, kGroup | kTabStop},
        {kTrackbar, ControlKind::Trackbar, "", {160, 10, 25, 100}, kTabStop},
        {kToggle, ControlKind::Toggle, "Off", {60, 110, 40, 12}, kTabStop},
        {kLabel, ControlKind::StaticText, "Label", {10, 125, 60, 8}},
        {IDOK, ControlKind::DefaultPushButton, "OK", {100, 90, 50, 14}, kTabStop},
    }};

// A top-most window with only a label and no button. It is used only to check that a message box
// owned by the main dialog still opens above it.
const DialogTemplate kTopMostTemplate{
    9202,
    "Always on top",
    120,
    40,
    "MS Shell Dlg",
    8,
    kCaption | kModalFrame | kTopMost | kVisible,
    {{kLabel, ControlKind::StaticText, "Please wait", {10, 10, 100, 8}}}};

// A child with only an OK button. Its test expects DoModal to return IDCANCEL once the driver's
// callback lets the dialog close.
const DialogTemplate kChildTemplate{
    9201,
    "Child",
    100,
    40,
    "MS Shell Dlg",
    8,
    kCaption | kSystemMenu | kModalFrame,
    {{IDOK, ControlKind::DefaultPushButton, "OK", {25, 15, 50, 14}, kTabStop}}};

// Records every notification it receives in public vectors, in arrival order, so tests compare
// sequences of events. The handlers are registered in the constructor, before the fixture's SetUp
// opens the dialog, so no event is missed.
class ConformanceDialog : public Dialog {
  public:
    explicit ConformanceDialog(Platform& p) : Dialog(p, kTemplate) {
        onClicked(kOpen, kOpen, [this](int) {
            // onOpen is empty unless a test sets it, so clicking Open otherwise does nothing.
            if (onOpen) onOpen();
        });
        // The range 10 to 12 covers only the edits, so buttons, radios and the trackbar never
        // appear in lostFocus.
        onKillFocus(kEditA, kMultiLine, [this](int id) { lostFocus.push_back(id); });
        onClicked(kRadio1, kRadio3, [this](int id) { radioClicks.push_back(id); });
        onReleased(kTrackbar, kTrackbar, [this](int id) {
            released.push_back(id);
            // The position is read inside the handler, so releasedAt holds where the thumb sat at
            // release. For example, after a drag to the bottom of range 0 to 100 it holds 100.
            releasedAt.push_back(ui().trackbar(id).position);
        });
    }
    // The radio group's index, bound by DoDataExchange: -1 means no button is checked, 0 is
    // kRadio1 and 2 is kRadio3.
    int choice = -1;
    // Counts OnTimer calls whatever the timer id.
    int ticks = 0;
    std::function<void()> onOpen;
    std::function<void()> onTick;
    std::vector<int> lostFocus;
    std::vector<int> radioClicks;
    std::vector<int> released;
    std::vector<int> releasedAt;

  protected:
    // UpdateData(false) pushes choice to the buttons, and UpdateData(true) reads the checked
    // button back into choice.
    void DoDataExchange(DataExchange& dx) override { dx.radio(kRadio1, choice); }
    // Returning true for Return consumes the key before the dialog's own handling. Return
    // therefore neither presses the default OK nor moves the focus, which the focus test checks.
    bool PreTranslateMessage(const KeyMessage& m) override { return m.virtualKey == kVkReturn; }
    void OnTimer(unsigned) override {
        // The count is raised before onTick runs, so a callback can act on the tick just counted,
        // for example sleeping only on the first.
        ++ticks;
        if (onTick) onTick();
    }
};

// Every test gets a new driver and dialog. The driver is declared before the dialog, so it is
// built first and the dialog's initialiser can call driver->platform(); destruction runs in
// reverse, dialog first.
class Conformance : public ::testing::Test {
  protected:
    void SetUp() override { driver->open(dialog); }
    Window& ui() { return dialog.ui(); }

    // makeDriver decides which backend the tests run against.
    std::unique_ptr<Driver> driver = makeDriver();
    ConformanceDialog dialog{driver->platform()};
};

TEST_F(Conformance, TextsRoundTrip) {
    struct Case {
        int id;
        std::string text;
    };
    // The cases cover an empty text, CRLF line breaks in the multi-line edit and an ampersand in a
    // button caption. Each must come back byte for byte, so the platform may not convert line ends
    // or strip the '&'.
    for (const Case& c : {Case{kEditA, "12.5"}, Case{kEditA, ""}, Case{kEditB, "SN: 7001"},
                          Case{kMultiLine, "Date,Event\r\n2016-03-07,Connect\r\nlast"},
                          Case{kOpen, "&Open"}, Case{kToggle, "On"}, Case{kLabel, "DOOR LOCK"}}) {
        ui().setText(c.id, c.text);
        EXPECT_EQ(ui().text(c.id), c.text) << c.id;
    }
}

TEST_F(Conformance, PastingAnEmptyOrAnImageClipboardChangesNothingAndTextIsPasted) {
    for (int id : {kEditA, kMultiLine})
        for (auto holds : {Driver::Clipboard::Nothing, Driver::Clipboard::AnImage})
            for (bool shiftInsert : {false, true}) {
                // Each of the two edits is tried with an empty and with an image clipboard, pasted
                // both ways: shiftInsert true is the Shift+Insert path.
                driver->paste(dialog, id, holds, "", shiftInsert);
                EXPECT_EQ(ui().text(id), "") << id << shiftInsert;
            }
    for (int id : {kEditA, kMultiLine}) {
        driver->paste(dialog, id, Driver::Clipboard::Text, "250", false);
        // The second paste lands at the caret the first one left: "250" then "0" gives "2500".
        // This shows that both paste paths insert text and that the caret ends after what was
        // pasted.
        driver->paste(dialog, id, Driver::Clipboard::Text, "0", true);
        EXPECT_EQ(ui().text(id), "2500") << id;
    }
}

TEST_F(Conformance, RadioGroupsMayHaveNoButtonChecked) {
    // choice 1 checks the middle button, kRadio2.
    dialog.choice = 1;
    dialog.UpdateData(false);
    EXPECT_TRUE(ui().isChecked(kRadio2));
    // Writing -1 must clear all three buttons, and reading back with none checked must give -1
    // again, not 0.
    dialog.choice = -1;
    dialog.UpdateData(false);
    for (int id : {kRadio1, kRadio2, kRadio3}) EXPECT_FALSE(ui().isChecked(id)) << id;
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.choice, -1);

    driver->click(dialog, kRadio3);
    driver->click(dialog, kRadio3);  // a second click leaves it checked
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.choice, 2);
    driver->click(dialog, kRadio1);
    // Checking one radio of the group unchecks the others.
    EXPECT_FALSE(ui().isChecked(kRadio3));
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.choice, 0);
}

TEST_F(Conformance, TogglesFlipOnEachClick) {
    driver->click(dialog, kToggle);
    EXPECT_TRUE(ui().isChecked(kToggle));
    driver->click(dialog, kToggle);
    EXPECT_FALSE(ui().isChecked(kToggle));
}

TEST_F(Conformance, AnEditLosesTheFocusOnlyWhenTheFocusMovesAway) {
    driver->typeInto(dialog, kEditA, "2.3");
    EXPECT_TRUE(dialog.lostFocus.empty());
    driver->clickInto(dialog, kEditB);
    EXPECT_EQ(dialog.lostFocus, std::vector<int>{kEditA});
    EXPECT_EQ(ui().text(kEditA), "2.3");

    driver->typeInto(dialog, kEditB, "7");
    driver->pressKey(dialog, kVkReturn);  // taken by the dialog: no focus change, no click
    EXPECT_EQ(dialog.lostFocus, std::vector<int>{kEditA});
    EXPECT_EQ(ui().focusedControl(), kEditB);
    EXPECT_FALSE(dialog.ended());

    driver->click(dialog, kOpen);  // clicking a button takes the focus first
    // Clicking Open after the Return press takes the focus from kEditB, the edit that held it.
    EXPECT_EQ(dialog.lostFocus, (std::vector<int>{kEditA, kEditB}));
}

TEST_F(Conformance, TabAndShiftTabWalkTheTabStopsWithARadioGroupAsOne) {
    driver->clickInto(dialog, kEditA);
    std::vector<int> forward;
    // Eight presses from kEditA visit the seven other tab stops and then wrap back to kEditA.
    for (int i = 0; i < 8; ++i) {
        driver->pressKey(dialog, kVkTab);
        forward.push_back(ui().focusedControl());
    }
    // No radio is checked: the group is reached at its first button. Tab leaves the
    // multi-line edit without typing into it.
    EXPECT_EQ(forward, (std::vector<int>{kEditB, kMultiLine, kRadio1, kOpen, kTrackbar, kToggle,
                                         IDOK, kEditA}));
    EXPECT_EQ(ui().text(kMultiLine), "");
    // Only the edit range reports lost focus: kEditA to kEditB, kEditB to kMultiLine, and
    // kMultiLine to kRadio1.
    EXPECT_EQ(dialog.lostFocus, (std::vector<int>{kEditA, kEditB, kMultiLine}));

    // choice 2 checks kRadio3, and clicking Open puts the focus just after the group, so Shift+Tab
    // enters the group from its end.
    dialog.choice = 2;
    dialog.UpdateData(false);
    driver->click(dialog, kOpen);
    driver->pressKey(dialog, kVkTab, true);
    EXPECT_EQ(ui().focusedControl(), kRadio3);  // the checked button
    driver->pressKey(dialog, kVkTab, true);
    EXPECT_EQ(ui().focusedControl(), kMultiLine);
    EXPECT_TRUE(dialog.radioClicks.empty());  // Tab checks nothing
}

TEST_F(Conformance, ArrowKeysMoveWithinARadioGroupCheckingAndClickingTheButton) {
    driver->click(dialog, kRadio1);
    dialog.radioClicks.clear();
    // With kRadio2 disabled, only kRadio1 and kRadio3 can be reached, so each arrow press
    // alternates between them and clicks the button it lands on.
    ui().setEnabled(kRadio2, false);
    for (int key : {kVkDown, kVkRight, kVkUp, kVkLeft}) driver->pressKey(dialog, key);
    // Down passes over the disabled button, Right wraps around, Up and Left go back.
    EXPECT_EQ(dialog.radioClicks, (std::vector<int>{kRadio3, kRadio1, kRadio3, kRadio1}));
    EXPECT_EQ(ui().focusedControl(), kRadio1);
    dialog.UpdateData(true);
    // The last arrow, Left, ended on kRadio1, which is both checked and clicked, so choice reads
    // back as 0.
    EXPECT_EQ(dialog.choice, 0);
    EXPECT_FALSE(ui().isChecked(kRadio3));

    driver->clickInto(dialog, kEditA);  // arrows in an edit are the edit's
    driver->pressKey(dialog, kVkDown);
    EXPECT_EQ(ui().focusedControl(), kEditA);
}

TEST_F(Conformance, AnEditLosesTheFocusWhenItsWindowDeactivatesOrABoxOpens) {
    driver->typeInto(dialog, kEditA, "2.3");
    // Deactivating the window counts as one loss of focus. On reactivation the focus returns to
    // kEditA without a second report.
    driver->switchAwayAndBack(dialog);
    EXPECT_EQ(dialog.lostFocus, std::vector<int>{kEditA});
    EXPECT_EQ(ui().focusedControl(), kEditA);

    std::size_t lostWhileOpen = 0;
    // The callback is polled while the box is open. It returns true once the edit has lost the
    // focus a second time, or after 200 polls, so a missing kill-focus ends the wait with a failed
    // check instead of hanging.
    driver->whenBoxOpens([&, polls = 0]() mutable {
        lostWhileOpen = dialog.lostFocus.size();
        return lostWhileOpen == 2 || ++polls > 200;
    });
    driver->platform().messageBox(&dialog, "Head Error", "Head Error", MessageBoxButtons::Ok);
    EXPECT_EQ(lostWhileOpen, 2u);
    EXPECT_EQ(dialog.lostFocus, (std::vector<int>{kEditA, kEditA}));
    // After the box closes, the focus comes back to the edit. The test waits for this rather than
    // checking at once.
    driver->runUntil([&] { return ui().focusedControl() == kEditA; });
}

TEST_F(Conformance, AMessageBoxOpensAboveAnAlwaysOnTopWindow) {
    Dialog notice(driver->platform(), kTopMostTemplate);
    // The top-most notice is created as a window owned by the main dialog, without being run
    // modally.
    driver->platform().create(notice, &dialog);
    bool above = false;
    driver->whenBoxOpens([&] {
        above = driver->boxIsAboveEveryWindow();
        return true;
    });
    driver->platform().messageBox(&dialog, "SD Card Not Inserted or File not Found!", "Error",
                                  MessageBoxButtons::Ok);
    EXPECT_TRUE(above);
}

TEST_F(Conformance, AMultiLineEditWithHorizontalScrollingDoesNotWrap) {
    // The control has kAutoHScroll, so a long line must scroll sideways rather than wrap.
    EXPECT_FALSE(driver->wrapsLongLines(dialog, kMultiLine));
}

TEST_F(Conformance, ALogicalFontHeightIsTheCharacterCellHeight) {
    // The 40 asks for a cell height, not a character height, so the measured cell stays near 40.
    ui().setFont(kLabel, {40, "Arial"});
    const int cell = driver->fontCellHeight(dialog, kLabel);
    // A character height of 40 would make a cell of some 45; ascent and descent each
    // rounded up may make 41 of 40 (Wine with Arial's metric twin, Liberation Sans).
    EXPECT_LE(cell, 41);
    EXPECT_GE(cell, 37);
}

TEST_F(Conformance, TheBusyCursorShowsUntilItsLastRequestEnds) {
    EXPECT_FALSE(driver->busyCursorShown());
    {
        // Each BusyCursor is one counted request. The cursor stays busy while any request is alive
        // and returns to normal only when the last one is destroyed.
        const BusyCursor copy(driver->platform());
        EXPECT_TRUE(driver->busyCursorShown());
        {
            const BusyCursor download(driver->platform());
            EXPECT_TRUE(driver->busyCursorShown());
        }
        EXPECT_TRUE(driver->busyCursorShown());  // the outer request still holds
    }
    EXPECT_FALSE(driver->busyCursorShown());
}

TEST_F(Conformance, TrackbarsTellWhenReleasedAfterADragAndAfterAGrooveClick) {
    ui().setTrackbarRange(kTrackbar, 0, 100);
    ui().setTrackbarPosition(kTrackbar, 0);
    // Starting from 0 on a 0 to 100 range, a drag to the bottom must produce exactly one release,
    // at 100.
    driver->dragTrackbarToBottom(dialog, kTrackbar);
    EXPECT_EQ(dialog.released, std::vector<int>{kTrackbar});
    EXPECT_EQ(dialog.releasedAt, std::vector<int>{100});

    ui().setTrackbarPosition(kTrackbar, 0);
    // A groove click below the thumb moves the thumb one page and still reports a release, like a
    // drag.
    driver->clickTrackbarGrooveBelowThumb(dialog, kTrackbar);
    EXPECT_EQ(dialog.released.size(), 2u);
    EXPECT_EQ(dialog.releasedAt.back(), 20);  // one page: a fifth of the range
}

TEST_F(Conformance, EscapeAndTheCloseBoxArriveAsCancel) {
    driver->pressKey(dialog, kVkEscape);
    EXPECT_TRUE(dialog.ended());
    EXPECT_EQ(dialog.result(), IDCANCEL);

    // A second dialog is needed because the fixture's dialog has already ended with Escape.
    ConformanceDialog second(driver->platform());
    driver->open(second);
    driver->pressCloseBox(second);
    EXPECT_TRUE(second.ended());
    EXPECT_EQ(second.result(), IDCANCEL);
}

TEST_F(Conformance, TimersKeepFiringInsideAMessageBox) {
    // The timer uses id 1 with a period of 20.
    ui().setTimer(1, 20);
    int answer = 0;
    // The box is opened from inside the click handler, so the timer's ticks can only arrive
    // through the box's own message loop. whenBoxOpens lets the box close once three ticks have
    // been counted.
    dialog.onOpen = [&] {
        answer = driver->platform().messageBox(&dialog, "Text", "Caption", MessageBoxButtons::Ok);
    };
    driver->whenBoxOpens([&] { return dialog.ticks >= 3; });
    driver->click(dialog, kOpen);
    EXPECT_EQ(answer, IDOK);
    EXPECT_GE(dialog.ticks, 3);
}

TEST_F(Conformance, YesNoBoxesAnswerWhatTheUserChose) {
    for (int choice : {IDYES, IDNO}) {
        // The second argument is the button the driver answers with. messageBox must return
        // exactly that id for both Yes and No.
        driver->whenBoxOpens([] { return true; }, choice);
        EXPECT_EQ(
            driver->platform().messageBox(&dialog, "Save?", "Question", MessageBoxButtons::YesNo),
            choice);
    }
}

TEST_F(Conformance, TimersKeepFiringInsideAModalDialog) {
    ui().setTimer(1, 20);
    int result = 0;
    dialog.onOpen = [&] {
        // The child is run modally from inside the click handler. Ticks counted before
        // whenDialogOpens returns true show the modal loop dispatching the parent's timer.
        Dialog child(driver->platform(), kChildTemplate);
        result = child.DoModal();
    };
    driver->whenDialogOpens([&] { return dialog.ticks >= 3; });
    driver->click(dialog, kOpen);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_GE(dialog.ticks, 3);
}

TEST_F(Conformance, TicksDueWhileOneIsHandledMergeIntoOne) {
    ui().setTimer(1, 20);
    dialog.onTick = [&] {
        // Sleeping ten periods inside the first tick lets about ten ticks fall due. Seeing at most
        // two ticks after three rounds of pending messages shows that the overdue ticks were
        // merged rather than queued.
        if (dialog.ticks == 1) driver->platform().sleep(200);  // ten periods
    };
    driver->runUntil([&] { return dialog.ticks >= 1; });
    for (int i = 0; i < 3; ++i) driver->processPending();
    EXPECT_LE(dialog.ticks, 2);
}

TEST_F(Conformance, KilledTimersStop) {
    ui().setTimer(1, 20);
    driver->runUntil([&] { return dialog.ticks >= 2; });
    // Killing the timer can leave a tick already queued, so it is drained by processPending before
    // the count is taken.
    ui().killTimer(1);
    const int ticks = dialog.ticks;
    dialog.onTick = nullptr;
    driver->processPending();
    ConformanceDialog other(driver->platform());
    driver->open(other);
    // The other dialog uses the same timer id 1. Its three ticks must not reach the first dialog,
    // whose count must stay where it was, so timer ids belong to their window.
    other.ui().setTimer(1, 20);
    driver->runUntil([&] { return other.ticks >= 3; });
    EXPECT_EQ(dialog.ticks, ticks);
}

enum : int { kGrid = 70 };

const DialogTemplate kGridTemplate{
    9203,
    "Grid",
    200,
    120,
    "MS Shell Dlg",
    8,
    kCaption | kSystemMenu | kVisible,
    {{kGrid, ControlKind::Grid, "", {7, 7, 186, 85}, kTabStop},
     {IDOK, ControlKind::DefaultPushButton, "OK", {143, 99, 50, 14}, kTabStop}}};

// Records each row that loses the focus together with its Time cell. The cell is read inside the
// notification, so the test sees whether an editor still open was committed before the report.
class GridDialog : public Dialog {
  public:
    explicit GridDialog(Platform& p) : Dialog(p, kGridTemplate) {
        onItemChanged(kGrid, kGrid, [this](int, int row, unsigned oldState) {
            // Only changes where the row had the focus before are kept, which is how a row being
            // left is told apart from other state changes such as selection.
            if (oldState & kItemFocused) left.push_back({row, ui().cellText(kGrid, row, 3)});
        });
    }
    struct Left {
        int row;
        std::string time;  // the row's Time cell when it was reported
        bool operator==(const Left&) const = default;
    };
    std::vector<Left> left;

  protected:
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        ui().setGridLines(kGrid, true);
        // Column 0 has width 0 and no editor. Column 1 holds the row numbers 1 to 3 and has no
        // editor either, so neither can be edited.
        ui().insertGridColumn(kGrid, 0, {"", 0, CellEditor::None, {}});
        ui().insertGridColumn(kGrid, 1, {"Row", 40, CellEditor::None, {}});
        // The combo's list is zero-based: pick index 2 gives "R".
        ui().insertGridColumn(kGrid, 2, {"Head #", 80, CellEditor::Combo, {"1", "2", "R", "Del"}});
        ui().insertGridColumn(kGrid, 3, {"Time", 80, CellEditor::Edit, {}});
        for (int r = 0; r < 3; ++r) {
            ui().insertGridRow(kGrid, r);
            ui().setCellText(kGrid, r, 1, std::to_string(r + 1));
        }
        return true;
    }
};

class GridConformance : public ::testing::Test {
  protected:
    void SetUp() override { driver->open(dialog); }
    Window& ui() { return dialog.ui(); }
    std::unique_ptr<Driver> driver = makeDriver();
    GridDialog dialog{driver->platform()};
};

using EditEnd = Driver::EditEnd;

TEST_F(GridConformance, CellsTakeWhatEachColumnsEditorKeeps) {
    EXPECT_EQ(ui().gridRowCount(kGrid), 3);
    ui().setCellText(kGrid, 2, 3, "12.5");
    EXPECT_EQ(ui().cellText(kGrid, 2, 3), "12.5");
    EXPECT_EQ(ui().cellText(kGrid, 1, 1), "2");

    // Enter keeps the typed text, while Escape drops it and leaves the previous "2.5".
    driver->editCell(dialog, kGrid, 0, 3, "2.5", EditEnd::Enter);
    EXPECT_EQ(ui().cellText(kGrid, 0, 3), "2.5");
    driver->editCell(dialog, kGrid, 0, 3, "9.9", EditEnd::Escape);
    EXPECT_EQ(ui().cellText(kGrid, 0, 3), "2.5");
    driver->editCell(dialog, kGrid, 1, 1, "x", EditEnd::Enter);  // read-only
    EXPECT_EQ(ui().cellText(kGrid, 1, 1), "2");
    driver->editCell(dialog, kGrid, 1, 2, "Delta", EditEnd::Enter);  // typed into a list cell
    EXPECT_EQ(ui().cellText(kGrid, 1, 2), "Delta");
    driver->pickCellItem(dialog, kGrid, 2, 2, 2);
    EXPECT_EQ(ui().cellText(kGrid, 2, 2), "R");
    EXPECT_FALSE(dialog.ended());  // Enter and Escape in an editor are the editor's
}

TEST_F(GridConformance, MovingToAnotherRowReportsTheRowLeftWithItsEditKept) {
    driver->clickCell(dialog, kGrid, 0, 1);
    // LeftOpen leaves the editor open. The following click must commit "4.5", since the report
    // checked later carries it.
    driver->editCell(dialog, kGrid, 0, 3, "4.5", EditEnd::LeftOpen);
    driver->clickCell(dialog, kGrid, 0, 2);  // the same row: nothing to report
    EXPECT_TRUE(dialog.left.empty());
    driver->editCell(dialog, kGrid, 0, 3, "4.5", EditEnd::LeftOpen);
    driver->clickCell(dialog, kGrid, 2, 1);
    EXPECT_EQ(dialog.left, (std::vector<GridDialog::Left>{{0, "4.5"}}));
    // Leaving row 2 for row 1 adds a second report, naming row 2.
    driver->clickCell(dialog, kGrid, 1, 3);
    EXPECT_EQ(dialog.left.size(), 2u);
    EXPECT_EQ(dialog.left.back().row, 2);
}

TEST_F(GridConformance, TabInACellEditorKeepsItsTextAndOpensTheNextEditableCell) {
    using platform::GridCell;
    // "2", Tab, "7.5": two cells, not "27.5" in one.
    driver->editCell(dialog, kGrid, 0, 2, "2", EditEnd::Tab);
    EXPECT_EQ(ui().cellText(kGrid, 0, 2), "2");
    // Tab keeps "2" in the combo cell and opens the next editable cell in the same row, the Time
    // column.
    ASSERT_EQ(driver->openCellEditor(dialog, kGrid), (GridCell{0, 3}));
    EXPECT_TRUE(driver->openCellEditorFitsItsRow(dialog, kGrid));
    // At the row's end, on to the next row's first editable cell (the Row column is passed):
    // the row left is reported with the text just kept.
    driver->typeInOpenCellEditor(dialog, kGrid, "7.5", EditEnd::Tab);
    EXPECT_EQ(ui().cellText(kGrid, 0, 3), "7.5");
    ASSERT_EQ(driver->openCellEditor(dialog, kGrid), (GridCell{1, 2}));
    EXPECT_TRUE(driver->openCellEditorFitsItsRow(dialog, kGrid));  // the combo box
    EXPECT_EQ(dialog.left, (std::vector<GridDialog::Left>{{0, "7.5"}}));
    // Shift+Tab goes back, keeping what was typed; Escape then drops only its own text.
    driver->typeInOpenCellEditor(dialog, kGrid, "R", EditEnd::ShiftTab);
    EXPECT_EQ(ui().cellText(kGrid, 1, 2), "R");
    ASSERT_EQ(driver->openCellEditor(dialog, kGrid), (GridCell{0, 3}));
    driver->typeInOpenCellEditor(dialog, kGrid, "9.9", EditEnd::Escape);
    EXPECT_EQ(ui().cellText(kGrid, 0, 3), "7.5");
    EXPECT_EQ(driver->openCellEditor(dialog, kGrid), std::nullopt);
    // The last cell wraps round to the first.
    driver->editCell(dialog, kGrid, 2, 3, "1.0", EditEnd::Tab);
    // From the last editable cell, Tab wraps to row 0, passing the hidden and the Row columns, and
    // lands on the combo column.
    EXPECT_EQ(driver->openCellEditor(dialog, kGrid), (GridCell{0, 2}));
    EXPECT_FALSE(dialog.ended());
}

// ---------------------------------------------------------------- combo boxes, save-file chooser

enum : int { kCombo = 80, kComboEdit = 81 };

const DialogTemplate kComboTemplate{
    9204,
    "Combo",
    160,
    60,
    "MS Shell Dlg",
    8,
    kCaption | kSystemMenu | kVisible,
    {
        {kCombo, ControlKind::DropDownCombo, "", {10, 10, 67, 30}, kVScroll | kTabStop},
        {kComboEdit, ControlKind::Edit, "", {90, 10, 60, 14}, kTabStop},
    }};

// Records the combo selection each time its list closes up, read inside the notification.
class ComboDialog : public Dialog {
  public:
    explicit ComboDialog(Platform& p) : Dialog(p, kComboTemplate) {
        onCloseUp(kCombo, kCombo,
                  [this](int) { closedUpWith.push_back(ui().comboSelection(kCombo)); });
    }
    std::vector<int> closedUpWith;  // the selection at each close-up

  protected:
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        for (const char* entry : {"Off", "1", "2", "3", "4"}) ui().addComboString(kCombo, entry);
        // Index 1 is the entry "1", so a Down press moves the selection to 2.
        ui().setComboSelection(kCombo, 1);
        return true;
    }
};

class ComboConformance : public ::testing::Test {
  protected:
    void SetUp() override { driver->open(dialog); }
    Window& ui() { return dialog.ui(); }
    std::unique_ptr<Driver> driver = makeDriver();
    ComboDialog dialog{driver->platform()};
};

TEST_F(ComboConformance, ADropDownComboTellsWhenItsListClosesAndNotForKeysWhileClosed) {
    EXPECT_EQ(ui().comboStrings(kCombo), (std::vector<std::string>{"Off", "1", "2", "3", "4"}));
    // Moving with Down while the list is closed changes the selection but must not count as a
    // close-up.
    driver->pressDownInClosedCombo(dialog, kCombo);
    EXPECT_EQ(ui().comboSelection(kCombo), 2);  // moved, the list still closed
    EXPECT_TRUE(dialog.closedUpWith.empty());
    driver->pickComboItem(dialog, kCombo, 4);
    EXPECT_EQ(dialog.closedUpWith, std::vector<int>{4});
    EXPECT_EQ(ui().comboSelection(kCombo), 4);
}

TEST_F(ComboConformance, TheSaveFileChooserHasItsTitleOneTypeAndNoReplaceQuestion) {
    const testing_support::TempFolder folder("zq-conformance");
    const std::string existing = folder.path() + "/unit1.csv";
    // The file is written first so that the chosen name already exists, which tests that no
    // replace question is asked.
    std::ofstream(existing) << "earlier";
    driver->whenSaveFileDialogOpens(existing);
    const auto chosen =
        driver->platform().chooseSaveFile("Save File As", "CSV (Comma delimited)(*.csv)");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(std::filesystem::path(*chosen), std::filesystem::path(existing));  // either slash
    const Driver::SaveFileDialogSeen seen = driver->lastSaveFileDialog();
    EXPECT_EQ(seen.title, "Save File As");
    EXPECT_EQ(seen.types, std::vector<std::string>{"CSV (Comma delimited)(*.csv)"});
    EXPECT_FALSE(seen.asksBeforeReplacing);
}

// A double quote is part of the name typed, not the start of a list of names: the file goes
// where the operator named it. (Windows allows no double quote in a file name: its chooser
// refuses the name itself.)
TEST_F(ComboConformance, TheSaveFileChooserTakesANameWithDoubleQuotesAsTyped) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names hold no double quote";
#endif
    const testing_support::TempFolder folder("zq-conformance");
    // Both names, one with quoted words and one with a quote beside an apostrophe, must come back
    // as the whole typed path.
    for (const std::string name : {"my \"best\" unit", "qu\"ote's"}) {
        driver->whenSaveFileDialogOpens(folder.path() + "/" + name);
        const auto chosen =
            driver->platform().chooseSaveFile("Save File As", "CSV (Comma delimited)(*.csv)");
        ASSERT_TRUE(chosen.has_value()) << name;
        EXPECT_EQ(std::filesystem::path(*chosen),
                  std::filesystem::path(folder.path() + "/" + name));
    }
}

// The desktop's opener may take its time and may fail: the windows' timers go on meanwhile, and
// what it answered is told once it has ended.
TEST_F(Conformance, TheDesktopsOpenerIsWaitedForWithoutStoppingTimersAndItsAnswerTold) {
    // Runs twice, with an opener that ends with status 3 and then one that ends with 0, so the
    // answer must be false and then true.
    for (const int exitStatus : {3, 0}) {
        const testing_support::TempFolder folder("zq-conformance");
        const std::string go = folder.path() + "/go";
        const std::string seen = folder.path() + "/seen";
        if (!driver->standInDesktopOpener(exitStatus, go, seen))
            GTEST_SKIP() << "the shell opens a file at once";
        ui().setTimer(1, 20);
        const int ticksBefore = dialog.ticks;
        std::optional<bool> told;
        driver->platform().openWithDesktop(dialog, folder.path() + "/ZQ7 log.CSV",
                                           [&](bool opened) { told = opened; });
        // Three ticks counted while the opener is still waiting show that timers run meanwhile. No
        // answer may have been given yet.
        driver->runUntil([&] { return dialog.ticks >= ticksBefore + 3; });
        EXPECT_FALSE(told.has_value()) << "told before the opener ended";
        std::ofstream(go) << "";
        driver->runUntil([&] { return told.has_value(); });
        EXPECT_EQ(told, exitStatus == 0) << exitStatus;
        std::ifstream given(seen);
        // The whole file is read, so an argument split at the space in "ZQ7 log.CSV" would fail
        // the comparison.
        const std::string argument{std::istreambuf_iterator<char>(given), {}};
        EXPECT_EQ(argument, folder.path() + "/ZQ7 log.CSV");
        // The timer is killed so the next round starts it again under the same id, counting from a
        // fresh ticksBefore.
        ui().killTimer(1);
    }
}

}  // namespace
}  // namespace conformance
