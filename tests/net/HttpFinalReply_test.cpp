// Which reply ends a request: a relocation's page and a 401's page come
// through the document events like the document, and FinalReply tells the
// owner which of them is the one that decides. Scripted sites over http and
// https send the pages real servers send.
#include "net/HttpCli.h"
#include "support/HttpRecorder.h"
#include "support/SchemeTest.h"
#include "support/PageFirstSite.h"

#include <gtest/gtest.h>

using namespace nettest;

namespace {

// The body the second reply serves, compared byte for byte with the last document the recorder
// saw.
const QByteArray kDocument = "NOAA 19\n1 33591U 09005A   24122.50000000  .00000000  00000-0  00000-0 0  9993\n";

// The bool parameter picks the scheme: true runs every test over https, false over http.
class HttpFinalReply : public nettest::SchemeTest {};

TEST_P(HttpFinalReply, OnlyTheReplyThatEndsTheRequestIsFinal)
{
    for (const PageFirstCase& c : kPageFirstCases) {
        SCOPED_TRACE(c.name);
        // The site answers the start path with a page of the given kind (a relocation or a 401)
        // and serves the document under the second path.
        PageFirstSite site(c.kind, DocumentReply(kDocument, "text/plain"), "start.txt", "weather.txt", Tls());
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        QList<bool> finalAtHeaderEnd;
        // Recorded at each header end, so there is one entry per reply: false for the page, true
        // for the reply that carries the document.
        http.OnHeaderEnd = [&](THttpCli* h) { finalAtHeaderEnd << h->FinalReply(); };
        http.URL = site.StartUrl();
        const GetResult r = RunGet(http);
        EXPECT_EQ(r.code, 200) << r.text.toStdString();
        // Exactly one page goes out before the document, which is why each recorded list has two
        // entries.
        EXPECT_EQ(site.PagesSent(), 1);
        ASSERT_EQ(rec.documents.size(), 2u) << "the page and the document both come as documents";
        EXPECT_TRUE(rec.documents[0]->Bytes().contains("<html>") || rec.documents[0]->Bytes().contains("<HTML"));
        EXPECT_EQ(rec.LastBody(), kDocument);
        EXPECT_EQ(rec.finalAtDocBegin, QList<bool>({false, true}));
        EXPECT_EQ(rec.finalAtDocEnd, QList<bool>({false, true}));
        EXPECT_EQ(finalAtHeaderEnd, QList<bool>({false, true}));
        EXPECT_EQ(rec.statusAtDocEnd.back(), 200);
        // After a 401 the same URL is asked again, so the name stays start.txt; after a relocation
        // it is the target's name.
        EXPECT_EQ(http.DocumentName, c.kind == PageFirst::Unauthorized401 ? "start.txt" : "weather.txt");
    }
}

// A reply that is not followed by another is final, whatever its status.
TEST_P(HttpFinalReply, RefusedCredentialsAndUnfollowedRelocationsAreFinal)
{
    struct Case {
        const char* name;
        PageFirst kind;
        bool wrongPassword, followRelocation, noBasicAuth;
        int code;
    };
    const Case cases[] = {
        {"credentials refused", PageFirst::Unauthorized401, true, true, false, 401},
        {"Basic authentication switched off", PageFirst::Unauthorized401, false, true, true, 401},
        {"relocations not followed", PageFirst::Moved301, false, false, false, 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageFirstSite site(c.kind, DocumentReply(kDocument, "text/plain"), "start.txt", "weather.txt", Tls());
        THttpCli http;
        HttpRecorder rec;
        rec.Attach(http);
        http.FollowRelocation = c.followRelocation;
        // With httpoNoBasicAuth no Basic credentials are sent, so the 401 is the last reply.
        http.Options = c.noBasicAuth ? THttpCliOptions{httpoNoBasicAuth} : THttpCliOptions{0};
        // Swapping the password in the URL's user info makes the site refuse the credentials.
        http.URL = c.wrongPassword ? site.StartUrl().replace(":secret@", ":wrong@") : site.StartUrl();
        const GetResult r = RunGet(http);
        EXPECT_EQ(r.code, c.code) << r.text.toStdString();
        // The lists are checked as non-empty first, so back() is never called on an empty list.
        ASSERT_FALSE(rec.finalAtDocEnd.isEmpty());
        EXPECT_EQ(rec.finalAtDocBegin.back(), true);
        EXPECT_EQ(rec.finalAtDocEnd.back(), true);
        EXPECT_EQ(rec.statusAtDocEnd.back(), c.code);
        // The final reply is the error or relocation page itself, so its HTML is the last body
        // recorded.
        EXPECT_TRUE(rec.LastBody().contains("<html>") || rec.LastBody().contains("<HTML")) << "the page is the answer";
    }
}

// The name generator gives the instances readable suffixes, https or http, in place of 1 and 0.
INSTANTIATE_TEST_SUITE_P(Schemes, HttpFinalReply, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "https" : "http"; });

}  // namespace
