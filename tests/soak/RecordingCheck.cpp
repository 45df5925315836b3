/*
 * Checks a recording against the sky's loop, read from the session's offset and wrapping at the
 * loop's end, and counts zero bytes to explain a mismatch.
 */
#include "soak/RecordingCheck.h"

namespace soak {

bool IsWhatTheSkySent(const QByteArray& recording, const TFeedSession& session)
{
    if (!session.Loop || session.Loop->empty() || recording.isEmpty() ||
        std::size_t(recording.size()) > session.Written)
        return false;
    const std::vector<std::uint8_t>& loop = *session.Loop;
    for (qsizetype k = 0; k < recording.size(); ++k)
        if (std::uint8_t(recording[k]) != loop[(session.Offset + std::size_t(k)) % loop.size()])
            return false;
    return true;
}

int FilledInBytes(const QByteArray& recording)
{
    return int(recording.count('\0'));
}

}  // namespace soak
