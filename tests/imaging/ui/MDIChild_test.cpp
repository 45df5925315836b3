/*
 * Tests for the MDI image window. They decode an APT recording on the processing thread, cache the
 * result as .gz beside it or in audio/raw, open picture files by extension, render every view from
 * the shipped tables, and save pictures. They also check the live recording path and the prompt
 * before closing a modified window. WatchedChild records each row the processing thread asks it to
 * draw and counts finished results. PumpUntil keeps processing Qt events while a test waits, so
 * calls from the thread reach the window. Message boxes are caught and answered by ModalCatcher.
 */
#include "../ImageFixtures.h"
#include "../PassFixtures.h"
#include "ThreadTestSupport.h"
#include "imaging/MagickSupport.h"
#include "imaging/ui/MDIChild.h"
#include "orbit/Sat.h"
#include "platform/ProgramFolder.h"
#include "shell/ui/GraphicLabel.h"
#include "support/ModalCatcher.h"
#include "support/ScopedUmask.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Serves the processing thread's calls and the window's events. The bounds
// of a test's waits together stay inside ctest's time-out of 120 s.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 40000)
{
    // Events are processed before each check, so the window handles the thread's calls while the
    // test waits. The default bound is 40 s.
    return threadtest::PumpUntil([&] {
        QApplication::processEvents();
        return done();
    }, timeoutMs);
}

// Uses the red channel as the grey level of a grey picture.
int Grey(const QImage& picture, int x, int y) { return qRed(picture.pixel(x, y)); }

// A window that counts what its processing thread asks of it.
class WatchedChild : public TMDIChild {
public:
    void DrawLine(const TAPTLinePixels& line) override
    {
        // Rows are recorded in the order they are drawn, which lets tests check both order and
        // count.
        rows.push_back(line.Row);
        TMDIChild::DrawLine(line);
    }
    void ShowResult() override
    {
        ++results;
        TMDIChild::ShowResult();
    }
    std::vector<int> rows;
    int results = 0;
};

aptgen::PassSpec ShortPass(int lines)
{
    // Only the line count and the lead-in are set; the rest of the pass keeps PassSpec's defaults.
    aptgen::PassSpec spec;
    spec.lines = lines;
    spec.leadInWords = 500;
    return spec;
}

}  // namespace

TEST(MDIChild, DecodesARecordingOnceAndThenLoadsItsCache)
{
    const QString path = apttest::WritePass(ShortPass(40), "pass.wav", 8);
    TAPT reference;
    // A separate decode of the same file gives the line count the window must reach.
    const int expectedLines = apttest::DecodeFile(reference, path);
    ASSERT_GT(expectedLines, 30);
    const QString cache = testenv::ProgramDir() + "pass.gz";

    {
        WatchedChild child;
        child.show();
        // OpenFile returns while decoding is still running on the thread, with the status panel
        // showing "Decoding".
        ASSERT_TRUE(child.OpenFile(path));
        EXPECT_TRUE(child.APTThread) << "decoded on the processing thread";
        EXPECT_TRUE(child.LbStatus->isVisible());
        EXPECT_EQ(child.LbStatus->text(), "Decoding");
        ASSERT_TRUE(PumpUntil([&] { return child.View == ivNormal; }));
        EXPECT_EQ(child.results, 1);
        EXPECT_EQ(child.APT->Lines, expectedLines);
        // There is exactly one drawn row per decoded line, in ascending order.
        EXPECT_TRUE(std::is_sorted(child.rows.begin(), child.rows.end()));
        EXPECT_EQ(static_cast<int>(child.rows.size()), expectedLines);
        ASSERT_TRUE(child.Image);
        EXPECT_EQ(static_cast<int>(child.Image->rows), expectedLines);
        EXPECT_EQ(child.Image->columns, 2080u);
        EXPECT_EQ(child.windowTitle(), "Normal [" + path + "]");
        EXPECT_FALSE(child.LbStatus->isVisible()) << "the progress panel goes with the result";
        EXPECT_TRUE(child.IsEditable());
        EXPECT_TRUE(QFileInfo::exists(cache)) << "a recording inside the program folder is cached beside it";
    }
    // The cache must outlive the window that wrote it.
    ASSERT_TRUE(QFileInfo::exists(cache)) << "the default settings keep the cache";

    WatchedChild again;
    // The second open finds the cache and loads it directly: no thread is started, the view is
    // ready at once, and no line is drawn.
    ASSERT_TRUE(again.OpenFile(path));
    EXPECT_FALSE(again.APTThread) << "the cache is loaded without decoding";
    EXPECT_EQ(again.View, ivNormal);
    EXPECT_EQ(again.APT->Lines, expectedLines);
    EXPECT_TRUE(again.rows.empty());
}

