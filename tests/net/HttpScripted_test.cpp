// The HTTP client against scripted servers on loopback, for what a real
// server never sends: exact request texts, odd replies, bodies cut short,
// relocations of every kind and servers that go silent.
#include "net/HttpCli.h"
#include "platform/SocketLookup.h"
#include "support/EventLog.h"
#include "support/HttpRecorder.h"
#include "support/LoopbackPeer.h"

#include <QDate>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace nettest;

namespace {

// Reads one request header, keeps it, answers with reply and closes.
Session Answer(TcpPeer*& peer, QByteArray reply)
{
    return [&peer, reply](int fd) {
        peer->Record(ReadUntil(fd, "\r\n\r\n"));
        WriteAll(fd, reply);
    };
}

QString Url(const TcpPeer& peer, const QString& path) { return QStringLiteral("http://127.0.0.1:%1%2").arg(peer.Port()).arg(path); }

// A GET of path from a peer that answers reply once.
struct OneReply {
    TcpPeer* peer = nullptr;
    std::unique_ptr<TcpPeer> owner;
    THttpCli http;
    HttpRecorder rec;
    GetResult result;

    OneReply(const QByteArray& reply, const QString& path = "/doc.txt")
    {
        owner = std::make_unique<TcpPeer>(Answer(peer, reply));
        peer = owner.get();
        rec.Attach(http);
        http.URL = Url(*peer, path);
    }
    void Run() { result = RunGet(http); }
};

TDateTime DateTime(int y, int m, int d, int h, int n, int s)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, m, d))) + (h * 3600 + n * 60 + s) / 86400.0;
}

TEST(HttpScripted, SendsTheRequestTextByteForByteAndDeliversTheDocument)
{
    OneReply r("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", "/dir/file.txt?x=1");
    r.http.Agent = "Mozilla/3.0 (compatible)";
    r.http.ModifiedSince = DateTime(2005, 3, 8, 14, 5, 9);
    r.Run();
    EXPECT_EQ(r.result.code, 200);
    EXPECT_FALSE(r.result.raised);
    EXPECT_EQ(r.peer->Received(),
              "GET /dir/file.txt?x=1 HTTP/1.0\r\n"
              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
              "User-Agent: Mozilla/3.0 (compatible)\r\n"
              "Host: 127.0.0.1\r\n"
              "If-Modified-Since: Tue, 08 Mar 2005 14:05:09 GMT\r\n"
              "\r\n");
    EXPECT_EQ(r.rec.events, QStringList({"header end", "doc begin", "doc end"}));
    EXPECT_EQ(r.rec.LastBody(), "hello");
    EXPECT_EQ(r.http.DocumentName, "file.txt");
    EXPECT_EQ(r.http.ResponseHeaders, QStringList({"HTTP/1.0 200 OK", "Content-Length: 5"}));
    EXPECT_EQ(r.http.ExpectedLength, 5);
    EXPECT_EQ(r.http.ReceivedCount, 5);
    EXPECT_EQ(r.rec.states, QList<THttpState>({httpNotConnected, httpDnsLookup, httpDnsLookupDone, httpConnected,
                                               httpWaitingHeader, httpWaitingBody, httpBodyReceived, httpReady}));
    EXPECT_TRUE(PumpUntil([&] { return r.rec.requestsDone == 1; })) << "OnRequestDone follows";
    EXPECT_EQ(r.rec.lastRequestError, 0);
}

TEST(HttpScripted, HostAloneAsksForTheRootWithoutADateLine)
{
    OneReply r("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>", "");
    r.http.URL = QStringLiteral("http://127.0.0.1:%1").arg(r.peer->Port());
    r.Run();
    EXPECT_EQ(r.result.code, 200);
    EXPECT_TRUE(r.peer->Received().startsWith("GET / HTTP/1.0\r\n"));
    EXPECT_FALSE(r.peer->Received().contains("If-Modified-Since")) << "ModifiedSince 0 sends no date";
    EXPECT_EQ(r.http.DocumentName, "document.htm");
}

