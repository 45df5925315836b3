/*
 * Provides a dialog with brightness, saturation and hue bars (0 to 200 percent) and a gamma bar
 * counting in steps of 0.05. Preview applies the values to a copy of ImageWindow's picture, and
 * Analyze sets brightness and saturation from the picture's mean lightness and saturation.
 * Defaults are read from and written to MainForm's settings. The kUpdating bit in Flags mutes
 * ValuesChange while the bars are set in code, and Changed records a user edit or preview since
 * the dialog was shown or the defaults were loaded.
 */
#include "imaging/ui/ModulateDlg.h"

#include "imaging/ui/MDIChild.h"
#include "imaging/ui/WaitCursor.h"
#include "platform/CNumbers.h"
#include "shell/Setting.h"
#include "shell/ui/MainForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

// Set by the constructor and cleared by the destructor only if it still points to that dialog.
TModulateDlg* ModulateDlg = nullptr;

namespace {

// A bit in Flags, set while the bars are moved in code.
constexpr int kUpdating = 0x1;
// The gamma bar counts in steps of 0.05.
constexpr double kGammaStep = 0.05;

QSlider* MakeBar(QWidget* parent, const char* name, int maximum)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(0, maximum);
    // The gamma bar, whose maximum is 100, pages by 1; the 0 to 200 bars page by 10.
    bar->setPageStep(maximum == 100 ? 1 : 10);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(5);
    return bar;
}

}  // namespace

TModulateDlg::TModulateDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("ModulateDlg");
    setWindowTitle("Modulate and gamma-correct");
    setFixedSize(406, 167);

    Brightness = MakeBar(this, "Brightness", 200);
    Saturation = MakeBar(this, "Saturation", 200);
    Hue = MakeBar(this, "Hue", 200);
    Gamma = MakeBar(this, "Gamma", 100);
    BrightnessLabel = new QLabel(this);
    SaturationLabel = new QLabel(this);
    HueLabel = new QLabel(this);
    GammaLabel = new QLabel(this);
    auto* bars = new QGridLayout;
    bars->setVerticalSpacing(2);
    const char* captions[] = {"Brightness:", "Saturation:", "Hue:", "Gamma:"};
    QSlider* sliders[] = {Brightness, Saturation, Hue, Gamma};
    QLabel* values[] = {BrightnessLabel, SaturationLabel, HueLabel, GammaLabel};
    for (int row = 0; row < 4; ++row) {
        bars->addWidget(new QLabel(captions[row], this), row, 0);
        bars->addWidget(sliders[row], row, 1);
        values[row]->setMinimumWidth(36);
        bars->addWidget(values[row], row, 2);
        // Every bar reports to ValuesChange, which kUpdating can mute.
        connect(sliders[row], &QSlider::valueChanged, this, &TModulateDlg::ValuesChange);
    }

    PreviewBtn = new QToolButton(this);
    PreviewBtn->setObjectName("PreviewBtn");
    PreviewBtn->setAutoRaise(true);
    PreviewBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    PreviewBtn->setToolTip("Prewiev");
    auto* analyze = new QPushButton("Analyze", this);
    analyze->setObjectName("AnalyzeImageBtn");
    auto* getDefaults = new QPushButton("Get default", this);
    getDefaults->setObjectName("GetDefaultsBtn");
    auto* setDefault = new QPushButton("Set as default", this);
    setDefault->setObjectName("SetDefaultBtn");
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    for (QPushButton* button : {analyze, getDefaults, setDefault, ok, cancel})
        button->setAutoDefault(button == ok);
    connect(PreviewBtn, &QToolButton::clicked, this, &TModulateDlg::PreviewBtnClick);
    connect(analyze, &QPushButton::clicked, this, &TModulateDlg::AnalyzeImageBtnClick);
    connect(getDefaults, &QPushButton::clicked, this, &TModulateDlg::GetDefaultsBtnClick);
    connect(setDefault, &QPushButton::clicked, this, &TModulateDlg::SetDefaultBtnClick);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QGridLayout;
    buttons->setSpacing(4);
    buttons->addWidget(ok, 0, 0);
    buttons->addWidget(cancel, 1, 0);
    buttons->addWidget(analyze, 2, 0);
    buttons->addWidget(getDefaults, 3, 0);
    buttons->addWidget(setDefault, 4, 0);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addLayout(bars, 0, 0);
    layout->addWidget(PreviewBtn, 1, 0, Qt::AlignLeft);
    layout->addLayout(buttons, 0, 1, 2, 1);
    ModulateDlg = this;
}

