// The HTTP client's request side: construction, starting a request, the
// connection (look-up, connect, reuse), the request text, the blocking wait
// and the hidden target's messages.
#include "net/HttpCli.h"

#include "net/LineBreaks.h"
#include "net/TlsSession.h"
#include "net/UrlParser.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <thread>

namespace {

// Bounds one PumpMessages call in DoRequestSync, so the time-outs and the ProgramEnding check are
// looked at again at least once a second even when nothing arrives.
constexpr int kPumpRoundMs = 1000;  // the longest single wait for messages

// True while the Qt application is closing down or the current thread has been asked to stop;
// DoRequestSync then aborts rather than keep pumping.
bool ProgramEnding()
{
    QThread* thread = QThread::currentThread();
    return QCoreApplication::closingDown() || (thread && thread->isInterruptionRequested());
}

}  // namespace

// A steady clock does not jump when the wall clock is set, so idle and total times stay right; its
// epoch means nothing and only differences are used.
qint64 THttpCli::TickMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Wires the component together: the hidden message target sends every posted message to WndProc.
// The five socket events that drive a request run inside Guarded, so an exception from a handler
// fails the request and never reaches the socket. The three SOCKS events are passed straight to
// the owner's handlers when those are set.
THttpCli::THttpCli()
{
    FWindowHandle = new TMessageTarget([this](TMessage& msg) { WndProc(msg); });
    FCtrlSocket = std::make_unique<TWSocket>();
    TWSocket& s = *FCtrlSocket;
    // Each lambda captures this; the destructor clears every one of them before the socket is
    // destroyed.
    s.OnDnsLookupDone = [this](TCustomWSocket*, int e) { Guarded([&] { SocketDNSLookupDone(e); }); };
    s.OnSessionConnected = [this](TCustomWSocket*, int e) { Guarded([&] { SocketSessionConnected(e); }); };
    s.OnDataAvailable = [this](TCustomWSocket*, int e) { Guarded([&] { SocketDataAvailable(e); }); };
    s.OnDataSent = [this](TCustomWSocket*, int e) { Guarded([&] { SocketDataSent(e); }); };
    s.OnSessionClosed = [this](TCustomWSocket*, int e) { Guarded([&] { SocketSessionClosed(e); }); };
    s.OnSocksConnected = [this](TCustomWSocket*, int e) {
        if (OnSocksConnected)
            OnSocksConnected(this, e);
    };
    s.OnSocksAuthState = [this](TCustomWSocket*, TSocksAuthState st) {
        if (OnSocksAuthState)
            OnSocksAuthState(this, st);
    };
    s.OnSocksError = [this](TCustomWSocket*, int e, const QString& msg) {
        if (OnSocksError)
            OnSocksError(this, e, msg);
    };
}

// Resetting the life token first expires every weak pointer handed out by AliveGuard, so a caller
// further up the stack that checks its guard touches nothing more. The socket's handlers are
// cleared before the socket goes, so nothing the socket raises while it is destroyed reaches this
// object.
THttpCli::~THttpCli()
{
    FLifeToken.reset();
    TWSocket& s = *FCtrlSocket;
    s.OnDnsLookupDone = nullptr;
    s.OnSessionConnected = nullptr;
    s.OnDataAvailable = nullptr;
    s.OnDataSent = nullptr;
    s.OnSessionClosed = nullptr;
    s.OnError = nullptr;
    s.OnSocksConnected = nullptr;
    s.OnSocksAuthState = nullptr;
    s.OnSocksError = nullptr;
    FCtrlSocket.reset();
    delete FWindowHandle;
}

// Keeps the socket's flag in step with the component's. DoRequestSync reads FMultiThreaded to
// choose between the socket's ProcessMessages and PumpMessages.
void THttpCli::SetMultiThreaded(bool Value)
{
    FMultiThreaded = Value;
    FCtrlSocket->MultiThreaded = Value;
}

void THttpCli::SetRequestVer(const QString& Value)
{
    // An unchanged value returns before any check, so setting the current version again never
    // raises.
    if (Value == FRequestVer)
        return;
    if (Value != QLatin1String("1.0") && Value != QLatin1String("1.1"))
        throw EHttpException(QStringLiteral("Insupported HTTP version"), 5);
    FRequestVer = Value;
}

