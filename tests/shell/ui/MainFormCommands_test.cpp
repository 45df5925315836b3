// The main window's own commands: the modal pattern, the ground station, the
// daily log and its style sheet, the mixer and the web pages, and the close
// path from File and from the tray.
#include "imaging/ui/LUTDlg.h"
#include "imaging/ui/MDIChild.h"
#include "imaging/ui/ModulateDlg.h"
#include "orbit/Sat.h"
#include "orbit/ui/StationDlg.h"
#include "publishing/StyleSheet.h"
#include "shell/RegistryHelpers.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/RecordDlg.h"
#include "support/ModalCatcher.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

namespace {

// Builds a shown main window for these tests: no sound card, no box waiting for an answer and no
// shutdown delays.
std::unique_ptr<TMainForm> MakeMainForm()
{
    // A capture device name that cannot exist, so construction never opens real audio.
    qputenv("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
    // Catches the box that construction raises about the missing device; it lives only until the
    // form is built.
    ModalCatcher boxes;
    auto form = std::make_unique<TMainForm>();
    // Makes every shutdown pause instant; tests that check the pauses put their own recorder here.
    form->ShutdownPause = [](int) {};
    form->show();
    return form;
}

// Runs answer on the first modal dialog of type T that comes up.
template <typename T>
void WhenModal(const std::function<void(T*)>& answer)
{
    // Must be set up before the call that opens the dialog, because that call blocks inside the
    // dialog's own event loop, where this 10 ms timer keeps firing; the timer deletes itself once
    // it has answered.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        // A modal widget of another type is passed over, and polling goes on until one of type T
        // is active.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before answer runs, so a dialog that answer itself opens is not answered a
            // second time.
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

// Processes events in slices of up to 50 ms until done holds or ms milliseconds have passed; the
// result is a fresh check, so a condition met during the last slice still counts.
bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // An unreadable file gives the text "<missing>", so a comparison with an empty expected value
    // fails rather than passes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Programs on PATH that write their arguments into <name>.args beside them.
struct RecordingPrograms {
    explicit RecordingPrograms(const QStringList& names) : oldPath(qgetenv("PATH"))
    {
        for (const QString& name : names) {
            QFile script(dir.filePath(name));
            script.open(QIODevice::WriteOnly);
            script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                             .arg(dir.filePath(name + ".args"))
                             .toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The script folder goes first on PATH, so these scripts shadow the real programs until
        // the destructor restores the old PATH.
        qputenv("PATH", dir.path().toUtf8() + ":" + oldPath);
    }
    ~RecordingPrograms() { qputenv("PATH", oldPath); }
    // The arguments the program was run with, one a line; waits for the run.
    QString Arguments(const QString& name)
    {
        const QString path = dir.filePath(name + ".args");
        // Waits up to 10 s for the run; if it never happens the result is "<missing>".
        PumpUntil([&] { return QFile::exists(path); }, 10000);
        return QString::fromUtf8(ReadAll(path));
    }
    QTemporaryDir dir;
    QByteArray oldPath;
};

}  // namespace

TEST(MainFormCommands, AnOpenDialogIsOnlyRaisedAndActiveWindowComesBack)
{
    auto form = MakeMainForm();
    QDialog dialog(form.get());
    // RaiseOpenDialog only raises a dialog that is already visible, and returns false for one that
    // is not.
    EXPECT_FALSE(form->RaiseOpenDialog(&dialog)) << "a closed dialog is run, not raised";
    WhenModal<QDialog>([&](QDialog* shown) {
        // While the dialog runs, ActiveWindow points at it rather than at the main form.
        EXPECT_EQ(form->ActiveWindow, shown) << "the tray brings the running dialog up";
        EXPECT_TRUE(form->RaiseOpenDialog(shown));
        shown->accept();
    });
    // Blocks in the dialog's loop; the answer registered above accepts it from there, and
    // ActiveWindow returns to the form afterwards.
    EXPECT_EQ(form->ShowDialogModal(&dialog), QDialog::Accepted);
    EXPECT_EQ(form->ActiveWindow, form.get());
}

TEST(MainFormCommands, TheGroundStationIsTakenOnOkAndRefusedDuringARecording)
{
    auto form = MakeMainForm();
    form->Station.Name = "Home";
    form->Station.Latitude = 52.5;
    // Made before the first OK, so it also collects the box raised by the tracker restart that OK
    // causes.
    ModalCatcher boxes;
    WhenModal<TStationDlg>([](TStationDlg* dialog) {
        EXPECT_EQ(dialog->StatName->text(), "Home");
        dialog->StatName->setText("Harbour");
        dialog->Alt->setText("12.5");
        dialog->Lat->setText("10");
        dialog->accept();
    });
    // Runs the station dialog modally; the answer above edits the name, altitude and latitude and
    // accepts.
    form->Groundstation1->trigger();
    EXPECT_EQ(form->Station.Name, "Harbour");
    EXPECT_DOUBLE_EQ(form->Station.Altitude, 12.5);
    EXPECT_DOUBLE_EQ(form->Station.Latitude, 10);
    EXPECT_EQ(form->ActiveWindow, form.get());

    WhenModal<TStationDlg>([](TStationDlg* dialog) {
        dialog->StatName->setText("Elsewhere");
        dialog->reject();
    });
    form->Groundstation1->trigger();
    EXPECT_EQ(form->Station.Name, "Harbour") << "Cancel changes nothing";

    // With a recording under way the command refuses at once: the dialog is never shown and one
    // refusal box is added.
    form->StateFlags |= msRecording;
    form->Groundstation1->trigger();
    // One restart of the tracker after OK, which finds no satellite; then the refusal.
    EXPECT_EQ(boxes.Texts, QStringList({"No satellites loaded. Select from the menu Satellite->Keplerian elements... "
                                        "to download!",
                                        "Core can not be changed during a record."}));
    EXPECT_FALSE(form->StationDlg->isVisible());
    form->StateFlags &= ~msRecording;
}

TEST(MainFormCommands, AnImpossibleStationIsRefusedAndTheStoredOneKept)
{
    auto form = MakeMainForm();
    form->Station.Name = "Home";
    form->Station.Latitude = 52.5;
    form->Station.Longitude = -13.4;
    form->Station.Altitude = 34;
    form->StationKnown = true;
    // Writes the station to the registry, so the strings kept below are what an invalid entry must
    // leave unchanged.
    form->PersistStation(false);
    const QString storedLatitude = ReadRegistryString("APT\\Station", "Latitude");
    const QString storedLongitude = ReadRegistryString("APT\\Station", "Longitude");
    ASSERT_FALSE(storedLatitude.isEmpty());

    struct Case { const char* field; const char* text; };
    // An out-of-range latitude, a longitude that is no number, and an altitude of 40000, one per
    // round.
    const Case cases[] = {{"Latitude", "95"}, {"Longitude", "abc"}, {"Altitude", "40000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ModalCatcher boxes;
        bool stayedOpen = false;
        WhenModal<TStationDlg>([&](TStationDlg* dialog) {
            QLineEdit* edit = QString(c.field) == "Latitude"    ? dialog->Lat
                              : QString(c.field) == "Longitude" ? dialog->Lon
                                                                : dialog->Alt;
            edit->setText(c.text);
            // OK with an invalid field keeps the dialog open, so reject is still needed for the
            // trigger to return.
            dialog->OKBtn->click();
            stayedOpen = dialog->isVisible();
            dialog->reject();
        });
        form->Groundstation1->trigger();
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join('|').toStdString();
        // The box starts with the field name, a colon and the rejected text in quotes, for
        // example: Latitude: "95".
        EXPECT_TRUE(boxes.Texts[0].startsWith(QString(c.field) + ": \"" + c.text + "\""))
            << boxes.Texts[0].toStdString();
        EXPECT_EQ(form->Station.Name, "Home");
        EXPECT_DOUBLE_EQ(form->Station.Latitude, 52.5);
        EXPECT_DOUBLE_EQ(form->Station.Longitude, -13.4);
        EXPECT_DOUBLE_EQ(form->Station.Altitude, 34);
        EXPECT_EQ(ReadRegistryString("APT\\Station", "Latitude"), storedLatitude);
        EXPECT_EQ(ReadRegistryString("APT\\Station", "Longitude"), storedLongitude);
    }
}

TEST(MainFormCommands, TheLocalDailyLogMustExist)
{
    auto form = MakeMainForm();
    RecordingPrograms programs({"xdg-open"});
    {
        ModalCatcher boxes;
        // Before the page exists, the menu item shows one box and opens nothing.
        form->Showlogonlocaldisk1->trigger();
        EXPECT_EQ(boxes.Texts, QStringList{"No log exists, yet!"});
        EXPECT_EQ(boxes.Captions, QStringList{"No Log found"});
    }
    const QString page = form->Folders().GetLogDir() + "/daily/index.html";
    ASSERT_TRUE(QDir().mkpath(form->Folders().GetLogDir() + "/daily"));
    // An empty file is enough: the command checks only that the page exists.
    QFile(page).open(QIODevice::WriteOnly);
    ModalCatcher boxes;
    // The tray item opens the same page through xdg-open, without a box.
    form->DailyLog2->trigger();  // the tray's item for the same page
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
    EXPECT_TRUE(programs.Arguments("xdg-open").contains("daily/index.html"))
        << programs.Arguments("xdg-open").toStdString();
}

TEST(MainFormCommands, MixerAndWebPagesRunTheirPrograms)
{
    auto form = MakeMainForm();
    RecordingPrograms programs({"pavucontrol", "xdg-open"});
    qunsetenv("ORVANTA_MIXER");
    ModalCatcher boxes;
    struct Case {
        QAction* item;
        const char* program;
        QString arguments;
        // The default server log address, replaced in the last two cases.
        const char* logUrl = "http://log.example.org";
    };
    const Case cases[] = {
        {form->Mixer1, "pavucontrol", "\n"},
        {form->RecordingControl1, "pavucontrol", "--tab=4\n"},
        {form->Showlogonserver2, "xdg-open", "http://log.example.org/daily/\n"},
        {form->Showlogonserver2, "xdg-open", "http://log.example.org/daily/\n", "http://log.example.org/"},
        {form->Showlogonserver2, "xdg-open", "http://log.example.org/logs/daily/\n", "http://log.example.org/logs///"},
    };
    for (const Case& c : cases) {
        form->Settings->LogURL = c.logUrl;
        // The old record is removed so Arguments waits for this run and not a previous one.
        QFile::remove(programs.dir.filePath(QString(c.program) + ".args"));
        c.item->trigger();
        EXPECT_EQ(programs.Arguments(c.program), c.arguments) << c.item->objectName().toStdString() << " " << c.logUrl;
    }
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
}

TEST(MainFormCommands, TheDefaultStyleSheetIsWrittenWholeOrNotAtAll)
{
    auto form = MakeMainForm();
    const QString daily = form->Folders().GetLogDir() + "/daily";
    const QString css = daily + "/index.css";
    QDir(daily).removeRecursively();
    {
        // A file where the folder belongs: the folder cannot be made.
        QFile blocker(daily);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ModalCatcher boxes;
        form->MakeadefaultCSS1->trigger();
        EXPECT_EQ(boxes.Captions, QStringList{"Error: Failed to create file!"});
        EXPECT_TRUE(boxes.Texts.value(0).startsWith(css));
        // The second line of the box text, after the file path, holds the reason.
        EXPECT_GT(boxes.Texts.value(0).split('\n').value(1).size(), 0) << "with the reason";
        ASSERT_TRUE(QFile::remove(daily));
    }
    {
        // Before the first daily log the folder is made, as the log writer does.
        ModalCatcher boxes;
        // Now the daily folder is missing, and the command creates it before writing the sheet.
        form->MakeadefaultCSS1->trigger();
        EXPECT_EQ(boxes.Captions, QStringList{"CSS Created"});
        EXPECT_EQ(boxes.Texts, QStringList{css});
        EXPECT_EQ(ReadAll(css), DefaultStyleSheetText());
    }
    QFile old(css);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("body { color: red; }\n");
    old.close();
    {
        // Answers the overwrite question with No, so the user's sheet stays.
        ModalCatcher no(QMessageBox::No);
        form->MakeadefaultCSS1->trigger();
        EXPECT_EQ(no.Captions, QStringList{"Confirm: overwrite ?"});
        EXPECT_EQ(ReadAll(css), "body { color: red; }\n");
    }
    {
        // A write that fails part way (here: the file size limit) keeps the
        // old sheet and says so.
        ModalCatcher yes(QMessageBox::Yes);
        // Lowers the file size soft limit to 64 bytes, which the default sheet must exceed, and
        // ignores SIGXFSZ so that going over the limit makes the write fail rather than ending the
        // process.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
        form->MakeadefaultCSS1->trigger();
        // Restored right after the command, before any expectation, so a failed check cannot leave
        // the limit in place.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(yes.Captions, QStringList({"Confirm: overwrite ?", "Error: Failed to create file!"}));
        EXPECT_FALSE(yes.Texts.value(1).contains(".tmp")) << "the user's file is named, not the temporary one: "
                                                           << yes.Texts.value(1).toStdString();
        EXPECT_EQ(ReadAll(css), "body { color: red; }\n");
        // The temporary file from the failed write is gone; only the old sheet remains.
        EXPECT_EQ(QDir(daily).entryList(QDir::Files), QStringList{"index.css"}) << "no half-written file is left";
    }
    {
        ModalCatcher yes(QMessageBox::Yes);
        form->MakeadefaultCSS1->trigger();
        EXPECT_EQ(yes.Captions, QStringList({"Confirm: overwrite ?", "CSS Created"}));
        EXPECT_EQ(ReadAll(css), DefaultStyleSheetText());
    }
}

TEST(MainFormCommands, FileExitAndTrayExitTakeTheCloseBoxPath)
{
    // The File menu's exit and the tray's exit, each on a fresh form.
    for (const char* name : {"FileExit1", "Exit1"}) {
        SCOPED_TRACE(name);
        auto form = MakeMainForm();
        // Two satellites so the shutdown frees them, and the order in which they are freed can be
        // seen.
        for (const char* sat : {"A", "B"}) {
            auto* s = new TSat;
            std::snprintf(s->Name, sizeof s->Name, "%s", sat);
            form->SatelliteList.Add(s);
        }
        std::vector<int> pauses;
        form->ShutdownPause = [&](int ms) { pauses.push_back(ms); };
        form->findChild<QAction*>(name)->trigger();
        const QStringList expected = {"Saving window attributes", "Deleting about", "Terminating the tracker",
                                      "Saving station info", "Saving settings", "Terminating the clock",
                                      "Freeing satellite B", "Freeing satellite A", "Destroying the magnifier",
                                      "Unhooking MainWindow MessageHandler", "Destroying the map",
                                      "Destroying the RIG", "Destroying the Swath Viewer", "Thank you!"};
        EXPECT_EQ(form->ShutdownStepsShown, expected);
        EXPECT_TRUE(form->StateFlags & msShutdownDone);
        EXPECT_FALSE(form->isVisible());
        // One pause per shown step: 100 ms in general, 10 ms for each freed satellite (positions 8
        // and 9), and 1000 ms for "Thank you!".
        EXPECT_EQ(pauses, std::vector<int>({100, 100, 100, 100, 100, 100, 100, 10, 10, 100, 100, 100, 100, 1000}));
    }
}

TEST(MainFormCommands, TrayExitShowsAWaitingDialogFirst)
{
    auto form = MakeMainForm();
    QDialog dialog(form.get());
    WhenModal<QDialog>([&](QDialog* shown) {
        // Minimizing clears msShown, so the effect of the tray exit can be seen.
        form->showMinimized();
        EXPECT_FALSE(form->StateFlags & msShown);
        // With a modal dialog running, the tray exit only brings the program back up: it sets
        // msShown and un-minimizes instead of closing.
        form->Exit1->trigger();
        EXPECT_FALSE(form->StateFlags & msShutdownDone) << "the program is shown, not closed";
        EXPECT_TRUE(form->StateFlags & msShown);
        EXPECT_FALSE(form->isMinimized());
        shown->reject();
    });
    // Returns only once the answer rejects the dialog; the exit must not have started closing.
    form->ShowDialogModal(&dialog);
    EXPECT_FALSE(form->StateFlags & msClosing);
}

TEST(MainFormCommands, MinimisingHidesOnlyWithMinimizeToTray)
{
    for (const int winModes : {0, 1}) {
        SCOPED_TRACE(winModes);
        auto form = MakeMainForm();
        // With 1 the minimized window is also hidden and lives only in the tray; with 0 it stays
        // minimized.
        form->Settings->WinModes = winModes;
        form->Show1->trigger();  // "Hide"
        EXPECT_TRUE(form->isMinimized());
        EXPECT_FALSE(form->StateFlags & msShown);
        // Whether it is hidden is checked only after pending events have run.
        QApplication::processEvents();
        EXPECT_EQ(form->isHidden(), winModes == 1) << "hidden: lives only in the tray";
        form->Show1->trigger();  // "Show"
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->isMinimized());
        EXPECT_TRUE(form->StateFlags & msShown);
    }
}

TEST(MainFormCommands, TheActiveImageWindowIsActiveAgainAfterADialog)
{
    auto form = MakeMainForm();
    TLUTDlg lutDialog(form.get());
    // A picture, then three decoded passes: the first of those is the first
    // window with a pass image, the last the one the user works on.
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString path = testenv::ProgramDir() + "picture.png";
    ASSERT_TRUE(picture.save(path));
    // An ordinary picture window first, then three decoded passes.
    QList<TMDIChild*> children{form->CreateMDIChild(path, 0)};
    for (int i = 0; i < 3; ++i) {
        TMDIChild* child = form->CreateMDIChild(QString(), 0x10);
        ASSERT_TRUE(child);
        // Four lines marked as a complete decoded audio file, enough for ShowView to draw the
        // pass.
        child->APT->AllocLines(4);
        child->APT->Flags = aptComplete | aptAudioFile;
        ASSERT_TRUE(child->ShowView(ivNormal, 0));
        children << child;
    }
    ASSERT_TRUE(children[0] && children[3]->IsEditable());
    QMdiArea* area = form->MDIArea();
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Color lookup tables...", [&] {
             WhenModal<TLUTDlg>([](TLUTDlg* dialog) { dialog->reject(); });
             form->ColorLookupTables1->trigger();
         }},
        {"Modulate...", [&] {
             WhenModal<TModulateDlg>([](TModulateDlg* dialog) { dialog->reject(); });
             children[3]->Modulateandgammacorrect1Click();
         }},
        {"General settings...", [&] {
             WhenModal<TRecordDlg>([](TRecordDlg* dialog) { dialog->reject(); });
             form->Recordingandlogging1->trigger();
         }},
    };
    for (const Case& c : cases) {
        // Makes the last pass the active window before each dialog, checked through
        // FindMDIChild(0).
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(children[3]->parentWidget()));
        QApplication::processEvents();
        ASSERT_EQ(children.indexOf(form->FindMDIChild(0)), 3);
        // Two rounds, so the second dialog also finds the same window active after the first one.
        for (int round = 0; round < 2; ++round) {
            c.open();
            QApplication::processEvents();
            EXPECT_EQ(children.indexOf(form->FindMDIChild(0)), 3) << c.name << ", round " << round;
        }
    }
    form->close();
}

