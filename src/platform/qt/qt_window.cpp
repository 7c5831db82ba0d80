/*
 * Turns a dialog's template into Qt widgets and carries reads, writes and events between them and
 * the dialog. The constructor builds one widget per control template, sized from dialog units
 * through `base_` (taken from the dialog's font), files those with an id in `controls_` under that
 * id, chains their tab order and installs this window as their event filter. Each setter and
 * getter looks the control up by id and acts according to the widget type it finds, doing nothing,
 * or returning an empty or false value, for an unknown id or the wrong type. Keys, focus loss,
 * clicks, timers and closing are passed on to the dialog's handlers. The handlers that check
 * `dialogGone_` stop passing them on once `forgetDialog` has run.
 */
#include "platform/qt/qt_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "platform/dialog_units.h"
#include "platform/navigation.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_grid.h"
#include "platform/qt/qt_platform.h"

namespace platform::qt {

namespace {

// The byte count is passed, so the whole string is converted from UTF-8, not only the part before
// a first zero byte.
QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}
std::string ss(const QString& s) {
    return s.toUtf8().toStdString();
}

// What a static control shows for its text: '&' marks a mnemonic unless the control has the
// no-prefix style, and "&&" is a literal '&'.
QString staticCaption(const std::string& text, bool noPrefix) {
    // With no-prefix the text is shown as given; otherwise a lone '&' is dropped and "&&" becomes
    // one '&': "A&&B &Close" shows as "A&B Close", and a trailing lone '&' disappears.
    QString t = qs(text);
    if (noPrefix) return t;
    QString shown;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == '&') {
            if (i + 1 < t.size() && t[i + 1] == '&') shown += '&', ++i;
            continue;
        }
        shown += t[i];
    }
    return shown;
}

// Maps Qt's key codes to the dialog's virtual-key codes; any other key below 0x80 passes as its Qt
// code, and anything else gives 0, which handleKey treats as a key the dialog does not see.
int virtualKeyOf(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kVkReturn;
        case Qt::Key_Escape:
            return kVkEscape;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return kVkTab;
        case Qt::Key_Left:
            return kVkLeft;
        case Qt::Key_Up:
            return kVkUp;
        case Qt::Key_Right:
            return kVkRight;
        case Qt::Key_Down:
            return kVkDown;
        default:
            return e->key() < 0x80 ? e->key() : 0;
    }
}

}  // namespace

// The whole window, every control included, is built here, before the dialog's own initialisation
// can reach any control by id.
QtWindow::QtWindow(QtPlatform& platform, Dialog& dialog, QWidget* parent)
    : QDialog(parent), platform_(platform), dialog_(dialog), systemMenu_(this) {
    build();
}

// Stops every timer before the window and its timers are destroyed, so no tick reaches the dialog
// during teardown.
QtWindow::~QtWindow() {
    stopTimers();
}

void QtWindow::stopTimers() {
    for (auto& [id, timer] : timers_) timer->stop();
}

