// The soak's check of a recording against what the sky sent: only the
// sky's own bytes in their order pass, whatever the device put in or left out.
#include "soak/RecordingCheck.h"

#include <gtest/gtest.h>

using namespace soak;

TEST(RecordingCheck, FailsARecordingThatHoldsAnythingTheSkyDidNotSend)
{
    // The sky's bytes are 1..255; the session starts 700 bytes before the loop's end.
    std::vector<std::uint8_t> loop(1000);
    for (std::size_t i = 0; i < loop.size(); ++i)
        loop[i] = std::uint8_t(1 + (i * 7) % 255);
    TFeedSession session;
    session.Pass = 0;
    session.Loop = &loop;
    session.Offset = 300;
    session.Written = 3072;
    const QByteArray whole(reinterpret_cast<const char*>(loop.data()), qsizetype(loop.size()));
    const QByteArray sent = (whole.mid(300) + whole + whole + whole + whole).left(3072);

    QByteArray changed = sent;
    changed[2000] = char(sent[2000] == 9 ? 10 : 9);
    struct Case {
        const char* name;
        QByteArray recording;
        bool same;
    };
    const Case cases[] = {
        {"identical, wrapped round the loop's end three times", sent, true},
        {"ends before the sky stopped sending", sent.left(1000), true},
        {"zeros filled in inside", sent.left(1500) + QByteArray(20, '\0') + sent.mid(1500, 1000), false},
        {"zeros filled in at the end", sent.left(2552) + QByteArray(20, '\0'), false},
        {"a byte changed", changed, false},
        {"bytes lost", sent.left(1500) + sent.mid(1520), false},
        {"wrapped round to the session's first byte, not the loop's", sent.left(700) + sent.left(500), false},
        {"more than the sky sent", sent + sent.left(1), false},
        {"nothing", QByteArray(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWhatTheSkySent(c.recording, session), c.same) << c.name;
    EXPECT_EQ(FilledInBytes(cases[2].recording), 20);
}
