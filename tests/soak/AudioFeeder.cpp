#include "soak/AudioFeeder.h"

#include "soak/PassAudio.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace soak {

namespace {
// The station captures 512-frame periods of one byte each, and its device
// (ALSA's file plugin over a null slave) reads one period from the FIFO per
// read and leaves whatever a short read did not bring as it was: the sky
// must never let a read find part of a period.
constexpr std::size_t kPeriodBytes = 512;
constexpr std::size_t kChunk = 128 * kPeriodBytes;
constexpr int kPipeBytes = 1 << 20;
const std::vector<std::uint8_t> kSilence(kChunk, 128);

// The loop's bytes from offset on, wrapping round to its start, into chunk.
void FillFromLoop(std::vector<std::uint8_t>& chunk, const std::vector<std::uint8_t>& loop, std::size_t offset)
{
    std::size_t at = offset % loop.size();
    for (std::size_t k = 0; k < chunk.size(); at = 0) {
        const std::size_t n = std::min(chunk.size() - k, loop.size() - at);
        std::memcpy(chunk.data() + k, loop.data() + at, n);
        k += n;
    }
}

}  // namespace

TAudioFeeder::TAudioFeeder(const QString& fifo, const TSharedClock& clock, TSky sky, TSent sent)
    : fifo_(fifo), clock_(clock), sky_(std::move(sky)), sent_(std::move(sent))
{
    ok_ = ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0;
    if (ok_)
        thread_ = std::thread([this] { Run(); });
}

TAudioFeeder::~TAudioFeeder()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

std::vector<TFeedSession> TAudioFeeder::Sessions()
{
    std::lock_guard lock(mutex_);
    return sessions_;
}

void TAudioFeeder::Run()
{
    while (!stop_) {
        // Opening for writing without blocking succeeds only while a reader has it.
        const int fd = ::open(QFile::encodeName(fifo_).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        TFeedSession session = sky_(clock_.NowMs());
        {
            std::lock_guard lock(mutex_);
            sessions_.push_back(session);
        }
        Stream(fd, session);
        ::close(fd);
        std::lock_guard lock(mutex_);
        sessions_.back().Open = false;
    }
}

void TAudioFeeder::Stream(int fd, TFeedSession& session)
{
    // As fast as the device reads (its null slave sets no pace), in whole
    // periods only. Every write is a whole number of periods, the loop's
    // end and start copied into one: a pipe with room for a write makes it
    // visible to the reader whole; one that is full makes it visible as it
    // drains, in 4096-byte pages and the write's size modulo 4096, all whole
    // periods. So the FIFO never holds part of a period, and a read that
    // catches up waits for the next write instead of coming back short.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
    const std::vector<std::uint8_t>& loop = session.Loop ? *session.Loop : kSilence;
    std::vector<std::uint8_t> chunk(kChunk);
    while (!stop_) {
        FillFromLoop(chunk, loop, session.Offset + session.Written);
        std::size_t sent = 0;
        while (sent < chunk.size()) {
            const ssize_t n = ::write(fd, chunk.data() + sent, chunk.size() - sent);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // EPIPE: the station closed the device
            sent += std::size_t(n);
        }
        session.Written += sent;
        {
            std::lock_guard lock(mutex_);
            sessions_.back().Written = session.Written;
        }
        if (sent < chunk.size())
            return;
        if (sent_)
            sent_(session);
    }
}

}  // namespace soak
