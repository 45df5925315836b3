// Dialogs opened again in one session, under a window manager that frames
// them (Xvfb with openbox, started by the launcher): each comes back with its
// frame where it was, not one title bar lower.
#include "imaging/ui/ResizeDlg.h"
#include "orbit/ui/SatOrbDlg.h"
#include "orbit/ui/StationDlg.h"
#include "publishing/ui/LogDlg.h"
#include "shell/ui/LogForm.h"
#include "shell/ui/MainForm.h"
#include "support/ModalCatcher.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Every wait of the test draws on one budget that ends well before ctest's
// time-out for these tests (tests/shell/CMakeLists.txt): on a loaded machine a
// starved window manager makes each of the sixteen openings slow, and a bound
// per wait, added up, would outrun it.
struct Waits {
    const QDeadlineTimer budget{std::chrono::seconds(240)};

    bool PumpUntil(const std::function<bool()>& done) const
    {
        while (!done() && !budget.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    }

    // Shown, framed by the window manager, and settled where it went.
    bool ShownAndFramed(QWidget* window) const
    {
        if (!QTest::qWaitForWindowExposed(window, int(std::max<qint64>(budget.remainingTime(), 1))))
            return false;
        const bool framed = PumpUntil([&] { return FramePlace(window) != window->geometry().topLeft(); });
        QTest::qWait(300);
        return framed;
    }

    // Where the window manager has the window's frame. QWidget::frameGeometry
    // keeps the frame margins it read first: a frame added afterwards without
    // a move of the window (a busy machine maps it before the window manager
    // frames it) never shows there, while the window's own handle follows the
    // window manager's frame extents.
    static QPoint FramePlace(QWidget* window) { return window->windowHandle()->framePosition(); }
};

}  // namespace

TEST(DialogPlaces, ADialogOpenedAgainComesBackWithItsFrameWhereItWas)
{
    if (QApplication::platformName() != "xcb")
        SKIP_MISSING("no X display with a window manager (run through tests/shell/wm/with-wm.sh)");
    qputenv("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
    const Waits waits;
    ModalCatcher boxes;
    TMainForm form;
    form.ShutdownPause = [](int) {};
    form.resize(900, 640);
    form.move(120, 60);
    form.show();
    ASSERT_TRUE(waits.ShownAndFramed(&form)) << "the window manager frames the main window";

    struct Case {
        const char* name;
        QWidget* window;
    };
    auto logOptions = std::make_unique<TLogDlg>(&form);
    auto resize = std::make_unique<TResizeDlg>(&form);
    auto station = std::make_unique<TStationDlg>(&form);
    auto processLog = std::make_unique<TLogForm>(&form);
    const Case cases[] = {
        {"Log options", logOptions.get()},
        {"Resize", resize.get()},
        {"Ground station", station.get()},
        {"Orbit data", SatOrbDlg},
        {"Process log", processLog.get()},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.window, nullptr) << c.name;
        QPoint first;
        for (int opening = 0; opening < 3; ++opening) {
            c.window->show();
            ASSERT_TRUE(waits.ShownAndFramed(c.window)) << c.name << ", opening " << opening;
            if (opening == 0)
                first = Waits::FramePlace(c.window);
            EXPECT_EQ(Waits::FramePlace(c.window), first) << c.name << ", opening " << opening;
            c.window->hide();
            waits.PumpUntil([&] { return !c.window->isVisible(); });
        }
    }
    form.close();
}
