/*
 * Runs the image window's edit commands on a grainy 40 x 30 picture and checks each result against
 * the samples taken when the picture was opened. Each fixture test opens the picture in its own
 * TMDIChild, triggers menu actions, and waits for every command with WaitForImageCommand. It then
 * checks the undo stack's count and caption, the modified flag, the picture's size and pixels, and
 * the paint box size that sets the scroll ranges. Drag draws the crop band with synthetic mouse
 * events on the paint box. The last test uses the main form, whose toolbar Undo follows the active
 * window's stack.
 */
#include "../ImageFixtures.h"
#include "MainFormFixture.h"
#include "ModalAnswer.h"
#include "ImageCommandWait.h"
#include "PictureSamples.h"
#include "imaging/ui/MDIChild.h"
#include "support/ModalCatcher.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRubberBand>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// An asymmetric picture with some grain, so that every filter has
// something to change.
std::uint32_t Grainy(int x, int y)
{
    // The product wraps in 32 bits, and the shift keeps its top 5 bits, so noise lies in 0..31.
    // Multiplying by 0x010101 adds that same value to each of the three low bytes, and this
    // happens only on the diagonals where (x + y) % 5 == 0. For example, (0, 0) is on such a
    // diagonal but gets noise 0, so it keeps its pattern colour.
    const std::uint32_t noise = (static_cast<std::uint32_t>(x * 7919 + y * 104729) * 2654435761u) >> 27;
    return fixtures::Pattern(x, y) + ((x + y) % 5 == 0 ? noise * 0x010101u : 0);
}

class ImageOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(testenv::ProgramDir()));
        const QString path = testenv::ProgramDir() + "grainy.png";
        ASSERT_TRUE(fixtures::WriteImage(path, kWidth, kHeight, Grainy));
        child.resize(300, 200);
        child.show();
        ASSERT_TRUE(child.OpenFile(path));
        // Taken after opening, these samples are what every undo in the tests below must restore,
        // byte for byte.
        original = Samples(child.Image.get());
    }

    // Presses at from, moves to to, and releases there, all in paint-box coordinates, each event
    // sent straight to the box. The release carries no held button because the left button is
    // already up by then.
    void Drag(QPoint from, QPoint to)
    {
        auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, child.pb->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(child.pb, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The move is left out when both points are the same, so a plain click draws no band;
        // TheBandCropsOnlyAfterChopAndOnlyWhenDrawn relies on that.
        if (to != from)
            send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    TMDIChild child;
    std::vector<unsigned short> original;
};

}  // namespace

// After 22 flips the stack holds only 21 steps, so undoing all of them leaves the picture after
// the first flip, not the original. The modified mark is still expected to be cleared, and closing
// must ask nothing.
TEST_F(ImageOps, TwentyTwoFlipsKeepTwentyOneStepsAndUndoingThemAllNeedsNoSave)
{
    EXPECT_FALSE(child.Undo->isEnabled());
    child.Flip1->trigger();
    // A command can still be running after trigger returns, and the window takes no other edit
    // meanwhile, so each one is waited for before the next trigger.
    WaitForImageCommand(child);
    const std::vector<unsigned short> afterFirst = Samples(child.Image.get());
    EXPECT_TRUE(child.Flags & mcModified);
    EXPECT_EQ(child.Undo->text(), "Undo Flip");
    EXPECT_TRUE(child.Undo->isEnabled());
    EXPECT_TRUE(child.Clearundolist->isEnabled());
    for (int i = 1; i < 22; ++i) {
        child.Flip1->trigger();
        WaitForImageCommand(child);
    }
    EXPECT_EQ(child.UndoList.Count, 21);

    for (int i = 0; i < 21; ++i)
        child.Undo->trigger();
    EXPECT_EQ(child.UndoList.Count, 0);
    EXPECT_TRUE(Samples(child.Image.get()) == afterFirst) << "the picture after the first flip, byte for byte";
    EXPECT_FALSE(child.Undo->isEnabled());
    EXPECT_EQ(child.Undo->text(), "Undo");
    EXPECT_FALSE(child.Flags & mcModified);
    // The display follows the picture.
    EXPECT_EQ(child.DisplayBitmap.pixel(3, 0) & 0xFFFFFF, Colour(child.Image.get(), 3, 0));

    ModalCatcher boxes;
    // A catcher with no captions after close shows that no save question was asked.
    EXPECT_TRUE(child.close());
    EXPECT_TRUE(boxes.Captions.isEmpty()) << boxes.Captions.join(",").toStdString();
}

