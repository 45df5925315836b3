// Starts of the real program, as a user makes them, on an X display of its
// own (the tray tests' launcher): windows are closed the way a window
// manager closes them when their close box is clicked.
#include "platform/SingleInstance.h"
#include "shell/process/XWindows.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <signal.h>

namespace {

// Polls the condition every 100 ms until it holds or maxMs (one minute by default) has passed,
// then asks once more, so a condition that turns true right at the deadline still counts.
bool WaitFor(const std::function<bool()>& done, int maxMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < maxMs)
        QThread::msleep(100);
    return done();
}

// QProcess learns of the program's end only when asked.
bool Running(QProcess& program)
{
    // The state test comes first because waitForFinished returns false for a process that is not
    // running, which on its own would read as still running; the zero timeout only lets QProcess
    // notice an exit that has already happened.
    return program.state() != QProcess::NotRunning && !program.waitForFinished(0);
}

// The program's main window carries its name and version.
bool IsMainWindow(const TXWindow& window)
{
    // The prefix includes a space, so the window titled with the bare program name, the waiting
    // notice in the first test, is never taken for the main window.
    return !window.Transient && window.Title.startsWith("Orvanta ");
}

bool MainWindowShown(const QProcess& program)
{
    for (const TXWindow& window : VisibleWindowsOf(program.processId()))
        if (IsMainWindow(window))
            return true;
    return false;
}

// Closes the main window as a user does: the boxes and dialogs on screen
// first (a window under a modal one takes no close), the main window then.
// True once the main window has left the screen: the program is closing.
bool CloseMainWindow(const QProcess& program)
{
    // One round: with no main window visible the close is done; otherwise every dialog gets a
    // close request, and the main window gets one only in a round without dialogs, then 300 ms
    // pass for the program to react and WaitFor polls again, up to its one-minute default.
    return WaitFor([&] {
        const QList<TXWindow> windows = VisibleWindowsOf(program.processId());
        const auto main = std::find_if(windows.begin(), windows.end(), IsMainWindow);
        if (main == windows.end())
            return true;
        bool dialogs = false;
        for (const TXWindow& window : windows)
            if (window.Transient) {
                RequestClose(window.Id);
                dialogs = true;
            }
        if (!dialogs)
            RequestClose(main->Id);
        QThread::msleep(300);
        return false;
    });
}

bool ShowsAnyWindow(const QProcess& program)
{
    return !VisibleWindowsOf(program.processId()).isEmpty();
}

std::unique_ptr<QProcess> Start(const QString& runtimeFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtimeFolder);  // where the copies find each other
    environment.insert("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
    // Leak reports of an address-sanitized build are turned off; a report would make the exit code
    // nonzero, and the tests compare it with 0.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    auto program = std::make_unique<QProcess>();
    program->setProcessEnvironment(environment);
    // The program's output goes straight to the test's own output, so nothing has to be read from
    // the pipes.
    program->setProcessChannelMode(QProcess::ForwardedChannels);
    program->start(ORVANTA_PROGRAM, {});
    // The process may not have started yet; every caller checks waitForStarted.
    return program;
}

}  // namespace

TEST(Restart, AStartWhileTheLastCopyIsClosingRunsOnceThatCopyHasEnded)
{
    if (QGuiApplication::platformName() != "xcb")
        SKIP_MISSING("no X display (the test runs through tests/shell/tray/with-tray.sh)");
    QTemporaryDir runtime;
    std::unique_ptr<QProcess> first = Start(runtime.path());
    std::unique_ptr<QProcess> second;
    // Runs on every way out, failed assertions included: any copy still alive is killed and given
    // ten seconds to end.
    auto stop = qScopeGuard([&] {
        for (QProcess* program : {first.get(), second.get()})
            if (program && program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(10000);
            }
    });
    ASSERT_TRUE(first->waitForStarted(10000)) << first->errorString().toStdString();
    ASSERT_TRUE(WaitFor([&] { return MainWindowShown(*first); })) << "the first copy shows its window";

    // Held in its closing (it has stopped listening but keeps the name) for
    // as long as the test needs to see the second start wait.
    ASSERT_TRUE(CloseMainWindow(*first));
    // Frozen at once after its main window has gone; the SIGCONT further down lets it finish.
    ASSERT_EQ(::kill(pid_t(first->processId()), SIGSTOP), 0);
    // Declared after the kill guard, so on an early exit it runs first and the stopped copy is
    // continued before it is killed.
    auto resume = qScopeGuard([&] { ::kill(pid_t(first->processId()), SIGCONT); });
    second = Start(runtime.path());
    ASSERT_TRUE(second->waitForStarted(10000)) << second->errorString().toStdString();
    // Passes on a window titled with the bare program name, the waiting notice; an early exit of
    // the second start also ends the wait, but the trailing Running check then fails the
    // expectation.
    EXPECT_TRUE(WaitFor([&] {
        for (const TXWindow& window : VisibleWindowsOf(second->processId()))
            if (window.Title == "Orvanta")
                return true;
        return !Running(*second);
    }, 30000) && Running(*second)) << "the second start says that it waits";
    EXPECT_FALSE(MainWindowShown(*second));
    ::kill(pid_t(first->processId()), SIGCONT);
    // Already continued by hand, so the guard must not send the signal again.
    resume.dismiss();
    ASSERT_TRUE(Running(*first)) << "the second start came while the first copy was closing";

    EXPECT_TRUE(first->waitForFinished(60000)) << "the first copy ends";
    // The wait's result is not checked here; the assertions below tell an exit apart from a shown
    // window.
    WaitFor([&] { return MainWindowShown(*second) || !Running(*second); });
    ASSERT_TRUE(Running(*second)) << "the second start runs on (it ended with " << second->exitCode() << ")";
    EXPECT_TRUE(MainWindowShown(*second)) << "the second start shows its window";
    // The test claims the same name in the same runtime folder itself: Claim must find a running
    // holder, and Signal must report success, the holder being the second start since the first
    // has ended.
    TSingleInstance third("APTInstance", runtime.path());
    ASSERT_EQ(third.Claim(), TSingleInstance::Running);
    EXPECT_TRUE(third.Signal("OneAPTInstance", 10000, 30000)) << "the second copy is the one a further start finds";

    ASSERT_TRUE(CloseMainWindow(*second));
    EXPECT_TRUE(second->waitForFinished(60000));
    // NormalExit: the second copy ended by itself and did not crash.
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
}