TEST(MainFormCommands, AMixerThatIsNotInstalledIsNamedOnceWithItsReason)
{
    auto form = MakeMainForm();
    qunsetenv("ORVANTA_MIXER");
    QTemporaryDir empty;
    const QByteArray oldPath = qgetenv("PATH");
    // An empty folder as the only PATH entry, so pavucontrol cannot be found; PATH is restored
    // right after the trigger.
    qputenv("PATH", empty.path().toUtf8());
    ModalCatcher boxes;
    form->Mixer1->trigger();
    qputenv("PATH", oldPath);
    // The box names the program once, then the reason on its own lines.
    EXPECT_EQ(boxes.Texts, QStringList{"Failed to execute pavucontrol !\nReason:\nThe specified file was not found."});
}

// Mixers that cannot do what was asked: one that is no program the system
// can run, and ones that end at once with an error, with or without saying why.
TEST(MainFormCommands, AMixerThatFailsToStartOrEndsAtOnceWithAnErrorSaysWhy)
{
    auto form = MakeMainForm();
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray script;
        QAction* item;
        QString text;  // %1: the mixer
    };
    const Case cases[] = {
        {"not-a-program", "\x7f""ELF but nothing more\n", form->Mixer1,
         "Failed to execute %1 !\nReason:\nExec format error"},
        {"no-sound-server", "#!/bin/sh\necho 'Gtk-WARNING: cannot open display' >&2\necho >&2\n"
                            "echo 'Connection to the sound server failed' >&2\nexit 1\n",
         form->Mixer1, "%1 ended with an error.\nReason:\nGtk-WARNING: cannot open display\n"
                       "Connection to the sound server failed"},
        {"no-tabs", "#!/bin/sh\ncase \"$1\" in --tab=*) echo \"Unknown option $1\" >&2; exit 2;; esac\n",
         form->RecordingControl1, "%1 ended with an error.\nReason:\nUnknown option --tab=4"},
        {"silent", "#!/bin/sh\nexit 3\n", form->Mixer1, "%1 ended with an error.\nReason:\nIt ended with exit code 3."},
        {"killed", "#!/bin/sh\nkill -TERM $$\n", form->Mixer1,
         "%1 ended with an error.\nReason:\nIt was ended by signal 15 (Terminated)."},
    };
    for (const Case& c : cases) {
        const QString mixer = dir.filePath(c.name);
        QFile file(mixer);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // ORVANTA_MIXER points the mixer commands at the script under test instead of pavucontrol.
        qputenv("ORVANTA_MIXER", mixer.toUtf8());
        ModalCatcher boxes;
        c.item->trigger();
        // The error box comes only once the process has ended, so the test waits up to 20 s for
        // it.
        PumpUntil([&] { return !boxes.Texts.isEmpty(); }, 20000);
        EXPECT_EQ(boxes.Texts.join('|').toStdString(), c.text.arg(mixer).toStdString()) << c.name;
        EXPECT_EQ(boxes.Captions, QStringList{"Shell Execute Error"}) << c.name;
    }
    qunsetenv("ORVANTA_MIXER");
}

