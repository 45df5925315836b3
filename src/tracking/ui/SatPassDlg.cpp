/*
 * Shows pass predictions for the station in one grid: either every pass of one satellite picked
 * from a group list, or the passes of all APT satellites on the chosen date in AOS order. Bit 0x4
 * of Flags picks between the two. Showing the dialog and pressing in the satellite list set it,
 * and a fill of the APT list clears it, so date and system-time changes refill whichever view is
 * on. Each row keeps its AOS in the first cell, and GetSelectedPass predicts that pass again from
 * it for the swath viewer. A fill sets busy_; a close asked for during one only sets
 * closeRequested_ and is carried out by CloseIfRequested when the fill ends.
 */
#include "tracking/ui/SatPassDlg.h"

#include "orbit/Sat.h"
#include "platform/SystemTime.h"
#include "shell/RegistryHelpers.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/WindowState.h"
#include "tracking/ui/PassDialogSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// The one open dialog; the destructor clears it only while it still points at this object.
TSatPassDlg* SatPassDlg = nullptr;

namespace {

const char kKey[] = "APT\\SatPass";
const QStringList kColumns = {"Spacecraft", "Orbit",    "Downlink", "AOS",       "Duration", "Direction", "Max Elev.",
                              "Pathloss",   "Azimuth",  "Latitude", "Longitude", "Phase",    "Range"};
// The row's pass (its AOS day number) rides on the first cell.
constexpr int kAosRole = Qt::UserRole + 1;

}  // namespace

TSatPassDlg::TSatPassDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("SatPassDlg");
    setWindowTitle("Satellite pass prediction");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(900, 480);

    SatListPanel = new QWidget;
    SatListPanel->setObjectName("SatListPanel");
    SatList = new QListWidget;
    SatList->setObjectName("SatList");
    // Mouse presses on the list's viewport reach eventFilter, which sets the single-satellite bit
    // before the click that follows is handled.
    SatList->viewport()->installEventFilter(this);
    auto* panelLayout = new QVBoxLayout(SatListPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(SatList);

    GroupCb = new QComboBox;
    GroupCb->setObjectName("GroupCb");
    AddSysTimeChk = new QCheckBox("Include system time to selected date");
    AddSysTimeChk->setObjectName("AddSysTimeChk");
    DatePicker = MakeDatePicker("dddd d  MMMM yyyy ");
    Thresholds = new QCheckBox("Apply pass thresholds");
    Thresholds->setObjectName("Thresholds");
    APTPassesBtn = new QPushButton("Show all active passes");
    SettingsBtn = new QPushButton("Set pass thresholds...");
    ShowSwathBtn = new QPushButton("Show swath...");
    PassGrid = MakePassTable("PassGrid", kColumns);

    auto* apt = new QGroupBox(" APT Satellites ");
    auto* aptLayout = new QHBoxLayout(apt);
    aptLayout->addWidget(Thresholds);
    aptLayout->addWidget(APTPassesBtn);
    aptLayout->addWidget(SettingsBtn);
    aptLayout->addWidget(ShowSwathBtn);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    auto* top = new QHBoxLayout;
    auto* choice = new QVBoxLayout;
    choice->addWidget(new QLabel("Satellite group:"));
    choice->addWidget(GroupCb);
    choice->addWidget(AddSysTimeChk);
    choice->addWidget(DatePicker);
    top->addLayout(choice);
    top->addWidget(apt, 1);
    rightLayout->addLayout(top);
    rightLayout->addWidget(PassGrid, 1);
    auto* splitter = new QSplitter;
    splitter->addWidget(SatListPanel);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    RestoreFormPlacement(this, kKey);
    RestoreGridColumns(PassGrid, kKey);
    // Both check boxes are stored as "1" or "0"; a missing value reads as 0 and leaves the box
    // unchecked.
    AddSysTimeChk->setChecked(ReadRegistryString(kKey, "AddSysTimeChk").toInt() != 0);
    Thresholds->setChecked(ReadRegistryString(kKey, "ThresHolds").toInt() != 0);
    const int width = ReadRegistryString(kKey, "SatListWidth").toInt();
    // The right pane gets at least the list's width: a stored 600 in a 900-wide dialog gives sizes
    // of 600 and 600.
    if (width > 0)
        splitter->setSizes({width, std::max(width, this->width() - width)});
    GroupCb->setCurrentText(ReadRegistryString(kKey, "Group"));

    connect(GroupCb, &QComboBox::currentIndexChanged, this, &TSatPassDlg::GroupCbChange);
    connect(SatList, &QListWidget::itemClicked, this, &TSatPassDlg::SatListClick);
    // Date and system-time changes go through SatListClick, which falls back to the APT list when
    // bit 0x4 is clear.
    connect(DatePicker, &QDateEdit::dateChanged, this, &TSatPassDlg::SatListClick);
    connect(AddSysTimeChk, &QCheckBox::clicked, this, &TSatPassDlg::SatListClick);
    connect(APTPassesBtn, &QPushButton::clicked, this, &TSatPassDlg::APTPassesBtnClick);
    // Toggling the thresholds refills the APT list, whichever view was on.
    connect(Thresholds, &QCheckBox::clicked, this, &TSatPassDlg::APTPassesBtnClick);
    connect(SettingsBtn, &QPushButton::clicked, this, &TSatPassDlg::SettingsBtnClick);
    connect(ShowSwathBtn, &QPushButton::clicked, this, &TSatPassDlg::ShowSwathBtnClick);
    connect(PassGrid, &QTableWidget::cellClicked, this, &TSatPassDlg::PassGridClick);
}

