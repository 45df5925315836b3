#pragma once
// Files that may hold a password (a login in a URL, the FTP password) are
// written readable by their owner only. One written by an older version may
// still be readable by everyone: it is tightened as soon as it is read, not
// only when it is next written, and the process log says so.
#include <QFile>

// Removes the group's and others' rights from the open file file (a regular
// file only) and adds a process-log entry naming it. When that fails, the
// entry says why. Nothing happens when the file is the owner's alone.
void RestrictToOwner(const QFile& file);
