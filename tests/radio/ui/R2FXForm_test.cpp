// The R2FX window and its polling thread against a simulated receiver: what
// the connection shows, the signal meter, selecting a channel by frequency,
// and the bytes "TUNE" and the channel buttons put on the wire.
#include "R2FXBench.h"

#include "radio/Rig.h"
#include "shell/ui/UDEdit.h"
#include "support/ModalCatcher.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <clocale>
#include <gtest/gtest.h>

using namespace r2fxtest;

// The seventh line of the memory listing decides the current channel. When no channel is chosen,
// the window shows 137.500 and lights no lamp.
TEST(R2FXForm, ConnectingShowsTheCurrentChannel)
{
    struct Case {
        const char* name;
        const char* line7;
        int channel;
        const char* freq;
    };
    const Case cases[] = {
        {"line 7 ends in 3", "Channel:3", 3, "137.620"},
        {"no digit", "Channel:-", 0, "137.500"},
        {"0 is none", "Channel:0", 0, "137.500"},
        // The listing has no line for channels 7 to 9.
        {"digit 8 names no line", "Channel:8", 0, "137.500"},
    };
    for (const Case& c : cases) {
        R2FXWindowBench w;
        w.bench.far.SetMemory(3, 137.62);
        w.bench.far.SetCurrentChannelLine(c.line7);
        ASSERT_TRUE(w.Connect()) << c.name << ": " << w.bench.rig.GetErrorText().toStdString();
        EXPECT_EQ(w.form.CurrentChannel, c.channel) << c.name;
        EXPECT_EQ(w.form.Freq->Edit()->text(), c.freq) << c.name;
        EXPECT_EQ(w.form.MemoryLines.size(), 8) << c.name;
        EXPECT_EQ(w.form.ch_3_btn->toolTip(), "CH3:137.620MHz") << c.name;
        // There are six lamps, one per channel, so channel c lights index c - 1.
        QList<bool> lit(6, false);
        if (c.channel)
            lit[c.channel - 1] = true;
        // grab() repaints the whole window, so this checks the lamps as painted from the window's
        // own state.
        EXPECT_EQ(ChannelLamps(w.form, w.form.grab().toImage()), lit) << c.name;
        EXPECT_TRUE(w.form.IsPolling()) << c.name;
    }
}

TEST(R2FXForm, ShortOrOddLinesAreReadWithinBounds)
{
    // A current channel 2 whose line is cut short, and a line with no number:
    // the edit converts what is there.
    R2FXWindowBench w;
    // The listing's "2" line marks channel 2 as current, but that channel's own line, "CH2",
    // carries no frequency.
    w.bench.far.SetAnswer('M', "M\r\nCH1:137.5\r\nCH2\r\nCH3:x\r\nCH4:137.1MHz\r\nC\r\nCH6:137.400MHz\r\n2\r\nS\r\n");
    ASSERT_TRUE(w.Connect()) << w.bench.rig.GetErrorText().toStdString();
    EXPECT_EQ(w.form.CurrentChannel, 2);
    // Zero is below the range of 134.000 to 139.990 MHz shown in the frequency error further on,
    // so the edit shows the lower bound.
    EXPECT_EQ(w.form.Freq->Edit()->text(), "134.000") << "no number reads as 0, held to the range";
}

TEST(R2FXForm, AFailedConnectionSaysWhyAndClosesThePort)
{
    R2FXWindowBench w;
    // A listing with a single channel line is too short to be a memory listing, so connecting
    // fails.
    w.bench.far.SetAnswer('M', "M\r\nCH1:137.500MHz\r\n");
    ModalCatcher boxes;
    EXPECT_FALSE(w.form.ConnectReceiver(true));
    ASSERT_EQ(boxes.Captions, QStringList{"R2FX Error"});
    EXPECT_EQ(boxes.Texts[0], "Failed to read R2FX memory" + w.bench.OnLine() +
                                  "\nUse the General Settings-dialog to configure your radio.")
        << "the box names the line that was asked";
    EXPECT_FALSE(w.bench.rig.IsOpen());
    // No polling thread is left behind after the failure.
    EXPECT_EQ(w.form.PollThread, nullptr);
}

TEST(R2FXForm, AReceiverWhoseDeviceCannotBeOpenedIsNamedInTheBox)
{
    R2FXWindowBench w;
    w.bench.rig.Port = 9;
    // The environment variable points COM9 at a path that does not exist, so opening fails and the
    // box must name that path.
    qputenv("ORVANTA_COM9", "/nonexistent/ttyUSB9");
    ModalCatcher boxes;
    EXPECT_FALSE(w.form.ConnectReceiver(true));
    ASSERT_EQ(boxes.Captions, QStringList{"R2FX Error"});
    EXPECT_TRUE(boxes.Texts[0].startsWith("Failed to open COM 9: /nonexistent/ttyUSB9 ")) << boxes.Texts[0].toStdString();
}

TEST(R2FXForm, TheMeterFollowsTheSignal)
{
    struct Case {
        int signal;
        // Read from the window's drawing surface as the thread's step leaves it.
        QList<bool> drawn;     // by the thread's step
        QList<bool> repainted; // by a repaint of the whole window
        const char* label;
    };
    const Case cases[] = {
        {85, {true, true, true, false}, {true, true, true, false}, "85"},
        {40, {true, false, false, false}, {true, false, false, false}, "40"},
        // The step has a floor of 40; painting has none and truncates to lamp 0.
        {39, {false, false, false, false}, {true, false, false, false}, "39"},
        {130, {true, true, true, true}, {true, true, true, true}, "130"},
        {0, {false, false, false, false}, {false, false, false, false}, ""},
    };
    R2FXWindowBench w;
    // One connection serves every case, so each case must differ from the one before it.
    ASSERT_TRUE(w.Connect());
    for (const Case& c : cases) {
        w.bench.far.SetSignal(c.signal);
        // Consecutive cases differ in the meter, so the wait sees the new drawing.
        EXPECT_TRUE(WaitFor([&] {
            return w.form.PollThread->Signal == c.signal && w.form.signalLabel->text() == c.label &&
                   MeterLamps(w.form, w.form.Surface()) == c.drawn;
        })) << c.signal;
        // A full repaint can differ from the step's drawing, as the case for 39 shows.
        EXPECT_EQ(MeterLamps(w.form, w.form.grab().toImage()), c.repainted) << c.signal;
    }
}