struct ReplyCase {
    const char* name;
    QByteArray reply;
    int code;        // status returned, or the exception's code
    bool raises;
    QByteArray body;  // of the last document
    int documents;    // OnDocBegin count
    const char* text;  // part of ResponseText or the exception's message
};

TEST(HttpScripted, RepliesOfEveryShape)
{
    const QByteArray longLine = "X-Long: " + QByteArray(20000, 'a') + "\r\n";
    const ReplyCase cases[] = {
        {"interim 100 before the header", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         200, false, "ok", 1, "OK"},
        {"no header at all", "<HTML><body>x</body>\r\nmore\r\n", 404, true, "<HTML><body>x</body>\r\nmore\r\n", 1,
         "The reply from 127.0.0.1 has no HTTP/1.0 or 1.1 status line: \"<HTML><body>x</body>\""},
        {"no length, ended by the close", "HTTP/1.0 200 OK\r\n\r\nline one\nline two", 200, false,
         "line one\nline two", 1, "OK"},
        {"chunked with extensions", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    "1a;name=value\r\nabcdefghijklmnopqrstuvwxyz\r\n3\r\nABC\r\n0;last=1\r\n\r\n",
         200, false, "abcdefghijklmnopqrstuvwxyzABC", 1, "OK"},
        {"304 without length", "HTTP/1.0 304 Not Modified\r\nDate: x\r\n\r\n", 304, false, "", 0, "Not Modified"},
        {"304 with the document's length", "HTTP/1.0 304 Not Modified\r\nContent-Length: 1234\r\n\r\n", 304, false,
         "", 0, "Not Modified"},
        {"204 with a length", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", 204, false, "", 0,
         "No Content"},
        {"interim 103 with a length before the header",
         "HTTP/1.1 103 Early Hints\r\nContent-Length: 10\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200,
         false, "ok", 1, "OK"},
        {"200 with length 0", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", 200, false, "", 0, "OK"},
        {"404 with its error page", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 404, true, "gone", 1,
         "Not Found"},
        {"401 is returned", "HTTP/1.0 401 Unauthorized\r\nContent-Length: 1\r\n\r\nx", 401, false, "x", 1,
         "Unauthorized"},
        {"body cut short", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabcd", 404, true, "abcd", 1,
         "4 of 10 bytes"},
        {"chunked body cut before the last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n5\r\nfg", 404, true, "abcdefg", 1,
         "the last chunk did not"},
        {"closed in the middle of the header", "HTTP/1.0 200 OK\r\nContent-Le", 404, true, "", 0,
         "middle of the reply header"},
        {"closed before a reply", "", 404, true, "", 0, "before a reply came"},
        {"status line too short", "HTTP/1.0 2\r\n\r\n", 404, true, "", 0, "Bad status line"},
        {"status not numeric", "HTTP/1.0 2x0 OK\r\n\r\n", 404, true, "", 0, "Bad status line"},
        {"negative length", "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nall of it", 404, true, "", 0,
         "Bad Content-Length from 127.0.0.1: \"-5\""},
        {"length far beyond 2 GiB", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\nall", 404, true, "", 0,
         "Bad Content-Length from 127.0.0.1: \"99999999999\""},
        {"length of 2^31", "HTTP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\nall", 404, true, "", 0,
         "Bad Content-Length"},
        {"largest length that fits, cut short", "HTTP/1.0 200 OK\r\nContent-Length: 2147483647\r\n\r\nall", 404,
         true, "all", 1, "3 of 2147483647 bytes"},
        {"length that is no number is unknown", "HTTP/1.0 200 OK\r\nContent-Length: many\r\n\r\nall", 200, false,
         "all", 1, "OK"},
        {"content-range without - or /", "HTTP/1.0 200 OK\r\nContent-Range: bytes 12\r\nContent-Length: 1\r\n\r\nz",
         200, false, "z", 1, "OK"},
        {"header line longer than the buffer", "HTTP/1.0 200 OK\r\n" + longLine + "Content-Length: 3\r\n\r\nabc", 200,
         false, "abc", 1, "OK"},
        {"chunk size that overflows", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff0\r\nab", 404,
         true, "", 1, "chunk is too large"},
        {"chunk size line of letters", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\nx\r\n0\r\n\r\n",
         404, true, "abc", 1, "Bad chunk size line from 127.0.0.1: \"zz\""},
        {"negative chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n-5\r\nx\r\n0\r\n\r\n",
         404, true, "abc", 1, "Bad chunk size line from 127.0.0.1: \"-5\""},
        {"empty chunk size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n\r\n0\r\n\r\n",
         404, true, "abc", 1, "Bad chunk size line from 127.0.0.1: \"\""},
        {"chunk size followed by garbage", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3x\r\nabc\r\n0\r\n\r\n",
         404, true, "", 1, "Bad chunk size line"},
        {"chunk data longer than its size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcdef\r\n2\r\ngh\r\n0\r\n\r\n", 404, true,
         "abc", 1, "a chunk from 127.0.0.1 is longer than its size"},
        {"chunked with a trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   "2 \r\nab\r\n0\r\nX-Checksum: 1\r\nX-More: 2\r\n\r\n",
         200, false, "ab", 1, "OK"},
        {"first line no status line", "ICY 200 OK\r\nContent-Length: 2\r\n\r\nab", 404, true, "", 0,
         "The reply from 127.0.0.1 has no HTTP/1.0 or 1.1 status line: \"ICY 200 OK\""},
        {"status line of another version", "HTTP/2 200\r\nContent-Length: 2\r\n\r\nab", 404, true, "", 0,
         "no HTTP/1.0 or 1.1 status line"},
        {"relocation to a port that is no number",
         "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:www/x.txt\r\nContent-Length: 1\r\n\r\nm", 404, true, "", 0,
         "The relocation to http://127.0.0.1:www/x.txt names no port from 1 to 65535"},
        {"relocation to a port out of range",
         "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:99999/x.txt\r\n\r\n", 404, true, "", 0,
         "names no port from 1 to 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OneReply r(c.reply);
        r.Run();
        EXPECT_EQ(r.result.code, c.code);
        EXPECT_EQ(r.result.raised, c.raises);
        EXPECT_TRUE(r.result.text.contains(QString::fromLatin1(c.text))) << r.result.text.toStdString();
        EXPECT_EQ(r.rec.LastBody(), c.body);
        EXPECT_EQ(r.rec.events.count("doc begin"), c.documents);
        EXPECT_EQ(r.rec.events.count("doc end"), c.documents) << "every document that began ends";
        if (c.documents > 0 && !r.rec.statusAtDocEnd.isEmpty()) {
            EXPECT_EQ(r.rec.statusAtDocEnd.back(), c.raises ? 404 : c.code) << "a failure is known at OnDocEnd";
        }
        EXPECT_EQ(r.http.HttpState(), httpReady);
    }
}

TEST(HttpScripted, ReplyDetailsAreKept)
{
    OneReply r("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: Text/HTML\r\nContent-Length: 1\r\n\r\nx",
               "/run.exe");
    r.Run();
    EXPECT_EQ(r.http.ResponseHeaders, QStringList({"HTTP/1.1 200 OK", "Content-Type: Text/HTML", "Content-Length: 1"}))
        << "the interim reply is not kept";
    EXPECT_EQ(r.http.ResponseContentType, "text/html");
    EXPECT_EQ(r.http.DocumentName, "run.htm") << "a page sent for a program is a page";

    OneReply html("<html>\r\n<p>no header</p>\r\n");
    html.Run();
    EXPECT_EQ(html.http.ResponseContentType, "text/html");

    const QByteArray longLine = "X-Long: " + QByteArray(20000, 'a');
    OneReply cut("HTTP/1.0 200 OK\r\n" + longLine + "\r\nX-After: intact\r\nContent-Length: 1\r\n\r\nz");
    cut.Run();
    ASSERT_EQ(cut.http.ResponseHeaders.size(), 4);
    EXPECT_LT(cut.http.ResponseHeaders[1].size(), 8200) << "the over-long line is cut";
    EXPECT_TRUE(cut.http.ResponseHeaders[1].startsWith("X-Long: aaaa"));
    EXPECT_EQ(cut.http.ResponseHeaders[2], "X-After: intact");
    EXPECT_EQ(cut.http.ExpectedLength, 1);
}

// The chunked reply sent in two writes, cut at every byte in turn: the
// decoder keeps its place between the pieces.
TEST(HttpScripted, ChunkedBodyCutAtEveryByteBoundary)
{
    const QByteArray reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                             "1a;ext=\"a b\"\r\nabcdefghijklmnopqrstuvwxyz\r\n0;end\r\n\r\n";
    const int headerEnd = static_cast<int>(reply.indexOf("\r\n\r\n")) + 4;
    std::atomic<int> session{0};
    TcpPeer* self = nullptr;
    TcpPeer peer(
        [&](int fd) {
            ReadUntil(fd, "\r\n\r\n");
            const int cut = headerEnd + session++;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            WriteAll(fd, reply.left(cut));
            QThread::msleep(15);
            WriteAll(fd, reply.mid(cut));
            // Waits for the client to close: the document must end on the
            // zero-size chunk's last line, not on the close.
            ReadToEnd(fd);
        },
        static_cast<int>(reply.size()) - headerEnd);
    self = &peer;
    Q_UNUSED(self);
    for (int cut = headerEnd; cut < reply.size(); ++cut) {
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.SetRequestVer("1.1");  // nothing closes the connection after the reply
        http.URL = Url(peer, "/c");
        const GetResult r = RunGet(http);
        EXPECT_EQ(r.code, 200) << "cut at " << cut;
        EXPECT_EQ(rec.LastBody(), "abcdefghijklmnopqrstuvwxyz") << "cut at " << cut;
        EXPECT_EQ(rec.events.count("doc end"), 1) << "cut at " << cut;
        http.CtrlSocket()->Abort();
    }
}

// Sessions in order: each answers with the next reply and keeps the
// request line.
struct ScriptedServer {
    std::vector<QByteArray> replies;
    std::atomic<int> next{0};
    QStringList requestLines;
    std::mutex mutex;
    std::unique_ptr<TcpPeer> peer;

    explicit ScriptedServer(std::vector<QByteArray> r, int sessions = -1) : replies(std::move(r))
    {
        const int n = sessions < 0 ? static_cast<int>(replies.size()) : sessions;
        peer = std::make_unique<TcpPeer>(
            [this](int fd) {
                const QByteArray request = ReadUntil(fd, "\r\n\r\n");
                {
                    std::lock_guard lock(mutex);
                    requestLines << QString::fromLatin1(request.left(request.indexOf("\r\n")));
                }
                const int i = next++;
                WriteAll(fd, replies[std::min<size_t>(i, replies.size() - 1)]);
            },
            n);
    }
    QStringList Lines()
    {
        std::lock_guard lock(mutex);
        return requestLines;
    }
};

TEST(HttpScripted, FollowsRelocationsAndDeliversTheRedirectBodyFirst)
{
    struct Case { const char* name; const char* start; QByteArray location; const char* second; const char* doc; };
    const Case cases[] = {
        {"absolute path", "/x/y.txt", "/a/b.txt", "GET /a/b.txt HTTP/1.0", "b.txt"},
        {"relative", "/x/y?z", "c.txt", "GET /x/c.txt HTTP/1.0", "c.txt"},
        {"relative with a fragment", "/x/y", "d.txt#top", "GET /x/d.txt HTTP/1.0", "d.txt"},
        {"to the root", "/x/y.txt", "/", "GET / HTTP/1.0", "document.htm"},
        {"to a parent name", "/x/y.txt", "/dir/..", "GET /dir/.. HTTP/1.0", "document.htm"},
        {"control characters in the name", "/x/y.txt", "/f\tile\x01.txt", "GET /f\tile\x01.txt HTTP/1.0", "file.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server({"HTTP/1.0 302 Found\r\nLocation: " + c.location + "\r\nContent-Length: 5\r\n\r\nmoved",
                               "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nnew"});
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.URL = Url(*server.peer, c.start);
        const GetResult r = RunGet(http);
        EXPECT_EQ(r.code, 200);
        ASSERT_EQ(server.Lines().size(), 2);
        EXPECT_EQ(server.Lines()[1], c.second);
        EXPECT_EQ(rec.events, QStringList({"header end", "doc begin", "doc end", "location", "header end",
                                           "doc begin", "doc end"}));
        ASSERT_EQ(rec.documents.size(), 2u);
        EXPECT_EQ(rec.documents[0]->Bytes(), "moved") << "the 302's own body came first";
        EXPECT_EQ(rec.statusAtDocEnd, QList<int>({302, 200}));
        EXPECT_EQ(rec.LastBody(), "new");
        EXPECT_EQ(http.DocumentName, c.doc);
    }
}

TEST(HttpScripted, AbsoluteRelocationGoesToTheOtherServer)
{
    ScriptedServer other({"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nthere"});
    ScriptedServer first({"HTTP/1.0 301 Moved Permanently\r\nLocation: http://127.0.0.1:" + other.peer->PortText() +
                          "/far/e.txt\r\n\r\n"});
    THttpCli http;
    HttpRecorder rec;
    rec.Attach(http);
    http.URL = Url(*first.peer, "/near.txt");
    const GetResult r = RunGet(http);
    EXPECT_EQ(r.code, 200);
    EXPECT_EQ(other.Lines(), QStringList({"GET /far/e.txt HTTP/1.0"}));
    EXPECT_EQ(rec.LastBody(), "there");
    EXPECT_EQ(http.RelocationURL, QStringLiteral("http://127.0.0.1:%1/far/e.txt").arg(other.peer->Port()));
    EXPECT_EQ(rec.events.count("doc begin"), 1) << "the 301 had no body";
}

TEST(HttpScripted, RelocationCutsBackAStreamTheOwnerKept)
{
    ScriptedServer server({"HTTP/1.0 302 Found\r\nLocation: /b\r\nContent-Length: 5\r\n\r\nmoved",
                           "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nnew"});
    THttpCli http;
    TMemoryStream stream;
    stream.Write("kept:", 5);
    http.ReceiveStream = &stream;  // kept over the whole request
    http.URL = Url(*server.peer, "/a");
    EXPECT_EQ(RunGet(http).code, 200);
    EXPECT_EQ(stream.Bytes(), "kept:new") << "the 302's body was taken back";
}

// The relocation reply's body is given up: cut short, it neither fails the
// request nor lets a cut document at the new place pass as whole.
TEST(HttpScripted, ACutRelocationReplyDoesNotDecideTheRequest)
{
    struct Case { const char* name; QByteArray document; int code; const char* text; QByteArray body; };
    const Case cases[] = {
        {"whole document", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nnew", 200, "OK", "new"},
        {"document cut short", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nnew", 404, "3 of 10 bytes came", "new"},
        {"chunked document without its last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nnew\r\n",
         404, "the last chunk did not", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server({"HTTP/1.0 302 Found\r\nLocation: /b\r\nContent-Length: 50\r\n\r\nmoved", c.document});
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.URL = Url(*server.peer, "/a");
        const GetResult r = RunGet(http);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.raised, c.code != 200);
        EXPECT_TRUE(r.text.contains(QString::fromLatin1(c.text))) << r.text.toStdString();
        EXPECT_EQ(server.Lines(), QStringList({"GET /a HTTP/1.0", "GET /b HTTP/1.0"}));
        EXPECT_EQ(rec.LastBody(), c.body);
        ASSERT_FALSE(rec.statusAtDocEnd.isEmpty());
        EXPECT_EQ(rec.statusAtDocEnd.back(), c.code);
    }
}

TEST(HttpScripted, SilentServerIsAbortedAfterTheIdleTime)
{
    TcpPeer peer([](int fd) {
        ReadUntil(fd, "\r\n\r\n");
        ReadToEnd(fd);  // never answers; ends when the client gives up
    });
    THttpCli http;
    HttpRecorder rec;
    rec.Attach(http);
    http.IdleTimeoutMs = 300;
    http.URL = Url(peer, "/slow");
    const GetResult r = RunGet(http);
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 404);
    EXPECT_TRUE(r.text.contains("No answer from 127.0.0.1")) << r.text.toStdString();
    EXPECT_EQ(http.HttpState(), httpReady);
}

TEST(HttpScripted, UnknownHostIsReportedAs404)
{
    wsock::SetHostResolver([](const QString&, wsock::THostRecord&) { return 11001; });
    THttpCli http;
    http.URL = "http://no-such-host.invalid/x.txt";
    const GetResult r = RunGet(http);
    wsock::SetHostResolver({});
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 404);
    EXPECT_EQ(r.text, "can't resolve hostname to IP address");
}

TEST(HttpScripted, RefusedConnectionIsReportedAs404)
{
    THttpCli http;
    http.URL = QStringLiteral("http://127.0.0.1:%1/x").arg(UnusedPort());
    const GetResult r = RunGet(http);
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 404);
    EXPECT_TRUE(r.text.contains("Error #10061")) << r.text.toStdString();
}