TSatPassDlg::~TSatPassDlg()
{
    SaveFormPlacement(this, kKey);
    SaveGridColumns(PassGrid, kKey);
    WriteRegistryString(kKey, "AddSysTimeChk", AddSysTimeChk->isChecked() ? "1" : "0");
    WriteRegistryString(kKey, "ThresHolds", Thresholds->isChecked() ? "1" : "0");
    if (WasShown(this))
        WriteRegistryString(kKey, "SatListWidth", QString::number(SatListPanel->width()));
    // An empty group text keeps the group stored before.
    if (!GroupCb->currentText().isEmpty())
        WriteRegistryString(kKey, "Group", GroupCb->currentText());
    if (SatPassDlg == this)
        SatPassDlg = nullptr;
}

void TSatPassDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A close request left over from an earlier showing must not end this one.
    closeRequested_ = false;
    ShowSwathBtn->setEnabled(static_cast<bool>(ShowSwath));
    SetPickerToToday(DatePicker);
    // The bit is set first so that the SatListClick inside GroupCbChange fills the chosen
    // satellite's passes. APTPassesBtnClick then replaces them and clears the bit, so the dialog
    // opens on the APT view.
    Flags |= 0x4;
    GroupCbChange();
    APTPassesBtnClick();
}

bool TSatPassDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SatList->viewport() && event->type() == QEvent::MouseButtonPress)
        Flags |= 0x4;
    return QDialog::eventFilter(watched, event);
}

void TSatPassDlg::CloseIfRequested()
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

void TSatPassDlg::reject()
{
    if (busy_) {
        closeRequested_ = true;
        return;
    }
    QDialog::reject();
}

void TSatPassDlg::done(int result)
{
    // The swath viewer opened from the list is a window of its own, a child
    // of this dialog: Qt leaves it on screen when the dialog goes, so the
    // list closes it (and any other window it opened) itself.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible())
            child->close();
    QDialog::done(result);
}

TDateTime TSatPassDlg::GetSelectedTime() const
{
    return PickedTime(DatePicker, AddSysTimeChk->isChecked());
}

void TSatPassDlg::GroupCbChange()
{
    // With no entry chosen, or an empty one, the list and the grid are left as they were.
    if (GroupCb->currentIndex() < 0 || GroupCb->currentText().isEmpty())
        return;
    SatList->clear();
    for (TSat* sat : Satellites)
        if (GroupCb->currentIndex() == 0 || sat->Group == GroupCb->currentText()) {
            auto* item = new QListWidgetItem(QString::fromLatin1(sat->Name));
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(sat)));
            SatList->addItem(item);
        }
    if (SatList->count() > 0) {
        SatList->setCurrentRow(0);
        // Selecting the first satellite fills the grid at once, for that satellite, or with the
        // APT list when bit 0x4 is clear.
        SatListClick();
    }
}

void TSatPassDlg::ShowRows(const QList<QStringList>& rows, const QList<double>& aosDays)
{
    PassGrid->clearContents();
    // The grid always has at least one row, which stays empty when there are no passes. Cells
    // beyond the grid's columns are dropped, and an AOS is stored only where the row has a first
    // cell; rows and aosDays pair up by index.
    PassGrid->setRowCount(std::max<int>(1, rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows[row].size() && column < PassGrid->columnCount(); ++column)
            PassGrid->setItem(row, column, new QTableWidgetItem(rows[row][column]));
        if (row < aosDays.size() && PassGrid->item(row, 0))
            PassGrid->item(row, 0)->setData(kAosRole, aosDays[row]);
    }
}

