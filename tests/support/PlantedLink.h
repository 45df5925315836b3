#pragma once
// A symbolic link planted where a download was once written through a fixed
// name, pointing at a file elsewhere that must come through untouched.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testlinks {

inline constexpr char kSomeoneElses[] = "someone else's file\n";

inline QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A regular file itself, not a link to one.
inline bool IsRegularFile(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// Writes kSomeoneElses to target and links linkPath to it.
inline void PlantLink(const QString& linkPath, const QString& target)
{
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << target.toStdString();
    ASSERT_EQ(file.write(kSomeoneElses), qint64(sizeof kSomeoneElses - 1));
    file.close();
    QFile::remove(linkPath);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkPath).constData()), 0)
        << linkPath.toStdString();
}

}  // namespace testlinks
