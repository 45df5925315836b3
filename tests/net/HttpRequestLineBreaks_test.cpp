// A line break inside the request line or a header line would end that line
// early and send the rest to the server as a line of its own (a header, or a
// second request): such a request is never sent, wherever the break came
// from. The reply reader splits lines at LF only, so a relocation can carry a
// lone CR; the user's URL and the owner's header values can carry either.
#include "net/HttpCli.h"
#include "support/HttpRecorder.h"
#include "support/LoopbackPeer.h"
#include "support/PageFirstSite.h"

#include <gtest/gtest.h>

using namespace nettest;

namespace {

TEST(HttpRequestLineBreaks, ARequestWithALineBreakInsideIsNeverSent)
{
    struct Case {
        const char* name;
        QByteArray location;  // the relocation /x/y answers with; "" when none
        const char* path;     // of the user's URL
        const char* agent;
        int requestsSent;     // that reach the server
        const char* shown;    // the line the failure text quotes
    };
    const Case cases[] = {
        {"CR in a relocation's absolute path", "/a\rX-Injected: 1", "/x/y", "", 1,
         "GET /a<CR>X-Injected: 1 HTTP/1.0"},
        {"CR in a relative relocation", "b\rX-Injected: 1", "/x/y", "", 1, "GET /x/b<CR>X-Injected: 1 HTTP/1.0"},
        {"CR in a relocation to a full URL", "{origin}/c\rX-Injected: 1", "/x/y", "", 1,
         "GET /c<CR>X-Injected: 1 HTTP/1.0"},
        {"CR in the user's URL", "", "/d\rX-Injected: 1", "", 0, "GET /d<CR>X-Injected: 1 HTTP/1.0"},
        {"LF in the user's URL", "", "/e\nX-Injected: 1", "", 0, "GET /e<LF>X-Injected: 1 HTTP/1.0"},
        {"CR LF in a header value the owner set", "", "/f", "Orvanta\r\nX-Injected: 1", 0,
         "User-Agent: Orvanta<CR><LF>X-Injected: 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray location;
        ScriptedSite site([&](const QByteArray& request) -> QByteArray {
            if (request.startsWith("GET /x/y ") && !location.isEmpty())
                return "HTTP/1.0 302 Found\r\nLocation: " + location + "\r\nContent-Length: 5\r\n\r\nmoved";
            return DocumentReply("new", "text/plain");
        });
        location = QByteArray(c.location).replace("{origin}", site.Origin().toLatin1());
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.URL = site.Origin() + QString::fromLatin1(c.path);
        if (*c.agent)
            http.Agent = QString::fromLatin1(c.agent);
        const GetResult r = RunGet(http);
        EXPECT_TRUE(r.raised);
        EXPECT_EQ(r.code, 404);
        EXPECT_EQ(r.text.toStdString(),
                  "Request to 127.0.0.1 not sent, a line break (CR or LF) in it would end it early: " +
                      std::string(c.shown));
        EXPECT_EQ(site.Requests().size(), c.requestsSent);
        for (const QByteArray& request : site.Requests())
            EXPECT_FALSE(request.contains("X-Injected")) << request.toStdString();
        EXPECT_TRUE(PumpUntil([&] { return rec.requestsDone == 1; })) << "the request ends as any other";
        EXPECT_EQ(http.HttpState(), httpReady);
    }
}

}  // namespace
