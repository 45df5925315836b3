// The HTTP client against lighttpd, started by each test on 127.0.0.1 with
// its own configuration: conditional requests, error pages, redirects,
// kept connections and Basic authentication.
#include "net/HttpCli.h"
#include "peers/LighttpdServer.h"
#include "platform/Thread.h"
#include "support/EventLog.h"
#include "support/HttpRecorder.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace nettest;
using namespace peertest;

namespace {

const QByteArray kElements = "NOAA 15\n1 25338U 98030A   17122.50000000  .00000000  00000-0  00000-0 0  9990\n";
const QDateTime kModified(QDate(2017, 5, 2), QTime(10, 0, 0), Qt::UTC);

TEST(HttpLighttpd, ConditionalGetIsAnswered304WithoutDocumentEvents)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/kepler/weather.txt", kElements, kModified));
    THttpCli http;
    HttpRecorder rec;
    rec.Attach(http);
    http.URL = server.Url("/kepler/weather.txt");
    ASSERT_EQ(http.Get(), 200);
    EXPECT_EQ(rec.LastBody(), kElements);
    EXPECT_EQ(http.DocumentName, "weather.txt");
    const QString stamp = LastModified(http);
    EXPECT_EQ(stamp, "Tue, 02 May 2017 10:00:00 GMT");

    rec.events.clear();
    http.ModifiedSince = RFC1123_StrToDate(stamp);
    EXPECT_EQ(http.Get(), 304);
    EXPECT_EQ(rec.events, QStringList({"header end"})) << "no document for an unchanged file";
    EXPECT_EQ(rec.documents.size(), 1u);

    ASSERT_TRUE(server.Put("/kepler/weather.txt", kElements + "changed\n", kModified.addDays(1)));
    EXPECT_EQ(http.Get(), 200) << "a newer file is sent again";
    EXPECT_EQ(rec.LastBody(), kElements + "changed\n");
}

TEST(HttpLighttpd, NotFoundRaisesAfterTheErrorPageWasDelivered)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    THttpCli http;
    HttpRecorder rec;
    rec.Attach(http);
    http.URL = server.Url("/missing.txt");
    const GetResult r = RunGet(http);
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 404);
    EXPECT_EQ(r.text, "Not Found");
    EXPECT_EQ(rec.events, QStringList({"header end", "doc begin", "doc end"}));
    EXPECT_TRUE(rec.LastBody().contains("404")) << rec.LastBody().toStdString();
}

TEST(HttpLighttpd, RedirectsAreFollowedAndALoopEnds)
{
    LighttpdServer server;
    START_LIGHTTPD(server, {.redirects = {{"^/old/(.*)$", "/new/$1"}, {"^/loop$", "/loop"}}});
    ASSERT_TRUE(server.Put("/new/a.txt", "moved here"));
    THttpCli http;
    HttpRecorder rec;
    rec.Attach(http);
    http.URL = server.Url("/old/a.txt");
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(rec.LastBody(), "moved here");
    EXPECT_EQ(http.DocumentName, "a.txt");
    EXPECT_EQ(rec.events.count("location"), 1);

    rec.events.clear();
    http.URL = server.Url("/loop");
    const GetResult r = RunGet(http);
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 404);
    EXPECT_TRUE(r.text.startsWith("Too many relocations")) << r.text.toStdString();
    EXPECT_EQ(rec.events.count("location"), kHttpMaxRelocations);
}

TEST(HttpLighttpd, Http11KeepsOneConnectionForTwoRequests)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/a.txt", "first"));
    ASSERT_TRUE(server.Put("/b.txt", "second"));
    THttpCli http;
    HttpRecorder rec;
    rec.Attach(http);
    int connects = 0;
    http.OnSessionConnected = [&](THttpCli*) { ++connects; };
    http.SetRequestVer("1.1");
    http.URL = server.Url("/a.txt");
    EXPECT_EQ(http.Get(), 200);
    http.URL = server.Url("/b.txt");
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(rec.LastBody(), "second");
    EXPECT_EQ(connects, 1);

    THttpCli plain;
    int plainConnects = 0;
    plain.OnSessionConnected = [&](THttpCli*) { ++plainConnects; };
    plain.URL = server.Url("/a.txt");
    EXPECT_EQ(plain.Get(), 200);
    plain.URL = server.Url("/b.txt");
    EXPECT_EQ(plain.Get(), 200);
    EXPECT_EQ(plainConnects, 2) << "HTTP/1.0: the server closes after each reply";
}

TEST(HttpLighttpd, BasicCredentialsAreSentOnceAfterA401)
{
    LighttpdServer server;
    START_LIGHTTPD(server, {.protectedFolder = "/private/"});
    ASSERT_TRUE(server.Put("/private/status.html", "<table></table>"));
    THttpCli http;
    HttpRecorder rec;
    rec.Attach(http);
    QStringList authLines;
    http.OnCommand = [&](THttpCli*, QString& line) {
        if (line.startsWith("Authorization:"))
            authLines << line;
    };
    http.URL = server.Url("/private/status.html");
    http.Username = "station";
    http.Password = "apt-137";
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(rec.LastBody(), "<table></table>");
    EXPECT_EQ(authLines, QStringList({"Authorization: Basic c3RhdGlvbjphcHQtMTM3"}));
    EXPECT_EQ(http.AuthBasicState(), 2);

    THttpCli wrong;
    QStringList wrongAuth;
    wrong.OnCommand = [&](THttpCli*, QString& line) {
        if (line.startsWith("Authorization:"))
            wrongAuth << line;
    };
    wrong.URL = server.Url("/private/status.html");
    wrong.Username = "station";
    wrong.Password = "wrong";
    EXPECT_EQ(wrong.Get(), 401) << "a refused password is returned, not raised";
    EXPECT_EQ(wrongAuth.size(), 1) << "one retry only";

    THttpCli none;
    none.URL = server.Url("/private/status.html");
    EXPECT_EQ(none.Get(), 401);
}

// The same road on a worker thread, whose own queue the blocking call pumps.
class FetchThread : public TThread {
public:
    explicit FetchThread(QString url) : TThread(true), url_(std::move(url)) {}
    int code = 0;
    QByteArray body;

protected:
    void Execute() override
    {
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.URL = url_;
        code = RunGet(http).code;
        body = rec.LastBody();
    }

private:
    QString url_;
};

TEST(HttpLighttpd, WorksInsideAWorkerThread)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/feed.xml", "<rss/>"));
    FetchThread thread(server.Url("/feed.xml"));
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(thread.code, 200);
    EXPECT_EQ(thread.body, "<rss/>");
}

}  // namespace
