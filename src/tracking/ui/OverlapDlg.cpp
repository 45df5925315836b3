/*
 * Lists the times at which two satellites are above the station's horizon together on a chosen
 * date, with one pair of rows per overlap. Calculate walks the APT satellites and collects each
 * one's passes through CollectPasses. It pairs them either with the later APT satellites or with
 * the checked list entries, and hands every overlapping pair of passes to AddOverlap, which
 * predicts both passes again and writes a row for each. A fill sets busy_; a close asked for
 * meanwhile only sets closeRequested_, which stops the loops, and CloseIfRequested ends the dialog
 * once the fill is over.
 */
#include "tracking/ui/OverlapDlg.h"

#include "orbit/Sat.h"
#include "shell/RegistryHelpers.h"
#include "shell/ui/WindowState.h"
#include "tracking/ui/PassDialogSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

// The one open dialog; the destructor clears it only while it still points at this object.
TOverlapDlg* OverlapDlg = nullptr;

namespace {

const char kKey[] = "APT\\FootprintDlg";
const QStringList kColumns = {"Spacecraft", "Orbit", "Downlink", "AOS", "LOS", "State", "Duration", "Max Elev.",
                              "Direction"};

// Each list entry holds its satellite's pointer as a void* under Qt::UserRole; the item must be
// non-null, since it is read directly.
TSat* SatelliteOf(const QListWidgetItem* item)
{
    return static_cast<TSat*>(item->data(Qt::UserRole).value<void*>());
}

}  // namespace

TOverlapDlg::TOverlapDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("OverlapDlg");
    setWindowTitle("Predict APT footprint overlaps");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(900, 460);

    DatePicker = MakeDatePicker("dddd d  MMMM yyyy");
    IncSysTime = new QCheckBox("Include current system time");
    IncSysTime->setObjectName("IncSysTime");
    IncSysTime->setChecked(true);
    PredictAPTOnly = new QRadioButton("Check only APT-satellites");
    PredictAgainstSelected = new QRadioButton("Check APT-satellites against selected");
    PredictAPTOnly->setChecked(true);
    CheckFreq = new QCheckBox("Check only satellites on same frequencies");
    CheckFreq->setObjectName("CheckFreq");
    CheckFreq->setChecked(true);
    CalcBtn = new QPushButton("Predict");
    SatList = new QListWidget;
    SatList->setObjectName("SatList");
    SatList->setSortingEnabled(true);
    SatList->setMinimumWidth(100);
    SatList->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* checkAll = new QAction("Check all", SatList);
    auto* uncheckAll = new QAction("Uncheck all", SatList);
    SatList->addActions({checkAll, uncheckAll});
    sg = MakePassTable("sg", kColumns);
    sg->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* predict = new QGroupBox(" Action ");
    predict->setObjectName("Predict");
    auto* predictLayout = new QVBoxLayout(predict);
    predictLayout->addWidget(PredictAPTOnly);
    predictLayout->addWidget(PredictAgainstSelected);
    auto* top = new QHBoxLayout;
    auto* dates = new QVBoxLayout;
    dates->addWidget(DatePicker);
    dates->addWidget(IncSysTime);
    top->addLayout(dates);
    top->addWidget(predict);
    auto* checks = new QVBoxLayout;
    checks->addWidget(CheckFreq);
    checks->addWidget(CalcBtn);
    top->addLayout(checks);
    auto* splitter = new QSplitter;
    splitter->addWidget(SatList);
    splitter->addWidget(sg);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    RestoreFormPlacement(this, kKey);
    RestoreGridColumns(sg, kKey);
    // A stored width of 0 or less, or none at all, leaves the splitter's own split. Otherwise the
    // right pane gets at least as much as the list: a width of 200 in a 900-wide dialog gives
    // sizes of 200 and 700, and a width of 600 gives 600 and 600.
    const int width = ReadRegistryString(kKey, "SatListWidth").toInt();
    if (width > 0)
        splitter->setSizes({width, std::max(width, this->width() - width)});

    connect(CalcBtn, &QPushButton::clicked, this, &TOverlapDlg::CalcBtnClick);
    connect(DatePicker, &QDateEdit::dateChanged, this, &TOverlapDlg::Calculate);
    connect(IncSysTime, &QCheckBox::clicked, this, &TOverlapDlg::Calculate);
    connect(CheckFreq, &QCheckBox::clicked, this, &TOverlapDlg::Calculate);
    connect(checkAll, &QAction::triggered, this, &TOverlapDlg::Checkall1Click);
    connect(uncheckAll, &QAction::triggered, this, &TOverlapDlg::Uncheckall1Click);
}

