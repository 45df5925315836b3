// The HTTP client over TLS against scripted OpenSSL servers on loopback, for
// what a real server is not made to do: cut the stream without close_notify,
// wait for the client's close_notify, ask to renegotiate, relocate
// credentials to another origin, send a length with a reply that has no body.
#include "net/HttpCli.h"
#include "support/HttpRecorder.h"
#include "support/MakeCertificate.h"
#include "support/TlsPeer.h"

#include <QElapsedTimer>
#include "support/LoopbackPeer.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

using namespace nettest;

namespace {

class HttpsScripted : public ::testing::Test {
protected:
    void SetUp() override
    {
        MAKE_CERTIFICATE(cert, "IP:127.0.0.1");
        trust = std::make_unique<TrustedCertificates>(cert.CertFile());
    }

    TestCertificate cert;
    std::unique_ptr<TrustedCertificates> trust;
};

// HTTP/1.0 without a length: the body ends where the stream ends, and over
// TLS only close_notify says the stream really ended there.
TEST_F(HttpsScripted, CloseDelimitedBodyIsWholeOnlyAfterCloseNotify)
{
    const QByteArray line = "1 33591U 09005A   24122.50000000  .00000000  00000-0  00000-0 0  9993\n";
    struct Case {
        const char* name;
        int lines;
        bool closeNotify;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"ended with close_notify", 3, true, 200, "OK"},
        {"many records, ended with close_notify", 9000, true, 200, "OK"},
        {"TCP cut without close_notify", 3, false, 404,
         "The document from 127.0.0.1 was cut short: %1 bytes came, the TLS close_notify that ends it did not"},
        {"many records, TCP cut without close_notify", 9000, false, 404,
         "The document from 127.0.0.1 was cut short: %1 bytes came, the TLS close_notify that ends it did not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray body = line.repeated(c.lines);
        TlsPeer peer(cert.CertFile(), cert.KeyFile(), [&](SSL* ssl, int) {
            peer.ReadRequest(ssl);
            TlsWriteAll(ssl, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body);
            if (c.closeNotify)
                TlsCloseNotify(ssl);
        });
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.URL = peer.Url("/weather.txt");
        const GetResult r = RunGet(http);
        const bool cut = c.code != 200;
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.raised, cut);
        EXPECT_EQ(r.text.toStdString(), (cut ? QString(c.text).arg(body.size()) : QString(c.text)).toStdString());
        EXPECT_TRUE(rec.LastBody() == body) << rec.LastBody().size() << " of " << body.size() << " bytes";
        EXPECT_EQ(rec.statusAtDocEnd, QList<int>({c.code})) << "the owner knows the outcome at OnDocEnd";
    }
}

