#pragma once
// A download on its way to its file. The body goes to a new temporary of
// its own beside the final path (made as CreateTemporaryFile makes one:
// nothing that exists is opened, no link is followed), and replaces the
// file only when its owner has judged it whole: Commit flushes it to disk
// and renames it over the final path. A stream dropped without a commit (a
// failed, refused, aborted or unwanted download) removes its temporary, so
// the file keeps its last good copy.
#include "platform/Streams.h"

#include <QFile>
#include <QString>

class TDownloadStream : public TStream {
public:
    // The folder must exist. Raises EStreamError naming finalPath and the
    // system's reason when the temporary cannot be made.
    explicit TDownloadStream(const QString& finalPath);
    ~TDownloadStream() override;
    TDownloadStream(const TDownloadStream&) = delete;
    TDownloadStream& operator=(const TDownloadStream&) = delete;

    // A download is written, never read back through the stream: raises
    // EStreamError.
    qint64 Read(char* Buffer, qint64 Count) override;
    void Write(const char* Buffer, qint64 Count) override;
    qint64 Position() const override { return file_.pos(); }
    void SetPosition(qint64 Pos) override;
    qint64 Size() const override { return file_.size(); }
    void SetSize(qint64 NewSize) override;

    const QString& FinalPath() const { return finalPath_; }
    // Where the bytes are until the commit, for an owner that reads the
    // whole document before keeping it; empty once committed.
    const QString& TemporaryPath() const { return temporaryPath_; }

    // Flushes the download to disk and renames it over FinalPath. Either
    // way the stream is spent: on failure the temporary is gone, the final
    // file untouched and error names it and the system's reason.
    bool Commit(QString& error);
    // The same to a name chosen once the download is whole (in the same
    // folder, where the temporary is).
    bool CommitAs(const QString& path, QString& error);

private:
    QString finalPath_;
    QString temporaryPath_;
    QFile file_;  // the temporary, open for writing until the commit
};
