/*
 * Checks and extracts addresses from feed text with QUrl and QRegularExpression. The three
 * functions are independent and share no state beyond their static compiled patterns.
 */
#include "publishing/FeedLinks.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr int kLongestPictureExtension = 4;

}  // namespace

bool IsOpenableFeedLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "ftp";
}

QString FeedPictureExtension(const QString& url)
{
    const QString path = QUrl(url).path();
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    // The dot is looked for in the last path segment only, so a dot in a folder name is ignored:
    // "/a.b/pic" gives no extension.
    const int dot = static_cast<int>(name.lastIndexOf('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    static const QRegularExpression shortAlphanumeric(QString("^[A-Za-z0-9]{1,%1}$").arg(kLongestPictureExtension));
    return shortAlphanumeric.match(extension).hasMatch() ? "." + extension : QString();
}

QList<TTextSpan> FindWebAddresses(const QString& text)
{
    // The schemes a reader expects to see as links; whether one may be
    // opened is decided when it is clicked.
    static const QRegularExpression address(
        R"((?<![A-Za-z0-9])(?:https?://|ftp://|file:|mailto:|news:)[^\s<>"]+)",
        QRegularExpression::CaseInsensitiveOption);
    QList<TTextSpan> spans;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        int length = static_cast<int>(match.capturedLength());
        const int start = static_cast<int>(match.capturedStart());
        while (length > 0 && QString(".,;:!?)]'").contains(text.at(start + length - 1)))
            --length;
        if (length > 0)
            spans.append({start, length});
    }
    return spans;
}
