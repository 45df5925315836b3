#pragma once
// The top-level windows of another process on the X display, and the
// request a window manager sends when the user clicks a window's close box.
#include <QList>
#include <QString>

struct TXWindow {
    unsigned long Id = 0;
    QString Title;
    bool Transient = false;  // a dialog or a box, owned by another window
};

// The windows of the process that are on screen.
QList<TXWindow> VisibleWindowsOf(qint64 pid);
// Asks the window to close (WM_DELETE_WINDOW), as its close box does.
void RequestClose(unsigned long window);
