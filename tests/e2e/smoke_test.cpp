// The real program under the offscreen platform, with the simulated library that the build
// puts beside it: the main panel opens with every control of its template in place, and
// an operator lights a head and sees the unit count and end the exposure.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>

#include "platform/application.h"
#include "platform/dialog_units.h"
#include "platform/posix/posix_module_loader.h"
#include "platform/qt/qt_grid.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "res/resource.h"
#include "res/resources.h"

namespace {

using namespace platform;

// Runs the application. Once the main panel is up, `step` is called every 20 ms until it
// says it is done (or half a minute has passed); then Exit is clicked.
void runProgram(const std::function<bool(qt::QtWindow&)>& step) {
    posix::PosixModuleLoader loader;
    qt::QtPlatform platform(loader);
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* panel = dynamic_cast<qt::QtWindow*>(modal);
        if (!panel || panel->windowTitle() != "ZQ Control Panel") {
            if (modal && clock.elapsed() > 5000) {
                ADD_FAILURE() << "another window stays open: "
                              << modal->windowTitle().toStdString();
                modal->close();
            }
            return;
        }
        done = step(*panel);
        if (!done && clock.elapsed() > 30000)
            ADD_FAILURE() << "the program did not get there in time";
        if (done || clock.elapsed() > 30000) {
            driver.stop();
            static_cast<QAbstractButton*>(panel->control(IDOK))->click();
        }
    });
    driver.start(20);
    ASSERT_NE(Application::instance(), nullptr);
    EXPECT_FALSE(Application::instance()->InitInstance(platform));
    EXPECT_TRUE(done);
}

std::string eventSocket;

// The static texts of a window that are wider than their field, and so clipped.
std::vector<std::string> clippedTexts(const qt::QtWindow& window) {
    std::vector<std::string> clipped;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (!label->text().isEmpty() && !label->wordWrap() &&
            label->fontMetrics().horizontalAdvance(label->text()) > label->width())
            clipped.push_back(label->text().toStdString());
    return clipped;
}

void click(qt::QtWindow& panel, int id) {
    QTest::mouseClick(panel.control(id), Qt::LeftButton);
}

TEST(RealProgram, ShowsEveryControlOfTheMainPanelAtItsPlace) {
    runProgram([](qt::QtWindow& panel) {
        if (panel.comboStrings(res::IDC_UNIT_LIST).empty()) return false;
        const DialogTemplate& t = res::mainPanelTemplate();
        EXPECT_EQ(panel.windowTitle().toStdString(), "ZQ Control Panel");
        const BaseUnits base = panel.baseUnits();
        const DialogRect client = toPixels({0, 0, t.width, t.height}, base);
        EXPECT_EQ(panel.size(), QSize(client.width, client.height));
        int checked = 0;
        for (const auto& c : t.controls) {
            if (c.id < 0) continue;
            QWidget* w = panel.control(c.id);
            if (!w) {
                ADD_FAILURE() << "no control " << c.id;
                return true;
            }
            const DialogRect r = toPixels(c.rect, base);
            EXPECT_EQ(w->pos(), QPoint(r.x, r.y)) << c.id;
            EXPECT_EQ(w->width(), r.width) << c.id;
            if (c.kind != ControlKind::DropDownList) {
                EXPECT_EQ(w->height(), r.height) << c.id;
            }
            EXPECT_EQ(panel.text(c.id), c.caption) << c.id;
            EXPECT_EQ(w->isHidden(), (c.styles & kHidden) != 0) << c.id;
            ++checked;
        }
        EXPECT_EQ(checked, 57);
        EXPECT_EQ(panel.toolTip(res::IDC_CAL_MODE_1), "Calibration Mode");
        const auto actions = panel.systemMenu().actions();
        if (actions.size() < 2) {
            ADD_FAILURE() << "the window menu lacks its items";
            return true;
        }
        EXPECT_TRUE(actions.end()[-2]->isSeparator());
        EXPECT_EQ(actions.back()->text().toStdString(), "&About ZQ Control Panel...");

        // The window menu's last item opens the About box.
        EXPECT_EQ(clippedTexts(panel), std::vector<std::string>{});
        std::string aboutTitle;
        QTimer::singleShot(100, [&] {
            if (auto* about = dynamic_cast<qt::QtWindow*>(QApplication::activeModalWidget())) {
                aboutTitle = about->windowTitle().toStdString();
                EXPECT_EQ(clippedTexts(*about), std::vector<std::string>{});
                static_cast<QAbstractButton*>(about->control(IDOK))->click();
            }
        });
        actions.back()->trigger();
        EXPECT_EQ(aboutTitle, "About ZQ Control Panel");

        QDir().mkpath(ZQ_SCREENSHOT_DIR);
        EXPECT_TRUE(panel.grab().save(ZQ_SCREENSHOT_DIR "/main_panel.png"));
        EXPECT_EQ(panel.comboStrings(res::IDC_UNIT_LIST),
                  (std::vector<std::string>{"SN: 7001", "SN: 7002"}));
        return true;
    });
}