// OnStateChange fires only on a real change. The handler may delete the component or start another
// request, so callers that go on afterwards check their guard and FState.
void THttpCli::StateChange(THttpState NewState)
{
    if (FState == NewState)
        return;
    FState = NewState;
    if (OnStateChange)
        OnStateChange(this);
}

void THttpCli::Guarded(const std::function<void()>& Fn)
{
    // The guard is taken before the handler runs; if the handler destroyed the component, the
    // expired guard stops any member from being touched in the catch.
    const auto guard = AliveGuard();
    try {
        Fn();
    } catch (const std::exception& e) {
        if (guard.expired())
            return;
        Fail(QString::fromStdString(e.what()));
        // Clearing the location flag keeps a failed reply from being followed as a relocation. An
        // open socket is aborted so that its close ends the request; a socket that is already
        // closed has no event left, so readiness is posted here.
        FLocationFlag = false;
        if (FCtrlSocket->State() != wsClosed)
            FCtrlSocket->Abort();
        else if (FState != httpReady)
            SetReady();
    }
}

void THttpCli::Fail(const QString& Text)
{
    // Only the first failure of a request sets the text and the 404. FFailed is cleared only when
    // the next request starts.
    if (FFailed)
        return;
    FFailed = true;
    ResponseCode = 404;
    ResponseText = Text;
}

// --- starting a request ------------------------------------------------------

void THttpCli::DoRequestAsync(THttpRequest Rq)
{
    if (FState != httpReady)
        throw EHttpException(QStringLiteral("HTTP component is busy"), 1);
    // POST and PUT need a stream with unread bytes: a stream at position 10 of size 10 raises code
    // 2.
    if ((Rq == httpPOST || Rq == httpPUT) && (!SendStream || SendStream->Position() >= SendStream->Size()))
        throw EHttpException(QStringLiteral("HTTP component has nothing to post or put"), 2);

    // The serial goes out with every posted message, so WndProc drops messages that an earlier
    // request left in the queue. The fields after it reset what the previous request left behind.
    ++FRequestSerial;
    FRequestType = Rq;
    FReadyPosted = false;
    FFailed = false;
    FRequestDoneError = 0;
    FRelocations = 0;
    FTooManyRelocations = false;
    FLocationFlag = false;
    FTunnelOpen = false;
    SentCount = 0;
    FLastActivityMs = TickMs();
    ClearReplyState(false);
    AuthChallenges.clear();
    // With HTTP/1.0 the connection is expected to close after the reply.
    FCloseReq = FRequestVer == QLatin1String("1.0");

    // CLOSE sends nothing and always reports 200 OK. An open session is closed and its close event
    // ends the request; a closed socket gets readiness posted at once.
    if (Rq == httpCLOSE) {
        ResponseCode = 200;
        ResponseText = QStringLiteral("OK");
        StateChange(httpClosing);
        if (FCtrlSocket->State() == wsClosed) {
            FConnected = false;
            SetReady();
        } else {
            CloseSession();
        }
        return;
    }

    QString proto, user, pass, host, port, path;
    ParseURL(URL, proto, user, pass, host, port, path);
    if (Proxy.isEmpty()) {
        FPath = path;
        FTargetHost = host;
        FTargetPort = port.isEmpty() ? DefaultPort(proto) : port;
        FHostName = FTargetHost;
        FPort = FTargetPort;
    } else {
        FTargetHost = host;
        FTargetPort = !port.isEmpty() ? port : DefaultPort(proto);
        FPath = (proto.isEmpty() ? QStringLiteral("http") : proto) + QStringLiteral("://") + host +
                (port.isEmpty() ? QString() : QStringLiteral(":") + port) + path;
        QString pProto, pUser, pPass, pHost, pPort, pPath;
        ParseURL(Proxy, pProto, pUser, pPass, pHost, pPort, pPath);
        FHostName = pHost.isEmpty() ? Proxy : pHost;
        FPort = pPort.isEmpty() ? ProxyPort : pPort;
    }
    if (FPath.isEmpty())
        FPath = QStringLiteral("/");
    FProtocol = proto;
    // Credentials go to the origin they were given for; at another one they
    // start unasked. A URL's own belong to its origin: a later request to
    // another origin goes without them, whatever client sends it.
    const QString origin = TargetOrigin();
    if (Proxy.isEmpty() && (!user.isEmpty() || !pass.isEmpty())) {
        FUrlUser = user;
        FUrlPass = pass;
        FUrlAuthOrigin = origin;
    } else if (origin != FUrlAuthOrigin) {
        FUrlUser.clear();
        FUrlPass.clear();
    }
    // The Basic state starts again at 0 whenever the origin differs from the previous request's.
    if (origin != FAuthOrigin)
        FAuthBasicState = 0;
    FAuthOrigin = origin;
    DocumentName = AdjustDocName(path);
    // A port that PortNumber turns into 0 ends the request before any look-up. The text names the
    // proxy when one is set, with its password left out.
    if (PortNumber(FPort) == 0) {
        // A socket given such a port fails with no reason of its own.
        StateChange(httpNotConnected);
        Fail(QStringLiteral("%1 names no port from 1 to 65535").arg(UrlWithoutPassword(Proxy.isEmpty() ? URL : Proxy)));
        SetReady();
        return;
    }

    // The open connection is reused only when the host, port and protocol all match the ones
    // recorded at connect time and the socket is still connected. Otherwise any other connection
    // is aborted and a fresh look-up starts.
    if (FConnected && FCtrlSocket->State() == wsConnected && FHostName == FCurrentHost && FPort == FCurrentPort &&
        FProtocol == FCurrentProtocol) {
        FNext = nlHeader;
        StateChange(httpWaitingHeader);
        SendRequest(QString(), FRequestVer);
        return;
    }
    if (FCtrlSocket->State() != wsClosed)
        FCtrlSocket->Abort();
    FConnected = false;
    StateChange(httpNotConnected);
    Login();
}

