#include "platform/ProgramFolder.h"
#include "support/ScopedUmask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void Write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(ProgramFolder, ShippedFilesFillTheGapsAndNeverOverwriteTheUsers)
{
    QTemporaryDir shipped;
    Write(shipped.filePath("config/sattrack.db"), "shipped database");
    Write(shipped.filePath("config/lut/table.png"), "shipped table");
    const QString home = programfolder::Path();
    Write(home + "config/sattrack.db", "the user's own");

    EXPECT_EQ(programfolder::InstallShippedFiles(shipped.path()), "");
    EXPECT_EQ(Read(home + "config/sattrack.db"), "the user's own");
    EXPECT_EQ(Read(home + "config/lut/table.png"), "shipped table");
}

// A shipped file may be read-only where it is installed; the user's copy is
// writable by them and readable by others only as their umask allows.
TEST(ProgramFolder, ACopiedFileIsTheUsersToEditUnderTheirUmask)
{
    const struct {
        mode_t umask;
        int expected;
    } cases[] = {{077, 0600}, {022, 0644}};
    for (const auto& c : cases) {
        QTemporaryDir shipped;
        const QString source = shipped.filePath("config/readonly.txt");
        Write(source, "shipped");
        ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                      QFileDevice::ReadOther));
        const QString copy = programfolder::Path() + "config/readonly.txt";
        QFile::remove(copy);
        const ScopedUmask mask(c.umask);
        EXPECT_EQ(programfolder::InstallShippedFiles(shipped.path()), "");
        EXPECT_EQ(ModeBits(QFile::encodeName(copy).constData()), c.expected) << "umask " << c.umask;
    }
}

TEST(ProgramFolder, TheProgramShipsItsActiveSatellitesAndColourTables)
{
    const QString shipped = programfolder::ShippedFilesFolder();
    EXPECT_TRUE(Read(shipped + "/config/sattrack.db").contains("[NOAA 19]\nWeather\n137.1\n1\n"));
    EXPECT_TRUE(QFileInfo::exists(shipped + "/config/lut/test_fcab.jpg"));
}
