#include "platform/StartDecision.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

TStartDecision DecideStart(TSingleInstance& instance, const QString& message, const TStartBounds& bounds,
                           const TStartHooks& hooks)
{
    const QDeadlineTimer deadline(bounds.WaitMs);
    QElapsedTimer waited;
    waited.start();
    bool saidWaiting = false;
    for (;;) {
        switch (instance.Claim()) {
        case TSingleInstance::First:
            return TStartDecision::Run;
        case TSingleInstance::Failed:
            return TStartDecision::RunUnchecked;
        case TSingleInstance::Running:
            break;
        }
        // One try a round: a copy that holds the name but does not listen
        // is closing (or a moment from listening), and the next round looks
        // at the name again, which may have passed to another copy.
        if (instance.Signal(message, 0, bounds.AnswerMs))
            return TStartDecision::HandedOver;
        if (deadline.hasExpired())
            return TStartDecision::Refuse;
        if (!saidWaiting && waited.elapsed() >= bounds.NoticeAfterMs) {
            saidWaiting = true;
            if (hooks.SayWaiting)
                hooks.SayWaiting();
        }
        hooks.Pause(bounds.RetryMs);
    }
}
