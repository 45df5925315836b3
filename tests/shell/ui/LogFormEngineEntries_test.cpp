// The process log shows what engine code reports through its hook: what
// was reported before the window existed, and what a worker thread reports.
#include "platform/ProcessLog.h"
#include "shell/ui/LogForm.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <thread>

TEST(LogForm, ShowsTheEngineEntriesOfEveryThread)
{
    AddProcessLogEntry("Before the window", {"made at start-up"});
    TLogForm form;
    std::thread worker([] { AddProcessLogEntry("From a worker", {"made elsewhere"}); });
    worker.join();
    const QDeadlineTimer deadline(30000);
    while (!form.Lines().contains("made elsewhere") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    const QStringList lines = form.Lines();
    const qsizetype early = lines.indexOf("made at start-up"), late = lines.indexOf("made elsewhere");
    ASSERT_GT(early, 0);
    ASSERT_GT(late, early);
    EXPECT_TRUE(lines[early - 1].endsWith(": Before the window")) << lines[early - 1].toStdString();
    EXPECT_TRUE(lines[late - 1].endsWith(": From a worker")) << lines[late - 1].toStdString();
    EXPECT_GT(early, lines.indexOf("Application startup")) << "after the start-up report";
}
