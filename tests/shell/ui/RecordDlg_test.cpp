// The general settings dialog on copies of a settings record and a receiver
// link: what it shows, what each control stores and flags, and what OK
// takes back.
#include "../SettingsCompare.h"
#include "radio/Rig.h"
#include "shell/RegistryHelpers.h"
#include "shell/ui/RadioGroup.h"
#include "shell/ui/RecordDlg.h"
#include "shell/ui/UDEdit.h"
#include "support/ModalCatcher.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A record away from the defaults with every value inside its control's range.
TSetting InRangeSettings()
{
    TSetting s;
    s.ImageModes = 5; s.RIGModes = 1; s.WinModes = 5; s.LogModes = 0x2A5; s.PassModes = 0x1B;
    s.PassElev = 25; s.AOSElev = 3; s.LOSElev = 7; s.Duration = 605;
    s.AOSPathLoss = 139.25; s.LOSPathLoss = 141.5; s.IRSunEle = -12;
    s.AnnotateModes = 3; s.AnnotateText = QString::fromUtf8("Empfangen in Köln ©");
    s.FontName = "DejaVu Sans"; s.FontFile = "@/usr/share/fonts/x.ttf"; s.TextPos = 5;
    s.FontColor = 0x00FF00; s.FontBkColor = 0x123456; s.FontSize = 14.0; s.TextBkOpacity = 80;
    s.LogoFilename = "/nonexistent/logo.png"; s.LogoPos = 3;
    s.Host = "ftp.station.test"; s.UserName = "user"; s.Password = "secret"; s.FTPDir = "/apt";
    s.LogURL = "http://station.test/apt/logs"; s.Email = "me@station.test"; s.BlogTitle = "My APT";
    s.ThumbSize = 20; s.ImageExt = ".tiff"; s.RawExt = ".png"; s.Compression = 8; s.Quality = 90;
    s.ImageType = 2; s.Interlace = 2; s.Contrast = 2; s.Gamma = 2.25;
    s.Brightness = 150; s.Saturation = 90; s.Hue = 110; s.LowTempValue = -30.5;
    s.LogImages.Add(new TLogImage("Normal", 0));
    s.LogImages.Add(new TLogImage("Video B", 2));
    s.LogImages.Add(new TLogImage("IR Low temperatures (ch 4)", 7));
    return s;
}

// The dialog open on its own copies, as the main window hands them over.
struct DialogBench {
    explicit DialogBench(const TSetting& start = TSetting())
    {
        settings.Assign(start);
        dlg.Settings = &settings;
        dlg.Rig = &rig;
        dlg.show();
    }
    void Ok() { dlg.accept(); }
    TSetting settings;
    TRig rig;
    TRecordDlg dlg;
};

}  // namespace

TEST(RecordDlg, OkWithoutAChangeKeepsTheSettingsButForTheNormalisedOnes)
{
    // The record starts with every field inside its control's range, so anything that OK changes
    // comes from the dialog's own normalising rather than from a control clamping an odd value.
    TSetting start = InRangeSettings();
    start.FTPDir = "/apt/";
    // OK prunes all three added entries: the expected record below is InRangeSettings() without
    // them, so a repeated name, a type with no product and the negative type -1 each vanish.
    start.LogImages.Add(new TLogImage("Normal", 0));  // a duplicate
    start.LogImages.Add(new TLogImage("nothing", 9)); // no such product
    start.LogImages.Add(new TLogImage("Video A", -1));
    DialogBench bench(start);
    EXPECT_FALSE(bench.dlg.Loading);
    // "N/A" is the status before any test tune has run on this copy.
    EXPECT_EQ(bench.dlg.TuneStatusLabel->text(), "N/A");
    // The apply button for folders starts disabled; editing a path field enables it, as
    // FoldersAreCheckedMadeAndWrittenAtOnce shows.
    EXPECT_FALSE(bench.dlg.ApplyDirBtn->isEnabled());
    bench.Ok();
    // Neither the FTPDir normalising nor the pruning counts as a change: ChangeFlags stays 0 even
    // though the record differs from start.
    EXPECT_EQ(bench.dlg.ChangeFlags, 0);

    TSetting expected = InRangeSettings();
    // One trailing slash is taken off on OK, so "/apt/" comes back as "/apt".
    expected.FTPDir = "/apt";
    ExpectSameSettings(bench.settings, expected);
}