TEST(RealProgram, LightsAHeadWatchesItCountAndSeesTheUnitEndIt) {
    enum { Connect, Connected, Lit, Ended } stage = Connect;
    std::vector<std::string> counts;
    runProgram([&](qt::QtWindow& panel) {
        const std::string shown = panel.text(res::IDC_EXPOSURE_1);
        switch (stage) {
            case Connect:
                click(panel, res::IDC_CONNECT);
                stage = Connected;
                return false;
            case Connected:
                if (panel.text(res::IDC_HEAD_STATUS) != "Connected") return false;
                EXPECT_EQ(shown, "1.5s");
                click(panel, res::IDC_ON_OFF_1);
                stage = Lit;
                return false;
            case Lit:
                if (panel.isChecked(res::IDC_ON_OFF_1) && shown != "1.5s" &&
                    (counts.empty() || counts.back() != shown)) {
                    counts.push_back(shown);
                    if (counts.size() == 3) {
                        EXPECT_EQ(panel.text(res::IDC_ON_OFF_1), "On");
                        EXPECT_TRUE(panel.isReadOnly(res::IDC_EXPOSURE_1));
                        EXPECT_TRUE(
                            panel.grab().save(ZQ_SCREENSHOT_DIR "/main_panel_connected.png"));
                    }
                }
                if (!counts.empty() && !panel.isChecked(res::IDC_ON_OFF_1)) stage = Ended;
                return false;
            case Ended:
                EXPECT_EQ(shown, "1.5s");  // the preset again
                EXPECT_EQ(panel.text(res::IDC_ON_OFF_1), "Off");
                EXPECT_FALSE(panel.isReadOnly(res::IDC_EXPOSURE_1));
                return true;
        }
        return true;
    });
    // Count Down: the running count falls from the preset in tenths of a second.
    ASSERT_GE(counts.size(), 3u);
    for (const auto& c : counts) EXPECT_TRUE(std::regex_match(c, std::regex(R"(\d+\.\ds)"))) << c;
    EXPECT_GT(std::stod(counts.front()), std::stod(counts.back()));
}

// Opens the window behind `button` on the connected panel and hands it to `act` once it is up
// and active (`act` must close it). Returns the milliseconds from the press to the window
// shown.
qint64 inModalOf(qt::QtWindow& panel, int button, const std::function<void(qt::QtWindow&)>& act) {
    QElapsedTimer pressed;
    qint64 shown = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = dynamic_cast<qt::QtWindow*>(QApplication::activeModalWidget());
        if (!window || window == &panel || !window->QWidget::isVisible()) return;
        poll.stop();
        shown = pressed.elapsed();
        // The offscreen platform has no window manager to activate a new window.
        window->activateWindow();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        act(*window);
    });
    poll.start(1);
    pressed.start();
    click(panel, button);
    return shown;
}

// Runs the program, connects to the first unit and, once it shows "Connected", hands the
// panel to `act` once; then Exit.
void runConnected(const std::function<void(qt::QtWindow&)>& act) {
    bool pressed = false;
    runProgram([&](qt::QtWindow& panel) {
        if (!pressed) {
            click(panel, res::IDC_CONNECT);
            pressed = true;
            return false;
        }
        if (panel.text(res::IDC_HEAD_STATUS) != "Connected") return false;
        act(panel);
        return true;
    });
}

