#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A start message is a short name; anything longer is not one of ours.
constexpr qsizetype kMaxMessageBytes = 256;
// Connections waiting for their message at once; a further one takes the
// place of the oldest, so peers that connect and never speak cannot shut the
// starts out.
constexpr std::size_t kMaxConnections = 8;
// The one byte a copy answers with: it took the message, or it did not (it
// is closing). A copy of an older make answers nothing and closes: it took it.
constexpr char kTaken = '+';
constexpr char kRefused = '-';

QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool FillAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (encoded.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    return true;
}

}  // namespace

struct TSingleInstance::Connection {
    QSocketNotifier* notifier = nullptr;  // owned by home_
    QByteArray data;
    quint64 serial = 0;  // order of acceptance
};

TSingleInstance::TSingleInstance(const QString& name, const QString& folder) : name_(name), folder_(folder) {}

TSingleInstance::~TSingleInstance()
{
    // The socket goes while the lock is still held, so this can never remove
    // the socket of a copy that starts next.
    StopListening();
    home_.reset();  // the notifiers go before their descriptors
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

bool TSingleInstance::ResolvePaths()
{
    if (!socketPath_.isEmpty())
        return true;
    QString folder = folder_;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) {
        // Without a runtime folder: a folder of this user's alone, so no one
        // else can plant a socket or a lock under our name.
        folder = QString("/tmp/orvanta-%1").arg(::getuid());
        const QByteArray encoded = QFile::encodeName(folder);
        struct stat st {};
        if ((::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) || ::lstat(encoded.constData(), &st) != 0) {
            error_ = QString("Unable to create the folder %1: %2").arg(folder, SystemError(errno));
            return false;
        }
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
            error_ = QString("The folder %1 is not a private folder of this user").arg(folder);
            return false;
        }
    }
    const QString socketPath = folder + "/orvanta-" + name_ + ".socket";
    sockaddr_un address;
    if (!FillAddress(socketPath, address)) {
        error_ = QString("The socket path %1 is too long").arg(socketPath);
        return false;
    }
    socketPath_ = socketPath;
    lockPath_ = folder + "/orvanta-" + name_ + ".lock";
    return true;
}

TSingleInstance::TClaim TSingleInstance::Claim()
{
    if (lockFd_ >= 0)
        return First;
    if (!ResolvePaths())
        return Failed;
    lockFd_ = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        error_ = QString("Unable to open %1: %2").arg(lockPath_, SystemError(errno));
        return Failed;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        if (code == EWOULDBLOCK)
            return Running;
        error_ = QString("Unable to lock %1: %2").arg(lockPath_, SystemError(code));
        return Failed;
    }
    // We hold the lock: whatever socket file is there was left by a copy
    // that ended without removing it.
    const QByteArray encodedSocket = QFile::encodeName(socketPath_);
    ::unlink(encodedSocket.constData());
    sockaddr_un address;
    FillAddress(socketPath_, address);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, int(kMaxConnections)) != 0) {
        error_ = QString("Unable to listen on %1: %2").arg(socketPath_, SystemError(errno));
        if (listenFd_ >= 0)
            ::close(listenFd_);
        listenFd_ = -1;
        ::close(lockFd_);
        lockFd_ = -1;
        return Failed;
    }
    home_ = std::make_unique<QObject>();
    listenNotifier_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, home_.get());
    QObject::connect(listenNotifier_, &QSocketNotifier::activated, home_.get(), [this] { Accept(); });
    return First;
}

void TSingleInstance::StopListening()
{
    if (listenFd_ < 0)
        return;
    // This may run from a notifier's own signal: the notifiers are switched
    // off, not deleted, before their descriptors close; they go with home_.
    for (QSocketNotifier* notifier : home_->findChildren<QSocketNotifier*>())
        notifier->setEnabled(false);
    // A start waiting for an answer hears no; one still in the queue sees
    // its connection end.
    for (const auto& entry : connections_) {
        ::send(entry.first, &kRefused, 1, MSG_NOSIGNAL);
        ::close(entry.first);
    }
    connections_.clear();
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(QFile::encodeName(socketPath_).constData());
}

bool TSingleInstance::Signal(const QString& message, int waitMs, int answerMs)
{
    if (!ResolvePaths())
        return false;
    sockaddr_un address;
    FillAddress(socketPath_, address);
    const QDeadlineTimer deadline(waitMs);
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error_ = QString("Unable to make a socket: %1").arg(SystemError(errno));
            return false;
        }
        const timeval timeout{std::max<long>(1, deadline.remainingTime() / 1000), 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            break;
        const int code = errno;
        ::close(fd);
        // The running copy may hold the lock but not listen yet: there is
        // nothing to wait on but time.
        if ((code == ENOENT || code == ECONNREFUSED || code == EAGAIN) && !deadline.hasExpired()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        error_ = QString("Unable to reach the running copy at %1: %2").arg(socketPath_, SystemError(code));
        return false;
    }
    const QByteArray bytes = message.toUtf8().left(kMaxMessageBytes);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = QString("Unable to send to the running copy at %1: %2").arg(socketPath_, SystemError(errno));
            ::close(fd);
            return false;
        }
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
    pollfd answer{fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&answer, 1, answerMs);
    while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        ::close(fd);
        return true;  // alive but busy: it reads the message when it is free
    }
    char reply = 0;
    ssize_t n;
    do
        n = ::recv(fd, &reply, 1, 0);
    while (n < 0 && errno == EINTR);
    const int code = errno;
    ::close(fd);
    if ((n == 1 && reply == kTaken) || n == 0)
        return true;
    if (n == 1)
        error_ = QString("The running copy at %1 did not take the message: it is closing").arg(socketPath_);
    else
        error_ = QString("The running copy at %1 stopped listening: %2").arg(socketPath_, SystemError(code));
    return false;
}

void TSingleInstance::Accept()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;  // EAGAIN: all taken; anything else: the next round retries
        if (connections_.size() >= kMaxConnections) {
            const auto oldest = std::min_element(connections_.begin(), connections_.end(), [](const auto& a, const auto& b) {
                return a.second->serial < b.second->serial;
            });
            ::send(oldest->first, &kRefused, 1, MSG_NOSIGNAL);
            Drop(oldest->first);
        }
        auto connection = std::make_unique<Connection>();
        connection->serial = ++accepted_;
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, home_.get());
        QObject::connect(connection->notifier, &QSocketNotifier::activated, home_.get(), [this, fd] { ReadFrom(fd); });
        connections_[fd] = std::move(connection);
        ReadFrom(fd);  // the message is usually there already
    }
}

void TSingleInstance::ReadFrom(int fd)
{
    auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    char chunk[kMaxMessageBytes];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            it->second->data.append(chunk, n);
            if (it->second->data.size() > kMaxMessageBytes) {
                ::send(fd, &kRefused, 1, MSG_NOSIGNAL);
                return Drop(fd);
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of the message (or a broken sender: nothing to deliver). The
        // sender hears whether it was taken.
        const QByteArray message = it->second->data;
        const bool taken = n == 0 && !message.isEmpty() && OnMessage && OnMessage(QString::fromUtf8(message));
        if (connections_.count(fd))
            ::send(fd, taken ? &kTaken : &kRefused, 1, MSG_NOSIGNAL);
        Drop(fd);
        return;
    }
}

void TSingleInstance::Drop(int fd)
{
    auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    // Called from the notifier's own signal: it is deleted later, not here.
    it->second->notifier->setEnabled(false);
    it->second->notifier->deleteLater();
    ::close(fd);
    connections_.erase(it);
}
