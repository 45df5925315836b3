// The image window's views of a decoded pass, and the lines of a decoding
// as the processing thread hands them over.
#include "imaging/ui/MDIChild.h"

#include "imaging/ImageAnnotation.h"
#include "imaging/MagickSupport.h"
#include "orbit/Sat.h"
#include "shell/AppFolders.h"
#include "shell/ui/GraphicLabel.h"
#include "shell/ui/MainForm.h"

#include <QFile>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <cstring>

namespace {

void ShowTopmostError(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

}  // namespace

// Renders one view of the decoded pass into the picture. It refuses while a command runs, while
// the pass is incomplete, or for the same view without vfForce. The current picture is kept as a
// backup and put back if rendering fails. The scroll position is kept when the picture width stays
// the same.
bool TMDIChild::ShowView(int view, int flags)
{
    // A running image command works from the picture shown: it stays.
    if (Command)
        return false;
    // Any progress display left from decoding is hidden before the view replaces the picture.
    if (LbStatus->isVisible() || GaugePanel->isVisible())
        ShowProgress(false);
    if (!APT || !(APT->Flags & aptComplete) || APT->Lines <= 0 || (view == View && !(flags & vfForce)))
        return false;
    const TViewInfo* info = GetViewInfo(view);
    if (!info)
        return false;
    const bool silent = flags & vfSilent;

    // View 0 shows the raw lines, every other view the calibrated ones.
    if (flags & vfReloadRaw) {
        // vfReloadRaw always starts from the raw lines and calibrates again for any view but the
        // normal one.
        APT->RestoreRawLines();
        if (view != ivNormal)
            APT->Calibrate();
    } else if (view == ivNormal) {
        APT->RestoreRawLines();
    } else {
        APT->Calibrate();
    }
    // The thermal check follows calibration, which is what sets or clears aptThermalValid.
    if (info->NeedsThermal && !(APT->Flags & aptThermalValid)) {
        if (!silent)
            ShowTopmostError("Not enough telemetry found to calibrate Video B!", "Error: Not enough telemetry!");
        return false;
    }

    std::unique_ptr<TLookupTable> table;
    if (info->NeedsTable) {
        // The test table takes precedence. Otherwise the LUTFileName callback is used if one is
        // set, and otherwise there is no table.
        const QString tableFile = (flags & vfTestTable) ? Folders().GetTestImageFileName(false)
                                  : LUTFileName                ? LUTFileName(view)
                                                               : QString();
        // vfTestTable is cleared so that RenderView and later steps do not see it.
        flags &= ~vfTestTable;
        if (tableFile.isEmpty()) {
            if (!silent)
                ShowTopmostError("Lookup table not found!", "Error: No color Lookup table!");
            return false;
        }
        MagickImageInfoPtr tableInfo(CloneImageInfo(nullptr));
        MagickExceptionPtr tableException(AcquireExceptionInfo());
        CopyMagickString(tableInfo->filename, QFile::encodeName(tableFile).constData(), MaxTextExtent);
        MagickImagePtr tableImage(ReadImage(tableInfo.get(), tableException.get()));
        if (!tableImage) {
            if (!silent)
                ShowImageError(tableException.get());
            return false;
        }
        table = std::make_unique<TLookupTable>(tableImage.get());
    }

    MagickImagePtr backup;
    if (Image) {
        // The backup is made before the picture is released. If copying fails, ShowView returns
        // with the picture unchanged.
        backup = DuplicateImage(Image.get(), false);
        if (!backup)
            return false;
        Image.reset();
    }
    QScrollBar* horizontal = sb->horizontalScrollBar();
    QScrollBar* vertical = sb->verticalScrollBar();
    // The horizontal maximum is recorded, so the old position is restored only when the new
    // picture has the same scroll range.
    const int x = horizontal->value(), y = vertical->value(), range = horizontal->maximum();

    const bool rendered = RenderView(table.get(), view, flags);
    if (rendered) {
        View = view;
    } else if (backup) {
        Image = std::move(backup);
        ShowImage(QString(), false);
    }
    if (!(flags & vfPreview) && horizontal->maximum() == range) {
        horizontal->setValue(x);
        vertical->setValue(y);
    }
    if (rendered) {
        if (flags & vfForce)
            CheckViewMenu(View);
        else if (flags & vfRefreshMenus)
            FormActivate();
        if (flags & vfToggleChop)
            UpdateChopMenu();
    }
    return rendered;
}

// Builds the picture for a view from the pass with the preview or stored settings. It flips
// northbound passes, then enhances and annotates the result. Image and ImageInfo are replaced only
// at the end, so any earlier failure leaves them as they were.
bool TMDIChild::RenderView(const TLookupTable* table, int view, int flags)
{
    const TViewInfo* info = GetViewInfo(view);
    if (!APT || !info)
        return false;
    // The preview settings are used only for vfPreview and only when they exist.
    const TSetting settings = (flags & vfPreview) && PreviewSettings ? *PreviewSettings : Settings();
    TRenderOptions options = RenderOptionsFrom(settings, view);
    if (flags & vfToggleChop)
        options.ChopToVideo = Choptovideo1->data().toInt() == 0;
    const QString caption = info->TitlePrefix + APT->AudioFileName + "]";

    MagickImagePtr image = RenderViewPixels(*APT, table, options);
    if (!image)
        return false;
    // The flip comes before annotation, so the labels are drawn on the final orientation.
    if (IsNorthbound())
        FlipNorthbound(image.get(), view);
    switch (EnhanceView(image.get(), settings, info->Modulated)) {
    case TEnhanceResult::ModulateFailed:
        QMessageBox::critical(this, "Fatal Error", "Failed to Modulate image\nProbably out of memory?");
        return false;
    case TEnhanceResult::GammaFailed:
        QMessageBox::critical(this, "Fatal Error", "Failed to Gamma image\nProbably out of memory?");
        return false;
    case TEnhanceResult::Ok:
        break;
    }
    MagickImageInfoPtr imageInfo(CloneImageInfo(nullptr));
    if (!imageInfo)
        return false;
    AnnotateView(image.get(), imageInfo.get(), settings, Pass ? Pass->GetPassDescription(0) : QString(), Exception.get());
    // Annotation problems are shown, but they do not stop the view.
    ShowImageError(Exception.get());

    Image = std::move(image);
    ImageInfo = std::move(imageInfo);
    // An off-screen render keeps the new picture without displaying it.
    if (flags & vfOffScreen)
        return true;
    return ShowImage(caption, false);
}

void TMDIChild::PaintLiveLine(int row)
{
    // Rows outside the display bitmap, and passes without lines, are ignored.
    if (!APT || APT->Lines <= 0 || APT->MaxLines <= 0 || DisplayBitmap.isNull() || row < 0 ||
        row >= DisplayBitmap.height())
        return;
    LayoutProgress();
    TSetting settings(Settings());
    const int hue = settings.ClampHue(0);
    const int saturation = settings.ClampSaturation(0);
    const int brightness = settings.ClampBrightness(0);
    // Modulation is skipped when hue, saturation and brightness are all 100.
    if (hue != 100 || saturation != 100 || brightness != 100)
        LiveLineModulation.Apply(reinterpret_cast<std::uint32_t*>(DisplayBitmap.scanLine(row)),
                                 DisplayBitmap.width(), brightness, saturation, hue);
    // Only the one changed row is repainted.
    pb->update(0, row, DisplayBitmap.width(), 1);
    SetGauge(APT->Lines);
}

void TMDIChild::DrawLine(const TAPTLinePixels& line)
{
    if (DisplayBitmap.isNull())
        return;
    const int row = line.TargetRow(DisplayBitmap.height());
    if (row < 0)
        return;
    auto* pixels = reinterpret_cast<QRgb*>(DisplayBitmap.scanLine(row));
    // At most kLineWidth pixels are copied, even on a wider bitmap.
    const int width = std::min<int>(DisplayBitmap.width(), TAPT::kLineWidth);
    for (int x = 0; x < width; ++x)
        pixels[x] = line.Pixels[x] | 0xFF000000u;
    PaintLiveLine(row);
}

void TMDIChild::SetImageBitmap(MagickImagePtr image)
{
    // The bitmap is cleared first, so a null or unconvertible picture leaves it empty.
    CreateDisplayBitmap(0, 0);
    if (!image)
        return;
    const QImage picture = MagickToQImage(image.get(), Exception.get());
    if (picture.isNull())
        return;
    DisplayBitmap = picture.convertToFormat(QImage::Format_RGB32);
    pb->resize(DisplayBitmap.size());
    pb->update();
}

void TMDIChild::ShowResult()
{
    // Live windows show no error boxes from the view.
    ShowView(ivNormal, (Flags & mcLive) ? vfSilent | vfRefreshMenus : vfRefreshMenus);
}
