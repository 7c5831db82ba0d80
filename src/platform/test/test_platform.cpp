/*
 * Simulates dialog windows in memory so dialog logic can be driven without a real window system.
 * TestWindow builds one ControlState per template control and plays user actions (clicks, typing,
 * pasting, keys, combo picks, trackbar drags and grid cell editing), calling the Dialog's handlers
 * in the order a real window would. TestPlatform owns the windows, keyed by Dialog, and runs modal
 * dialogs until a queued responder ends them or they are cancelled. It answers message boxes,
 * folder pickers and save dialogs from queues while recording each request. It also keeps a
 * virtual millisecond clock whose timers fire only inside advance(), plus an activation stack that
 * decides which window holds the keyboard.
 */
#include "platform/test/test_platform.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "platform/navigation.h"
#include "platform/utc_calendar.h"

namespace platform::test {

namespace {

// Group boxes, static text and static icons never take the focus, and every other kind does. click
// and moveFocus both consult this.
bool takesFocus(ControlKind kind) {
    switch (kind) {
        case ControlKind::GroupBox:
        case ControlKind::StaticText:
        case ControlKind::StaticIcon:
            return false;
        default:
            return true;
    }
}

// Tolerates null. Only single-line and multi-line edits count, and they are the only controls
// whose loss of focus is reported through handleKillFocus.
bool isEdit(const ControlState* s) {
    return s && (s->control->kind == ControlKind::Edit ||
                 s->control->kind == ControlKind::MultiLineEdit);
}

// Windows' shortest timer period.
constexpr unsigned kMinimumPeriod = 10;

}  // namespace

// ---------------------------------------------------------------- TestWindow

TestWindow::TestWindow(TestPlatform& platform, Dialog& dialog)
    : platform_(platform), dialog_(dialog) {
    const DialogTemplate& t = dialog.dialogTemplate();
    title_ = t.caption;
    for (const auto& c : t.controls) {
        // Controls with a negative id get no state. Every query on such an id returns a default,
        // and every setter ignores it.
        if (c.id < 0) continue;
        ControlState s;
        s.control = &c;
        s.text = c.caption;
        s.enabled = !(c.styles & kDisabled);
        s.readOnly = (c.styles & kReadOnly) != 0;
        s.visible = !(c.styles & kHidden);
        // Assignment through operator[] means that a later control with a duplicate id replaces
        // the earlier one's state.
        controls_[c.id] = s;
    }
}

TestWindow::~TestWindow() = default;

// Returns null for an unknown id. Every setter goes through this lookup, so setters on unknown ids
// do nothing and do not call changed().
ControlState* TestWindow::mutableState(int id) {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

const ControlState* TestWindow::state(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

const FontSpec& TestWindow::font(int id) const {
    // A function-local static gives unknown ids a default font whose reference stays valid after
    // the call returns.
    static const FontSpec none;
    const ControlState* s = state(id);
    return s ? s->font : none;
}

void TestWindow::setText(int id, const std::string& text) {
    if (auto* s = mutableState(id)) {
        s->text = text;
        changed();
    }
}

std::string TestWindow::text(int id) const {
    const ControlState* s = state(id);
    return s ? s->text : std::string();
}

void TestWindow::setChecked(int id, bool checked) {
    if (auto* s = mutableState(id)) {
        s->checked = checked;
        changed();
    }
}

bool TestWindow::isChecked(int id) const {
    const ControlState* s = state(id);
    return s && s->checked;
}

void TestWindow::setEnabled(int id, bool enabled) {
    if (auto* s = mutableState(id)) {
        s->enabled = enabled;
        changed();
    }
}

bool TestWindow::isEnabled(int id) const {
    const ControlState* s = state(id);
    return s && s->enabled;
}

void TestWindow::setReadOnly(int id, bool readOnly) {
    if (auto* s = mutableState(id)) {
        s->readOnly = readOnly;
        changed();
    }
}

bool TestWindow::isReadOnly(int id) const {
    const ControlState* s = state(id);
    return s && s->readOnly;
}

void TestWindow::setVisible(int id, bool visible) {
    if (auto* s = mutableState(id)) {
        s->visible = visible;
        changed();
    }
}

bool TestWindow::isVisible(int id) const {
    const ControlState* s = state(id);
    return s && s->visible;
}

void TestWindow::setFont(int id, const FontSpec& font) {
    if (auto* s = mutableState(id)) {
        s->font = font;
        changed();
    }
}

void TestWindow::setTrackbarRange(int id, int min, int max) {
    if (auto* s = mutableState(id)) {
        s->trackbar.min = min;
        s->trackbar.max = max;
        // The position is clamped into the new range. Using std::max(min, max) as the upper bound
        // keeps std::clamp's lo <= hi precondition when max < min. For example, with min 0, max 10
        // and position 15 the position becomes 10; with min 5 and max 2 the position becomes 5.
        s->trackbar.position = std::clamp(s->trackbar.position, min, std::max(min, max));
        changed();
    }
}

void TestWindow::setTrackbarTicFrequency(int id, int frequency) {
    if (auto* s = mutableState(id)) {
        s->trackbar.ticFrequency = frequency;
        changed();
    }
}

void TestWindow::setTrackbarPosition(int id, int position) {
    if (auto* s = mutableState(id)) {
        const TrackbarState& t = s->trackbar;
        s->trackbar.position = std::clamp(position, t.min, std::max(t.min, t.max));
        changed();
    }
}

TrackbarState TestWindow::trackbar(int id) const {
    const ControlState* s = state(id);
    return s ? s->trackbar : TrackbarState{};
}

void TestWindow::resetComboContent(int id) {
    if (auto* s = mutableState(id)) {
        s->comboStrings.clear();
        // A selection of -1 means nothing is selected, which is also the value comboSelection
        // returns for an unknown id.
        s->comboSelection = -1;
        changed();
    }
}

void TestWindow::addComboString(int id, const std::string& text) {
    if (auto* s = mutableState(id)) {
        s->comboStrings.push_back(text);
        changed();
    }
}

void TestWindow::setComboSelection(int id, int index) {
    if (auto* s = mutableState(id)) {
        // Any index out of range, including -1, clears the selection instead of keeping the old
        // one. For example, with 3 strings, index 3 gives -1.
        const bool valid = index >= 0 && index < static_cast<int>(s->comboStrings.size());
        s->comboSelection = valid ? index : -1;
        changed();
    }
}

int TestWindow::comboSelection(int id) const {
    const ControlState* s = state(id);
    return s ? s->comboSelection : -1;
}

std::vector<std::string> TestWindow::comboStrings(int id) const {
    const ControlState* s = state(id);
    return s ? s->comboStrings : std::vector<std::string>{};
}

void TestWindow::insertGridColumn(int id, int column, const GridColumn& spec) {
    ControlState* s = mutableState(id);
    if (!s || s->control->kind != ControlKind::Grid) return;
    // The column is clamped into [0, size], so asking for column 99 in a grid with 2 columns
    // appends at position 2. Each existing row gets an empty cell at the same position, so every
    // row stays as wide as the column list.
    const auto at = static_cast<std::size_t>(std::clamp<int>(column, 0, s->columns.size()));
    s->columns.insert(s->columns.begin() + static_cast<long>(at), spec);
    for (auto& row : s->cells) row.insert(row.begin() + static_cast<long>(at), std::string());
    changed();
}

void TestWindow::insertGridRow(int id, int row) {
    ControlState* s = mutableState(id);
    if (!s || s->control->kind != ControlKind::Grid) return;
    // The new row is clamped into place the same way and gets one empty cell per current column.
    const auto at = static_cast<std::size_t>(std::clamp<int>(row, 0, s->cells.size()));
    s->cells.insert(s->cells.begin() + static_cast<long>(at),
                    std::vector<std::string>(s->columns.size()));
    changed();
}

int TestWindow::gridRowCount(int id) const {
    const ControlState* s = state(id);
    return s ? static_cast<int>(s->cells.size()) : 0;
}

void TestWindow::setGridLines(int id, bool shown) {
    // Unlike the other setters, this one and addToolTip do not call changed().
    if (auto* s = mutableState(id)) s->gridLines = shown;
}

void TestWindow::setCellText(int id, int row, int column, const std::string& text) {
    ControlState* s = mutableState(id);
    // Cells outside the current rows or columns are ignored silently, and changed() is not called
    // for them.
    if (!s || row < 0 || row >= static_cast<int>(s->cells.size()) || column < 0 ||
        column >= static_cast<int>(s->columns.size()))
        return;
    s->cells[row][column] = text;
    changed();
}

std::string TestWindow::cellText(int id, int row, int column) const {
    const ControlState* s = state(id);
    if (!s || row < 0 || row >= static_cast<int>(s->cells.size()) || column < 0 ||
        column >= static_cast<int>(s->columns.size()))
        return {};
    return s->cells[row][column];
}

// The column is ignored: only the row matters, and that row must exist in a usable grid. Any open
// editor is closed with its text kept before the grid takes the focus. Clicking the already
// focused row sends nothing. Otherwise, with row 1 focused, clicking row 3 sends
// handleItemChanged(id, 1, kItemFocused | kItemSelected) and then handleItemChanged(id, 3, 0).
void TestWindow::clickCell(int id, int row, int column) {
    if (!usable(id) || row < 0 || row >= gridRowCount(id)) return;
    (void)column;
    closeCellEditor(true);
    moveFocus(id);
    ControlState* s = mutableState(id);
    const int previous = s->focusedRow;
    if (previous == row) return;
    s->focusedRow = row;
    if (previous >= 0) dialog_.handleItemChanged(id, previous, kItemFocused | kItemSelected);
    dialog_.handleItemChanged(id, row, 0);
}

void TestWindow::editCell(int id, int row, int column, const std::string& text, bool keep) {
    openCellEditor(id, row, column);
    typeInCellEditor(text);
    closeCellEditor(keep);
}

void TestWindow::openCellEditor(int id, int row, int column) {
    clickCell(id, row, column);
    const ControlState* s = state(id);
    if (!s || s->focusedRow != row || column < 0 || column >= static_cast<int>(s->columns.size()) ||
        s->columns[column].editor == CellEditor::None)
        return;
    // The editor opens only if the click actually focused that row and the column's editor is not
    // None. It starts from the cell's current text.
    cellEditor_ = OpenCellEditor{id, {row, column}, cellText(id, row, column)};
}

void TestWindow::typeInCellEditor(const std::string& text) {
    // Does nothing when no editor is open.
    if (cellEditor_) cellEditor_->text = text;
}

void TestWindow::closeCellEditor(bool keep) {
    if (!cellEditor_) return;
    // The editor's state is copied out and cleared before the write-back, so no editor is open
    // while setCellText runs. Closing without keep discards the typed text.
    const OpenCellEditor closed = *std::exchange(cellEditor_, std::nullopt);
    if (keep) setCellText(closed.id, closed.cell.row, closed.cell.column, closed.text);
}

void TestWindow::pickCellItem(int id, int row, int column, int item) {
    const ControlState* s = state(id);
    if (!s || column < 0 || column >= static_cast<int>(s->columns.size())) return;
    const auto& items = s->columns[column].items;
    if (item < 0 || item >= static_cast<int>(items.size())) return;
    // Writes the column's item text through a full open-type-close cycle. If the column's editor
    // is None, the editor never opens and the cell stays unchanged.
    editCell(id, row, column, items[item]);
}

void TestWindow::setFocus(int id) {
    moveFocus(id);
}

bool TestWindow::hasSystemMenu() const {
    return (dialog_.dialogTemplate().windowStyles & kSystemMenu) != 0;
}

void TestWindow::appendSystemMenuItem(unsigned command, const std::string& text) {
    // Each appended item is preceded by an entry with command 0 and empty text, so two calls leave
    // four entries.
    systemMenu_.push_back({0, {}});
    systemMenu_.push_back({command, text});
}

void TestWindow::addToolTip(int id, const std::string& text) {
    if (auto* s = mutableState(id)) s->toolTip = text;
}

std::string TestWindow::toolTip(int id) const {
    const ControlState* s = state(id);
    return s ? s->toolTip : std::string();
}

void TestWindow::setTimer(unsigned timerId, unsigned periodMs) {
    // The timers live on the platform, not the window, because advance() fires them across all
    // windows.
    platform_.setTimer(*this, timerId, periodMs);
}

void TestWindow::killTimer(unsigned timerId) {
    platform_.killTimer(*this, timerId);
}

// The result is ignored here; runModal asks the Dialog itself whether it ended and with what
// result.
void TestWindow::endDialog(int) {}

bool TestWindow::timerRunning(unsigned timerId) const {
    return std::any_of(platform_.timers_.begin(), platform_.timers_.end(),
                       [&](const auto& t) { return t.window == this && t.id == timerId; });
}

bool TestWindow::usable(int id) const {
    const ControlState* s = state(id);
    // An unknown id is never usable. Every simulated user action checks this first and does
    // nothing when it fails.
    return s && s->enabled && s->visible;
}

void TestWindow::click(int id) {
    if (!usable(id)) return;
    const ControlTemplate& c = *state(id)->control;
    // The focus moves before the click is reported, so a focused edit's handleKillFocus reaches
    // the dialog first. Kinds that send no click still take the focus if they can.
    if (takesFocus(c.kind)) moveFocus(id);
    switch (c.kind) {
        case ControlKind::Radio:
            for (int member : dialog_.dialogTemplate().radioGroup(id))
                setChecked(member, member == id);
            break;
        case ControlKind::Toggle:
            setChecked(id, !isChecked(id));
            break;
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
            break;
        default:
            return;  // edits, lists and frames send no click
    }
    // Nothing touches this window after the handler runs.
    dialog_.handleClicked(id);  // may destroy this window
}

void TestWindow::type(int id, const std::string& text) {
    if (!usable(id)) return;
    moveFocus(id);
    // A read-only edit still takes the focus, but its text stays unchanged. setText replaces the
    // whole text rather than inserting into it.
    if (isReadOnly(id)) return;
    setText(id, text);
}

void TestWindow::paste(int id, const std::optional<std::string>& clipboardText) {
    if (!usable(id)) return;
    moveFocus(id);
    if (isReadOnly(id) || !clipboardText || !isEdit(state(id))) return;
    // Appends to the end of the current text, so "ab" followed by a paste of "cd" gives "abcd".
    // Nothing happens when there is no clipboard text, when the control is read-only, or when it
    // is not an edit.
    setText(id, text(id) + *clipboardText);
}

void TestWindow::moveFocus(int id) {
    closeCellEditor(true);  // the editor loses the focus
    if (id == focus_) return;
    // An id of -1 clears the focus. Unknown ids and kinds that never take the focus leave the
    // focus unchanged.
    if (id >= 0 && (!state(id) || !takesFocus(state(id)->control->kind))) return;
    const int previous = focus_;
    focus_ = id;
    // focus_ is updated before the kill-focus is sent, so the handler already sees the new focus.
    if (isEdit(state(previous))) dialog_.handleKillFocus(previous);
}

void TestWindow::pressKey(int virtualKey, bool shift) {
    // While an editor is open, the dialog never sees the key. Return closes it keeping the text,
    // Escape closes it discarding the text, and any key other than Tab is swallowed.
    if (cellEditor_) {  // the editor takes the keys that end it
        // Copied first because closing the editor clears cellEditor_.
        const OpenCellEditor at = *cellEditor_;
        if (virtualKey == kVkReturn || virtualKey == kVkEscape)
            closeCellEditor(virtualKey == kVkReturn);
        if (virtualKey != kVkTab) return;
        closeCellEditor(true);
        const ControlState* s = state(at.id);
        if (!s) return;
        // Tab keeps the text and reopens the editor on the next editable cell, going backwards
        // when Shift is held. If there is no such cell, the editor simply stays closed.
        if (auto next = nextEditableCell(s->columns, gridRowCount(at.id), at.cell, !shift))
            openCellEditor(at.id, next->row, next->column);
        return;
    }
    // The dialog gets the key first, and a true return value consumes it.
    if (dialog_.handleKeyDown({virtualKey, focus_})) return;
    const DialogTemplate& t = dialog_.dialogTemplate();
    const ControlStates states = controlStates();
    if (virtualKey == kVkTab) {
        const int next = nextTabStop(t, focus_, !shift, states);
        // A negative result means no tab stop was found, so the focus stays where it is.
        if (next >= 0) moveFocus(next);
        return;
    }
    // Down and Right move forward and Up and Left move backward. Other keys end here, and the move
    // stays inside the focused control's radio group.
    const bool forward = virtualKey == kVkDown || virtualKey == kVkRight;
    if (!forward && virtualKey != kVkUp && virtualKey != kVkLeft) return;
    const int next = nextInRadioGroup(t, focus_, forward, states);
    if (next < 0) return;
    moveFocus(next);
    // The button reached by an arrow key becomes the only checked member and is reported like a
    // click.
    for (int member : t.radioGroup(next)) setChecked(member, member == next);
    dialog_.handleClicked(next);  // may destroy this window
}

ControlStates TestWindow::controlStates() const {
    // Both callbacks capture this, so the returned value must not outlive the window.
    return {[this](int id) { return usable(id); }, [this](int id) { return isChecked(id); }};
}

void TestWindow::focusFirstTabStop() {
    // The search starts from -1 going forward, which yields the first usable tab stop in template
    // order.
    const int first = nextTabStop(dialog_.dialogTemplate(), -1, true, controlStates());
    if (first >= 0) moveFocus(first);
}

void TestWindow::switchAwayAndBack() {
    deactivate();
    activate();
}

void TestWindow::deactivate() {
    // Does nothing when no control has the focus.
    if (focus_ < 0) return;
    savedFocus_ = focus_;
    // The focus is cleared before the kill-focus handler runs, so the dialog sees no focused
    // control during it.
    focus_ = -1;
    if (isEdit(state(savedFocus_))) dialog_.handleKillFocus(savedFocus_);
}

void TestWindow::activate() {
    // The saved focus returns only if nothing took the focus in the meantime and that control is
    // still enabled and visible. savedFocus_ is cleared either way, so a second activate()
    // restores nothing.
    if (focus_ < 0 && savedFocus_ >= 0 && usable(savedFocus_)) focus_ = savedFocus_;
    savedFocus_ = -1;
}

void TestWindow::showWindow(bool visible) {
    shown_ = visible;
    changed();
    // The platform then reorders its activation stack, which may deactivate or activate windows.
    platform_.windowShown(*this, visible);
}

void TestWindow::selectCombo(int id, int index) {
    if (!usable(id)) return;
    moveFocus(id);
    // Unlike pickComboItem, this only changes the selection and sends no close-up.
    setComboSelection(id, index);
}

void TestWindow::pickComboItem(int id, int index) {
    if (!usable(id)) return;
    moveFocus(id);
    setComboSelection(id, index);
    dialog_.handleCloseUp(id);
}

void TestWindow::dragTrackbar(int id, int position) {
    if (!usable(id) || state(id)->control->kind != ControlKind::Trackbar) return;
    moveFocus(id);
    setTrackbarPosition(id, position);
    // The position is clamped to the range before handleReleased is sent.
    dialog_.handleReleased(id);
}

void TestWindow::clickTrackbarGroove(int id, bool towardsMinimum) {
    if (!usable(id) || state(id)->control->kind != ControlKind::Trackbar) return;
    moveFocus(id);
    const TrackbarState t = trackbar(id);
    // A page is one fifth of the range and at least 1. For range 0..100 a page is 20, so a click
    // towards the minimum from 50 moves to 30. For range 0..3, 3 / 5 is 0, so the page is 1.
    const int page = std::max(1, (t.max - t.min) / 5);
    setTrackbarPosition(id, t.position + (towardsMinimum ? -page : page));
    dialog_.handleReleased(id);
}

void TestWindow::chooseSystemMenu(unsigned command) {
    dialog_.handleSysCommand(command);
}

void TestWindow::pressCloseBox() {
    // The close box arrives as the kScClose system command, the same route that chooseSystemMenu
    // takes.
    dialog_.handleSysCommand(kScClose);
}

// ---------------------------------------------------------------- TestPlatform

TestPlatform::~TestPlatform() {
    // Each dialog still open is detached before windows_ destroys its window. The map keys are
    // const, so a const_cast is needed to call detach.
    for (auto& [dialog, window] : windows_) const_cast<Dialog*>(dialog)->detach();
}

void TestPlatform::openWindow(Dialog& dialog) {
    auto window = std::make_unique<TestWindow>(*this, dialog);
    TestWindow* w = window.get();
    // The window is stored before attach and init so that hasWindowFor and windowOf find it during
    // runInitDialog.
    windows_[&dialog] = std::move(window);
    dialog.attach(w);
    // Init may destroy the window, so the first tab stop gets the focus only when runInitDialog
    // returns true and the window still exists.
    if (dialog.runInitDialog() && hasWindowFor(dialog)) w->focusFirstTabStop();
}

bool TestPlatform::hasWindowFor(const Dialog& dialog) const {
    return windows_.count(&dialog) != 0;
}

TestWindow* TestPlatform::windowOf(const Dialog& dialog) const {
    auto it = windows_.find(&dialog);
    return it == windows_.end() ? nullptr : it->second.get();
}

TestWindow* TestPlatform::windowOfTemplate(int templateId) const {
    // Returns the first match in map order, which is pointer order. With two windows of one
    // template, which one comes back depends on addresses.
    for (const auto& [dialog, window] : windows_)
        if (dialog->dialogTemplate().id == templateId) return window.get();
    return nullptr;
}

int TestPlatform::runModal(Dialog& dialog) {
    modalDialogs_.push_back(dialog.dialogTemplate().id);
    openWindow(dialog);
    if (TestWindow* w = windowOf(dialog)) w->showWindow(true);
    // At most one queued responder runs for each modal dialog, and only if init or showing has not
    // already ended it.
    if (!dialog.ended() && !dialogResponders_.empty()) {
        DialogResponder responder = std::move(dialogResponders_.front());
        dialogResponders_.pop_front();
        if (TestWindow* w = windowOf(dialog)) responder(*w);
    }
    // A dialog still open once the responder is done is ended with IDCANCEL. Its result is read
    // before destroy detaches it.
    if (!dialog.ended()) dialog.EndDialog(IDCANCEL);
    const int result = dialog.result();
    destroy(dialog);
    return result;
}

void TestPlatform::create(Dialog& dialog, Dialog* parent) {
    modeless_.push_back({dialog.dialogTemplate().id, parent});
    openWindow(dialog);
    // Only templates with the kVisible style are shown at creation; other windows stay hidden
    // until showWindow.
    if (TestWindow* w = windowOf(dialog); w && (dialog.dialogTemplate().windowStyles & kVisible))
        w->showWindow(true);
}

TestWindow* TestPlatform::activeWindow() const {
    // The top of the stack is the last element; an empty stack gives null.
    return activation_.empty() ? nullptr : activation_.back();
}

void TestPlatform::windowShown(TestWindow& window, bool visible) {
    TestWindow* before = activeWindow();
    std::erase(activation_, &window);
    // Showing a window moves it to the top, and hiding it removes it.
    if (visible) activation_.push_back(&window);
    TestWindow* now = activeWindow();
    if (now == before) return;
    if (before) before->deactivate();
    // Deactivating can run dialog code that changes the stack, so the new top is activated only if
    // it is still on top afterwards.
    if (now && now == activeWindow()) now->activate();
}

void TestPlatform::windowGone(TestWindow& window) {
    const bool wasActive = activeWindow() == &window;
    std::erase(activation_, &window);
    // When the active window goes, the next one down on the stack is activated.
    if (wasActive && activeWindow()) activeWindow()->activate();
}

void TestPlatform::destroy(Dialog& dialog) {
    auto it = windows_.find(&dialog);
    if (it == windows_.end()) return;
    // The window leaves the activation stack and loses its timers before the dialog is detached.
    // Erasing the entry then destroys the TestWindow.
    windowGone(*it->second);
    killTimers(*it->second);
    dialog.detach();
    windows_.erase(it);
}

int TestPlatform::messageBox(Dialog* owner, const std::string& text, const std::string& caption,
                             MessageBoxButtons buttons) {
    boxes_.push_back({owner, text, caption, buttons});
    const MessageBoxRecord record = boxes_.back();
    // The box takes the keyboard: the active window's edit loses the focus as it opens,
    // and the window has it back when the box closes.
    TestWindow* active = activeWindow();
    if (active) active->deactivate();
    // Without a responder, an Ok-only box answers IDOK and every other button set answers IDNO.
    int answer = buttons == MessageBoxButtons::Ok ? IDOK : IDNO;
    if (!boxResponders_.empty()) {
        BoxResponder responder = std::move(boxResponders_.front());
        boxResponders_.pop_front();
        answer = responder(record);
    }
    // The window gets its focus back only if it is still on top after the responder has run.
    if (active && active == activeWindow()) active->activate();
    return answer;
}

std::optional<std::string> TestPlatform::browseForFolder(Dialog*, const std::string& title) {
    folderTitles_.push_back(title);
    // Answers come from folders_ in order. When the queue is empty the answer is nullopt, though
    // the title is still recorded.
    if (folders_.empty()) return std::nullopt;
    auto folder = std::move(folders_.front());
    folders_.pop_front();
    return folder;
}

std::optional<std::string> TestPlatform::createTempFile(const std::string& prefix) {
    // An empty tempFolder_ falls back to tempFolder().
    return makeTempFile(tempFolder_.empty() ? tempFolder() : tempFolder_, prefix);
}

std::unique_ptr<OutputFile> TestPlatform::createFile(const std::string& path, std::string& error) {
    return createReplacingFile(path, error);
}

void TestPlatform::answerNextBox(int answer) {
    // Wraps a fixed answer in a responder that ignores the box.
    answerNextBox([answer](const MessageBoxRecord&) { return answer; });
}

void TestPlatform::setTimer(TestWindow& window, unsigned id, unsigned period) {
    // Periods below kMinimumPeriod are raised to it, so 0 becomes 10.
    period = std::max(period, kMinimumPeriod);
    for (auto& t : timers_)
        if (t.window == &window && t.id == id) {
            t.period = period;
            t.due = now_ + period;
            // Every set takes a new generation, which lets advance() tell a timer that was reset
            // during its own handler.
            t.generation = ++generation_;
            return;
        }
    timers_.push_back({&window, id, period, now_ + period, ++generation_});
}

void TestPlatform::killTimer(TestWindow& window, unsigned id) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == &window && t.id == id; });
}