void QtWindow::build() {
    const DialogTemplate& t = dialog_.dialogTemplate();
    setWindowTitle(qs(t.caption));
    // CustomizeWindowHint with only the title hint gives a title bar without Qt's default buttons;
    // the close button comes only with the system-menu style.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t.windowStyles & kSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.windowStyles & kTopMost) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);

    // "MS Shell Dlg" stands for the desktop's own dialog font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(t.fontPointSize);
    QDialog::setFont(font);
    const QFontMetrics metrics(font);
    // `base_` is the dialog unit base: the average advance of the 52 Latin letters and the font's
    // line height, and every rectangle below is converted through it.
    base_ = {averageCharWidth(metrics.horizontalAdvance(
                 QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))),
             metrics.height()};
    const DialogRect client = toPixels({0, 0, t.width, t.height}, base_);
    // The client size is fixed: the layout is absolute, so the window cannot be resized.
    setFixedSize(client.width, client.height);

    QWidget* previous = nullptr;
    for (const auto& c : t.controls) {
        QWidget* w = makeControl(c);
        const DialogRect r = toPixels(c.rect, base_);
        // A drop-down ignores the template's height and keeps the height Qt's style asks for;
        // every other control takes the template rectangle as converted.
        if (c.kind == ControlKind::DropDownList || c.kind == ControlKind::DropDownCombo)
            w->setGeometry(r.x, r.y, r.width, w->sizeHint().height());
        else
            w->setGeometry(r.x, r.y, r.width, r.height);
        if (c.styles & kHidden) w->hide();
        if (c.styles & kDisabled) w->setEnabled(false);
        // Only controls with a non-negative id can be found by control(); the others are named
        // "static_<index>" in makeControl.
        if (c.id >= 0) {
            w->setObjectName(QString::number(c.id));
            controls_[c.id] = w;
        }
        // Installing the filter is what makes key presses and focus losses inside each control
        // reach eventFilter.
        w->installEventFilter(this);
        // Tab order follows the template's order, skipping widgets that take no focus at all.
        if (w->focusPolicy() != Qt::NoFocus) {
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    // Frames and labels lie beneath the controls they surround.
    for (const auto& c : t.controls)
        if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::StaticText ||
            c.kind == ControlKind::StaticIcon)
            if (auto* w = findChild<QWidget*>(QString("static_%1").arg(&c - t.controls.data())))
                w->lower();

    // The menu's Close goes through the dialog's system command, the same path as the close box in
    // closeEvent.
    systemMenu_.addAction(tr("&Close"), this, [this] { dialog_.handleSysCommand(kScClose); });
}

// `c` must be an element of the dialog template's own control vector: its position there gives the
// index used in the "static_<index>" name.
QWidget* QtWindow::makeControl(const ControlTemplate& c) {
    const int id = c.id;
    const auto index = &c - dialog_.dialogTemplate().controls.data();
    QWidget* w = nullptr;
    switch (c.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
        case ControlKind::Toggle: {
            auto* b = new QPushButton(qs(c.caption), this);
            // No button becomes the default just by taking the focus; only a DefaultPushButton is
            // the default.
            b->setAutoDefault(false);
            b->setDefault(c.kind == ControlKind::DefaultPushButton);
            b->setCheckable(c.kind == ControlKind::Toggle);
            connect(b, &QPushButton::clicked, this, [this, id] { dialog_.handleClicked(id); });
            w = b;
            break;
        }
        case ControlKind::Radio: {
            auto* b = new RadioButton(qs(c.caption), this);
            // Qt's own exclusivity is off: the click handler unchecks the other members of the
            // template's radio group itself, before the dialog hears of the click.
            b->setAutoExclusive(false);
            connect(b, &QRadioButton::clicked, this, [this, id] {
                for (int member : dialog_.dialogTemplate().radioGroup(id))
                    if (member != id) setChecked(member, false);
                dialog_.handleClicked(id);
            });
            w = b;
            break;
        }
        case ControlKind::Edit: {
            auto* e = new QLineEdit(this);
            e->setAlignment(c.styles & kCentred ? Qt::AlignCenter
                                                : Qt::AlignLeft | Qt::AlignVCenter);
            e->setReadOnly(c.styles & kReadOnly);
            e->setText(qs(c.caption));
            w = e;
            break;
        }
        case ControlKind::MultiLineEdit: {
            auto* e = new MultiLineEdit(this);
            e->setVerticalScrollBarPolicy(c.styles & kVScroll ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAsNeeded);
            e->setReadOnly(c.styles & kReadOnly);
            // A multi-line edit wraps its lines unless it scrolls horizontally.
            e->setLineWrapMode(c.styles & kAutoHScroll ? QPlainTextEdit::NoWrap
                                                       : QPlainTextEdit::WidgetWidth);
            // Tab moves the focus out of the multi-line edit instead of typing a tab character.
            e->setTabChangesFocus(true);
            w = e;
            break;
        }
        case ControlKind::DropDownList:
            w = new QComboBox(this);
            break;
        case ControlKind::DropDownCombo:
            // The close-up callback checks `dialogGone_`, as it may fire after destroy has
            // detached the dialog.
            w = new DropDownCombo(this, [this, id] {
                if (!dialogGone_) dialog_.handleCloseUp(id);
            });
            break;
        case ControlKind::Trackbar: {
            auto* s = new Trackbar(this, [this, id] { dialog_.handleReleased(id); });
            // Range 0..100 with page step 20 until setTrackbarRange sets the dialog's own range.
            s->setRange(0, 100);
            s->setPageStep(20);
            w = s;
            break;
        }
        case ControlKind::Grid:
            w = new Grid(this, [this, id](int row, unsigned oldState) {
                if (!dialogGone_) dialog_.handleItemChanged(id, row, oldState);
            });
            break;
        case ControlKind::GroupBox:
            w = new QGroupBox(qs(c.caption), this);
            w->setFocusPolicy(Qt::NoFocus);
            break;
        case ControlKind::StaticText: {
            auto* l = new QLabel(staticCaption(c.caption, c.styles & kNoPrefix), this);
            Qt::Alignment a = c.styles & kRight     ? Qt::AlignRight
                              : c.styles & kCentred ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
            a |= c.styles & kVCentred ? Qt::AlignVCenter : Qt::AlignTop;
            l->setAlignment(a);
            l->setProperty("zqText", qs(c.caption));
            w = l;
            break;
        }
        case ControlKind::StaticIcon: {
            auto* l = new QLabel(this);
            if (c.icon) {
                const QImage image(reinterpret_cast<const uchar*>(c.icon->argb.data()),
                                   c.icon->width, c.icon->height, QImage::Format_ARGB32);
                l->setPixmap(QPixmap::fromImage(image.copy()));
            }
            w = l;
            break;
        }
    }
    // These names are what build looks up when it lowers frames and labels beneath the other
    // controls.
    if (c.id < 0) w->setObjectName(QString("static_%1").arg(index));
    // Frames, labels and icons let the mouse through to what lies beneath, as on Windows:
    // the DOOR LOCK label lies over the sliders.
    if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::StaticText ||
        c.kind == ControlKind::StaticIcon)
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An edit or trackbar without the tab-stop style can still be clicked into, but Tab does not
    // reach it.
    if (!(c.styles & kTabStop) && (c.kind == ControlKind::Edit || c.kind == ControlKind::Trackbar))
        w->setFocusPolicy(Qt::ClickFocus);
    return w;
}

