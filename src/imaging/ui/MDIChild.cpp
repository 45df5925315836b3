// The image window's life: its form, the close rules and teardown, the
// progress panel and the pictures it paints.
#include "imaging/ui/MDIChild.h"

#include "imaging/ImageCommand.h"
#include "imaging/LookupTables.h"
#include "imaging/MagickLimits.h"
#include "maps/EarthView.h"
#include "imaging/MagickSupport.h"
#include "orbit/Sat.h"
#include "platform/ProgramFolder.h"
#include "shell/AppFolders.h"
#include "shell/ui/GraphicLabel.h"
#include "shell/ui/LogForm.h"
#include "shell/ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// The window's colour (maroon), also the colour of an empty picture.
const QColor kWindowColour(0x80, 0x00, 0x00);
// The progress panel's backdrop: dark, so its white texts read on any picture.
const QColor kProgressColour(0x20, 0x28, 0x38);
}  // namespace

// Answers false when there is no pass to fill. Otherwise it reads the pass-information file in the
// recording's folder under the recording's base name with ".txt", and answers what
// ReadPassInfoFile returns. completeBaseName drops only the last suffix, so "/rec/a.b.wav" reads
// "/rec/a.b.txt".
TMDIChild::TPassIdentifier TMDIChild::IdentifyRecording = [](TMDIChild*, const QString& audioPath, TSat* pass) {
    if (!pass)
        return false;
    const QFileInfo audio(audioPath);
    return pass->ReadPassInfoFile(audio.path() + "/" + audio.completeBaseName() + ".txt");
};

// While a main window exists it answers, so the chooser's running rows decide. Without one, the
// view is looked up in the table folder derived from the program folder alone.
TMDIChild::TTableFinder TMDIChild::LUTFileName = [](int view) {
    if (MainForm)
        return MainForm->GetLUTFileName(view);
    return LookupTableFileName(view, TAppFolders(programfolder::Path(), nullptr).GetLUTDir());
};

