#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/posix/posix_module_loader.h"
#include "platform/qt/first_paint_report.h"
#include "platform/qt/qt_window.h"

namespace platform::qt {

QtPlatform::QtPlatform(ModuleLoader& loader) : loader_(loader) {
    // Qt takes the desktop's locale for the C library too; numbers and dates that the
    // application formats and reads keep the C library's own conventions ("0.93", "Mar").
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    // Qt's file dialogs keep the folders they visited in the user's settings
    // (QtProject.conf), and no switch turns that off. The program keeps no state between
    // runs: the user settings are pointed where nothing can be created, so reading finds
    // nothing and writing fails quietly.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

QtPlatform::~QtPlatform() {
    for (auto& [dialog, window] : windows_) {
        const_cast<Dialog*>(dialog)->detach();
        delete window;
    }
}

QtWindow* QtPlatform::windowOf(const Dialog& dialog) const {
    auto it = windows_.find(&dialog);
    return it == windows_.end() ? nullptr : it->second;
}

QtWindow* QtPlatform::open(Dialog& dialog, QWidget* parent) {
    auto* window = new QtWindow(*this, dialog, parent);
    windows_[&dialog] = window;
    dialog.attach(window);
    if (dialog.runInitDialog() && windowOf(dialog)) window->giveFocusToFirstTabStop();
    return window;
}

int QtPlatform::runModal(Dialog& dialog) {
    // A modal window belongs to the one modal before it, as its owner.
    QtWindow* window = open(dialog, modalStack_.empty() ? nullptr : modalStack_.back());
    if (!dialog.ended()) {
        modalStack_.push_back(window);
        window->exec();
        modalStack_.pop_back();
    }
    const int result = dialog.result();
    destroy(dialog);
    return result;
}

void QtPlatform::create(Dialog& dialog, Dialog* parent) {
    QtWindow* window = open(dialog, parent ? windowOf(*parent) : nullptr);
    if (!dialog.ended() && (dialog.dialogTemplate().windowStyles & kVisible))
        window->showWindow(true);
}

void QtPlatform::destroy(Dialog& dialog) {
    auto it = windows_.find(&dialog);
    if (it == windows_.end()) return;
    QtWindow* window = it->second;
    windows_.erase(it);
    dialog.detach();
    // Deleted later: destroy may come from inside one of the window's own handlers. Until
    // then nothing may reach the dialog, which may be gone by then.
    window->forgetDialog();
    window->stopTimers();
    window->hide();
    window->deleteLater();
}

int QtPlatform::messageBox(Dialog* owner, const std::string& text, const std::string& caption,
                           MessageBoxButtons buttons) {
    QWidget* parent = owner ? windowOf(*owner) : nullptr;
    QMessageBox box(
        QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
        buttons == MessageBoxButtons::Ok ? QMessageBox::Ok : QMessageBox::Yes | QMessageBox::No,
        parent);
    // Above every window of the program, an always-on-top notice included.
    for (const auto& [dialog, window] : windows_)
        if ((dialog->dialogTemplate().windowStyles & kTopMost) && window->windowShown())
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The window that had the keyboard has it back when the box closes, as its owner does on
    // Windows, with the focus on the control that had it.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const int answer = box.exec();
    if (active && active->isVisible()) {
        active->activateWindow();
        QApplication::setActiveWindow(active);
    }
    if (buttons == MessageBoxButtons::Ok) return IDOK;
    return answer == QMessageBox::Yes ? IDYES : IDNO;
}

void QtPlatform::sleep(unsigned ms) {
    QThread::msleep(ms);
}

std::optional<std::string> QtPlatform::browseForFolder(Dialog* owner, const std::string& title) {
    const QString folder = QFileDialog::getExistingDirectory(owner ? windowOf(*owner) : nullptr,
                                                             QString::fromStdString(title));
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

std::optional<std::string> QtPlatform::createTempFile(const std::string& prefix) {
    return makeTempFile(QDir::tempPath().toStdString(), prefix);
}

std::unique_ptr<OutputFile> QtPlatform::createFile(const std::string& path, std::string& error) {
    return createReplacingFile(path, error);
}

void QtPlatform::openWithDesktop(Dialog& owner, const std::string& path,
                                 std::function<void(bool opened)> told) {
    // The desktop's opener, as Qt's own desktop services start it, but waited for: xdg-open
    // ends with a status of its own when no program takes the kind ("no method available").
    // Not owned by the panel: at Exit one still running is left to end by itself, as killing
    // it could take the program it started with it.
    auto* opener = new QProcess;
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    const QPointer<QtWindow> window = windowOf(owner);
    auto answered = std::make_shared<bool>(false);
    const auto answer = [opener, window, answered, told = std::move(told)](bool opened) {
        if (*answered) return;
        *answered = true;
        opener->deleteLater();
        if (window && window->hasDialog()) told(opened);
    };
    QObject::connect(opener, &QProcess::finished, opener,
                     [answer](int status, QProcess::ExitStatus how) {
                         answer(how == QProcess::NormalExit && status == 0);
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [answer](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) answer(false);
    });
    opener->start(QStringLiteral("xdg-open"), {QString::fromStdString(path)});
}

std::optional<std::string> QtPlatform::chooseSaveFile(const std::string& title,
                                                      const std::string& typeLabel) {
    // No owner: the panel stays usable and keeps polling while the dialog is open.
    QFileDialog dialog(nullptr, QString::fromStdString(title), QString(),
                       QString::fromStdString(typeLabel));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    QString path = dialog.selectedFiles().first();
    // Qt reads a name holding a double quote as a list of quoted names ("my "best" unit" would
    // be best, elsewhere): a save names one file, the one typed.
    if (const auto* typed = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        typed && typed->text().contains(QLatin1Char('"')))
        path = dialog.directory().filePath(typed->text());
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::tm QtPlatform::localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

void QtPlatform::setBusyCursor(bool busy) {
    // Qt keeps a stack of override cursors: each request has its own end.
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The value of Qt's own option NAME on the command line (Qt takes "-name" and "--name").
std::optional<std::string> qtOption(int argc, char** argv, const char* name) {
    const std::string single = std::string("-") + name;
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == single || argv[i] == "-" + single) return argv[i + 1];
    return std::nullopt;
}

// Qt aborts when it finds no display ("Reinstalling the application may fix this problem"),
// which tells an operator on SSH or in a container nothing useful.
bool graphicalSessionMissing(int argc, char** argv) {
    std::string platform = isSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    if (const auto given = qtOption(argc, argv, "platform")) platform = *given;
    if (qtOption(argc, argv, "display")) return false;
    if (platform.rfind("xcb", 0) == 0) return !isSet("DISPLAY");
    if (platform.rfind("wayland", 0) == 0) return !isSet("WAYLAND_DISPLAY");
    if (!platform.empty()) return false;  // offscreen, vnc, eglfs...: no session needed
    return !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY");
}

// Start-up says one thing: which device library runs. Qt's note that it chose a runtime
// folder of its own, printed on every start outside a desktop session, is left out.
QtMessageHandler qtsOwnHandler = nullptr;
void startUpMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (qtsOwnHandler) qtsOwnHandler(type, context, text);
}

}  // namespace

int runApplication(int argc, char** argv, const ArgumentsAnswer& answerArguments) {
    if (graphicalSessionMissing(argc, argv)) {
        std::fprintf(stderr,
                     "zq-control-panel: needs a graphical session and finds none (no DISPLAY or "
                     "WAYLAND_DISPLAY): start it from a desktop, under a virtual display with "
                     "'xvfb-run zq-control-panel', or with QT_QPA_PLATFORM=offscreen for a run "
                     "that draws nowhere\n");
        return 1;
    }
    qtsOwnHandler = qInstallMessageHandler(startUpMessages);
    QApplication application(argc, argv);
    // QApplication has taken the options it owns out of argv: what is left is the program's.
    if (const auto code = answerArguments(argc, argv)) return *code;
    reportFirstPaintIfAsked(application);
    posix::PosixModuleLoader loader;
    QtPlatform platform(loader);
    if (Application* app = Application::instance()) app->InitInstance(platform);
    return 0;
}

}  // namespace platform::qt
