#include "AptTestHelpers.h"
#include "apt/APT.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>

namespace {

// Creates the program folder before returning it, so every cache path built on it can be written;
// mkpath also succeeds when the folder already exists.
QString Home()
{
    QDir().mkpath(testenv::ProgramDir());
    return testenv::ProgramDir();
}

// An engine holding lines with values 0..255 and a few fractions.
void MakeLines(TAPT& apt, int lines)
{
    apt.AllocLines(lines);
    for (int i = 0; i < lines; ++i)
        for (int j = 0; j < 2080; ++j)
            apt.LineStore[i][j] = (i * 7 + j) % 256 + ((j % 3) ? 0.25 : 0.0);
}

// Returns the whole decompressed text, or an empty array when the file cannot be opened; gzread
// carries on across concatenated gzip members, so a cache in several members comes back as one
// text.
QByteArray Gunzip(const QString& path)
{
    QByteArray out;
    gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return out;
    char buffer[65536];
    int n;
    // Stops on 0 at the end or on a negative count after an error, so a corrupt stream yields only
    // the text read before it.
    while ((n = gzread(file, buffer, sizeof(buffer))) > 0)
        out.append(buffer, n);
    gzclose(file);
    return out;
}

// Writes the bytes as a single gzip member without checking for errors, as a plain zlib writer
// would give them.
void Gzip(const QString& path, const QByteArray& bytes)
{
    gzFile file = gzopen(QFile::encodeName(path).constData(), "wb");
    gzwrite(file, bytes.constData(), unsigned(bytes.size()));
    gzclose(file);
}

}  // namespace

TEST(APTRawCache, TextCacheLayoutAndRoundTrip)
{
    // A comma-decimal locale must not leak into the file.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const QString path = Home() + "pass.gz";
    TAPT apt;
    MakeLines(apt, 12);
    apt.LineStore[3][0] = 255;
    apt.LineStore[3][1] = 3.5;
    apt.RawImageName = path;
    // Mode 2 writes the text cache; the next checks find it under its own name and no temporary
    // file left beside it.
    apt.SaveImage(2);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + ".tmp"));

    const QByteArray text = Gunzip(path);
    // Each line takes 2080 fields of 11 characters (22880 bytes), 207 breaks before fields 10, 20
    // … 2070, and two closing breaks: 22880 + 207 + 2 = 23089.
    ASSERT_EQ(text.size(), 16 + 12 * 23089);
    // Eight fixed bytes, then the line count 12 as six digits between line breaks.
    EXPECT_EQ(text.left(16), QByteArray("\xB5\x27\x00\x00\x01\x00\x00\x00\n000012\n", 16));
    const QByteArray line3 = text.mid(16 + 3 * 23089, 23089);
    EXPECT_TRUE(line3.startsWith("255.000000 003.500000 ")) << line3.left(30).constData();
    // Ten fields of 11 bytes put the break at byte 110; the field after it is (3*7+10) mod 256 +
    // 0.25 = 31.25.
    EXPECT_EQ(line3.mid(110, 12), "\n031.250000 ") << "a line break before every tenth value";
    // The last field keeps its trailing space, then come the two breaks that end every line.
    EXPECT_TRUE(line3.endsWith(" \n\n"));

    TAPT loaded;
    loaded.RawImageName = path;
    // Init with an empty audio name loads the cache named by RawImageName; every value here is a
    // whole number, a quarter or 3.5, so the text holds it exactly and the round trip must match
    // to the bit.
    ASSERT_TRUE(loaded.Init("", 1));
    EXPECT_EQ(loaded.Flags.load() & 0x8003, 0x8003);
    ASSERT_EQ(loaded.Lines, 12);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 2080; ++j)
            ASSERT_EQ(loaded.LineStore[i][j], apt.LineStore[i][j]) << i << "," << j;
    // The locale goes back to C only when the German one could be set.
    if (german)
        std::setlocale(LC_ALL, "C");
}

