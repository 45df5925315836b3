// A recording opened while no ground station is set: the high NOAA 18 pass
// over Berlin of 3 November 2021 (TCA 20:21 UTC, 86.5 degrees), which passes
// predicted for 0 N 0 E take for NOAA 15. Nothing is identified from the
// element sets and nothing is written, the user is told why; a pass file
// beside the recording still answers, and a file an earlier version wrote
// into "audio/raw" without a station is not believed.
#include "imaging/ui/MDIChild.h"
#include "orbit/PassInfoFile.h"
#include "orbit/Sat.h"
#include "platform/WaveFile.h"
#include "shell/ui/MainForm.h"
#include "support/ModalCatcher.h"
#include "support/TestEnv.h"
#include "tracking/TrackingFixtures.h"
#include "tracking/ui/SatPass4Dlg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

using namespace trackingfixtures;

namespace {

constexpr double kSecond = 1 / 86400.0;
constexpr int kSeconds = 600;

struct NoStationBench {
    NoStationBench()
    {
        form = std::make_unique<TMainForm>();
        loaded = LoadWeatherCatalogue(form->SatelliteList);
        window = std::make_unique<TMDIChild>();
        for (const QString& dir : {form->Folders().GetRawAudioDir(), form->Folders().GetKeplerArchiveDir()}) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
    }
    ~NoStationBench() { form->close(); }

    // The Berlin pass of NOAA 18 with its TCA at 3 Nov 2021 20:21 UTC.
    TSat BerlinPass()
    {
        TStation berlin = Berlin();
        TSat sat(*FindSatellite(&form->SatelliteList, "NOAA 18"));
        sat.PredictPass(&berlin, DateTimeToDayNumber(EncodeDateTime(2021, 11, 3, 19, 0, 0)), 0);
        sat.FileBaseName = "pass";
        return sat;
    }

    // A 600 s recording whose middle is the pass's TCA.
    QString Recording(const TSat& pass)
    {
        const QString folder = testenv::ProgramDir() + "elsewhere/";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString path = folder + "pass.wav";
        std::vector<std::uint8_t> silence(std::size_t(kSeconds) * 11025, 128);
        QString error;
        EXPECT_TRUE(WriteWaveFile(path, TWaveFormat(), silence.data(), silence.size(), error)) << error.toStdString();
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        const qint64 msecs =
            qint64((TSat::DayNumberToDateTime(pass.TCA) - UnixEpochDateTime) * 86400000.0) + kSeconds * 500;
        file.setFileTime(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC), QFileDevice::FileModificationTime);
        window->APT->AudioFileName = path;
        return path;
    }

    // The NOAA 18 set under its archive name, so the archive has a set to test.
    void ArchiveNoaa18(const TSat& sat)
    {
        QFile file(form->Folders().GetKeplerArchiveDir() + "/NOAA-18.txt");
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(sat.Line1, 69) + "\n" + QByteArray(sat.Line2, 69) + "\n");
    }

    QStringList RawFolderFiles() const { return QDir(form->Folders().GetRawAudioDir()).entryList(QDir::Files); }

    // Identifies the recording into a fresh pass; a chooser that shows is
    // cancelled and counted.
    bool Identify(const QString& wav, TSat& result)
    {
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [this] {
            if (SatPass4Dlg && SatPass4Dlg->isVisible()) {
                ++choosersShown;
                SatPass4Dlg->reject();
            }
        });
        cancel.start(50);
        return form->IdentifyRecording(window.get(), wav, &result);
    }

    ModalCatcher boxes;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TMDIChild> window;
    bool loaded = false;
    int choosersShown = 0;
};

bool SaidNoStation(const ModalCatcher& boxes)
{
    return boxes.Texts.filter("no ground station is set").size() == 1;
}

}  // namespace