TEST(MDIChild, ARecordingOutsideTheProgramFolderIsCachedInTheRawFolder)
{
    // The program folder's path occurs inside this path, but the file is
    // not inside the program folder.
    const QString folder = QDir::cleanPath(testenv::ProgramDir() + "../elsewhere") + testenv::ProgramDir();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "pass.wav";
    const std::vector<double> samples = aptgen::Synthesize(ShortPass(12));
    ASSERT_TRUE(aptgen::WriteWav(path.toStdString(), samples, 8));

    WatchedChild child;
    ASSERT_TRUE(child.OpenFile(path));
    ASSERT_TRUE(PumpUntil([&] { return child.View == ivNormal; }));
    // A recording outside the program folder is cached in audio/raw under its base name, and
    // nothing is written beside it.
    EXPECT_EQ(child.APT->RawImageName, testenv::ProgramDir() + "audio/raw/pass.gz");
    EXPECT_TRUE(QFileInfo::exists(testenv::ProgramDir() + "audio/raw/pass.gz"));
    EXPECT_FALSE(QFileInfo::exists(folder + "pass.gz"));
}

TEST(MDIChild, OpensImagesByTheirExtensionOnly)
{
    QDir().mkpath(testenv::ProgramDir());
    struct Case {
        const char* name;
        bool opens;
    };
    // The extension decides, in any letter case: .JPG opens, while .gz and no extension are
    // refused whatever the content.
    const Case cases[] = {{"upper.JPG", true}, {"cache.gz", false}, {"noextension", false}};
    for (const Case& c : cases) {
        const QString path = testenv::ProgramDir() + c.name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        file.close();
        // For the case that opens, the placeholder byte is replaced by a real 8 x 4 JPEG.
        if (c.opens) {
            EnsureMagickCore();
            QImage picture(8, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            ASSERT_TRUE(picture.save(path, "JPG"));
        }
        ModalCatcher boxes;
        TMDIChild child;
        EXPECT_EQ(child.OpenFile(path), c.opens) << c.name;
        if (c.opens) {
            EXPECT_TRUE(child.Flags & mcImageFile);
            EXPECT_EQ(child.DisplayBitmap.size(), QSize(8, 4));
            EXPECT_TRUE(child.IsEditable());
        } else {
            // A refused file shows one "Unsupported file!" box whose text is the path.
            ASSERT_EQ(boxes.Captions.size(), 1) << c.name;
            EXPECT_EQ(boxes.Captions[0], "Unsupported file!");
            EXPECT_EQ(boxes.Texts[0], path);
        }
    }
}

class MDIChildViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shipped tables are installed into the test program folder, and the returned list
        // must be empty.
        ASSERT_TRUE(programfolder::InstallShippedFiles(programfolder::ShippedFilesFolder()).isEmpty());
        passfixture::FillCompletePass(*child.APT, passfixture::CalibratedPass(400));
        child.resize(600, 400);
        child.show();
    }
    TMDIChild child;
};