TEST(APTRawCache, LongCacheReadsAsOneTextWhoeverWroteIt)
{
    // 150 lines fill several compressed members; the text inside is the one
    // printf's "%010.6f " always gave, and a single-member file of that text
    // (as zlib writes it) reads back to the same values.
    TAPT apt;
    apt.AllocLines(150);
    for (int i = 0; i < 150; ++i)
        for (int j = 0; j < 2080; ++j)
            apt.LineStore[i][j] = (i * 7 + j) % 255 + j / 2080.0 / 3;  // values to be rounded
    const QString path = Home() + "long.gz";
    apt.RawImageName = path;
    std::vector<int> progress;
    // The callback gets the number of lines written so far; the test asks only that the counts
    // never fall and that the last one is 150.
    ASSERT_TRUE(apt.WriteRawCache([&](int lines) { progress.push_back(lines); }));
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "the progress never goes back";
    EXPECT_EQ(progress.back(), 150) << "and ends with every line";

    // The expected text is built with the C library's own "%010.6f " formatting, so the cache must
    // match its rounding of the j/6240 fractions to six places.
    QByteArray expected("\xB5\x27\x00\x00\x01\x00\x00\x00\n000150\n", 16);
    char field[32];
    for (int i = 0; i < 150; ++i) {
        for (int j = 0; j < 2080; ++j) {
            if (j > 0 && j % 10 == 0)
                expected += '\n';
            std::snprintf(field, sizeof(field), "%010.6f ", apt.LineStore[i][j]);
            expected += field;
        }
        expected += "\n\n";
    }
    EXPECT_TRUE(Gunzip(path) == expected) << "the text of the cache, byte for byte";

    const QString single = Home() + "single.gz";
    // The same text in one member must load to the same values as the writer's several members.
    Gzip(single, expected);
    TAPT fromNew, fromSingle;
    fromNew.RawImageName = path;
    fromSingle.RawImageName = single;
    ASSERT_TRUE(fromNew.LoadRawImage(false));
    ASSERT_TRUE(fromSingle.LoadRawImage(false));
    ASSERT_EQ(fromNew.Lines, 150);
    ASSERT_EQ(fromSingle.Lines, 150);
    for (int i = 0; i < 150; ++i)
        for (int j = 0; j < 2080; ++j)
            ASSERT_EQ(fromNew.LineStore[i][j], fromSingle.LineStore[i][j]) << i << "," << j;
}

TEST(APTRawCache, RawLinesComeBackAsTheCacheHoldsThemWithoutReadingIt)
{
    const aptgen::PassSpec spec = apttest::CalibratedPass(400);
    const QString path = Home() + "restore.gz";
    TAPT written;
    apttest::FillLines(written, spec);
    for (int i = 0; i < spec.lines; ++i)
        written.LineStore[i][500] += 1.0 / 3;  // a value the text rounds
    written.RawImageName = path;
    written.SaveImage(2);
    TAPT reference;  // the raw lines as reading the file gives them
    reference.RawImageName = path;
    // Reading the file gives the reference, whose word 500 holds each value as the text rounded
    // it, not the exact third added above.
    ASSERT_TRUE(reference.LoadRawImage(false));

    TAPT reopened;
    reopened.RawImageName = path;
    ASSERT_TRUE(reopened.LoadRawImage(false));
    // A pass whose cache could not be written (a full disk, a folder gone).
    TAPT unwritten;
    apttest::FillLines(unwritten, spec);
    for (int i = 0; i < spec.lines; ++i)
        unwritten.LineStore[i][500] += 1.0 / 3;
    // A path inside a folder that does not exist, so SaveImage cannot write the cache, as the next
    // assertion checks.
    unwritten.RawImageName = Home() + "no such folder/restore.gz";
    unwritten.SaveImage(2);
    ASSERT_FALSE(QFile::exists(unwritten.RawImageName));
    // Calibrating changes the lines in place, which gives RestoreRawLines something to undo.
    for (TAPT* apt : {&written, &reopened, &unwritten}) {
        apt->SpacecraftModel = scNOAA18;
        apt->Calibrate();
        ASSERT_TRUE(apt->Flags & aptCalibrated);
    }
    // Gone from the disk: the raw lines still come back, from memory.
    ASSERT_TRUE(QFile::remove(path));
    for (TAPT* apt : {&written, &reopened, &unwritten}) {
        SCOPED_TRACE(apt == &written ? "written" : apt == &reopened ? "reopened" : "cache not written");
        // With the file removed, all three engines, including the one whose cache was never
        // written, must give back the reference's rounded raw lines, its frame phase and its first
        // and last lines, and drop the calibrated and thermal flags.
        apt->RestoreRawLines();
        EXPECT_FALSE(apt->Flags & (aptCalibrated | aptThermalValid));
        EXPECT_EQ(apt->FramePhase, reference.FramePhase);
        EXPECT_EQ(apt->FirstLine, reference.FirstLine);
        EXPECT_EQ(apt->LastLine, reference.LastLine);
        for (int i = 0; i < spec.lines; ++i)
            for (int j = 0; j < 2080; ++j)
                ASSERT_EQ(apt->LineStore[i][j], reference.LineStore[i][j]) << i << "," << j;
    }
}

