/*
 * Exercises the shell's text helpers with literal inputs and compares what they return: error
 * reasons, file names taken from URLs, joining a base and a path, bracketed names, blank checks,
 * line search in an open device, file version and stamp texts, and font lookup by family. The line
 * search runs over an in-memory QBuffer so the read position it leaves can be checked. The font
 * test skips when the family it needs is not installed.
 */
#include "shell/TextHelpers.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TextHelpers, ShellExecuteReasons)
{
    // Three outcomes appear below: an empty text for 42, a fixed sentence for 31 and 2, and for 7
    // and -3 a generic line that echoes the code with its sign.
    EXPECT_EQ(GetShellExecuteErrorText(42), "");
    EXPECT_EQ(GetShellExecuteErrorText(31),
              "Reason:\nThere is no application associated with the given filename extension.");
    EXPECT_EQ(GetShellExecuteErrorText(7), "Reason:\nUnknown error: 7");
    EXPECT_EQ(GetShellExecuteErrorText(-3), "Reason:\nUnknown error: -3");
    EXPECT_EQ(GetShellExecuteErrorText(2), "Reason:\nThe specified file was not found.");
}

TEST(TextHelpers, URLFileNames)
{
    EXPECT_EQ(ExtractURLFileName("http://example.org/elements/weather.txt"), "weather.txt");
    EXPECT_EQ(ExtractURLFileName("weather.txt"), "");
    EXPECT_EQ(ExtractURLFileName("http://example.org/"), "");
    // The two long names bracket a length limit: 255 characters come back whole, while 300 give an
    // empty result rather than a shortened name.
    EXPECT_EQ(ExtractURLFileName("http://example.org/" + QString(300, 'a')), "");
    EXPECT_EQ(ExtractURLFileName("http://example.org/" + QString(255, 'a')), QString(255, 'a'));
}

TEST(TextHelpers, ABaseAndAPathMeetAtOneSlash)
{
    struct Case {
        const char* name;
        const char* base;
        const char* path;
        const char* joined;
    };
    // Trailing slashes of the base and leading slashes of the path collapse into exactly one,
    // inner slashes are kept, a base of slashes only is the root, and an empty base returns the
    // path as given; so "///" with "/html" gives "/html".
    const Case cases[] = {
        {"no slash", "http://example.org/logs", "daily/index.html", "http://example.org/logs/daily/index.html"},
        {"slash on the base", "http://example.org/logs/", "daily/index.html", "http://example.org/logs/daily/index.html"},
        {"slash on the path", "http://example.org/logs", "/daily/index.html", "http://example.org/logs/daily/index.html"},
        {"slash on both", "http://example.org/logs/", "/daily/", "http://example.org/logs/daily/"},
        {"several slashes", "http://example.org/logs///", "//daily/", "http://example.org/logs/daily/"},
        {"slashes inside stay", "ftp.example.org//a", "b//c", "ftp.example.org//a/b//c"},
        {"the root", "/", "html", "/html"},
        {"slashes alone are the root", "///", "/html", "/html"},
        {"empty path", "http://example.org/logs//", "", "http://example.org/logs/"},
        {"empty base keeps a relative path", "", "logs/daily", "logs/daily"},
        {"empty base keeps a rooted path", "", "/daily/index.html", "/daily/index.html"},
        {"both empty", "", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.base, c.path), c.joined) << c.name;
}

TEST(TextHelpers, BracketsBlanksAndCharacters)
{
    QString name;
    EXPECT_TRUE(GetBracketedName("[NOAA]", name));
    EXPECT_EQ(name, "NOAA");
    // A failed call also empties the out-parameter, so the name from the previous call does not
    // linger.
    EXPECT_FALSE(GetBracketedName("[]", name));
    EXPECT_EQ(name, "");
    // No closing bracket is required: the opening one followed by 1000 letters succeeds and yields
    // all of them.
    EXPECT_TRUE(GetBracketedName("[" + QString(1000, 'n'), name)) << "no fixed buffer";
    EXPECT_EQ(name.size(), 1000);

    EXPECT_TRUE(IsBlank(" \t \n"));
    // The char-pointer and QString overloads both count a null input as blank.
    EXPECT_TRUE(IsBlank(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(IsBlank(QString()));
    EXPECT_FALSE(IsBlank(" x "));

    EXPECT_EQ(ReplaceChar("NOAA 15 APT", ' ', '_'), "NOAA_15_APT");
}

TEST(TextHelpers, FindLineInFileLeavesTheFileAfterTheMatch)
{
    // Every CR before the LF belongs to the line end, however many there are.
    for (const char* eol : {"\n", "\r\n", "\r\r\n"}) {
        // The label is picked from the first two bytes; for a bare LF the second byte is the
        // string's terminating NUL, so the probe stays in bounds.
        SCOPED_TRACE(eol[1] == '\r' ? "CR CR LF" : eol[0] == '\r' ? "CR LF" : "LF");
        QByteArray text = QByteArray("# satellites") + eol + "[Satellites] " + eol + "[Satellites]" + eol +
                          "NOAA 15" + eol + "NOAA 19" + eol;
        QBuffer file(&text);
        file.open(QIODevice::ReadOnly);
        // With false the search starts from the top, and a match leaves the buffer just past the
        // matched line.
        ASSERT_TRUE(FindLineInFile("[Satellites]\n", &file, false));
        EXPECT_EQ(file.readLine().trimmed(), "NOAA 15") << "the blank before the newline made the first one no match";
        // With true the search goes on from where the last match left off, and none of the
        // remaining lines matches.
        EXPECT_FALSE(FindLineInFile("[Satellites]\n", &file, true)) << "without rewinding the later lines only";
        // false rewinds, so the same line matches again.
        EXPECT_TRUE(FindLineInFile("[Satellites]\n", &file, false));
    }
    // A null device is answered with false.
    EXPECT_FALSE(FindLineInFile("[Satellites]\n", nullptr, false));
}

TEST(TextHelpers, VersionAndStampTexts)
{
    // Three dots: the test binary's own version text has four dot-separated fields.
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()).count('.'), 3);
    EXPECT_EQ(GetFileVersionText("/nonexistent/file"), "N/A");
    EXPECT_EQ(GetFileStampText("/nonexistent/file"), "N/A");
    QTemporaryDir dir;
    QFile file(dir.filePath("stamp.txt"));
    file.open(QIODevice::WriteOnly);
    file.close();
    // The stamp text begins with the bare file name and a space, not with the full path.
    EXPECT_TRUE(GetFileStampText(dir.filePath("stamp.txt")).startsWith("stamp.txt "));
}

TEST(TextHelpers, FontFilesByExactFamily)
{
    QString path;
    EXPECT_FALSE(FindFontFile("", path));
    EXPECT_FALSE(FindFontFile("No Such Font Family Anywhere", path))
        << "a substitute font is not the font asked for";
    // Only the exact family counts, so the remaining checks need this one installed and are
    // skipped without it.
    if (!FindFontFile("DejaVu Sans", path))
        SKIP_MISSING("DejaVu Sans is not installed (scripts/setup-deps.sh installs it)");
    EXPECT_TRUE(path.endsWith(".ttf")) << path.toStdString();
    EXPECT_TRUE(FindFontFile("dejavu sans", path)) << "letter case does not matter";
}