TEST_F(MDIChildViews, EveryViewRendersFromTheShippedTables)
{
    // The normal view is the full 2080-sample line; every other view is 1040 wide.
    const int widths[kViewCount] = {2080, 1040, 1040, 1040, 1040, 1040, 1040, 1040};
    // Ending on view 0 means each call changes the view. The final check shows that asking for the
    // view already shown returns false unless vfForce is given.
    for (int view : {1, 2, 3, 4, 5, 6, 7, 0}) {
        ModalCatcher boxes;
        ASSERT_TRUE(child.ShowView(view, 0)) << "view " << view << " " << boxes.Texts.join("|").toStdString();
        EXPECT_EQ(child.View, view);
        EXPECT_EQ(static_cast<int>(child.Image->columns), widths[view]);
        EXPECT_EQ(child.DisplayBitmap.width(), widths[view]);
        EXPECT_TRUE(boxes.Captions.isEmpty());
        EXPECT_TRUE(child.windowTitle().startsWith(GetViewInfo(view)->TitlePrefix));
        // The tables colour the false-colour views.
        int coloured = 0;
        // Counts the sampled pixels of row 200 whose red and blue differ. Grey views give 0, and
        // only views flagged as needing a table may give more.
        for (int x = 100; x < widths[view]; x += 37)
            coloured += qRed(child.DisplayBitmap.pixel(x, 200)) != qBlue(child.DisplayBitmap.pixel(x, 200));
        EXPECT_EQ(coloured > 0, GetViewInfo(view)->NeedsTable) << "view " << view;
    }
    EXPECT_FALSE(child.ShowView(ivNormal, 0)) << "the view shown is not rendered again";
    EXPECT_TRUE(child.ShowView(ivNormal, vfForce));
}

TEST_F(MDIChildViews, ThermalViewShowsTheSceneTemperature)
{
    ASSERT_TRUE(child.ShowView(ivIRTemperatures, 0));
    // Colder is brighter: the left of the scene (230 K) is light, the right (300 K) dark.
    const int left = Grey(child.DisplayBitmap, 86 + 50, 200);
    const int right = Grey(child.DisplayBitmap, 86 + 850, 200);
    // The left sample must be more than 60 grey levels brighter than the right one.
    EXPECT_GT(left, right + 60);
}

TEST_F(MDIChildViews, MissingTableOrTelemetryIsReportedAndKeepsThePicture)
{
    ASSERT_TRUE(child.ShowView(ivVideoA, 0));
    const QImage before = child.DisplayBitmap;
    // Removing the false-colour table makes the next false-colour view fail.
    QFile::remove(testenv::ProgramDir() + "config/lut/test_fcab.jpg");
    {
        ModalCatcher boxes;
        EXPECT_FALSE(child.ShowView(ivFalseColour, 0));
        ASSERT_EQ(boxes.Captions.size(), 1);
        EXPECT_EQ(boxes.Captions[0], "Error: No color Lookup table!");
        EXPECT_EQ(boxes.Texts[0], "Lookup table not found!");
    }
    {
        ModalCatcher boxes;
        // vfSilent makes the same failure return false without a message box.
        EXPECT_FALSE(child.ShowView(ivFalseColour, vfSilent));
        EXPECT_TRUE(boxes.Captions.isEmpty()) << "silent";
    }
    // With no calibration and no telemetry, the IR low temperature view cannot be calibrated.
    child.APT->Flags &= ~(aptCalibrated | aptThermalValid);
    child.APT->Flags |= aptNoTelemetry;
    {
        ModalCatcher boxes;
        EXPECT_FALSE(child.ShowView(ivIRLowTemp, 0));
        ASSERT_EQ(boxes.Captions.size(), 1);
        EXPECT_EQ(boxes.Captions[0], "Error: Not enough telemetry!");
        EXPECT_EQ(boxes.Texts[0], "Not enough telemetry found to calibrate Video B!");
    }
    // Each failed view leaves the previous view and its bitmap as they were.
    EXPECT_EQ(child.View, ivVideoA);
    EXPECT_EQ(child.DisplayBitmap, before);
}