// With KeepRelocationURL false, RelocationURL falls back to URL and DocumentName is cleared; with
// true, both are kept. ExpectedLength -1 means no length is known yet.
void THttpCli::ClearReplyState(bool KeepRelocationURL)
{
    ResponseHeaders.clear();
    ResponseCode = 0;
    if (!KeepRelocationURL)
        RelocationURL = URL;
    ReceivedCount = 0;
    FHeaderLineCount = 0;
    FBodyLineCount = 0;
    FDocEnded = false;
    FContinueSeen = false;
    FHeaderBytes = 0;
    FInterimReplies = 0;
    ExpectedLength = -1;
    ResponseContentType.clear();
    ResponseTransferEncoding.clear();
    FNext = nlNone;
    FReceiveLen = 0;
    if (!KeepRelocationURL)
        DocumentName.clear();
}

void THttpCli::Login()
{
    // A TLS session belongs to one connection, so any earlier one is dropped before connecting
    // again.
    FTls.reset();
    FReadyPosted = false;
    FLastActivityMs = TickMs();
    StateChange(httpDnsLookup);
    // Without a handler of ours the socket raises its failures, which end
    // the request with their text.
    if (OnSocketError)
        FCtrlSocket->OnError = [this](TCustomWSocket*) {
            if (OnSocketError)
                OnSocketError(this);
        };
    else
        FCtrlSocket->OnError = nullptr;
    // Failures raised while the look-up starts end the request here with their text, instead of
    // through a socket event.
    try {
        FCtrlSocket->SetLocalAddr(LocalAddr);
        FCtrlSocket->DnsLookup(FHostName);
    } catch (const std::exception& e) {
        Fail(QString::fromStdString(e.what()));
        SetReady();
    }
}

void THttpCli::Logout()
{
    // Only closes; the socket's close event is what ends the request.
    FCtrlSocket->Close();
    FConnected = false;
}

void THttpCli::ApplySocks()
{
    // An empty server means no SOCKS. The socket forgets its SOCKS settings at each close, so this
    // runs again before every Connect.
    if (FSocksServer.isEmpty())
        return;
    FCtrlSocket->SetSocksServer(FSocksServer);
    FCtrlSocket->SetSocksPort(FSocksPort);
    FCtrlSocket->SetSocksLevel(FSocksLevel);
    FCtrlSocket->SocksUsercode = FSocksUsercode;
    FCtrlSocket->SocksPassword = FSocksPassword;
    FCtrlSocket->SocksAuthentication = FSocksAuthentication;
}

