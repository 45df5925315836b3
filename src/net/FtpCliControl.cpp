// The FTP client's control connection and request machine: properties,
// sending a command, reading and judging replies, ending a request, opening,
// quitting and aborting.
//
// One command:  -> "CWD /pub"   <- "250 Directory successfully changed."
// A multi-line reply ends at the line whose code is not followed by '-':
//   <- "211-Features:"  <- " MDTM"  <- " SIZE"  <- "211 End"
#include "net/FtpCli.h"
#include "net/LineBreaks.h"

#include <QCoreApplication>
#include <chrono>
#include <climits>
#include <cstring>
#include <typeinfo>

namespace {

// Caps each read: a read only fills the receive buffer up to this many bytes. When a line has no
// terminator and the buffer already holds this many, the whole buffer is taken as a piece of that
// line.
constexpr int kMaxReplyLine = 4095;            // bytes held for one reply line
// The limit is checked before each append, so one more line may still push the text past it. At
// 65530 characters, a 100-character line is still appended whole, and every line after it is
// dropped.
constexpr int kAllResponsesLimit = 65536;      // characters kept of a command's reply lines

// The leading number of a reply line (after blanks, tabs, CR and LF, an
// optional sign); Continued tells whether a '-' follows it.
int LeadingNumber(const QString& line, bool* continued)
{
    // Blanks, tabs, CR and LF are skipped first. HandleReplyLine only calls this for lines that
    // begin with a digit, so there the skipping and the sign are never used.
    int i = 0;
    const int n = static_cast<int>(line.size());
    while (i < n && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t') || line[i] == QLatin1Char('\r') ||
                     line[i] == QLatin1Char('\n')))
        ++i;
    bool negative = false;
    if (i < n && (line[i] == QLatin1Char('-') || line[i] == QLatin1Char('+')))
        negative = line[i++] == QLatin1Char('-');
    // Clamped at 1000000000 so the cast to int cannot overflow. "99999999999 x" yields 1000000000.
    long long value = 0;
    // QChar::isDigit also accepts digits of other scripts; the check below 128 keeps only ASCII
    // '0'..'9'.
    while (i < n && line[i].isDigit() && line[i].unicode() < 128) {
        value = std::min<long long>(value * 10 + (line[i].unicode() - '0'), 1000000000);
        ++i;
    }
    // For "211-Features:" the result is 211 with continued true. For "211 End" it is 211 with
    // continued false.
    if (continued)
        *continued = i < n && line[i] == QLatin1Char('-');
    return static_cast<int>(negative ? -value : value);
}

// Continuation text such as " MDTM" starts with a blank, so it counts as unnumbered and leaves the
// status code as it was.
bool BeginsWithDigit(const QString& line) { return !line.isEmpty() && line[0].unicode() >= '0' && line[0].unicode() <= '9'; }

// The double-quoted text after the code ("" when there is none); a doubled
// quote inside stands for one.
QString QuotedText(const QString& line, int from)
{
    // Blanks after the code are skipped. Anything other than an opening quote yields an empty
    // string. For `257 "/a ""b""" created` and from = 3, the result is `/a "b"`. An unclosed quote
    // takes the text up to the line's end.
    int i = from;
    while (i < line.size() && line[i] == QLatin1Char(' '))
        ++i;
    if (i >= line.size() || line[i] != QLatin1Char('"'))
        return {};
    QString text;
    for (++i; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('"')) {
            if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                text += QLatin1Char('"');
                ++i;
                continue;
            }
            break;
        }
        text += line[i];
    }
    return text;
}

// The text after the reply code.
QString AfterCode(const QString& line)
{
    // Only the leading digits are cut off. The separator stays, so "250 OK" yields " OK" and
    // "211-Features" yields "-Features".
    int i = 0;
    while (i < line.size() && line[i].isDigit())
        ++i;
    return line.mid(i);
}

}  // namespace

QString ExceptionText(const std::exception& E)
{
    // FtpException is tested first, then ESocketException. Any other std::exception is named
    // plainly "Exception".
    const char* kind = dynamic_cast<const FtpException*>(&E)      ? "FtpException"
                       : dynamic_cast<const ESocketException*>(&E) ? "ESocketException"
                                                                   : "Exception";
    return QString::fromLatin1(kind) + QStringLiteral(": ") + QString::fromStdString(E.what());
}