TEST(RecordDlg, EachControlStoresItsValueAndFlagsItsGroup)
{
    using Dlg = TRecordDlg;
    // act changes one control, stored checks the settings copy or the receiver copy after OK, and
    // flags is the exact ChangeFlags mask expected; 0 means the control raises no flag at all.
    struct Case {
        const char* name;
        std::function<void(Dlg&)> act;
        std::function<bool(const TSetting&, const TRig&)> stored;
        int flags;
    };
    const TSetting d;  // the defaults every case starts from
    // Checkbox cases compare with XOR against the defaults, so each box must flip exactly its own
    // bit whatever its default; clicking EnableRec gives d.LogModes ^ 0x1 and raises
    // rcAutoRecording. MinMins keeps the seconds: 9 minutes gives 540 + d.Duration % 60. The
    // path-loss button clears 0x2 rather than toggling it, and ThresholdType button 1 sets 0x8.
    // Port is stored one above the combo index (index 4 gives 5), and the gamma bar stores its
    // value over 20 (40 gives 2.0).
    const Case cases[] = {
        {"EnableRec", [](Dlg& g) { g.EnableRec->click(); }, [&](auto& s, auto&) { return s.LogModes == (d.LogModes ^ 0x1); }, rcAutoRecording},
        {"AutoDecode", [](Dlg& g) { g.AutoDecode->click(); }, [&](auto& s, auto&) { return s.LogModes == (d.LogModes ^ 0x2); }, 0},
        {"DontSaveBadWaves", [](Dlg& g) { g.DontSaveBadWaves->click(); }, [&](auto& s, auto&) { return s.LogModes == (d.LogModes ^ 0x4); }, 0},
        {"HTMLLOG", [](Dlg& g) { g.HTMLLOG->click(); }, [&](auto& s, auto&) { return s.LogModes == (d.LogModes ^ 0x8); }, 0},
        {"FTPLOG", [](Dlg& g) { g.FTPLOG->click(); }, [&](auto& s, auto&) { return s.LogModes == (d.LogModes ^ 0x10); }, 0},
        {"SaveRAW", [](Dlg& g) { g.SaveRAW->click(); }, [&](auto& s, auto&) { return s.LogModes == (d.LogModes ^ 0x20); }, 0},
        {"Chop2Video", [](Dlg& g) { g.Chop2Video->click(); }, [&](auto& s, auto&) { return s.LogModes == (d.LogModes ^ 0x40); }, 0},
        {"LogPoorQuality", [](Dlg& g) { g.LogPoorQuality->click(); }, [&](auto& s, auto&) { return s.LogModes == (d.LogModes ^ 0x80); }, 0},
        {"CustomCSSCb", [](Dlg& g) { g.CustomCSSCb->click(); }, [&](auto& s, auto&) { return s.LogModes == (d.LogModes ^ 0x100); }, 0},
        {"IRAtNight", [](Dlg& g) { g.IRAtNight->click(); }, [&](auto& s, auto&) { return s.LogModes == (d.LogModes ^ 0x200); }, 0},
        {"IRSunEle", [](Dlg& g) { g.IRSunEle->setValue(-7); }, [](auto& s, auto&) { return s.IRSunEle == -7; }, 0},
        {"EnableThresHolds", [](Dlg& g) { g.EnableThresHolds->click(); }, [&](auto& s, auto&) { return s.PassModes == (d.PassModes ^ 0x1); }, rcPassThresholds},
        {"PassElev", [](Dlg& g) { g.PassElev->setValue(33); }, [](auto& s, auto&) { return s.PassElev == 33; }, rcPassThresholds},
        {"NorthElev", [](Dlg& g) { g.NorthElev->setValue(12); }, [](auto& s, auto&) { return s.AOSElev == 12; }, rcPassThresholds},
        {"SouthElev", [](Dlg& g) { g.SouthElev->setValue(13); }, [](auto& s, auto&) { return s.LOSElev == 13; }, rcPassThresholds},
        {"MinMins", [](Dlg& g) { g.MinMins->setValue(9); }, [&](auto& s, auto&) { return s.Duration == 9 * 60 + d.Duration % 60; }, rcPassThresholds},
        {"path-loss button", [](Dlg& g) { g.UsePathLossThresholds->click(); }, [&](auto& s, auto&) { return s.PassModes == (d.PassModes & ~0x2); }, rcPassThresholds},
        {"ForcePathLossThresholds", [](Dlg& g) { g.ForcePathLossThresholds->click(); }, [&](auto& s, auto&) { return s.PassModes == (d.PassModes ^ 0x4); }, rcPassThresholds},
        {"ThresholdType", [](Dlg& g) { g.ThresholdType->Button(1)->click(); }, [&](auto& s, auto&) { return s.PassModes == (d.PassModes | 0x8); }, rcPassThresholds},
        {"OverlapWarning", [](Dlg& g) { g.OverlapWarning->click(); }, [&](auto& s, auto&) { return s.PassModes == (d.PassModes ^ 0x10); }, rcPassThresholds},
        {"TuneRIG", [](Dlg& g) { g.TuneRIG->click(); }, [&](auto& s, auto&) { return s.RIGModes == (d.RIGModes ^ 0x1); }, rcReceiver},
        {"RIGRadio", [](Dlg& g) { g.RIGRadio->setCurrentIndex(3); }, [](auto&, auto& r) { return r.Radio == 3; }, rcReceiver},
        {"RIGCOM", [](Dlg& g) { g.RIGCOM->setCurrentIndex(4); }, [](auto&, auto& r) { return r.Port == 5; }, rcReceiver},
        {"RIGBaudRate", [](Dlg& g) { g.RIGBaudRate->setCurrentIndex(8); }, [](auto&, auto& r) { return r.BaudRate == 3; }, 0},
        {"MinimizeToTray", [](Dlg& g) { g.MinimizeToTray->click(); }, [&](auto& s, auto&) { return s.WinModes == (d.WinModes ^ 0x1); }, 0},
        {"ShowVerInfo", [](Dlg& g) { g.ShowVerInfo->click(); }, [&](auto& s, auto&) { return s.WinModes == (d.WinModes ^ 0x4); }, 0},
        {"AOSPathLoss", [](Dlg& g) { g.AOSPathLoss->SetValue(131.75); }, [](auto& s, auto&) { return s.AOSPathLoss == 131.75; }, 0},
        {"FTPHost", [](Dlg& g) { g.FTPHost->setText("ftp.other.test"); }, [](auto& s, auto&) { return s.Host == "ftp.other.test"; }, 0},
        {"Brightness", [](Dlg& g) { g.Brightness->setValue(210); }, [](auto& s, auto&) { return s.Brightness == 210; }, rcImage},
        {"Saturation", [](Dlg& g) { g.Saturation->setValue(211); }, [](auto& s, auto&) { return s.Saturation == 211; }, rcImage},
        {"Hue", [](Dlg& g) { g.Hue->setValue(212); }, [](auto& s, auto&) { return s.Hue == 212; }, rcImage},
        {"Gamma", [](Dlg& g) { g.Gamma->setValue(40); }, [](auto& s, auto&) { return s.Gamma == 2.0; }, rcImage},
        {"Contrast", [](Dlg& g) { g.Contrast->Button(3)->click(); }, [](auto& s, auto&) { return s.Contrast == 3; }, rcImage},
        {"ReduceNoise", [](Dlg& g) { g.ReduceNoise->click(); }, [&](auto& s, auto&) { return s.ImageModes == (d.ImageModes ^ 0x1); }, rcImage},
        {"ChopNoise", [](Dlg& g) { g.ChopNoise->click(); }, [&](auto& s, auto&) { return s.ImageModes == (d.ImageModes ^ 0x2); }, rcImage},
        {"HistogramEqu", [](Dlg& g) { g.HistogramEqu->click(); }, [&](auto& s, auto&) { return s.ImageModes == (d.ImageModes ^ 0x4); }, rcImage},
        {"RAWImageType", [](Dlg& g) { g.RAWImageType->setCurrentIndex(1); }, [](auto& s, auto&) { return s.RawExt == ".png"; }, rcImage},
        {"LogImageType", [](Dlg& g) { g.LogImageType->setCurrentIndex(8); }, [](auto& s, auto&) { return s.ImageExt == ".gif" && s.Compression == 1; }, 0},
        {"EnableTextChk", [](Dlg& g) { g.EnableTextChk->click(); }, [&](auto& s, auto&) { return s.AnnotateModes == (d.AnnotateModes ^ 0x1); }, 0},
        {"EnableLogoChk", [](Dlg& g) { g.EnableLogoChk->click(); }, [&](auto& s, auto&) { return s.AnnotateModes == (d.AnnotateModes ^ 0x2); }, 0},
        {"TextPos", [](Dlg& g) { g.TextPos->setCurrentIndex(4); }, [](auto& s, auto&) { return s.TextPos == 4; }, 0},
        {"LogoPos", [](Dlg& g) { g.LogoPos->setCurrentIndex(2); }, [](auto& s, auto&) { return s.LogoPos == 2; }, 0},
        {"TextBkOpacity", [](Dlg& g) { g.TextBkOpacity->setValue(33); }, [](auto& s, auto&) { return s.TextBkOpacity == 33; }, 0},
        {"ImageText", [](Dlg& g) { g.ImageText->setText("Station"); }, [](auto& s, auto&) { return s.AnnotateText == "Station"; }, 0},
        {"ThumbSize", [](Dlg& g) { g.ThumbSize->setValue(44); }, [](auto& s, auto&) { return s.ThumbSize == 44; }, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh bench built from the defaults, so a flag or value left by one
        // case cannot reach the next.
        DialogBench bench(d);
        c.act(bench.dlg);
        bench.Ok();
        // The comparison is exact: a control that raised a second group's flag fails here as well.
        EXPECT_EQ(bench.dlg.ChangeFlags, c.flags) << c.name;
        EXPECT_TRUE(c.stored(bench.settings, bench.rig)) << c.name;
    }
}

TEST(RecordDlg, NormalizeFTPDirDropsOneTrailingSlash)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"", "/"}, {"/", ""}, {"a//", "a/"}, {"/html/apt/logs/", "/html/apt/logs"}, {"/apt", "/apt"}};
    for (const auto& c : cases)
        EXPECT_EQ(TRecordDlg::NormalizeFTPDir(c.typed), c.stored) << c.typed;
}