void THttpCli::SocketDNSLookupDone(int ErrCode)
{
    // Only the look-up of the request now in httpDnsLookup is acted on.
    if (FState != httpDnsLookup)
        return;  // a look-up of an aborted request
    FLastActivityMs = TickMs();
    if (ErrCode != 0) {
        // The socket's code is kept so OnRequestDone reports it.
        FRequestDoneError = ErrCode;
        Fail(QStringLiteral("can't resolve hostname to IP address"));
        SetReady();
        return;
    }
    // Accepted credentials are asked for again after a new look-up.
    if (FAuthBasicState == 2)
        FAuthBasicState = 0;
    if (FProxyAuthBasicState == 2)
        FProxyAuthBasicState = 0;
    StateChange(httpDnsLookupDone);
    FDnsResult = FCtrlSocket->DnsResult();
    try {
        FCtrlSocket->SetAddr(FDnsResult);
        FCtrlSocket->SetLocalAddr(LocalAddr);
        FCtrlSocket->SetPort(FPort);
        FCtrlSocket->SetProto(QStringLiteral("tcp"));
        ApplySocks();
        // The connection's host, port and protocol are recorded before Connect; the reuse check in
        // DoRequestAsync compares the next request against them.
        FCurrentHost = FHostName;
        FCurrentPort = FPort;
        FCurrentProtocol = FProtocol;
        FCtrlSocket->Connect();
    } catch (const std::exception&) {
        // The socket's last error code gives the failure text its reason and number.
        const int code = FCtrlSocket->LastError();
        Fail(QStringLiteral("can't connect: %1 (Error #%2)").arg(WSocketErrorDesc(code)).arg(code));
        FCtrlSocket->Abort();
        SetReady();
    }
}

void THttpCli::SocketSessionConnected(int ErrCode)
{
    FLastActivityMs = TickMs();
    if (ErrCode != 0) {
        // The socket closes itself next; the request ends with that close.
        Fail(QStringLiteral("%1 (Error #%2)").arg(WSocketErrorDesc(ErrCode)).arg(ErrCode));
        if (OnSessionConnected)
            OnSessionConnected(this);
        return;
    }
    FLocationFlag = false;
    FConnected = true;
    // The owner's OnSessionConnected may delete the component or move it to another state, so
    // nothing goes on unless the guard lives and the state is still httpConnected.
    const auto guard = AliveGuard();
    StateChange(httpConnected);
    if (OnSessionConnected)
        OnSessionConnected(this);
    if (guard.expired() || FState != httpConnected)
        return;
    // Through a proxy, https first asks for a tunnel to the target's host and port. FTunnelOpen is
    // set before sending, so TunnelWanted is false from then on in this request. SendLines only
    // places the lines in the socket's send buffer; Send is called once, after all of them.
    if (TunnelWanted()) {
        StateChange(httpWaitingProxyConnect);
        FNext = nlNone;
        FTunnelOpen = true;
        if (SendLines({QStringLiteral("CONNECT %1:%2 HTTP/%3").arg(FTargetHost, FTargetPort, FRequestVer), QString()}))
            FCtrlSocket->Send(nullptr, 0);
        return;
    }
    if (UsesTls()) {
        StartTls();  // the request goes when the handshake is done
        return;
    }
    FNext = nlHeader;
    StateChange(httpWaitingHeader);
    SendRequest(QString(), FRequestVer);
}

bool THttpCli::TunnelWanted() const
{
    // True only for https through a proxy before the tunnel has been asked for in this request;
    // DoRequestAsync clears FTunnelOpen for each request.
    return !Proxy.isEmpty() && FProtocol == QLatin1String("https") && !FTunnelOpen;
}

// --- the request text ------------------------------------------------------------

bool THttpCli::SendLines(QStringList Lines)
{
    // Lines is a copy, so what OnCommand changes in a line is sent but never seen by the caller.
    if (OnCommand)
        for (QString& line : Lines)
            OnCommand(this, line);
    // A line break would end a line early and send the rest (from a
    // relocation's Location, say) as a header or a request of its own: the
    // request fails before any of it is sent.
    for (const QString& line : Lines) {
        // The check runs after OnCommand, so a break added by the handler also stops the request.
        // The shown line is cut to 200 characters with its breaks made visible.
        if (!HoldsLineBreak(line))
            continue;
        FailReply(QStringLiteral("Request to %1 not sent, a line break (CR or LF) in it would end it early: %2")
                      .arg(FTargetHost, WithLineBreaksShown(line).left(200)));
        return false;
    }
    for (const QString& line : Lines) {
        // Each line goes out as Latin-1 followed by CR LF.
        const QByteArray bytes = line.toLatin1() + "\r\n";
        PutOut(bytes.constData(), static_cast<int>(bytes.size()));
    }
    return true;
}

