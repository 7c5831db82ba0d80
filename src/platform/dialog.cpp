/*
 * Implements Dialog's default steps and the routing from backend entry points to registered
 * handlers. A backend attaches a window, calls runInitDialog, whose default loads members through
 * DoDataExchange, and then forwards clicks, focus changes, keys and system commands. Handlers sit
 * in maps keyed by the first ID of their range and are found by route; OK saves the data before
 * EndDialog records the result and tells the window to close.
 */
#include "platform/dialog.h"

#include "platform/null_window.h"

namespace platform {

void DataExchange::radio(int firstId, int& value) {
    // The group comes from the template, so a firstId that is not a radio button gives an empty
    // group: saving then yields -1 and loading changes nothing.
    const std::vector<int> group = template_.radioGroup(firstId);
    if (saving_) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (window_.isChecked(group[i])) {
                value = static_cast<int>(i);
                break;
            }
        return;
    }
    // Buttons already in the wanted state are left alone, so an exchange that changes
    // nothing repaints nothing.
    for (std::size_t i = 0; i < group.size(); ++i) {
        const bool wanted = static_cast<int>(i) == value;
        if (window_.isChecked(group[i]) != wanted) window_.setChecked(group[i], wanted);
    }
}

Dialog::Dialog(Platform& platform, const DialogTemplate& dialogTemplate)
    : platform_(platform), template_(dialogTemplate) {}

// A window still attached at destruction is handed back to the platform to destroy.
Dialog::~Dialog() {
    if (window_) platform_.destroy(*this);
}

Window& Dialog::ui() const {
    // One NullWindow is shared by every dialog, for calls made while no window exists.
    static NullWindow none;
    return window_ ? *window_ : none;
}

void Dialog::attach(Window* window) {
    window_ = window;
    // Clears ended_ so a dialog that was ended before can run again.
    ended_ = false;
}

void Dialog::detach() {
    window_ = nullptr;
}

bool Dialog::UpdateData(bool saveAndValidate) {
    // Without a window nothing is exchanged and false comes back, so OnOK does not end the dialog.
    if (!window_) return false;
    DataExchange exchange(*window_, template_, saveAndValidate);
    DoDataExchange(exchange);
    return true;
}

void Dialog::EndDialog(int result) {
    // Recorded even without a window, so result() holds the value afterwards.
    ended_ = true;
    result_ = result;
    if (window_) window_->endDialog(result);
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::OnOK() {
    if (UpdateData(true)) EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void Dialog::OnSysCommand(unsigned command) {
    // Default processing: of the window commands only Close reaches the dialog, as Cancel.
    if ((command & 0xFFF0u) == kScClose) OnCancel();
}

void Dialog::add(Map& map, int first, int last, Handler handler) {
    // A range with the same first ID replaces the earlier one; overlapping ranges are not checked.
    map[first] = Range{last, std::move(handler)};
}

bool Dialog::route(const Map& map, int id) {
    // upper_bound finds the first range starting after id, so the entry before it is the last
    // starting at or before id; with ranges 100–105 and 200–200, id 103 routes to the first, and
    // 150 finds it but fails the bound test below.
    auto it = map.upper_bound(id);
    if (it == map.begin()) return false;
    --it;
    if (id > it->second.last) return false;
    // Copied: the handler may replace the map entry while it runs.
    Handler handler = it->second.handler;
    handler(id);
    return true;
}

void Dialog::handleClicked(int id) {
    if (route(clicked_, id)) return;
    // OK and Cancel fall back to OnOK and OnCancel only when no handler range covers them.
    if (id == IDOK) OnOK();
    if (id == IDCANCEL) OnCancel();
}

void Dialog::handleKillFocus(int id) {
    route(killFocus_, id);
}

void Dialog::handleCloseUp(int id) {
    route(closeUp_, id);
}

void Dialog::handleReleased(int id) {
    route(released_, id);
}

void Dialog::handleItemChanged(int id, int row, unsigned oldState) {
    auto it = itemChanged_.upper_bound(id);
    if (it == itemChanged_.begin()) return;
    --it;
    if (id > it->second.last) return;
    ItemHandler handler = it->second.handler;  // copied: it may replace the entry
    handler(id, row, oldState);
}

bool Dialog::handleKeyDown(const KeyMessage& key) {
    if (PreTranslateMessage(key)) return true;
    if (key.virtualKey == kVkEscape) {
        handleClicked(IDCANCEL);
        return true;
    }
    if (key.virtualKey != kVkReturn) return false;
    // Enter clicks the focused push button; otherwise the default button, or IDOK when the
    // template has none.
    const ControlTemplate* focused = template_.control(key.focusId);
    if (focused && focused->kind == ControlKind::PushButton) {
        handleClicked(focused->id);
        return true;
    }
    int defaultId = IDOK;
    for (const auto& c : template_.controls)
        if (c.kind == ControlKind::DefaultPushButton) defaultId = c.id;
    handleClicked(defaultId);
    return true;
}

}  // namespace platform