TEST(RecordDlg, FormatListsShowAndStoreTheRecordsNumbers)
{
    {
        DialogBench bench;
        // Picking a format writes into the record at once, without OK: PNG sets the extension,
        // Compression 10, Quality 75 and ImageType 6, and the compression list shows the item for
        // 10.
        bench.dlg.LogImageType->setCurrentIndex(1);  // PNG
        EXPECT_EQ(bench.settings.ImageExt, ".png");
        EXPECT_EQ(bench.settings.Compression, 10);
        EXPECT_EQ(bench.settings.Quality, 75);
        EXPECT_EQ(bench.settings.ImageType, 6);
        EXPECT_EQ(bench.dlg.LogImageComression->currentText(), "Zip Compression");
        EXPECT_EQ(bench.dlg.LogImageQualityLabel->text(), "75 %");
        // Changing to JNG moves Compression to 5, which the list shows as "Lossy Compression".
        bench.dlg.LogImageType->setCurrentIndex(2);  // JNG
        EXPECT_EQ(bench.settings.Compression, 5);
        EXPECT_EQ(bench.dlg.LogImageComression->currentText(), "Lossy Compression");
    }
    {
        TSetting s;
        s.ImageExt = ".gif";
        s.Compression = 3;  // no item stands for it
        // An unknown raw extension leaves the raw list on its GZ item, and loading writes ".gz"
        // back into the record.
        s.RawExt = ".xyz";
        DialogBench bench(s);
        // With no item for 3, the list shows "No Compression", and OK stores that item's number,
        // 1, while keeping ".gif".
        EXPECT_EQ(bench.dlg.LogImageComression->currentText(), "No Compression");
        EXPECT_EQ(bench.dlg.RAWImageType->currentText(), "GZ, GZIP Compressed double precision");
        EXPECT_EQ(bench.settings.RawExt, ".gz");
        bench.Ok();
        EXPECT_EQ(bench.settings.Compression, 1);
        EXPECT_EQ(bench.settings.ImageExt, ".gif");
    }
    {
        TSetting s;
        s.ImageExt = ".png";
        s.Compression = 2;
        DialogBench bench(s);
        // The same number can mean different items per format: under PNG, 2 is shown as BZip.
        EXPECT_EQ(bench.dlg.LogImageComression->currentText(), "BZip Compression");
    }
    {
        TSetting s;
        s.ImageExt = ".pcx";  // not in the list: the defaults, shown as JPG
        s.Compression = 10;
        s.Quality = 50;
        DialogBench bench(s);
        // For an extension the list lacks, loading falls back to JPG and rewrites extension,
        // compression and quality straight away: 10 and 50 become 7 and 75 before OK.
        EXPECT_EQ(bench.dlg.LogImageType->currentText(), "JPG, Joint Photographics Group");
        EXPECT_EQ(bench.settings.ImageExt, ".jpg");
        EXPECT_EQ(bench.settings.Compression, 7);
        EXPECT_EQ(bench.settings.Quality, 75);
    }
    {
        TSetting s;
        s.ImageExt = ".gz";  // no item; OK brings back the defaults
        s.Compression = 1;
        s.Quality = 50;
        DialogBench bench(s);
        // Unlike ".pcx", ".gz" leaves the format list with no item selected at load; the defaults
        // only come back on OK.
        EXPECT_EQ(bench.dlg.LogImageType->currentIndex(), -1);
        bench.Ok();
        EXPECT_EQ(bench.settings.ImageExt, ".jpg");
        EXPECT_EQ(bench.settings.Compression, 7);
        EXPECT_EQ(bench.settings.Quality, 75);
    }
}

