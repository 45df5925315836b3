#pragma once
// While it lives, the messages Qt prints (qWarning and the like, Qt's own
// "QFile::remove: Empty or null file name" included) are kept here instead
// of going to standard error, so a test can say that a path printed none.
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

class QtMessageCapture {
public:
    QtMessageCapture()
    {
        {
            QMutexLocker lock(&Mutex());
            Messages().clear();
        }
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            QMutexLocker lock(&Mutex());
            Messages() << text;
        });
    }
    ~QtMessageCapture() { qInstallMessageHandler(previous_); }
    QtMessageCapture(const QtMessageCapture&) = delete;
    QtMessageCapture& operator=(const QtMessageCapture&) = delete;

    // Every message so far, one per entry.
    QStringList Texts() const
    {
        QMutexLocker lock(&Mutex());
        return Messages();
    }
    // The messages that complain of a file call made without a name.
    QStringList EmptyNameComplaints() const { return Texts().filter("No file name specified") + Texts().filter("Empty or null file name"); }

private:
    static QMutex& Mutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static QStringList& Messages()
    {
        static QStringList messages;
        return messages;
    }
    QtMessageHandler previous_ = nullptr;
};
