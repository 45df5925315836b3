// The main window's recorder through the real ALSA capture path: the record
// and stop commands, the buffer the window length asks for, the WAV and the
// pass-information file beside it, a failed WAV write, and a shutdown in the
// middle of a recording.
#include "orbit/Sat.h"
#include "orbit/Satutil.h"
#include "platform/SystemTime.h"
#include "platform/TickCount.h"
#include "imaging/ui/MDIChild.h"
#include "shell/ui/LogForm.h"
#include "shell/ui/MainForm.h"
#include "support/AlsaCaptureFixture.h"
#include "support/ModalCatcher.h"

#include <QAction>
#include <QDirIterator>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace alsafixture;

namespace {

// The clock is held at this UTC instant, so the dated folder and every file base name the tests
// expect follow from it.
const QDateTime kNow(QDate(2021, 11, 1), QTime(10, 0, 0), Qt::UTC);

// A clock standing at kNow, put back when the test ends.
struct FixedClock {
    FixedClock() { systime::SetClockSource([] { return kNow; }); }
    ~FixedClock() { systime::SetClockSource({}); }
};

// Returns a new scheduled pass over the NOAA 18 elements whose window opens now and lasts
// windowSeconds; the caller owns it, usually by storing it in NextPass.
TSat* MakePass(int windowSeconds)
{
    auto* sat = new TSat;
    char name[] = "NOAA 18";
    EXPECT_TRUE(sat->ParseTLE(name, "1 28654U 05018A   21304.72123285  .00000119  00000-0  88668-4 0  9990",
                              "2 28654  98.9797  10.0313 0013370 256.3100 103.6583 14.12652139847778"));
    const double now = DateTimeToDayNumber(LocalToUTC(0));
    sat->AOS = sat->WindowStart = now;
    // Times are day numbers, so seconds are divided by 86400: a 60 s window adds 60 / 86400 ≈
    // 0.000694 day.
    sat->WindowStop = sat->LOS = now + windowSeconds / 86400.0;
    sat->Scheduled = 1;
    return sat;
}

// Rebuilds the dated audio folder for kNow. The QDateTime is made from the date and time alone, so
// it has Qt's default local time spec rather than UTC.
QString ExpectedFolder(const TMainForm& form)
{
    QString dated;
    TAppFolders::MakeDatedPath(form.Folders().GetAudioDir(), QDateTime(kNow.date(), kNow.time()), dated);
    return dated;
}

// Reads header fields by memcpy because they sit at offsets such as 42 that are not 4-aligned;
// values come out in host byte order.
struct WavFile {
    QByteArray bytes;
    quint32 U32(int at) const
    {
        quint32 v;
        std::memcpy(&v, bytes.constData() + at, 4);
        return v;
    }
    quint16 U16(int at) const
    {
        quint16 v;
        std::memcpy(&v, bytes.constData() + at, 2);
        return v;
    }
};

// A file that will not open gives empty bytes, which the size check in ExpectWavOf then fails.
WavFile ReadWav(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return {f.readAll()};
}

// Checks the WAV's layout and that its samples are the source's first bytes.
void ExpectWavOf(const QString& path, const std::vector<std::uint8_t>& source, quint32 expectedBytes)
{
    // Expected layout: RIFF, size, WAVE, an 18-byte fmt chunk, then data with its size at 42 and
    // samples from 46. For n = 716625, which is odd, the RIFF size is 38 + 716625 + 1 = 716664 and
    // the file is 716672 bytes long.
    const WavFile wav = ReadWav(path);
    ASSERT_GE(wav.bytes.size(), 46) << path.toStdString();
    // Every later expectation is derived from this data size, so a test that did not know the
    // length beforehand can still check the file.
    const quint32 n = wav.U32(42);
    EXPECT_EQ(n, expectedBytes);
    EXPECT_EQ(wav.bytes.left(4), "RIFF");
    EXPECT_EQ(wav.U32(4), 38 + n + (n & 1));
    EXPECT_EQ(wav.bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.U32(16), 18u);
    // Format tag 1 and one channel; at 8-bit mono, the byte rate equals the 11025 sample rate and
    // the block align is 1.
    EXPECT_EQ(wav.U16(20), 1);
    EXPECT_EQ(wav.U16(22), 1);
    EXPECT_EQ(wav.U32(24), 11025u);
    EXPECT_EQ(wav.U32(28), 11025u);
    EXPECT_EQ(wav.U16(32), 1);
    EXPECT_EQ(wav.U16(34), 8);
    EXPECT_EQ(wav.bytes.mid(38, 4), "data");
    // Asserted rather than expected, so the memcmp below never reads past the file's bytes.
    ASSERT_EQ(wav.bytes.size(), qsizetype(46 + n + (n & 1)));
    // Also asserted, so the memcmp never reads past the end of the source.
    ASSERT_LE(n, source.size());
    EXPECT_EQ(std::memcmp(wav.bytes.constData() + 46, source.data(), n), 0) << "the samples are the captured bytes";
    // An odd-length data chunk is padded to even length, and the pad byte must be zero.
    if (n & 1) {
        EXPECT_EQ(wav.bytes.back(), '\0') << "pad byte";
    }
}

// Returns only the last path component of every file at any depth, sorted, so comparisons ignore
// the dated subfolder and the order in which the directory lists its entries.
QStringList FilesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().section('/', -1);
    out.sort();
    return out;
}

}  // namespace

