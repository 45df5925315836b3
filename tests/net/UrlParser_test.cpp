// Splitting URLs, Posn and the %-encoders.
#include "net/UrlParser.h"
#include "support/EventLog.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
    const char* name;
    const char* url;
    const char* base;  // the path on entry
    const char* proto;
    const char* user;
    const char* pass;
    const char* host;
    const char* port;
    const char* path;
};

const UrlCase kUrlCases[] = {
    {"user part with a colon, port, query in the path", "http://ann:se:cret@example.org:8080/a/b?c=1", "",
     "http", "ann", "se:cret", "example.org", "8080", "/a/b?c=1"},
    {"scheme in capitals", "HTTP://Example.ORG/x", "", "http", "", "", "Example.ORG", "", "/x"},
    {"host followed by a query", "example.org?q=1", "", "", "", "", "example.org", "", "?q=1"},
    {"absolute path", "/docs/a.txt", "", "http", "", "", "", "", "/docs/a.txt"},
    {"two slashes and a host", "//example.org/x", "", "http", "", "", "", "", "/example.org/x"},
    {"parent folders", "../../x", "/a/b/c.html", "", "", "", "", "", "/x"},
    {"current folder", "./y", "/a/b/c.html", "", "", "", "", "", "/a/b/y"},
    {"current folder of a base without a folder", "./y", "c.html", "", "", "", "", "", "/y"},
    {"more parents than folders", "../../../x", "/a/b.html", "", "", "", "", "", "/x"},
    {"a second URL in the query", "example.org/p?u=http://other.org/", "", "http", "", "", "example.org", "",
     "/p?u=http://other.org/"},
    {"mailto", "mailto:station", "", "mailto", "", "", "station", "", ""},
    {"mailto with a user", "MAILTO:ann@example.org", "", "mailto", "ann", "", "example.org", "", ""},
    {"host alone", "http://example.org", "", "http", "", "", "example.org", "", ""},
    {"user without a password", "ftp://ann@example.org/f", "", "ftp", "ann", "", "example.org", "", "/f"},
    {"http: with a path right after", "http:/x/y", "", "http", "", "", "", "", "/x/y"},
    {"empty URL clears the parts", "", "/a/b", "", "", "", "", "", ""},
    {"port without a host", "http://:81/z", "", "http", "", "", "", "81", "/z"},
};

TEST(UrlParser, SplitsEveryKindOfUrl)
{
    for (const auto& c : kUrlCases) {
        QString proto = "x", user = "x", pass = "x", host = "x", port = "x", path = QString::fromLatin1(c.base);
        ParseURL(QString::fromLatin1(c.url), proto, user, pass, host, port, path);
        EXPECT_EQ(proto, c.proto) << c.name;
        EXPECT_EQ(user, c.user) << c.name;
        EXPECT_EQ(pass, c.pass) << c.name;
        EXPECT_EQ(host, c.host) << c.name;
        EXPECT_EQ(port, c.port) << c.name;
        EXPECT_EQ(path, c.path) << c.name;
    }
}

TEST(UrlParser, PosnCountsOverlappingMatchesAndReportsMissesBeyondTheText)
{
    struct Case { const char* sub; const char* text; int n; int expected; };
    const Case cases[] = {
        {"/", "a/b/c", 1, 2}, {"/", "a/b/c", 2, 4}, {"/", "a/b/c", -1, 4}, {"/", "a/b/c", 3, 6},
        {"/", "a/b/c", 5, 8}, {"/", "abc", -1, 0}, {"/", "a/b/c", 0, 0}, {"aa", "aaaa", 3, 3},
        {"x", "", 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Posn(c.sub, c.text, c.n), c.expected) << c.sub << " in " << c.text << " n=" << c.n;
}

// What a user is shown of a URL: everything but the password the request
// would send.
TEST(UrlParser, ShownUrlLeavesOutThePasswordOnly)
{
    struct Case { const char* name; const char* url; const char* shown; };
    const Case cases[] = {
        {"user and password", "https://ann:secret@example.org/k.txt", "https://ann@example.org/k.txt"},
        {"password with a colon and a port", "http://ann:se:cret@example.org:8080/a?b=1", "http://ann@example.org:8080/a?b=1"},
        {"password with an @", "http://ann:p@ss@example.org/", "http://ann@example.org/"},
        {"empty password", "http://ann:@example.org/", "http://ann@example.org/"},
        {"user alone", "ftp://ann@example.org/f", "ftp://ann@example.org/f"},
        {"no user", "http://example.org:81/x?u=a:b@c", "http://example.org:81/x?u=a:b@c"},
        {"without a scheme", "ann:secret@example.org/x", "ann@example.org/x"},
        {"host alone", "https://ann:secret@example.org", "https://ann@example.org"},
        {"not a URL", "weather.txt", "weather.txt"},
        {"password with a slash", "http://ann:se/cret@example.org:8080/a", "http://ann@example.org:8080/a"},
        {"password with a question mark", "https://ann:se?cr/et@example.org/a", "https://ann@example.org/a"},
        {"an @ in the query of a URL with a port", "http://example.org:81/x?u=a@b", "http://example.org:81/x?u=a@b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlWithoutPassword(QString::fromLatin1(c.url)), c.shown) << c.name;
}

TEST(UrlParser, EncodesAndDecodes)
{
    EXPECT_EQ(UrlEncode("a b/"), "a%20b%2F");
    EXPECT_EQ(UrlEncode("Az09-_.~"), "Az09%2D%5F%2E%7E");
    EXPECT_EQ(UrlEncode(QString::fromUtf8("°")), "%C2%B0") << "bytes of the UTF-8 text";

    struct Case { const char* in; QByteArray out; };
    const Case cases[] = {
        {"a+b%2Fc&d", "a b/c"},
        {"%41%4a%4A", "AJJ"},
        {"100%", "100%"},        // nothing after the "%": kept, nothing read beyond the end
        {"x%4", "x\x04"},        // one digit at the end: its value
        {"%zz", "%zz"},          // no digit: kept
        {"%C2%B0", "\xC2\xB0"},
        {"&rest", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlDecode(c.in).toUtf8(), c.out) << c.in;
}

TEST(UrlParser, HexHelpers)
{
    EXPECT_TRUE(IsDigit('0'));
    EXPECT_FALSE(IsDigit('a'));
    EXPECT_TRUE(IsXDigit('f'));
    EXPECT_TRUE(IsXDigit('F'));
    EXPECT_FALSE(IsXDigit('g'));
    EXPECT_EQ(XDigit('7'), 7);
    EXPECT_EQ(XDigit('a'), 10);
    EXPECT_EQ(XDigit('F'), 15);
    EXPECT_EQ(htoin("  1aZ", 5), 0x1a) << "blanks skipped, stops at the first other character";
    EXPECT_EQ(htoin("1a2b", 2), 0x1a) << "stops at the length";
    EXPECT_EQ(htoi2("ff"), 255);
    EXPECT_EQ(htoi2(" f"), 15);
}

}  // namespace
