#pragma once
// The pending-upload list "upload.txt" of the daily log: the file names of
// the images (and, under the same name, their thumbnails) that an upload
// could not send, one a line, kept for the next upload or a retry. It lives
// across runs of the same day; the first run of a new day deletes it.
//
// A name that failed to reach the server must never disappear quietly: a
// list that cannot be read or written is an error with the path and the
// system's reason, for the caller to report.
#include <QString>
#include <QStringList>

namespace pending {

// The list is read up to this size: tens of thousands of names.
inline constexpr qint64 kMaxPendingListBytes = 1 << 20;

// The names in file order, each once; empty lines are skipped, LF ends a
// line and every CR right before it belongs to the line end (CR LF, and a
// doubled CR CR LF too). A missing file is an empty list. False with error
// when the file exists but cannot be read or is larger than a list can be.
// A line that is no plain file name (a path, "..", a CR inside) names no
// image of the daily log: it is left out, and into refused when given, so
// no file outside the log's folders is ever uploaded. What is read writes
// back and reads again as the same names.
bool ReadPendingList(const QString& path, QStringList& names, QString& error, QStringList* refused = nullptr);

// Adds the names the list does not hold yet, after the ones it has. False
// with error when the list cannot be read or written; the old file stays.
// Lines of the old list, and given names, that the list cannot hold go into
// refused and are not written.
bool AppendPendingNames(const QString& path, const QStringList& names, QString& error,
                        QStringList* refused = nullptr);

// Replaces the list with names, or deletes it when none is left. A name the
// list cannot hold as one line (a CR or LF in it, a path) is not written,
// as it would read back as another name or none: it goes into refused.
// False with error when the list cannot be written or deleted.
bool WritePendingList(const QString& path, const QStringList& names, QString& error,
                      QStringList* refused = nullptr);

}  // namespace pending