TEST(MainFormRecorder, AWindowOfAtLeastSixtySecondsRecordsAFullBufferIntoAWav)
{
    QTemporaryDir dir;
    // 70 s of samples at 11025 bytes/s is 771750 bytes, more than the 716625-byte buffer, so the
    // buffer fills before the source runs out.
    const std::vector<std::uint8_t> source = KnownSamples(70 * 11025);
    ASSERT_TRUE(UseCaptureFile(WriteBytes(dir.filePath("pass.u8"), source)));
    FixedClock clock;
    ModalCatcher boxes;
    TMainForm form;
    form.StationKnown = true;  // a pass is chosen for a known station only
    // Recording must be supported here; on failure, the texts of any boxes explain why.
    EXPECT_FALSE(form.StateFlags & msRecordingUnsupported) << boxes.Texts.join('|').toStdString();
    form.Settings->LogModes = 0;  // no live window
    const QString audio = form.Folders().GetAudioDir();

    // Stop with nothing recording only takes the pass off the schedule.
    form.NextPass = MakePass(59);
    // NextPass is set but nothing is recording yet.
    form.StopButtonClick();
    EXPECT_EQ(form.NextPass->Scheduled, 0);

    // 59 seconds are refused without a trace.
    form.NextPass->Scheduled = 1;
    form.RecButtonClick();
    EXPECT_FALSE(form.StateFlags & msRecording);
    EXPECT_FALSE(form.WaveIn.IsOpen());
    EXPECT_EQ(form.NextPass->Scheduled, 0);
    EXPECT_TRUE(FilesUnder(audio).isEmpty());
    // The refused pass is freed by the test before NextPass is pointed at the next one.
    delete form.NextPass;

    // 60 seconds: (60 + 5) x 11025 bytes, filled by the capture and written.
    form.NextPass = MakePass(60);
    // A tick value near the top of the 32-bit range, 2^32 = 4294967296, shows that RecordStartTick
    // keeps the full value; the source is reset right after the call.
    systime::SetTickSource([] { return 4000000000u; });
    form.RecButtonClick();
    systime::SetTickSource({});
    ASSERT_TRUE(form.StateFlags & msRecording) << boxes.Texts.join('|').toStdString();
    EXPECT_EQ(form.RecordStartTick, 4000000000u) << "the tick count at the start";
    // (60 + 5) × 11025 = 65 × 11025 = 716625 bytes.
    EXPECT_EQ(form.WaveHeader.BufferLength, 716625u);
    EXPECT_EQ(form.NextPass->Scheduled, 1);
    EXPECT_FALSE(form.CanRecord());
    EXPECT_FALSE(form.RecButton->isEnabled());
    EXPECT_TRUE(form.StopButton->isEnabled());
    ASSERT_TRUE(form.RecSat);
    const QString base = form.NextPass->FileBaseName;
    // The base name joins the fixed clock's date and time with the satellite name, its space
    // turned into an underscore.
    EXPECT_EQ(base, "211101_100000_NOAA_18");
    EXPECT_TRUE(QFile::exists(ExpectedFolder(form) + "/" + base + ".txt")) << "written at the start";

    // Events are pumped for up to 20000 ms; the device closes once the full buffer has come back.
    ASSERT_TRUE(PumpUntil([&] { return !form.WaveIn.IsOpen(); }, 20000)) << "the full buffer comes back";
    ExpectWavOf(ExpectedFolder(form) + "/" + base + ".wav", source, 716625);
    EXPECT_EQ(FilesUnder(audio), QStringList({base + ".txt", base + ".wav"}));
    // After the write, the buffer and RecSat are released and the pass is taken off the schedule,
    // so a new recording can start.
    EXPECT_EQ(form.WaveDataBytes, 716625u);
    EXPECT_FALSE(form.WaveBuffer);
    EXPECT_FALSE(form.RecSat);
    EXPECT_TRUE(form.CanRecord());
    EXPECT_TRUE(form.RecButton->isEnabled());
    EXPECT_FALSE(form.StopButton->isEnabled());
    EXPECT_EQ(form.NextPass->Scheduled, 0);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
    form.close();
}

