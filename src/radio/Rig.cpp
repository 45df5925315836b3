/*
 * Implements the receiver link: opening the COM port with the model's default line settings,
 * purging it before each command, and turning port failures into error text. The port's own reason
 * for a failure is kept in portFault_. SetErrorText appends it once and clears it, so it belongs
 * only to the command that hit it. A lost line sets lineLost_, which makes IsOpen false so the
 * next EnsureOpen opens the port afresh. SetFrequency and SetChannel dispatch on Radio to the R2FX
 * and RX2 protocol functions, which call back into EnsureOpen, WriteChar and ReadReply.
 */
#include "radio/Rig.h"

#include "platform/CNumbers.h"
#include "radio/R2FXProtocol.h"
#include "radio/RX2Protocol.h"

#include <cerrno>
#include <new>

namespace {

// Bit/s of each baud index.
const int kBaudTable[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

// Indexed by Radio; index 2 has a name, but CheckRadio refuses it.
const char* const kRadioNames[] = {"R2FX", "RIG RX2", "ICOM PCR1000", "EMGO"};

// One byte beyond kReplyCapacity; Open writes a zero into the first byte before any reply is read.
constexpr int kBufferBytes = TRig::kReplyCapacity + 1;

}  // namespace

TRig::TRig()
{
    Reset();
}

TRig::~TRig()
{
    Close();
}

void TRig::Reset()
{
    Port = 1;
    BaudRate = 3;
    Radio = 0;
    errorText_.clear();
    portFault_.clear();
}

void TRig::Assign(const TRig& other)
{
    // Closing first means the copied settings take effect at the next EnsureOpen, which opens a
    // closed port.
    Close();
    Port = other.Port;
    BaudRate = other.BaudRate;
    Radio = other.Radio;
}

bool TRig::IsOpen() const
{
    // A lost line makes an open handle count as closed, so EnsureOpen reopens it instead of
    // writing into a dead device.
    return port_.IsOpen() && !lineLost_;
}

bool TRig::FailOpen(const QString& text)
{
    SetErrorText(text);
    // The order matters: SetErrorText consumes portFault_ before Close clears it; the other way
    // round, the port's reason would be lost.
    Close();
    return false;
}

bool TRig::Open()
{
    // Drops any earlier handle and buffers, and resets lineLost_, so every Open starts from
    // nothing.
    Close();
    if (!CheckRadio())
        return false;
    if (Port < 1 || Radio < 0) {
        SetErrorText("Bad Port number, baudrate or radio!");
        return false;
    }
    // The configured index is overwritten by the model's default: 3 (1200 bit/s) for models 0, 1
    // and 3.
    BaudRate = GetDefaultBaudRate();
    if (GetBaudValue() < 0) {
        SetErrorText("Bad Port number, baudrate or radio!");
        return false;
    }
    if (!port_.Open(QString("COM%1").arg(Port))) {
        // The port's reason must be noted before FailOpen, so that SetErrorText can append it to
        // the message.
        NotePortFault();
        return FailOpen(QString("Failed to open COM %1").arg(Port));
    }
    if (!port_.SetupComm(1024, 1024)) {
        NotePortFault();
        return FailOpen("Failed to initializes the communications parameters");
    }
    // With nothrow new, a failed allocation yields null rather than an exception, which is checked
    // just below.
    replyBuffer_.reset(new (std::nothrow) char[kBufferBytes]);
    chunkBuffer_.reset(new (std::nothrow) char[kBufferBytes]);
    if (!replyBuffer_ || !chunkBuffer_)
        return FailOpen("Failed to allocate memory!");
    replyBuffer_[0] = 0;
    replyLength_ = 0;
    // No text is set here on failure.
    if (!ApplyPortSetup())
        return false;
    if (!port_.SetRts(false)) {
        NotePortFault();
        return FailOpen("Failed to clear the RTS (request-to-send) signal");
    }
    if (!port_.SetDtr(true)) {
        NotePortFault();
        return FailOpen("Failed to send the DTR (data-terminal-ready) signal.");
    }
    return true;
}

void TRig::Close()
{
    port_.Close();
    replyBuffer_.reset();
    chunkBuffer_.reset();
    replyLength_ = 0;
    lineLost_ = false;
    portFault_.clear();
}

bool TRig::EnsureOpen()
{
    errorText_.clear();
    portFault_.clear();
    if (!IsOpen() && !Open())
        return false;
    if (Purge())
        return true;
    // The purge failed while the line is still present, so there is no retry.
    if (!lineLost_)
        return false;
    // The line was lost since the last command (a USB adapter unplugged, and
    // perhaps plugged in again): one fresh start, which says why it failed.
    errorText_.clear();
    // Open calls Close, which clears lineLost_, so a second loss within this call is not retried
    // again.
    return Open() && Purge();
}

bool TRig::Purge()
{
    if (!IsOpen()) {
        SetErrorText("COM-port is not open!");
        return false;
    }
    // The last command's tail may still be on its way: a write returns once
    // the bytes are queued. Let it go out, then drop only stale input, so
    // nothing the receiver has not yet taken is discarded.
    if (!port_.WaitUntilSent()) {
        NotePortFault();
        port_.Purge();  // a stuck tail must not run into the next command
        SetErrorText("Failed to purge COM-port!");
        return false;
    }
    // Only input is dropped here; output has already been sent.
    if (!port_.PurgeInput()) {
        NotePortFault();
        SetErrorText("Failed to purge COM-port!");
        return false;
    }
    return true;
}

bool TRig::CheckRadio()
{
    if (Radio == 0 || Radio == 1 || Radio == 3)
        return true;
    SetErrorText("Error: Unsupported radio, or under construction");
    return false;
}

int TRig::GetDefaultBaudRate() const
{
    switch (Radio) {
    case 0:
    case 1:
    case 3: return 3;  // 1200 bit/s
    case 2: return 6;  // 9600 bit/s
    // Other models keep the configured index.
    default: return BaudRate;
    }
}

int TRig::GetBaudValue() const
{
    if (BaudRate < 0 || BaudRate >= int(std::size(kBaudTable)))
        return -1;
    return kBaudTable[BaudRate];
}

QString TRig::GetRadioName() const
{
    if (Radio < 0 || Radio >= int(std::size(kRadioNames)))
        return QString();
    return kRadioNames[Radio];
}

QString TRig::GetErrorText() const
{
    return errorText_.isEmpty() ? QString("Unknown error") : errorText_;
}

void TRig::SetErrorText(const QString& text)
{
    // "Failed to open COM 3" with the fault "<device> is in use by another program" becomes
    // "Failed to open COM 3: <device> is in use by another program"; clearing the fault keeps a
    // later message in the same command from repeating it.
    errorText_ = portFault_.isEmpty() ? text : text + ": " + portFault_;
    portFault_.clear();
}

void TRig::SetReplyErrorText(const QString& text)
{
    // A port reason already names the device, and a closed port has none to name; otherwise the
    // result reads like "No responce on COM 1 (<device>)".
    if (!portFault_.isEmpty() || !port_.IsOpen())
        SetErrorText(text);
    else
        SetErrorText(QString("%1 on COM %2 (%3)").arg(text).arg(Port).arg(port_.Device()));
}

void TRig::SetReplyTiming(int pauseMs, int limitMs)
{
    replyPauseMs_ = pauseMs;
    replyLimitMs_ = limitMs;
}

void TRig::NotePortFault()
{
    const QString device = port_.Device();
    switch (port_.LastError()) {
    case ENOENT: portFault_ = QString("%1 does not exist; is the receiver's adapter plugged in?").arg(device); break;
    case EBUSY: portFault_ = QString("%1 is in use by another program").arg(device); break;
    case EACCES:
    case EPERM: portFault_ = QString("no permission to use %1").arg(device); break;
    case ENOTTY: portFault_ = QString("%1 is not a serial port").arg(device); break;
    case EIO:
    case ENXIO:
    case ENODEV:
        // On a port that is not open, these codes come from the attempt to open it, so the port's
        // own text is kept.
        if (!port_.IsOpen()) {
            portFault_ = port_.ErrorText();
            break;
        }
        // The device went away under an open port (a USB adapter unplugged,
        // the far end of the line closed): it must be opened afresh.
        portFault_ = QString("the line of COM %1 (%2) is gone; check that the receiver is connected").arg(Port).arg(device);
        lineLost_ = true;
        break;
    default: portFault_ = port_.ErrorText(); break;
    }
}

bool TRig::SetFrequency(double mhz)
{
    switch (Radio) {
    // R2FX is tuned through channel 0, which SendR2FXChannel accepts and ProgramR2FXChannel (1-6)
    // does not; 137.62 MHz goes out as "C0762".
    case 0: return SendR2FXChannel(*this, 0, mhz);
    case 1: return TuneRX2(*this, mhz);
    case 3: return TuneEMGO(*this, mhz);
    default: SetErrorText("Unsupported radio"); return false;
    }
}

bool TRig::SetFrequencyText(const QString& mhz)
{
    return SetFrequency(cnum::ParseFloat(mhz));
}

bool TRig::SetChannel(int channel)
{
    // Only these models use the RX2 channel table; R2FX has none here.
    if (Radio == 1 || Radio == 3)
        return SelectRX2Channel(*this, channel);
    SetErrorText("Unsupported radio");
    return false;
}