TEST(RecordDlg, DurationProductsPortsAndBaudRates)
{
    TSetting s;
    s.Duration = 64;
    DialogBench bench(s);
    // Duration is held in seconds and split over two spin boxes: 64 shows as 1 minute and 4
    // seconds.
    EXPECT_EQ(bench.dlg.MinMins->value(), 1);
    EXPECT_EQ(bench.dlg.MinSecs->value(), 4);
    bench.dlg.MinSecs->setValue(10);
    // The seconds box writes at once: 1 minute and 10 seconds gives 70 without OK.
    EXPECT_EQ(bench.settings.Duration, 70);

    // Checking every product row makes OK rebuild LogImages from the list.
    for (int i = 0; i < bench.dlg.LogImageList->count(); ++i)
        bench.dlg.LogImageList->item(i)->setCheckState(Qt::Checked);
    bench.Ok();
    // OK stores one entry per checked row in list order: row i gets Type i and the row's text as
    // its name, eight in all.
    ASSERT_EQ(bench.settings.LogImages.Count, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bench.settings.LogImages.At(i)->Type, i);
        EXPECT_EQ(bench.settings.LogImages.At(i)->Name, bench.dlg.LogImageList->item(i)->text());
    }

    DialogBench radio;
    // Port 0 has no item; hiding and showing again reloads the controls from the receiver copy, so
    // the combo shows no selection.
    radio.rig.Port = 0;
    radio.dlg.hide();
    radio.dlg.show();
    EXPECT_EQ(radio.dlg.RIGCOM->currentIndex(), -1) << "port 0: none selected";
    // The combo index is one below the port number: index 2 stores port 3.
    radio.dlg.RIGCOM->setCurrentIndex(2);
    EXPECT_EQ(radio.rig.Port, 3);
    // Choosing a radio also sets its baud rate and stores that rate's number: radio 2 selects
    // 9600, stored as 6, and radio 0 selects 1200, stored as 3.
    radio.dlg.RIGRadio->setCurrentIndex(2);
    EXPECT_EQ(radio.dlg.RIGBaudRate->currentText(), "9600");
    EXPECT_EQ(radio.rig.BaudRate, 6);
    radio.dlg.RIGRadio->setCurrentIndex(0);
    EXPECT_EQ(radio.dlg.RIGBaudRate->currentText(), "1200");
    EXPECT_EQ(radio.rig.BaudRate, 3);
}

