#pragma once
// A program started in the background and watched until it ends, so that an
// end with an error can be told: what the shell's "run this program" gives
// on a desktop, with the program's own reason when it fails.
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace shell {

// Starts the program at path with arguments, in a session of its own: it
// runs on when this process ends. When it ends with an error (an exit code
// other than 0, or a signal) while context lives, failed is called on
// context's thread with the reason: the last lines it wrote to its error
// output, else its exit code or signal. It needs no temporary folder. False,
// with the system's reason in error, when it could not be started.
bool StartWatchedProgram(const QString& path, const QStringList& arguments, QObject* context,
                         std::function<void(const QString& reason)> failed, QString& error);

}  // namespace shell