void TSatPassDlg::SatListClick()
{
    if (!Station || busy_)
        return;
    // With the bit clear the APT view is on, so a date or system-time change refills that view
    // instead.
    if (!(Flags & 0x4)) {
        APTPassesBtnClick();
        return;
    }
    QListWidgetItem* item = SatList->currentItem();
    if (!item)
        return;
    auto* sat = static_cast<TSat*>(item->data(Qt::UserRole).value<void*>());
    const TFillGuard guard(busy_);
    QList<QStringList> rows;
    QList<double> aosDays;
    // The callback lets messages run during the fill, so a close request can stop it through
    // closeRequested_.
    sat->FillPassGrid(Station, rows, GetSelectedTime(), [this] { LetMessagesRun(closeRequested_); }, &aosDays);
    ShowRows(rows, aosDays);
    CloseIfRequested();
}

void TSatPassDlg::APTPassesBtnClick()
{
    if (!isVisible() || busy_ || !Station)
        return;
    const TFillGuard guard(busy_);
    const TWaitCursor wait;
    QApplication::processEvents();
    const TDateTime t = GetSelectedTime();
    // The chosen time as a day number, the same unit as each pass's AOS.
    const double day = DateTimeToDayNumber(t);
    struct Item {
        TSat* Sat;
        double AOS;
    };
    QList<Item> items;
    for (TSat* sat : Satellites) {
        if (!sat->APTSatellite)
            continue;
        // Collects each APT satellite's first AOS after the chosen time, then each further pass
        // PredictNextPassOnDate finds, until it returns 0.
        if (sat->PredictNextAOS(Station, t) != 0) {
            items.append({sat, sat->AOS});
            for (double next = sat->PredictNextPassOnDate(t); next != 0; next = sat->PredictNextPassOnDate(t))
                items.append({sat, next});
        }
    }
    // The sort is stable, so passes with equal AOS keep the order in which they were collected.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.AOS < b.AOS; });
    QList<QStringList> rows;
    QList<double> aosDays;
    // Settings are null when thresholds are off or there is no main form, and AddPassRow then gets
    // no thresholds.
    const TSetting* settings = Thresholds->isChecked() && MainForm ? MainForm->Settings.get() : nullptr;
    for (const Item& item : items) {
        if (closeRequested_)
            break;
        // A pass that began before the chosen time is dropped when the satellite is below the
        // horizon at that time.
        if (AddSysTimeChk->isChecked() && item.AOS < day) {
            // A pass already under way at the chosen time is still listed.
            item.Sat->Time = day;
            item.Sat->ComputePosition();
            if (item.Sat->Elevation < 0)
                continue;
        }
        // The AOS is kept only for a pass AddPassRow accepted, which keeps aosDays in step with
        // the rows.
        if (item.Sat->AddPassRow(Station, rows, item.AOS, settings))
            aosDays.append(item.AOS);
        LetMessagesRun(closeRequested_);
    }
    ShowRows(rows, aosDays);
    // Clearing the bit makes later date and system-time changes refill this list.
    Flags &= ~0x4;
    CloseIfRequested();
}

TSat* TSatPassDlg::GetSelectedPass()
{
    const int row = PassGrid->currentRow();
    QTableWidgetItem* name = PassGrid->item(row, 0);
    // Needs a selected row with a name and an AOS cell; a blank separator row or an empty row
    // gives null.
    if (row < 0 || !name || name->text().isEmpty() || !PassGrid->item(row, 3) || !MainForm)
        return nullptr;
    // The satellite is looked up by name in the main form's list, not taken from a pointer stored
    // with the row.
    TSat* sat = MainForm->FindSatellite(&MainForm->SatelliteList, name->text());
    const QVariant aos = name->data(kAosRole);
    if (!sat || !aos.isValid())
        return nullptr;
    // From the row's own pass: its AOS, a minute early so the search finds it.
    const double day = aos.toDouble() - 60 / 86400.0;
    // With thresholds on, the window comes from the recording prediction; with them off, it spans
    // the whole pass from AOS to LOS. Any failed prediction gives null.
    if (Thresholds->isChecked()) {
        if (!sat->PredictRecordingWindow(Station, MainForm->Settings.get(), day))
            return nullptr;
    } else {
        if (!sat->PredictPass(Station, day, 0))
            return nullptr;
        sat->WindowStart = sat->AOS;
        sat->WindowStop = sat->LOS;
    }
    // The returned satellite's state is left at that pass for the caller to read.
    return sat;
}

void TSatPassDlg::SettingsBtnClick()
{
    // Refills only when the thresholds were changed and are in use.
    if (MainForm && MainForm->EditPassThresholds() && Thresholds->isChecked())
        APTPassesBtnClick();
}

void TSatPassDlg::ShowSwathBtnClick()
{
    QApplication::processEvents();
    if (TSat* sat = GetSelectedPass(); sat && ShowSwath)
        ShowSwath(sat);
}

void TSatPassDlg::PassGridClick()
{
    // A grid click moves the swath viewer to the clicked pass only while the viewer is shown.
    if (SwathVisible && SwathVisible())
        ShowSwathBtnClick();
}
