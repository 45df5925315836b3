/*
 * Tests a thread class and a set of message functions. A TThread built with true starts suspended,
 * and Resume runs its Execute. Synchronize runs a function on the GUI thread and blocks the worker
 * until that thread serves it through CheckSynchronize, WaitFor or the event loop. Terminate sets
 * the flag that Execute polls, and WaitFor joins the thread and returns ReturnValue. The message
 * tests check that PostMessage queues for the target's thread, that SendMessage runs the handler
 * and returns its Result, that PumpMessages delivers what is queued, and that
 * RegisterWindowMessage maps names to numbers.
 */
#include "platform/Messages.h"
#include "platform/Thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Keeps calling Synchronize until terminated, then returns 7 through ReturnValue. The tests use
// that value to see that WaitFor returned after Execute ended.
class SyncWorker : public TThread {
public:
    SyncWorker() : TThread(true) {}
    // Waiting here, in the derived destructor, ends the thread before calls and ranOn are
    // destroyed.
    ~SyncWorker() override { WaitFor(); }
    std::atomic<int> calls{0};
    QThread* ranOn = nullptr;

protected:
    void Execute() override
    {
        while (!Terminated()) {
            // ranOn is written on the GUI thread and read by the test only after WaitFor.
            Synchronize([this] {
                ranOn = QThread::currentThread();
                ++calls;
            });
            QThread::msleep(1);
        }
        ReturnValue = 7;
    }
};

// The loop ends when CheckSuspended returns true, which the test brings about with Terminate. A
// Suspend takes effect only inside CheckSuspended, once per round.
class SuspendableWorker : public TThread {
public:
    SuspendableWorker() : TThread(true) {}
    ~SuspendableWorker() override { WaitFor(); }
    std::atomic<int> rounds{0};

protected:
    void Execute() override
    {
        while (!CheckSuspended()) {
            ++rounds;
            QThread::msleep(1);
        }
    }
};

}  // namespace

TEST(Thread, WaitForOnTheGuiThreadServesSynchronizeWithoutDeadlock)
{
    SyncWorker worker;
    worker.Resume();
    // CheckSynchronize serves the worker's pending Synchronize calls on this thread. Without it
    // the worker would stay blocked and calls would never reach 3.
    while (worker.calls < 3)
        TThread::CheckSynchronize();
    worker.Terminate();
    // The worker is blocked in Synchronize right now, or soon will be: the
    // GUI thread waits without returning to its event loop.
    EXPECT_EQ(worker.WaitFor(), 7);
    // The synchronized lambda must have run on the application's main thread.
    EXPECT_EQ(worker.ranOn, QCoreApplication::instance()->thread());
}

TEST(Thread, SynchronizeRethrowsOnTheWorker)
{
    struct Thrower : TThread {
        Thrower() : TThread(true) {}
        ~Thrower() override { WaitFor(); }
        std::atomic<bool> caught{false};
        void Execute() override
        {
            try {
                // The exception thrown in the GUI-side lambda is carried back and rethrown from
                // Synchronize on the worker. The WaitFor below serves that call.
                Synchronize([] { throw std::runtime_error("from the GUI"); });
            } catch (const std::runtime_error&) {
                caught = true;
            }
        }
    } thrower;
    thrower.Resume();
    thrower.WaitFor();
    EXPECT_TRUE(thrower.caught);
}

TEST(Thread, SuspendStopsAtTheSafePointAndResumeGoesOn)
{
    SuspendableWorker worker;
    worker.Resume();
    while (worker.rounds < 2)
        QThread::msleep(1);
    worker.Suspend();
    // The 20 ms let the round in progress finish. After that, the count may grow by at most one in
    // the next 30 ms.
    QThread::msleep(20);
    const int paused = worker.rounds;
    QThread::msleep(30);
    EXPECT_LE(worker.rounds - paused, 1) << "at most the round in progress when Suspend came";
    worker.Resume();
    while (worker.rounds < paused + 3)
        QThread::msleep(1);
    worker.Terminate();
    worker.WaitFor();
    // Finished is true once Execute has returned and WaitFor has joined the thread.
    EXPECT_TRUE(worker.Finished());
}

TEST(Thread, FreeOnTerminateDeletesAfterOnTerminate)
{
    // The variable is static because a local struct's destructor cannot capture a local variable.
    static std::atomic<bool> destroyed{false};
    struct SelfFreeing : TThread {
        SelfFreeing() : TThread(true) {}
        ~SelfFreeing() override { destroyed = true; }
        void Execute() override {}
    };
    bool onTerminateRan = false;
    // The test never deletes the thread; FreeOnTerminate does. Pumping until the destructor runs
    // checks that OnTerminate had run by then.
    auto* thread = new SelfFreeing;
    thread->FreeOnTerminate = true;
    thread->OnTerminate = [&] { onTerminateRan = true; };
    thread->Resume();
    QElapsedTimer clock;
    clock.start();
    while (!destroyed && clock.elapsed() < 5000)
        PumpMessages(50);
    EXPECT_TRUE(onTerminateRan);
    EXPECT_TRUE(destroyed);
}

