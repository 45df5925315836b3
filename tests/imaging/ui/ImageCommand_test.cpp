// Image commands that keep the window alive: with the library's memory and
// map limits lowered, resizing a small picture goes to the disk pixel cache
// (slowly, a pixel a write, as a large picture does under the shipped
// policy), while the window repaints, its gauge moves, and Cancel or closing
// the window ends the command with the picture and its undo stack as they
// were. Results the library may not hold are refused before any work, and
// the library's own failures are shown without its source locations. The
// final apply of the modulate dialog is such a command too.
#include "../ImageFixtures.h"
#include "ModalAnswer.h"
#include "PictureSamples.h"
#include "imaging/ui/MDIChild.h"
#include "imaging/ui/ModulateDlg.h"
#include "imaging/ui/ResizeDlg.h"
#include "support/ModalCatcher.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// Runs the event loop until done() holds, 120 s at most.
bool RunUntil(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 120000) {
        QTimer wake;
        wake.start(5);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// The library's limits lowered for one test and put back afterwards; the
// pixel-cache files go to a folder of the test's own.
class LibraryLimits {
public:
    LibraryLimits()
    {
        previousTemp_ = qgetenv("MAGICK_TEMPORARY_PATH");
        qputenv("MAGICK_TEMPORARY_PATH", QFile::encodeName(Temp.path()));
    }
    ~LibraryLimits()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            SetMagickResourceLimit(it->first, it->second);
        qputenv("MAGICK_TEMPORARY_PATH", previousTemp_);
    }
    void Lower(ResourceType type, MagickSizeType limit)
    {
        saved_.emplace_back(type, GetMagickResourceLimit(type));
        ASSERT_EQ(SetMagickResourceLimit(type, limit), MagickTrue);
    }
    // Pixels beyond 64 KiB live in a file written a pixel at a time.
    void PixelsOnDisk()
    {
        Lower(MemoryResource, 64 * 1024);
        Lower(MapResource, 64 * 1024);
    }
    int CacheFiles() const { return QDir(Temp.path()).entryList({"magick-*"}, QDir::Files).size(); }

    QTemporaryDir Temp;

private:
    std::vector<std::pair<ResourceType, MagickSizeType>> saved_;
    QByteArray previousTemp_;
};

class ImageCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(testenv::ProgramDir()));
        path = testenv::ProgramDir() + "picture.png";
        ASSERT_TRUE(fixtures::WriteImage(path, kWidth, kHeight));
        child = new TMDIChild;
        child->resize(400, 300);
        child->show();
        ASSERT_TRUE(child->OpenFile(path));
    }
    void TearDown() override { delete child.data(); }

    // "Resize..." to width x height pixels through the dialog, closed with OK.
    void StartResize(int width, int height)
    {
        ModalAnswer<TResizeDlg> answer([&](TResizeDlg* dialog) {
            dialog->PixelSize->click();
            dialog->MaintainAspect->setChecked(false);
            for (auto [field, value] : {std::pair{dialog->IWidth, width}, std::pair{dialog->IHeight, height}}) {
                field->selectAll();
                QTest::keyClicks(field, QString::number(value));
            }
            dialog->accept();
        });
        child->Resize1->trigger();
        EXPECT_EQ(answer.Count, 1);
    }

    // "Modulate and gamma-correct..." with brightness 130, saturation 70,
    // hue 90 and the given gamma bar position, closed with OK.
    void StartModulate(int gamma)
    {
        ModalAnswer<TModulateDlg> answer([&](TModulateDlg* dialog) {
            dialog->Brightness->setValue(130);
            dialog->Saturation->setValue(70);
            dialog->Hue->setValue(90);
            dialog->Gamma->setValue(gamma);
            dialog->accept();
        });
        child->Modulateandgammacorrect1->trigger();
        EXPECT_EQ(answer.Count, 1);
    }

    bool CommandShown() const { return child && child->ProgressPanel->isVisible(); }

    // A timer of the GUI thread (standing for the window's clock) that
    // counts its ticks and the gauge's widths while a command runs.
    struct GuiThreadWatch {
        explicit GuiThreadWatch(const ImageCommand& test)
        {
            QObject::connect(&clock, &QTimer::timeout, [this, &test] {
                if (!test.CommandShown())
                    return;
                ++Ticks;
                GaugeWidths.insert(test.child->gauge->width());
            });
            clock.start(10);
        }
        bool SawTheWindowLive() const { return Ticks >= 10 && GaugeWidths.size() >= 3; }

        int Ticks = 0;
        std::set<int> GaugeWidths;
        QTimer clock;
    };

    QString path;
    QPointer<TMDIChild> child;
};

}  // namespace

