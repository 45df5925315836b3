#pragma once
// Whether a recording holds what the sky sent in one of its sessions, byte
// for byte from the session's first byte on: nothing lost, changed or
// filled in. The station stops reading when its window closes, so the
// recording may end before the sky stopped sending, never after.
#include "soak/AudioFeeder.h"

#include <QByteArray>

namespace soak {

bool IsWhatTheSkySent(const QByteArray& recording, const TFeedSession& session);

// The sky never sends a zero (PassAudio.cpp): each one in a recording is a
// byte the device left as the station's buffer had it, where it found the
// sky short. Only explains a mismatch.
int FilledInBytes(const QByteArray& recording);

}  // namespace soak
