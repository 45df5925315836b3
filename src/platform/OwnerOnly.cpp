/*
 * Narrows a file that may hold a password to owner-only access, acting on the descriptor it was
 * read through, and reports the change or its failure to the process log.
 */
#include "platform/OwnerOnly.h"

#include "platform/ProcessLog.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

QString Octal(mode_t mode)
{
    // Formats the low twelve mode bits as four octal digits; for example, 0644 gives "0644".
    return QString("%1").arg(unsigned(mode & 07777), 4, 8, QChar('0'));
}

}  // namespace

void RestrictToOwner(const QFile& file)
{
    struct stat status {};
    // The open descriptor, not the name: it is the file that was read.
    if (::fstat(file.handle(), &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & 077) == 0)
        return;
    // Keeps only the owner's bits, so 0664 becomes 0600.
    const mode_t tightened = status.st_mode & 0700;
    // On failure the file keeps its mode and only the log entry records it.
    if (::fchmod(file.handle(), tightened) != 0) {
        AddProcessLogEntry("File that may hold a password left readable by others",
                           {QString("%1 is readable by other users (%2) and could not be made its owner's alone: %3")
                                .arg(file.fileName(), Octal(status.st_mode),
                                     QString::fromLocal8Bit(std::strerror(errno)))});
        return;
    }
    AddProcessLogEntry("File that may hold a password made private",
                       {QString("%1 was readable by other users (%2); it is now readable by its owner only (%3).")
                            .arg(file.fileName(), Octal(status.st_mode), Octal(tightened))});
}