TEST_F(ImageCommand, AResizeOnTheDiskCacheLetsTheWindowLiveAndCancelKeepsPictureAndUndoStack)
{
    child->Flip1->trigger();
    ASSERT_TRUE(RunUntil([&] { return child->UndoList.Count == 1 && !CommandShown(); }));
    const std::vector<unsigned short> before = Samples(child->Image.get());

    LibraryLimits limits;
    limits.PixelsOnDisk();
    ModalCatcher boxes;
    GuiThreadWatch watch(*this);

    StartResize(800, 600);
    ASSERT_TRUE(CommandShown()) << "the command runs on after the menu command returned";
    EXPECT_TRUE(child->CancelBtn->isVisible());
    ASSERT_TRUE(RunUntil([&] { return !CommandShown() || watch.SawTheWindowLive(); }));
    ASSERT_TRUE(CommandShown()) << "ended before the window's timers ran: " << watch.Ticks << " ticks, "
                                << watch.GaugeWidths.size() << " gauge widths";
    EXPECT_GE(limits.CacheFiles(), 1) << "the result is on the disk cache";

    // The window takes no other edit meanwhile.
    EXPECT_FALSE(child->Edit1->isEnabled());
    EXPECT_FALSE(child->Transform1->isEnabled());
    child->Flop1->trigger();
    child->Undo->trigger();
    EXPECT_EQ(child->UndoList.Count, 1);

    child->CancelBtn->click();
    ASSERT_TRUE(RunUntil([&] { return !CommandShown(); }));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("|").toStdString();
    EXPECT_EQ(child->UndoList.Count, 1);
    EXPECT_EQ(child->Undo->text(), "Undo Flip");
    EXPECT_TRUE(Samples(child->Image.get()) == before) << "the picture as it was";
    EXPECT_EQ(child->pb->size(), QSize(kWidth, kHeight));
    EXPECT_EQ(limits.CacheFiles(), 0) << "the cancelled result's file is gone";
    EXPECT_TRUE(child->Edit1->isEnabled());
    EXPECT_TRUE(child->Transform1->isEnabled());

    // Left to finish, the result on disk becomes the picture.
    StartResize(400, 300);
    ASSERT_TRUE(RunUntil([&] { return !CommandShown(); }));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("|").toStdString();
    ASSERT_EQ(child->UndoList.Count, 2);
    EXPECT_EQ(child->Undo->text(), "Undo Resize");
    EXPECT_EQ(static_cast<int>(child->Image->columns), 400);
    EXPECT_EQ(static_cast<int>(child->Image->rows), 300);
    EXPECT_EQ(GetImagePixelCacheType(child->Image.get()), DiskCache);
    EXPECT_EQ(child->pb->size(), QSize(400, 300));
    child->Undo->trigger();
    EXPECT_TRUE(Samples(child->Image.get()) == before);
}

TEST_F(ImageCommand, AModulationOnTheDiskCacheLetsTheWindowLiveAndCancelKeepsPictureAndUndoStack)
{
    // Row by row, a modulation on the disk cache is quicker than a resize: a
    // larger picture keeps it running long enough.
    StartResize(2000, 1500);
    ASSERT_TRUE(RunUntil([&] { return child->UndoList.Count == 1 && !CommandShown(); }));
    const std::vector<unsigned short> before = Samples(child->Image.get());
    std::vector<unsigned short> expected;
    {
        MagickExceptionPtr exception(AcquireExceptionInfo());
        MagickImagePtr copy(CloneImage(child->Image.get(), 0, 0, MagickTrue, exception.get()));
        ASSERT_TRUE(ModulateImage(copy.get(), "130,70,90"));
        ASSERT_TRUE(GammaImage(copy.get(), "1.50,1.50,1.50"));
        expected = Samples(copy.get());
    }

    LibraryLimits limits;
    limits.PixelsOnDisk();
    ModalCatcher boxes;
    GuiThreadWatch watch(*this);

    StartModulate(30);
    ASSERT_TRUE(CommandShown()) << "the modulation runs on after the dialog closed";
    ASSERT_TRUE(RunUntil([&] { return !CommandShown() || watch.SawTheWindowLive(); }));
    ASSERT_TRUE(CommandShown()) << "ended before the window's timers ran: " << watch.Ticks << " ticks, "
                                << watch.GaugeWidths.size() << " gauge widths";
    EXPECT_GE(limits.CacheFiles(), 1) << "the copy is on the disk cache";

    // The window takes no other edit meanwhile, not even another modulation.
    EXPECT_FALSE(child->Enhance1->isEnabled());
    {
        ModalAnswer<TModulateDlg> notAsked([](TModulateDlg* dialog) { dialog->accept(); });
        child->Modulateandgammacorrect1Click();
        EXPECT_EQ(notAsked.Count, 0);
    }
    child->Undo->trigger();
    EXPECT_EQ(child->UndoList.Count, 1);

    child->CancelBtn->click();
    ASSERT_TRUE(RunUntil([&] { return !CommandShown(); }));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("|").toStdString();
    EXPECT_EQ(child->UndoList.Count, 1);
    EXPECT_EQ(child->Undo->text(), "Undo Resize");
    EXPECT_TRUE(Samples(child->Image.get()) == before) << "the picture as it was";
    EXPECT_EQ(limits.CacheFiles(), 0) << "the cancelled copy's file is gone";
    EXPECT_TRUE(child->Enhance1->isEnabled());

    // Left to finish, the modulated copy becomes the picture, undone as one step.
    StartModulate(30);
    ASSERT_TRUE(RunUntil([&] { return !CommandShown(); }));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("|").toStdString();
    ASSERT_EQ(child->UndoList.Count, 2);
    EXPECT_EQ(child->Undo->text(), "Modulate Image");
    EXPECT_TRUE(Samples(child->Image.get()) == expected);
    child->Undo->trigger();
    EXPECT_TRUE(Samples(child->Image.get()) == before);
}

