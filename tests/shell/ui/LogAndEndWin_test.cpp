/*
 * Checks the log window and the shutdown window. A TLogForm registers itself as the global LogForm
 * and starts with a startup report. Each entry it adds becomes a time-stamped heading line, its
 * detail lines and a blank line. Its size and position are stored in the registry only after it
 * was shown. The end window's ShowStep moves the progress bar on by one and shows the step text,
 * and ShowBugReport swaps the bar for an edit that holds the version string and the last step.
 */
#include "shell/RegistryHelpers.h"
#include "shell/ui/EndWin.h"
#include "shell/ui/LogForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(LogForm, StartsWithTheStartupReportAndAppendsStampedEntries)
{
    TLogForm form;
    EXPECT_EQ(LogForm, &form);
    const QStringList startup = form.Lines();
    ASSERT_GE(startup.size(), 10);
    EXPECT_EQ(startup[1], "Application startup");
    form.AddEntry("Tuning failed", {"Port COM1 not found"});
    const QStringList lines = form.Lines();
    // The heading is a three-letter day name, a one- or two-digit day, a three-letter month, a
    // four-digit year and hh:mm:ss, then a colon and the caption.
    const QRegularExpression stamp("^\\w{3} \\d{1,2} \\w{3} \\d{4} \\d\\d:\\d\\d:\\d\\d: Tuning failed$");
    // The entry is the last three lines: the heading, the one detail line, then a blank line.
    EXPECT_TRUE(stamp.match(lines[lines.size() - 3]).hasMatch()) << lines[lines.size() - 3].toStdString();
    EXPECT_EQ(lines[lines.size() - 2], "Port COM1 not found");
    EXPECT_EQ(lines.last(), "");
}

TEST(LogForm, KeepsItsPlacement)
{
    {
        TLogForm form;
        form.resize(333, 444);
        form.move(40, 50);
        form.show();
    }
    // After the shown form is gone, the value holds a leading 0, then width 333, height 444, x 40
    // and y 50.
    EXPECT_EQ(ReadRegistryString("APT\\LogForm", "wAttr").toStdString(), "0;333;444;40;50");
    {
        TLogForm again;
        EXPECT_EQ(again.size(), QSize(333, 444));
        again.resize(500, 500);  // never shown: nothing of it is stored
    }
    EXPECT_EQ(ReadRegistryString("APT\\LogForm", "wAttr").toStdString(), "0;333;444;40;50");
}

TEST(LogForm, FirstShownOverTheMiddleOfItsOwnerWithOnlyACloseBox)
{
    QWidget owner;
    owner.setGeometry(100, 80, 900, 700);
    owner.show();
    TLogForm form(&owner);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    form.show();
    // Within 30 pixels (Manhattan) of the owner's centre, so a default top-left placement fails.
    EXPECT_LT((form.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 30)
        << "not in the corner over the owner's menus";

    // A placement the user chose wins.
    form.hide();
    form.move(5, 6);
    form.show();
    EXPECT_EQ(form.pos(), QPoint(5, 6));
}

TEST(EndWin, StepsAdvanceAndTheBugReportQuotesTheLastStep)
{
    WriteRegistryString("APT", "VersionStr", "Orvanta 0.1.0.0");
    TEndWin window;
    window.ProgressBar->setMaximum(10);
    window.ShowStep("Saving settings");
    EXPECT_EQ(window.ProcLabel->text(), "Process:\nSaving settings");
    // Each ShowStep adds one to the bar, so two steps against a maximum of 10 give 1, then 2.
    EXPECT_EQ(window.ProgressBar->value(), 1);
    window.ShowStep("Saving station");
    EXPECT_EQ(window.ProgressBar->value(), 2);
    window.ShowBugReport();
    // The version string read from the registry, a space, then the process label as it stood after
    // the last step.
    EXPECT_EQ(window.BugEdit->text(), "Orvanta 0.1.0.0 Process:\nSaving station");
    EXPECT_TRUE(window.ProgressBar->isHidden());
    EXPECT_FALSE(window.BugEdit->isHidden());
    EXPECT_EQ(window.ProcLabel->text(), "Bug! Copy and paste the message below and add it to the Bug reports at");
}