// The temporary folder is not the mixer's business: with none that can hold
// a file, a mixer still starts, and one that fails still says why.
TEST(MainFormCommands, AMixerStartsAndSaysWhyItFailedWithoutATemporaryFolder)
{
    auto form = MakeMainForm();
    QTemporaryDir dir;
    QFile plainFile(dir.filePath("a-file"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    auto writeMixer = [&](const QString& name, const QByteArray& script) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file.fileName();
    };
    const QString marker = dir.filePath("started");
    const QByteArray quotedMarker = "'" + marker.toUtf8() + "'";
    const QString starts = writeMixer("starts", "#!/bin/sh\necho \"$@\" > " + quotedMarker + ".part && mv " +
                                                    quotedMarker + ".part " + quotedMarker + "\n");
    const QString fails = writeMixer("fails", "#!/bin/sh\necho 'Connection to the sound server failed' >&2\nexit 1\n");
    // QDir::tempPath() reads TMPDIR at each call: it is put back however the test ends.
    struct TmpDirRestore {
        // Captured when restore is built, before any round changes TMDIR, so the destructor puts
        // back the state the test found.
        bool had = qEnvironmentVariableIsSet("TMPDIR");
        QByteArray old = qgetenv("TMPDIR");
        ~TmpDirRestore()
        {
            if (had)
                qputenv("TMPDIR", old);
            else
                qunsetenv("TMPDIR");
        }
    } restore;
    struct Case {
        const char* name;
        QString tmpDir;
    };
    const Case cases[] = {
        {"a file", plainFile.fileName()},
        // Qt then names no temporary folder at all, so a file would go to
        // "/": refused to any user but root.
        {"a missing folder", dir.filePath("no-such-folder")},
    };
    for (const Case& c : cases) {
        QFile::remove(marker);
        // TMPDIR points at a file in one round and at a missing folder in the other.
        qputenv("TMPDIR", c.tmpDir.toUtf8());
        {
            qputenv("ORVANTA_MIXER", starts.toUtf8());
            ModalCatcher boxes;
            form->RecordingControl1->trigger();
            // The marker appears only when the mixer really ran; its contents show it got --tab=4.
            EXPECT_TRUE(PumpUntil([&] { return QFile::exists(marker); }, 20000)) << c.name;
            EXPECT_EQ(ReadAll(marker), "--tab=4\n") << c.name;
            // Waits a fixed 300 ms so that a late error box would still be caught.
            PumpUntil([] { return false; }, 300);
            EXPECT_EQ(boxes.Texts, QStringList()) << c.name;
        }
        {
            qputenv("ORVANTA_MIXER", fails.toUtf8());
            ModalCatcher boxes;
            form->Mixer1->trigger();
            PumpUntil([&] { return !boxes.Texts.isEmpty(); }, 20000);
            EXPECT_EQ(boxes.Texts.join('|').toStdString(),
                      QString("%1 ended with an error.\nReason:\nConnection to the sound server failed")
                          .arg(fails)
                          .toStdString())
                << c.name;
        }
    }
    qunsetenv("ORVANTA_MIXER");
}

TEST(MainFormCommands, ANewUsersLogOnTheServerNeedsItsAddressFirst)
{
    auto form = MakeMainForm();
    RecordingPrograms programs({"xdg-open"});
    ModalCatcher boxes;
    form->Showlogonserver2->trigger();
    // With no log URL set, the command explains where to set it instead of opening a bare
    // "/daily/" page.
    EXPECT_EQ(boxes.Captions, QStringList{"No log URL"});
    EXPECT_EQ(boxes.Texts, QStringList{"The address of the log on the server is not set.\nSet it in Settings > "
                                       "General settings..., page \"General\", tab \"FTP-Server\", field \"URL:\"."});
    // Waits a fixed 300 ms so that a late launch of xdg-open would leave its record.
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(QFile::exists(programs.dir.filePath("xdg-open.args"))) << "no \"/daily/\" is opened";
}

TEST(MainFormCommands, HelpOpensNoPageOfAHostThatIsNotReal)
{
    auto form = MakeMainForm();
    RecordingPrograms programs({"xdg-open"});
    ModalCatcher boxes;
    form->Homepage1->trigger();
    form->Community1->trigger();
    // Each help item shows an information box, and no browser is run.
    EXPECT_EQ(boxes.Captions, QStringList({"Home page", "Community"}));
    EXPECT_EQ(boxes.Texts, QStringList({"Orvanta has no home page on the internet yet.",
                                        "Orvanta has no community page on the internet yet."}));
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(QFile::exists(programs.dir.filePath("xdg-open.args"))) << "no browser is started";
}