// Returns nullptr for an unknown id; the callers' qobject_cast and dynamic_cast then give null
// too, so they do nothing.
QWidget* QtWindow::control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// The order of the casts matters: QAbstractButton covers push buttons, toggles and radios; a label
// keeps the raw text in "zqText" and shows the caption without its '&' marks.
void QtWindow::setText(int id, const std::string& text) {
    QWidget* w = control(id);
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(qs(text));
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(qs(text));
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        QString t = qs(text);
        // Multi-line text arrives with CRLF line ends and is stored with LF; text() turns it back,
        // so "a\r\nb" round-trips unchanged.
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m->setPlainText(t);
    } else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(qs(text));
    else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setProperty("zqText", qs(text));
        const ControlTemplate* c = dialog_.dialogTemplate().control(id);
        l->setText(staticCaption(text, c && (c->styles & kNoPrefix)));
    }
}

// Returns what setText was given: a label answers with its stored raw text, '&' marks included,
// not with the caption shown.
std::string QtWindow::text(int id) const {
    QWidget* w = control(id);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return ss(b->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return ss(e->text());
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        QString t = m->toPlainText();
        t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return ss(t);
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) return ss(g->title());
    if (auto* l = qobject_cast<QLabel*>(w)) return ss(l->property("zqText").toString());
    return {};
}

void QtWindow::setChecked(int id, bool checked) {
    if (auto* b = qobject_cast<QAbstractButton*>(control(id))) b->setChecked(checked);
}

bool QtWindow::isChecked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(control(id));
    return b && b->isChecked();
}

void QtWindow::setEnabled(int id, bool enabled) {
    if (QWidget* w = control(id)) w->setEnabled(enabled);
}

bool QtWindow::isEnabled(int id) const {
    QWidget* w = control(id);
    return w && w->isEnabled();
}