TEST(RecordDlg, GammaBarEndsAndThresholdLabels)
{
    DialogBench bench;
    // The bar's ends map to 0.0 and 5.0 (value over 20), and the label shows two decimals.
    bench.dlg.Gamma->setValue(0);
    EXPECT_EQ(bench.settings.Gamma, 0.0);
    EXPECT_EQ(bench.dlg.GammaLabel->text(), "0.00");
    // 0 is a legal stored gamma: ClampGamma turns it into 1.15 for users of the value.
    EXPECT_EQ(bench.settings.ClampGamma(0), 1.15) << "users of the gamma read 0 as the default";
    bench.dlg.Gamma->setValue(100);
    EXPECT_EQ(bench.settings.Gamma, 5.0);
    EXPECT_EQ(bench.dlg.GammaLabel->text(), "5.00");

    EXPECT_EQ(bench.dlg.EleAOS->text(), "AOS:");
    // Button 1 of ThresholdType relabels the elevation and the path-loss limits alike as North and
    // South; button 0 puts AOS and LOS back.
    bench.dlg.ThresholdType->Button(1)->click();
    for (QLabel* label : {bench.dlg.EleAOS, bench.dlg.PlAOS})
        EXPECT_EQ(label->text(), "North:");
    for (QLabel* label : {bench.dlg.EleLOS, bench.dlg.PlLOS})
        EXPECT_EQ(label->text(), "South:");
    bench.dlg.ThresholdType->Button(0)->click();
    EXPECT_EQ(bench.dlg.PlLOS->text(), "LOS:");

    // A transparent text background disables the background group; unticking enables it again.
    ASSERT_TRUE(bench.dlg.TransparentTxt->isChecked()) << "the default";
    EXPECT_FALSE(bench.dlg.TextBkGB->isEnabled());
    bench.dlg.TransparentTxt->click();
    EXPECT_TRUE(bench.dlg.TextBkGB->isEnabled());
    bench.dlg.TransparentTxt->click();
    EXPECT_FALSE(bench.dlg.TextBkGB->isEnabled());
    // Toggling transparency twice leaves the opacity and colour in the record as they were.
    EXPECT_EQ(bench.settings.TextBkOpacity, TSetting().TextBkOpacity) << "opacity kept";
    EXPECT_EQ(bench.settings.FontBkColor, TSetting().FontBkColor) << "colour kept";
}

