// The image operations of the Transform, Effect and Enhance menus. Each makes
// a new picture through MagickCore on a thread of its own (TImageCommand)
// and, when it is done, pushes the old one onto the undo stack; a failing or
// cancelled call leaves picture and stack as they were, and a failure is
// reported.
#include "imaging/ImageCommand.h"
#include "imaging/MagickCommandSizes.h"
#include "imaging/MagickLimits.h"
#include "imaging/NeighbourhoodStatistic.h"
#include "imaging/ui/MDIChild.h"
#include "imaging/ui/WaitCursor.h"

#include "platform/CNumbers.h"
#include "shell/ui/GraphicLabel.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>

namespace {

// The caption of the boxes that ask for a number.
const QString kAskCaption = "Userdefined value ";

// How often the gauge follows a running command.
constexpr int kCommandPollMs = 50;

// Reduce noise and median filter look at a square neighbourhood of 2r + 1
// pixels; 0 lets MagickCore choose one. A radius beyond the picture changes
// nothing more, so it is held there (and a huge number cannot overflow).
size_t NeighbourhoodWidth(double radius, const Image* image)
{
    // A zero, negative or NaN radius fails radius > 0.0, so 0 is returned and MagickCore picks the
    // width itself.
    if (!(radius > 0.0))
        return 0;
    // The radius is capped at the longer side. On 800 x 600 pixels a radius of 3 gives 2 * 3 + 1 =
    // 7, and a radius of 1e9 gives 2 * 800 + 1 = 1601.
    const double largest = static_cast<double>(std::max(image->columns, image->rows));
    return static_cast<size_t>(2.0 * std::min(radius, largest) + 1.0);
}

}  // namespace

// Starts make on its own thread against the current picture and returns at once. It returns true
// only if the command started. PollImageCommand then follows the command through the timer, and
// FinishImageCommand stores the result. A refused size or a failed start leaves Command, the
// picture and the undo stack untouched.
bool TMDIChild::RunImageCommand(const std::function<::Image*(const ::Image*, ExceptionInfo*)>& make,
                                const QString& caption, const TPictureSizes& sizes, const QString& failureText)
{
    if (!IsEditable())
        return false;
    TPictureSizes checked = sizes;
    // If either size is 0, the result is taken to keep the current picture's size (flip, flop, the
    // effects), and that size is checked against the limits.
    if (!checked.columns || !checked.rows) {
        checked.columns = Image->columns;
        checked.rows = Image->rows;
    }
    const std::size_t columns = checked.columns, rows = checked.rows;
    const QString refusal = PictureSizeRefusal(checked);
    if (!refusal.isEmpty()) {
        QMessageBox box(QMessageBox::Critical, "Error", QString("%1\n%2").arg(windowTitle(), refusal), QMessageBox::Ok,
                        this);
        box.exec();
        return false;
    }
    // The command reads the picture through this raw pointer while it runs. ShowView returns early
    // while Command is set, so the picture is not replaced underneath it.
    auto command = std::make_unique<TImageCommand>(Image.get(), make);
    // A command that cannot start leaves its report in the window's exception, which is shown.
    // Nothing is stored.
    if (!command->Start()) {
        InheritException(Exception.get(), command->Report());
        ShowImageError(Exception.get());
        return false;
    }
    // Command is set only after a successful start. Its being non-null is what PollImageCommand
    // and ShowView test for a running command.
    Command = std::move(command);
    commandCaption_ = caption;
    commandFailureText_ = failureText;

    LbTarget->setText(windowTitle());
    LbPayload->setText(QString("%1 x %2 pixels").arg(columns).arg(rows));
    // The "Undo " prefix is dropped for the status text: "Undo Flip" shows as "Flip", and a
    // caption without the prefix shows as it is.
    LbStatus->setText(caption.startsWith("Undo ") ? caption.mid(5) : caption);
    LbGaugePos->setText("0 %");
    SetGaugeBar(0);
    ShowProgress(true);
    // The edit menus stay disabled until FinishImageCommand, so no second command or undo can
    // start against the same picture.
    EnableEditMenus(false);
    pb->setCursor(Qt::BusyCursor);
    // The timer is created and connected once per window and restarted for each command, so ticks
    // never reach PollImageCommand twice.
    if (!commandTimer_) {
        commandTimer_ = new QTimer(this);
        connect(commandTimer_, &QTimer::timeout, this, &TMDIChild::PollImageCommand);
    }
    commandTimer_->start(kCommandPollMs);
    return true;
}

