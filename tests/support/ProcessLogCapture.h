#pragma once
#include "platform/ProcessLog.h"

#include <QStringList>

// While it lives, the process log's entries are kept here, as
// "message: line | line", instead of waiting for a window. Entries made
// before it (by earlier tests) are dropped.
class ProcessLogCapture {
public:
    ProcessLogCapture()
    {
        SetProcessLogSink([](const QString&, const QStringList&) {});
        SetProcessLogSink([this](const QString& message, const QStringList& lines) {
            entries_ << message + ": " + lines.join(" | ");
        });
    }
    ~ProcessLogCapture() { SetProcessLogSink({}); }
    ProcessLogCapture(const ProcessLogCapture&) = delete;
    ProcessLogCapture& operator=(const ProcessLogCapture&) = delete;

    const QStringList& Entries() const { return entries_; }

private:
    QStringList entries_;
};