void QtWindow::setReadOnly(int id, bool readOnly) {
    if (auto* e = qobject_cast<QLineEdit*>(control(id))) e->setReadOnly(readOnly);
    if (auto* m = qobject_cast<QPlainTextEdit*>(control(id))) m->setReadOnly(readOnly);
}

bool QtWindow::isReadOnly(int id) const {
    if (auto* e = qobject_cast<QLineEdit*>(control(id))) return e->isReadOnly();
    if (auto* m = qobject_cast<QPlainTextEdit*>(control(id))) return m->isReadOnly();
    return false;
}

void QtWindow::setVisible(int id, bool visible) {
    if (QWidget* w = control(id)) w->setVisible(visible);
}

// isHidden reflects only an explicit hide, so a control of a window that is not yet shown still
// counts as visible.
bool QtWindow::isVisible(int id) const {
    QWidget* w = control(id);
    return w && !w->isHidden();
}

// A zero or negative height leaves the face at Qt's default size.
void QtWindow::setFont(int id, const FontSpec& spec) {
    QWidget* w = control(id);
    if (!w) return;
    QFont font(qs(spec.face));
    // A logical font's positive height is its character cell (ascent and descent), not the
    // em size Qt's pixel size sets: the largest size whose cell fits.
    if (spec.height > 0) {
        int pixels = spec.height;
        // E.g. if pixel size 16 gives a line height of 19, it tries 15, 14 and so on, stopping at
        // the first whose height is 16 or less, or at 1.
        font.setPixelSize(pixels);
        while (pixels > 1 && QFontMetrics(font).height() > spec.height) font.setPixelSize(--pixels);
    }
    w->setFont(font);
}

void QtWindow::setTrackbarRange(int id, int min, int max) {
    if (auto* s = qobject_cast<QSlider*>(control(id))) {
        s->setRange(min, max);
        // The page step is a fifth of the range: 0..255 gives 51, while 0..3 gives 0 and is raised
        // to 1.
        s->setPageStep(std::max(1, (max - min) / 5));
    }
}

void QtWindow::setTrackbarTicFrequency(int id, int frequency) {
    if (auto* s = qobject_cast<QSlider*>(control(id))) s->setTickInterval(frequency);
}

void QtWindow::setTrackbarPosition(int id, int position) {
    if (auto* s = qobject_cast<QSlider*>(control(id))) s->setValue(position);
}

TrackbarState QtWindow::trackbar(int id) const {
    auto* s = qobject_cast<QSlider*>(control(id));
    if (!s) return {};
    return {s->minimum(), s->maximum(), s->tickInterval(), s->value()};
}

void QtWindow::resetComboContent(int id) {
    if (auto* c = qobject_cast<QComboBox*>(control(id))) c->clear();
}

void QtWindow::addComboString(int id, const std::string& text) {
    auto* c = qobject_cast<QComboBox*>(control(id));
    if (!c) return;
    // Adding to an empty list must not select the entry, as a Windows list does not.
    const int selected = c->currentIndex();
    c->addItem(qs(text));
    c->setCurrentIndex(selected);
}