TEST(RecordDlg, FoldersAreCheckedMadeAndWrittenAtOnce)
{
    QTemporaryDir dir;
    DialogBench bench;
    // ModalCatcher collects the text and caption of each message box the dialog raises during the
    // test.
    ModalCatcher boxes;
    bench.dlg.AudioPath->setText("");
    bench.dlg.LogPath->setText(dir.filePath("log"));
    EXPECT_TRUE(bench.dlg.ApplyDirBtn->isEnabled());
    // An empty audio path raises exactly one box and disables the apply button again.
    bench.dlg.ApplyDirBtn->click();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0], "Empty path !");
    EXPECT_EQ(boxes.Captions[0], "Error: Please enter a valid a path!");
    EXPECT_FALSE(bench.dlg.ApplyDirBtn->isEnabled());

    // Below a regular file no folder can be made, not even by root.
    QFile file(dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char* name;
        QString audio;
    } bad[] = {{"below a file", dir.filePath("plain/audio")}, {"relative", "audio-here"}};
    // Each bad audio path raises one box naming it, and nothing reaches the registry: Audio stays
    // empty.
    for (const auto& c : bad) {
        boxes.Texts.clear();
        boxes.Captions.clear();
        bench.dlg.AudioPath->setText(c.audio);
        bench.dlg.ApplyDirBtn->click();
        ASSERT_EQ(boxes.Texts.size(), 1) << c.name;
        EXPECT_EQ(boxes.Texts[0], "Failed to create directory\n" + c.audio) << c.name;
        EXPECT_EQ(boxes.Captions[0], "Error: Bad path!") << c.name;
        EXPECT_EQ(ReadRegistryString("APT\\Paths", "Audio"), "") << c.name;
    }
    // A relative path is refused outright rather than made below the current folder.
    EXPECT_FALSE(QDir(QDir::currentPath() + "/audio-here").exists()) << "nothing made below the current folder";

    boxes.Texts.clear();
    // A trailing slash is dropped, every missing folder above it is made, and one click writes
    // both paths to the registry, the audio and the log.
    bench.dlg.AudioPath->setText(dir.filePath("a/b/audio/"));
    bench.dlg.ApplyDirBtn->click();
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_TRUE(QDir(dir.filePath("a/b/audio")).exists());
    EXPECT_EQ(ReadRegistryString("APT\\Paths", "Audio"), dir.filePath("a/b/audio"));
    EXPECT_EQ(ReadRegistryString("APT\\Paths", "Log"), dir.filePath("log"));

    // The default folders are written at once: a later reject() does not undo them, and the html
    // folder is made.
    bench.dlg.DefaultDirBtn->click();
    bench.dlg.reject();
    EXPECT_EQ(ReadRegistryString("APT\\Paths", "Audio"), testenv::ProgramDir() + "audio");
    EXPECT_EQ(ReadRegistryString("APT\\Paths", "Log"), testenv::ProgramDir() + "html");
    EXPECT_TRUE(QDir(testenv::ProgramDir() + "html").exists());
}