TEST(APTRawCache, DamagedTextCachesFailAndAreDiscarded)
{
    TAPT good;
    MakeLines(good, 3);
    good.RawImageName = Home() + "good.gz";
    good.SaveImage(2);
    const QByteArray text = Gunzip(good.RawImageName);
    ASSERT_FALSE(text.isEmpty());

    struct Case {
        const char* name;
        QByteArray bytes;
        bool kept;  // a file that is not ours stays where it is
    };
    // Each copy spoils one part of a good three-line cache; bytes 8 to 15 are the count field with
    // its two line breaks and are replaced whole.
    QByteArray negative = text, huge = text, zero = text, letters = text, badValue = text;
    negative.replace(8, 8, "\n-00003\n");
    huge.replace(8, 8, "\n999999\n");
    zero.replace(8, 8, "\n000000\n");
    letters.replace(8, 8, "\n00x003\n");
    badValue.replace(16 + 23089 + 11 * 5, 10, "nan0000000");
    QByteArray magic = text;
    magic[0] = char(0xB6);  // 10166
    const Case cases[] = {
        {"wrong magic", magic, true},
        {"only the magic", text.left(4), false},
        {"cut inside the count", text.left(12), false},
        {"negative count", negative, false},
        {"huge count", huge, false},
        {"zero count", zero, false},
        {"letters in the count", letters, false},
        {"a value that is not a number", badValue, false},
        {"fewer lines than counted", text.left(16 + 2 * 23089 + 500), false},
    };
    // Every case goes to the same path as one gzip member; a failed load must leave no lines and
    // an empty name, and only the wrong-magic file stays on disk.
    for (const auto& c : cases) {
        const QString path = Home() + "damaged.gz";
        Gzip(path, c.bytes);
        TAPT apt;
        apt.RawImageName = path;
        EXPECT_FALSE(apt.LoadRawImage(false)) << c.name;
        EXPECT_TRUE(apt.RawImageName.isEmpty()) << c.name;
        EXPECT_EQ(apt.Lines, 0) << c.name;
        EXPECT_EQ(QFile::exists(path), c.kept) << c.name;
    }

    // A broken cache makes Init decode the audio instead.
    const QString audio = apttest::WritePass(aptgen::PassSpec{}, "audio.wav");
    // A cache cut to 100 bytes holds the header but not one whole line.
    Gzip(Home() + "damaged.gz", text.left(100));
    TAPT apt;
    apt.RawImageName = Home() + "damaged.gz";
    // Init falls back to decoding the audio, so the flags hold exactly the decoding and audio-file
    // bits and nothing from a cache load.
    ASSERT_TRUE(apt.Init(audio, 1));
    EXPECT_EQ(apt.Flags.load(), aptDecoding | aptAudioFile);
}