TEST(Restart, AStartWhileTheFirstCopyShowsABoxBeforeItsWindowHandsOverAtOnce)
{
    if (QGuiApplication::platformName() != "xcb")
        SKIP_MISSING("no X display (the test runs through tests/shell/tray/with-tray.sh)");
    // A damaged line in the element file: the first copy says so in a box
    // while its main window is being made.
    const QString config = testenv::ProgramDir() + "config";
    // mkpath also succeeds when the folder exists; the element file is then overwritten with one
    // complete entry followed by a truncated one.
    ASSERT_TRUE(QDir().mkpath(config));
    QFile tle(config + "/sattrack.tle");
    ASSERT_TRUE(tle.open(QIODevice::WriteOnly));
    tle.write("NOAA 18\n"
              "1 28654U 05018A   21304.72123285  .00000119  00000-0  88668-4 0  9990\n"
              "2 28654  98.9797  10.0313 0013370 256.3100 103.6583 14.12652139847778\n"
              "BROKEN\n1 x\n");
    tle.close();

    QTemporaryDir runtime;
    std::unique_ptr<QProcess> first = Start(runtime.path());
    std::unique_ptr<QProcess> second;
    auto stop = qScopeGuard([&] {
        for (QProcess* program : {first.get(), second.get()})
            if (program && program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(10000);
            }
    });
    ASSERT_TRUE(first->waitForStarted(10000)) << first->errorString().toStdString();
    TXWindow box;
    // Keeps the last matching window; an Id of 0, the default, means none has been found yet.
    ASSERT_TRUE(WaitFor([&] {
        for (const TXWindow& window : VisibleWindowsOf(first->processId()))
            if (window.Title == "Satellite catalogue")
                box = window;
        return box.Id != 0;
    })) << "the first copy shows the damaged lines";
    ASSERT_FALSE(MainWindowShown(*first)) << "before its main window";

    second = Start(runtime.path());
    ASSERT_TRUE(second->waitForStarted(10000)) << second->errorString().toStdString();
    // Allows up to two minutes for the second start to either end or show any window at all; the
    // assertion below rejects the second outcome.
    WaitFor([&] { return !Running(*second) || ShowsAnyWindow(*second); }, 120000);
    ASSERT_FALSE(Running(*second)) << "the second start hands over and ends, showing nothing";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);

    ASSERT_TRUE(Running(*first));
    // Closing the box lets the first copy go on to make its main window.
    RequestClose(box.Id);
    EXPECT_TRUE(WaitFor([&] { return MainWindowShown(*first); })) << "the first copy's window comes up";
    ASSERT_TRUE(CloseMainWindow(*first));
    EXPECT_TRUE(first->waitForFinished(60000));
}

TEST(Restart, OfTwoStartsWhileTheLastCopyClosesOneRunsAndTheOtherHandsOverToIt)
{
    if (QGuiApplication::platformName() != "xcb")
        SKIP_MISSING("no X display (the test runs through tests/shell/tray/with-tray.sh)");
    QTemporaryDir runtime;
    std::unique_ptr<QProcess> first = Start(runtime.path());
    std::unique_ptr<QProcess> starts[2];
    auto stop = qScopeGuard([&] {
        for (QProcess* program : {first.get(), starts[0].get(), starts[1].get()})
            if (program && program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(10000);
            }
    });
    ASSERT_TRUE(first->waitForStarted(10000)) << first->errorString().toStdString();
    ASSERT_TRUE(WaitFor([&] { return MainWindowShown(*first); })) << "the first copy shows its window";

    ASSERT_TRUE(CloseMainWindow(*first));
    // Both are launched one right after the other, so each of them meets a copy that is still
    // closing.
    for (auto& start : starts) {
        start = Start(runtime.path());
        ASSERT_TRUE(start->waitForStarted(10000)) << start->errorString().toStdString();
    }
    ASSERT_TRUE(Running(*first)) << "both starts came while the first copy was closing";
    EXPECT_TRUE(first->waitForFinished(60000)) << "the first copy ends";

    // Each start has either ended or shown the main window.
    auto settled = [](QProcess& start) { return !Running(start) || MainWindowShown(start); };
    WaitFor([&] { return settled(*starts[0]) && settled(*starts[1]); }, 120000);
    // Each start counts 1 if it runs on and 0 if it ended; exactly one must remain.
    const int runs = int(Running(*starts[0])) + int(Running(*starts[1]));
    ASSERT_EQ(runs, 1) << "one start runs, the other hands over";
    // The winner is the start still running and the other is the one that ended; both conditions
    // test the same start, so the two references always name different processes.
    QProcess& winner = Running(*starts[0]) ? *starts[0] : *starts[1];
    QProcess& other = Running(*starts[0]) ? *starts[1] : *starts[0];
    EXPECT_TRUE(MainWindowShown(winner));
    EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(other.exitCode(), 0) << "the other start ended as a hand-over, not as a refusal";

    ASSERT_TRUE(CloseMainWindow(winner));
    EXPECT_TRUE(winner.waitForFinished(60000));
}