TOverlapDlg::~TOverlapDlg()
{
    SaveFormPlacement(this, kKey);
    SaveGridColumns(sg, kKey);
    // The width is written only for a dialog that was shown, so one never shown keeps the width
    // stored before.
    if (WasShown(this))
        WriteRegistryString(kKey, "SatListWidth", QString::number(SatList->width()));
    if (OverlapDlg == this)
        OverlapDlg = nullptr;
}

void TOverlapDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A close request left over from an earlier showing must not end this one.
    closeRequested_ = false;
    SetPickerToToday(DatePicker);
    Calculate();
}

void TOverlapDlg::CloseIfRequested()
{
    if (!closeRequested_)
        return;
    closeRequested_ = false;
    // Queued: a close asked for while the dialog was still being shown must
    // reach its modal loop. Through reject(): when it lands in the messages
    // that a later fill of the same showing lets run, it waits for that fill
    // too, or the dialog would hide before exec's loop exists and exec would
    // wait for ever.
    QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
}

void TOverlapDlg::reject()
{
    // While a fill runs, the close is only noted: the fill's loops stop on closeRequested_, and
    // CloseIfRequested calls reject again once the fill has ended.
    if (busy_) {
        closeRequested_ = true;
        return;
    }
    QDialog::reject();
}

int TOverlapDlg::PredictIndex() const
{
    // 0 pairs APT satellites among themselves, and 1 pairs them with the checked list entries;
    // Calculate reads it for each APT satellite.
    return PredictAgainstSelected->isChecked() ? 1 : 0;
}

void TOverlapDlg::Checkall1Click()
{
    for (int i = 0; i < SatList->count(); ++i)
        SatList->item(i)->setCheckState(Qt::Checked);
    // Checking all only matters when predicting against the selection, so the mode switches to it
    // and the grid is predicted again; unchecking all clears the marks without predicting.
    PredictAgainstSelected->setChecked(true);
    Calculate();
}

void TOverlapDlg::Uncheckall1Click()
{
    for (int i = 0; i < SatList->count(); ++i)
        SatList->item(i)->setCheckState(Qt::Unchecked);
}

// Gives the first pass after the picked time, then each further pass PredictNextPassOnDate finds,
// and an empty list when no AOS is found. It leaves the satellite's Time and AOS at the last pass
// looked at, so the data of any one pass has to be predicted again.
QList<TOverlapDlg::TPass> TOverlapDlg::CollectPasses(TSat* sat) const
{
    QList<TPass> passes;
    const TDateTime t = PickedTime(DatePicker, IncSysTime->isChecked());
    const QString name = QString::fromLatin1(sat->Name);
    if (sat->PredictNextAOS(Station, t) == 0)
        return passes;
    double aos = sat->AOS;
    double los = sat->PredictLOS();
    while (aos != 0 && los != 0) {
        passes.append({name, aos, los});
        // Searching on from this LOS keeps the list in ascending AOS order, which the early break
        // in Calculate depends on.
        sat->Time = los;
        aos = sat->PredictNextPassOnDate(t);
        if (aos == 0)
            break;
        sat->AOS = aos;
        los = sat->PredictLOS();
    }
    return passes;
}

// Returns the later AOS when the two intervals share any moment, with touching ends counting, and
// 0 when they don't. For passes from 10 to 20 and from 15 to 25 it returns 15; for 10 to 20 and 21
// to 30 it returns 0.
double TOverlapDlg::GetOverlapStart(double aos1, double los1, double aos2, double los2)
{
    if (aos1 <= aos2 && aos2 <= los1)
        return aos2;
    if (aos2 <= aos1 && aos1 <= los2)
        return aos1;
    return 0;
}