TEST(RecordDlg, KeepsOneSizeAcrossItsPages)
{
    DialogBench bench;
    // Events are processed before measuring so the dialog's first layout has taken effect.
    QApplication::processEvents();
    const QPoint okAt = bench.dlg.OKBtn->mapTo(&bench.dlg, QPoint());
    const QSize size = bench.dlg.size();
    for (int page = 0; page < bench.dlg.MainPageCtrl->count(); ++page) {
        bench.dlg.MainPageCtrl->setCurrentIndex(page);
        QApplication::processEvents();
        // Every page must fit the same size, so switching tabs never resizes the dialog or moves
        // OK.
        EXPECT_EQ(bench.dlg.size(), size) << bench.dlg.MainPageCtrl->tabText(page).toStdString();
        EXPECT_EQ(bench.dlg.OKBtn->mapTo(&bench.dlg, QPoint()), okAt) << "OK does not jump";
    }
}

// A receiver's failure names its port and device: the status wraps under
// the test tune instead of widening the dialog.
TEST(RecordDlg, ALongReceiverStatusWrapsInsteadOfWideningTheDialog)
{
    DialogBench bench;
    // Switch to the page holding the status label so it is laid out and visible.
    for (int page = 0; page < bench.dlg.MainPageCtrl->count(); ++page)
        if (bench.dlg.MainPageCtrl->widget(page)->isAncestorOf(bench.dlg.TuneStatusLabel))
            bench.dlg.MainPageCtrl->setCurrentIndex(page);
    QApplication::processEvents();
    const QSize size = bench.dlg.size();
    QLabel* status = bench.dlg.TuneStatusLabel;
    status->setText("No R2FX responce on COM 1 (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0)");
    // The layouts settle over a few rounds of events (the label's new size,
    // then its group's, then the dialog's).
    const auto whole = [&] { return status->height() >= status->heightForWidth(status->width()); };
    QElapsedTimer waited;
    waited.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        bench.dlg.layout()->activate();
    } while ((!whole() || waited.elapsed() < 300) && waited.elapsed() < 5000);
    EXPECT_EQ(bench.dlg.width(), size.width()) << "the dialog keeps its width";
    ASSERT_TRUE(status->isVisible());
    EXPECT_GE(status->height(), status->heightForWidth(status->width())) << "every line of the status shows";
    // The label must stay inside its group box and the dialog: wrapping must grow height, not
    // spill over.
    EXPECT_TRUE(status->parentWidget()->rect().contains(status->geometry())) << "inside its group";
    EXPECT_TRUE(bench.dlg.rect().contains(status->mapTo(&bench.dlg, status->rect().bottomRight())));
}
