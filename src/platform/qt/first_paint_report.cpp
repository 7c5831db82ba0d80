/*
 * Measures start-up when an environment variable gives the launch time. An application-wide event
 * filter waits for the first paint of any widget. On the next event-loop turn it prints the
 * elapsed time, peak resident memory and window title, then ends the program.
 */
#include "platform/qt/first_paint_report.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace platform::qt {

namespace {

// Parses the VmHWM line of /proc/self/status; atol skips the padding and stops at " kB". Returns
// -1 when the line is absent.
long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

class FirstPaintReport final : public QObject {
  public:
    FirstPaintReport(QObject* parent, long long launchNs) : QObject(parent), launchNs_(launchNs) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_ && watched->isWidgetType()) {
            painted_ = true;
            title_ = static_cast<QWidget*>(watched)->window()->windowTitle().toStdString();
            // Reported once the whole window has painted: after the paint cycle under way.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        // Never consumes the event, so painting goes on.
        return false;
    }

  private:
    void report() {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        // For example, launch 1000000000 ns and now 1041700000 ns print 41.7 ms. system_clock is
        // used because the launch time counts from the epoch.
        const double ms =
            static_cast<double>(std::chrono::nanoseconds(now).count() - launchNs_) / 1e6;
        std::fprintf(stderr, "first paint: %.1f ms, VmHWM: %ld kB, window: %s\n", ms,
                     peakResidentKb(), title_.c_str());
        std::fflush(stderr);
        QCoreApplication::exit(0);  // every event loop, the modal ones included
    }

    long long launchNs_;
    bool painted_ = false;
    std::string title_;
};

}  // namespace

void reportFirstPaintIfAsked(QApplication& application) {
    const char* launch = std::getenv("ZQ_REPORT_FIRST_PAINT");
    if (!launch || !*launch) return;
    // The application owns the filter as its parent. A value atoll cannot parse counts as launch
    // time 0.
    application.installEventFilter(new FirstPaintReport(&application, std::atoll(launch)));
}

}  // namespace platform::qt
