// The simulated sky as the station's capture device reads it: one period a
// read from the FIFO, never waiting for more once a byte is there. A read
// that came back short would have the device fill the rest of its period in.
#include "soak/AudioFeeder.h"

#include <QTemporaryDir>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

using namespace soak;

TEST(AudioFeeder, EveryReadOfAPeriodFindsAWholeOneAcrossTheLoopsEnd)
{
    constexpr std::size_t kPeriodBytes = 512;
    constexpr std::size_t kReadBytes = 3 * 65536;
    std::signal(SIGPIPE, SIG_IGN);  // the FIFO closes under the feeder
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSharedClock clock(dir.filePath("clock"));
    ASSERT_TRUE(clock.Ok());
    // A loop as long as a pass's (64 s), its end 1000 bytes after the session's start.
    std::vector<std::uint8_t> loop(64 * 11025);
    for (std::size_t i = 0; i < loop.size(); ++i)
        loop[i] = std::uint8_t(1 + i % 251);
    const std::size_t offset = loop.size() - 1000;

    // Each write waits until the reader has caught up with it, so every
    // read that can find the FIFO short does.
    std::mutex mutex;
    std::condition_variable caughtUp;
    std::size_t readBytes = 0;
    bool readerDone = false;
    TAudioFeeder feeder(
        dir.filePath("sky"), clock,
        [&loop, offset](qint64) {
            TFeedSession s;
            s.Pass = 0;
            s.Loop = &loop;
            s.Offset = offset;
            return s;
        },
        [&](const TFeedSession& session) {
            std::unique_lock lock(mutex);
            caughtUp.wait_for(lock, std::chrono::seconds(30),
                              [&] { return readerDone || readBytes >= session.Written; });
        });
    ASSERT_TRUE(feeder.Ok());

    const int fd = ::open(QFile::encodeName(dir.filePath("sky")).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<std::uint8_t> period(kPeriodBytes);
    std::size_t shortReads = 0, wrongBytes = 0, total = 0;
    while (total < kReadBytes) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) != 1)
            break;
        const ssize_t n = ::read(fd, period.data(), period.size());
        if (n <= 0)
            break;
        shortReads += std::size_t(n) < kPeriodBytes;
        for (ssize_t k = 0; k < n; ++k)
            wrongBytes += period[std::size_t(k)] != loop[(offset + total + std::size_t(k)) % loop.size()];
        std::lock_guard lock(mutex);
        total += std::size_t(n);
        readBytes = total;
        caughtUp.notify_all();
    }
    {
        std::lock_guard lock(mutex);
        readerDone = true;
        caughtUp.notify_all();
    }
    ::close(fd);
    EXPECT_GE(total, kReadBytes) << "the sky stopped sending";
    EXPECT_EQ(shortReads, 0u) << "reads that found part of a period";
    EXPECT_EQ(wrongBytes, 0u) << "bytes that are not the loop's from the session's start";
}