TEST(APTRawCache, CachesInMembersReadWhereverTheMembersEnd)
{
    TAPT written;
    MakeLines(written, 40);
    written.RawImageName = Home() + "members.gz";
    // Without a callback, WriteRawCache writes the text cache straight to RawImageName.
    ASSERT_TRUE(written.WriteRawCache());
    const QByteArray text = Gunzip(written.RawImageName);
    ASSERT_EQ(text.size(), 16 + 40 * 23089);
    TAPT reference;  // the lines as the file holds them
    reference.RawImageName = written.RawImageName;
    ASSERT_TRUE(reference.LoadRawImage(false));

    // The text in members of pieceBytes each (the first also holding the
    // header), as libdeflate writes them.
    auto inMembers = [&text](const QByteArray& whole, int pieceBytes) {
        QByteArray file;
        for (int at = 0; at < whole.size();) {
            // The first member carries the 16 header bytes plus pieceBytes, each later one
            // pieceBytes or whatever is left; with pieceBytes 10007 members end inside lines,
            // since 23089 is no multiple of 10007. The lambda cuts whole, not the captured text.
            const int bytes = at == 0 ? 16 + pieceBytes : std::min(pieceBytes, int(whole.size()) - at);
            const std::vector<unsigned char> member = apttest::GzipMember(whole.mid(at, bytes).toStdString(), 9);
            file.append(reinterpret_cast<const char*>(member.data()), qsizetype(member.size()));
            at += bytes;
        }
        return file;
    };
    QByteArray badValue = text;
    badValue.replace(16 + 33 * 23089 + 11 * 7, 10, "nan0000000");
    QByteArray flipped = inMembers(text, 5 * 23089);
    // Flipping one bit in the middle of the compressed bytes damages a member, and that must fail
    // the whole load.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
    struct Case {
        const char* name;
        QByteArray file;
        bool loads;
    };
    // In the last case the header still counts 40 lines but the members hold only 39.
    const Case cases[] = {
        {"a line a member", inMembers(text, 23089), true},
        {"members ending inside lines", inMembers(text, 10007), true},
        {"a value that is not a number in a later member", inMembers(badValue, 4 * 23089), false},
        {"a damaged member", flipped, false},
        {"the last line missing", inMembers(text.left(16 + 39 * 23089), 8 * 23089), false},
    };
    for (const Case& c : cases) {
        const QString path = Home() + "cut.gz";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.file);
        file.close();
        TAPT apt;
        apt.RawImageName = path;
        // A file that loads stays; one that fails is deleted.
        EXPECT_EQ(apt.LoadRawImage(false), c.loads) << c.name;
        EXPECT_EQ(QFile::exists(path), c.loads) << c.name << ": a damaged cache is deleted";
        if (!c.loads)
            continue;
        ASSERT_EQ(apt.Lines, 40) << c.name;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 2080; ++j)
                ASSERT_EQ(apt.LineStore[i][j], reference.LineStore[i][j]) << c.name << " " << i << "," << j;
    }
}

TEST(APTRawCache, ReloadIntoTheExistingLines)
{
    const QString path = Home() + "reuse.gz";
    TAPT source;
    MakeLines(source, 1200);
    source.RawImageName = path;
    source.SaveImage(2);

    TAPT apt;
    MakeLines(apt, 1000);
    for (int i = 0; i < 1000; ++i)
        apt.LineStore[i][5] = -1;  // "calibrated" values to be replaced
    apt.RawImageName = path;
    // With true, LoadRawImage reloads into the engine's existing 1000 lines, reading only the
    // first 1000 of the 1200 cached and replacing the -1 marks.
    ASSERT_TRUE(apt.LoadRawImage(true));
    EXPECT_EQ(apt.Lines, 1000);
    EXPECT_EQ(apt.LineStore[999][5], source.LineStore[999][5]);

    TAPT small;
    MakeLines(small, 800);
    small.RawImageName = Home() + "small.gz";
    small.SaveImage(2);
    apt.RawImageName = small.RawImageName;
    // A reload needs at least as many cached lines as the engine has; when it fails, the line
    // count and contents stay as they were.
    EXPECT_FALSE(apt.LoadRawImage(true)) << "a cache of 800 lines cannot restore 1000";
    EXPECT_EQ(apt.Lines, 1000);
    EXPECT_EQ(apt.LineStore[999][5], source.LineStore[999][5]) << "the engine's lines stay";
}

TEST(APTRawCache, ImageCacheRoundTrip)
{
    const QString path = Home() + "pass.png";
    TAPT source;
    MakeLines(source, 900);
    // An image holds 0 to 255, and SaveImage brings this value into range before writing, as the
    // check after the save shows.
    source.LineStore[10][10] = 300;  // repaired before it is written
    source.RawImageName = path;
    MagickImagePtr image = source.SaveImage(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->columns, 2080u);
    EXPECT_EQ(image->rows, 900u);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_LE(source.LineStore[10][10], 255);

    TAPT apt;
    MakeLines(apt, 1000);
    apt.RawImageName = path;
    // An image cache whose line count differs from the engine's is loaded at its own 900 lines;
    // its pixels are whole numbers, so they are compared with the source values cut to int.
    ASSERT_TRUE(apt.LoadRawImage(true));
    EXPECT_EQ(apt.Lines, 900) << "a cache of another size is loaded anew at its own";
    for (int i : {0, 450, 899})
        for (int j = 0; j < 2080; j += 13)
            ASSERT_EQ(apt.LineStore[i][j], int(source.LineStore[i][j])) << i << "," << j;

    // An image that is not 2080 wide is no pass.
    TAPT narrow;
    // A 200-line engine is saved as an image, shrunk with point sampling to 1000 columns and
    // written over its own name.
    narrow.AllocLines(200);
    narrow.RawImageName = Home() + "narrow.png";
    MagickImagePtr wide = narrow.SaveImage(0);
    ASSERT_NE(wide, nullptr);
    MagickExceptionPtr exception(AcquireExceptionInfo());
    MagickImagePtr cropped(ResizeImage(wide.get(), 1000, 200, PointFilter, 1.0, exception.get()));
    ASSERT_NE(cropped, nullptr);
    MagickImageInfoPtr info(CloneImageInfo(nullptr));
    CopyMagickString(cropped->filename, QFile::encodeName(narrow.RawImageName).constData(), MaxTextExtent);
    ASSERT_TRUE(WriteImage(info.get(), cropped.get()));
    TAPT reader;
    reader.RawImageName = narrow.RawImageName;
    // Any width other than 2080 fails the load and clears RawImageName.
    EXPECT_FALSE(reader.LoadRawImage(false));
    EXPECT_TRUE(reader.RawImageName.isEmpty());
}

