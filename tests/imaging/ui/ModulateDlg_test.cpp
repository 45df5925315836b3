/*
 * Exercises the Modulate and gamma correct command of an image child window. ModulateCommand opens
 * a written 40 x 30 picture and records its samples and displayed bitmap. Modulate() then triggers
 * the command, answers the dialog through a callback and waits for the command to finish. The
 * expected pixels come from MagickCore's ModulateImage and GammaImage applied to a clone, so the
 * command must match the library exactly. Further tests cover undo, preview and cancel, saving
 * without a gamma tag, locale-independent option text, reuse of an open dialog, image analysis,
 * and the round trip of dialog defaults through TSetting.
 */
#include "../ImageFixtures.h"
#include "ImageCommandWait.h"
#include "MainFormFixture.h"
#include "ModalAnswer.h"
#include "PictureSamples.h"
#include "imaging/ui/MDIChild.h"
#include "imaging/ui/ModulateDlg.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <clocale>
#include <gtest/gtest.h>

namespace {

QPushButton* Button(TModulateDlg* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(name);
}

// What the dialog's values do to a picture, applied straight through MagickCore.
std::vector<unsigned short> Modulated(const Image* image, const char* modulation, const char* gamma)
{
    MagickExceptionPtr exception(AcquireExceptionInfo());
    MagickImagePtr copy(CloneImage(image, 0, 0, MagickTrue, exception.get()));
    // Modulation runs before gamma here, so the expected pixels are those of that order.
    EXPECT_TRUE(ModulateImage(copy.get(), modulation));
    EXPECT_TRUE(GammaImage(copy.get(), gamma));
    return Samples(copy.get());
}

// A picture of one grey, 16 bits a sample.
MagickImagePtr GreyPicture(unsigned short grey)
{
    // 8 columns by 6 rows by 3 samples (R, G, B), all set to the same value.
    const std::vector<unsigned short> samples(8 * 6 * 3, grey);
    MagickExceptionPtr exception(AcquireExceptionInfo());
    return MagickImagePtr(ConstituteImage(8, 6, "RGB", ShortPixel, samples.data(), exception.get()));
}

class ModulateCommand : public ::testing::Test {
protected:
    // Each test gets a fresh child showing the same picture. original and shown are the baselines
    // that undo and cancel must restore.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(testenv::ProgramDir()));
        const QString path = testenv::ProgramDir() + "picture.png";
        ASSERT_TRUE(fixtures::WriteImage(path, 40, 30));
        child.resize(300, 200);
        child.show();
        ASSERT_TRUE(child.OpenFile(path));
        original = Samples(child.Image.get());
        shown = child.DisplayBitmap;
    }

    // Runs the command with the dialog handled by act, which closes it, to
    // its end.
    void Modulate(const std::function<void(TModulateDlg*)>& act)
    {
        ModalAnswer<TModulateDlg> answer(act);
        child.Modulateandgammacorrect1->trigger();
        EXPECT_EQ(answer.Count, 1);
        EXPECT_TRUE(WaitForImageCommand(child));
    }

    // These bar positions give the option texts "130,70,90" for modulation and gamma 1.50, since a
    // gamma position is twenty times the value (30 / 20 = 1.50).
    static void Choose(TModulateDlg* d)
    {
        d->Brightness->setValue(130);
        d->Saturation->setValue(70);
        d->Hue->setValue(90);
        d->Gamma->setValue(30);
    }

    TMDIChild child;
    std::vector<unsigned short> original;
    QImage shown;
};

}  // namespace

