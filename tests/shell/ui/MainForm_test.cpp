/*
 * Tests of the main window's start, shutdown and layout, with the sound input made to fail. Most
 * tests point ORVANTA_ALSA_DEVICE at a device that does not exist, so the form comes up with
 * recording unsupported. ModalCatcher collects the caption and text of each box the form would
 * show, so the tests can count and read them. ModalSteps answers the station dialog the way a user
 * would. ShutdownPause is replaced before each close so the shutdown steps run without waiting, or
 * so their pauses can be recorded.
 */
#include "shell/RegistryHelpers.h"
#include "orbit/Sat.h"
#include "shell/ui/MainForm.h"
#include "orbit/ui/StationDlg.h"
#include "shell/ui/LogForm.h"
#include "support/ModalCatcher.h"
#include "support/ModalSteps.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QGuiApplication>
#include <QRegularExpression>
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

TEST(MainForm, FirstStartRecordsTheVersionAndMakesTheFolders)
{
    // Checked before a form exists: with no stored VersionStr, any version counts as changed.
    EXPECT_TRUE(TMainForm::IsVersionChanged("Orvanta 0.1.0.0")) << "a missing VersionStr counts as changed";
    qputenv("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
    ModalCatcher boxes;
    TMainForm form;
    EXPECT_TRUE(boxes.Captions.isEmpty()) << "the window is made without a box: "
                                          << boxes.Captions.join('|').toStdString();
    EXPECT_FALSE(form.RecButton->isEnabled());
    EXPECT_TRUE(form.StateFlags & msRecordingUnsupported);
    // Making the form sets the global MainForm to it.
    EXPECT_EQ(MainForm, &form);
    EXPECT_TRUE(QRegularExpression("^Orvanta \\d+\\.\\d+\\.\\d+\\.\\d+$").match(form.windowTitle()).hasMatch())
        << form.windowTitle().toStdString();
    EXPECT_EQ(ReadRegistryString("APT", "VersionStr"), form.windowTitle());
    // A display name would be appended to every window title by the X11
    // platform, boxes included, cutting the box's own caption short.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    EXPECT_TRUE(form.StateFlags & msVersionChanged);
    // Once the form is made, the stored version equals the title, so the same version is no longer
    // a change.
    EXPECT_FALSE(TMainForm::IsVersionChanged(form.windowTitle()));
    EXPECT_TRUE(QFileInfo(testenv::ProgramDir() + "config").isDir());
    EXPECT_EQ(form.KeplerAge->text(), "N/A");
    EXPECT_EQ(form.TheSun->text(), "N/A");
    EXPECT_FALSE(form.StopButton->isEnabled());

    form.show();
    EXPECT_TRUE(form.StateFlags & msShown);
    // Showing the window clears the version-change flag, so the change is acted on only once.
    EXPECT_FALSE(form.StateFlags & msVersionChanged) << "shown once per version change";
    form.resize(199, 300);
    EXPECT_EQ(form.width(), 200) << "the window never gets narrower than 200 pixels";
    form.close();
}

TEST(MainForm, ShutdownSavesTheRecordsAndFreesTheCatalogueNewestFirst)
{
    qputenv("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
    ModalCatcher boxes;
    TMainForm form;
    // Added as A, B, C; the expected steps free them in reverse order, C first.
    for (const char* name : {"A", "B", "C"}) {
        auto* sat = new TSat;
        std::snprintf(sat->Name, sizeof sat->Name, "%s", name);
        form.SatelliteList.Add(sat);
    }
    form.Station.Name = "Home";
    form.StationKnown = true;
    std::vector<int> pauses;
    // Records each pause length instead of waiting; the last one belongs to the thank-you step.
    form.ShutdownPause = [&](int ms) { pauses.push_back(ms); };
    form.show();
    form.close();
    const QStringList expected = {"Saving window attributes", "Deleting about", "Terminating the tracker", "Saving station info",
                                  "Saving settings", "Terminating the clock", "Freeing satellite C",
                                  "Freeing satellite B", "Freeing satellite A", "Destroying the magnifier",
                                  "Unhooking MainWindow MessageHandler", "Destroying the map",
                                  "Destroying the RIG", "Destroying the Swath Viewer", "Thank you!"};
    EXPECT_EQ(form.ShutdownStepsShown, expected);
    EXPECT_EQ(form.SatelliteList.Count, 0);
    EXPECT_TRUE(form.StateFlags & msShutdownDone);
    EXPECT_EQ(ReadRegistryString("APT\\Station", "Name"), "Home");
    EXPECT_EQ(ReadRegistryString("APT\\Settings", ""), "1") << "the settings were saved with their marker";
    EXPECT_FALSE(ReadRegistryString("APT", "wAttr").isEmpty());
    EXPECT_EQ(pauses.back(), 1000) << "the thank-you stays a second";
    // msShutdownDone guards the sequence, so calling Shutdown again adds no steps.
    form.Shutdown();
    EXPECT_EQ(form.ShutdownStepsShown, expected) << "a second shutdown changes nothing";
}

TEST(MainForm, TheTrackPanelShowsItsLongestLinesWholeAtTheDefaultWidth)
{
    qputenv("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
    ModalCatcher boxes;
    TMainForm form;
    form.resize(940, 600);
    form.show();
    form.TrackLabel->setText("Tracking NOAA 15 on 137.62 MHz 45.11N 161.88W Az:342.69 El:-64.65 El max:44.20 "
                             "AOS:20:16:32");
    form.KeplerAge->setText("1866 days ago on Sun 31 Oct 2021 18:20:19 UTC");
    form.TheSun->setText("Az:245.44 El:-20.21");
    form.TheMoon->setText("Az:243.26 El:-0.76");
    const QList<QLabel*> labels = {form.TrackLabel, form.KeplerAge, form.TheSun, form.TheMoon, form.TheTime};
    // The wrapping line is laid out in two passes: wait until the panel settles.
    const auto whole = [](const QLabel* label) {
        return label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                 : label->width() >= label->sizeHint().width();
    };
    const auto settled = [&] { return std::all_of(labels.begin(), labels.end(), whole); };
    QElapsedTimer waited;
    waited.start();
    // Events are processed in 50 ms slices for up to 5 s, until every label is whole.
    while (!settled() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (QLabel* label : labels) {
        EXPECT_TRUE(whole(label)) << "cut: " << label->text().toStdString();
        // Each label must also lie inside the panel, not only be unclipped.
        EXPECT_TRUE(form.TrackPanel->rect().contains(label->geometry())) << label->text().toStdString();
    }
    // During a pass the line is longer than the window is wide: it wraps whole.
    form.TrackLabel->setText("Recording approaching northbound NOAA 18 on 137.9125 MHz 45.11N 161.88W Az:342.69 "
                             "El:44.65 Max El:44.20 RX:137.9152 MHz Pathloss:140.123 dB Delay:10.402 ms");
    waited.restart();
    while (!settled() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(whole(form.TrackLabel)) << "with its last words, \"Delay:10.402 ms\"";
    EXPECT_TRUE(form.TrackPanel->rect().contains(form.TrackLabel->geometry()));
    EXPECT_TRUE(form.TrackPanel->rect().contains(form.TheMoon->geometry()));
}

TEST(MainForm, AFirstStartAsksForTheStationThenSaysOnceWhatToDoNext)
{
    qputenv("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
    const QString noSatellites =
        "No satellites loaded. Select from the menu Satellite->Keplerian elements... to download!";
    // The registry persists between the two runs, so the station stored in the first run means the
    // second run asks for none.
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "first start" : "second start");
        ModalCatcher boxes;
        TMainForm form;
        form.ShutdownPause = [](int) {};
        TLogForm processLog(&form);
        form.show();
        ModalSteps user;
        // Answers the station dialog by entering a name and accepting.
        user.Then<TStationDlg>([](TStationDlg& dialog) {
            dialog.StatName->setText("Harbour");
            dialog.accept();
        });
        form.StartupGuide();
        EXPECT_EQ(user.Played(), firstStart ? 1u : 0u) << "the station is asked for until it is stored";
        if (firstStart) {
            // On a first start: the recording box, then the box saying what to do next.
            ASSERT_EQ(boxes.Captions.size(), 2) << boxes.Texts.join('|').toStdString();
            EXPECT_EQ(boxes.Captions[0], "Recording will not be supported!");
            EXPECT_TRUE(boxes.Texts[0].startsWith(
                "Unable to retrieve the capabilities of the waveform-audio input device.\nError: "))
                << boxes.Texts[0].toStdString();
        } else {
            // The recording problem was already shown, so only the next-step box remains and the
            // problem goes to the log.
            ASSERT_EQ(boxes.Captions.size(), 1) << boxes.Texts.join('|').toStdString();
            EXPECT_TRUE(processLog.Lines().join('\n').contains("Recording will not be supported!"))
                << "a problem already shown goes to the process log";
        }
        EXPECT_EQ(boxes.Texts.last(), noSatellites) << "what to do next, once";
        EXPECT_EQ(ReadRegistryString("APT\\Station", "Name"), "Harbour") << "stored when taken";
        form.close();
    }
}

// The box of a start without a sound input says which device was tried, and
// how to choose another: ALSA's default (here defined as a card that is not
// there) or the device named by ORVANTA_ALSA_DEVICE.
TEST(MainForm, TheRecordingBoxNamesTheSoundDeviceTriedAndHowToChooseAnother)
{
    struct Case {
        const char* named;  // ORVANTA_ALSA_DEVICE, "" for none
        QString device;
    };
    const Case cases[] = {
        {"", "Sound device tried: \"default\" (ALSA's default device)."},
        {"no_such_capture_device", "Sound device tried: \"no_such_capture_device\" (named by ORVANTA_ALSA_DEVICE)."},
    };
    // The user's ALSA configuration redirects the default PCM to hardware card 31.
    QFile rc(QDir::home().filePath(".asoundrc"));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rc.write("pcm.!default {\n  type hw\n  card 31\n}\n");
    rc.close();
    // Frees ALSA's cached global configuration so the file written above is read on the next open;
    // the same call at the end drops it again after removal.
    snd_config_update_free_global();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        qputenv("ORVANTA_ALSA_DEVICE", c.named);
        // Clearing this key makes the recording box show again for each case.
        WriteRegistryString("APT", "SoundInputProblemShown", QString());
        ModalCatcher boxes;
        TMainForm form;
        form.ShutdownPause = [](int) {};
        form.show();
        ModalSteps user;
        user.Then<TStationDlg>([](TStationDlg& dialog) {
            dialog.StatName->setText("Harbour");
            dialog.accept();
        });
        form.StartupGuide();
        const qsizetype box = boxes.Captions.indexOf("Recording will not be supported!");
        ASSERT_GE(box, 0) << boxes.Captions.join('|').toStdString();
        const QStringList lines = boxes.Texts[box].split('\n');
        ASSERT_GE(lines.size(), 3) << boxes.Texts[box].toStdString();
        // The device line is second to last; the last line says how to choose another.
        EXPECT_EQ(lines[lines.size() - 2], c.device);
        EXPECT_EQ(lines.last(), "Set the environment variable ORVANTA_ALSA_DEVICE to choose another (for example "
                                "plughw:1).");
        form.close();
    }
    QFile::remove(rc.fileName());
    snd_config_update_free_global();
}