TEST(IdentifyWithoutStation, NothingIsIdentifiedFromTheSetsNorWrittenAndTheUserIsToldWhy)
{
    NoStationBench bench;
    if (!bench.loaded)
        SKIP_MISSING("missing " << kElementFile);
    const TSat pass = bench.BerlinPass();
    ASSERT_NEAR(pass.TCA, DateTimeToDayNumber(EncodeDateTime(2021, 11, 3, 20, 21, 0)), 60 * kSecond);
    ASSERT_NEAR(pass.MaxElevation, 86.5, 0.5);
    const QString wav = bench.Recording(pass);
    bench.ArchiveNoaa18(pass);
    ASSERT_FALSE(bench.form->StationKnown);

    TSat result;
    EXPECT_FALSE(bench.Identify(wav, result));
    EXPECT_STREQ(result.Name, "") << "identified as " << result.Name << " from passes over 0 N 0 E";
    EXPECT_EQ(bench.choosersShown, 0);
    EXPECT_TRUE(bench.RawFolderFiles().isEmpty()) << bench.RawFolderFiles().join(' ').toStdString();
    EXPECT_TRUE(SaidNoStation(bench.boxes)) << bench.boxes.Texts.join('|').toStdString();

    // With the station given, the same recording is NOAA 18.
    bench.form->Station = Berlin();
    bench.form->StationKnown = true;
    TSat identified;
    ASSERT_TRUE(bench.Identify(wav, identified));
    EXPECT_STREQ(identified.Name, "NOAA 18");
    EXPECT_EQ(bench.RawFolderFiles(), QStringList{"pass.txt"});
}

TEST(IdentifyWithoutStation, APassFileBesideTheRecordingIsStillRead)
{
    NoStationBench bench;
    if (!bench.loaded)
        SKIP_MISSING("missing " << kElementFile);
    TSat pass = bench.BerlinPass();
    pass.WindowStart = pass.TCA - kSeconds / 2 * kSecond;
    pass.WindowStop = pass.TCA + kSeconds / 2 * kSecond;
    const QString wav = bench.Recording(pass);
    TStation berlin = Berlin();
    ASSERT_TRUE(SavePassInfo(pass, QFileInfo(wav).path(), &berlin, "test", 1));

    TSat result;
    ASSERT_TRUE(bench.Identify(wav, result));
    EXPECT_STREQ(result.Name, "NOAA 18");
    EXPECT_EQ(result.StationName.toStdString(), "Berlin");
    EXPECT_NEAR(result.TCA, pass.TCA, 2 * kSecond);
    EXPECT_EQ(result.Northbound, pass.Northbound);
    EXPECT_TRUE(bench.boxes.Texts.isEmpty()) << bench.boxes.Texts.join('|').toStdString();
    EXPECT_TRUE(bench.RawFolderFiles().isEmpty()) << "nothing is written";
}

// What an earlier version left in "audio/raw": the recording identified as
// NOAA 15 for a station with no name at 0 N 0 E. It is passed over, with a
// station and without one; a station given identifies the recording afresh.
TEST(IdentifyWithoutStation, ARawFolderFileWrittenWithoutAStationIsNotBelieved)
{
    NoStationBench bench;
    if (!bench.loaded)
        SKIP_MISSING("missing " << kElementFile);
    const TSat berlinPass = bench.BerlinPass();
    const QString wav = bench.Recording(berlinPass);
    TSat wrong(*FindSatellite(&bench.form->SatelliteList, "NOAA 15"));
    TStation none;
    wrong.PredictPass(&none, berlinPass.TCA - 0.1, 0);
    wrong.WindowStart = wrong.AOS;
    wrong.WindowStop = wrong.LOS;
    wrong.FileBaseName = "pass";
    const QString raw = bench.form->Folders().GetRawAudioDir();
    ASSERT_TRUE(SavePassInfo(wrong, raw, &none, "old", 1));
    TSat check;
    ASSERT_TRUE(check.ReadPassInfoFile(raw + "/pass.txt")) << "a readable file that names no station";

    TSat result;
    EXPECT_FALSE(bench.Identify(wav, result));
    EXPECT_STREQ(result.Name, "");
    EXPECT_TRUE(SaidNoStation(bench.boxes)) << bench.boxes.Texts.join('|').toStdString();

    bench.form->Station = Berlin();
    bench.form->StationKnown = true;
    ASSERT_TRUE(bench.Identify(wav, result));
    EXPECT_STREQ(result.Name, "NOAA 18");
    TSat reread;
    ASSERT_TRUE(reread.ReadPassInfoFile(raw + "/pass.txt"));
    EXPECT_STREQ(reread.Name, "NOAA 18") << "the file is written afresh";
    EXPECT_EQ(reread.StationName.toStdString(), "Berlin");
}