TEST_F(ImageOps, ClearingTheStackDropsEveryStepAndTheModifiedMark)
{
    child.Flop1->trigger();
    WaitForImageCommand(child);
    child.Flop1->trigger();
    WaitForImageCommand(child);
    ASSERT_EQ(child.UndoList.Count, 2);
    const std::vector<unsigned short> current = Samples(child.Image.get());
    // Clearing keeps the picture as it is but empties the stack, so Undo and Clear are both
    // disabled afterwards.
    child.Clearundolist->trigger();
    EXPECT_EQ(child.UndoList.Count, 0);
    EXPECT_FALSE(child.Flags & mcModified);
    EXPECT_FALSE(child.Undo->isEnabled());
    EXPECT_FALSE(child.Clearundolist->isEnabled());
    EXPECT_TRUE(Samples(child.Image.get()) == current) << "clearing keeps the picture shown";
}

TEST_F(ImageOps, TransformsGiveExactSizesAndPixelPositions)
{
    struct Case {
        const char* name;
        std::function<void()> run;
        int width, height;
        // Where the new picture's pixel (x, y) came from.
        std::function<QPoint(int x, int y)> source;
        const char* undoCaption;
    };
    // Each case's source maps a pixel of the result back to the original. For "rotate 90", the new
    // (0, 0) comes from (0, 29) and the new (29, 0) comes from (0, 0), so the top-left corner
    // moves to the top right: a clockwise turn, 30 pixels wide.
    const Case cases[] = {
        {"flip", [&] { child.Flip1->trigger(); WaitForImageCommand(child); }, kWidth, kHeight,
         [](int x, int y) { return QPoint(x, kHeight - 1 - y); }, "Undo Flip"},
        {"flop", [&] { child.Flop1->trigger(); WaitForImageCommand(child); }, kWidth, kHeight,
         [](int x, int y) { return QPoint(kWidth - 1 - x, y); }, "Undo Flop"},
        {"rotate 90", [&] { child.N901->trigger(); WaitForImageCommand(child); }, kHeight, kWidth,
         [](int x, int y) { return QPoint(y, kHeight - 1 - x); }, "Undo Rotate"},
        {"rotate 180", [&] { child.N1801->trigger(); WaitForImageCommand(child); }, kWidth, kHeight,
         [](int x, int y) { return QPoint(kWidth - 1 - x, kHeight - 1 - y); }, "Undo Rotate"},
        {"crop by the band", [&] {
             child.Chop1->trigger();
             // The band is dragged from bottom right to top left; the crop still comes out as 20 x
             // 15 at (5, 4), so the two corners may be given in either order.
             Drag(QPoint(25, 19), QPoint(5, 4));
             WaitForImageCommand(child);
         },
         20, 15, [](int x, int y) { return QPoint(x + 5, y + 4); }, "Chop"},
        {"crop to beyond the left and top edges", [&] {
             child.Chop1->trigger();
             // A drag past the left and top edges is held at (0, 0), so the crop is the 12 x 9
             // area from the origin to the press point.
             Drag(QPoint(12, 9), QPoint(-30, -8));
             WaitForImageCommand(child);
         },
         12, 9, [](int x, int y) { return QPoint(x, y); }, "Chop"},
    };
    MagickExceptionPtr exception(AcquireExceptionInfo());
    // A single copy serves every case, because each case is undone before the next one runs and so
    // starts from the same picture.
    const MagickImagePtr before(CloneImage(child.Image.get(), 0, 0, MagickTrue, exception.get()));
    for (const Case& c : cases) {
        c.run();
        ASSERT_EQ(child.UndoList.Count, 1) << c.name;
        EXPECT_EQ(static_cast<int>(child.Image->columns), c.width) << c.name;
        EXPECT_EQ(static_cast<int>(child.Image->rows), c.height) << c.name;
        EXPECT_EQ(child.pb->size(), QSize(c.width, c.height)) << c.name << ": the scroll ranges follow";
        EXPECT_EQ(child.Undo->text(), c.undoCaption) << c.name;
        // The three probes cover the top-left corner, the top-right corner and a point near the
        // bottom, which is enough to tell the transforms apart.
        for (const QPoint at : {QPoint(0, 0), QPoint(c.width - 1, 0), QPoint(3, c.height - 2)}) {
            const QPoint from = c.source(at.x(), at.y());
            EXPECT_EQ(Colour(child.Image.get(), at.x(), at.y()), Colour(before.get(), from.x(), from.y()))
                << c.name << " at " << at.x() << "," << at.y();
        }
        child.Undo->trigger();
        EXPECT_TRUE(Samples(child.Image.get()) == original) << c.name << ": undo restores it";
        EXPECT_EQ(child.pb->size(), QSize(kWidth, kHeight)) << c.name;
    }
    // After the two crops, Chop has set itself back to -1, its unarmed state.
    EXPECT_EQ(child.ChopState, -1) << "a crop disarms itself";
}