TEST(APTRawCache, AnImageCacheCutShortIsRefusedAndDeleted)
{
    TAPT source;
    MakeLines(source, 300);
    for (const char* extension : {"jpg", "png", "bmp", "tif", "gif"}) {
        const QString path = Home() + "whole." + extension;
        source.RawImageName = path;
        ASSERT_NE(source.SaveImage(0), nullptr) << extension;
        QFile whole(path);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly)) << extension;
        const QByteArray bytes = whole.readAll();
        whole.close();
        // Each format is cut to 95, 75 and 50 percent of its bytes; every cut must fail, clear the
        // name and be deleted, while the whole file still loads its 300 lines.
        for (int percent : {95, 75, 50}) {
            const QString cut = Home() + "cut." + extension;
            QFile file(cut);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes.left(bytes.size() * percent / 100));
            file.close();
            TAPT reader;
            reader.RawImageName = cut;
            EXPECT_FALSE(reader.LoadRawImage(false)) << extension << " cut to " << percent << " %";
            EXPECT_TRUE(reader.RawImageName.isEmpty()) << extension << " " << percent;
            EXPECT_FALSE(QFile::exists(cut)) << extension << " " << percent << ": decoded again next time";
        }
        TAPT reader;
        reader.RawImageName = path;
        EXPECT_TRUE(reader.LoadRawImage(false)) << extension << " whole";
        EXPECT_EQ(reader.Lines, 300) << extension;
    }
}

TEST(APTRawCache, ALeftoverTemporaryOrALinkInItsPlaceIsNeverWritten)
{
    // A crash can leave "<cache>.tmp" behind, and anyone who can write the
    // folder can put a link there: the cache must go to its own name only.
    for (const char* name : {"linked.gz", "linked.png"}) {
        const QString path = Home() + name;
        const QString elsewhere = Home() + QString(name) + ".elsewhere";
        QFile::remove(path);
        QFile::remove(path + ".tmp");
        {
            QFile target(elsewhere);
            ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
            target.write("not a cache");
        }
        // Puts a symbolic link at "<cache>.tmp" pointing to a file of other text before the save
        // runs.
        ASSERT_TRUE(QFile::link(elsewhere, path + ".tmp"));

        TAPT apt;
        MakeLines(apt, 20);
        apt.RawImageName = path;
        // Mode 2 writes the text cache for the .gz name and mode 0 the image for the .png name.
        apt.SaveImage(path.endsWith(".gz") ? 2 : 0);

        const QFileInfo cache(path);
        ASSERT_TRUE(cache.exists()) << name;
        EXPECT_FALSE(cache.isSymLink()) << name << ": the cache's own name must not become the link";
        QFile target(elsewhere);
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        EXPECT_EQ(target.readAll(), QByteArray("not a cache")) << name << ": the link's target is untouched";
        TAPT loaded;
        loaded.RawImageName = path;
        EXPECT_TRUE(loaded.LoadRawImage(false)) << name;
        EXPECT_EQ(loaded.Lines, 20) << name;
        // Any "<name>.*.tmp" left in the folder would mean the save left its temporary file
        // behind.
        const QStringList left = QDir(Home()).entryList({QString(name) + ".*.tmp"}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << name << ": " << left.join(", ").toStdString();
    }
}