void TestPlatform::killTimers(TestWindow& window) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == &window; });
}

void TestPlatform::advance(std::uint64_t ms) {
    const std::uint64_t target = now_ + ms;
    for (;;) {
        // On each pass the loop fires the earliest due timer that is not past the target. Among
        // timers with equal due times, min_element picks the earliest in the list. With period 10
        // and due 10, advance(35) fires at 10, 20 and 30 and leaves now_ at 35.
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == timers_.end() || next->due > target) break;
        now_ = std::max(now_, next->due);
        // The next due time is set before the handler runs, so the handler may reset or kill the
        // timer. The window, id and generation are copied because the handler can reorder or
        // shrink timers_ and invalidate next.
        next->due = now_ + next->period;
        TestWindow* window = next->window;
        const unsigned id = next->id;
        const std::uint64_t generation = next->generation;
        window->dialog().handleTimer(id);
        // A handler that ran past its next tick gets one late tick, never a backlog.
        for (auto& t : timers_)
            if (t.window == window && t.id == id && t.generation == generation && t.due < now_)
                t.due = now_;
    }
    // The clock always ends at the target, even when no timer fired.
    now_ = std::max(now_, target);
}

std::optional<std::string> TestPlatform::chooseSaveFile(const std::string& title,
                                                        const std::string& typeLabel) {
    saveFileDialogs_.push_back({title, typeLabel});
    // Answers come from saveFiles_ in order, and an empty queue gives nullopt.
    if (saveFiles_.empty()) return std::nullopt;
    auto answer = std::move(saveFiles_.front());
    saveFiles_.pop_front();
    return answer;
}

std::tm TestPlatform::localTime() {
    // Adds whole seconds of the virtual clock to the start time, so now_ = 2500 ms adds 2 seconds.
    return utcCalendar(utcSeconds(localTimeAtStart_) + static_cast<std::int64_t>(now_ / 1000));
}

}  // namespace platform::test
