/*
 * Shows a live tracking table for the satellites ticked in a list filtered by group. A worker
 * thread sweeps the table's rows and hands each one to UpdateGrid on the GUI thread through
 * Synchronize. The dialog and thread share a paused flag, guarded by a mutex and condition
 * variable, and a tracked count. SatListClick pauses the sweeps while it edits Tracked and the
 * rows. StopThread must run before the state the thread reads is cleared or destroyed.
 */
#include "tracking/ui/TrackDlg.h"

#include "orbit/Sat.h"
#include "shell/PList.h"
#include "shell/RegistryHelpers.h"
#include "shell/ui/WindowState.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

// The destructor resets this only while it still points at the dialog being destroyed.
TTrackDlg* TrackDlg = nullptr;

namespace {

const char kKey[] = "APT\\TrackDialog";
// kElevationColumn (5) and kNextAOSColumn (6) index into this order, "Elevation" and "Next AOS";
// moving a caption means moving those constants too.
const QStringList kColumns = {"Spacecraft",   "Orbit",     "Latitude",    "Longitude",     "Azimuth",
                              "Elevation",    "Next AOS",  "Velocity",    "Footprint",     "Altitude",
                              "Slant Range",  "Eclipse Depth", "Orbital Phase", "Orbital Mode"};
constexpr int kElevationColumn = 5;
constexpr int kNextAOSColumn = 6;
// The space a cell or caption keeps beside its text.
constexpr int kCellPadding = 12;
// The satellite list's first width: room for the longest usual names.
constexpr int kListWidth = 150;
// The wait after each sweep; Stop's notify ends it early.
constexpr auto kSweepPause = std::chrono::milliseconds(100);

// Every cell drawn by the form: rows coloured by whether the satellite is
// above the horizon, red text for a selected cell.
class TrackGridDrawCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The colour comes from the row's elevation text, whatever column is drawn: "" is white,
        // "-3.2" is sky blue, "12.5" is green.
        const QString elevation = index.model()->index(index.row(), kElevationColumn).data().toString();
        const QColor background = elevation.isEmpty()         ? QColor(Qt::white)
                                  : elevation.startsWith('-') ? SkyBlue()
                                                              : QColor(Qt::green);
        painter->fillRect(option.rect, background);
        painter->setPen(option.state & QStyle::State_Selected ? Qt::red : Qt::black);
        // The default style is never painted, so a selected cell differs only by its red text.
        painter->drawText(option.rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    }
    // The framework's sky blue: 0x00F0CAA6 as BGR.
    static QColor SkyBlue() { return QColor(0xA6, 0xCA, 0xF0); }
};

}  // namespace

TTrackDlgThread::TTrackDlgThread(TTrackDlg* dialog) : TThread(true), dialog_(dialog) {}

// The flag changes under the mutex so that neither wait in Execute misses it; the notify then
// wakes either one.
void TTrackDlgThread::SetPaused(bool paused)
{
    {
        std::lock_guard lock(mutex_);
        paused_ = paused;
    }
    changed_.notify_all();
}

// Terminate alone would leave a paused thread asleep; the notify lets both waits see Terminated.
void TTrackDlgThread::Stop()
{
    Terminate();
    changed_.notify_all();
}

void TTrackDlgThread::Execute()
{
    while (!Terminated()) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !paused_ || Terminated(); });
        }
        // Rows are 1-based, and the count is re-read each pass, so unticking mid-sweep shortens
        // it. A queued call can still name a row that is gone, which UpdateGrid drops.
        for (int row = 1; !Terminated() && row <= dialog_->TrackedCount(); ++row)
            Synchronize([this, row] { dialog_->UpdateGrid(row); });
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kSweepPause, [this] { return Terminated(); });
    }
}

TTrackDlg::TTrackDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("TrackDlg");
    setWindowTitle("Track satellites");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(1000, 420);
    GroupCb = new QComboBox;
    GroupCb->setObjectName("GroupCb");
    SatList = new QListWidget;
    SatList->setObjectName("SatList");
    SatList->setSortingEnabled(true);
    // The grid keeps one row even with nothing tracked; SatListClick adds rows only from the
    // second satellite on.
    TrackGrid = new QTableWidget(1, kColumns.size());
    TrackGrid->setObjectName("TrackGrid");
    TrackGrid->setHorizontalHeaderLabels(kColumns);
    TrackGrid->verticalHeader()->hide();
    TrackGrid->verticalHeader()->setDefaultSectionSize(16);
    TrackGrid->horizontalHeader()->setDefaultSectionSize(75);
    TrackGrid->setColumnWidth(0, 83);
    // Every caption shows whole, and the next AOS as wide as a date and time.
    const QFontMetrics captions = TrackGrid->horizontalHeader()->fontMetrics();
    // Each caption gets its text plus padding if that beats the default 75: an 80-pixel caption
    // gives 92.
    for (int column = 1; column < kColumns.size(); ++column)
        TrackGrid->setColumnWidth(column, std::max(TrackGrid->columnWidth(column),
                                                   captions.horizontalAdvance(kColumns[column]) + kCellPadding));
    TrackGrid->setColumnWidth(kNextAOSColumn,
                              std::max(TrackGrid->columnWidth(kNextAOSColumn),
                                       TrackGrid->fontMetrics().horizontalAdvance("Wed 30 Sep 2021 23:59:59") +
                                           kCellPadding));
    TrackGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TrackGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Parented to the grid, so the grid deletes it.
    TrackGrid->setItemDelegate(new TrackGridDrawCell(TrackGrid));

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel("Satellite group:"));
    leftLayout->addWidget(GroupCb);
    leftLayout->addWidget(SatList, 1);
    auto* splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(TrackGrid);
    splitter->setStretchFactor(1, 1);
    // The grid gets what the list does not need, so the columns up to the
    // next AOS show at the first size.
    splitter->setSizes({kListWidth, width() - kListWidth});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    // Restoring after the defaults lets saved sizes and column widths override the computed ones.
    // The group is set before the connect, so it does not refill the list here; showEvent does
    // that.
    RestoreFormPlacement(this, kKey);
    RestoreGridColumns(TrackGrid, kKey);
    GroupCb->setCurrentText(ReadRegistryString(kKey, "Group"));
    connect(GroupCb, &QComboBox::currentIndexChanged, this, &TTrackDlg::GroupCbChange);
    connect(SatList, &QListWidget::itemChanged, this, &TTrackDlg::SatListClick);
}

