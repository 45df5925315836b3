/*
 * Tests one named copy of the program holding its name through a lock file and a Unix socket in a
 * folder. Claim answers First when it takes the lock and Running when another holder has it.
 * Signal connects to the socket and sends a message. The holder's OnMessage handler runs only
 * while its thread pumps messages, and it returns whether the message is taken. For that reason
 * every second start runs on a thread of its own, while this thread pumps for the first copy. The
 * tests cover stale files left by a crash, peers that send too much, nothing or never speak, and a
 * copy that has stopped listening but still holds the lock.
 */
#include "platform/Messages.h"
#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Pumps in rounds of up to 20 ms until done holds or maxMs passes. It then checks once more, so a
// condition met in the last round still counts.
bool PumpUntil(const std::function<bool()>& done, int maxMs)
{
    const QDeadlineTimer deadline(maxMs);
    while (!done() && !deadline.hasExpired())
        PumpMessages(20);
    return done();
}

// What a crash leaves: a socket file that nobody listens on any more.
void LeaveDeadSocket(const QString& path)
{
    // Binds and listens, then closes without unlinking. The socket file stays with nobody behind
    // it, so a connect is refused. strncpy with size - 1 into the zeroed address keeps sun_path
    // NUL-terminated.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);
}

// A second start, as its own process would run it: claims, and hands the
// message over from a thread of its own while this thread serves the first
// copy's event loop. Its answer: whether the first copy took the message.
struct TSecondStart {
    // These defaults stand when the thread never reaches Signal.
    TSingleInstance::TClaim Claim = TSingleInstance::Failed;
    bool Taken = false;
    QString Error;
};

// waitMs and answerMs are passed on to Signal. The tests use a short waitMs when nobody listens
// and a short answerMs when nobody answers.
TSecondStart StartAgain(const QString& folder, int waitMs = 2000, int answerMs = 10000)
{
    TSecondStart result;
    std::atomic<bool> done = false;
    // The thread captures result and done by reference. The join before the return keeps both
    // alive for as long as the thread uses them.
    std::thread start([&] {
        TSingleInstance second("APTInstance", folder);
        result.Claim = second.Claim();
        if (result.Claim == TSingleInstance::Running) {
            result.Taken = second.Signal("OneAPTInstance", waitMs, answerMs);
            result.Error = second.ErrorText();
        }
        done = true;
    });
    // While the thread signals, this thread pumps for up to 60 s so that the first copy's
    // OnMessage can run. The join happens whether or not done was seen.
    PumpUntil([&] { return done.load(); }, 60000);
    start.join();
    return result;
}

}  // namespace

TEST(SingleInstance, SecondStartSignalsTheFirstAndTheNameIsFreedOnExit)
{
    QTemporaryDir dir;
    QStringList received;
    {
        // This copy holds the lock and listens until the end of the scope.
        TSingleInstance first("APTInstance", dir.path());
        ASSERT_EQ(first.Claim(), TSingleInstance::First) << first.ErrorText().toStdString();
        EXPECT_TRUE(QFileInfo(first.SocketPath()).fileName().contains("APTInstance"));

        first.OnMessage = [&](const QString& m) {
            received << m;
            return true;
        };
        // Two starts in a row check that the copy still listens after serving one message.
        for (int start = 0; start < 2; ++start) {
            const TSecondStart second = StartAgain(dir.path());
            ASSERT_EQ(second.Claim, TSingleInstance::Running);
            EXPECT_TRUE(second.Taken) << second.Error.toStdString();
        }
        EXPECT_EQ(received, (QStringList{"OneAPTInstance", "OneAPTInstance"}));

        // A different name in the same folder takes its own lock, so it is First too.
        TSingleInstance other("OtherInstance", dir.path());
        EXPECT_EQ(other.Claim(), TSingleInstance::First) << "another name is another instance";
    }
    // Destroying the holder removes its socket file and releases the lock for the next claim.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("orvanta-APTInstance.socket"))) << "removed on a normal exit";
    TSingleInstance next("APTInstance", dir.path());
    EXPECT_EQ(next.Claim(), TSingleInstance::First);
}

