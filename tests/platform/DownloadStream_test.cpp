// The stream a download is written to: a new temporary of its own beside the
// final file, which replaces the file only on a commit; a dropped or failed
// download leaves neither the temporary nor a changed file.
#include "platform/DownloadStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

void Write(TStream& stream, const QByteArray& bytes) { stream.Write(bytes.constData(), bytes.size()); }

bool IsRegularFile(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

QStringList Entries(const QTemporaryDir& folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

TEST(DownloadStream, ACommitReplacesTheFileWithTheWholeDownload)
{
    QTemporaryDir folder, elsewhere;
    const QString final = folder.filePath("weather.txt");
    const QString target = elsewhere.filePath("target.txt");
    struct Case {
        const char* name;
        bool linkAtFinal;  // else an old copy
    };
    const Case cases[] = {{"over an old copy", false}, {"over a link to a file elsewhere", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(final);
        WriteText(target, "someone else's\n");
        if (c.linkAtFinal)
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(final).constData()), 0);
        else
            WriteText(final, "the old copy\n");

        TDownloadStream stream(final);
        EXPECT_TRUE(stream.TemporaryPath().startsWith(final + ".")) << stream.TemporaryPath().toStdString();
        EXPECT_TRUE(stream.TemporaryPath().endsWith(".tmp"));
        Write(stream, "the new ");
        Write(stream, "download\n");
        EXPECT_EQ(stream.Size(), 17);
        EXPECT_EQ(ReadAll(final), c.linkAtFinal ? "someone else's\n" : "the old copy\n") << "replaced before the commit";
        EXPECT_EQ(ReadAll(stream.TemporaryPath()), "the new download\n") << "the owner can read it whole first";

        QString error;
        ASSERT_TRUE(stream.Commit(error)) << error.toStdString();
        EXPECT_TRUE(IsRegularFile(final));
        EXPECT_EQ(ReadAll(final), "the new download\n");
        EXPECT_EQ(ReadAll(target), "someone else's\n");
        EXPECT_TRUE(stream.TemporaryPath().isEmpty());
        EXPECT_EQ(Entries(folder), QStringList({"weather.txt"})) << "no temporary left";
        EXPECT_FALSE(stream.Commit(error)) << "a stream is committed once";
        EXPECT_EQ(ReadAll(final), "the new download\n");
    }
}

TEST(DownloadStream, ACutBackTakesBackWhatARelocationWrote)
{
    QTemporaryDir folder;
    const QString final = folder.filePath("status.html");
    TDownloadStream stream(final);
    Write(stream, "<html>301 Moved Permanently</html>");
    stream.SetSize(0);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
    Write(stream, "the page, ");
    Write(stream, "a second reply");
    stream.SetSize(stream.Size() - 14);
    EXPECT_EQ(stream.Position(), 10) << "the position stays within the stream";
    Write(stream, "whole");
    stream.SetPosition(4);
    Write(stream, "PAGE");
    QString error;
    ASSERT_TRUE(stream.Commit(error)) << error.toStdString();
    EXPECT_EQ(ReadAll(final), "the PAGE, whole");
}

TEST(DownloadStream, ADroppedOrFailedDownloadLeavesNothingAndChangesNothing)
{
    QTemporaryDir folder;
    const QString final = folder.filePath("elements.txt");
    enum class End { Dropped, ThrownAway, CommitFails, CommitAsIntoAMissingFolder };
    struct Case {
        const char* name;
        End end;
    };
    const Case cases[] = {
        {"dropped without a commit (a failed request)", End::Dropped},
        {"dropped while an exception unwinds (an aborted request)", End::ThrownAway},
        {"the rename is refused (a folder holds the name)", End::CommitFails},
        {"committed to a name in a missing folder", End::CommitAsIntoAMissingFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(final).removeRecursively();
        QFile::remove(final);
        if (c.end == End::CommitFails)
            ASSERT_TRUE(QDir(folder.path()).mkpath("elements.txt/kept"));
        else
            WriteText(final, "the last good copy\n");
        QString error;
        try {
            auto stream = std::make_unique<TDownloadStream>(final);
            Write(*stream, "half a docu");
            if (c.end == End::ThrownAway)
                throw std::runtime_error("aborted");
            if (c.end == End::CommitFails) {
                EXPECT_FALSE(stream->Commit(error));
            }
            if (c.end == End::CommitAsIntoAMissingFolder) {
                EXPECT_FALSE(stream->CommitAs(folder.filePath("missing/elements.txt"), error));
            }
        } catch (const std::runtime_error&) {
        }
        if (c.end == End::CommitFails) {
            EXPECT_TRUE(error.contains(final)) << error.toStdString();
            EXPECT_TRUE(QDir(final).exists("kept"));
            EXPECT_EQ(Entries(folder), QStringList()) << "no temporary left";
        } else {
            if (c.end == End::CommitAsIntoAMissingFolder) {
                EXPECT_TRUE(error.contains(folder.filePath("missing/elements.txt"))) << error.toStdString();
            }
            EXPECT_EQ(ReadAll(final), "the last good copy\n");
            EXPECT_EQ(Entries(folder), QStringList({"elements.txt"})) << "no temporary left";
        }
    }
}

TEST(DownloadStream, ATemporaryThatCannotBeMadeIsReportedWithTheFileAndTheReason)
{
    QTemporaryDir folder;
    const QString final = folder.filePath("missing/status.html");
    try {
        TDownloadStream stream(final);
        FAIL() << "a stream in a missing folder";
    } catch (const EStreamError& e) {
        EXPECT_TRUE(e.Message().contains(final)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << e.Message().toStdString();
    }
}