void THttpCli::SendRequest(const QString& Method, const QString& Version)
{
    // Indexed by THttpRequest; ABORT and CLOSE have no method here. A non-empty Method takes the
    // table's place.
    static const char* const kMethods[] = {"", "GET", "POST", "PUT", "HEAD", ""};
    const QString method = Method.isEmpty() ? QString::fromLatin1(kMethods[FRequestType]) : Method;
    const bool withBody = FRequestType == httpPOST || FRequestType == httpPUT;
    const auto guard = AliveGuard();
    if (OnRequestHeaderBegin)
        OnRequestHeaderBegin(this);
    if (guard.expired())
        return;

    QStringList headers;
    // Headers whose value is empty are left out; Host is always sent.
    auto add = [&](const char* name, const QString& value) {
        if (!value.isEmpty())
            headers << QString::fromLatin1(name) + value;
    };
    add("From: ", Sender);
    add("Accept: ", Accept);
    add("Referer: ", Reference);
    add("Connection: ", Connection);
    add("Proxy-Connection: ", ProxyConnection);
    add("Accept-Language: ", AcceptLanguage);
    if (withBody)
        add("Content-Type: ", ContentTypePost);
    add("User-Agent: ", Agent);
    headers << QStringLiteral("Host: ") + FTargetHost;
    if (NoCache)
        headers << QStringLiteral("Pragma: no-cache");
    // Content-Length is what remains from the stream's position: size 100 at position 30 gives 70.
    if (withBody && SendStream)
        headers << QStringLiteral("Content-Length: %1").arg(SendStream->Size() - SendStream->Position());
    // HTTP dates end in "GMT"; servers take any other zone as no date at all.
    if (ModifiedSince != 0)
        headers << QStringLiteral("If-Modified-Since: ") + RFC1123_Date(ModifiedSince) + QStringLiteral(" GMT");
    // Credentials go out only in Basic state 1, for the side that asked. User "u" with password
    // "p" gives "Authorization: Basic dTpw".
    if (FAuthFor == authServer && FAuthBasicState == 1)
        headers << QStringLiteral("Authorization: Basic ") +
                       EncodeStr(encBase64, (AuthUser() + QLatin1Char(':') + AuthPassword()).toUtf8());
    else if (FAuthFor == authProxy && FProxyAuthBasicState == 1)
        headers << QStringLiteral("Proxy-Authorization: Basic ") +
                       EncodeStr(encBase64, (ProxyUsername + QLatin1Char(':') + ProxyPassword).toUtf8());
    add("Cookie: ", Cookie);
    // A range is used once: Begin "100" with an empty End sends "bytes=100-", and both are cleared
    // so the next request asks for the whole document.
    if (!ContentRangeBegin.isEmpty() || !ContentRangeEnd.isEmpty()) {
        headers << QStringLiteral("Range: bytes=%1-%2").arg(ContentRangeBegin, ContentRangeEnd);
        ContentRangeBegin.clear();
        ContentRangeEnd.clear();
    }
    FAcceptRanges.clear();
    // The owner sees the method and can change, add or remove header lines before anything is
    // sent.
    if (OnBeforeHeaderSend)
        OnBeforeHeaderSend(this, method, headers);
    if (guard.expired())
        return;

    try {
        // The request line comes first, then the headers, then the empty line that ends them.
        if (!SendLines(QStringList{method + QLatin1Char(' ') + FPath + QStringLiteral(" HTTP/") + Version} + headers +
                       QStringList{QString()}))
            return;
        if (guard.expired())
            return;
        if (OnRequestHeaderEnd)
            OnRequestHeaderEnd(this);
        if (guard.expired())
            return;
        // FSending marks that a body follows the header.
        FSending = withBody;
        if (withBody && OnSendBegin)
            OnSendBegin(this);
        FCtrlSocket->Send(nullptr, 0);
    } catch (const std::exception&) {
        // Logging out closes the session, and its close event ends the request.
        if (!guard.expired())
            Logout();  // the request ends through the closed session
    }
}

// --- ready, request done, login ------------------------------------------------------

void THttpCli::SetReady()
{
    // Readiness is posted once per request and arrives as a message, outside the event handler
    // that asked for it.
    if (FReadyPosted)
        return;
    FReadyPosted = true;
    PostMessage(FWindowHandle, WM_HTTP_SET_READY, FRequestSerial, 0);
}

