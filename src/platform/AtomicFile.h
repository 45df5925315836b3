#pragma once
#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QString>

// For a file that may hold a secret (a password in a URL): readable and
// writable by its owner only.
inline constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// For any other file: what a plain create asks for. The user's umask is
// taken from every mode given here, as a plain create would.
inline constexpr QFileDevice::Permissions kPlainFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                       QFileDevice::ReadOther | QFileDevice::WriteOther;

// What a plain create asking for requested gives under the user's umask.
QFileDevice::Permissions PlainCreatePermissions(QFileDevice::Permissions requested = kPlainFile);

// Writes data to a new temporary file beside path, flushes it to disk and
// renames it over path, so a reader sees the old file or the new one, never
// half of one. Missing parent folders are made. The new file has
// permissions less the umask whatever the old one had, so a file written
// kOwnerOnly is tightened on its next write. On failure the old file is untouched and
// error names the path and the system's reason.
bool WriteFileAtomically(const QString& path, const QByteArray& data, QString& error,
                         QFileDevice::Permissions permissions = kPlainFile);

// Makes a new, empty file beside finalPath ("<name>.XXXXXX.tmp", a name no
// file had) with permissions less the umask from the start, and opens it in file for
// writing; temporaryPath is its name. Nothing that exists is ever opened: a
// temporary left behind by an earlier run, or a link put in its place, is
// neither written nor followed. On failure reason holds the system's words.
bool CreateTemporaryFile(const QString& finalPath, QFile& file, QString& temporaryPath, QString& reason,
                         QFileDevice::Permissions permissions = kPlainFile);

// The first half of WriteFileAtomically, for a caller that names its own
// failures: writes data to a new temporary file beside finalPath (as
// CreateTemporaryFile) and flushes it to disk. On failure nothing is left
// behind and reason holds the system's words alone.
bool WriteTemporaryFile(const QString& finalPath, const QByteArray& data, QString& temporaryPath, QString& reason,
                        QFileDevice::Permissions permissions = kPlainFile);

// Writes all of data to file. The system may take part of a write and
// refuse the rest (the disk filled, the file reached its limit) without a
// reason; writing on until it refuses outright leaves its reason in
// file.errorString(), instead of "Unknown error".
bool WriteWhole(QFileDevice& file, const char* data, qint64 size);

// Flushes an open temporary file (made by CreateTemporaryFile) to disk,
// closes it and renames it over finalPath. On failure the temporary is
// removed, the old file is untouched and error names finalPath and the
// system's reason.
bool CommitTemporaryFile(QFile& file, const QString& temporaryPath, const QString& finalPath, QString& error);

// Renames a finished temporary file over its final name, keeping the same
// promise, and syncs the folder so that the new name, not the old file,
// survives a power loss; error as above.
bool ReplaceFile(const QString& temporaryPath, const QString& finalPath, QString& error);
