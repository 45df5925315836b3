// The Flat Earth Monitor's settings dialog: what each control records in
// ChangeFlags, the image chooser and the placement.
#include "imaging/ui/FolderLists.h"
#include "imaging/ui/ModalAnswer.h"
#include "imaging/ui/OpenMagickImageDlg.h"
#include "maps/FlatEarthPersistence.h"
#include "maps/ui/BkSetupDialog.h"
#include "maps/ui/ScriptedChooser.h"
#include "shell/RegistryHelpers.h"
#include "support/ModalCatcher.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <functional>

namespace {

class BkSetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.SatList->addItem("NOAA 18");
        dialog.SatList->item(0)->setFlags(dialog.SatList->item(0)->flags() | Qt::ItemIsUserCheckable);
        dialog.SatList->item(0)->setCheckState(Qt::Unchecked);
        dialog.clSat->SetColor(0xFFFF);
        dialog.clNight->SetColor(0xFF0000);
        dialog.bkimage->setText("/maps/old.jpg");
        // The scripted chooser takes the place of the real file dialog, so OpenBtnClick returns at
        // once with whatever Result and Chosen the test has set.
        dialog.Chooser = &chooser;
        // Showing happens last, after the controls hold their starting values, because each
        // showing clears ChangeFlags, as the end of the first test checks.
        dialog.show();
    }
    void TearDown() override { dialog.hide(); }

    TBkSetupDlg dialog;
    ScriptedChooser chooser;
};

}  // namespace

// FormShow runs before every case, so flags never carry over and each case must produce exactly
// its own flag; toggling the moon twice still gives bkOptions, so the flag records that a control
// was used, not that its value differs.
TEST_F(BkSetupDialogTest, EachControlRecordsItsChange)
{
    const QString picture = testenv::ProgramDir() + "earth.png";
    const struct {
        const char* name;
        std::function<void(TBkSetupDlg&)> act;
        int flags;
    } cases[] = {
        {"satellite checked", [](TBkSetupDlg& d) { d.SatList->item(0)->setCheckState(Qt::Checked); }, bkSatellites},
        {"footprint always", [](TBkSetupDlg& d) { d.FootprintGroup->button(0)->click(); }, bkOptions},
        {"footprint when up", [](TBkSetupDlg& d) { d.FootprintGroup->button(1)->click(); }, bkOptions},
        {"no footprint", [](TBkSetupDlg& d) { d.FootprintGroup->button(2)->click(); }, bkOptions},
        {"day and night", [](TBkSetupDlg& d) { d.ShowDayNightCb->click(); }, bkOptions},
        {"sun", [](TBkSetupDlg& d) { d.ShowSunCb->click(); }, bkOptions},
        {"moon", [](TBkSetupDlg& d) { d.ShowMoonCb->click(); }, bkOptions},
        {"moon toggled twice", [](TBkSetupDlg& d) { d.ShowMoonCb->click(); d.ShowMoonCb->click(); }, bkOptions},
        {"a colour chosen", [](TBkSetupDlg& d) {
             // ModalAnswer answers the colour dialog when ColorClick opens it modally, picking red
             // 1, green 2, blue 3 and accepting, so clSat takes that colour.
             ModalAnswer<QColorDialog> answer([](QColorDialog* c) { c->setCurrentColor(QColor(1, 2, 3)); c->accept(); });
             d.ColorClick(d.clSat);
         }, bkOptions},
        {"the colour dialog cancelled", [](TBkSetupDlg& d) {
             // A rejected colour dialog must leave both the colour and ChangeFlags as they were,
             // hence the expected 0 and the unchanged clNight check below.
             ModalAnswer<QColorDialog> answer([](QColorDialog* c) { c->reject(); });
             d.ColorClick(d.clNight);
         }, 0},
        {"a colour click from something else", [](TBkSetupDlg& d) { d.ColorClick(d.OKBtn); }, 0},
        {"a background chosen", [&](TBkSetupDlg& d) {
             // The scripted chooser hands back this single path on its next run; OpenBtnClick
             // copies it into bkimage and sets bkBackground.
             chooser.Chosen = {picture};
             d.OpenBtnClick();
         }, bkBackground},
    };
    for (const auto& c : cases) {
        dialog.FormShow();
        c.act(dialog);
        EXPECT_EQ(dialog.ChangeFlags, c.flags) << c.name;
    }
    // QColor(1, 2, 3) packed as 0x00BBGGRR puts blue 3 in the top byte and red 1 in the bottom
    // one, giving 0x030201.
    EXPECT_EQ(dialog.clSat->Color(), 0x030201) << "the chosen colour, as 0x00BBGGRR";
    EXPECT_EQ(dialog.clNight->Color(), 0xFF0000) << "unchanged after Cancel";
    EXPECT_EQ(dialog.bkimage->text(), picture);
    // The title is checked on the scripted chooser, so OpenBtnClick must set it before running the
    // chooser.
    EXPECT_EQ(chooser.windowTitle(), "Open a flat-earth-map image");

    // Every showing starts without changes.
    dialog.hide();
    // The last case left bkBackground set; a new showing must clear it.
    dialog.show();
    EXPECT_EQ(dialog.ChangeFlags, 0);
}