TEST(SingleInstance, NameLeftByACrashIsReclaimed)
{
    QTemporaryDir dir;
    // The dead copy's lock file stays, unlocked (the kernel dropped its lock),
    // and so does its socket file.
    QFile lock(dir.filePath("orvanta-APTInstance.lock"));
    // The lock file exists, but no process holds a lock on it.
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    const QString socketPath = dir.filePath("orvanta-APTInstance.socket");
    LeaveDeadSocket(socketPath);

    TSingleInstance late("APTInstance", dir.path());
    // Signal here runs without any Claim. It fails, and the error names the socket path and the
    // system's reason.
    EXPECT_FALSE(late.Signal("OneAPTInstance", 200)) << "nobody listens on the dead socket";
    EXPECT_TRUE(late.ErrorText().contains(socketPath) && late.ErrorText().contains("Connection refused"))
        << late.ErrorText().toStdString();

    TSingleInstance first("APTInstance", dir.path());
    // The claim succeeds over the stale socket file, and the start below shows that the copy
    // listens on that path again.
    ASSERT_EQ(first.Claim(), TSingleInstance::First) << first.ErrorText().toStdString();
    QString received;
    first.OnMessage = [&](const QString& m) {
        received = m;
        return true;
    };
    const TSecondStart second = StartAgain(dir.path());
    ASSERT_EQ(second.Claim, TSingleInstance::Running);
    EXPECT_TRUE(second.Taken) << second.Error.toStdString();
    EXPECT_EQ(received, "OneAPTInstance");
}

TEST(SingleInstance, OversizedOrEmptyMessagesAreNotDelivered)
{
    QTemporaryDir dir;
    TSingleInstance first("APTInstance", dir.path());
    ASSERT_EQ(first.Claim(), TSingleInstance::First);
    QStringList received;
    first.OnMessage = [&](const QString& m) {
        received << m;
        return true;
    };
    // A raw client that sends too much, one that sends nothing, then ours.
    for (const QByteArray& payload : {QByteArray(4096, 'x'), QByteArray()}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(first.SocketPath()).constData(), sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (!payload.isEmpty()) {
            // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE in the test
            // process.
            ASSERT_EQ(::send(fd, payload.constData(), payload.size(), MSG_NOSIGNAL), payload.size());
        }
        ::close(fd);
    }
    EXPECT_TRUE(StartAgain(dir.path()).Taken);
    // This extra pump gives time for any late delivery of the bad payloads to show up in received.
    PumpMessages(100);
    EXPECT_EQ(received, QStringList{"OneAPTInstance"});
}

TEST(SingleInstance, DefaultFolderIsTheRuntimeFolderOrAPrivateOneInTmp)
{
    QTemporaryDir runtime;
    // With XDG_RUNTIME_DIR set, the socket goes straight into that folder.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    TSingleInstance inRuntime("APTInstance-default-test");
    ASSERT_EQ(inRuntime.Claim(), TSingleInstance::First) << inRuntime.ErrorText().toStdString();
    EXPECT_EQ(QFileInfo(inRuntime.SocketPath()).absolutePath(), runtime.path());

    qunsetenv("XDG_RUNTIME_DIR");
    QString lockPath;
    {
        // The pid in the name keeps runs that share the /tmp folder from meeting each other's
        // lock.
        TSingleInstance inTmp(QString("APTInstance-default-test-%1").arg(::getpid()));
        ASSERT_EQ(inTmp.Claim(), TSingleInstance::First) << inTmp.ErrorText().toStdString();
        const QFileInfo folder(QFileInfo(inTmp.SocketPath()).absolutePath());
        // Without a runtime folder, a per-user folder under /tmp named by uid is used. It must not
        // be readable by group or others, or writable by others.
        EXPECT_EQ(folder.absoluteFilePath(), QString("/tmp/orvanta-%1").arg(::getuid()));
        EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
        // The lock file sits next to the socket file, with ".lock" in place of ".socket".
        lockPath = inTmp.SocketPath().replace(".socket", ".lock");
    }
    EXPECT_TRUE(QFile::remove(lockPath)) << "the lock file stays, so a later start locks the same file";
}