void TOverlapDlg::Calculate()
{
    if (!isVisible() || busy_ || !Station)
        return;
    // busy_ stays set for the whole fill, so calls made from the messages let run below return at
    // once, and reject only notes the close.
    const TFillGuard guard(busy_);
    const TWaitCursor wait;
    QApplication::processEvents();
    sg->clearContents();
    // One empty row is the starting state; AddOverlap tells from it whether a separator row is
    // needed.
    sg->setRowCount(1);
    QList<TSat*> others;
    for (int i = 0; i < SatList->count(); ++i)
        if (SatList->item(i)->checkState() == Qt::Checked)
            others << SatelliteOf(SatList->item(i));
    for (int i = 0; i < APTSatellites.size() && !closeRequested_; ++i) {
        TSat* a = APTSatellites[i];
        const QList<TPass> passesA = CollectPasses(a);
        if (passesA.isEmpty())
            continue;
        // With APT satellites only, each pair is tried once, a with the satellites after it;
        // against the selection, a is tried with every checked entry.
        const QList<TSat*> partners = PredictIndex() == 0 ? APTSatellites.mid(i + 1) : others;
        for (TSat* b : partners) {
            if (closeRequested_)
                break;
            // With the frequency check on, only satellites whose Downlink texts are equal are
            // paired.
            if (b == a || (CheckFreq->isChecked() && b->Downlink != a->Downlink))
                continue;
            const QList<TPass> passesB = CollectPasses(b);
            for (const TPass& pa : passesA)
                for (const TPass& pb : passesB) {
                    // passesB is in ascending AOS order, so once a pass of b starts after pa has
                    // ended, no later pass of b can overlap it.
                    if (pb.AOS > pa.LOS)
                        break;
                    if (GetOverlapStart(pa.AOS, pa.LOS, pb.AOS, pb.LOS) != 0)
                        AddOverlap(a, pa, b, pb);
                }
        }
    }
    CloseIfRequested();
}

void TOverlapDlg::AddOverlap(TSat* a, const TPass& passA, TSat* b, const TPass& passB)
{
    // Both passes again, from their AOS: the rows show their full data.
    const double minute = 60 / 86400.0;
    // Starting a minute (60/86400 of a day) before the stored AOS lets the search find that same
    // pass. If either prediction fails, or the fresh times no longer overlap, the pair is left
    // out.
    if (!a->PredictPass(Station, passA.AOS - minute, 0))
        return;
    const double aosA = a->AOS, losA = a->LOS;
    if (!b->PredictPass(Station, passB.AOS - minute, 0))
        return;
    const double start = GetOverlapStart(aosA, losA, b->AOS, b->LOS);
    if (start == 0)
        return;
    // The first pair fills the single empty row; every later pair adds a blank separator row and
    // its own first row.
    if (sg->rowCount() > 1 || sg->item(0, 0))
        sg->setRowCount(sg->rowCount() + 2);  // an empty separator row between pairs
    // The overlap lasts from the later AOS to the earlier LOS, and only b's row shows it.
    const QString duration = TSat::FormatDuration(std::min(losA, b->LOS) - start);
    // AddRow reads AOS, LOS, MaxElevation and Northbound from the satellite's current prediction,
    // so each pass is predicted again right before its row is written.
    a->PredictPass(Station, passA.AOS - minute, 0);
    AddRow(a, start, QString());
    sg->setRowCount(sg->rowCount() + 1);
    b->PredictPass(Station, passB.AOS - minute, 0);
    AddRow(b, start, duration);
}

void TOverlapDlg::AddRow(TSat* sat, double start, const QString& duration)
{
    // Gives other messages a turn for every row written, with closeRequested_ handed along so a
    // close can be noted.
    LetMessagesRun(closeRequested_);
    const int row = sg->rowCount() - 1;
    QString state = "Approaching";
    const double aos = sat->AOS;
    // A satellite whose own AOS is the overlap start, within half a second (0.5/86400 of a day),
    // is just rising and shown as Approaching. Otherwise its position at the overlap start
    // decides: a range rate smaller than 0.1 in size is TCA, 0.1 or more is Receding, and anything
    // lower is Approaching.
    if (std::fabs(start - aos) > 0.5 / 86400.0) {
        sat->Time = start;
        sat->ComputePosition();
        state = std::fabs(sat->RangeRate) < 0.1 ? "TCA" : sat->RangeRate >= 0.1 ? "Receding" : "Approaching";
    }
    const QStringList cells = {QString::fromLatin1(sat->Name),
                               QString::number(sat->GetOrbitNumber()),
                               sat->Downlink.isEmpty() ? QString("N/A") : sat->Downlink,
                               TSat::DayNumberToText(aos, 17),
                               TSat::DayNumberToText(sat->LOS, 17),
                               state,
                               duration,
                               QString::asprintf("%.2f", sat->MaxElevation),
                               sat->Northbound ? "Northbound" : "Southbound"};
    for (int column = 0; column < cells.size(); ++column)
        sg->setItem(row, column, new QTableWidgetItem(cells[column]));
}