TEST(RealProgram, EditsARamplineRowInTheGridAndTheUnitKeepsIt) {
    runConnected([&](qt::QtWindow& panel) {
        const qint64 opening = inModalOf(panel, res::IDC_RAMPLINE, [](qt::QtWindow& editor) {
            EXPECT_EQ(editor.windowTitle().toStdString(), "Rampline");
            auto* grid = dynamic_cast<qt::Grid*>(editor.control(res::IDC_RAMPLINE_GRID));
            if (!grid) {
                ADD_FAILURE() << "no grid";
                return;
            }
            EXPECT_EQ(grid->rowCount(), 32);
            EXPECT_EQ(grid->columnWidth(2), 80);
            EXPECT_TRUE(grid->isColumnHidden(0));
            EXPECT_EQ(editor.cellText(res::IDC_RAMPLINE_GRID, 0, 3), "5.0");
            // A click on row 1's Time cell opens its editor; the operator types over the text.
            const QRect cell = grid->visualRect(grid->model()->index(0, 3));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QWidget* cellEditor = QApplication::focusWidget();
            EXPECT_NE(cellEditor, grid);
            QTest::keyClicks(cellEditor, "7.5");
            QDir().mkpath(ZQ_SCREENSHOT_DIR);
            EXPECT_TRUE(editor.grab().save(ZQ_SCREENSHOT_DIR "/rampline_editor.png"));
            click(editor, IDOK);
        });
        EXPECT_GE(opening, 0);
        std::cout << "Rampline editor shown " << opening << " ms after the button press\n";
        // Opened again, the editor reads the rows afresh from the unit.
        inModalOf(panel, res::IDC_RAMPLINE, [](qt::QtWindow& editor) {
            EXPECT_EQ(editor.cellText(res::IDC_RAMPLINE_GRID, 0, 3), "7.5");
            click(editor, IDCANCEL);
        });
    });
}

TEST(RealProgram, ChangesThePlcDelayInSettingsAndTheUnitKeepsIt) {
    runConnected([&](qt::QtWindow& panel) {
        inModalOf(panel, res::IDC_SETTINGS, [](qt::QtWindow& settings) {
            EXPECT_EQ(settings.windowTitle().toStdString(), "Settings");
            EXPECT_EQ(settings.text(res::IDC_PLC_DELAY), "0");
            EXPECT_TRUE(QTest::qWaitFor([&] { return !settings.text(res::IDC_DATE_TIME).empty(); },
                                        3000));  // the clock
            QWidget* delay = settings.control(res::IDC_PLC_DELAY);
            QTest::mouseClick(delay, Qt::LeftButton);
            QTest::keyClick(delay, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(delay, "1500");
            QTest::keyClick(delay, Qt::Key_Return);  // Enter leaves the window open
            EXPECT_TRUE(settings.QWidget::isVisible());
            EXPECT_TRUE(settings.grab().save(ZQ_SCREENSHOT_DIR "/settings.png"));
            click(settings, IDOK);
        });
        inModalOf(panel, res::IDC_SETTINGS, [](qt::QtWindow& settings) {
            EXPECT_EQ(settings.text(res::IDC_PLC_DELAY), "1500");  // read afresh from the unit
            click(settings, IDCANCEL);
        });
    });
}

// Exit with event clients connected that never read or never speak: the program must still
// end (its library's event server cannot hold up the library's release).
TEST(RealProgram, ExitsWithAnIdleAndAFloodingEventClientConnected) {
    std::vector<int> clients;
    runProgram([&](qt::QtWindow&) {
        for (int k = 0; k < 2; ++k) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", eventSocket.c_str());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            clients.push_back(fd);
        }
        std::string lines;
        for (int i = 0; i < 4096; ++i) lines += "door-lock 0\n";
        for (int round = 0; round < 200; ++round)  // until the server drops it, or it is full
            if (::send(clients[1], lines.data(), lines.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 &&
                errno != EAGAIN)
                break;
        return true;
    });
    for (int fd : clients) ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    // The simulated library reads its scenario once per process: the default units, with a
    // short preset on the first unit's head #1.
    const std::string scenario = std::string(ZQ_SCREENSHOT_DIR) + "/e2e-scenario.yaml";
    QDir().mkpath(ZQ_SCREENSHOT_DIR);
    std::ofstream(scenario) << "devices:\n  - heads: [{exposure: 1.5}]\n  - active: false\n"
                               "  - {serial: 7002, software_version: 100}\n";
    ::setenv("ZQ700_SIM_SCENARIO", scenario.c_str(), 1);
    // The units keep their state, as the program ships, in a file of the test's own that
    // starts empty (never the user's).
    const std::string state = std::string(ZQ_SCREENSHOT_DIR) + "/e2e-units.yaml";
    std::filesystem::remove(state);
    ::setenv("ZQ700_SIM_STATE", state.c_str(), 1);
    // The event socket is on, as the program ships.
    eventSocket = "/tmp/zq-e2e-" + std::to_string(::getpid()) + ".sock";
    ::setenv("ZQ700_SIM_SOCKET", eventSocket.c_str(), 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