void QtWindow::setComboSelection(int id, int index) {
    auto* c = qobject_cast<QComboBox*>(control(id));
    // An index outside the list, -1 included, clears the selection.
    if (c) c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

int QtWindow::comboSelection(int id) const {
    auto* c = qobject_cast<QComboBox*>(control(id));
    return c ? c->currentIndex() : -1;
}

std::vector<std::string> QtWindow::comboStrings(int id) const {
    std::vector<std::string> strings;
    if (auto* c = qobject_cast<QComboBox*>(control(id)))
        for (int i = 0; i < c->count(); ++i) strings.push_back(ss(c->itemText(i)));
    return strings;
}

void QtWindow::insertGridColumn(int id, int column, const GridColumn& spec) {
    if (auto* g = dynamic_cast<Grid*>(control(id))) g->insertColumn(column, spec);
}

void QtWindow::insertGridRow(int id, int row) {
    if (auto* g = dynamic_cast<Grid*>(control(id))) g->insertRow(row);
}

int QtWindow::gridRowCount(int id) const {
    auto* g = dynamic_cast<Grid*>(control(id));
    return g ? g->rowCount() : 0;
}

void QtWindow::setGridLines(int id, bool shown) {
    if (auto* g = dynamic_cast<Grid*>(control(id))) g->setShowGrid(shown);
}

void QtWindow::setCellText(int id, int row, int column, const std::string& text) {
    if (auto* g = dynamic_cast<Grid*>(control(id))) g->setCellText(row, column, qs(text));
}

std::string QtWindow::cellText(int id, int row, int column) const {
    auto* g = dynamic_cast<Grid*>(control(id));
    return g ? ss(g->cellText(row, column)) : std::string();
}

void QtWindow::setFocus(int id) {
    if (QWidget* w = control(id)) w->setFocus(Qt::OtherFocusReason);
}

// Walks up from the focused widget, so a control's inner widget (an editable list's own edit, a
// grid's cell editor) counts as that control; -1 when none has the focus.
int QtWindow::focusedControl() const {
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
        for (const auto& [id, c] : controls_)
            if (c == w) return id;
    return -1;
}

void QtWindow::setTitle(const std::string& title) {
    setWindowTitle(qs(title));
}

std::string QtWindow::title() const {
    return ss(windowTitle());
}

void QtWindow::setIcon(const IconImage& icon) {
    const QImage image(reinterpret_cast<const uchar*>(icon.argb.data()), icon.width, icon.height,
                       QImage::Format_ARGB32);
    setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
}

bool QtWindow::hasSystemMenu() const {
    return (dialog_.dialogTemplate().windowStyles & kSystemMenu) != 0;
}

void QtWindow::appendSystemMenuItem(unsigned command, const std::string& text) {
    systemMenu_.addSeparator();
    systemMenu_.addAction(qs(text), this, [this, command] { dialog_.handleSysCommand(command); });
}

void QtWindow::addToolTip(int id, const std::string& text) {
    if (QWidget* w = control(id)) w->setToolTip(qs(text));
}

std::string QtWindow::toolTip(int id) const {
    QWidget* w = control(id);
    return w ? ss(w->toolTip()) : std::string();
}

// Setting an existing timer again keeps its connection and restarts it with the new period; the
// window owns every timer in `timers_`.
void QtWindow::setTimer(unsigned timerId, unsigned periodMs) {
    auto& timer = timers_[timerId];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        connect(timer.get(), &QTimer::timeout, this,
                [this, timerId] { dialog_.handleTimer(timerId); });
    }
    // A period below 10 ms, zero included, runs at 10 ms.
    timer->start(static_cast<int>(std::max(periodMs, 10u)));
}

void QtWindow::killTimer(unsigned timerId) {
    // Stopped, not deleted: the timer may be the one whose tick is being handled.
    if (auto it = timers_.find(timerId); it != timers_.end()) it->second->stop();
}

void QtWindow::showWindow(bool visible) {
    if (!visible) {
        hide();
        return;
    }
    show();
    // Painted at once: the caller may block the thread next, as a download does.
    repaint();
}

// Sets the result and closes the window, which ends the exec loop in runModal.
void QtWindow::endDialog(int result) {
    done(result);
}

// Starts the search from -1, before the first control, counting only controls that are enabled and
// not hidden.
void QtWindow::giveFocusToFirstTabStop() {
    const ControlStates states{[this](int id) {
                                   QWidget* w = control(id);
                                   return w && w->isEnabled() && !w->isHidden();
                               },
                               [this](int id) { return isChecked(id); }};
    const int first = nextTabStop(dialog_.dialogTemplate(), -1, true, states);
    if (first >= 0) control(first)->setFocus(Qt::TabFocusReason);
}

// Alt+Space opens the window menu; otherwise the dialog sees the key first, along with the focused
// control, and only keys it leaves without Ctrl or Alt go to tab and arrow navigation. True means
// the key is used up.
bool QtWindow::handleKey(QKeyEvent* event) {
    if (dialogGone_) return false;
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::AltModifier)) {
        systemMenu_.popup(mapToGlobal(QPoint(0, 0)));
        return true;
    }
    const int vk = virtualKeyOf(event);
    if (vk == 0) return false;
    if (dialog_.handleKeyDown({vk, focusedControl()})) return true;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    return navigate(vk,
                    event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier));
}