void THttpCli::WndProc(TMessage& Msg)
{
    // The serial is compared before Guarded runs. A stale TLS-read message still clears
    // FTlsReadPosted, so a later read can be posted again.
    const bool current = Msg.WParam == FRequestSerial;
    Guarded([&] {
        switch (Msg.Msg) {
        case WM_HTTP_SET_READY:
            if (current)
                WMHttpSetReady();
            break;
        case WM_HTTP_REQUEST_DONE:
            if (current && OnRequestDone)
                OnRequestDone(this, FRequestType, FRequestDoneError);
            break;
        case WM_HTTP_TLS_READ:
            FTlsReadPosted = false;
            if (current && FTls && FCtrlSocket->State() == wsConnected)
                SocketDataAvailable(0);
            break;
        case WM_HTTP_LOGIN:
            if (!current || FState == httpReady)
                break;
            // LParam 1 resends on the open connection when it is still connected; anything else
            // starts again from the look-up.
            if (Msg.LParam == 1 && FConnected && FCtrlSocket->State() == wsConnected) {
                FNext = nlHeader;
                StateChange(httpWaitingHeader);
                SendRequest(QString(), FRequestVer);
            } else {
                if (FCtrlSocket->State() != wsClosed)
                    FCtrlSocket->Abort();
                FConnected = false;
                StateChange(httpNotConnected);
                Login();
            }
            break;
        default:
            break;
        }
    });
}

void THttpCli::WMHttpSetReady()
{
    // The owner may start a new request from OnStateChange, so nothing follows unless the state is
    // still httpReady. When PrepareBasicAuth returns true, OnRequestDone is not posted.
    const auto guard = AliveGuard();
    StateChange(httpReady);
    if (guard.expired() || FState != httpReady)
        return;
    if (PrepareBasicAuth())
        return;
    PostMessage(FWindowHandle, WM_HTTP_REQUEST_DONE, FRequestSerial, 0);
}

// --- the blocking wait ----------------------------------------------------------------

int THttpCli::DoRequestSync(THttpRequest Rq)
{
    // The total time counts from the start, across relocations and authentication retries.
    const qint64 startMs = TickMs();
    DoRequestAsync(Rq);
    const auto guard = AliveGuard();
    while (FState != httpReady) {
        if (ProgramEnding()) {
            Abort();
            break;
        }
        const qint64 nowMs = TickMs();
        const qint64 idleMs = nowMs - FLastActivityMs;
        const qint64 takenMs = nowMs - startMs;
        // The timeout text is set after Abort, so it replaces the text Abort leaves, and a failed
        // request raises with it.
        if (IdleTimeoutMs > 0 && idleMs >= IdleTimeoutMs) {
            Abort();
            ResponseText = QStringLiteral("No answer from %1 for %2 s: the request was aborted")
                               .arg(FHostName)
                               .arg(IdleTimeoutMs / 1000.0);
            break;
        }
        if (RequestTimeoutMs > 0 && takenMs >= RequestTimeoutMs) {
            Abort();
            ResponseText = QStringLiteral("The request to %1 took longer than %2 s: it was aborted")
                               .arg(FHostName)
                               .arg(RequestTimeoutMs / 1000.0);
            break;
        }
        // In multithreaded mode the socket's own messages are processed without waiting.
        if (FMultiThreaded) {
            FCtrlSocket->ProcessMessages();
            std::this_thread::yield();
        } else {
            // Waits no longer than the nearer time-out: with a 30000 ms idle bound and 29500 ms
            // idle, this gives min(1000, 500) = 500 ms. The clamp keeps the wait between 1 and
            // 1000 ms.
            qint64 leftMs = kPumpRoundMs;
            if (IdleTimeoutMs > 0)
                leftMs = std::min<qint64>(leftMs, IdleTimeoutMs - idleMs);
            if (RequestTimeoutMs > 0)
                leftMs = std::min<qint64>(leftMs, RequestTimeoutMs - takenMs);
            PumpMessages(static_cast<int>(std::clamp<qint64>(leftMs, 1, kPumpRoundMs)));
        }
        // A handler that deleted the component ends the wait with 0.
        if (guard.expired())
            return 0;
    }
    // 401 and 407 are returned, not raised, so the caller can read AuthChallenges and try again
    // with credentials.
    if (ResponseCode >= 400 && ResponseCode != 401 && ResponseCode != 407)
        throw EHttpException(ResponseText, static_cast<std::uint16_t>(ResponseCode));
    return ResponseCode;
}