void TMDIChild::PollImageCommand()
{
    // A tick arriving with no command only stops the timer.
    if (!Command) {
        commandTimer_->stop();
        return;
    }
    const int permille = Command->ProgressPermille();
    SetGaugeBar(permille);
    // Integer division truncates: 537 permille shows as "53 %".
    LbGaugePos->setText(QString("%1 %").arg(permille / 10));
    // The gauge is updated before the check, so the last progress value is shown before finishing.
    if (Command->Finished())
        FinishImageCommand();
}

void TMDIChild::FinishImageCommand()
{
    // The timer is stopped before waiting for the thread, so no further tick can re-enter while
    // the command is joined.
    commandTimer_->stop();
    Command->Wait();
    // Moving the command out empties Command before the message boxes and PushUndo run, so every
    // later check sees no running command. The command is freed when this method returns.
    const std::unique_ptr<TImageCommand> command = std::move(Command);
    pb->unsetCursor();
    ShowProgress(false);
    EnableEditMenus(true);
    // Menus and cursor are already restored at this point, so a cancel needs no further cleanup.
    if (command->Cancelled())
        return;  // the picture and the undo stack stay as they were
    MagickImagePtr made = command->TakeResult();
    if (!made) {
        InheritException(Exception.get(), command->Report());
        // A null result with no recorded report still needs a message: a ResourceLimitError naming
        // the caption is raised so that ShowImageError has something to show.
        if (Exception->severity == UndefinedException)
            ThrowMagickException(Exception.get(), GetMagickModule(), ResourceLimitError, "Operation failed",
                                 "`%s'", commandCaption_.toUtf8().constData());
        ShowImageError(Exception.get(), commandFailureText_);
        return;
    }
    WaitCursor busy;
    // PushUndo takes both the new picture and the display picture the command already prepared.
    PushUndo(std::move(made), commandCaption_, command->TakePicture());
}

void TMDIChild::EnableEditMenus(bool enabled)
{
    for (QMenu* menu : {Edit1, Images1, Transform1, Effect1, Enhance1})
        menu->setEnabled(enabled);
}

// Adapts in-place MagickCore calls to RunImageCommand. The change runs on a clone of the picture,
// and the original is never touched, so the undo record can hold it. A false return from change
// discards the clone, and the command then counts as failed.
bool TMDIChild::RunOnCopy(const std::function<bool(::Image*)>& change, const QString& caption,
                          const QString& failureText)
{
    return RunImageCommand(
        // Runs later, on the command's thread: change is kept by value.
        [change](const ::Image* image, ExceptionInfo* exception) -> ::Image* {
            // Columns and rows of 0 with MagickTrue clone the full picture including its pixels.
            MagickImagePtr copy(CloneImage(image, 0, 0, MagickTrue, exception));
            if (!copy)
                return nullptr;
            const bool changed = change(copy.get());
            // In-place calls leave their report in the copy.
            InheritException(exception, &copy->exception);
            ClearMagickException(&copy->exception);
            // When the change fails, the copy is still owned here and is freed on return.
            return changed ? copy.release() : nullptr;
        },
        caption, {}, failureText);
}

// Returns false on Cancel or on text that does not parse as a number.
bool TMDIChild::AskNumber(const QString& prompt, const QString& proposal, double& value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, kAskCaption, prompt, QLineEdit::Normal, proposal, &ok);
    if (!ok)
        return false;
    // Text that is no number ends the command as Cancel does.
    return cnum::TryParseFloat(text.trimmed().toStdString(), value);
}

void TMDIChild::Flip1Click()
{
    RunImageCommand(FlipImage, "Undo Flip");
}

void TMDIChild::Flop1Click()
{
    RunImageCommand(FlopImage, "Undo Flop");
}

