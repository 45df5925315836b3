#include "support/PageFirstSite.h"

#include "support/TlsPeer.h"

#include <openssl/ssl.h>

namespace nettest {
namespace {

// nginx's page for a status, byte for byte but the status.
QByteArray NginxPage(const QByteArray& status)
{
    return "<html>\r\n<head><title>" + status + "</title></head>\r\n<body>\r\n<center><h1>" + status +
           "</h1></center>\r\n<hr><center>nginx/1.24.0</center>\r\n</body>\r\n</html>\r\n";
}

QByteArray ApacheUnauthorizedPage()
{
    return "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html><head>\n<title>401 Unauthorized</title>\n"
           "</head><body>\n<h1>Unauthorized</h1>\n<p>This server could not verify that you\nare authorized to access "
           "the document\nrequested.</p>\n</body></html>\n";
}

QByteArray Chunked(const QByteArray& body)
{
    QByteArray out;
    for (int at = 0; at < body.size(); at += 64) {
        const QByteArray part = body.mid(at, 64);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

QByteArray RequestPath(const QByteArray& request)
{
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    return words.value(1);
}

}  // namespace

ScriptedSite::ScriptedSite(SiteHandler handler, const TestCertificate* tls, int sessions)
    : handler_(std::move(handler)), tls_(tls != nullptr)
{
    if (tls) {
        tlsPeer_ = std::make_unique<TlsPeer>(
            tls->CertFile(), tls->KeyFile(),
            [this](SSL* ssl, int) {
                Serve(TlsReadUntil(ssl, "\r\n\r\n"), [ssl](const QByteArray& reply) { TlsWriteAll(ssl, reply); });
                TlsCloseNotify(ssl);
            },
            sessions);
    } else {
        tcp_ = std::make_unique<TcpPeer>(
            [this](int fd) { Serve(ReadUntil(fd, "\r\n\r\n"), [fd](const QByteArray& reply) { WriteAll(fd, reply); }); },
            sessions);
    }
}

ScriptedSite::~ScriptedSite() = default;

void ScriptedSite::Serve(const QByteArray& request, const std::function<void(const QByteArray&)>& write)
{
    if (!request.endsWith("\r\n\r\n"))
        return;  // the client went without asking
    {
        std::lock_guard lock(mutex_);
        requests_ << request;
    }
    write(handler_(request));
}

QString ScriptedSite::Origin() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(tls_ ? tlsPeer_->Port() : tcp_->Port());
}

QList<QByteArray> ScriptedSite::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

PageFirstSite::PageFirstSite(PageFirst kind, QByteArray documentReply, const QString& startName,
                             const QString& documentName, const TestCertificate* tls)
    : kind_(kind), documentReply_(std::move(documentReply)), startPath_("/start/" + startName),
      documentPath_("/start/moved/" + documentName)
{
    site_ = std::make_unique<ScriptedSite>([this](const QByteArray& request) { return Answer(request); }, tls);
}

QString PageFirstSite::StartUrl() const
{
    QString url = Origin() + startPath_;
    if (kind_ == PageFirst::Unauthorized401)
        url.replace("://", QStringLiteral("://%1:%2@").arg(kSiteUser, kSitePassword));
    return url;
}

QByteArray PageFirstSite::Answer(const QByteArray& request)
{
    const QByteArray path = RequestPath(request);
    const QByteArray credentials =
        "Authorization: Basic " + (QByteArray(kSiteUser) + ':' + kSitePassword).toBase64() + "\r\n";
    if (kind_ == PageFirst::Unauthorized401 && path == startPath_.toLatin1()) {
        if (request.contains(credentials))
            return documentReply_;
        ++pagesSent_;
        const QByteArray page = ApacheUnauthorizedPage();
        return "HTTP/1.1 401 Unauthorized\r\nServer: Apache\r\nWWW-Authenticate: Basic realm=\"feeds\"\r\n"
               "Content-Length: " + QByteArray::number(page.size()) +
               "\r\nConnection: close\r\nContent-Type: text/html; charset=iso-8859-1\r\n\r\n" + page;
    }
    if (kind_ != PageFirst::Unauthorized401 && path == documentPath_.toLatin1())
        return documentReply_;
    if (path != startPath_.toLatin1())
        return "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";

    ++pagesSent_;
    const QByteArray absolute = (Origin() + documentPath_).toLatin1();
    switch (kind_) {
    case PageFirst::Moved301: {
        const QByteArray page = NginxPage("301 Moved Permanently");
        return "HTTP/1.1 301 Moved Permanently\r\nServer: nginx/1.24.0\r\nContent-Type: text/html\r\n"
               "Content-Length: " + QByteArray::number(page.size()) + "\r\nConnection: close\r\nLocation: " + absolute +
               "\r\n\r\n" + page;
    }
    case PageFirst::Found302Relative: {
        const QByteArray page = NginxPage("302 Found");
        return "HTTP/1.1 302 Found\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size()) +
               "\r\nLocation: moved/" + documentPath_.mid(documentPath_.lastIndexOf('/') + 1).toLatin1() + "\r\n\r\n" +
               page;
    }
    case PageFirst::SeeOther303:
        return "HTTP/1.0 303 See Other\r\nContent-Type: text/html\r\nLocation: " + documentPath_.toLatin1() +
               "\r\n\r\n" + NginxPage("303 See Other");
    case PageFirst::Temporary307Chunked:
        return "HTTP/1.1 307 Temporary Redirect\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n"
               "Location: " + absolute + "\r\n\r\n" + Chunked(NginxPage("307 Temporary Redirect"));
    case PageFirst::Unauthorized401:
        break;
    }
    return {};
}

QByteArray DocumentReply(const QByteArray& body, const QByteArray& contentType, const QByteArray& lastModified)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: " + contentType + "\r\nLast-Modified: " + lastModified +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

}  // namespace nettest