TEST_F(BkSetupDialogTest, ChooserWithoutAFile)
{
    // A cancelled chooser leaves the old path and sets no flag.
    chooser.Result = QDialog::Rejected;
    dialog.OpenBtnClick();
    EXPECT_EQ(dialog.bkimage->text(), "/maps/old.jpg") << "nothing chosen: the path stays";
    EXPECT_EQ(dialog.ChangeFlags, 0);

    chooser.Result = QDialog::Accepted;
    chooser.Chosen.clear();
    // ModalCatcher collects the texts of message boxes instead of letting them block the test.
    ModalCatcher boxes;
    dialog.OpenBtnClick();
    // An accepted chooser with no file empties the path and shows one message, but still sets no
    // flag.
    EXPECT_EQ(dialog.bkimage->text(), "") << "no valid file: the path is emptied";
    EXPECT_EQ(dialog.ChangeFlags, 0);
    EXPECT_EQ(boxes.Texts, QStringList{"No valid filename found!"});
}

// The real chooser runs on a small picture it can load; OK is clicked without touching the list,
// so the file taken can only be the one preselected from bkimage.
TEST_F(BkSetupDialogTest, TheProgramsChooserPicksAPicture)
{
    QDir().mkpath(testenv::ProgramDir() + "maps");
    const QString picture = testenv::ProgramDir() + "maps/earth.png";
    QImage image(36, 18, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    dialog.bkimage->setText(picture);
    TOpenMagickImageDlg real;
    dialog.Chooser = &real;
    ModalAnswer<TOpenMagickImageDlg> answer([](TOpenMagickImageDlg* d) {
        EXPECT_FALSE(d->FileLB->MultiSelect());
        d->OKBtn->click();
    });
    dialog.OpenBtnClick();
    ASSERT_EQ(answer.Count, 1);
    EXPECT_EQ(dialog.bkimage->text(), picture) << "the current picture was selected and taken";
    EXPECT_EQ(dialog.ChangeFlags, bkBackground);
}

TEST(BkSetupDialog, PlacementIsKept)
{
    {
        TBkSetupDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), "Daru Zuvid Izodivi settings");
        EXPECT_EQ(dialog.size(), QSize(540, 370));
        // The global BkSetupDlg points at the live dialog and goes back to null when the dialog is
        // destroyed.
        EXPECT_EQ(BkSetupDlg, &dialog);
        dialog.show();  // what was never shown is not stored
        dialog.resize(600, 400);
    }
    EXPECT_EQ(BkSetupDlg, nullptr);
    // Destruction stores the placement under wAttr, which the next dialog reads to restore the 600
    // by 400 size.
    EXPECT_FALSE(ReadRegistryString(kFlatEarthKey, "wAttr").isEmpty());
    TBkSetupDlg again;
    EXPECT_EQ(again.size(), QSize(600, 400));
}
