// Which satellite and pass an opened recording holds.
#include "imaging/ui/MDIChild.h"
#include "orbit/Sat.h"
#include "shell/ui/LogForm.h"
#include "shell/ui/MainForm.h"
#include "tracking/RecordingIdentification.h"
#include "tracking/ui/SatPass4Dlg.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace {

const char kNoStation[] =
    "The recording is not identified: no ground station is set, and a pass predicted without it would be "
    "another satellite's. Enter the station under Settings > Ground station... and open the recording again.";

// Only the last extension is replaced, because completeBaseName keeps every dot but the final one:
// "/rec/noaa.19.wav" becomes "/rec/noaa.19.txt".
QString WithTextExtension(const QString& audioPath)
{
    const QFileInfo info(audioPath);
    return info.path() + "/" + info.completeBaseName() + ".txt";
}

// True when the archive folder holds any file or the catalogue has at least one APT satellite,
// that is, when a station would have had something to test.
bool HasElementSetsToTest(const QString& archiveDir, PList& catalogue)
{
    if (!QDir(archiveDir).isEmpty(QDir::Files | QDir::NoDotAndDotDot))
        return true;
    for (int i = 0; i < catalogue.Count; ++i)
        if (static_cast<const TSat*>(catalogue.Get(i))->APTSatellite)
            return true;
    return false;
}

}  // namespace

// Takes the pass from a pass-information file when one is found. Otherwise it predicts candidates
// for the recording's middle time from the archive and the catalogue, lets the user choose when
// more than one fits, and saves the chosen pass in the raw folder.
bool TMainForm::IdentifyRecording(TMDIChild* window, const QString& audioPath, TSat* pass)
{
    if (!pass)
        return false;
    // A pass-information file beside the recording, or in the raw folder;
    // there, one an earlier version identified without a station is not
    // taken (its pass was predicted for 0 N 0 E).
    const QString beside = WithTextExtension(audioPath);
    const QString inRawFolder = folders_.GetRawAudioDir() + "/" + QFileInfo(beside).fileName();
    for (const QString& path : {beside, inRawFolder}) {
        TSat read;
        // When the recording itself lies in the raw folder, both paths name one file, and
        // comparing QFileInfo marks either path as the raw-folder copy.
        const bool ourOwn = QFileInfo(path) == QFileInfo(inRawFolder);
        if (QFileInfo(path).isFile() && read.ReadPassInfoFile(path) && !(ourOwn && IsPassOfNoStation(read))) {
            pass->Assign(read);
            return true;
        }
    }

    const QString archiveDir = folders_.GetKeplerArchiveDir();
    // Zero when there is no window or no decoder, which stops the identification below.
    const int halfSeconds = window && window->APT ? window->APT->GetAudioDuration() / 2 : 0;
    TDateTime t = 0;
    if (!QDir(archiveDir).exists() || halfSeconds == 0 || !RecordingMiddleTime(audioPath, halfSeconds, t))
        return false;
    if (!StationKnown) {
        // Without element sets nothing would be identified anyway: the
        // station is named as the reason only where it is the reason.
        if (HasElementSetsToTest(archiveDir, SatelliteList))
            ShowInfo(kNoStation, "No ground station");
        return false;
    }
    SatPass4Dlg->FileTsLabel->setText(QString("%1 UTC").arg(FormatDateTime("ddd d mmm yyyy hh:nn:ss", t)));

    TRecordingCandidates candidates;
    QStringList notes;
    CollectArchivedCandidates(archiveDir, &Station, t, halfSeconds, candidates, &notes);
    // The notes are logged only when a log window exists; the candidates read are kept either way.
    if (!notes.isEmpty() && LogForm)
        LogForm->AddEntry("Element-set archives not read whole", notes);
    CollectCatalogueCandidates(SatelliteList, &Station, t, halfSeconds, candidates);
    SortCandidates(candidates);
    if (candidates.empty())
        return false;

    TSat* chosen = candidates.front().Sat.get();
    // With a single candidate, the front one is taken without asking.
    if (candidates.size() > 1) {
        QList<QPair<QString, TSat*>> items;
        for (const TRecordingCandidate& candidate : candidates)
            items.append({candidate.Name, candidate.Sat.get()});
        SatPass4Dlg->SetCandidates(items);
        QWidget* before = ActiveWindow;
        // ActiveWindow points at the choice dialog while it runs and is restored afterwards, as
        // ShowDialogModal does for its dialogs.
        ActiveWindow = SatPass4Dlg;
        const bool accepted = SatPass4Dlg->exec() == QDialog::Accepted;
        ActiveWindow = before;
        chosen = accepted ? SatPass4Dlg->SelectedSatellite() : nullptr;
        // The items point into candidates, which are freed when this method returns.
        SatPass4Dlg->SetCandidates({});
    }
    if (!chosen)
        return false;

    pass->Assign(*chosen);
    pass->FileBaseName = QFileInfo(audioPath).completeBaseName();
    // When the chosen pass is not marked APT, the catalogue satellite of the same name supplies
    // its APT flag and downlink.
    if (!pass->APTSatellite) {
        if (const TSat* known = FindSatellite(&SatelliteList, QString::fromLatin1(pass->Name))) {
            pass->APTSatellite = known->APTSatellite;
            pass->Downlink = known->Downlink;
        }
    }
    return SavePassInfo(pass, folders_.GetRawAudioDir(), 1);
}

bool TMainForm::CheckRecordingCandidate(TSat* candidate, TDateTime t, double halfSeconds)
{
    // False with no candidate or no station, before any prediction runs.
    return candidate && StationKnown && ::CheckRecordingCandidate(*candidate, &Station, t, halfSeconds);
}