TEST_F(ModulateCommand, OkAppliesTheValuesAsOneStepAndUntouchedChangesNothing)
{
    Modulate([](TModulateDlg* d) {
        EXPECT_EQ(d->BrightnessLabel->text(), "100%");
        EXPECT_EQ(d->GammaLabel->text(), "1.00");
        EXPECT_FALSE(d->Changed);
        d->accept();
    });
    // An untouched dialog closed with OK adds no undo step and leaves the modified flag clear.
    EXPECT_EQ(child.UndoList.Count, 0);
    EXPECT_FALSE(child.Flags & mcModified);

    // Computed before the command runs, from the unmodified picture, with the same gamma for all
    // three channels.
    const std::vector<unsigned short> expected = Modulated(child.Image.get(), "130,70,90", "1.50,1.50,1.50");
    Modulate([](TModulateDlg* d) {
        Choose(d);
        EXPECT_EQ(d->GammaLabel->text(), "1.50");
        EXPECT_EQ(d->SaturationLabel->text(), "70%");
        d->accept();
    });
    ASSERT_EQ(child.UndoList.Count, 1);
    EXPECT_EQ(child.Undo->text(), "Modulate Image");
    EXPECT_TRUE(Samples(child.Image.get()) == expected);
    // Undo must bring back the exact samples recorded in SetUp.
    child.Undo->trigger();
    EXPECT_TRUE(Samples(child.Image.get()) == original);
}