qint64 FtpTickMs()
{
    using namespace std::chrono;
    // Based on the steady clock, so the value only serves for measuring intervals and is
    // unaffected by changes to the wall clock.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// --- construction and properties ----------------------------------------------

TCustomFtpCli::TCustomFtpCli()
{
    // Messages posted to this target, such as WM_FTP_REQUEST_DONE and WM_FTP_SENDDATA, reach
    // WndProc after the current handler has returned.
    FHiddenWindow = new TMessageTarget([this](TMessage& msg) { WndProc(msg); });
    FControlSocket = std::make_unique<TWSocket>();
    FDataSocket = std::make_unique<TWSocket>();
    // Each control-socket event runs inside Guarded. An exception from the handling then fails the
    // current request with 426 instead of leaving through the socket's callback.
    FControlSocket->OnSessionConnected = [this](TCustomWSocket*, int e) { Guarded([&] { ControlSocketSessionConnected(e); }); };
    FControlSocket->OnDataAvailable = [this](TCustomWSocket*, int e) { Guarded([&] { ControlSocketDataAvailable(e); }); };
    FControlSocket->OnSessionClosed = [this](TCustomWSocket*, int e) { Guarded([&] { ControlSocketSessionClosed(e); }); };
    FControlSocket->OnDnsLookupDone = [this](TCustomWSocket*, int e) { Guarded([&] { ControlSocketDnsLookupDone(e); }); };
}

TCustomFtpCli::~TCustomFtpCli()
{
    FLifeToken.reset();
    // The sockets' handlers point here: they must not run any more.
    for (TWSocket* s : {FControlSocket.get(), FDataSocket.get()}) {
        // All six handlers are cleared on both sockets, including ones this constructor never
        // sets, before the sockets are destroyed.
        s->OnSessionConnected = nullptr;
        s->OnSessionClosed = nullptr;
        s->OnDataAvailable = nullptr;
        s->OnDataSent = nullptr;
        s->OnSessionAvailable = nullptr;
        s->OnDnsLookupDone = nullptr;
    }
    FDataSocket.reset();
    FControlSocket.reset();
    DestroyLocalStream();
    // The target may outlive this object until deleteLater runs. With the handler cleared, a
    // request-done message still queued no longer calls WndProc on a destroyed component.
    FHiddenWindow->SetHandler({});
    FHiddenWindow->deleteLater();  // a message of it may be being handled right now
}

// Reads the socket itself, so this is true in any non-closed socket state. FConnected, by
// contrast, is only set once the session has connected without error.
bool TCustomFtpCli::GetConnected() const { return FControlSocket->State() != wsClosed; }

void TCustomFtpCli::SetDataPortRangeStart(unsigned Value)
{
    // The value is unsigned, so only the upper bound needs checking. Start and end are not
    // compared with each other. With no OnError handler, HandleError throws.
    if (Value > 65535) {
        HandleError(QStringLiteral("DataPortRangeStart must be in the range 0..65535"));
        return;
    }
    FDataPortRangeStart = Value;
}

void TCustomFtpCli::SetDataPortRangeEnd(unsigned Value)
{
    if (Value > 65535) {
        HandleError(QStringLiteral("DataPortRangeEnd must be in the range 0..65535"));
        return;
    }
    FDataPortRangeEnd = Value;
}

TFtpShareMode TCustomFtpCli::GetShareMode() const
{
    // 0x10, and any value not listed, reads as exclusive.
    switch (FShareFlags) {
    case 0x00: return ftpShareCompat;
    case 0x20: return ftpShareDenyWrite;
    case 0x30: return ftpShareDenyRead;
    case 0x40: return ftpShareDenyNone;
    default: return ftpShareExclusive;
    }
}

void TCustomFtpCli::SetShareMode(TFtpShareMode Value)
{
    // The enum value indexes the table, so ftpShareCompat..ftpShareDenyNone must map to indexes
    // 0..4. Any value outside that range stores 0x10, which GetShareMode reads back as exclusive.
    static const unsigned flags[] = {0x00, 0x10, 0x20, 0x30, 0x40};
    FShareFlags = Value >= ftpShareCompat && Value <= ftpShareDenyNone ? flags[Value] : 0x10;
}

void TCustomFtpCli::SetConnectionType(TFtpConnectionType Value)
{
    // The connection type can only change while not connected.
    if (FConnected) {
        HandleError(QStringLiteral("FTP component connected"));
        return;
    }
    FConnectionType = Value;
    switch (Value) {
    case ftpProxy:
        // Proxy and SOCKS connections force passive mode. SetPassive keeps it forced for as long
        // as the type is not direct.
        FPassive = true;
        FSocksAuthentication = socksNoAuthentication;
        break;
    case ftpSocks4:
    case ftpSocks4A:
    case ftpSocks5:
        FPassive = true;
        // The level string is later handed to each socket by ApplySocks.
        FSocksLevel = Value == ftpSocks4 ? QStringLiteral("4") : Value == ftpSocks4A ? QStringLiteral("4A") : QStringLiteral("5");
        FSocksAuthentication = socksAuthenticateUsercode;
        break;
    default:
        // Any other value is stored as ftpDirect, so an unknown type behaves as a direct
        // connection.
        FConnectionType = ftpDirect;
        FSocksAuthentication = socksNoAuthentication;
        break;
    }
}

void TCustomFtpCli::SetPassive(bool Value) { FPassive = FConnectionType == ftpDirect ? Value : true; }

// Every close resets a socket's SOCKS settings, so they are written anew
// before each connection.
void TCustomFtpCli::ApplySocks(TWSocket& Socket)
{
    // Relies on the enum order, with the SOCKS types at or after ftpSocks4. Direct and proxy
    // connections, and SOCKS with no server set, leave the socket as it is.
    if (FConnectionType < ftpSocks4 || FSocksServer.isEmpty())
        return;
    Socket.SetSocksServer(FSocksServer);
    Socket.SetSocksPort(FSocksPort);
    Socket.SetSocksLevel(FSocksLevel);
    Socket.SocksUsercode = FSocksUserCode;
    Socket.SocksPassword = FSocksPassword;
    Socket.SocksAuthentication = FSocksAuthentication;
}

// --- checks, errors, events ------------------------------------------------------

bool TCustomFtpCli::CheckReady()
{
    // ftpPasvReady counts as ready, so a data command can follow a successful PASV reply.
    if (FState == ftpReady || FState == ftpInternalReady || FState == ftpPasvReady)
        return true;
    HandleError(QStringLiteral("FTP component not ready"));
    return false;
}

void TCustomFtpCli::HandleError(const QString& Msg)
{
    // The refusal is recorded before reporting. With OnError set, the caller just returns and the
    // requested action silently does not happen; without it, an FtpException is thrown.
    FRefused = true;
    FRefusalText = Msg;
    if (OnError) {
        TriggerError(Msg);
        return;
    }
    throw FtpException(Msg);
}

void TCustomFtpCli::TriggerError(const QString& Msg)
{
    // The handler gets a copy. Whatever it writes into the text does not reach the caller's
    // string.
    QString text = Msg;
    if (OnError)
        OnError(this, text);
}

void TCustomFtpCli::TriggerDisplay(const QString& Msg)
{
    QString text = Msg;
    if (OnDisplay)
        OnDisplay(this, text);
}

void TCustomFtpCli::TriggerDisplayFile(const QString& Msg)
{
    QString text = Msg;
    if (OnDisplayFile)
        OnDisplayFile(this, text);
}

void TCustomFtpCli::TriggerReadyToTransmit(bool& bCancel)
{
    if (OnReadyToTransmit)
        OnReadyToTransmit(this, bCancel);
}

void TCustomFtpCli::SetErrorMessage()
{
    // Only the first failing reply of a request is kept. ExecAsync clears the message at the start
    // of each command.
    if (FErrorMessage.isEmpty())
        FErrorMessage = FLastResponse;
}

void TCustomFtpCli::StateChange(TFtpState NewState)
{
    // OnStateChange fires only on a real change, so repeated calls with the same state stay
    // silent.
    if (FState == NewState)
        return;
    FState = NewState;
    if (OnStateChange)
        OnStateChange(this);
}

void TCustomFtpCli::DisplayLastResponse() { TriggerDisplay(QStringLiteral("< ") + FLastResponse); }

void TCustomFtpCli::Guarded(const std::function<void()>& Fn)
{
    // Taken before Fn runs. If Fn destroyed the component, the exception is dropped instead of
    // touching freed members.
    const auto guard = AliveGuard();
    try {
        Fn();
    } catch (const std::exception& e) {
        if (!guard.expired())
            FailRequest(426, QStringLiteral("426 ") + QString::fromStdString(e.what()));
    } catch (...) {
        if (!guard.expired())
            FailRequest(426, QStringLiteral("426 Unknown exception"));
    }
}

void TCustomFtpCli::FailRequest(int Code, const QString& Text)
{
    // The data socket is aborted even when the component is idle.
    AbortDataSocket();
    // An idle component has no request to end.
    if (FState == ftpReady)
        return;
    FLastResponse = Text;
    FStatusCode = Code;
    FRequestResult = Code;
    SetErrorMessage();
    DestroyLocalStream();
    // The continuations are cleared and the done flag reset. TriggerRequestDone therefore takes
    // the ending path and reports Code even if this request had already been marked done.
    FNext = nullptr;
    FDoneAsync = nullptr;
    FWhenConnected = nullptr;
    FRequestDoneFlag = false;
    TriggerRequestDone(Code);
}

// --- sending commands -------------------------------------------------------------

void TCustomFtpCli::SendCommand(const QString& Cmd)
{
    QString command = Cmd;
    // OnCommand may rewrite the command. The line-break check below runs on the rewritten text.
    if (OnCommand)
        OnCommand(this, command);
    // A line break would end the command early and send the rest (part of a
    // file name, say) as a command of its own: the request fails instead.
    if (HoldsLineBreak(command)) {
        const QString text = QStringLiteral("501 Command not sent, a line break (CR or LF) in it would end it early: ") +
                             WithLineBreaksShown(command);
        TriggerDisplay(QStringLiteral("! ") + text);
        FailRequest(501, text);
        return;
    }
    TriggerDisplay(QStringLiteral("> ") + command);
    // When the socket is not connected, the command is only displayed, not written.
    if (FControlSocket->State() == wsConnected)
        FControlSocket->SendStr(command.toUtf8() + "\r\n");
}

void TCustomFtpCli::ExecAsync(TFtpRequest RqType, const QString& Cmd, std::initializer_list<int> OkResponses,
                              TFtpNextProc DoneAsync)
{
    // ABOR, STAT and QUIT skip the ready and connected checks, so they can be sent while another
    // request is still running.
    if (Cmd != QLatin1String("ABOR") && Cmd != QLatin1String("STAT") && Cmd != QLatin1String("QUIT")) {
        if (!CheckReady())
            return;
        if (!FConnected) {
            HandleError(QStringLiteral("FTP component not connected"));
            return;
        }
    }
    // Inside a high-level request, the outer request type is kept, so OnRequestDone reports it
    // rather than this step's type.
    if (!FHighLevelFlag)
        FRequestType = RqType;
    FOkResponses.fill(0);
    int i = 0;
    // At most size-1 codes are copied, so the array always keeps a trailing 0 for NextExecAsync to
    // stop at.
    for (const int code : OkResponses)
        if (i < static_cast<int>(FOkResponses.size()) - 1)
            FOkResponses[i++] = code;
    FAllResponses.clear();
    FRequestDoneFlag = false;
    // The final reply line of this command goes to NextExecAsync, which then runs DoneAsync or
    // ends the request.
    FNext = &TCustomFtpCli::NextExecAsync;
    FDoneAsync = DoneAsync;
    FErrorMessage.clear();
    StateChange(ftpWaitingResponse);
    SendCommand(Cmd);
}

// --- reading replies ----------------------------------------------------------------

void TCustomFtpCli::ControlSocketDataAvailable(int)
{
    const auto guard = AliveGuard();
    // When the buffer is full, nothing is read; the loop below first drains it by taking the
    // oversized line as a piece.
    const int room = kMaxReplyLine - FReceiveLen;
    if (room > 0) {
        const int n = FControlSocket->Receive(FReceiveBuffer.data() + FReceiveLen, room);
        if (n <= 0)
            return;
        FReceiveLen += n;
        // A terminating 0 is kept after the data.
        FReceiveBuffer[FReceiveLen] = 0;
    }
    while (FReceiveLen > 0) {
        const char* begin = FReceiveBuffer.data();
        const char* end = begin + FReceiveLen;
        int lineLen = -1, markLen = 0;
        for (const char* p = begin; p < end; ++p) {
            if (*p != '\n')
                continue;
            // With ftpAcceptLF, a bare LF ends a line. Otherwise only CRLF does, and a lone LF
            // stays inside the line while the search goes on.
            if (Options & ftpAcceptLF) {
                lineLen = static_cast<int>(p - begin);
                markLen = 1;
                break;
            }
            if (p > begin && p[-1] == '\r') {
                lineLen = static_cast<int>(p - begin) - 1;
                markLen = 2;
                break;
            }
        }
        if (lineLen < 0) {
            // A line longer than the buffer is taken in pieces, so the
            // reader never stalls on it.
            if (FReceiveLen < kMaxReplyLine)
                return;
            // Taken without a line mark (markLen 0). The rest of the long line arrives as further
            // pieces.
            lineLen = FReceiveLen;
        }
        FLastResponse = QString::fromUtf8(begin, lineLen);
        // With ftpAcceptLF, "250 OK\r\n" is cut at the LF with the CR still included. Chopping
        // leaves "250 OK".
        while (FLastResponse.endsWith(QLatin1Char('\r')) || FLastResponse.endsWith(QLatin1Char('\n')))
            FLastResponse.chop(1);
        const int used = lineLen + markLen;
        // The unread bytes move to the front of the buffer, so the next line always starts at
        // index 0.
        std::memmove(FReceiveBuffer.data(), begin + used, FReceiveLen - used);
        FReceiveLen -= used;
        FReceiveBuffer[FReceiveLen] = 0;
        if (FAllResponses.size() < kAllResponsesLimit)
            FAllResponses += FLastResponse + QStringLiteral("\r\n");
        if (OnResponse)
            OnResponse(this);
        // OnResponse may have destroyed the component; in that case nothing more is touched.
        if (guard.expired())
            return;
        HandleReplyLine();
        // Reading stops once the control socket is no longer connected, for example after a
        // refused banner was closed. OpenAsync and the session-closed handling reset FReceiveLen.
        if (guard.expired() || FControlSocket->State() != wsConnected)
            return;
    }
}

void TCustomFtpCli::HandleReplyLine()
{
    bool continued = false;
    const bool numbered = BeginsWithDigit(FLastResponse);
    // Unnumbered lines keep the previous FStatusCode. In a multi-line reply, the text lines
    // therefore carry the code of its first line.
    const int code = numbered ? LeadingNumber(FLastResponse, &continued) : 0;
    const bool final = numbered && !continued;
    if (numbered)
        FStatusCode = code;
    DisplayLastResponse();

    if (FState == ftpWaitingBanner) {
        // Only the final banner line decides. For a 220 banner, TriggerRequestDone runs
        // FWhenConnected if one is set, and ends the open request otherwise.
        if (!final)
            return;
        if (code == 220) {
            StateChange(ftpConnected);
            if (OnSessionConnected)
                OnSessionConnected(this, 0);
            TriggerRequestDone(0);
            return;
        }
        SetErrorMessage();
        FRequestResult = code;
        FControlSocket->Close();  // ends the request through the session-closed handling
        return;
    }
    // Reply lines arriving in any other state are shown but not acted on.
    if (FState != ftpWaitingResponse)
        return;

    if (FFctPrv == ftpFctFeat) {
        // FEAT lines are indented, so they are trimmed first: " SIZE" becomes "SIZE".
        const QString feature = FLastResponse.trimmed();
        if (feature.startsWith(QLatin1String("MDTM YYYYMMDDHHMMSS[+-TZ]")))
            FFeatures |= ftpFeatMDTMYY;
        else if (feature == QLatin1String("MDTM"))
            FFeatures |= ftpFeatMDTM;
        else if (feature == QLatin1String("SIZE"))
            FFeatures |= ftpFeatSize;
        else if (feature == QLatin1String("REST STREAM"))
            FFeatures |= ftpFeatRest;
        else if (feature.startsWith(QLatin1String("MLST"))) {
            FFeatures |= ftpFeatMLST;
            // mid(5) skips "MLST " and keeps up to 99 characters of the facts list. Shorter lines
            // only set the feature bit.
            if (feature.size() > 6)
                FMlstFacts = feature.mid(5, 99).trimmed();
        } else if (feature == QLatin1String("MFMT"))
            FFeatures |= ftpFeatMFMT;
        else if (feature == QLatin1String("MD5"))
            FFeatures |= ftpFeatMD5;
    } else if (FFctPrv == ftpFctMlst && FLastResponse.size() > 4 && FLastResponse.startsWith(QLatin1Char(' ')) &&
               FStatusCode == 250) {
        FRemoteFacts = FLastResponse.trimmed();
    }
    if (!final)
        return;
    // Only the final line of a reply runs the current step.
    if (!FNext) {
        HandleError(QStringLiteral("Program error: FNext is nil"));
        return;
    }
    (this->*FNext)();
}

void TCustomFtpCli::NextExecAsync()
{
    const int code = FStatusCode;
    bool ok;
    // With no OK codes given, any code below 500 counts as success, 4xx included. With {221}, a
    // 221 reply gives result 0 and a 500 reply gives 500.
    if (FOkResponses[0] == 0) {
        ok = code < 500;
    } else {
        ok = false;
        for (const int okCode : FOkResponses) {
            if (okCode == 0)
                break;
            if (okCode == code) {
                ok = true;
                break;
            }
        }
    }
    if (ok) {
        FRequestResult = 0;
    } else {
        FRequestResult = code;
        SetErrorMessage();
    }
    // In passive mode, a 227 reply is kept for opening the data connection, whatever the OK list
    // said.
    if (FPassive && code == 227) {
        StateChange(ftpPasvReady);
        FPasvReply = FLastResponse;
    }
    ExtractMoreResults();
    // A continuation decides what happens next; without one, the request ends with its result.
    if (FDoneAsync)
        (this->*FDoneAsync)();
    else
        TriggerRequestDone(FRequestResult);
}

void TCustomFtpCli::ExtractMoreResults()
{
    // Results are only extracted from a reply that counted as success.
    if (FRequestResult != 0)
        return;
    switch (FFctPrv) {
    case ftpFctSize: {
        const QString rest = AfterCode(FLastResponse).trimmed();
        FSizeResult = 0;
        // "213 1234" yields 1234 and "213 12x" yields 12. "213 abc" fails the request with 426.
        bool usable = !rest.isEmpty() && rest[0].unicode() >= '0' && rest[0].unicode() <= '9';
        for (const QChar c : rest) {
            if (c.unicode() < '0' || c.unicode() > '9')
                break;
            // Checked before each step, so the following multiply-and-add cannot exceed LLONG_MAX.
            if (FSizeResult > (LLONG_MAX - 9) / 10) {
                usable = false;
                break;
            }
            FSizeResult = FSizeResult * 10 + (c.unicode() - '0');
        }
        if (!usable) {
            // A size taken as 0 would read as an empty file.
            FSizeResult = 0;
            FRequestResult = 426;
            FErrorMessage = QStringLiteral("426 Unusable SIZE reply: ") + FLastResponse.left(80);
        }
        break;
    }
    case ftpFctMdtm:
        if (FStatusCode == 213)
            RemoteFileTime = MDTM2Date(AfterCode(FLastResponse).trimmed().section(QLatin1Char(' '), 0, 0));
        break;
    case ftpFctCwd:
    case ftpFctMkd:
    case ftpFctPwd:
    case ftpFctCDup:
        // The start is the count of leading digits. For `257 "/pub" created` it is 3, giving
        // "/pub". A reply without quotes, such as a plain 250 text, leaves FDirResult empty.
        FDirResult = QuotedText(FLastResponse, static_cast<int>(FLastResponse.size() - AfterCode(FLastResponse).size()));
        break;
    case ftpFctMd5: {
        FDirResult.clear();
        FMd5Result.clear();
        // A 251 reply carries the file name, quoted or as one word, followed by the hash. Any
        // other code leaves both results empty.
        if (FStatusCode != 251)
            break;
        QString rest = AfterCode(FLastResponse).trimmed();
        if (rest.startsWith(QLatin1Char('"'))) {
            FDirResult = QuotedText(rest, 0);
            const int close = rest.indexOf(QLatin1Char('"'), 1 + static_cast<int>(FDirResult.size()));
            rest = close < 0 ? QString() : rest.mid(close + 1).trimmed();
        } else {
            FDirResult = rest.section(QLatin1Char(' '), 0, 0);
            rest = rest.section(QLatin1Char(' '), 1).trimmed();
        }
        FMd5Result = rest.section(QLatin1Char(' '), 0, 0);
        break;
    }
    default: break;
    }
}

// --- ending a request ---------------------------------------------------------------

void TCustomFtpCli::TriggerRequestDone(int Error)
{
    // Each request is reported at most once; ExecAsync, OpenAsync and FailRequest reset the flag.
    if (FRequestDoneFlag)
        return;
    FRequestDoneFlag = true;
    // On success, a pending FWhenConnected step runs instead of ending the request. The state
    // becomes internal-ready, except when it is in abort or PASV-ready.
    if (Error == 0 && FWhenConnected) {
        if (FState != ftpAbort && FState != ftpPasvReady)
            StateChange(ftpInternalReady);
        (this->*FWhenConnected)();
        return;
    }
    StateChange(ftpReady);
    // Ending a request also closes a data connection that is still open.
    if (FDataSocket->State() != wsClosed)
        FDataSocket->Close();
    // A high-level request reports the saved reply of its main step, not the reply of its last
    // internal command.
    if (FHighLevelFlag && FSavedStatusCode >= 0) {
        FLastResponse = FSavedResponse;
        FStatusCode = FSavedStatusCode;
    }
    FHighLevelFlag = false;
    FWhenConnected = nullptr;
    // The type goes with the message: another request may have started by
    // the time it is handled.
    PostMessage(FHiddenWindow, WM_FTP_REQUEST_DONE, static_cast<WPARAM>(FRequestType), Error & 0xFFFF);
}

void TCustomFtpCli::WndProc(TMessage& Msg)
{
    const auto guard = AliveGuard();
    try {
        // Exceptions from the user's handlers, or from sending data, go to
        // HandleBackGroundException instead of leaving the message loop.
        if (Msg.Msg == WM_FTP_REQUEST_DONE) {
            if (OnRequestDone)
                OnRequestDone(this, static_cast<TFtpRequest>(Msg.WParam), static_cast<int>(Msg.LParam & 0xFFFF));
        } else if (Msg.Msg == WM_FTP_SENDDATA) {
            WMFtpSendData();
        }
    } catch (const std::exception& e) {
        if (!guard.expired())
            HandleBackGroundException(e);
    } catch (...) {
        if (!guard.expired())
            HandleBackGroundException(FtpException(QStringLiteral("Unknown exception")));
    }
}

void TCustomFtpCli::HandleBackGroundException(const std::exception& E)
{
    const auto guard = AliveGuard();
    bool canClose = true;
    if (OnBgException) {
        try {
            // The handler may clear canClose to keep the connection. Exceptions it throws are
            // swallowed, and so are any thrown by AbortAsync below.
            OnBgException(this, E, canClose);
        } catch (...) {
        }
    }
    if (guard.expired() || !canClose)
        return;
    try {
        AbortAsync();
    } catch (...) {
    }
}

// --- opening, quitting, aborting ---------------------------------------------------------

void TCustomFtpCli::OpenAsync()
{
    if (!CheckReady())
        return;
    if (FConnected) {
        HandleError(QStringLiteral("FTP component already connected"));
        return;
    }
    if (!FHighLevelFlag)
        FRequestType = ftpOpenAsync;
    // Feature bits and MLST facts are cleared, so a new connection never reports the FEAT results
    // of an earlier server.
    FFctPrv = ftpFctOpen;
    FRequestDoneFlag = false;
    FReceiveLen = 0;
    FRequestResult = 0;
    FMlstFacts.clear();
    FFeatures = 0;
    StateChange(ftpDnsLookup);
    try {
        // With a proxy, the proxy's name is looked up instead of the target host.
        FControlSocket->DnsLookup(FConnectionType == ftpProxy ? ProxyServer : HostName);
    } catch (const std::exception& e) {
        // An empty or malformed host name: the request fails, the component stays usable.
        FLastResponse = QStringLiteral("500 ") + ExceptionText(e);
        FStatusCode = FRequestResult = 500;
        SetErrorMessage();
        TriggerRequestDone(500);
    }
}

void TCustomFtpCli::ControlSocketDnsLookupDone(int ErrCode)
{
    // A lookup finishing after an abort or another state change is ignored.
    if (FState != ftpDnsLookup)
        return;
    if (ErrCode != 0) {
        FLastResponse = QStringLiteral("500 %1 (Winsock error #%2)").arg(WSocketErrorDesc(ErrCode)).arg(ErrCode);
        FStatusCode = FRequestResult = 500;
        SetErrorMessage();
        // The request ends with the socket error code, while FRequestResult and the reply show
        // 500.
        TriggerRequestDone(ErrCode);
        return;
    }
    try {
        TWSocket& s = *FControlSocket;
        s.SetAddr(s.DnsResult());
        s.SetLocalAddr(LocalAddr);
        s.SetProto(QStringLiteral("tcp"));
        // A proxy connection falls back to Port when no ProxyPort is set.
        s.SetPort(FConnectionType == ftpProxy && !ProxyPort.isEmpty() ? ProxyPort : Port);
        ApplySocks(s);
        // The state is set before connecting, so the first reply lines are handled as the banner.
        StateChange(ftpWaitingBanner);
        s.Connect();
    } catch (const std::exception& e) {
        FLastResponse = QStringLiteral("500 ") + ExceptionText(e);
        FStatusCode = FRequestResult = 500;
        SetErrorMessage();
        TriggerRequestDone(500);
    }
}

void TCustomFtpCli::ControlSocketSessionConnected(int ErrCode)
{
    if (ErrCode == 0) {
        FConnected = true;
        // Success only marks the connection. The open request goes on when the 220 banner arrives.
        return;
    }
    FLastResponse = QStringLiteral("500 %1 (Winsock error #%2)").arg(WSocketErrorDesc(ErrCode)).arg(ErrCode);
    FStatusCode = FRequestResult = 500;
    SetErrorMessage();
    // Cleared so that TriggerRequestDone ends the request instead of chaining a follow-up step.
    FWhenConnected = nullptr;
    TriggerRequestDone(ErrCode);
    if (FControlSocket->State() != wsClosed)
        FControlSocket->Close();
    StateChange(ftpReady);
}

void TCustomFtpCli::ControlSocketSessionClosed(int ErrCode)
{
    // OnSessionClosed fires only for a session that had connected.
    if (FConnected) {
        FConnected = false;
        if (FState != ftpAbort)
            StateChange(ftpNotConnected);
        if (OnSessionClosed)
            OnSessionClosed(this, ErrCode);
    }
    if (FState != ftpAbort)
        StateChange(ftpInternalReady);
    // A socket error always sets 500, even during QUIT or after a request already ended.
    if (ErrCode != 0) {
        FLastResponse = QStringLiteral("500 Control connection closed. %1 (Winsock error #%2)")
                            .arg(WSocketErrorDesc(ErrCode))
                            .arg(ErrCode);
        FStatusCode = FRequestResult = 500;
        SetErrorMessage();
    } else if (!FRequestDoneFlag && FRequestResult == 0 && FFctPrv != ftpFctQuit && FState != ftpAbort) {
        // The server went away in the middle of a request: whatever the
        // replies so far said, this request did not complete.
        FLastResponse = QStringLiteral("500 Control connection closed.");
        FStatusCode = FRequestResult = 500;
        SetErrorMessage();
    }
    // A partial line left from the closed session is dropped.
    FReceiveLen = 0;
    // Does nothing if the request was already reported, for example after the 221 reply to QUIT.
    TriggerRequestDone(FRequestResult);
}

void TCustomFtpCli::QuitAsync()
{
    DestroyLocalStream();
    FFctPrv = ftpFctQuit;
    // Only 221 counts as success. DoneQuitAsync runs in either case.
    ExecAsync(ftpQuitAsync, QStringLiteral("QUIT"), {221}, &TCustomFtpCli::DoneQuitAsync);
}

void TCustomFtpCli::DoneQuitAsync()
{
    // The request ends through the session-closed handling.
    if (FControlSocket->State() != wsClosed)
        FControlSocket->Close();
    else
        TriggerRequestDone(FRequestResult);
}

void TCustomFtpCli::AbortAsync()
{
    const TFtpState before = FState;
    // The abort state is set before the sockets close. Session-closed handling that runs while it
    // holds therefore skips its state changes and the mid-request failure text.
    StateChange(ftpAbort);
    DestroyLocalStream();
    // A lookup is only cancelled if one was running.
    if (before == ftpDnsLookup)
        FControlSocket->CancelDnsLookup();
    if (FControlSocket->State() != wsClosed)
        FControlSocket->Close();
    if (FDataSocket->State() != wsClosed)
        FDataSocket->Close();
    DestroyLocalStream();
    // The component is marked unconnected here, whatever the socket reports afterwards.
    FConnected = false;
    // AbortAsync always finishes in ftpReady.
    StateChange(ftpReady);
}
