#pragma once
// What a start of the program does about a copy that may run already: run
// itself, hand the copy that runs the word to come to the front and end, or
// wait for a copy that is closing to end. A copy that has the name and
// listens is always given the word, also one that took the name while this
// start waited (another start that was waiting with it); the start gives up
// only when the name stays with a copy that does not listen.
//
//   TStartHooks hooks{[&] { notice.show(); }, [&](int ms) { ProcessEventsFor(ms); }};
//   switch (DecideStart(instance, "OneAPTInstance", {}, hooks)) { ... }
#include "platform/SingleInstance.h"

#include <QString>
#include <functional>

enum class TStartDecision {
    Run,          // this copy has the name and listens
    RunUnchecked, // the name could not be looked at (ErrorText): run without
    HandedOver,   // a copy that runs took the word: end without a window
    Refuse,       // the name stayed with a copy that does not listen
};

struct TStartBounds {
    int WaitMs = 60000;        // for a copy that is closing to end
    int NoticeAfterMs = 1000;  // a start that waits longer says so
    int RetryMs = 200;         // between two looks at the name
    int AnswerMs = 10000;      // for a copy that listens to answer
};

struct TStartHooks {
    // Once, when the start has waited NoticeAfterMs.
    std::function<void()> SayWaiting;
    // Lets ms pass (a window keeps the notice painted meanwhile).
    std::function<void(int ms)> Pause;
};

// instance: not claimed yet; its OnMessage is set already, so a copy that
// runs is listening with its answer ready from the moment it claims.
TStartDecision DecideStart(TSingleInstance& instance, const QString& message, const TStartBounds& bounds,
                           const TStartHooks& hooks);