// The correction is in the pixels: the saved picture is what the window
// shows, with no gamma tag by which a viewer would correct it again.
TEST_F(ModulateCommand, ASavedCorrectionCarriesNoGammaTag)
{
    Modulate([](TModulateDlg* d) {
        Choose(d);
        d->accept();
    });
    ASSERT_EQ(child.UndoList.Count, 1);
    const QString path = testenv::ProgramDir() + "corrected.png";
    ASSERT_TRUE(child.SaveFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    // The file must yield chunk types, so an empty colour-tag list means there are no tags rather
    // than a file that could not be parsed.
    ASSERT_FALSE(fixtures::PngChunkTypes(png).empty());
    EXPECT_EQ(fixtures::PngColourTags(png), std::vector<QByteArray>{});
    const QImage saved = ReadDisplayImage(path).Picture;
    ASSERT_EQ(saved.size(), child.DisplayBitmap.size());
    // Largest per-channel difference between the saved file and the window; a difference of one is
    // tolerated.
    int largest = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x) {
            const QRgb a = saved.pixel(x, y), b = child.DisplayBitmap.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(largest, 1) << "the pixels as the window shows them";
}

TEST_F(ModulateCommand, APreviewShowsInTheWindowAndCancelTakesItBack)
{
    Modulate([this](TModulateDlg* d) {
        d->Brightness->setValue(160);
        d->PreviewBtn->click();
        EXPECT_TRUE(d->Changed);
        // A preview changes only the displayed bitmap, while the image samples stay as loaded.
        EXPECT_NE(child.DisplayBitmap, shown) << "the preview is on screen";
        EXPECT_TRUE(Samples(child.Image.get()) == original) << "the picture itself is unchanged";
        d->reject();
    });
    // Cancel after a preview restores the bitmap captured in SetUp and records no undo step.
    EXPECT_EQ(child.DisplayBitmap, shown);
    EXPECT_EQ(child.UndoList.Count, 0);
}

TEST_F(ModulateCommand, OptionTextsStayInTheCLocale)
{
    // Computed in the C locale, before the German one with its decimal comma is set.
    const std::vector<unsigned short> expected = Modulated(child.Image.get(), "130,70,90", "1.50,1.50,1.50");
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        SKIP_MISSING("de_DE.UTF-8 locale not installed");
    Modulate([](TModulateDlg* d) {
        Choose(d);
        d->accept();
    });
    // The C locale is restored before the assertions, so a failing ASSERT that returns early does
    // not leave the locale set for later tests.
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(child.UndoList.Count, 1);
    EXPECT_TRUE(Samples(child.Image.get()) == expected) << "gamma 1.50 read with its point";
}

TEST_F(ModulateCommand, AShownDialogIsOnlyRaised)
{
    Modulate([](TModulateDlg* d) { d->reject(); });
    // After one run, the dialog is held in ModulateDlg; the test then shows that same dialog
    // non-modally.
    ASSERT_NE(ModulateDlg, nullptr);
    ModulateDlg->show();  // open, not modal
    ModalAnswer<TModulateDlg> answer([](TModulateDlg* d) { d->reject(); });
    child.Modulateandgammacorrect1->trigger();
    // With the dialog already open, the command must not run it modally again, so the answer never
    // fires and the dialog stays visible.
    EXPECT_EQ(answer.Count, 0);
    EXPECT_TRUE(ModulateDlg->isVisible());
    ModulateDlg->hide();
}

TEST_F(ModulateCommand, AnalyzeProposesBrightnessAndSaturationFromThePicture)
{
    struct Case {
        const char* name;
        unsigned short grey;
        int brightness;
    };
    const Case cases[] = {
        {"all white", 65535, 200},  // 255, held at the bar's end
        {"mid-grey", 32768, 127},   // lightness 0.5
    };
    TModulateDlg dialog;
    // Analyze reads the picture of the window set here.
    dialog.ImageWindow = &child;
    for (const Case& c : cases) {
        // Each round pushes a new grey picture as the current image, so Analyze sees only that
        // grey.
        ASSERT_TRUE(child.PushUndo(GreyPicture(c.grey), "Undo Test")) << c.name;
        dialog.show();
        Button(&dialog, "AnalyzeImageBtn")->click();
        EXPECT_EQ(dialog.Brightness->value(), c.brightness) << c.name;
        // A grey picture has no saturation, so the proposed saturation is 0 and hue stays at 100.
        EXPECT_EQ(dialog.Saturation->value(), 0) << c.name;
        EXPECT_EQ(dialog.Hue->value(), 100) << c.name;
        EXPECT_TRUE(dialog.Changed) << c.name;
        dialog.hide();
    }
    THSLStatistics statistics;
    // After the loop the current picture is the mid-grey one: 32768 / 65535 x 255 is about 127.50,
    // and equal pixels give no deviation.
    ASSERT_TRUE(TModulateDlg::AnalyzeHSL(child.Image.get(), statistics));
    EXPECT_NEAR(statistics.MeanLightness, 127.5, 0.01);
    EXPECT_NEAR(statistics.LightnessDeviation, 0.0, 1e-3);
}

TEST(ModulateDefaults, GetAndSetRoundTripTheSettings)
{
    std::unique_ptr<TMainForm> form = MakeMainForm();
    TSetting& settings = *form->Settings;
    TModulateDlg dialog;
    dialog.show();
    QPushButton* get = Button(&dialog, "GetDefaultsBtn");
    QPushButton* set = Button(&dialog, "SetDefaultBtn");

    struct Case {
        double gamma;
        int position;
        const char* label;
    };
    // A position is the gamma times 20, for example 1.15 gives 23 and 2.25 gives 45.
    const Case cases[] = {{1.0, 20, "1.00"}, {1.15, 23, "1.15"}, {2.25, 45, "2.25"}, {5.0, 100, "5.00"}};
    for (const Case& c : cases) {
        settings.Gamma = c.gamma;
        settings.Brightness = 130;
        settings.Saturation = 180;
        settings.Hue = 100;
        // Moved away from 130, so Get must visibly overwrite the bar.
        dialog.Brightness->setValue(10);
        get->click();
        EXPECT_EQ(dialog.Gamma->value(), c.position) << c.gamma;
        EXPECT_EQ(dialog.GammaLabel->text(), c.label) << c.gamma;
        EXPECT_EQ(dialog.Brightness->value(), 130);
        EXPECT_EQ(dialog.Saturation->value(), 180);
        EXPECT_FALSE(dialog.Changed) << "loaded defaults are not applied by OK alone";
        // Back into the settings unchanged: no creep from one round to the next.
        set->click();
        EXPECT_DOUBLE_EQ(settings.Gamma, c.gamma);
    }
    // 400 is above the bar's range, so Get sets the bar to its maximum of 200.
    settings.Brightness = 400;
    get->click();
    EXPECT_EQ(dialog.Brightness->value(), 200) << "the bar holds at its end";

    // A bar at 0 leaves its setting as stored; the gamma bar's end is 5.0.
    settings.Brightness = 130;
    settings.Gamma = 1.15;
    dialog.Brightness->setValue(0);
    dialog.Gamma->setValue(0);
    set->click();
    EXPECT_EQ(settings.Brightness, 130);
    EXPECT_DOUBLE_EQ(settings.Gamma, 1.15);
    // Position 100 is the gamma bar's end, which stores 5.0.
    dialog.Gamma->setValue(100);
    dialog.Saturation->setValue(55);
    set->click();
    EXPECT_DOUBLE_EQ(settings.Gamma, 5.0);
    EXPECT_EQ(settings.Saturation, 55);
}