// Tab is always used up, even when no control is there to take the focus; arrows only move within
// a radio group, and anywhere else are left to the focused widget.
bool QtWindow::navigate(int virtualKey, bool backwards) {
    const DialogTemplate& t = dialog_.dialogTemplate();
    const ControlStates states{[this](int id) {
                                   QWidget* w = control(id);
                                   return w && w->isEnabled() && !w->isHidden();
                               },
                               [this](int id) { return isChecked(id); }};
    if (virtualKey == kVkTab) {
        const int next = nextTabStop(t, focusedControl(), !backwards, states);
        if (next >= 0)
            control(next)->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    const ControlTemplate* focused = t.control(focusedControl());
    if (!focused || focused->kind != ControlKind::Radio) return false;
    const bool forward = virtualKey == kVkDown || virtualKey == kVkRight;
    if (!forward && virtualKey != kVkUp && virtualKey != kVkLeft) return false;
    const int next = nextInRadioGroup(t, focused->id, forward, states);
    // At the end of the group the arrow is still used up, so it does nothing.
    if (next < 0) return true;
    auto* button = qobject_cast<QAbstractButton*>(control(next));
    button->setFocus(Qt::TabFocusReason);
    button->click();  // checks it and delivers its click, as the mouse does
    return true;
}

// When the dialog is gone, Qt's own focus chain is used, since navigate reads the dialog's
// template.
bool QtWindow::focusNextPrevChild(bool next) {
    // Widgets that hand Tab on (an editable list's own edit) come here: the dialog's order.
    if (dialogGone_) return QDialog::focusNextPrevChild(next);
    return navigate(kVkTab, !next);
}

void QtWindow::forgetDialog() {
    dialogGone_ = true;
}

// Key presses from the controls go to handleKey; a grid that is editing only has Enter and Escape
// swallowed, and all its other keys reach it untouched.
bool QtWindow::eventFilter(QObject* watched, QEvent* event) {
    if (dialogGone_) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter and Escape in a grid's cell editor end the edit, not the dialog: they come
        // up from the editor while the grid still edits.
        if (auto* grid = dynamic_cast<Grid*>(watched); grid && grid->editing()) {
            const int k = key->key();
            return k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape;
        }
        return handleKey(key);
    }
    // Only line edits and multi-line edits report losing the focus to the dialog.
    if (event->type() == QEvent::FocusOut &&
        (qobject_cast<QLineEdit*>(watched) || qobject_cast<QPlainTextEdit*>(watched))) {
        // The focus leaves the edit when it moves to another control, when the window
        // deactivates (another application, a message box) but not for a popup menu, and
        // no longer matters once the dialog has ended.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && !dialog_.ended())
            for (const auto& [id, w] : controls_)
                if (w == watched) {
                    dialog_.handleKillFocus(id);
                    break;
                }
    }
    return QDialog::eventFilter(watched, event);
}

void QtWindow::keyPressEvent(QKeyEvent* event) {
    if (dialogGone_) return QDialog::keyPressEvent(event);
    if (!handleKey(event)) QDialog::keyPressEvent(event);
}

void QtWindow::closeEvent(QCloseEvent* event) {
    // The close box and Alt+F4 are the window menu's Close, decided by the dialog.
    event->ignore();
    if (!dialogGone_) dialog_.handleSysCommand(kScClose);
}

// Escape reaches here through QDialog: it is the dialog's Cancel click, not a close of the window.
void QtWindow::reject() {
    if (!dialogGone_) dialog_.handleClicked(IDCANCEL);
}

// A right click not taken by a child opens the window menu where the mouse is, whether or not the
// template has the system-menu style.
void QtWindow::contextMenuEvent(QContextMenuEvent* event) {
    systemMenu_.popup(event->globalPos());
}

}  // namespace platform::qt