TEST_F(MDIChildViews, SavedImagesReadBackThroughMagickCore)
{
    ASSERT_TRUE(child.ShowView(ivVideoB, 0));
    const QImage shown = child.DisplayBitmap;
    for (const char* name : {"saved.png", "saved.jpg"}) {
        const QString path = testenv::ProgramDir() + name;
        // A successful save makes the path the window's file name and its title.
        ASSERT_TRUE(child.SaveFile(path)) << name;
        EXPECT_EQ(child.FileName, path);
        EXPECT_EQ(child.windowTitle(), path);
        const TDisplayImage read = ReadDisplayImage(path);
        ASSERT_EQ(read.Result, TDisplayImage::Ok) << name;
        ASSERT_EQ(read.Picture.size(), shown.size());
        long long difference = 0;
        int largest = 0;
        for (int y = 0; y < shown.height(); y += 7)
            for (int x = 0; x < shown.width(); x += 5) {
                const int d = std::abs(qRed(read.Picture.pixel(x, y)) - qRed(shown.pixel(x, y)));
                difference += d;
                largest = std::max(largest, d);
            }
        // The mean is taken over the sampled grid of every 7th row and every 5th column.
        const double mean = double(difference) / ((shown.height() / 7 + 1) * (shown.width() / 5 + 1));
        if (QString(name).endsWith(".png"))
            EXPECT_LE(largest, 1) << "PNG keeps every grey (the writer's grey conversion may round by one)";
        else
            EXPECT_LT(mean, 4.0) << "JPEG within its loss";
    }
    // An existing file is written over only when the user agrees.
    const QString path = testenv::ProgramDir() + "saved.png";
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    child.ShowView(ivVideoA, 0);
    {
        // Answering No to "Confirm overwrite" makes the save return false and leaves the old
        // bytes.
        ModalCatcher no(QMessageBox::No);
        EXPECT_FALSE(child.SaveFile(path));
        ASSERT_EQ(no.Captions.size(), 1);
        EXPECT_EQ(no.Captions[0], "Confirm overwrite");
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), before);
    // A refused overwrite leaves no temporary file next to the target.
    EXPECT_EQ(QDir(testenv::ProgramDir()).entryList({"saved.png*.tmp"}, QDir::Files), QStringList());
}

// A saved picture is made as any program would make it: readable by others
// only when the user's umask allows it.
TEST_F(MDIChildViews, ASavedPictureFollowsTheUsersUmask)
{
    ASSERT_TRUE(child.ShowView(ivVideoB, 0));
    const QString path = testenv::ProgramDir() + "private.png";
    // Under umask 077 a file created with the usual 0666 gets 0666 & ~077 = 0600.
    const ScopedUmask mask(077);
    ASSERT_TRUE(child.SaveFile(path));
    EXPECT_EQ(ModeBits(QFile::encodeName(path).constData()), 0600);
}

// The gamma setting is in the pixels, which are saved as shown: a colour tag
// on top would have a viewer that honours it apply a gamma a second time.
TEST_F(MDIChildViews, SavedImagesCarryNoGammaThePixelsAlreadyHold)
{
    // A window with no main window uses the default settings, whose gamma is 1.15.
    ASSERT_DOUBLE_EQ(TSetting().Gamma, 1.15) << "the settings of a window without a main window";
    ASSERT_TRUE(child.ShowView(ivVideoB, 0));
    const QString png = testenv::ProgramDir() + "gamma.png", jpg = testenv::ProgramDir() + "gamma.jpg";
    ASSERT_TRUE(child.SaveFile(png));
    ASSERT_TRUE(child.SaveFile(jpg));
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray saved = bytes(png);
    // A non-empty chunk list shows the file parsed as PNG; it must carry no colour tag.
    ASSERT_FALSE(fixtures::PngChunkTypes(saved).empty());
    EXPECT_EQ(fixtures::PngColourTags(saved), std::vector<QByteArray>{});
    // The PNG holds the JPEG's picture, which has no tag to apply.
    const QImage fromPng = ReadDisplayImage(png).Picture, fromJpg = ReadDisplayImage(jpg).Picture;
    ASSERT_EQ(fromPng.size(), fromJpg.size());
    long long difference = 0, samples = 0;
    for (int y = 0; y < fromPng.height(); y += 7)
        for (int x = 0; x < fromPng.width(); x += 5, ++samples)
            difference += std::abs(qRed(fromPng.pixel(x, y)) - qRed(fromJpg.pixel(x, y)));
    // The mean red difference per sample must stay under 4 grey levels.
    EXPECT_LT(double(difference) / samples, 4.0);
}