TEST(MainFormRecorder, AnEarlyStopWritesExactlyTheRecordedBytes)
{
    QTemporaryDir dir;
    // 4 MiB is about 380 s of samples, fewer than the 605 × 11025 = 6670125 bytes a 600 s window
    // asks for, so only the stop can end this recording.
    const std::vector<std::uint8_t> source = KnownSamples(4 * 1024 * 1024);
    FifoFeeder feeder(dir.filePath("feed"), source);
    ASSERT_TRUE(feeder.Ok());
    ASSERT_TRUE(UseCaptureFile(dir.filePath("feed")));
    FixedClock clock;
    ModalCatcher boxes;
    TMainForm form;
    form.StationKnown = true;  // a pass is chosen for a known station only
    form.Settings->LogModes = 0;
    form.NextPass = MakePass(600);
    form.RecButtonClick();
    ASSERT_TRUE(form.StateFlags & msRecording);
    // Stop only after more than 30000 bytes have been captured, so the WAV has a known lower
    // bound.
    ASSERT_TRUE(PumpUntil([&] { return form.WaveIn.PositionBytes() > 30000; }, 10000));
    // Triggering the action goes through its connected slot, as a click would.
    form.StopButton->trigger();
    // The recording flag drops at once, while the device closes later, which is why events are
    // pumped below.
    EXPECT_FALSE(form.StateFlags & msRecording);
    ASSERT_TRUE(PumpUntil([&] { return !form.WaveIn.IsOpen(); }, 10000));
    const QString wav = ExpectedFolder(form) + "/211101_100000_NOAA_18.wav";
    // The length is taken from the written header and then checked against the start of the
    // source.
    const quint32 n = ReadWav(wav).U32(42);
    EXPECT_GT(n, 30000u);
    EXPECT_LT(n, 605u * 11025) << "stopped long before the buffer was full";
    ExpectWavOf(wav, source, n);
    form.close();
}

TEST(MainFormRecorder, AFailedWavWriteIsReportedAndLeavesNoFile)
{
    QTemporaryDir dir;
    const std::vector<std::uint8_t> source = KnownSamples(70 * 11025);
    ASSERT_TRUE(UseCaptureFile(WriteBytes(dir.filePath("pass.u8"), source)));
    FixedClock clock;
    ModalCatcher boxes;
    TMainForm form;
    form.StationKnown = true;  // a pass is chosen for a known station only
    // The log window is a child of the form, so the error written to the process log can be read
    // back from it.
    TLogForm log(&form);
    form.Settings->LogModes = 0;
    // A folder where the WAV should go: it can be neither deleted nor replaced.
    const QString wav = ExpectedFolder(form) + "/211101_100000_NOAA_18.wav";
    // A directory with a child at the WAV's path can be neither removed nor opened as a file, so
    // both the delete and the create fail.
    ASSERT_TRUE(QDir().mkpath(wav + "/inside"));
    // Boxes from the form's start are dropped, so only those from the write are counted.
    boxes.Texts.clear();
    boxes.Captions.clear();

    form.NextPass = MakePass(60);
    form.RecButtonClick();
    ASSERT_TRUE(form.StateFlags & msRecording);
    ASSERT_TRUE(PumpUntil([&] { return !form.WaveIn.IsOpen(); }, 20000));
    // Two boxes: first the failed delete, then the failed create.
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_EQ(boxes.Texts[0], "Error unable to delete wav-file!");
    EXPECT_TRUE(boxes.Texts[1].startsWith("Error creating wav-file!\n")) << boxes.Texts[1].toStdString();
    EXPECT_EQ(boxes.Captions[1], "Error Message");
    EXPECT_TRUE(log.Lines().join('\n').contains("Error creating wav-file!"));
    EXPECT_TRUE(QFileInfo(wav).isDir()) << "what was there stays";
    EXPECT_EQ(FilesUnder(ExpectedFolder(form)), QStringList({"211101_100000_NOAA_18.txt"}))
        << "no partial WAV beside it";
    EXPECT_FALSE(form.WaveBuffer) << "freed after the write, once";
    EXPECT_TRUE(form.CanRecord());
    form.close();
}