TModulateDlg::~TModulateDlg()
{
    if (ModulateDlg == this)
        ModulateDlg = nullptr;
}

TSetting* TModulateDlg::Defaults() const
{
    return MainForm ? MainForm->Settings.get() : nullptr;
}

double TModulateDlg::GammaValue() const
{
    // Bar position 20 gives 1.00, and 100 gives 5.00.
    return Gamma->value() * kGammaStep;
}

void TModulateDlg::RefreshLabels()
{
    BrightnessLabel->setText(QString("%1%").arg(Brightness->value()));
    SaturationLabel->setText(QString("%1%").arg(Saturation->value()));
    HueLabel->setText(QString("%1%").arg(Hue->value()));
    GammaLabel->setText(QString::fromStdString(cnum::Format("%.2f", GammaValue())));
}

void TModulateDlg::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TModulateDlg::FormShow()
{
    // kUpdating mutes the four valueChanged signals. The labels are then refreshed once, and
    // Changed is reset.
    Flags |= kUpdating;
    Brightness->setValue(100);
    Saturation->setValue(100);
    Hue->setValue(100);
    // 20 * 0.05 = 1.0, which leaves gamma unchanged.
    Gamma->setValue(20);
    Flags &= ~kUpdating;
    RefreshLabels();
    Changed = false;
}

void TModulateDlg::ValuesChange()
{
    if (Flags & kUpdating)
        return;
    RefreshLabels();
    Changed = true;
}

TModulation TModulateDlg::Values() const
{
    return {Brightness->value(), Saturation->value(), Hue->value(), GammaValue()};
}

// Changes the picture in place. Gamma is applied even when modulation failed, and the result
// reports both.
bool TModulateDlg::Apply(Image* image, const TModulation& values)
{
    if (!image)
        return false;
    // MagickCore reads these option strings with a point, whatever the
    // user's locale.
    const std::string modulation = cnum::Format("%d,%d,%d", values.Brightness, values.Saturation, values.Hue);
    const bool modulated = ModulateImage(image, modulation.c_str()) != MagickFalse;
    // One gamma is used for all three channels: 1.0 gives "1.00,1.00,1.00".
    const std::string correction = cnum::Format("%.2f,%.2f,%.2f", values.Gamma, values.Gamma, values.Gamma);
    const bool corrected = GammaImage(image, correction.c_str()) != MagickFalse;
    // Half a change is no success: the picture would not be what was asked.
    return modulated && corrected;
}

