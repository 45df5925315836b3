// The R2FX setup dialog and its hand-over with the R2FX window: requests
// queued to the polling thread in thread mode, the receiver driven directly
// without one, and what the window's memory lines take afterwards.
#include "R2FXBench.h"

#include "radio/R2FXMemory.h"
#include "radio/Rig.h"
#include "radio/ui/R2FXDlg.h"
#include "shell/ui/UDEdit.h"
#include "support/ModalCatcher.h"
#include "support/ModalSteps.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <clocale>
#include <gtest/gtest.h>

using namespace r2fxtest;

namespace {

// The dialog is created with the window passed to its constructor, and no pointer to it is kept
// here. The tests reach it only through the steps that run while SetupR2FXBtnClick has it open.
struct SetupBench : R2FXWindowBench {
    SetupBench() { new TR2FXDlg(&form); }
    // Each memory listing is requested with an 'M' byte, so counting 'M' in everything the far end
    // has received gives the number of reads. Connect makes the first read, so the count is 1 when
    // nothing re-reads the memory and 2 when the window reads it again.
    int MemoryReads() { return bench.far.Line().Received().count('M'); }
    // The lines the receiver lists now.
    QString ReceiverLine(int channel) { return R2FXChannelLine(channel, bench.far.MemoryMHz(channel)); }
};

// Applies channel 2 at 137.1 MHz and waits for the thread's answer.
QStringList ApplyChannel2(TR2FXDlg& d)
{
    // The first text is taken right after the click, while the request still waits for the polling
    // thread. The second is taken once the thread has answered.
    QStringList shown;
    d.r2fx_ch2->SetValue(137.1);
    d.r2fx_ch2_btn->click();
    shown << d.ErrLabel->text();
    // The click returns before the request is carried out, so the label is polled until the
    // "Please wait..." text is replaced.
    WaitFor([&] { return !d.ErrLabel->text().endsWith("Please wait..."); });
    shown << d.ErrLabel->text();
    return shown;
}

}  // namespace

TEST(R2FXDlg, ThreadModeProgramsThroughThePollingThread)
{
    // Under a German locale a plain number conversion would write a comma. The expected texts
    // below hold a point, so they prove that the dialog and the window format in the C locale.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        SKIP_MISSING("no de_DE.UTF-8 locale");
    SetupBench w;
    ASSERT_TRUE(w.Connect());
    // Kept so the test can check afterwards that closing the dialog did not replace the thread.
    TR2FXThread* thread = w.form.PollThread;
    QStringList shown;
    bool loadEnabled = true;
    ModalSteps steps;
    // Registered before the click because SetupR2FXBtnClick returns only after these steps have
    // closed the dialog.
    steps.Then<TR2FXDlg>([&](TR2FXDlg& d) {
        // Read before any request is made, so it reflects the dialog as opened in thread mode.
        loadEnabled = d.LoadR2FXBtn->isEnabled();
        shown = ApplyChannel2(d);
        d.r2fx_ch3->SetValue(138.0);  // changed, never applied
        d.r2fx_threshold->setValue(5);
        d.r2fx_thresholdbtn->click();
        shown << d.ErrLabel->text();
        WaitFor([&] { return !d.ErrLabel->text().endsWith("Please wait..."); });
        shown << d.ErrLabel->text();
        d.accept();
    });
    w.form.SetupR2FXBtnClick();
    // Restored as soon as the dialog is gone, so the comparisons run in the C locale while the
    // texts compared were produced under de_DE.
    std::setlocale(LC_ALL, "C");

    EXPECT_FALSE(loadEnabled) << "the thread reads the memory in thread mode";
    EXPECT_EQ(shown, (QStringList{"Program channel 2 to 137.100 MHz.\nPlease wait...", "... Success ...",
                                  "Program threshold value to 5.\nPlease wait...", "... Success ..."}));
    EXPECT_EQ(w.form.PollThread, thread) << "no reconnection";
    EXPECT_FALSE(thread->HasFlags(rfSetupMode));
    EXPECT_EQ(w.form.MemoryLines[1], "CH2:137.100MHz");
    EXPECT_EQ(w.form.ch_2_btn->toolTip(), "CH2:137.100MHz");
    // Index 2 is channel 3, since MemoryLines[1] holds CH2. The line must still equal what the
    // receiver lists, even though the dialog's edit was changed to 138.0.
    EXPECT_EQ(w.form.MemoryLines[2], w.ReceiverLine(3)) << "an edit never applied is not taken as programmed";
    // The last of the eight lines holds the threshold padded to three digits, so 5 shows as 005.
    EXPECT_EQ(w.form.MemoryLines[7], "Scan thr:005");
    EXPECT_EQ(w.bench.far.Threshold(), 5);
    // The window updates its lines from what was programmed, without asking the receiver for its
    // memory again.
    EXPECT_EQ(w.MemoryReads(), 1);
    EXPECT_TRUE(WaitFor([&] { return w.form.CurrentChannel == 2; })) << "the lamps are redrawn";
}

