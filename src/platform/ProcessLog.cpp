#include "platform/ProcessLog.h"

#include <QList>
#include <mutex>
#include <utility>

namespace {

struct TEntry {
    QString Message;
    QStringList Lines;
};

// A run without a log window (a test, a tool) keeps only the first entries.
constexpr qsizetype kMaxWaiting = 100;

std::mutex mutex;
TProcessLogSink installed;  // guarded by mutex
QList<TEntry> waiting;      // guarded by mutex

}  // namespace

void SetProcessLogSink(TProcessLogSink sink)
{
    QList<TEntry> entries;
    {
        std::lock_guard lock(mutex);
        installed = sink;
        if (sink)
            entries.swap(waiting);
    }
    for (const TEntry& entry : entries)
        sink(entry.Message, entry.Lines);
}

void AddProcessLogEntry(const QString& message, const QStringList& lines)
{
    TProcessLogSink sink;
    {
        std::lock_guard lock(mutex);
        if (!installed) {
            if (waiting.size() < kMaxWaiting)
                waiting.append({message, lines});
            return;
        }
        sink = installed;
    }
    // Called outside the lock: the sink may add entries itself.
    sink(message, lines);
}
