// A start's decision against the copies it may meet, each over a real lock
// and a real socket in a folder of the test's own: real copies (served on
// this thread's event loop while the start decides on a thread of its own)
// and stand-ins that behave as no current copy does (one of an older make,
// one that never answers).
#include "platform/Messages.h"
#include "platform/StartDecision.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kGenerousMs = 60000;

bool PumpUntil(const std::function<bool()>& done, int maxMs = kGenerousMs)
{
    const QDeadlineTimer deadline(maxMs);
    while (!done() && !deadline.hasExpired())
        PumpMessages(20);
    return done();
}

// Bounds that let a start wait as long as a test may take, and say at once
// that it waits, so "it waits" is an event the test can follow.
TStartBounds Patient()
{
    TStartBounds bounds;
    bounds.WaitMs = kGenerousMs;
    bounds.NoticeAfterMs = 0;
    bounds.RetryMs = 20;
    return bounds;
}

// A start on a thread of its own. It keeps what it decided (and the name,
// when it took it) until the test ends.
class TStart {
public:
    TStart(const QString& folder, const TStartBounds& bounds)
        : thread_([this, folder, bounds] {
              TSingleInstance instance("APTInstance", folder);
              instance.OnMessage = [](const QString&) { return true; };
              const TStartHooks hooks{[this] { SaidWaiting = true; },
                                      [this](int ms) {
                                          std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                                          while (holdRetries_) {
                                              heldInRetry_ = true;
                                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                          }
                                          heldInRetry_ = false;
                                      }};
              decision_ = DecideStart(instance, "OneAPTInstance", bounds, hooks);
              decided_ = true;
              while (!release_)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
          })
    {
    }
    ~TStart()
    {
        release_ = true;
        thread_.join();
    }

    // Serves this thread's copies until the start has decided.
    TStartDecision Decision()
    {
        EXPECT_TRUE(PumpUntil([this] { return decided_.load(); })) << "the start decides";
        return decided_ ? decision_.load() : TStartDecision::Refuse;
    }
    bool WaitsAndSaysSo()
    {
        return PumpUntil([this] { return SaidWaiting.load() || decided_.load(); }) && SaidWaiting;
    }
    // Holds a start that waits before it looks again, until LetRetry: what
    // it then finds is the test's doing, not the scheduler's.
    void HoldRetries()
    {
        holdRetries_ = true;
        EXPECT_TRUE(PumpUntil([this] { return heldInRetry_.load(); })) << "the start holds";
    }
    void LetRetry() { holdRetries_ = false; }

    std::atomic<bool> SaidWaiting = false;

private:
    std::atomic<TStartDecision> decision_ = TStartDecision::Refuse;
    std::atomic<bool> decided_ = false;
    std::atomic<bool> release_ = false;
    std::atomic<bool> holdRetries_ = false;
    std::atomic<bool> heldInRetry_ = false;
    std::thread thread_;
};

// A copy that holds the name with the copy's own lock and socket files but
// answers as told, on a thread of its own.
class TStandIn {
public:
    enum TAnswer {
        OlderMake,  // reads the word and closes: it took it, without a word back
        NeverSpeaks,  // accepts and neither reads nor answers
        Takes,      // answers '+'
    };

    explicit TStandIn(const QString& folder) : socketPath_(folder + "/orvanta-APTInstance.socket")
    {
        lockFd_ = ::open(QFile::encodeName(folder + "/orvanta-APTInstance.lock").constData(), O_RDWR | O_CREAT, 0600);
        EXPECT_EQ(::flock(lockFd_, LOCK_EX | LOCK_NB), 0);
    }
    ~TStandIn()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listenFd_ >= 0)
            ::close(listenFd_);
        if (!socketPath_.isEmpty())
            ::unlink(QFile::encodeName(socketPath_).constData());
        ::close(lockFd_);
    }

    void Listen(TAnswer answer)
    {
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(socketPath_).constData(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listenFd_, 8), 0);
        thread_ = std::thread([this, answer] {
            std::vector<int> kept;
            while (!stop_) {
                pollfd ready{listenFd_, POLLIN, 0};
                if (::poll(&ready, 1, 20) != 1)
                    continue;
                const int fd = ::accept(listenFd_, nullptr, nullptr);
                if (answer == NeverSpeaks) {
                    kept.push_back(fd);
                    ++Connections;
                    continue;
                }
                QByteArray message;
                char chunk[64];
                for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
                    message.append(chunk, n);
                if (message == "OneAPTInstance")
                    ++Messages;
                if (answer == Takes)
                    ::send(fd, "+", 1, MSG_NOSIGNAL);
                ::close(fd);
            }
            for (int fd : kept)
                ::close(fd);
        });
    }

    // Ends as a crash does: the files stay.
    void LeaveFiles() { socketPath_.clear(); }

    std::atomic<int> Messages = 0;
    std::atomic<int> Connections = 0;

private:
    QString socketPath_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// A copy of the program as it runs: it takes the word unless it is closing.
std::unique_ptr<TSingleInstance> Copy(const QString& folder, QStringList& received, bool takes = true)
{
    auto copy = std::make_unique<TSingleInstance>("APTInstance", folder);
    copy->OnMessage = [&received, takes](const QString& message) {
        received << message;
        return takes;
    };
    EXPECT_EQ(copy->Claim(), TSingleInstance::First) << copy->ErrorText().toStdString();
    return copy;
}