TEST(R2FXForm, SelectingAChannelByFrequency)
{
    R2FXWindowBench w;
    // With no polling thread the call succeeds without doing anything. The 100 ms wait then
    // confirms that no byte was sent.
    EXPECT_TRUE(w.form.SelectChannelByFrequency("137.9125")) << "no thread: nothing to do";
    EXPECT_FALSE(w.bench.far.Line().WaitForReceived(1, 100));

    // Channel 1 is current, so reaching channel 5 requires the selection to move.
    w.bench.far.SetMemory(5, 137.91);
    w.bench.far.SetCurrentChannelLine("Channel:1");
    ASSERT_TRUE(w.Connect());
    // 137.9125 is matched against the memory lines at three decimals, which makes it 137.910, and
    // channel 5 holds that value.
    ASSERT_TRUE(w.form.SelectChannelByFrequency("137.9125"));
    ASSERT_TRUE(WaitFor([&] { return w.form.CurrentChannel == 5; }));
    EXPECT_TRUE(w.bench.far.Line().Received().contains("C0791")) << "tuned to 137.91 through channel 0";
    EXPECT_EQ(w.form.Freq->Edit()->text(), "137.910");
    EXPECT_EQ(ChannelLamps(w.form, w.form.Surface()), (QList<bool>{false, false, false, false, true, false}));

    // 140.5 lies above 139.990, so it is refused before anything is queued, and the link's error
    // text states the range.
    EXPECT_FALSE(w.form.SelectChannelByFrequency("140.5"));
    EXPECT_EQ(w.bench.rig.GetErrorText(), "Bad R2FX frequency 140.5 MHz. Valid range 134.000-139.990 MHz.");
}

TEST(R2FXForm, NoMemoryLineHoldsTheDownlink)
{
    // The simulator's channel 3 holds 137.9125, listed as 137.912: no line
    // holds 137.910.
    R2FXWindowBench w;
    ASSERT_TRUE(w.Connect());
    EXPECT_FALSE(w.form.SelectChannelByFrequency("137.9125"));
    // No selection request is left pending after the refusal.
    EXPECT_FALSE(w.form.PollThread->HasFlags(rfSelectChannel));
    EXPECT_EQ(w.bench.rig.GetErrorText().toStdString(),
              QString("Tuning the R2FX on COM %1 to 137.9125 MHz: no line of its memory holds 137.910 MHz")
                  .arg(w.bench.rig.Port)
                  .toStdString())
        << "the tracker's report says what failed on which port";
}

TEST(R2FXForm, TuneAndChannelButtonsPutTheirCommandsOnTheWire)
{
    R2FXWindowBench w;
    ASSERT_TRUE(w.Connect());
    w.form.Freq->SetValue(137.62);
    w.form.tuneBtn->click();
    // 137.62 MHz goes out as "C0762", the same form as "C0791" for 137.91 elsewhere.
    ASSERT_TRUE(WaitFor([&] { return w.bench.far.Line().Received().contains("C0762"); }));
    EXPECT_DOUBLE_EQ(w.bench.far.TunedMHz(), 137.62);

    w.form.ch_4_btn->click();  // CH4:137.100MHz
    ASSERT_TRUE(WaitFor([&] { return w.form.CurrentChannel == 4; }));
    EXPECT_TRUE(w.bench.far.Line().Received().contains("C0710"));
    EXPECT_EQ(w.form.Freq->Edit()->text(), "137.100");
}

TEST(R2FXForm, ClosingStopsTheThreadAndClosesThePort)
{
    R2FXWindowBench w;
    ASSERT_TRUE(w.Connect());
    // Shown so that the later close goes through the window's closing path. The wait for the
    // signal 57 confirms the thread is polling before that.
    w.form.show();
    ASSERT_TRUE(WaitFor([&] { return w.form.PollThread->Signal == 57; }));
    // Closing must stop the thread and drop the pointer to it, which in turn lets
    // SelectChannelByFrequency return true without doing anything.
    w.form.close();
    EXPECT_EQ(w.form.PollThread, nullptr);
    EXPECT_FALSE(w.bench.rig.IsOpen());
    EXPECT_TRUE(w.form.SelectChannelByFrequency("137.62")) << "a closed window leaves tuning to others";
}

TEST(R2FXForm, FrequencyTextsAreCLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        SKIP_MISSING("no de_DE.UTF-8 locale");
    R2FXWindowBench w;
    w.bench.far.SetMemory(3, 137.62);
    // The results are held in locals so the locale is back to C before any ASSERT can end the
    // test.
    const bool connected = w.Connect();
    // The comma form must fail and the point form must succeed, so "137,62" is expected to return
    // false.
    const bool selected = connected && w.form.SelectChannelByFrequency("137,62") == false &&
                          w.form.SelectChannelByFrequency("137.62");
    const QString freq = w.form.Freq->Edit()->text();
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(connected);
    EXPECT_TRUE(selected) << "a point, never a comma, in the downlink";
    EXPECT_EQ(freq, "137.620");
}