void TMDIChild::RotateClick(QAction* item)
{
    if (!IsEditable())
        return;
    // The menu data holds whole degrees. A 0 marks the entry that asks for a value, and "30" is
    // proposed.
    double degrees = item->data().toInt();
    if (degrees == 0 && !AskNumber("Specify the number of degrees to rotate the image:", "30", degrees))
        return;
    // Values outside (0, 360) and NaN end the command silently.
    if (!(degrees > 0.0 && degrees < 360.0))
        return;
    // RotatedSizes gives the size of the rotated result, so the limit check applies to the larger
    // picture, not the current one.
    RunImageCommand([degrees](const ::Image* image,
                              ExceptionInfo* exception) { return RotateImage(image, degrees, exception); },
                    "Undo Rotate",
                    RotatedSizes(Image->columns, Image->rows, Image->page.x, Image->page.y, degrees));
}

void TMDIChild::Chop1Click()
{
    ChopState = IsEditable() ? 0 : -1;
}

void TMDIChild::Normalize1Click()
{
    // A MagickFalse result discards the copy and reports the failure.
    RunOnCopy([](::Image* image) { return NormalizeImage(image) != MagickFalse; }, "Undo Normalize");
}

void TMDIChild::Equalize1Click()
{
    RunOnCopy([](::Image* image) { return EqualizeImage(image) != MagickFalse; }, "Undo Equalize");
}

void TMDIChild::ContrastClick(QAction* item)
{
    const bool increase = item->data().toInt() != 0;
    RunOnCopy(
        [increase](::Image* image) {
            // The result of ContrastImage is not examined. The copy is always kept.
            ContrastImage(image, increase ? MagickTrue : MagickFalse);
            return true;
        },
        QString("Undo %1 Contast").arg(increase ? "Increase" : "Decrease"));
}

void TMDIChild::ReduceNoise(QAction* item)
{
    if (!IsEditable())
        return;
    const auto* menu = qobject_cast<const QMenu*>(item->parent());
    // The parent submenu's data picks the statistic: 1 means median filter, and anything else
    // means noise reduction.
    const bool median = menu && menu->menuAction()->data().toInt() == 1;
    double radius = 0.0;
    // Entries 0, 1 and 2 mean radii 1, 3 and 5, and 10 asks for a radius. Any other value keeps 0,
    // which lets MagickCore choose the width.
    switch (item->data().toInt()) {
    case 0: radius = 1.0; break;
    case 1: radius = 3.0; break;
    case 2: radius = 5.0; break;
    case 10:
        if (!AskNumber("Enter radius of the pixel neighborhood:", QString(), radius))
            return;
        // A negative or NaN typed radius becomes 0.
        if (!(radius >= 0.0))
            radius = 0.0;
        break;
    default: break;
    }
    const size_t width = NeighbourhoodWidth(radius, Image.get());
    const size_t quickest = LargestQuickWidth(Image->columns, Image->rows);
    // The message inverts width = 2r + 1: a quickest width of 41 reports a largest radius of 20.
    if (width > quickest) {
        // A typed radius has no natural bound, and the time grows with it.
        QMessageBox::information(
            this, "Radius too large",
            QString("A radius of %1 takes too long on a picture of %2 x %3 pixels.\n"
                    "The largest radius that finishes within a few seconds is %4.")
                .arg(radius)
                .arg(Image->columns)
                .arg(Image->rows)
                .arg(static_cast<double>(quickest - 1) / 2));
        return;
    }
    const StatisticType statistic = median ? MedianStatistic : NonpeakStatistic;
    RunImageCommand(
        [statistic, width](const ::Image* image, ExceptionInfo* exception) {
            return FastStatisticImage(image, statistic, width, exception);
        },
        median ? "Undo Median filter" : "Reduce noise");
}

void TMDIChild::Enhance2Click()
{
    RunImageCommand(EnhanceImage, "Undo Enhance");
}

void TMDIChild::Despeckle1Click()
{
    RunImageCommand(DespeckleImage, "Undo Despeckle");
}

void TMDIChild::Emboss1Click()
{
    RunImageCommand([](const ::Image* image, ExceptionInfo* exception) { return EmbossImage(image, 2.0, 1.0, exception); },
                    "Undo Emboss");
}

void TMDIChild::Sharpen1Click()
{
    RunImageCommand(
        [](const ::Image* image, ExceptionInfo* exception) { return SharpenImage(image, 0.0, 1.0, exception); },
        "Undo Sharpen");
}

void TMDIChild::Findedges1Click()
{
    RunImageCommand([](const ::Image* image, ExceptionInfo* exception) { return EdgeImage(image, 0.0, exception); },
                    "Undo Find Edges");
}
