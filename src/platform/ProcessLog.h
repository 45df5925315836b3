#pragma once
// Engine code's way into the process log ("Process information"), a window
// the engine does not know: the program hands over a sink once its log
// exists, and entries made before that wait for it. Any thread may add.
#include <QString>
#include <QStringList>
#include <functional>

// Takes an entry: its message and lines, as TLogForm::AddEntry shows them.
using TProcessLogSink = std::function<void(const QString& message, const QStringList& lines)>;

// Installs sink (empty: none) and hands it the entries that waited.
void SetProcessLogSink(TProcessLogSink sink);

void AddProcessLogEntry(const QString& message, const QStringList& lines = {});
