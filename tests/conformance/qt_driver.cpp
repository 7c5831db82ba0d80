/*
 * Carries out the suite's user actions on the Qt backend, in the same form the conformance Driver
 * gives them on every backend. Each action finds the control's widget through the QtPlatform
 * window of the dialog. It then sends synthetic mouse and key events with QTest or sendEvent, and
 * processes events where results arrive queued. Message boxes, file dialogs and modal dialogs are
 * answered by a 5 ms timer that polls the active modal widget, so each whenX call must come before
 * the action that opens its modal. main points XDG_CONFIG_HOME at a fresh temporary folder and
 * checks, after all tests, that nothing was written there.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "conformance/driver.h"
#include "platform/navigation.h"
#include "platform/posix/posix_module_loader.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_grid.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"

namespace conformance {
namespace {

using platform::qt::QtWindow;

// Delivers the event directly to the widget with both local and global positions; a move reports
// no button as the cause while `held` keeps the left button pressed, which a drag needs.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

class QtDriver final : public Driver {
  public:
    platform::Platform& platform() override { return platform_; }

    // ASSERT_TRUE only returns from this method, so a window that never becomes active fails the
    // test but the caller still continues.
    void open(platform::Dialog& d) override {
        platform_.create(d);
        QtWindow* window = platform_.windowOf(d);
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void click(platform::Dialog& d, int id) override {
        QTest::mouseClick(control(d, id), Qt::LeftButton);
    }
    void typeInto(platform::Dialog& d, int id, const std::string& text) override {
        clickInto(d, id);
        // Ctrl+A selects the existing text so the typed text replaces it rather than adding to it.
        QTest::keyClick(control(d, id), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(control(d, id), QString::fromStdString(text));
    }
    void clickInto(platform::Dialog& d, int id) override {
        QWidget* w = control(d, id);
        // A QPlainTextEdit receives mouse input on its viewport, so the click goes there.
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) w = m->viewport();
        QTest::mouseClick(w, Qt::LeftButton);
    }
    void pressKey(platform::Dialog& d, int key, bool shift) override {
        // Keys go to whatever has the keyboard focus, falling back to the dialog's window when
        // nothing has it.
        QWidget* target = QApplication::focusWidget();
        if (!target) target = platform_.windowOf(d);
        const std::map<int, Qt::Key> keys = {
            {platform::kVkReturn, Qt::Key_Return},
            {platform::kVkEscape, Qt::Key_Escape},
            {platform::kVkTab, shift ? Qt::Key_Backtab : Qt::Key_Tab},
            {platform::kVkLeft, Qt::Key_Left},
            {platform::kVkUp, Qt::Key_Up},
            {platform::kVkRight, Qt::Key_Right},
            {platform::kVkDown, Qt::Key_Down}};
        // keys.at throws std::out_of_range for a key outside the map; `shift` adds the Shift
        // modifier to any key, not only to Tab.
        QTest::keyClick(target, keys.at(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    }
    void switchAwayAndBack(platform::Dialog& d) override {
        // A throwaway top-level window takes the activation to stand for another application; it
        // is destroyed when the method returns.
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another application"));
        other.show();
        other.activateWindow();
        QApplication::setActiveWindow(&other);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        QtWindow* window = platform_.windowOf(d);
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void pressCloseBox(platform::Dialog& d) override { platform_.windowOf(d)->close(); }
    void paste(platform::Dialog& d, int id, Clipboard holds, const std::string& text,
               bool shiftInsert) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (holds == Clipboard::Nothing) {
            clipboard->clear();
        } else if (holds == Clipboard::AnImage) {
            // A 4 by 4 image gives the clipboard content that is not text.
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::red);
            clipboard->setImage(image);
        } else {
            clipboard->setText(QString::fromStdString(text));
        }
        clickInto(d, id);
        QWidget* edit = control(d, id);
        // Ctrl+End puts the caret at the end of the text before the paste.
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        if (shiftInsert)
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        else
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    void dragTrackbarToBottom(platform::Dialog& d, int id) override {
        auto* bar = static_cast<platform::qt::Trackbar*>(control(d, id));
        const QPoint from = bar->thumbRect().center();
        // The target lies 20 pixels below the bar's bottom edge, so the value goes past the end;
        // e.g. a thumb centred at (10,12) on a bar 30 high moves through (10,31) to (10,50).
        const QPoint to(from.x(), bar->height() + 20);
        sendMouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
        sendMouse(bar, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        sendMouse(bar, QEvent::MouseMove, to, Qt::LeftButton);
        sendMouse(bar, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void clickTrackbarGrooveBelowThumb(platform::Dialog& d, int id) override {
        auto* bar = static_cast<platform::qt::Trackbar*>(control(d, id));
        // Clicks in the thumb's column, 4 pixels above the bar's bottom edge.
        const QPoint at(bar->thumbRect().center().x(), bar->height() - 4);
        sendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
        sendMouse(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    void clickCell(platform::Dialog& d, int id, int row, int column) override {
        auto* grid = dynamic_cast<platform::qt::Grid*>(control(d, id));
        ASSERT_NE(grid, nullptr);
        const QModelIndex index = grid->model()->index(row, column);
        // Scrolling first keeps the cell on screen, so its visualRect lies inside the viewport and
        // the click reaches it.
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(index).center());
    }
    void editCell(platform::Dialog& d, int id, int row, int column, const std::string& text,
                  EditEnd end) override {
        QWidget* editor = openEditor(d, id, row, column);
        if (editor) typeAndEnd(editor, text, end);
    }
    std::optional<platform::GridCell> openCellEditor(platform::Dialog& d, int id) override {
        auto* grid = static_cast<platform::qt::Grid*>(control(d, id));
        // A cell is reported only while the grid is editing; its position is the grid's current
        // row and column.
        if (!grid->editing()) return std::nullopt;
        return platform::GridCell{grid->currentRow(), grid->currentColumn()};
    }
    void typeInOpenCellEditor(platform::Dialog& d, int id, const std::string& text,
                              EditEnd end) override {
        // The focused widget is taken to be the open editor.
        if (openCellEditor(d, id)) typeAndEnd(QApplication::focusWidget(), text, end);
    }
    bool openCellEditorFitsItsRow(platform::Dialog& d, int id) override {
        auto* grid = static_cast<platform::qt::Grid*>(control(d, id));
        QWidget* editor = grid->editing() ? grid->indexWidget(grid->currentIndex()) : nullptr;
        if (!editor) editor = QApplication::focusWidget();
        // The focused widget may sit inside the editor (a line edit inside a combo), so the walk
        // climbs to the viewport's direct child, whose geometry is in the same coordinates as
        // visualRect.
        while (editor && editor->parentWidget() != grid->viewport())
            editor = editor->parentWidget();
        if (!editor) return false;
        const QRect cell = grid->visualRect(grid->currentIndex());
        // Only the vertical extent is compared: the editor must start at or below the cell's top
        // and end at or above its bottom.
        return editor->geometry().top() >= cell.top() &&
               editor->geometry().bottom() <= cell.bottom();
    }
    void pickCellItem(platform::Dialog& d, int id, int row, int column, int item) override {
        QWidget* editor = openEditor(d, id, row, column);
        auto* combo = qobject_cast<QComboBox*>(editor);
        // An editable combo hands the focus to its inner line edit, so the parent is checked for
        // the combo too.
        if (!combo && editor) combo = qobject_cast<QComboBox*>(editor->parentWidget());
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(item);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void pickComboItem(platform::Dialog& d, int id, int item) override {
        auto* combo = qobject_cast<QComboBox*>(control(d, id));
        ASSERT_NE(combo, nullptr);
        // Opens the list, moves its current item and presses Return in it, which picks the item
        // and closes the list as a user would.
        combo->showPopup();
        QCoreApplication::processEvents();
        QAbstractItemView* list = combo->view();
        list->setCurrentIndex(combo->model()->index(item, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void pressDownInClosedCombo(platform::Dialog& d, int id) override {
        QWidget* combo = control(d, id);
        // Focus is set without a click, since a click would open the list.
        combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(combo, Qt::Key_Down);
    }
    bool standInDesktopOpener(int exitStatus, const std::string& go,
                              const std::string& seen) override {
        const std::string folder = std::filesystem::path(go).parent_path().string();
        // The script is named xdg-open, written beside `go` and found first because that folder is
        // put at the front of PATH; it polls every 0.01 s up to 1000 times, about 10 seconds, then
        // writes its first argument to `seen` without a newline.
        const std::string script = folder + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "i=0\n"
                              << "while [ ! -e '" << go << "' ] && [ $i -lt 1000 ]; do\n"
                              << "  sleep 0.01; i=$((i + 1))\n"
                              << "done\n"
                              << "printf '%s' \"$1\" > '" << seen << "'\n"
                              << "exit " << exitStatus << "\n";
        // owner_all gives the owner read, write and execute, so the shell can run the script.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (folder + ":" + (path ? path : "")).c_str(), 1);
        return true;
    }
    void whenSaveFileDialogOpens(const std::string& path) override {
        whenModal([this, path](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            if (!chooser) return false;
            seen_ = {chooser->windowTitle().toStdString(),
                     {},
                     !chooser->testOption(QFileDialog::DontConfirmOverwrite)};
            for (const QString& type : chooser->nameFilters())
                seen_.types.push_back(type.toStdString());
            // The user goes to the folder and types the name: selectFile would leave the name
            // field as it is once the field has the focus.
            const QFileInfo chosen(QString::fromStdString(path));
            chooser->setDirectory(chosen.absolutePath());
            if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(chosen.fileName());
            else
                chooser->selectFile(chosen.absoluteFilePath());
            static_cast<QDialog*>(chooser)->accept();  // as the Save button does
            return true;
        });
    }
    SaveFileDialogSeen lastSaveFileDialog() override { return seen_; }
    void runUntil(const std::function<bool()>& done) override {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10000) QTest::qWait(5);
        ASSERT_TRUE(done());
    }
    void processPending() override { QCoreApplication::processEvents(); }
    void whenBoxOpens(std::function<bool()> closeWhen, int answer) override {
        whenModal([closeWhen, answer](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // Returning false leaves the timer running, so the box stays open until `closeWhen`
            // holds.
            if (!box || !closeWhen()) return false;
            // IDYES and IDNO map to Yes and No; any other answer is taken as Ok.
            const auto button = answer == platform::IDYES  ? QMessageBox::Yes
                                : answer == platform::IDNO ? QMessageBox::No
                                                           : QMessageBox::Ok;
            // When the button is missing, the expectation fails and the watcher still stops,
            // leaving the box open.
            EXPECT_NE(box->button(button), nullptr) << "the box has no such button";
            if (box->button(button)) box->button(button)->click();
            return true;
        });
    }
    void whenDialogOpens(std::function<bool()> closeWhen) override {
        whenModal([closeWhen](QWidget* modal) {
            // Only a modal QtWindow counts; Escape in it stands for the user cancelling.
            if (!dynamic_cast<QtWindow*>(modal) || !closeWhen()) return false;
            QTest::keyClick(modal, Qt::Key_Escape);
            return true;
        });
    }

    bool boxIsAboveEveryWindow() override {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return false;
        // The box counts as below only when another visible top-level window stays on top and the
        // box itself does not.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != box && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint) &&
                !(box->windowFlags() & Qt::WindowStaysOnTopHint))
                return false;
        return true;
    }
    bool wrapsLongLines(platform::Dialog& d, int id) override {
        auto* edit = qobject_cast<QPlainTextEdit*>(control(d, id));
        if (!edit) return false;
        // Replaces the edit's contents with one 400-character line; after layout, wrapping is on
        // or there is no horizontal scroll range.
        edit->setPlainText(QString(400, QLatin1Char('x')));
        QCoreApplication::processEvents();
        return edit->lineWrapMode() != QPlainTextEdit::NoWrap ||
               edit->horizontalScrollBar()->maximum() == 0;
    }
    bool busyCursorShown() override {
        const QCursor* cursor = QApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::WaitCursor;
    }
    int fontCellHeight(platform::Dialog& d, int id) override {
        return QFontMetrics(control(d, id)->font()).height();
    }

  private:
    // Clicks the cell and, when the click did not open its editor, presses F2; the widget
    // that then has the keyboard (nothing for a read-only cell).
    void typeAndEnd(QWidget* editor, const std::string& text, EditEnd end) {
        // LeftOpen sends no ending key, so the editor stays open with the typed text.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QString::fromStdString(text));
        if (end == EditEnd::Enter) QTest::keyClick(editor, Qt::Key_Return);
        if (end == EditEnd::Escape) QTest::keyClick(editor, Qt::Key_Escape);
        if (end == EditEnd::Tab) QTest::keyClick(editor, Qt::Key_Tab);
        if (end == EditEnd::ShiftTab) QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
        QCoreApplication::processEvents();  // the editor gives its text back queued
    }
    QWidget* openEditor(platform::Dialog& d, int id, int row, int column) {
        clickCell(d, id, row, column);
        auto* grid = static_cast<platform::qt::Grid*>(control(d, id));
        // F2 is the fallback when the click itself did not start an edit; nullptr comes back when
        // neither opened one.
        if (!grid->editing()) QTest::keyClick(grid, Qt::Key_F2);
        if (!grid->editing()) return nullptr;
        return QApplication::focusWidget();
    }
    QWidget* control(platform::Dialog& d, int id) {
        QWidget* w = platform_.windowOf(d)->control(id);
        // A missing control records a non-fatal failure and still returns null to the caller.
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // Watches for a modal window until `act` has dealt with it.
    void whenModal(std::function<bool(QWidget*)> act) {
        // Parented to the application object so the timer outlives this call; it fires only while
        // an event loop runs, such as qWait in runUntil or the modal's own loop.
        auto* watch = new QTimer(QApplication::instance());
        QObject::connect(watch, &QTimer::timeout, [watch, act] {
            QWidget* modal = QApplication::activeModalWidget();
            // Each tick hands the current modal to `act`; only a true result stops the timer and
            // schedules its deletion.
            if (modal && act(modal)) {
                watch->stop();
                watch->deleteLater();
            }
        });
        watch->start(5);
    }

    SaveFileDialogSeen seen_;
    // loader_ is declared before platform_ because members are built in declaration order and
    // platform_ is built from loader_.
    platform::posix::PosixModuleLoader loader_{std::vector<std::string>{}};
    platform::qt::QtPlatform platform_{loader_};
};

}  // namespace

std::unique_ptr<Driver> makeDriver() {
    return std::make_unique<QtDriver>();
}

}  // namespace conformance

namespace {

// The program keeps no state between runs: after every file dialog of the suite, the user's
// configuration folder is still empty.
class NothingKeptBetweenRuns : public ::testing::Environment {
  public:
    explicit NothingKeptBetweenRuns(std::string folder) : folder_(std::move(folder)) {}
    // Runs once after all tests: every entry found under the folder is reported as a failure, then
    // the folder is removed.
    void TearDown() override {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
            ADD_FAILURE() << "written into the user's configuration: " << entry.path();
        std::filesystem::remove_all(folder_);
    }

  private:
    std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp fills in the XXXXXX in place and creates the folder; exit status 2 means it could
    // not.
    char folder[] = "/tmp/zq-conformance-config-XXXXXX";
    if (!::mkdtemp(folder)) return 2;
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    // XDG_CONFIG_HOME is set before QApplication exists, so Qt and the program both see the
    // temporary folder as the user's configuration.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new NothingKeptBetweenRuns(folder));
    return RUN_ALL_TESTS();
}