TEST(SingleInstance, ACopyThatIsClosingTakesNoMessageAndTheNextStartRunsOnceItHasEnded)
{
    QTemporaryDir dir;
    auto first = std::make_unique<TSingleInstance>("APTInstance", dir.path());
    ASSERT_EQ(first->Claim(), TSingleInstance::First);
    bool closing = false;
    QStringList received;
    first->OnMessage = [&](const QString& m) {
        received << m;
        // While closing is true the handler still records the message but returns false. The
        // sender then reports that it was not taken.
        return !closing;
    };

    // Its window is closing, but it still listens: it reads the message and
    // says no.
    closing = true;
    TSecondStart refused = StartAgain(dir.path());
    EXPECT_EQ(received, QStringList{"OneAPTInstance"});
    EXPECT_FALSE(refused.Taken);
    EXPECT_TRUE(refused.Error.contains("did not take")) << refused.Error.toStdString();

    // It has stopped listening: a start that was already waiting hears its
    // connection end, a later one finds nobody; none is left believing it
    // was taken.
    std::atomic<bool> waiting = false;
    // The flag starts true, so a false after the join can only come from Signal.
    std::atomic<bool> queuedTaken = true;
    std::thread queued([&] {
        TSingleInstance second("APTInstance", dir.path());
        waiting = true;
        queuedTaken = second.Signal("OneAPTInstance", 2000, 30000);
    });
    // waiting is set just before Signal, so StopListening may land before the connection, during
    // it, or while the sender awaits its answer. Every one of these must end in false.
    while (!waiting)
        std::this_thread::yield();
    first->StopListening();
    queued.join();
    EXPECT_FALSE(queuedTaken);
    EXPECT_FALSE(StartAgain(dir.path(), 200).Taken);
    // StopListening removes the socket file, so a later start finds nobody instead of a dead
    // socket.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("orvanta-APTInstance.socket")));
    EXPECT_EQ(received, QStringList{"OneAPTInstance"});

    // It keeps the name until it ends, so the records it saves while closing
    // are there for the next copy; then the next start has it.
    TSingleInstance next("APTInstance", dir.path());
    // The closing copy still holds the lock, so the claim is Running until that copy is destroyed.
    EXPECT_EQ(next.Claim(), TSingleInstance::Running);
    first.reset();
    EXPECT_EQ(next.Claim(), TSingleInstance::First);
}

TEST(SingleInstance, ACopyTooBusyToAnswerIsStillTakenToHaveTheMessage)
{
    QTemporaryDir dir;
    TSingleInstance first("APTInstance", dir.path());
    ASSERT_EQ(first.Claim(), TSingleInstance::First);
    QStringList received;
    first.OnMessage = [&](const QString& m) {
        received << m;
        return true;
    };
    // No event loop runs here while the second start waits for its answer.
    TSingleInstance second("APTInstance", dir.path());
    // Only 100 ms are allowed for an answer, and nothing pumps here. Signal still returns true,
    // because the message was sent and the copy reads it once it pumps.
    EXPECT_TRUE(second.Signal("OneAPTInstance", 2000, 100));
    EXPECT_TRUE(PumpUntil([&] { return !received.isEmpty(); }, 5000)) << "read once the copy is free";
}

TEST(SingleInstance, PeersThatConnectAndNeverSpeakDoNotShutAStartOut)
{
    QTemporaryDir dir;
    TSingleInstance first("APTInstance", dir.path());
    ASSERT_EQ(first.Claim(), TSingleInstance::First);
    QStringList received;
    first.OnMessage = [&](const QString& m) {
        received << m;
        return true;
    };
    // More silent connections than the copy keeps at once.
    std::vector<int> silent;
    // Pumping 10 ms after each connect lets the copy accept every one of the 12 before the real
    // start tries.
    for (int i = 0; i < 12; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(first.SocketPath()).constData(), sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        silent.push_back(fd);
        PumpMessages(10);
    }
    // The real message must still arrive, although a dozen peers are connected and never send
    // anything.
    const TSecondStart second = StartAgain(dir.path());
    EXPECT_TRUE(second.Taken) << second.Error.toStdString();
    EXPECT_EQ(received, QStringList{"OneAPTInstance"});
    // These are closed only after the check, so the silent peers stay connected during the real
    // start.
    for (int fd : silent)
        ::close(fd);
}
