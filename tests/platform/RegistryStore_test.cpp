/*
 * Tests a store that keeps keys and named string values in a registry-export text file. Most tests
 * write through one store, destroy it, then build a second store on the same path, so they check
 * only what the file holds. Key paths and value names match without regard to case, but keep the
 * spelling and the order they were first written in. A file that cannot be parsed is renamed to
 * its path plus ".bad" and reported through LoadError, and the store starts empty. A failed write
 * is reported through LastError and the return value, while the value stays readable for the rest
 * of the run.
 */
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Writes the bytes exactly as given, with no header added. The results of open and write are not
// checked, so each test relies on the store's own loading to show what arrived.
QString WriteText(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath("registry.reg");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

}  // namespace

TEST(RegistryStore, ValuesSurviveReloadInInsertionOrderAndIgnoreCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.reg");
    {
        // The inner scope ends this store before the reload, so the second store sees only what
        // reached the file.
        TRegistryStore store(path);
        EXPECT_TRUE(store.WriteValue("HKEY_LOCAL_MACHINE\\Software\\Kelvry\\APT\\LogImages", "zeta", "1"));
        store.WriteValue("HKEY_LOCAL_MACHINE\\Software\\Kelvry\\APT\\LogImages", "alpha", "2");
        // The empty name is a name of its own, distinct from every other value in the key.
        store.WriteValue("HKEY_LOCAL_MACHINE\\Software\\Kelvry\\APT\\LogImages", "", "1");
        // A value with backslashes, quotes and a newline must come back unchanged, so all of them
        // have to survive whatever escaping the file uses.
        store.WriteValue("HKEY_LOCAL_MACHINE\\Software\\Kelvry\\APT\\Paths", "Audio", "C:\\x \"quoted\"\nline");
        // Key and name differ from the first write only in case. The expected ValueNames is
        // {"zeta", "alpha", ""}, so this write replaces "zeta" in place: it keeps its first
        // position and first spelling, and it reads "3".
        store.WriteValue("HKEY_LOCAL_MACHINE\\Software\\Kelvry\\apt\\logimages", "ZETA", "3");
    }
    TRegistryStore reloaded(path);
    EXPECT_TRUE(reloaded.LoadError().isEmpty());
    EXPECT_EQ(reloaded.ValueNames("HKEY_LOCAL_MACHINE\\Software\\Kelvry\\APT\\LogImages"),
              QStringList({"zeta", "alpha", ""}));
    EXPECT_EQ(reloaded.ReadValue("hkey_local_machine\\software\\kelvry\\apt\\logimages", "Zeta"), "3");
    EXPECT_EQ(reloaded.ReadValue("HKEY_LOCAL_MACHINE\\Software\\Kelvry\\APT\\Paths", "audio"),
              "C:\\x \"quoted\"\nline");
    // Child keys are listed under the spelling and order of their first write, even though the key
    // was later written to as "apt\\logimages".
    EXPECT_EQ(reloaded.SubKeyNames("HKEY_LOCAL_MACHINE\\Software\\Kelvry\\APT"), QStringList({"LogImages", "Paths"}));
    // An absent name gives an empty optional, which is not the same as an empty string.
    EXPECT_FALSE(reloaded.ReadValue("HKEY_LOCAL_MACHINE\\Software\\Kelvry\\APT\\Paths", "Log").has_value());
    // The store itself created this file, and it must still leave group and others without read
    // access.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "the registry may hold a password: owner only";
}