TEST_F(ImageOps, TheBandCropsWhatItShowsOnAPictureCroppedOrTurnedBefore)
{
    // A crop or a rotation moves the picture's place on its canvas; the band
    // is drawn on the picture itself.
    const auto chop = [this](QPoint from, QPoint to) {
        child.Chop1->trigger();
        Drag(from, to);
        WaitForImageCommand(child);
    };
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    // After either earlier step, the crop from (2, 3) to (12, 9) must give the 10 x 6 area at
    // offset (2, 3) of the picture as shown, whatever page offset that picture keeps on its
    // canvas.
    const Case cases[] = {
        {"cropped", [&] { chop(QPoint(5, 4), QPoint(25, 19)); }},
        {"turned by 30 degrees", [&] {
             ModalAnswer<QInputDialog> answer([](QInputDialog* box) {
                 box->setTextValue("30");
                 box->accept();
             });
             child.Define1->trigger();
             WaitForImageCommand(child);
         }},
    };
    for (const Case& c : cases) {
        c.before();
        ASSERT_EQ(child.UndoList.Count, 1) << c.name;
        MagickExceptionPtr exception(AcquireExceptionInfo());
        // The clone records the picture as it stands after the first step, so the crop's pixels
        // are compared with what the band was drawn over.
        const MagickImagePtr shown(CloneImage(child.Image.get(), 0, 0, MagickTrue, exception.get()));
        ModalCatcher boxes;
        chop(QPoint(2, 3), QPoint(12, 9));
        EXPECT_TRUE(boxes.Texts.isEmpty()) << c.name << ": " << boxes.Texts.join("|").toStdString();
        ASSERT_EQ(child.UndoList.Count, 2) << c.name;
        EXPECT_EQ(child.Image->columns, 10u) << c.name;
        EXPECT_EQ(child.Image->rows, 6u) << c.name;
        for (const QPoint at : {QPoint(0, 0), QPoint(9, 0), QPoint(3, 5)})
            EXPECT_EQ(Colour(child.Image.get(), at.x(), at.y()), Colour(shown.get(), at.x() + 2, at.y() + 3))
                << c.name << " at " << at.x() << "," << at.y();
        // The crop and the step before it are two entries on the stack, so two undos are needed to
        // reach the original.
        child.Undo->trigger();
        child.Undo->trigger();
        EXPECT_TRUE(Samples(child.Image.get()) == original) << c.name;
    }
}

