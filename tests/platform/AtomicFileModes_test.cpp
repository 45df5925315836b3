// The modes the atomic writer gives: an ordinary file what a plain create
// would (0666 less the user's umask), a file that may hold a password its
// owner's alone, whatever the umask.
#include "platform/AtomicFile.h"
#include "platform/WaveFile.h"
#include "support/ScopedUmask.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

TEST(AtomicFileModes, AFileGetsWhatAPlainCreateWouldGiveAndAPrivateOneStaysTheOwners)
{
    struct Case {
        const char* name;
        mode_t umask;
        QFileDevice::Permissions permissions;
        int expected;
    };
    const Case cases[] = {
        {"an ordinary file under umask 077", 077, kPlainFile, 0600},
        {"an ordinary file under umask 022", 022, kPlainFile, 0644},
        {"an ordinary file under umask 002", 002, kPlainFile, 0664},
        {"an ordinary file under umask 027", 027, kPlainFile, 0640},
        {"a password list under umask 022", 022, kOwnerOnly, 0600},
        {"a password list under umask 000", 000, kOwnerOnly, 0600},
        {"a password list under umask 077", 077, kOwnerOnly, 0600},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath("file.txt");
        const ScopedUmask mask(c.umask);
        QString error;
        ASSERT_TRUE(WriteFileAtomically(path, "text\n", error, c.permissions)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(ModeBits(QFile::encodeName(path).constData()), c.expected) << c.name;
        // Written again over a file of another mode: the new one is made anew.
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther));
        ASSERT_TRUE(WriteFileAtomically(path, "text again\n", error, c.permissions)) << c.name;
        EXPECT_EQ(ModeBits(QFile::encodeName(path).constData()), c.expected) << c.name << ", written again";
    }
}

TEST(AtomicFileModes, ARecordingUnderUmask077IsTheUsersAlone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("pass.wav");
    const std::vector<std::uint8_t> samples(1000, 0x80);
    const ScopedUmask mask(077);
    QString error;
    ASSERT_TRUE(WriteWaveFile(path, TWaveFormat{}, samples.data(), samples.size(), error)) << error.toStdString();
    EXPECT_EQ(ModeBits(QFile::encodeName(path).constData()), 0600);
}