TTrackDlg::~TTrackDlg()
{
    // The thread stops first, so no queued UpdateGrid reaches a dialog being torn down.
    StopThread();
    SaveFormPlacement(this, kKey);
    SaveGridColumns(TrackGrid, kKey);
    // An empty group is not written, so the last saved group stays.
    if (!GroupCb->currentText().isEmpty())
        WriteRegistryString(kKey, "Group", GroupCb->currentText());
    if (TrackDlg == this)
        TrackDlg = nullptr;
}

void TTrackDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The old thread is joined before Tracked is cleared, so it cannot sweep stale rows. Each show
    // starts a fresh thread with nothing ticked and a single empty row.
    StopThread();
    thread_ = std::make_unique<TTrackDlgThread>(this);
    thread_->Resume();  // it waits, paused, until a satellite is ticked
    CurrentSat = nullptr;
    CurrentRow = -1;
    Tracked.clear();
    trackedCount_ = 0;
    TrackGrid->clearContents();
    TrackGrid->setRowCount(1);
    GroupCbChange();
}

void TTrackDlg::closeEvent(QCloseEvent* event)
{
    StopThread();
    QDialog::closeEvent(event);
}

void TTrackDlg::done(int result)
{
    StopThread();
    QDialog::done(result);
}

// Safe to call repeatedly: a second call finds no thread. Stop, then WaitFor joins before the
// thread is freed.
void TTrackDlg::StopThread()
{
    if (!thread_)
        return;
    thread_->Stop();
    thread_->WaitFor();
    thread_.reset();
}

void TTrackDlg::SetRunning(bool run)
{
    if (thread_)
        thread_->SetPaused(!run);
}

void TTrackDlg::GroupCbChange()
{
    // Returns with no selection, an empty group name or no satellite list.
    if (GroupCb->currentIndex() < 0 || GroupCb->currentText().isEmpty() || !Satellites)
        return;
    // Guards SatListClick against the itemChanged signals that addItem and setCheckState raise
    // while filling.
    filling_ = true;
    SatList->clear();
    for (int i = 0; i < Satellites->Count; ++i) {
        auto* sat = static_cast<TSat*>(Satellites->Get(i));
        // Index 0 lists every satellite; any other index lists only that group's.
        if (GroupCb->currentIndex() != 0 && sat->Group != GroupCb->currentText())
            continue;
        auto* item = new QListWidgetItem(QString::fromLatin1(sat->Name));
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(sat)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Ticks come from Tracked, so they survive a change of group.
        item->setCheckState(Tracked.contains(sat) ? Qt::Checked : Qt::Unchecked);
        SatList->addItem(item);
    }
    filling_ = false;
}

void TTrackDlg::SatListClick(QListWidgetItem* item)
{
    if (filling_ || !item)
        return;
    auto* sat = static_cast<TSat*>(item->data(Qt::UserRole).value<void*>());
    if (!sat)
        return;
    // Sweeps pause while Tracked and the rows change, so the two stay in step.
    SetRunning(false);
    if (item->checkState() != Qt::Checked) {
        // A satellite's index in Tracked equals its grid row, because rows are added and removed
        // in the same order.
        const int index = Tracked.indexOf(sat);
        if (index >= 0) {
            Tracked.removeAt(index);
            // The satellite's own row goes (the last one is only cleared).
            if (TrackGrid->rowCount() > 1)
                TrackGrid->removeRow(index);
            else
                TrackGrid->clearContents();
        }
    } else if (!Tracked.contains(sat)) {
        Tracked.append(sat);
        QStringList binding;
        sat->FillTrackingRow(binding, Station, true);
        // The first tracked satellite uses the row the grid always has.
        if (Tracked.size() > 1)
            TrackGrid->setRowCount(TrackGrid->rowCount() + 1);
    }
    trackedCount_ = Tracked.size();
    // With nothing tracked, the thread stays paused.
    if (!Tracked.isEmpty())
        SetRunning(true);
}

void TTrackDlg::UpdateGrid(int row)
{
    // The list as it stands now, on the GUI thread: a row past its end is
    // the last sweep's, before an untick.
    if (row < 1 || row > Tracked.size() || row > TrackGrid->rowCount())
        return;
    // Row 2 reads Tracked[1] and writes grid row 1. Cells are created on first use, and no more
    // columns are written than both the cells and the grid have.
    CurrentSat = Tracked[row - 1];
    CurrentRow = row;
    QStringList cells;
    CurrentSat->FillTrackingRow(cells, Station, false);
    for (int column = 0; column < cells.size() && column < TrackGrid->columnCount(); ++column) {
        QTableWidgetItem* cell = TrackGrid->item(row - 1, column);
        if (!cell)
            TrackGrid->setItem(row - 1, column, cell = new QTableWidgetItem);
        cell->setText(cells[column]);
    }
}