// Reads the picture row by row and sums lightness and saturation on a 0 to 255 scale, plus their
// squares. The deviation is the square root of the mean square minus the squared mean.
bool TModulateDlg::AnalyzeHSL(const Image* image, THSLStatistics& statistics)
{
    // A picture without pixels is refused, so count is never 0 in the divisions below.
    if (!image || image->columns == 0 || image->rows == 0)
        return false;
    MagickExceptionPtr exception(AcquireExceptionInfo());
    double lightness = 0, lightnessSquares = 0, saturation = 0, saturationSquares = 0;
    double count = 0;
    for (size_t y = 0; y < image->rows; ++y) {
        const PixelPacket* pixels = GetVirtualPixels(image, 0, static_cast<ssize_t>(y), image->columns, 1,
                                                     exception.get());
        // A row that cannot be read ends the analysis with no statistics set.
        if (!pixels)
            return false;
        for (size_t x = 0; x < image->columns; ++x) {
            double h = 0, s = 0, l = 0;
            ConvertRGBToHSL(pixels[x].red, pixels[x].green, pixels[x].blue, &h, &s, &l);
            lightness += l * 255;
            lightnessSquares += (l * 255) * (l * 255);
            saturation += s * 255;
            saturationSquares += (s * 255) * (s * 255);
            ++count;
        }
    }
    statistics.MeanLightness = lightness / count;
    statistics.MeanSaturation = saturation / count;
    statistics.LightnessDeviation =
        std::sqrt(std::max(0.0, lightnessSquares / count - statistics.MeanLightness * statistics.MeanLightness));
    statistics.SaturationDeviation =
        std::sqrt(std::max(0.0, saturationSquares / count - statistics.MeanSaturation * statistics.MeanSaturation));
    return true;
}

void TModulateDlg::PreviewBtnClick()
{
    if (!ImageWindow || !ImageWindow->Image)
        return;
    // The preview works on a copy, so the window's picture is unchanged until the dialog's values
    // are applied.
    MagickImagePtr copy = ImageWindow->DuplicateImage(ImageWindow->Image.get(), false);
    if (!copy)
        return;
    QApplication::processEvents();
    bool applied;
    {
        WaitCursor busy;
        applied = Apply(copy.get(), Values());
    }
    if (!applied) {
        QMessageBox::critical(this, "Error", "Failed to modulate image!");
        return;
    }
    ImageWindow->SetPreviewImage(copy.get());
    // A preview counts as a change even though no bar moved.
    Changed = true;
}

void TModulateDlg::AnalyzeImageBtnClick()
{
    if (!ImageWindow || !ImageWindow->Image)
        return;
    QApplication::processEvents();
    THSLStatistics statistics;
    bool analysed;
    {
        WaitCursor busy;
        analysed = AnalyzeHSL(ImageWindow->Image.get(), statistics);
    }
    if (!analysed) {
        QMessageBox::critical(this, "Error: Corrupt image?", "Failed to analyze image!");
        return;
    }
    Flags |= kUpdating;
    // The means are on a 0 to 255 scale and go straight onto the percent bars: a mean lightness of
    // 128 gives 128 %, and anything above 200 stops at the bar's maximum.
    Brightness->setValue(static_cast<int>(statistics.MeanLightness));
    Saturation->setValue(static_cast<int>(statistics.MeanSaturation));
    Hue->setValue(100);
    Flags &= ~kUpdating;
    // A single ValuesChange after the muted updates refreshes the labels and marks the dialog
    // changed.
    ValuesChange();
}

void TModulateDlg::GetDefaultsBtnClick()
{
    TSetting* settings = Defaults();
    if (!settings)
        return;
    Flags |= kUpdating;
    Brightness->setValue(settings->ClampBrightness(0));
    Saturation->setValue(settings->ClampSaturation(0));
    Hue->setValue(settings->ClampHue(0));
    // The nearest step: a truncated product would show 1.0 as 1.05 and let
    // the stored gamma creep up with every round trip.
    Gamma->setValue(static_cast<int>(std::lround(settings->ClampGamma(0) / kGammaStep)));
    Flags &= ~kUpdating;
    RefreshLabels();
    // The bars now match the stored defaults, so nothing counts as changed.
    Changed = false;
}

void TModulateDlg::SetDefaultBtnClick()
{
    TSetting* settings = Defaults();
    if (!settings)
        return;
    // A 0 only reads the setting and leaves it as it is.
    settings->ClampBrightness(Brightness->value());
    settings->ClampSaturation(Saturation->value());
    settings->ClampHue(Hue->value());
    // The stored gamma is the bar position times 0.05.
    settings->ClampGamma(GammaValue());
}