TEST(MainFormRecorder, AShutdownDuringARecordingDiscardsItAndFreesEverythingOnce)
{
    QTemporaryDir dir;
    // The FIFO keeps the capture running, so the close comes in the middle of a recording.
    FifoFeeder feeder(dir.filePath("feed"), KnownSamples(4 * 1024 * 1024));
    ASSERT_TRUE(feeder.Ok());
    ASSERT_TRUE(UseCaptureFile(dir.filePath("feed")));
    FixedClock clock;
    ModalCatcher boxes;
    TMainForm form;
    form.StationKnown = true;  // a pass is chosen for a known station only
    form.Settings->LogModes = 0;
    form.NextPass = MakePass(600);
    form.RecButtonClick();
    ASSERT_TRUE(form.StateFlags & msRecording);
    // Waiting for more than 10000 captured bytes makes sure the recording is under way.
    ASSERT_TRUE(PumpUntil([&] { return form.WaveIn.PositionBytes() > 10000; }, 10000));

    // A no-op pause lets the shutdown steps run without waiting.
    form.ShutdownPause = [](int) {};
    form.show();
    form.close();
    const QStringList steps = form.ShutdownStepsShown;
    for (const char* step : {"Terminating recorder", "Terminating the tracker", "Destroying wave buffer",
                             "Destroying RecSat"})
        EXPECT_TRUE(steps.contains(step)) << step;
    // The recorder stops before the tracker, and the buffer and RecSat are released around the
    // clock's termination.
    EXPECT_LT(steps.indexOf("Terminating recorder"), steps.indexOf("Terminating the tracker"));
    EXPECT_LT(steps.indexOf("Destroying wave buffer"), steps.indexOf("Terminating the clock"));
    EXPECT_LT(steps.indexOf("Terminating the clock"), steps.indexOf("Destroying RecSat"));
    EXPECT_FALSE(form.WaveBuffer);
    EXPECT_FALSE(form.RecSat);
    EXPECT_EQ(form.NextPass, nullptr);
    // Events are pumped for 200 ms after shutdown, so any late buffer message is handled while the
    // checks above still hold.
    PumpMessages(200);  // a buffer message still on its way frees nothing twice
    EXPECT_EQ(FilesUnder(form.Folders().GetAudioDir()), QStringList({"211101_100000_NOAA_18.txt"}))
        << "no WAV for a discarded recording";
}

TEST(MainFormRecorder, ALiveWindowDecodesWhileRecordingAndTheWavIsWrittenBeforeTheBufferGoes)
{
    QTemporaryDir dir;
    const std::vector<std::uint8_t> source = KnownSamples(70 * 11025);
    ASSERT_TRUE(UseCaptureFile(WriteBytes(dir.filePath("pass.u8"), source)));
    FixedClock clock;
    ModalCatcher boxes;
    TMainForm form;
    form.StationKnown = true;  // a pass is chosen for a known station only
    form.Settings->LogModes = 0x2;  // decode while recording
    form.NextPass = MakePass(60);
    form.RecButtonClick();
    ASSERT_TRUE(form.StateFlags & msRecording);
    EXPECT_FALSE(form.RecSat) << "the live window keeps the pass";
    // The live child window must exist and be marked as recording while the capture runs.
    TMDIChild* live = form.FindMDIChild(0x1);
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(live->Flags & mcRecording);

    ASSERT_TRUE(PumpUntil([&] { return !form.WaveIn.IsOpen(); }, 20000));
    // The mark is removed when the capture ends, and the WAV is already complete by the time the
    // buffer is freed.
    EXPECT_FALSE(live->Flags & mcRecording);
    EXPECT_FALSE(form.WaveBuffer);
    ExpectWavOf(ExpectedFolder(form) + "/211101_100000_NOAA_18.wav", source, 716625);
    EXPECT_TRUE(QFile::exists(ExpectedFolder(form) + "/211101_100000_NOAA_18.txt"));
    form.ShutdownPause = [](int) {};
    form.close();
}