TEST(R2FXDlg, ARequestStillQueuedAtClosingIsCarriedOut)
{
    SetupBench w;
    ASSERT_TRUE(w.Connect());
    ModalSteps steps;
    steps.Then<TR2FXDlg>([&](TR2FXDlg& d) {
        d.r2fx_ch2->SetValue(137.1);
        d.r2fx_ch2_btn->click();
        // Accepting at once gives the thread no time to take the request first, so the closing
        // path must still carry it out.
        d.accept();  // before the thread took the request
    });
    w.form.SetupR2FXBtnClick();
    EXPECT_DOUBLE_EQ(w.bench.far.MemoryMHz(2), 137.1) << "not dropped by the return to normal mode";
    EXPECT_EQ(w.form.MemoryLines[1], "CH2:137.100MHz");
    EXPECT_EQ(w.MemoryReads(), 1);
}

TEST(R2FXDlg, ARequestNeverCarriedOutCountsAsAFailure)
{
    SetupBench w;
    ASSERT_TRUE(w.Connect());
    // With no wait allowed at closing, the queued request counts as never carried out.
    w.form.SetupRequestWaitMs = 0;
    ModalSteps steps;
    steps.Then<TR2FXDlg>([&](TR2FXDlg& d) {
        d.r2fx_ch2->SetValue(137.1);
        d.r2fx_ch2_btn->click();
        d.accept();
    });
    w.form.SetupR2FXBtnClick();
    EXPECT_EQ(w.MemoryReads(), 2) << "the memory is read again";
    // ReceiverLine builds the line from the simulator's present memory, so this holds whether or
    // not the request reached the receiver.
    EXPECT_EQ(w.form.MemoryLines[1], w.ReceiverLine(2)) << "the lines hold what the receiver holds";
    EXPECT_TRUE(w.form.IsPolling());
}

TEST(R2FXDlg, AFailedProgrammingReadsTheMemoryAgain)
{
    SetupBench w;
    ASSERT_TRUE(w.Connect());
    QStringList shown;
    ModalSteps steps;
    steps.Then<TR2FXDlg>([&](TR2FXDlg& d) {
        // With the reply cut to a bare "C", the programming fails and the dialog's label shows the
        // link's "Bad R2FX responce" text.
        w.bench.far.SetAnswer('C', "C");  // the digits then go unrecognised
        shown = ApplyChannel2(d);
        w.bench.far.SetAnswer('C', QByteArray());
        // A reading the old connection, in setup mode, never asks for.
        w.bench.far.SetSignal(37);
        d.accept();
    });
    // An empty list of captions afterwards shows that the failure appeared only in the dialog's
    // label, not in a message box.
    ModalCatcher boxes;
    w.form.SetupR2FXBtnClick();
    EXPECT_EQ(shown.value(1), "Bad R2FX responce" + w.bench.OnLine());
    EXPECT_EQ(w.MemoryReads(), 2) << "the memory is read again";
    EXPECT_EQ(w.form.MemoryLines[1], w.ReceiverLine(2)) << "the lines hold what the receiver holds";
    EXPECT_EQ(w.form.ch_2_btn->toolTip(), w.ReceiverLine(2));
    EXPECT_TRUE(boxes.Captions.isEmpty());

    // A new connection polls the receiver in normal mode: the signal is
    // asked for after the second memory read and shown on the window.
    ASSERT_TRUE(w.form.IsPolling());
    EXPECT_FALSE(w.form.PollThread->HasFlags(rfSetupMode | rfFailed));
    EXPECT_TRUE(WaitFor([&] { return w.form.signalLabel->text() == "37"; }))
        << "shown: \"" << w.form.signalLabel->text().toStdString() << '"';
    const QByteArray sent = w.bench.far.Line().Received();
    // 'R' is the signal request. Finding one after the last 'M' shows that the signal was asked
    // for after the second memory read.
    EXPECT_TRUE(sent.mid(sent.lastIndexOf('M')).contains('R')) << sent.toStdString();
}