// A TLS 1.2 server that asks to renegotiate after the request and answers
// only once the new handshake is done.
TEST_F(HttpsScripted, RenegotiationAfterTheRequestIsCompletedAndTheAnswerArrives)
{
    std::atomic<bool> renegotiated{false};
    TlsPeer peer(
        cert.CertFile(), cert.KeyFile(),
        [&](SSL* ssl, int fd) {
            peer.ReadRequest(ssl);
            if (SSL_renegotiate(ssl) != 1 || SSL_do_handshake(ssl) != 1)
                return;
            // The new handshake runs inside SSL_read when the client answers;
            // a read time-out lets the script see when it is done.
            timeval wait{0, 100 * 1000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            QElapsedTimer timer;
            timer.start();
            char byte;
            while (SSL_renegotiate_pending(ssl) && timer.elapsed() < 30000) {
                const int got = SSL_read(ssl, &byte, 1);
                if (got <= 0 && SSL_get_error(ssl, got) != SSL_ERROR_WANT_READ)
                    return;
            }
            if (SSL_renegotiate_pending(ssl))
                return;
            renegotiated = true;
            TlsWriteAll(ssl, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
            TlsCloseNotify(ssl);
        },
        1, TLS1_2_VERSION);
    THttpCli http;
    HttpRecorder rec;
    rec.Attach(http);
    http.URL = peer.Url("/doc.txt");
    const GetResult r = RunGet(http);
    EXPECT_TRUE(renegotiated);
    EXPECT_EQ(r.code, 200) << r.text.toStdString();
    EXPECT_EQ(rec.LastBody(), "hello");
}

// Credentials the server asked for and took are sent again within their
// origin (scheme, host, port) only.
TEST_F(HttpsScripted, CredentialsTakenByOneOriginAreNotSentToAnotherAfterARelocation)
{
    const QByteArray asks = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"station\"\r\nContent-Length: 0\r\n\r\n";
    struct Case {
        const char* name;
        bool sameOrigin;   // the relocation goes back to the first server
        QByteArray otherReply;
        int code;
        bool otherSeesCredentials;
    };
    const Case cases[] = {
        {"to another port, which answers", false, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nthere", 200, false},
        {"to another port, which asks too", false, asks, 401, false},
        {"to the same origin", true, "", 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsPeer other(cert.CertFile(), cert.KeyFile(), [&](SSL* ssl, int) {
            other.ReadRequest(ssl);
            TlsWriteAll(ssl, c.otherReply);
            TlsCloseNotify(ssl);
        });
        std::atomic<int> session{0};
        TlsPeer first(
            cert.CertFile(), cert.KeyFile(),
            [&](SSL* ssl, int) {
                first.ReadRequest(ssl);
                const int n = session++;
                const QString target = c.sameOrigin ? first.Url("/b.txt") : other.Url("/b.txt");
                if (n == 0)
                    TlsWriteAll(ssl, asks);
                else if (n == 1)
                    TlsWriteAll(ssl, "HTTP/1.0 302 Found\r\nLocation: " + target.toLatin1() + "\r\n\r\n");
                else
                    TlsWriteAll(ssl, "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nhere");
                TlsCloseNotify(ssl);
            },
            c.sameOrigin ? 3 : 2);
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.URL = QStringLiteral("https://station:apt-137@127.0.0.1:%1/a.txt").arg(first.Port());
        const GetResult r = RunGet(http);
        EXPECT_EQ(r.code, c.code) << r.text.toStdString();
        EXPECT_FALSE(r.raised);
        const QByteArray credentials = "Authorization: Basic c3RhdGlvbjphcHQtMTM3";
        const QList<QByteArray> firstRequests = first.Requests();
        ASSERT_GE(firstRequests.size(), 2);
        EXPECT_FALSE(firstRequests[0].contains("Authorization")) << "nothing is sent before it is asked for";
        EXPECT_TRUE(firstRequests[1].contains(credentials));
        if (c.sameOrigin) {
            ASSERT_EQ(firstRequests.size(), 3);
            EXPECT_TRUE(firstRequests[2].contains(credentials)) << "within the origin the credentials go on";
            EXPECT_EQ(rec.LastBody(), "here");
        } else {
            ASSERT_EQ(other.Requests().size(), 1) << "a 401 of another origin is not answered";
            EXPECT_FALSE(other.Requests()[0].contains("Authorization")) << other.Requests()[0].toStdString();
        }
    }
}


// Waits (a bounded while) for the client's close_notify after the server's
// own; true when it came.
bool ClientClosedNotify(SSL* ssl, int fd)
{
    timeval wait{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char byte;
    const int got = SSL_read(ssl, &byte, 1);
    return got <= 0 && SSL_get_error(ssl, got) == SSL_ERROR_ZERO_RETURN;
}

// A server that ends the stream with close_notify and then waits for the
// client's before it closes the connection: the document is whole at the
// close_notify, and the request ends there, not at the idle time-out.
TEST_F(HttpsScripted, CloseNotifyEndsACloseDelimitedBodyAndIsAnswered)
{
    const QByteArray body = QByteArray("0123456789abcdef\n").repeated(5000);
    std::atomic<bool> answered{false};
    TlsPeer peer(cert.CertFile(), cert.KeyFile(), [&](SSL* ssl, int fd) {
        peer.ReadRequest(ssl);
        TlsWriteAll(ssl, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body);
        TlsCloseNotify(ssl);
        answered = ClientClosedNotify(ssl, fd);
    });
    THttpCli http;
    HttpRecorder rec;
    rec.Attach(http);
    http.IdleTimeoutMs = 10000;  // far beyond the exchange; what it would end is a failure
    http.URL = peer.Url("/weather.txt");
    const GetResult r = RunGet(http);
    EXPECT_EQ(r.code, 200) << r.text.toStdString();
    EXPECT_FALSE(r.raised);
    EXPECT_TRUE(rec.LastBody() == body) << rec.LastBody().size() << " of " << body.size() << " bytes";
    EXPECT_EQ(rec.statusAtDocEnd, QList<int>({200}));
    EXPECT_TRUE(PumpUntil([&] { return answered.load(); }, 20000)) << "the client answers with its close_notify";
}

// The relocation reply's own body is given up: whether it arrived whole does
// not decide the request, and the document at the new place is checked as a
// whole (its close_notify, its length).
TEST_F(HttpsScripted, AFailedRelocationReplyNeitherSticksNorHidesTheNextReplysFate)
{
    const QByteArray big = QByteArray("1 33591U 09005A   24122.50000000  .00000000  00000-0  00000-0 0  9993\n").repeated(3000);
    struct Case {
        const char* name;
        QByteArray relocation;  // sent whole; cut without close_notify unless it says otherwise
        bool relocationCloseNotify;
        QByteArray document;
        bool documentCloseNotify;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"303 without close_notify, whole document", "HTTP/1.0 303 See Other\r\nLocation: /b.txt\r\n\r\nmoved on", false,
         "HTTP/1.0 200 OK\r\n\r\n" + big, true, 200, "OK"},
        {"307 with a short length, whole document", "HTTP/1.0 307 Temporary Redirect\r\nLocation: /b.txt\r\nContent-Length: 50\r\n\r\nmoved",
         true, "HTTP/1.0 200 OK\r\n\r\n" + big, true, 200, "OK"},
        {"303 without close_notify, document without close_notify",
         "HTTP/1.0 303 See Other\r\nLocation: /b.txt\r\n\r\nmoved on", false, "HTTP/1.0 200 OK\r\n\r\n" + big, false,
         404, "the TLS close_notify that ends it did not"},
        {"302 with a short length, document with a short length",
         "HTTP/1.0 302 Found\r\nLocation: /b.txt\r\nContent-Length: 50\r\n\r\nmoved", true,
         "HTTP/1.0 200 OK\r\nContent-Length: 999999\r\n\r\n" + big, true, 404, "of 999999 bytes came"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> session{0};
        TlsPeer peer(
            cert.CertFile(), cert.KeyFile(),
            [&](SSL* ssl, int) {
                peer.ReadRequest(ssl);
                const bool first = session++ == 0;
                TlsWriteAll(ssl, first ? c.relocation : c.document);
                if (first ? c.relocationCloseNotify : c.documentCloseNotify)
                    TlsCloseNotify(ssl);
            },
            2);
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.URL = peer.Url("/a.txt");
        const GetResult r = RunGet(http);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.raised, c.code != 200);
        EXPECT_TRUE(r.text.contains(QString::fromLatin1(c.text))) << r.text.toStdString();
        EXPECT_EQ(peer.Requests().size(), 2);
        EXPECT_TRUE(rec.LastBody() == big) << rec.LastBody().size() << " of " << big.size() << " bytes";
        ASSERT_FALSE(rec.statusAtDocEnd.isEmpty());
        EXPECT_EQ(rec.statusAtDocEnd.back(), c.code) << "the owner knows the document's fate at OnDocEnd";
    }
}

// One client, two requests: the credentials of the first URL stay with its
// origin; those its owner gives go wherever the owner sends them.
TEST_F(HttpsScripted, AUrlsCredentialsDoNotGoToTheNextRequestsOrigin)
{
    const QByteArray asks = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"station\"\r\nContent-Length: 0\r\n\r\n";
    const QByteArray credentials = "Authorization: Basic c3RhdGlvbjphcHQtMTM3";
    struct Case {
        const char* name;
        bool secondToFirstOrigin;
        bool ownerGivesThem;
        int code;
        bool secondAnswered;
    };
    const Case cases[] = {
        {"to another origin", false, false, 401, false},
        {"to another origin, the owner gives them", false, true, 200, true},
        {"to the same origin", true, false, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> session{0};
        TlsPeer feed(
            cert.CertFile(), cert.KeyFile(),
            [&](SSL* ssl, int) {
                const QByteArray request = feed.ReadRequest(ssl);
                ++session;
                TlsWriteAll(ssl, request.contains("Authorization") ? "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nfeed" : asks);
                TlsCloseNotify(ssl);
            },
            4);
        TcpPeer* other = nullptr;
        TcpPeer plain(
            [&](int fd) {
                const QByteArray request = ReadUntil(fd, "\r\n\r\n");
                other->Record(request);
                WriteAll(fd, request.contains("Authorization") ? "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nimg" : asks);
            },
            2);
        other = &plain;
        THttpCli http;
        http.URL = QStringLiteral("https://station:apt-137@127.0.0.1:%1/feed.xml").arg(feed.Port());
        EXPECT_EQ(RunGet(http).code, 200);
        if (c.ownerGivesThem) {
            http.Username = "station";
            http.Password = "apt-137";
        }
        http.URL = c.secondToFirstOrigin ? feed.Url("/img.png")
                                         : QStringLiteral("http://127.0.0.1:%1/img.png").arg(plain.Port());
        const GetResult r = RunGet(http);
        EXPECT_EQ(r.code, c.code) << r.text.toStdString();
        const QByteArray secondRequests =
            c.secondToFirstOrigin ? feed.Requests().mid(2).join() : plain.Received();
        EXPECT_EQ(secondRequests.contains(credentials), c.secondAnswered) << secondRequests.toStdString();
        EXPECT_FALSE(secondRequests.left(secondRequests.indexOf("\r\n\r\n")).contains("Authorization"))
            << "nothing is sent before it is asked for";
    }
}

// A Location may name its own credentials, or another server without a
// scheme ("//host:port/path"): each goes to its own origin, credentials
// only when that origin asks.
TEST_F(HttpsScripted, ALocationsOwnCredentialsAndSchemeRelativeLocationsGoToTheirOrigin)
{
    const QByteArray asks = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"other\"\r\nContent-Length: 0\r\n\r\n";
    struct Case {
        const char* name;
        const char* location;  // %1: the other server's port
        bool otherAsks;
        const char* otherSees;  // the credentials the other server gets after asking, if any
    };
    const Case cases[] = {
        {"own credentials, asked for", "https://bob:pw-2@127.0.0.1:%1/x.txt", true, "Authorization: Basic Ym9iOnB3LTI="},
        {"scheme-relative", "//127.0.0.1:%1/x.txt", false, ""},
        {"scheme-relative, the other server asks", "//127.0.0.1:%1/x.txt", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsPeer other(
            cert.CertFile(), cert.KeyFile(),
            [&](SSL* ssl, int) {
                const QByteArray request = other.ReadRequest(ssl);
                const bool pass = !c.otherAsks || request.contains("Authorization");
                TlsWriteAll(ssl, pass ? QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nthere") : asks);
                TlsCloseNotify(ssl);
            },
            2);
        std::atomic<int> session{0};
        TlsPeer first(
            cert.CertFile(), cert.KeyFile(),
            [&](SSL* ssl, int) {
                const QByteArray request = first.ReadRequest(ssl);
                if (session++ == 0) {
                    TlsWriteAll(ssl, "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"a\"\r\nContent-Length: 0\r\n\r\n");
                } else {
                    const QString location = QString::fromLatin1(c.location).arg(other.Port());
                    TlsWriteAll(ssl, "HTTP/1.0 302 Found\r\nLocation: " + location.toLatin1() + "\r\n\r\n");
                }
                TlsCloseNotify(ssl);
            },
            3);
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.URL = QStringLiteral("https://station:apt-137@127.0.0.1:%1/a.txt").arg(first.Port());
        const GetResult r = RunGet(http);
        EXPECT_EQ(first.Requests().size(), 2) << "the relocation is not asked of the first server";
        const QList<QByteArray> seen = other.Requests();
        const bool answered = *c.otherSees != 0;
        EXPECT_EQ(seen.size(), answered ? 2 : 1);
        const QByteArray firstTry = seen.value(0);
        EXPECT_TRUE(firstTry.startsWith("GET /x.txt HTTP/1.0\r\n")) << firstTry.toStdString();
        EXPECT_FALSE(firstTry.contains("Authorization")) << "nothing is sent before it is asked for";
        if (answered) {
            EXPECT_TRUE(seen.value(1).contains(c.otherSees)) << seen.value(1).toStdString();
        }
        EXPECT_EQ(r.code, c.otherAsks && !answered ? 401 : 200) << r.text.toStdString();
        if (r.code == 200) {
            EXPECT_EQ(rec.LastBody(), "there");
        }
    }
}

// 1xx, 204 and 304 have no body whatever their header says; a length there
// is the document's that the reply stands for.
TEST_F(HttpsScripted, RepliesWithoutABodyEndAtTheirHeader)
{
    struct Case {
        const char* name;
        QByteArray reply;
        int code;
        QByteArray body;
    };
    const Case cases[] = {
        {"304 with the document's length", "HTTP/1.1 304 Not Modified\r\nContent-Length: 1234\r\n\r\n", 304, ""},
        {"204 with a length", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", 204, ""},
        {"304 said to be chunked", "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", 304, ""},
        {"103 with a length before the reply",
         "HTTP/1.1 103 Early Hints\r\nContent-Length: 10\r\nLink: </s.css>\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         200, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsPeer peer(cert.CertFile(), cert.KeyFile(), [&](SSL* ssl, int fd) {
            peer.ReadRequest(ssl);
            TlsWriteAll(ssl, c.reply);
            // Keeps the connection as a 1.1 server does, until the client goes.
            timeval wait{20, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char byte;
            SSL_read(ssl, &byte, 1);
        });
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.SetRequestVer("1.1");
        http.IdleTimeoutMs = 10000;
        http.URL = peer.Url("/doc.txt");
        const GetResult r = RunGet(http);
        EXPECT_EQ(r.code, c.code) << r.text.toStdString();
        EXPECT_FALSE(r.raised);
        EXPECT_EQ(rec.LastBody(), c.body);
        EXPECT_EQ(rec.events.count("doc begin"), c.body.isEmpty() ? 0 : 1);
        http.Close();
    }
}

}  // namespace