TEST(RegistryStore, DamagedFileIsKeptAsideAndReported)
{
    struct Case {
        const char* name;
        QByteArray text;
    };
    // Each text breaks the format in one way: the header line is missing, a value comes before any
    // [key] line, a quote is never closed, or a value is not a quoted string.
    const Case cases[] = {
        {"not a registry export", "hello world\n"},
        {"value outside a key", "Windows Registry Editor Version 5.00\n\"a\"=\"b\"\n"},
        {"unterminated value", "Windows Registry Editor Version 5.00\n[K]\n\"a\"=\"b\n"},
        {"dword value", "Windows Registry Editor Version 5.00\n[K]\n\"a\"=dword:00000001\n"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = WriteText(dir, c.text);
        TRegistryStore store(path);
        // After a rejected load, the error names the path, the original file is gone, and path +
        // ".bad" holds the same bytes.
        EXPECT_TRUE(store.LoadError().contains(path)) << c.name << ": " << store.LoadError().toStdString();
        EXPECT_FALSE(QFile::exists(path)) << c.name;
        QFile bad(path + ".bad");
        ASSERT_TRUE(bad.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(bad.readAll(), c.text) << c.name << ": the damaged file is kept as it was";
        // "K" is the key named in three of the texts. An empty list shows that no part of a
        // rejected file was loaded.
        EXPECT_TRUE(store.ValueNames("K").isEmpty()) << c.name;
    }
}

// Every CR before a line's LF is part of its line end, however many a
// transfer or an editor left there: the file reads, writes back and reads
// again as the same keys and values.
TEST(RegistryStore, EveryLineEndReadsWritesAndReadsAgainAlike)
{
    // The Note value holds an escaped \r inside its quotes. A CR that is part of the value must
    // stay in the value, while CRs before a line's LF are part of the line end.
    const QByteArray lines[] = {"Windows Registry Editor Version 5.00", "", "[HKEY_LOCAL_MACHINE\\Software\\Kelvry\\APT]",
                                "@=\"1\"", "\"Audio\"=\"/home/ann/audio\"", "\"Note\"=\"ends in CR\\r\""};
    for (const char* eol : {"\n", "\r\n", "\r\r\n"}) {
        // Only "\r\r\n" has CR as its second char. For "\n" the second char is the terminating
        // NUL, so it is not CR, and the first char then tells "\r\n" from "\n".
        SCOPED_TRACE(eol[1] == '\r' ? "CR CR LF" : eol[0] == '\r' ? "CR LF" : "LF");
        QByteArray text;
        for (const QByteArray& line : lines)
            text += line + eol;
        QTemporaryDir dir;
        const QString path = WriteText(dir, text);
        const QString key = "HKEY_LOCAL_MACHINE\\Software\\Kelvry\\APT";
        {
            TRegistryStore store(path);
            EXPECT_EQ(store.LoadError().toStdString(), "");
            // The "@" line is read back under the empty name.
            EXPECT_EQ(store.ValueNames(key), QStringList({"", "Audio", "Note"}));
            EXPECT_EQ(store.ReadValue(key, "Audio"), "/home/ann/audio");
            EXPECT_EQ(store.ReadValue(key, "Note"), "ends in CR\r");
            // Writing after loading a file with CR line ends makes the store write the whole file
            // again. The reload below checks that the rewritten file parses the same way.
            EXPECT_TRUE(store.WriteValue(key, "Audio", "/home/ann/sound"));
        }
        TRegistryStore again(path);
        EXPECT_EQ(again.LoadError().toStdString(), "");
        EXPECT_EQ(again.ValueNames(key), QStringList({"", "Audio", "Note"}));
        EXPECT_EQ(again.ReadValue(key, ""), "1");
        EXPECT_EQ(again.ReadValue(key, "Audio"), "/home/ann/sound");
        EXPECT_EQ(again.ReadValue(key, "Note"), "ends in CR\r");
    }
}

TEST(RegistryStore, UnwritableFileIsReportedAndValueKeptForTheRun)
{
    QTemporaryDir dir;
    // A folder where the file's parent should be: the write cannot succeed.
    QFile blocker(dir.filePath("blocked"));
    // A plain file named "blocked" exists, so no directory "blocked" can hold registry.reg.
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    TRegistryStore store(dir.filePath("blocked/registry.reg"));
    // The write fails with false and an error text, yet the value stays readable from memory.
    EXPECT_FALSE(store.WriteValue("K", "a", "b"));
    EXPECT_FALSE(store.LastError().isEmpty());
    EXPECT_EQ(store.ReadValue("K", "a"), "b");
}

TEST(RegistryStore, ConcurrentWritersLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.reg");
    {
        TRegistryStore store(path);
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&store, t] {
                for (int i = 0; i < 25; ++i)
                    store.WriteValue(QString("K%1").arg(t), QString("v%1").arg(i), QString::number(i));
            });
        for (auto& w : writers)
            w.join();
    }
    TRegistryStore reloaded(path);
    // Each key must hold all 25 names. A count below 25 means that one thread's file write
    // overwrote values another thread had already saved.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reloaded.ValueNames(QString("K%1").arg(t)).size(), 25);
}