TEST(R2FXDlg, ClosingWithoutAChangeKeepsTheLines)
{
    SetupBench w;
    ASSERT_TRUE(w.Connect());
    const QStringList lines = w.form.MemoryLines;
    TR2FXThread* thread = w.form.PollThread;
    bool setupMode = false;
    ModalSteps steps;
    steps.Then<TR2FXDlg>([&](TR2FXDlg& d) {
        // Sampled inside the dialog, because the flag is cleared again once it closes.
        setupMode = thread->HasFlags(rfSetupMode);
        // Changed and then rejected, so neither the lines nor the memory reads may change.
        d.r2fx_ch1->SetValue(139.0);
        d.reject();
    });
    w.form.SetupR2FXBtnClick();
    EXPECT_TRUE(setupMode);
    EXPECT_EQ(w.form.MemoryLines, lines);
    EXPECT_EQ(w.form.PollThread, thread);
    EXPECT_FALSE(thread->HasFlags(rfSetupMode)) << "back in normal mode";
    EXPECT_EQ(w.MemoryReads(), 1);
}

// No Connect is made, so there is no polling thread and the dialog has to talk to the receiver
// itself.
TEST(R2FXDlg, DirectModeWithoutAConnection)
{
    SetupBench w;
    // Set before the dialog opens, so the edit can only show 137.620 if the Load button read it
    // from the receiver.
    w.bench.far.SetMemory(2, 137.62);
    QString thresholdLabel, ch2, thresholdAfterRead;
    bool loadEnabled = false;
    bool direct = false;
    ModalSteps steps;
    steps.Then<TR2FXDlg>([&](TR2FXDlg& d) {
        // Before the load the threshold is unknown; after it the label shows the value the
        // receiver reported.
        thresholdLabel = d.r2fx_threshold_label->text();
        loadEnabled = d.LoadR2FXBtn->isEnabled();
        direct = d.Thread == nullptr;
        d.LoadR2FXBtn->click();
        ch2 = d.r2fx_ch2->Edit()->text();
        thresholdAfterRead = d.r2fx_threshold_label->text();
        d.r2fx_ch6->SetValue(135.0);
        d.r2fx_ch6_btn->click();
        d.reject();
    });
    ModalCatcher boxes;
    w.form.SetupR2FXBtnClick();
    EXPECT_EQ(thresholdLabel, "N/A");
    EXPECT_TRUE(loadEnabled);
    EXPECT_TRUE(direct);
    EXPECT_EQ(ch2, "137.620");
    EXPECT_EQ(thresholdAfterRead, "50");
    EXPECT_DOUBLE_EQ(w.bench.far.MemoryMHz(6), 135.0);
    EXPECT_TRUE(boxes.Captions.isEmpty());
}

TEST(R2FXDlg, DirectModeFailuresShowTheLinksMessage)
{
    SetupBench w;
    // The receiver never answers, so each direct action fails with its own message box.
    w.bench.far.SetFault(TR2FXSimulator::TFault::Silent);
    ModalSteps steps;
    steps.Then<TR2FXDlg>([&](TR2FXDlg& d) {
        d.LoadR2FXBtn->click();
        d.r2fx_thresholdbtn->click();
        d.reject();
    });
    ModalCatcher boxes;
    w.form.SetupR2FXBtnClick();
    // The last box is the window's: without a thread it connects afresh.
    EXPECT_EQ(boxes.Captions, (QStringList{"R2FX Error", "R2FX Error", "R2FX Error"}));
    // Each message names the line that was asked, and the window's box adds the hint about the
    // settings dialog.
    const QString onLine = w.bench.OnLine();
    EXPECT_EQ(boxes.Texts, (QStringList{"No responce" + onLine, "Falied to write R2FX \"Txx\" command" + onLine,
                                        "No responce" + onLine +
                                            "\nUse the General Settings-dialog to configure your radio."}));
    // The failed reconnection leaves the port closed.
    EXPECT_FALSE(w.bench.rig.IsOpen());
}
