// Orvanta: a receiving station for the APT images of the NOAA weather satellites.
#include "imaging/ui/LUTDlg.h"
#include "imaging/ui/LUTEdDlg.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "platform/SingleInstance.h"
#include "platform/StartDecision.h"
#include "publishing/ui/LogDlg.h"
#include "shell/ui/Application.h"
#include "shell/ui/LogForm.h"
#include "shell/ui/MainForm.h"
#include "tracking/ui/TimeDlg.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <clocale>
#include <memory>

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // Qt has set the process locale from the environment; numbers in files
    // and protocols are always written with a point.
    std::setlocale(LC_NUMERIC, "C");
    app.setApplicationName("Orvanta");

    // One copy a user: a second start hands the first copy the word to come
    // to the front and ends without a window. The word is answered from the
    // moment the name is held, also while the main window is being made (a
    // box there runs an event loop): the window comes to the front once it
    // is up. A copy that is closing does not take it: the start waits for
    // the name, and gives the word to whichever copy takes it meanwhile.
    TSingleInstance instance("APTInstance");
    TMainForm* mainWindow = nullptr;  // once made
    bool frontWhenShown = false;
    instance.OnMessage = [&](const QString& message) {
        if (message != "OneAPTInstance" || (mainWindow && (mainWindow->StateFlags & msClosing)))
            return false;
        if (mainWindow) {
            mainWindow->BringToFront();
        } else {
            frontWhenShown = true;
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->raise();
                box->activateWindow();
            }
        }
        return true;
    };
    std::unique_ptr<QMessageBox> waitNotice;
    const TStartHooks hooks{
        [&] {
            waitNotice = std::make_unique<QMessageBox>(
                QMessageBox::Information, "Orvanta",
                "Orvanta is closing. This start waits for it to end, then opens its window.",
                QMessageBox::NoButton);
            waitNotice->setModal(false);
            waitNotice->show();
        },
        [](int ms) {
            QEventLoop loop;
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec();
        }};
    const TStartDecision start = DecideStart(instance, "OneAPTInstance", TStartBounds{}, hooks);
    waitNotice.reset();
    if (start == TStartDecision::HandedOver)
        return 0;
    if (start == TStartDecision::Refuse) {
        QMessageBox::warning(nullptr, "Orvanta", "Orvanta is still closing. Start it again once its window has gone.");
        return 1;
    }

    const QString installError = programfolder::InstallShippedFiles(programfolder::ShippedFilesFolder());
    const QString registryError = TRegistryStore::Instance().LoadError();

    TMainForm mainForm;
    mainWindow = &mainForm;
    mainForm.OnClosing = [&instance] { instance.StopListening(); };
    TLogForm logForm(&mainForm);
    TLUTDlg lutDlg(&mainForm);
    TLUTEdDlg lutEdDlg(&mainForm);
    TLogDlg logDlg(&mainForm);
    TTimeDlg timeDlg(&mainForm);
    mainForm.show();
    if (frontWhenShown)
        mainForm.BringToFront();
    if (start == TStartDecision::RunUnchecked)
        logForm.AddEntry("Single instance check unavailable", {instance.ErrorText()});
    if (!registryError.isEmpty())
        mainForm.ShowError(registryError, "Settings file damaged");
    if (!installError.isEmpty())
        mainForm.ShowError(installError, "Program files incomplete");
    // Once the window is up: why recording is off, the station a new user
    // sets first, and where element sets come from.
    QTimer::singleShot(0, &mainForm, &TMainForm::StartupGuide);
    return app.exec();
}
