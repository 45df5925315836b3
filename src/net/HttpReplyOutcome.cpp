/*
 * Reads a finished request by status code: whether a 304 means the owner's copy is current, and
 * what words explain a failure.
 */
#include "net/HttpReplyOutcome.h"

#include "net/HttpCli.h"

bool HttpNotModified(const THttpCli& Http)
{
    return Http.ResponseCode == 304 && Http.ModifiedSince != 0;
}

QString HttpFailureReason(const THttpCli& Http, const QString& Failure)
{
    // Trimmed first, so a message of only whitespace falls through to the next source.
    if (!Failure.trimmed().isEmpty())
        return Failure.trimmed();
    if (!Http.ResponseText.trimmed().isEmpty())
        return Http.ResponseText.trimmed();
    return QString("The server answered with status %1.").arg(Http.ResponseCode);
}
