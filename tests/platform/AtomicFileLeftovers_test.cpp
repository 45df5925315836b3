// The atomic writer and what an earlier run, or another user, left where its
// temporary used to be: a "<name>.tmp" someone holds open, or a link.
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kList = "[https://user:secret@127.0.0.1/noaa.txt]\nN/A\nNOAA\nYes\n";

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteText(const QString& path, const QByteArray& text, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

}  // namespace

TEST(AtomicFile, ALeftoverTemporaryIsNeitherWrittenNorFollowed)
{
    QTemporaryDir folder, elsewhere;
    const QString list = folder.filePath("kepurl.txt");
    const QString leftover = list + ".tmp";
    const QString target = elsewhere.filePath("target.txt");
    enum class Leftover { HeldOpen, LinkToAFile, LinkToNothing };
    struct Case {
        const char* name;
        Leftover kind;
    };
    const Case cases[] = {
        {"a 0644 leftover someone holds open", Leftover::HeldOpen},
        {"a leftover linked to a file elsewhere", Leftover::LinkToAFile},
        {"a leftover linked to a name elsewhere that does not exist", Leftover::LinkToNothing},
    };
    for (const Case& c : cases) {
        QFile::remove(leftover);
        QFile::remove(target);
        WriteText(list, "the old list\n", 0644);
        QFile holder(leftover);
        if (c.kind == Leftover::HeldOpen) {
            WriteText(leftover, "left behind\n", 0644);
            ASSERT_TRUE(holder.open(QIODevice::ReadOnly)) << c.name;
        } else {
            if (c.kind == Leftover::LinkToAFile)
                WriteText(target, "someone else's\n", 0644);
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(leftover).constData()), 0);
        }

        QString error;
        ASSERT_TRUE(WriteFileAtomically(list, kList, error, kOwnerOnly)) << c.name << ": " << error.toStdString();

        if (c.kind == Leftover::HeldOpen) {
            ASSERT_TRUE(holder.seek(0));
            EXPECT_EQ(holder.readAll(), "left behind\n") << c.name << ": the descriptor sees the list";
        } else if (c.kind == Leftover::LinkToAFile) {
            EXPECT_EQ(ReadAll(target), "someone else's\n") << c.name << ": the link's target took the list";
        } else {
            EXPECT_FALSE(QFile::exists(target)) << c.name << ": the list was written through the link";
        }
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(list).constData(), &status), 0) << c.name;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << c.name << ": the list is not a regular file";
        EXPECT_EQ(status.st_mode & 07777, 0600u) << c.name;
        EXPECT_EQ(ReadAll(list), kList) << c.name;
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).join(' '),
                  "kepurl.txt kepurl.txt.tmp")
            << c.name << ": the leftover stays, no new temporary is left";
    }
}

// The temporary's name is longer than the final one: a name as long as the
// system allows is still written.
TEST(AtomicFile, TheLongestNameIsWritten)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QString(NAME_MAX - 4, 'n') + ".txt");
    QString error;
    ASSERT_TRUE(WriteFileAtomically(path, kList, error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), kList);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1);
}
