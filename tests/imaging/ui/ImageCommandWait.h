#pragma once
// Image commands run on a thread of their own: a test that triggers one runs
// the event loop until the window has taken the result (or reported why not).
#include "imaging/ui/MDIChild.h"

#include <QCoreApplication>
#include <QElapsedTimer>

// False when the command was still running after boundMs.
inline bool WaitForImageCommand(const TMDIChild& child, int boundMs = 120000)
{
    QElapsedTimer waited;
    waited.start();
    // The window follows its command with a timer: the loop wakes while one runs.
    while (child.Command && waited.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !child.Command;
}
