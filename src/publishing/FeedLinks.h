#pragma once
// What the feed reader does with addresses that come from feeds: which
// links it may hand to the desktop, which extension a cached picture keeps,
// and which spans of a line of feed text are web addresses. A feed is
// someone else's text, so none of these trusts it.
#include <QList>
#include <QString>

// Only web and FTP addresses with a host open: file:, javascript:, a bare
// path or anything else is refused.
bool IsOpenableFeedLink(const QString& link);

// The extension a channel picture is cached with (the picture loader goes
// by it): that of the URL's path, with its dot, when it is one to four
// letters or digits, else none. Nothing else of the URL or of what the
// server calls the document becomes part of a file name.
QString FeedPictureExtension(const QString& url);

// A web address inside a line of text: its first character and length.
struct TTextSpan {
    int Start = 0;
    int Length = 0;
};
// The addresses in a line, in order (scheme-prefixed only; a trailing
// full stop, comma or closing bracket is not part of one).
QList<TTextSpan> FindWebAddresses(const QString& text);