TEST_F(ImageCommand, ClosingTheWindowMidCommandCancelsItCleanly)
{
    LibraryLimits limits;
    limits.PixelsOnDisk();
    ModalCatcher boxes;
    StartResize(800, 600);
    ASSERT_TRUE(RunUntil([&] { return !CommandShown() || child->gauge->width() > 2; }));
    ASSERT_TRUE(CommandShown()) << "the command ran to its end inside the menu command";

    EXPECT_TRUE(child->close());
    ASSERT_TRUE(RunUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return child.isNull();
    }));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("|").toStdString();
    EXPECT_EQ(limits.CacheFiles(), 0) << "no pixel-cache file is left behind";
}

TEST_F(ImageCommand, AResultBeyondTheLibrarysLimitsIsRefusedAtOnceInPlainWords)
{
    struct Case {
        const char* name;
        std::vector<std::pair<ResourceType, MagickSizeType>> limits;
        const char* text;
    };
    const Case cases[] = {
        {"wider than allowed",
         {{WidthResource, 1000}},
         "A picture of 2000 x 1500 pixels is wider than the image library allows: at most 1000 pixels."},
        {"higher than allowed",
         {{HeightResource, 1000}},
         "A picture of 2000 x 1500 pixels is higher than the image library allows: at most 1000 pixels."},
        {"beyond the disk",
         {{MemoryResource, 1024 * 1024}, {DiskResource, 16 * 1024 * 1024}},
         "A picture of 2000 x 1500 pixels needs 23 MiB, more than the image library may use for one picture: "
         "at most 16 MiB on disk (1 MiB in memory)."},
    };
    const std::vector<unsigned short> before = Samples(child->Image.get());
    for (const Case& c : cases) {
        LibraryLimits limits;
        for (const auto& [type, limit] : c.limits)
            limits.Lower(type, limit);
        ModalCatcher boxes;
        StartResize(2000, 1500);
        EXPECT_FALSE(CommandShown()) << c.name << ": nothing started";
        EXPECT_EQ(limits.CacheFiles(), 0) << c.name;
        EXPECT_EQ(boxes.Captions, QStringList({"Error"})) << c.name;
        EXPECT_EQ(boxes.Texts.join("|").toStdString(), (child->windowTitle() + "\n" + c.text).toStdString()) << c.name;
        EXPECT_EQ(child->UndoList.Count, 0) << c.name;
        EXPECT_TRUE(Samples(child->Image.get()) == before) << c.name;
    }
}