TEST(HttpScripted, UrlWithAPortThatIsNoPortSaysSo)
{
    for (const char* url : {"http://127.0.0.1:www/x.txt", "http://127.0.0.1:70000/x.txt", "http://127.0.0.1:0/x.txt"}) {
        SCOPED_TRACE(url);
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.URL = url;
        const GetResult r = RunGet(http);
        EXPECT_TRUE(r.raised);
        EXPECT_EQ(r.code, 404);
        EXPECT_EQ(r.text.toStdString(), std::string(url) + " names no port from 1 to 65535");
        EXPECT_TRUE(PumpUntil([&] { return rec.requestsDone == 1; })) << "the request ends as any other";
    }
    // A password with an unencoded "/" or "?" ends the host part early: the
    // parser takes its first letters for the port.
    for (const char* url : {"http://ann:secret@127.0.0.1:www/x.txt", "http://ann:se/cret@127.0.0.1:8080/x.txt",
                            "http://ann:se?cret@127.0.0.1:8080/x.txt"}) {
        SCOPED_TRACE(url);
        THttpCli http;
        http.URL = url;
        const QString text = RunGet(http).text;
        EXPECT_TRUE(text.endsWith(" names no port from 1 to 65535")) << text.toStdString();
        EXPECT_FALSE(text.contains("cret")) << "a failure text never shows the password: " << text.toStdString();
    }
}

TEST(HttpScripted, SecondRequestWhileBusyIsRefused)
{
    TcpPeer* p = nullptr;
    TcpPeer peer(Answer(p, "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx"));
    p = &peer;
    THttpCli http;
    http.URL = Url(peer, "/a");
    http.GetASync();
    try {
        http.GetASync();
        ADD_FAILURE() << "no exception";
    } catch (const EHttpException& e) {
        EXPECT_EQ(e.ErrorCode, 1);
        EXPECT_EQ(e.Message(), "HTTP component is busy");
    }
    EXPECT_TRUE(PumpUntil([&] { return http.HttpState() == httpReady; }));
    EXPECT_EQ(http.ResponseCode, 200) << "the running request was not disturbed";
}

}  // namespace