TEST_F(ImageOps, TheBandCropsOnlyAfterChopAndOnlyWhenDrawn)
{
    // Without "Chop" the band selects and crops nothing.
    Drag(QPoint(2, 2), QPoint(20, 20));
    // The wait is there so that a command started by mistake would have ended before the stack is
    // counted.
    WaitForImageCommand(child);
    EXPECT_EQ(child.UndoList.Count, 0);

    // While dragged the band is on screen over the selection.
    child.Chop1->trigger();
    // The press at (4, 4) and the move to (60, 14) should give a band 36 x 10: the width stops at
    // the picture's 40-pixel edge, and the height is 14 - 4.
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(4, 4), child.pb->mapToGlobal(QPoint(4, 4)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(child.pb, &press);
    QMouseEvent move(QEvent::MouseMove, QPoint(60, 14), child.pb->mapToGlobal(QPoint(60, 14)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(child.pb, &move);
    auto* band = child.pb->findChild<QRubberBand*>();
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(band->geometry(), QRect(4, 4, kWidth - 4, 10)) << "held at the image's right edge";
    // A second press drops the band without cropping.
    QApplication::sendEvent(child.pb, &press);
    EXPECT_FALSE(band->isVisible());
    EXPECT_FALSE(child.Flags & mcRubberBand);

    // A click without moving draws nothing and crops nothing, and disarms.
    child.Chop1->trigger();
    // Triggering Chop arms it (ChopState 0); the click below with no move is expected to put it
    // back to -1.
    ASSERT_EQ(child.ChopState, 0);
    Drag(QPoint(10, 10), QPoint(10, 10));
    WaitForImageCommand(child);
    EXPECT_EQ(child.UndoList.Count, 0);
    EXPECT_EQ(child.ChopState, -1);
    Drag(QPoint(2, 2), QPoint(20, 20));
    WaitForImageCommand(child);
    EXPECT_EQ(child.UndoList.Count, 0) << "disarmed after the click";
}

TEST_F(ImageOps, ACroppedPictureIsSavedWithoutAPageOffset)
{
    child.Chop1->trigger();
    Drag(QPoint(6, 4), QPoint(26, 18));
    WaitForImageCommand(child);
    ASSERT_EQ(child.UndoList.Count, 1);
    ASSERT_EQ(child.Image->columns, 20u);
    const QString path = testenv::ProgramDir() + "cropped.png";
    ASSERT_TRUE(child.SaveFile(path));

    // Viewers place a picture by its page: a leftover canvas and offset of
    // the crop would show the saved picture shifted.
    MagickImageInfoPtr info(CloneImageInfo(nullptr));
    // The path is copied into the fixed-size filename buffer of the read info, bounded by
    // MaxTextExtent.
    CopyMagickString(info->filename, QFile::encodeName(path).constData(), MaxTextExtent);
    MagickExceptionPtr exception(AcquireExceptionInfo());
    const MagickImagePtr saved(ReadImage(info.get(), exception.get()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->columns, 20u);
    EXPECT_EQ(saved->rows, 14u);
    EXPECT_EQ(saved->page.x, 0);
    EXPECT_EQ(saved->page.y, 0);
    // A page width or height of 0 means that no canvas size was stored; 20 x 14 is the picture's
    // own size. Either one places the picture at the origin.
    EXPECT_TRUE(saved->page.width == 0 || saved->page.width == 20u) << saved->page.width;
    EXPECT_TRUE(saved->page.height == 0 || saved->page.height == 14u) << saved->page.height;
}

TEST_F(ImageOps, FiltersChangeThePictureAndUndoRestoresItExactly)
{
    struct Case {
        const char* name;
        QAction* item;
        const char* undoCaption;
    };
    // Indexes into results follow this order: 4 and 6 are reduce noise less and extreme, and 7 and
    // 9 are median less and extreme, which the checks at the end compare.
    const Case cases[] = {
        {"normalize", child.Normalize1, "Undo Normalize"},
        {"equalize", child.Equalize1, "Undo Equalize"},
        {"increase contrast", child.Increase1, "Undo Increase Contast"},
        {"decrease contrast", child.Decrease1, "Undo Decrease Contast"},
        {"reduce noise, less", child.Less1, "Reduce noise"},
        {"reduce noise, more", child.More1, "Reduce noise"},
        {"reduce noise, extreme", child.Extreme1, "Reduce noise"},
        {"median, less", child.Less2, "Undo Median filter"},
        {"median, more", child.More2, "Undo Median filter"},
        {"median, extreme", child.Extreme2, "Undo Median filter"},
        {"enhance", child.Enhance2, "Undo Enhance"},
        {"despeckle", child.Despeckle1, "Undo Despeckle"},
        {"emboss", child.Emboss1, "Undo Emboss"},
        {"sharpen", child.Sharpen1, "Undo Sharpen"},
        {"find edges", child.Findedges1, "Undo Find Edges"},
    };
    ModalCatcher boxes;
    std::vector<std::vector<unsigned short>> results;
    for (const Case& c : cases) {
        c.item->trigger();
        WaitForImageCommand(child);
        ASSERT_EQ(child.UndoList.Count, 1) << c.name;
        EXPECT_EQ(child.Undo->text(), c.undoCaption) << c.name;
        const std::vector<unsigned short> changed = Samples(child.Image.get());
        // The grain from Grainy is there so that every filter in the list changes at least one
        // sample.
        EXPECT_FALSE(changed == original) << c.name << " changed nothing";
        results.push_back(changed);
        child.Undo->trigger();
        EXPECT_TRUE(Samples(child.Image.get()) == original) << c.name;
    }
    EXPECT_TRUE(boxes.Captions.isEmpty()) << boxes.Texts.join(",").toStdString();
    // If the less and extreme items of one filter gave the same picture, the radius of the item
    // would not be reaching the library.
    EXPECT_FALSE(results[4] == results[6]) << "the radius of the item counts";
    EXPECT_FALSE(results[7] == results[9]) << "the radius of the item counts";
}

TEST_F(ImageOps, UserDefinedValuesAreAskedForAndCheckedFirst)
{
    struct Case {
        const char* name;
        QAction* item;
        const char* answer;  // null cancels
        bool pushed;
        int width;
    };
    // Widths: 0 means the rotated picture must be wider than 40, without an exact value. Rotating
    // by 0 or 360 degrees, by text that is not a number, or by a cancelled box pushes nothing. "
    // 90.0 " is read despite its spaces and turns the picture to 30 pixels wide.
    const Case cases[] = {
        {"rotate by 0", child.Define1, "0", false, kWidth},
        {"rotate by 360", child.Define1, "360", false, kWidth},
        {"rotate by no number", child.Define1, "thirty", false, kWidth},
        {"rotate cancelled", child.Define1, nullptr, false, kWidth},
        {"rotate by 30", child.Define1, "30", true, 0},
        {"rotate by 90.0", child.Define1, " 90.0 ", true, kHeight},
        {"reduce noise, radius 2", child.Define2, "2", true, kWidth},
        {"reduce noise cancelled", child.Define2, nullptr, false, kWidth},
        {"median, radius 2", child.Define3, "2", true, kWidth},
    };
    for (const Case& c : cases) {
        QString label, proposal, caption;
        ModalAnswer<QInputDialog> answer([&](QInputDialog* box) {
            caption = box->windowTitle();
            label = box->labelText();
            proposal = box->textValue();
            if (c.answer) {
                box->setTextValue(c.answer);
                box->accept();
            } else {
                box->reject();
            }
        });
        ModalCatcher boxes;
        c.item->trigger();
        WaitForImageCommand(child);
        EXPECT_EQ(answer.Count, 1) << c.name;
        EXPECT_EQ(caption, "Userdefined value ") << c.name;
        EXPECT_EQ(child.UndoList.Count, c.pushed ? 1 : 0) << c.name;
        EXPECT_TRUE(boxes.Captions.isEmpty()) << c.name;
        if (c.item == child.Define1) {
            EXPECT_EQ(label, "Specify the number of degrees to rotate the image:") << c.name;
            EXPECT_EQ(proposal, "30") << c.name;
        } else {
            EXPECT_EQ(label, "Enter radius of the pixel neighborhood:") << c.name;
            EXPECT_EQ(proposal, "") << c.name;
        }
        // Only a successful turn by 30 degrees changes the width without a fixed value, so that
        // case checks only that the picture has grown.
        if (c.width > 0)
            EXPECT_EQ(static_cast<int>(child.Image->columns), c.width) << c.name;
        else
            EXPECT_GT(static_cast<int>(child.Image->columns), kWidth) << c.name << ": a rotated picture is wider";
        if (c.pushed)
            child.Undo->trigger();
    }
}

// The expected picture is the library's nonpeak statistic with radius 0 by 0, which is what a
// reduce-noise radius of -3 must come out as.
TEST_F(ImageOps, ANegativeRadiusRunsAsZero)
{
    MagickExceptionPtr exception(AcquireExceptionInfo());
    const MagickImagePtr expected(StatisticImage(child.Image.get(), NonpeakStatistic, 0, 0, exception.get()));
    ASSERT_TRUE(expected);
    ModalAnswer<QInputDialog> answer([](QInputDialog* box) {
        box->setTextValue("-3");
        box->accept();
    });
    child.Define2->trigger();
    WaitForImageCommand(child);
    ASSERT_EQ(child.UndoList.Count, 1);
    EXPECT_TRUE(Samples(child.Image.get()) == Samples(expected.get()));
}

TEST_F(ImageOps, AFailingFlipIsReportedAtOnceAndChangesNothing)
{
    // The width limit is lowered to 10, below the picture's 40 columns, so both the flip and the
    // flop are refused before any work. It is put back right after the two commands, before the
    // checks.
    const MagickSizeType limit = GetMagickResourceLimit(WidthResource);
    SetMagickResourceLimit(WidthResource, 10);
    ModalCatcher boxes;
    child.Flip1->trigger();
    WaitForImageCommand(child);
    child.Flop1->trigger();
    WaitForImageCommand(child);
    SetMagickResourceLimit(WidthResource, limit);
    EXPECT_EQ(boxes.Captions, QStringList({"Error", "Error"}));
    EXPECT_TRUE(boxes.Texts.value(0).contains("40 x 30 pixels is wider than the image library allows: at most 10 pixels"))
        << boxes.Texts.join("|").toStdString();
    EXPECT_EQ(child.UndoList.Count, 0);
    EXPECT_FALSE(child.Flags & mcModified);
    EXPECT_TRUE(Samples(child.Image.get()) == original);
}

TEST_F(ImageOps, APushWhosePictureCannotBeShownStillMarksTheImageModified)
{
    // A picture acquired without reading has no pixels. PushUndo reports false because it cannot
    // be shown, yet the step is still pushed and the window is marked modified.
    ImageInfo* info = CloneImageInfo(nullptr);
    MagickImagePtr empty(AcquireImage(info));  // no pixels: nothing to show
    DestroyImageInfo(info);
    {
        ModalCatcher boxes;
        EXPECT_FALSE(child.PushUndo(std::move(empty), "Undo Test"));
    }
    EXPECT_EQ(child.UndoList.Count, 1);
    EXPECT_TRUE(child.Flags & mcModified);
    // This catcher answers No to the save question, so the close goes ahead and the question's
    // caption is recorded.
    ModalCatcher answers(QMessageBox::No);
    EXPECT_TRUE(child.close());
    EXPECT_EQ(answers.Captions, QStringList({"File needs to be saved. Save?"}));
}

TEST_F(ImageOps, CommandsWaitForAnEditableWindow)
{
    // While StopFlags is nonzero, the flip and Chop are both refused, and Chop stays unarmed at
    // -1. Once it is cleared, the flip pushes a step; setting it again makes Undo leave that step
    // in place.
    child.APT->StopFlags = 1;  // a decoding that was stopped
    child.Flip1->trigger();
    WaitForImageCommand(child);
    child.Chop1->trigger();
    EXPECT_EQ(child.UndoList.Count, 0);
    EXPECT_EQ(child.ChopState, -1);
    child.APT->StopFlags = 0;
    child.Flip1->trigger();
    WaitForImageCommand(child);
    child.APT->StopFlags = 1;
    child.Undo->trigger();
    EXPECT_EQ(child.UndoList.Count, 1);
}

// The toolbar Undo button and the Save action follow the stack of whichever child window is
// active, not only the one that was last edited.
TEST(ImageOpsInMainWindow, TheToolBarUndoFollowsTheActiveWindowsStack)
{
    std::unique_ptr<TMainForm> form = MakeMainForm();
    const QString path = testenv::ProgramDir() + "pattern.png";
    ASSERT_TRUE(fixtures::WriteImage(path, kWidth, kHeight));
    TMDIChild* first = form->CreateMDIChild(path, 0);
    ASSERT_NE(first, nullptr);
    // Events are processed so that the new window's activation reaches the form before its buttons
    // are checked.
    QApplication::processEvents();
    EXPECT_FALSE(form->UndoBtn->isEnabled());
    first->Flip1->trigger();
    WaitForImageCommand(*first);
    EXPECT_TRUE(form->UndoBtn->isEnabled());
    EXPECT_EQ(form->UndoBtn->toolTip(), "Undo Flip");
    EXPECT_TRUE(form->FileSave1->isEnabled()) << "a changed picture can be saved";

    // Another window with nothing to undo takes the button over.
    TMDIChild* second = form->CreateMDIChild(path, 0);
    ASSERT_NE(second, nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(form->UndoBtn->isEnabled());
    // Each child sits inside a QMdiSubWindow, its parent widget, and activating that sub-window
    // makes the first child the active one again.
    form->MDIArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    QApplication::processEvents();
    ASSERT_TRUE(form->UndoBtn->isEnabled());
    form->UndoBtn->trigger();
    EXPECT_EQ(first->UndoList.Count, 0);
    EXPECT_FALSE(form->UndoBtn->isEnabled());
    EXPECT_EQ(form->UndoBtn->toolTip(), "Undo");
    EXPECT_FALSE(first->Flags & mcModified);
}