// A gamma tag of 1 or more, as earlier saves wrote, reads as linear light;
// the window shows the stored values as they are, and a save keeps them so
// instead of converting them to sRGB.
TEST(MDIChild, APictureOpenedWithAGammaTagIsSavedAsShown)
{
    QDir().mkpath(testenv::ProgramDir());
    const QString plain = testenv::ProgramDir() + "plain.png";
    QImage picture(40, 30, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.scanLine(y)[x] = static_cast<uchar>(x * 6 + y);
    ASSERT_TRUE(picture.save(plain, "PNG"));
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ASSERT_EQ(fixtures::PngColourTags(bytes(plain)), std::vector<QByteArray>{});
    // A PNG gAMA chunk stores gamma x 100000, so the two cases are 1.0 and 1.15.
    for (const quint32 gamma : {100000u, 115000u}) {
        SCOPED_TRACE(gamma);
        const QString tagged = testenv::ProgramDir() + "tagged.png";
        ASSERT_TRUE(fixtures::WriteBytes(tagged, fixtures::WithPngGamma(bytes(plain), gamma)));
        ASSERT_EQ(fixtures::PngColourTags(bytes(tagged)), std::vector<QByteArray>{"gAMA"});
        TMDIChild child;
        ASSERT_TRUE(child.OpenFile(tagged));
        // Only the picture's 40 x 30 is compared, the top-left of the bitmap.
        const QImage shown = child.DisplayBitmap.copy(0, 0, 40, 30);
        const QString saved = testenv::ProgramDir() + "saved-again.png";
        // Removing any earlier file keeps the overwrite prompt from appearing.
        QFile::remove(saved);
        ASSERT_TRUE(child.SaveFile(saved));
        EXPECT_EQ(fixtures::PngColourTags(bytes(saved)), std::vector<QByteArray>{});
        const QImage read = ReadDisplayImage(saved).Picture;
        ASSERT_EQ(read.size(), shown.size());
        int largest = 0;
        for (int y = 0; y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x)
                largest = std::max(largest, std::abs(qRed(read.pixel(x, y)) - qRed(shown.pixel(x, y))));
        EXPECT_LE(largest, 1) << "the values as the window showed them";
    }
}

TEST_F(MDIChildViews, AFailedSaveNamesTheChosenFileAndTheReason)
{
    ASSERT_TRUE(child.ShowView(ivVideoB, 0));
    const QString notAFolder = testenv::ProgramDir() + "not a folder";
    ASSERT_TRUE(QFile(notAFolder).open(QIODevice::WriteOnly));  // a file where the folder should be
    // The disk fills up part way (here: a file size limit, 0 for none).
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // A size of 0 restores the limit read at the start; any other size lowers the soft limit to
    // that many bytes.
    const auto sizeLimit = [&](rlim_t bytes) {
        rlimit limit = saved;
        if (bytes > 0)
            limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    struct Case { QString path; const char* reason; rlim_t limit; };
    const Case cases[] = {{testenv::ProgramDir() + "no such folder/x.png", "No such file or directory", 0},
                          {notAFolder + "/x.png", "Not a directory", 0},
                          {testenv::ProgramDir() + "full.png", "File too large", 200}};
    // With SIGXFSZ ignored, a write past the size limit fails with "File too large" instead of
    // ending the test process.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ModalCatcher boxes;
        sizeLimit(c.limit);
        EXPECT_FALSE(child.SaveFile(c.path));
        sizeLimit(0);
        ASSERT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join('|').toStdString();
        // The one message has three lines: the fixed heading, the chosen path, then the system's
        // reason.
        const QStringList lines = boxes.Texts[0].split('\n');
        EXPECT_EQ(lines.value(0), "Unable to write the image!");
        EXPECT_EQ(lines.value(1), c.path);
        EXPECT_TRUE(lines.value(2).contains(c.reason, Qt::CaseInsensitive)) << boxes.Texts[0].toStdString();
        // The message never names a temporary file, and the target is not created.
        EXPECT_FALSE(boxes.Texts[0].contains(".tmp")) << boxes.Texts[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(QDir(testenv::ProgramDir()).entryList({"full.png*"}, QDir::Files), QStringList())
        << "nothing half-written is left";

    // Characters the image library reads as its own options are only part
    // of a folder's name.
    const QString odd = testenv::ProgramDir() + "odd [1] %d/x.png";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(odd).path()));
    ASSERT_TRUE(child.SaveFile(odd));
    EXPECT_EQ(ReadDisplayImage(odd).Result, TDisplayImage::Ok);
}

TEST(MDIChild, LiveRecordingShowsEachLineAsItComesAndFinishesOnce)
{
    const aptgen::PassSpec spec = ShortPass(24);
    const QString wav = apttest::WritePass(spec, "live-source.wav", 8);
    // The raw bytes of the recording are fed to the window slice by slice as if being recorded.
    const std::vector<unsigned char> recorded = threadtest::RecordingBytes(wav);
    ASSERT_GT(recorded.size(), 100000u);

    TSat pass;
    std::strcpy(pass.Name, "NOAA 18");
    pass.Downlink = "137.9125";
    pass.Northbound = 0;
    pass.FileBaseName = "170501_140000_NOAA_18";
    pass.WindowStart = 13636.5;
    // The window lasts 20 s, written in days as 20 / 86400.
    pass.WindowStop = pass.WindowStart + 20.0 / 86400;

    // The buffer holds 25 s at 11025 bytes per second, zeroed until written.
    std::vector<unsigned char> buffer((20 + 5) * 11025, 0);
    std::atomic<int> position{0};
    int written = 0;
    // Each call copies the next slice into the buffer and then publishes the new position. The
    // atomic is read by the processing thread.
    auto record = [&](int upTo) {
        upTo = std::min<int>(upTo, static_cast<int>(recorded.size()));
        std::copy(recorded.begin() + written, recorded.begin() + upTo, buffer.begin() + written);
        written = upTo;
        position = written;
    };
    TLiveRecording source;
    source.Position = [&] { return position.load(); };
    source.Header.Data = buffer.data();
    source.Header.BufferLength = static_cast<std::uint32_t>(buffer.size());

    WatchedChild child;
    child.show();
    ASSERT_TRUE(child.StartRecording(&pass, testenv::ProgramDir() + "audio", source));
    EXPECT_EQ(child.Flags & (mcLive | mcRecording), mcLive | mcRecording);
    EXPECT_EQ(child.windowTitle(), "Recording NOAA 18 Southbound on 137.9125 MHz");
    // 40 lines is the 20 s window at APT's two lines per second, which is also the bitmap's
    // height.
    EXPECT_EQ(child.LbPayload->text(), "40 Lines");
    EXPECT_EQ(child.FileName, testenv::ProgramDir() + "audio/170501_140000_NOAA_18.wav");
    EXPECT_EQ(child.DisplayBitmap.size(), QSize(2080, 40));

    int mismatches = 0;
    while (written < static_cast<int>(recorded.size())) {
        // The recording is fed in half-second slices, with 150 ms of event processing after each.
        record(written + 11025 / 2);
        threadtest::PumpFor(150);
        // Every row drawn so far shows its line as the engine holds it.
        for (int row : child.rows) {
            // Drawn with the default enhancement: brightness 130, saturation 180.
            const double v = child.APT->GetLine(row, 0)[1500];
            // The engine's value is clamped to 0 to 255 and enhanced as the window draws it, then
            // compared with the drawn pixel.
            std::uint8_t r = v <= 0 ? 0 : v >= 255 ? 255 : static_cast<std::uint8_t>(v), g = r, b = r;
            ModulatePixel(130, 180, 100, r, g, b);
            mismatches += Grey(child.DisplayBitmap, 1500, row) != r;
        }
    }
    // The live decode goes at its own pace on a loaded machine: wait until it
    // has drawn every line of the recording but the last one or two, which
    // wait for samples after them.
    TAPT reference;
    const int lines = apttest::DecodeFile(reference, wav);
    ASSERT_GT(lines, 20);
    // Waiting ends once all but the last two lines of the separately decoded line count are drawn,
    // within 45 s.
    EXPECT_TRUE(PumpUntil([&] { return static_cast<int>(child.rows.size()) >= lines - 2; }, 45000))
        << child.rows.size() << " of " << lines << " lines drawn";
    EXPECT_EQ(mismatches, 0);
    // The live decode draws lines but never shows a result while recording.
    EXPECT_EQ(child.results, 0) << "the live decode waits for the end of the recording";

    // The recorder stops: the device is reset and the buffer handed back.
    position = 0;
    ASSERT_TRUE(PumpUntil([&] { return child.APTThread->Finished(); }, 5000));
    // Once the thread has finished, ending the recording at the written length hands the buffer
    // over, and DecodeFromMemory decodes it to the finished pass.
    ASSERT_EQ(child.APTThread->EndRecording(written), TRecordingEnd::HandOver);
    child.DecodeFromMemory();
    EXPECT_FALSE(child.Flags & mcRecording);
    ASSERT_TRUE(PumpUntil([&] { return child.View == ivNormal; }));
    threadtest::PumpFor(200);
    EXPECT_EQ(child.results, 1) << "the pass is finished once";
    // The rows kept across the live and final stages must read 0, 1, 2, and so on: no line is
    // drawn twice or out of order.
    for (size_t k = 0; k < child.rows.size(); ++k)
        ASSERT_EQ(child.rows[k], static_cast<int>(k)) << "lines in order";
    // The final line count may differ from the separate decode by one.
    EXPECT_NEAR(child.APT->Lines, lines, 1);
    EXPECT_TRUE(child.Flags & mcLive) << "a finished live window stays the live window until taken";
}

TEST(MDIChild, AModifiedWindowAsksBeforeClosing)
{
    EnsureMagickCore();
    const QString path = testenv::ProgramDir() + "picture.png";
    QDir().mkpath(testenv::ProgramDir());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path));
    // The QPointer becomes null once the window is deleted, which the last check relies on.
    QPointer<TMDIChild> child = new TMDIChild;
    ASSERT_TRUE(child->OpenFile(path));
    child->show();
    child->Flags |= mcModified;
    {
        ModalCatcher yes(QMessageBox::Yes);
        // With the window modified, the close asks once; answered Yes, the close is refused and
        // the window stays.
        EXPECT_FALSE(child->close());
        ASSERT_EQ(yes.Captions.size(), 1);
        EXPECT_EQ(yes.Captions[0], "File needs to be saved. Save?");
        EXPECT_EQ(yes.Texts[0], child->windowTitle());
    }
    ASSERT_TRUE(child);
    {
        ModalCatcher no(QMessageBox::No);
        EXPECT_TRUE(child->close());
    }
    // Deletion after close is deferred, so posted DeferredDelete events are sent before checking
    // that the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(child) << "closed and deleted";
}
