// The channels a pass's video carries, as its telemetry names them.
#include "apt/APT.h"

#include <new>

// Maps channel ids to display names, and works out which channel each half of a pass carries by
// calibrating the A half at column 86 and the B half at column 1126. CheckTelemetry and
// IdentifyChannel allocate WorkColumn with one zeroed double per line before running
// identification, and release it afterwards. Identification is skipped once aptCalibrated is set;
// the stored ChannelA and ChannelB are then used as they are. Whenever a half is rejected,
// aptNoTelemetry is set, and every later call here then treats the pass as having no readable
// telemetry.
QString TAPT::ChannelName(int channel)
{
    switch (channel) {
    case avhrrCh1: return "Visible Channel 1";
    case avhrrCh2: return "Visible Channel 2";
    case avhrrCh3A: return "Near-Infrared Channel 3A";
    case avhrrCh4: return "Thermal Infrared Channel 4";
    case avhrrCh5: return "Thermal Infrared Channel 5";
    case avhrrCh3B: return "Thermal Infrared Channel 3B";
    default: return "N/A";
    }
}

int TAPT::IdentifyChannelA(bool identifyOnly)
{
    const int id = CalibrateChannel(86, identifyOnly);
    ChannelA = (id >= avhrrCh1 && id <= avhrrCh3A) ? id : avhrrNone;
    if (ChannelA == avhrrNone)
        Flags |= aptNoTelemetry;
    return ChannelA;
}

int TAPT::IdentifyChannelB(bool identifyOnly)
{
    const int id = CalibrateChannel(1126, identifyOnly);
    // Channel 2 is accepted for B only when the spacecraft model is scNOAA18; GetChannelName still
    // names B only when it is channel 4, so such a pass shows "N/A" for B.
    const bool accepted = id == avhrrCh4 || (id == avhrrCh2 && SpacecraftModel == scNOAA18);
    ChannelB = accepted ? id : avhrrNone;
    if (ChannelB == avhrrNone)
        Flags |= aptNoTelemetry;
    return ChannelB;
}

bool TAPT::IsChannelPairValid(bool loose) const
{
    const bool aValid = ChannelA >= 0 && ChannelA <= 3;
    // Loose mode accepts either half on its own; strict mode needs a valid A and B exactly channel
    // 4.
    if (loose)
        return aValid || (ChannelB >= 1 && ChannelB <= 4);
    return aValid && ChannelB == avhrrCh4;
}

bool TAPT::CheckTelemetry(bool loose)
{
    // In loose mode the stored channels decide directly, so the result can be true even while
    // aptNoTelemetry is set.
    auto answer = [&] {
        if (!loose)
            return !(Flags & aptNoTelemetry);
        return ChannelA >= 0 || (ChannelB >= 3 && ChannelB <= 4);
    };
    if (Flags & aptCalibrated)
        return answer();
    if (!WorkColumn && Lines > 0) {
        WorkColumn.reset(new (std::nothrow) double[Lines]());
        if (!WorkColumn) {
            StopFlags |= aptStopNoMemory;
            return false;
        }
    }
    // Both ids are cleared first, so an id left over from an earlier pass cannot count as
    // identified.
    ChannelA = ChannelB = avhrrNone;
    IdentifyChannelB(true);
    IdentifyChannelA(true);
    WorkColumn.reset();
    if (!IsChannelPairValid(loose))
        Flags |= aptNoTelemetry;
    return answer();
}

bool TAPT::IdentifyChannel(bool channelB)
{
    if (!(Flags & aptCalibrated)) {
        if (Flags & aptNoTelemetry)
            return false;
        if (!WorkColumn && Lines > 0) {
            WorkColumn.reset(new (std::nothrow) double[Lines]());
            if (!WorkColumn) {
                StopFlags |= aptStopNoMemory;
                return false;
            }
        }
        if (channelB)
            IdentifyChannelB(true);
        else
            IdentifyChannelA(true);
        WorkColumn.reset();
    }
    return !(Flags & aptNoTelemetry);
}

QString TAPT::GetChannelName(bool channelB)
{
    if (Flags & aptNoTelemetry)
        return "N/A";
    if ((Flags & aptCalibrated) || IdentifyChannel(channelB)) {
        if (!channelB && ChannelA >= avhrrCh1 && ChannelA <= avhrrCh3A)
            return ChannelName(ChannelA);
        if (channelB && ChannelB == avhrrCh4)
            return ChannelName(ChannelB);
    }
    return "N/A";
}
