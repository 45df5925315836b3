#pragma once
// Turns a modal command that never returns into a test failure. Once the
// dialog was asked to close and is hidden with no work of its own left
// (busy() false), exec's loop should end at once; when the command still
// waits 10 s later, the dialog was hidden before that loop existed and exec
// would wait for ever. The watch then records it and shows and closes the
// dialog again: only a hide ends exec's loop.
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

class StuckModal {
public:
    StuckModal(QDialog* dialog, const bool& closeAsked, std::function<bool()> busy = {})
    {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this, dialog, &closeAsked, busy = std::move(busy)] {
            if (!closeAsked || dialog->isVisible() || (busy && busy())) {
                hiddenSince_.invalidate();
            } else if (!hiddenSince_.isValid()) {
                hiddenSince_.start();
            } else if (hiddenSince_.elapsed() > 10000) {
                Stuck = true;
                timer_.stop();
                dialog->show();
                dialog->reject();
            }
        });
        timer_.start();
    }

    bool Stuck = false;

private:
    QTimer timer_;
    QElapsedTimer hiddenSince_;
};