// paintEvent fills each rectangle it paints before drawing, so Qt is told not to erase the
// widget's background first.
TPaintBox::TPaintBox(TMDIChild* owner) : QWidget(owner), owner_(owner)
{
    setObjectName("pb");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Nothing is painted while the window closes or while its scroll ranges change; UpdateScrollRange
// clears the second flag. In the map role DrawMap runs first, so the picture is current before it
// is copied. The exposed rectangle is filled with the window colour, then the same rectangle of
// DisplayBitmap is drawn at the same place, because the paint box sits at the picture's origin.
// Parts beyond the picture keep the fill.
void TPaintBox::paintEvent(QPaintEvent* event)
{
    if (owner_->Flags & (mcClosing | mcScrollChanging))
        return;
    if (owner_->Flags & mcFlatEarth)
        owner_->DrawMap();
    if (owner_->DisplayBitmap.isNull())
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    painter.drawImage(event->rect().topLeft(), owner_->DisplayBitmap, event->rect());
}

// The engine and the exception record are made in the initializer list, before the form exists.
// EnsureMagickCore runs before any other library call of the window. With WA_DeleteOnClose, an
// accepted close deletes the widget, which ends in the destructor.
TMDIChild::TMDIChild(QWidget* parent)
    : QWidget(parent), APT(std::make_unique<TAPT>()), Exception(AcquireExceptionInfo())
{
    EnsureMagickCore();
    setAttribute(Qt::WA_DeleteOnClose);
    BuildForm();
    BuildMenus();
    // The engine's own failures: topmost boxes without an owner.
    APT->OnError = [this](const QString& text, const QString& caption) { ShowBox(text, caption, true, false); };
}

// Teardown returns at once when FormClose has already run it, so the window's parts are released
// only once.
TMDIChild::~TMDIChild()
{
    Flags |= mcClosing;
    Teardown();
}

void TMDIChild::BuildForm()
{
    setObjectName("MDIChild");
    resize(640, 480);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kWindowColour);
    setPalette(colours);
    setAutoFillBackground(true);

    sb = new QScrollArea(this);
    sb->setObjectName("sb");
    sb->setFrameShape(QFrame::NoFrame);
    sb->setWidgetResizable(false);
    sb->setPalette(colours);
    pb = new TPaintBox(this);
    pb->setPalette(colours);
    QFont font("Verdana");
    font.setPixelSize(11);
    pb->setFont(font);
    sb->setWidget(pb);
    // The read-outs follow the pointer without a button held.
    pb->setMouseTracking(true);
    // The viewport's events pass through this window's eventFilter before the viewport gets them.
    sb->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sb);

    // The decode progress sits on a backdrop of its own over the picture,
    // sized to its texts so that a long path is shown whole.
    ProgressPanel = new QFrame(this);
    ProgressPanel->setObjectName("ProgressPanel");
    ProgressPanel->setFrameShape(QFrame::StyledPanel);
    ProgressPanel->setAutoFillBackground(true);
    QPalette backdrop = ProgressPanel->palette();
    backdrop.setColor(QPalette::Window, kProgressColour);
    backdrop.setColor(QPalette::WindowText, QColor(Qt::white));
    ProgressPanel->setPalette(backdrop);
    auto* rows = new QGridLayout(ProgressPanel);
    rows->setContentsMargins(8, 6, 10, 8);
    rows->setHorizontalSpacing(6);
    rows->setVerticalSpacing(0);
    // The panel follows its contents as texts change.
    rows->setSizeConstraint(QLayout::SetFixedSize);

    // Each label is transparent over the panel's dark backdrop. Names label the rows on the right;
    // values start on the left.
    auto makeLabel = [this](const char* name, const QString& text, TGLTextHorzAlign align) {
        auto* label = new TGraphicLabel(ProgressPanel);
        label->setObjectName(name);
        label->setText(text);
        label->FSetHorzAlign(align);
        label->SetTransparent(true);
        // The layout makes a label as wide as its text: no offset, or the
        // text would be cut at the far side.
        label->FSetxOffset(0);
        label->setMinimumHeight(17);
        return label;
    };
    Label1 = makeLabel("Label1", "Target:", thRight);
    Label2 = makeLabel("Label2", "Payload:", thRight);
    Label3 = makeLabel("Label3", "Status:", thRight);
    LbTarget = makeLabel("LbTarget", QString(), thLeft);
    LbPayload = makeLabel("LbPayload", QString(), thLeft);
    LbStatus = makeLabel("LbStatus", QString(), thLeft);

    GaugePanel = new QFrame(ProgressPanel);
    GaugePanel->setObjectName("GaugePanel");
    GaugePanel->setFrameShape(QFrame::Panel);
    GaugePanel->setFrameShadow(QFrame::Sunken);
    // The bar starts at x = 2 and grows to kGaugeWidth (200), so a full bar ends at 202. That
    // leaves 204..242 for the line count, inside the panel's 246 pixels.
    GaugePanel->setFixedSize(246, 20);
    gauge = new QFrame(GaugePanel);
    gauge->setObjectName("gauge");
    gauge->setStyleSheet("background: #3060c0;");
    gauge->setGeometry(2, 2, 1, 16);
    LbGaugePos = new QLabel("Val", GaugePanel);
    LbGaugePos->setObjectName("LbGaugePos");
    LbGaugePos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LbGaugePos->setGeometry(204, 2, 38, 16);
    CancelBtn = new QPushButton("Cancel", ProgressPanel);
    CancelBtn->setObjectName("CancelBtn");
    rows->addWidget(Label1, 0, 0);
    rows->addWidget(LbTarget, 0, 1);
    rows->addWidget(Label2, 1, 0);
    rows->addWidget(LbPayload, 1, 1);
    rows->addWidget(Label3, 2, 0);
    rows->addWidget(LbStatus, 2, 1);
    rows->addWidget(GaugePanel, 3, 1, Qt::AlignLeft);
    rows->addItem(new QSpacerItem(0, 6), 4, 1);
    rows->addWidget(CancelBtn, 5, 1, Qt::AlignLeft);
    ProgressPanel->hide();
    connect(CancelBtn, &QPushButton::clicked, this, &TMDIChild::CancelBtnClick);
}

