// The registry file may hold the FTP password: one an older version left
// readable by everyone is made its owner's alone when it is loaded, a
// damaged one that is kept aside too.
#include "platform/RegistryStore.h"
#include "support/ProcessLogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(RegistryPrivacy, AFileReadableByEveryoneIsTightenedWhenLoadedAndTheLogSaysSo)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* keptAs;  // the file that holds the text afterwards
    };
    const Case cases[] = {
        {"a sound file", "Windows Registry Editor Version 5.00\n[K]\n\"Password\"=\"secret\"\n", "registry.reg"},
        {"a damaged file, kept aside", "Windows Registry Editor Version 5.00\n\"Password\"=\"secret\"\n",
         "registry.reg.bad"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("registry.reg");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.text);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

        ProcessLogCapture log;
        TRegistryStore store(path);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(c.keptAs)).constData(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << c.name;
        ASSERT_EQ(log.Entries().size(), 1) << c.name;
        EXPECT_TRUE(log.Entries()[0].contains(path) && log.Entries()[0].contains("(0644)"))
            << c.name << ": " << log.Entries()[0].toStdString();
    }
}
