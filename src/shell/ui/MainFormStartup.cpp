// What a start tells the user, once every window exists: one thing at a
// time, and each only as often as it helps. A problem with the sound input
// is a box the first time and a process-log entry on later starts; a new
// user is asked for the ground station, then told where element sets come
// from.
#include "platform/AlsaCapture.h"
#include "shell/RegistryHelpers.h"
#include "shell/ui/LogForm.h"
#include "shell/ui/MainForm.h"

#include <QMessageBox>

namespace {
const char kMainKey[] = "APT";
// The last sound-input problem shown in a box.
const char kShownProblemValue[] = "SoundInputProblemShown";
const char kRecordingCaption[] = "Recording will not be supported!";

// Which sound device was tried, and how to choose another.
QString SoundDeviceLines()
{
    const QString device = alsa::CaptureDeviceName();
    const QString origin = qEnvironmentVariable("ORVANTA_ALSA_DEVICE").trimmed().isEmpty()
                               ? QString("ALSA's default device")
                               : QString("named by ORVANTA_ALSA_DEVICE");
    return QString("Sound device tried: \"%1\" (%2).\n"
                   "Set the environment variable ORVANTA_ALSA_DEVICE to choose another (for example plughw:1).")
        .arg(device, origin);
}
}  // namespace

void TMainForm::StartupGuide()
{
    const QString problem = recordingProblem_.isEmpty() ? QString() : recordingProblem_ + "\n" + SoundDeviceLines();
    if (problem.isEmpty()) {
        if (!ReadRegistryString(kMainKey, kShownProblemValue).isEmpty())
            WriteRegistryString(kMainKey, kShownProblemValue, QString());
    } else if (ReadRegistryString(kMainKey, kShownProblemValue) != problem || !LogForm) {
        QMessageBox::critical(this, kRecordingCaption, problem);
        WriteRegistryString(kMainKey, kShownProblemValue, problem);
    } else {
        LogForm->AddEntry(kRecordingCaption, problem.split('\n'));
    }

    if (!StationKnown)
        EditStation();
    if (SatelliteList.Count == 0) {
        CheckSatellitesLoaded();  // says where element sets come from
        if (!StationKnown)
            ReportNoStation();
    } else if (!TrackThread) {
        RestartTracker(0);  // without a station it says why nothing is predicted
    }
}
