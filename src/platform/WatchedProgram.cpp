#include "platform/WatchedProgram.h"

#include <QFile>
#include <QObject>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace shell {
namespace {

// How often the end of a watched program is looked for.
constexpr int kPollMs = 100;
// How much of the error output's end is read for the reason.
constexpr off_t kReasonBytes = 2048;
constexpr int kReasonLines = 5;

// The program's error output goes to a file in memory with no name: unlike a
// pipe it never fails the program once this process, its reader, is gone, it
// needs no folder that could be missing or full, and it leaves nothing
// behind. -1 when even that cannot be had: the program then starts with its
// error output dropped, and an end with an error is told by its exit code.
int AnonymousFile()
{
    return memfd_create("orvanta-program-errors", MFD_CLOEXEC);
}

QString LastLines(int fd)
{
    if (fd < 0)
        return {};
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size <= 0)
        return {};
    const off_t from = size > kReasonBytes ? size - kReasonBytes : 0;
    QByteArray bytes(static_cast<qsizetype>(size - from), '\0');
    const ssize_t got = pread(fd, bytes.data(), static_cast<size_t>(bytes.size()), from);
    bytes.truncate(got > 0 ? static_cast<qsizetype>(got) : 0);
    QStringList lines = QString::fromLocal8Bit(bytes).split('\n', Qt::SkipEmptyParts);
    if (from > 0 && !lines.isEmpty())
        lines.removeFirst();  // cut in the middle
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return lines.mid(std::max<qsizetype>(0, lines.size() - kReasonLines)).join('\n');
}

QString EndReason(int status, int errorOutput)
{
    const QString said = LastLines(errorOutput);
    if (!said.isEmpty())
        return said;
    if (WIFSIGNALED(status))
        return QString("It was ended by signal %1 (%2).")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    return QString("It ended with exit code %1.").arg(WEXITSTATUS(status));
}

// Looks for the end of one program while its context lives.
class TProgramWatch : public QObject {
public:
    TProgramWatch(pid_t pid, int errorOutput, QObject* context, std::function<void(const QString&)> failed)
        : QObject(context), pid_(pid), errorOutput_(errorOutput), failed_(std::move(failed))
    {
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(kPollMs);
    }
    ~TProgramWatch() override
    {
        if (errorOutput_ >= 0)
            close(errorOutput_);
    }

private:
    void Poll()
    {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == 0 || (ended < 0 && errno == EINTR))
            return;
        timer_.stop();
        const bool endedWithError = ended == pid_ && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const QString reason = endedWithError ? EndReason(status, errorOutput_) : QString();
        // The caller may show a box: this watch is done before it does.
        const auto failed = std::move(failed_);
        deleteLater();
        if (endedWithError)
            failed(reason);
    }

    pid_t pid_;
    int errorOutput_;
    std::function<void(const QString&)> failed_;
    QTimer timer_;
};

}  // namespace

bool StartWatchedProgram(const QString& path, const QStringList& arguments, QObject* context,
                         std::function<void(const QString& reason)> failed, QString& error)
{
    std::vector<QByteArray> words{QFile::encodeName(path)};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const int errorOutput = AnonymousFile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (errorOutput >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorOutput, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        if (errorOutput >= 0)
            close(errorOutput);
        error = QString::fromLocal8Bit(strerror(result));
        return false;
    }
    new TProgramWatch(pid, errorOutput, context, std::move(failed));
    return true;
}

}  // namespace shell
