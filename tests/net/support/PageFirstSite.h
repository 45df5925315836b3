#pragma once
// Scripted sites on 127.0.0.1, over http or https, for the owners of the
// HTTP client. A PageFirstSite answers the first request for its document
// with a page that is not the document, as real servers do: nginx's 301
// with its HTML page and a length, a 302 to a relative address with a
// length, a 303 ended by the close, a 307 chunked, or a 401 page before the
// URL's credentials are sent. The document comes next, at 200. Each session
// answers one request and closes (over TLS with close_notify).
#include "support/LoopbackPeer.h"
#include "support/TestCertificate.h"

#include <QList>
#include <QString>
#include <memory>

namespace nettest {

class TlsPeer;

// The whole reply to one request (status line to the end of the body).
using SiteHandler = std::function<QByteArray(const QByteArray& request)>;

class ScriptedSite {
public:
    // Over TLS with the certificate when one is given, else plain http.
    explicit ScriptedSite(SiteHandler handler, const TestCertificate* tls = nullptr, int sessions = 8);
    ~ScriptedSite();
    ScriptedSite(const ScriptedSite&) = delete;
    ScriptedSite& operator=(const ScriptedSite&) = delete;

    // "http://127.0.0.1:<port>" or "https://...".
    QString Origin() const;
    // The request headers read so far, in order.
    QList<QByteArray> Requests() const;

private:
    void Serve(const QByteArray& request, const std::function<void(const QByteArray&)>& write);

    SiteHandler handler_;
    bool tls_ = false;
    std::unique_ptr<TcpPeer> tcp_;
    std::unique_ptr<TlsPeer> tlsPeer_;
    mutable std::mutex mutex_;
    QList<QByteArray> requests_;
};

enum class PageFirst { Moved301, Found302Relative, SeeOther303, Temporary307Chunked, Unauthorized401 };

struct PageFirstCase {
    const char* name;
    PageFirst kind;
};
// Every kind, for a table of cases.
inline constexpr PageFirstCase kPageFirstCases[] = {
    {"301 with nginx's page and a length", PageFirst::Moved301},
    {"302 to a relative address, with a length", PageFirst::Found302Relative},
    {"303 ended by the close", PageFirst::SeeOther303},
    {"307 chunked", PageFirst::Temporary307Chunked},
    {"401 with a page before the credentials are sent", PageFirst::Unauthorized401},
};

// The credentials the 401 kind wants, in the start URL's user part.
inline constexpr char kSiteUser[] = "reader";
inline constexpr char kSitePassword[] = "secret";

class PageFirstSite {
public:
    // The document is asked for as /start/<startName>; a relocation sends
    // the client to /start/moved/<documentName>, where documentReply is
    // the answer (for the 401 kind it answers /start/<startName> with the
    // credentials). Anything else is a 404.
    PageFirstSite(PageFirst kind, QByteArray documentReply, const QString& startName, const QString& documentName,
                  const TestCertificate* tls = nullptr);

    // The address to fetch (with the credentials for the 401 kind).
    QString StartUrl() const;
    QString Origin() const { return site_->Origin(); }
    QList<QByteArray> Requests() const { return site_->Requests(); }
    // The pages the site sent before the document.
    int PagesSent() const { return pagesSent_; }

private:
    QByteArray Answer(const QByteArray& request);

    PageFirst kind_;
    QByteArray documentReply_;
    QString startPath_, documentPath_;
    std::atomic<int> pagesSent_{0};
    std::unique_ptr<ScriptedSite> site_;
};

// A 200 reply with its length, content type and Last-Modified.
QByteArray DocumentReply(const QByteArray& body, const QByteArray& contentType,
                         const QByteArray& lastModified = "Thu, 10 Dec 2020 10:10:10 GMT");

}  // namespace nettest
