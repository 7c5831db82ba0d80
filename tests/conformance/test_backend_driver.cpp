/*
 * Implements the conformance Driver over the in-memory test platform, where the user's actions
 * become calls on the TestWindow that the platform keeps for each opened dialog rather than real
 * mouse and key events. NoModules makes every module load fail with kErrorModNotFound. The driver
 * owns both that loader and the TestPlatform built on it. Message boxes and nested dialogs are
 * answered by callbacks registered before they open; each callback steps the platform clock until
 * the test's condition holds, then returns the answer or presses Escape. makeDriver hands the
 * suite a fresh driver.
 */
#include <gtest/gtest.h>

#include "conformance/driver.h"
#include "platform/module_loader.h"
#include "platform/navigation.h"
#include "platform/test/test_platform.h"

namespace conformance {
namespace {

// Loader that finds nothing: version queries give size zero and empty data, and load reports
// kErrorModNotFound with a null handle, so code using it takes its no-module path.
class NoModules final : public platform::ModuleLoader {
  public:
    std::uint32_t versionInfoSize(const std::string&) override { return 0; }
    std::vector<std::uint8_t> versionInfo(const std::string&, std::uint32_t) override { return {}; }
    std::span<const std::uint8_t> rootBlock(const std::vector<std::uint8_t>&) override {
        return {};
    }
    platform::ModuleHandle load(const std::string&, long& error) override {
        error = platform::kErrorModNotFound;
        return nullptr;
    }
    void* symbol(platform::ModuleHandle, const char*) override { return nullptr; }
    void unload(platform::ModuleHandle) override {}
};

class TestBackendDriver final : public Driver {
  public:
    platform::Platform& platform() override { return platform_; }
    void open(platform::Dialog& d) override { platform_.create(d); }
    void click(platform::Dialog& d, int id) override { w(d).click(id); }
    void typeInto(platform::Dialog& d, int id, const std::string& text) override {
        w(d).type(id, text);
    }
    // Only focus moves here; no mouse event reaches the control.
    void clickInto(platform::Dialog& d, int id) override { w(d).moveFocus(id); }
    void pressKey(platform::Dialog& d, int key, bool shift) override { w(d).pressKey(key, shift); }
    void switchAwayAndBack(platform::Dialog& d) override { w(d).switchAwayAndBack(); }
    void pressCloseBox(platform::Dialog& d) override { w(d).pressCloseBox(); }
    void paste(platform::Dialog& d, int id, Clipboard holds, const std::string& text,
               bool) override {
        // Only Clipboard::Text passes the text on; any other clipboard content reaches the window
        // as nullopt, a clipboard without text.
        w(d).paste(id, holds == Clipboard::Text ? std::optional<std::string>(text) : std::nullopt);
    }
    void dragTrackbarToBottom(platform::Dialog& d, int id) override {
        // The target is the trackbar's own max, read from the window's trackbar state.
        w(d).dragTrackbar(id, w(d).trackbar(id).max);
    }
    void clickTrackbarGrooveBelowThumb(platform::Dialog& d, int id) override {
        w(d).clickTrackbarGroove(id, false);
    }
    void clickCell(platform::Dialog& d, int id, int row, int column) override {
        w(d).clickCell(id, row, column);
    }
    void editCell(platform::Dialog& d, int id, int row, int column, const std::string& text,
                  EditEnd end) override {
        // If this click opened no editor, typeInOpenCellEditor finds none for `id` and does
        // nothing.
        w(d).openCellEditor(id, row, column);
        typeInOpenCellEditor(d, id, text, end);
    }
    std::optional<platform::GridCell> openCellEditor(platform::Dialog& d, int id) override {
        const auto& editor = w(d).cellEditor();
        // An editor that is open in another grid counts as none for `id`.
        if (!editor || editor->id != id) return std::nullopt;
        return editor->cell;
    }
    void typeInOpenCellEditor(platform::Dialog& d, int id, const std::string& text,
                              EditEnd end) override {
        // Text is typed only into an editor open on this grid. The end key is pressed after the
        // text; Tab and ShiftTab share one key and differ in the shift flag. Any other EditEnd
        // presses nothing.
        if (!openCellEditor(d, id)) return;
        w(d).typeInCellEditor(text);
        if (end == EditEnd::Enter) w(d).pressKey(platform::kVkReturn);
        if (end == EditEnd::Escape) w(d).pressKey(platform::kVkEscape);
        if (end == EditEnd::Tab || end == EditEnd::ShiftTab)
            w(d).pressKey(platform::kVkTab, end == EditEnd::ShiftTab);
    }
    // An editor in memory has no height of its own.
    bool openCellEditorFitsItsRow(platform::Dialog& d, int id) override {
        return openCellEditor(d, id).has_value();
    }
    void pickCellItem(platform::Dialog& d, int id, int row, int column, int item) override {
        w(d).pickCellItem(id, row, column, item);
    }
    void pickComboItem(platform::Dialog& d, int id, int item) override {
        w(d).pickComboItem(id, item);
    }
    void pressDownInClosedCombo(platform::Dialog& d, int id) override {
        // Selects the next item by index, as Down does in a closed list: selection 2 becomes 3.
        w(d).selectCombo(id, w(d).comboSelection(id) + 1);
    }
    void whenSaveFileDialogOpens(const std::string& path) override {
        platform_.answerNextSaveFile(path);
    }
    SaveFileDialogSeen lastSaveFileDialog() override {
        // With no save dialog seen, the record is empty. Otherwise it is built from the latest
        // one: its title, its single type label as the type list, and false for the last member.
        if (platform_.saveFileDialogs().empty()) return {};
        const auto& seen = platform_.saveFileDialogs().back();
        return {seen.title, {seen.typeLabel}, false};
    }
    void runUntil(const std::function<bool()>& done) override {
        // Advances the platform clock one unit at a time and stops as soon as `done` holds, for at
        // most 100000 steps. The assertion then turns a condition that is never met into a test
        // failure rather than a hang.
        for (int step = 0; step < 100000 && !done(); ++step) platform_.advance(1);
        ASSERT_TRUE(done());
    }
    void processPending() override { platform_.processPending(); }
    void whenBoxOpens(std::function<bool()> closeWhen, int answer) override {
        // The callback runs while the box is open, so runUntil drives the platform from inside the
        // box. Its return value becomes the box's answer.
        platform_.answerNextBox([this, closeWhen, answer](const platform::test::MessageBoxRecord&) {
            runUntil(closeWhen);
            return answer;
        });
    }
    void whenDialogOpens(std::function<bool()> closeWhen) override {
        // Once closeWhen holds, Escape closes the nested dialog.
        platform_.answerNextDialog([this, closeWhen](platform::test::TestWindow& window) {
            runUntil(closeWhen);
            window.pressKey(platform::kVkEscape);
        });
    }

    // Boxes in memory have no place on a screen: always above.
    bool boxIsAboveEveryWindow() override { return true; }
    bool wrapsLongLines(platform::Dialog& d, int id) override {
        // The result comes from the dialog's template, not from layout. A control that is not in
        // the template gives false.
        const platform::ControlTemplate* c = d.dialogTemplate().control(id);
        return c && !(c->styles & platform::kAutoHScroll);
    }
    bool busyCursorShown() override { return platform_.busyCursor(); }
    int fontCellHeight(platform::Dialog& d, int id) override { return w(d).font(id).height; }

  private:
    // Dereferences windowOf directly, so the dialog must have been opened with open() first.
    platform::test::TestWindow& w(platform::Dialog& d) { return *platform_.windowOf(d); }
    // Declared before platform_, which is built from it, so it is constructed first and destroyed
    // last.
    NoModules loader_;
    platform::test::TestPlatform platform_{loader_};
};

}  // namespace

// Each call makes a new driver with its own platform.
std::unique_ptr<Driver> makeDriver() {
    return std::make_unique<TestBackendDriver>();
}

}  // namespace conformance