TEST(Thread, IdlePriorityIsNiceNineteenNotTheIdleClass)
{
    // The idle class would starve the thread on a busy machine.
    struct Probe : TThread {
        Probe() : TThread(true) {}
        void Execute() override
        {
            // Called inside Execute with 0 and with gettid, these read the worker thread's own
            // policy and nice value, since nice is kept per thread on Linux.
            policy = sched_getscheduler(0);
            nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        }
        int policy = -1;
        int nice = -100;
    };
    Probe idle;
    idle.SetPriority(TThreadPriority::Idle);
    idle.Resume();
    idle.WaitFor();
    EXPECT_EQ(idle.policy, SCHED_OTHER);
    // Idle maps to nice 19 under the ordinary policy.
    EXPECT_EQ(idle.nice, 19);

    Probe normal;
    normal.Resume();
    normal.WaitFor();
    EXPECT_EQ(normal.policy, SCHED_OTHER);
    // A normal thread is compared with the process's nice value, not with 0, so the test also
    // holds in a process that already runs niced.
    EXPECT_EQ(normal.nice, getpriority(PRIO_PROCESS, 0)) << "a normal thread keeps the process's nice value";
}

TEST(Thread, TestsThatWaitForIdleWorkCanKeepItAtTheOrdinaryPriority)
{
    struct Probe : TThread {
        Probe() : TThread(true) { SetPriority(TThreadPriority::Idle); }
        void Execute() override { nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }
        int nice = -100;
    };
    // The variable is set before the thread is built and removed only after it ends, so it is in
    // force whenever the priority is applied.
    qputenv("ORVANTA_IDLE_PRIORITY", "normal");
    Probe idle;
    idle.Resume();
    idle.WaitFor();
    qunsetenv("ORVANTA_IDLE_PRIORITY");
    EXPECT_EQ(idle.nice, getpriority(PRIO_PROCESS, 0));
    // Priority still reports Idle, although the nice value stayed at the process's level.
    EXPECT_EQ(idle.Priority(), TThreadPriority::Idle) << "the thread is still asked to be idle";
}

TEST(Messages, PostedMessagesArriveInOrderOnTheTargetsThread)
{
    std::vector<unsigned> received;
    // The result is WParam + LParam, so the send below with 2 and 3 returns 5.
    TMessageTarget target([&](TMessage& m) {
        received.push_back(m.Msg);
        m.Result = static_cast<LRESULT>(m.WParam + m.LParam);
    });
    PostMessage(&target, WM_USER + 1, 0, 0);
    PostMessage(&target, WM_USER + 2, 0, 0);
    EXPECT_TRUE(received.empty()) << "posting does not run the handler";
    // The sent message is handled before the two posted ones, so the order received is +3, +1, +2.
    EXPECT_EQ(SendMessage(&target, WM_USER + 3, 2, 3), 5) << "sending runs it at once";
    QElapsedTimer clock;
    clock.start();
    while (received.size() < 3 && clock.elapsed() < 2000)
        PumpMessages(100);
    EXPECT_EQ(received, (std::vector<unsigned>{WM_USER + 3, WM_USER + 1, WM_USER + 2}));
    // Posting to a null target returns false.
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
}

TEST(Messages, SendMessageFromAnotherThreadRunsOnTheTargetsThread)
{
    QThread* handledOn = nullptr;
    TMessageTarget target([&](TMessage& m) {
        handledOn = QThread::currentThread();
        m.Result = 42;
    });
    struct Sender : TThread {
        Sender(TMessageTarget* t) : TThread(true), target(t) {}
        ~Sender() override { WaitFor(); }
        TMessageTarget* target;
        std::atomic<LRESULT> result{0};
        void Execute() override { result = SendMessage(target, WM_USER, 0, 0); }
    } sender(&target);
    sender.Resume();
    QElapsedTimer clock;
    clock.start();
    // The handler runs on this thread, so this thread must pump. Otherwise the worker's
    // SendMessage would find no one to run it.
    while (!sender.Finished() && clock.elapsed() < 5000)
        PumpMessages(50);
    sender.WaitFor();
    EXPECT_EQ(sender.result, 42);
    EXPECT_EQ(handledOn, QCoreApplication::instance()->thread());
}

TEST(Messages, RegisteredNamesShareOneNumberAndPumpIsBounded)
{
    // Registered numbers are 0xC000 or above, and names are compared without regard to case.
    const unsigned a = RegisterWindowMessage("OneAPTInstance");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("oneaptinstance"), a);
    EXPECT_NE(RegisterWindowMessage("Other"), a);

    QElapsedTimer clock;
    clock.start();
    // A pump asked for 5000 ms must return within 3 s.
    PumpMessages(5000);
    EXPECT_LT(clock.elapsed(), 3000) << "one round never waits more than 1000 ms";
}