TEST_F(ImageCommand, RotationsAndResizesAreJudgedByThePicturesTheLibraryReallyMakes)
{
    struct Case {
        const char* name;
        int width, height;  // of the picture
        std::function<void()> start;
        std::vector<std::pair<ResourceType, MagickSizeType>> limits;
        const char* refusal;           // null: made
        std::size_t columns, rows;     // of the picture made
    };
    const auto rotateBy = [this](const char* degrees) {
        ModalAnswer<QInputDialog> answer([degrees](QInputDialog* box) {
            box->setTextValue(degrees);
            box->accept();
        });
        child->Define1->trigger();
        EXPECT_EQ(answer.Count, 1);
    };
    // A rotation is up to two pixels wider and higher than the box around
    // the turned rectangle (1000 x 1000 here); a tall picture resized to a
    // wide one passes through a picture as wide as the one and as high as
    // the other.
    const Case cases[] = {
        {"rotated by 45 degrees beyond the width", 707, 707, [this] { child->N451->trigger(); },
         {{WidthResource, 1000}, {HeightResource, 1000}},
         "A picture of 1001 x 1001 pixels is wider than the image library allows: at most 1000 pixels.", 0, 0},
        {"rotated by 45 degrees just inside", 707, 707, [this] { child->N451->trigger(); },
         {{WidthResource, 1001}, {HeightResource, 1001}}, nullptr, 1001, 1001},
        {"rotated by 0.05 degrees beyond the shipped width", 15999, 10, [&] { rotateBy("0.05"); },
         {{WidthResource, 16000}},
         "A picture of 16001 x 26 pixels is wider than the image library allows: at most 16000 pixels.", 0, 0},
        {"resized from tall to wide beyond the disk", 100, 1000, [this] { StartResize(1000, 100); },
         {{MemoryResource, 64 * 1024}, {MapResource, 64 * 1024}, {DiskResource, 2 * 1024 * 1024}},
         "Making a picture of 1000 x 100 pixels takes one of 1000 x 1000 pixels on the way, which needs 8 MiB, "
         "more than the image library may use for one picture: at most 2 MiB on disk (64 KiB in memory).",
         0, 0},
    };
    for (const Case& c : cases) {
        const QString picture = testenv::ProgramDir() + QString("%1x%2.png").arg(c.width).arg(c.height);
        ASSERT_TRUE(fixtures::WriteImage(picture, c.width, c.height)) << c.name;
        delete child.data();
        child = new TMDIChild;
        child->show();
        ASSERT_TRUE(child->OpenFile(picture)) << c.name;

        LibraryLimits limits;
        for (const auto& [type, limit] : c.limits)
            limits.Lower(type, limit);
        ModalCatcher boxes;
        c.start();
        ASSERT_TRUE(RunUntil([&] { return !CommandShown(); })) << c.name;
        if (c.refusal) {
            EXPECT_EQ(boxes.Texts.join("|").toStdString(), (child->windowTitle() + "\n" + c.refusal).toStdString())
                << c.name;
            EXPECT_EQ(child->UndoList.Count, 0) << c.name;
            EXPECT_EQ(limits.CacheFiles(), 0) << c.name << ": refused before any work";
        } else {
            EXPECT_TRUE(boxes.Texts.isEmpty()) << c.name << ": " << boxes.Texts.join("|").toStdString();
            ASSERT_EQ(child->UndoList.Count, 1) << c.name;
            EXPECT_EQ(child->Image->columns, c.columns) << c.name;
            EXPECT_EQ(child->Image->rows, c.rows) << c.name;
        }
    }
}

TEST_F(ImageCommand, ALibraryFailureIsShownWithoutTheLibrarysSourceLocation)
{
    LibraryLimits limits;
    limits.PixelsOnDisk();
    // Room on disk for one 400 x 300 picture (960,000 bytes), not for two.
    limits.Lower(DiskResource, 1536 * 1024);
    StartResize(400, 300);
    ASSERT_TRUE(RunUntil([&] { return !CommandShown(); }));
    ASSERT_EQ(child->UndoList.Count, 1);
    const std::vector<unsigned short> resized = Samples(child->Image.get());

    ModalCatcher boxes;
    child->Flip1->trigger();
    ASSERT_TRUE(RunUntil([&] { return !CommandShown(); }));
    EXPECT_EQ(boxes.Captions, QStringList({"Error"}));
    EXPECT_EQ(boxes.Texts.join("|").toStdString(), (child->windowTitle() + "\ncache resources exhausted `" + path + "'\n").toStdString());
    EXPECT_EQ(child->UndoList.Count, 1);
    EXPECT_TRUE(Samples(child->Image.get()) == resized);
}

TEST_F(ImageCommand, AModulationThatFailsIsNoSuccessEvenWhenTheGammaStepWorks)
{
    LibraryLimits limits;
    // Pixels beyond 1 KiB go to disk, where there is room for one 40 x 30
    // picture (9,600 bytes), not for two.
    limits.Lower(MemoryResource, 1024);
    limits.Lower(MapResource, 1024);
    limits.Lower(DiskResource, 12 * 1024);
    child->Flip1->trigger();
    ASSERT_TRUE(RunUntil([&] { return !CommandShown(); }));
    ASSERT_EQ(child->UndoList.Count, 1);
    const std::vector<unsigned short> flipped = Samples(child->Image.get());

    ModalCatcher boxes;
    // The gamma stays 1.00, a step that needs no pixels; the modulation
    // cannot get pixels of its own for the copy.
    StartModulate(20);
    ASSERT_TRUE(RunUntil([&] { return !CommandShown(); }));
    EXPECT_EQ(boxes.Captions, QStringList({"Error"}));
    EXPECT_EQ(boxes.Texts.join("|").toStdString(),
              ("Failed to modulate image!\ncache resources exhausted `" + path + "'\n").toStdString());
    EXPECT_EQ(child->UndoList.Count, 1);
    EXPECT_EQ(child->Undo->text(), "Undo Flip");
    EXPECT_TRUE(Samples(child->Image.get()) == flipped);
}