// The function-local defaults are made on the first call and live to the program's end, so the
// returned reference stays valid. The main window's settings are used only when both the window
// and its Settings exist.
const TSetting& TMDIChild::Settings() const
{
    static const TSetting defaults;
    return MainForm && MainForm->Settings ? *MainForm->Settings : defaults;
}

TAppFolders TMDIChild::Folders() const
{
    return MainForm ? MainForm->Folders() : TAppFolders(programfolder::Path(), nullptr);
}

// With owned false the box has no parent window. exec blocks until the box is dismissed and runs a
// local event loop meanwhile.
void TMDIChild::ShowBox(const QString& text, const QString& caption, bool topmost, bool owned)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owned ? this : nullptr);
    if (topmost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

// ---- the form's events ----

void TMDIChild::closeEvent(QCloseEvent* event)
{
    // An ignored event keeps the window open.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// The map role closes without questions. The processing thread's log counts as busy only while
// that thread has not terminated. The daily log run counts as busy through dailyLogBusy_.
bool TMDIChild::FormCloseQuery()
{
    if (Flags & mcFlatEarth)
        return true;
    const bool threadLogBusy = APTThread && !(APTThread->Flags & aptThreadTerminated) && APTThread->IsLogBusy();
    if (threadLogBusy || dailyLogBusy_) {
        QMessageBox box(QMessageBox::Information, windowTitle(),
                        "Orvanta is processing the log.\nPlease wait for the process to finish!", QMessageBox::Ok,
                        this);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
        return false;
    }
    if (Flags & mcModified) {
        QMessageBox box(QMessageBox::Information, "File needs to be saved. Save?", windowTitle(),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        // Escape and the close button keep the window and its change, as
        // Yes does: only an explicit No throws the change away.
        box.setEscapeButton(box.button(QMessageBox::Yes));
        if (box.exec() == QMessageBox::Yes)
            return false;  // kept open for the user to save it first
        // Only an explicit No gets here: the change is thrown away and the close goes on.
        Flags &= ~mcModified;
    }
    return true;
}

// The recording is discarded only when this window is both live and recording and the main window
// still records. The thread is stopped, the main window is marked, and this window's live and
// recording flags are dropped, all before the main window's stop button is triggered.
void TMDIChild::FormClose()
{
    // Closing the live window discards the recording it shows.
    if ((Flags & (mcLive | mcRecording)) == (mcLive | mcRecording) && MainForm &&
        (MainForm->StateFlags & msRecording)) {
        StopAPTThread(4);
        MainForm->StateFlags |= msLiveWindowClosed;
        Flags &= ~(mcLive | mcRecording);
        MainForm->StopButton->trigger();
    }
    // From here on, paint events are skipped.
    Flags |= mcClosing;
    if (MainForm) {
        MainForm->UpdateFileCommands(nullptr, false);
        // The next window to be activated enables it for its own stack.
        MainForm->UndoBtn->setEnabled(false);
        MainForm->UndoBtn->setToolTip("Undo");
    }
    Teardown();
}

// Without a command, Cancel ends the decode or recording and closes the window.
void TMDIChild::CancelBtnClick()
{
    // During an image command the button cancels only the command.
    if (Command) {
        Command->Cancel();
        LbStatus->setText("Cancelling");
        return;
    }
    StopAPTThread(4);
    if ((Flags & mcRecording) && MainForm) {
        MainForm->StateFlags |= msLiveWindowClosed;
        MainForm->StopButton->trigger();
    }
    Flags &= ~mcRecording;
    Flags |= mcClosing;
    // Inside the main window the frame goes too: closing only this widget
    // would leave an empty frame on screen and in the Window menu.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

// mcTornDown makes a second call return at once. The command goes first, then the processing
// thread, before the undo records, pictures, pass, raw image and engine are released. The map
// thread and the hint come last.
void TMDIChild::Teardown()
{
    if (Flags & mcTornDown)
        return;
    Flags |= mcClosing | mcTornDown;
    // Cancelled at the library's next progress report; its result is dropped.
    Command.reset();
    StopAPTThread(4);
    ClearundolistClick(nullptr);
    DisplayBitmap = QImage();
    Image.reset();
    ImageInfo.reset();
    Pass.reset();
    DeleteRawImage();
    APT.reset();
    StopMapThread();
    delete HintWindow;
    HintWindow = nullptr;
    HintObject = nullptr;
}

// ---- progress panel ----

void TMDIChild::LayoutProgress()
{
    // Near the top left of the picture, as far in as the window's width allows.
    const QSize size = ProgressPanel->sizeHint();
    // x is 48 when the window is wide enough, pulled in to keep 4 pixels at the right, and never
    // below 4. Width 400, panel 300: min(48, 96) = 48. Width 300, panel 280: 16. Width 250:
    // min(48, -34) = -34, raised to 4. y is always 90.
    ProgressPanel->move(std::max(4, std::min(48, width() - size.width() - 4)), 90);
}

void TMDIChild::ShowProgress(bool show)
{
    // A layout ignores hidden widgets, so the children are shown first. The panel's size hint then
    // covers them when LayoutProgress places it. Raising lifts the panel above the scroll area,
    // which shares its parent.
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Label3, LbTarget, LbPayload, LbStatus,
                                                      LbGaugePos, GaugePanel, CancelBtn})
        w->setVisible(show);
    if (show)
        LayoutProgress();
    ProgressPanel->setVisible(show);
    if (show)
        ProgressPanel->raise();
}

void TMDIChild::SetGauge(int lines)
{
    // A count of zero or less blanks the label. Without an engine the bar is computed against a
    // maximum of 0.
    LbGaugePos->setText(lines > 0 ? QString::number(lines) : QString());
    SetGaugeBar(PassProgressPermille(lines, APT ? APT->MaxLines : 0, 0, 0));
}

void TMDIChild::ShowFinishing(int done, int steps)
{
    if (APT)
        SetGaugeBar(PassProgressPermille(APT->Lines, APT->MaxLines, done, steps));
}

void TMDIChild::SetGaugeBar(int permille)
{
    // Width = permille × 200 / 1000, at least 1 pixel. 500 gives 100 pixels; 0 gives 1.
    gauge->resize(std::max(1, permille * kGaugeWidth / 1000), gauge->height());
}

// ---- pictures ----

bool TMDIChild::CreateDisplayBitmap(int width, int height)
{
    // The old picture goes first, so a failure leaves none. A zero or negative size leaves an
    // empty picture but still succeeds.
    DisplayBitmap = QImage();
    if (width < 1 || height < 1)
        return true;
    DisplayBitmap = QImage(width, height, QImage::Format_RGB32);
    if (DisplayBitmap.isNull()) {
        ShowBox("Failed to create the bitmap!", "Fatal Error: No memory!", true, false);
        if (APT)
            APT->StopFlags |= aptStopNoMemory;
        return false;
    }
    DisplayBitmap.fill(kWindowColour);
    return true;
}

// Example: flags 3 makes no ImageMagick image, a columns × rows bitmap and sets the scroll ranges.
// Flags 0 makes an image of at least 1 × 1 and clears the shown picture. Flags 0x10 keeps the
// picture shown.
bool TMDIChild::PrepareImage(int rows, int columns, int flags)
{
    Image.reset();
    ImageInfo.reset();
    if (!(flags & 2)) {
        ImageInfo.reset(CloneImageInfo(nullptr));
        if (!ImageInfo)
            return false;
        MagickImagePtr image(AcquireImage(ImageInfo.get()));
        // A zero size still gives a 1 × 1 image. The image is made DirectClass at depth 8 and
        // gamma 1.0 before it becomes Image.
        if (!image || SetImageExtent(image.get(), std::max(columns, 1), std::max(rows, 1)) == MagickFalse) {
            ShowBox("Insufficient memory!\nUnable to create the image!", "FATAL Error", true, false);
            if (APT)
                APT->StopFlags |= aptStopNoMemory;
            return false;
        }
        image->storage_class = DirectClass;
        image->depth = 8;
        image->gamma = 1.0;
        Image = std::move(image);
    }
    if (flags & 2) {
        if (!CreateDisplayBitmap(columns, rows))
            return false;
    } else if (!(flags & 0x10)) {
        DisplayBitmap = QImage();
    }
    if (flags & 1)
        UpdateScrollRange();
    return true;
}

bool TMDIChild::ShowImage(const QString& caption, bool activate)
{
    if (!Image)
        return false;
    // The picture is converted to RGB32, the same format CreateDisplayBitmap makes. FormActivate
    // runs only when this window is the MDI area's current sub-window.
    QImage picture = MagickToQImage(Image.get(), Exception.get());
    if (picture.isNull()) {
        QMessageBox::critical(this, "Fatal Error", "Failed to get HBITMAP\nProbably out of memory?");
        return false;
    }
    DisplayBitmap = picture.convertToFormat(QImage::Format_RGB32);
    UpdateScrollRange();
    pb->update();
    if (!caption.isEmpty())
        setWindowTitle(caption);
    if (activate && MainForm && MainForm->MDIArea()->currentSubWindow() &&
        MainForm->MDIArea()->currentSubWindow()->widget() == this)
        FormActivate();
    return true;
}

void TMDIChild::SetPreviewImage(::Image* image)
{
    // Only the shown picture changes. Image and the scroll ranges stay, so the image can be shown
    // again after the preview.
    QImage picture = MagickToQImage(image, Exception.get());
    if (picture.isNull()) {
        ShowImageError(Exception.get());
        return;
    }
    DisplayBitmap = picture.convertToFormat(QImage::Format_RGB32);
    pb->update();
}

MagickImagePtr TMDIChild::DuplicateImage(const ::Image* image, bool quiet)
{
    if (!image)
        return nullptr;
    // With zero columns and rows and MagickTrue, CloneImage gives a full-size copy with its own
    // pixels. With quiet set the caller reports the failure; null is returned either way.
    MagickImagePtr copy(CloneImage(image, 0, 0, MagickTrue, Exception.get()));
    if (!copy && !quiet)
        ShowImageError(Exception.get());
    return copy;
}

void TMDIChild::ShowImageError(ExceptionInfo* exception, const QString& headline)
{
    // Nothing is shown for a null record or one without a severity. The record is cleared
    // afterwards, so the next call through the window's shared record starts clean.
    if (!exception || exception->severity == UndefinedException)
        return;
    const QString text = QString("%1\n%2\n%3")
                             .arg(headline.isEmpty() ? windowTitle() : headline, PlainMagickText(exception->reason),
                                  PlainMagickText(exception->description));
    QMessageBox box(QMessageBox::Critical, "Error", text, QMessageBox::Ok, this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    ClearMagickException(exception);
}

bool TMDIChild::IsEditable() const
{
    // Editing needs a shown picture, an image with its info, and an engine that completed without
    // a stop request. It also needs no running command.
    return !DisplayBitmap.isNull() && Image && ImageInfo && APT && (APT->Flags & aptComplete) &&
           APT->StopFlags == 0 && !Command;
}

void TMDIChild::UpdateScrollRange()
{
    // The size comes from the map, else the image, else the shown bitmap. With none of these
    // nothing changes, and a set mcScrollChanging stays set.
    QSize size;
    if ((Flags & mcFlatEarth) && EarthView)
        size = EarthView->GetMapSize();
    else if (Image)
        size = QSize(static_cast<int>(Image->columns), static_cast<int>(Image->rows));
    else if (!DisplayBitmap.isNull())
        size = DisplayBitmap.size();
    else
        return;
    // When the ranges were changing, the view returns to the top left and the flag is cleared, so
    // painting resumes.
    const bool pausing = Flags & mcScrollChanging;
    pb->resize(size);
    if (pausing) {
        sb->horizontalScrollBar()->setValue(0);
        sb->verticalScrollBar()->setValue(0);
        Flags &= ~mcScrollChanging;
    }
}

void TMDIChild::HideGaugePanel() { GaugePanel->hide(); }

void TMDIChild::ShowStatus(const QString& caption) { LbStatus->setText(caption); }

void TMDIChild::HideProgress() { ShowProgress(false); }

// Lines are dropped when there is no log form.
void TMDIChild::AddLogLines(const QStringList& lines)
{
    if (LogForm)
        LogForm->AddLines(lines);
}