bool NameHeld(const QString& folder)
{
    TSingleInstance look("APTInstance", folder);
    return look.Claim() == TSingleInstance::Running;
}

}  // namespace

TEST(StartDecision, WithNoCopyOrOnlyACrashedOnesFilesTheStartRunsAndHoldsTheName)
{
    for (const bool crashed : {false, true}) {
        QTemporaryDir dir;
        if (crashed) {
            // What a crash leaves: the lock file, no longer locked, and a
            // socket file nobody listens on.
            const auto dead = std::make_unique<TStandIn>(dir.path());
            dead->Listen(TStandIn::Takes);
            dead->LeaveFiles();
        }
        TStart start(dir.path(), Patient());
        EXPECT_EQ(start.Decision(), TStartDecision::Run) << "crashed " << crashed;
        EXPECT_TRUE(NameHeld(dir.path())) << "crashed " << crashed;
        EXPECT_FALSE(start.SaidWaiting) << "crashed " << crashed;
    }
}

TEST(StartDecision, ACopyThatRunsOrIsBeingMadeTakesTheWord)
{
    QTemporaryDir dir;
    QStringList received;
    const auto running = Copy(dir.path(), received);
    TStart start(dir.path(), Patient());
    EXPECT_EQ(start.Decision(), TStartDecision::HandedOver);
    EXPECT_EQ(received, QStringList{"OneAPTInstance"});
    EXPECT_FALSE(start.SaidWaiting) << "taken at the first try";
}

TEST(StartDecision, ACopyThatHoldsTheNameBeforeItListensIsGivenTheWordOnceItDoes)
{
    QTemporaryDir dir;
    TStandIn starting(dir.path());
    TStart start(dir.path(), Patient());
    ASSERT_TRUE(start.WaitsAndSaysSo());
    starting.Listen(TStandIn::Takes);
    EXPECT_EQ(start.Decision(), TStartDecision::HandedOver);
    EXPECT_EQ(starting.Messages, 1);
}

TEST(StartDecision, AStartWaitsForACopyThatIsClosingAndRunsOnceItHasEnded)
{
    QTemporaryDir dir;
    QStringList received;
    auto closing = Copy(dir.path(), received);
    closing->StopListening();
    TStart start(dir.path(), Patient());
    ASSERT_TRUE(start.WaitsAndSaysSo()) << "a start that waits says so";
    EXPECT_TRUE(NameHeld(dir.path())) << "the closing copy keeps the name while it saves";
    closing.reset();
    EXPECT_EQ(start.Decision(), TStartDecision::Run);
    EXPECT_TRUE(NameHeld(dir.path()));
    EXPECT_TRUE(received.isEmpty());
}

TEST(StartDecision, AStartHandsOverToTheCopyThatTookTheNameWhileItWaited)
{
    QTemporaryDir dir;
    QStringList toClosing;
    auto closing = Copy(dir.path(), toClosing);
    closing->StopListening();
    TStart start(dir.path(), Patient());
    ASSERT_TRUE(start.WaitsAndSaysSo());
    // Another start that waited with this one got the name first.
    start.HoldRetries();
    closing.reset();
    QStringList toNew;
    const auto other = Copy(dir.path(), toNew);
    start.LetRetry();
    EXPECT_EQ(start.Decision(), TStartDecision::HandedOver);
    EXPECT_EQ(toNew, QStringList{"OneAPTInstance"});
}

TEST(StartDecision, TheStartGivesUpOnlyWhenTheNameStaysWithACopyThatDoesNotTakeTheWord)
{
    struct Case {
        const char* name;
        bool listens;  // closing, but still reading its socket and saying no
    };
    for (const Case& c : {Case{"stopped listening", false}, Case{"listens and says no", true}}) {
        QTemporaryDir dir;
        QStringList received;
        const auto closing = Copy(dir.path(), received, false);
        if (!c.listens)
            closing->StopListening();
        TStartBounds bounds = Patient();
        bounds.WaitMs = 300;
        TStart start(dir.path(), bounds);
        EXPECT_EQ(start.Decision(), TStartDecision::Refuse) << c.name;
        EXPECT_TRUE(start.SaidWaiting) << c.name;
        EXPECT_EQ(!received.isEmpty(), c.listens) << c.name;
    }
}

TEST(StartDecision, ACopyOfAnOlderMakeThatClosesWithoutAnAnswerTookTheWord)
{
    QTemporaryDir dir;
    TStandIn older(dir.path());
    older.Listen(TStandIn::OlderMake);
    TStart start(dir.path(), Patient());
    EXPECT_EQ(start.Decision(), TStartDecision::HandedOver);
    EXPECT_EQ(older.Messages, 1) << "the word is given once, not again and again";
}

TEST(StartDecision, ACopyThatConnectsButNeverSpeaksIsTakenToBeBusyAndToReadTheWordLater)
{
    QTemporaryDir dir;
    TStandIn silent(dir.path());
    silent.Listen(TStandIn::NeverSpeaks);
    TStartBounds bounds = Patient();
    bounds.AnswerMs = 200;
    TStart start(dir.path(), bounds);
    EXPECT_EQ(start.Decision(), TStartDecision::HandedOver);
    EXPECT_EQ(silent.Connections, 1);
}

TEST(StartDecision, ANameThatCannotBeLookedAtLetsTheStartRunUnchecked)
{
    const QString tooLong = "/tmp/" + QString(200, 'x');
    TStart start(tooLong, Patient());
    EXPECT_EQ(start.Decision(), TStartDecision::RunUnchecked);
}
