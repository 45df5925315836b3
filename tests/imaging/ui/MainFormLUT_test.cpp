/*
 * Drives the Color Lookup Tables command of a main form, with a chooser dialog built over the form
 * beforehand and answered through ModalAnswer's callback. The first test types each case's text
 * into the low-temperature field, then accepts or rejects. It then checks the text first offered,
 * which window was active while the chooser was shown, that the form is active again afterwards,
 * and the resulting LowTempValue. The second test asks for a close from a zero-delay timer before
 * the chooser runs modally, and checks with StuckModal that trigger still returns.
 */
#include "MainFormFixture.h"
#include "ModalAnswer.h"
#include "imaging/ui/LUTDlg.h"
#include "support/StuckModal.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

TEST(MainFormLUT, TheChooserTakesTheLowTemperatureOnOKHeldToItsRange)
{
    auto form = MakeMainForm();
    TLUTDlg chooser(form.get());
    EXPECT_TRUE(form->ColorLookupTables1->isEnabled());

    struct Case {
        const char* name;
        const char* typed;
        bool ok;
        double expected;
    };
    const Case cases[] = {
        {"a number", "12.5", true, 12.5},       {"held to -60", "-75", true, -60}, {"held to +40", "99", true, 40},
        {"no number reads as 0", "cold", true, 0}, {"Cancel keeps the setting", "30", false, 0},
    };
    // The cases run in order and share this setting, so each one offers what the case before it
    // left: -15, then 12.5, -60, 40, and finally 0 for Cancel.
    form->Settings->LowTempValue = -15;
    for (const Case& c : cases) {
        const double before = form->Settings->LowTempValue;
        QString offered;
        QWidget* activeWhileShown = nullptr;
        ModalAnswer<TLUTDlg> answer([&](TLUTDlg* dialog) {
            offered = dialog->LowTempValue->text();
            activeWhileShown = form->ActiveWindow;
            dialog->LowTempValue->setText(c.typed);
            if (c.ok)
                dialog->accept();
            else
                dialog->reject();
        });
        form->ColorLookupTables1->trigger();
        EXPECT_EQ(answer.Count, 1) << c.name;
        // The 'g' format gives the shortest form, so -15 is expected as "-15" and 12.5 as "12.5".
        EXPECT_EQ(offered, QString::number(before, 'g')) << c.name;
        EXPECT_EQ(activeWhileShown, &chooser) << c.name;
        EXPECT_EQ(form->ActiveWindow, form.get()) << c.name;
        // On Cancel the row's expected value is not read: the setting must equal the value read
        // before the trigger.
        EXPECT_EQ(form->Settings->LowTempValue, c.ok ? c.expected : before) << c.name;
    }
}

TEST(MainFormLUT, ACloseAskedForWhileTheChooserOpensClosesItAndTheCommandReturns)
{
    auto form = MakeMainForm();
    TLUTDlg chooser(form.get());
    // The first messages to run are those the chooser lets run while it is
    // shown: visible, but not yet the modal window.
    bool asked = false, whileOpening = false;
    QTimer::singleShot(0, &chooser, [&] {
        asked = true;
        // The timer must fire while the chooser is already visible but before it has become the
        // active modal widget.
        whileOpening = chooser.isVisible() && QApplication::activeModalWidget() != &chooser;
        chooser.reject();
    });
    StuckModal watch(&chooser, asked);
    form->ColorLookupTables1->trigger();
    EXPECT_TRUE(whileOpening);
    EXPECT_FALSE(watch.Stuck) << "closed while it opened, the command never returned";
    EXPECT_FALSE(chooser.isVisible());
}
