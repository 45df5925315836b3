#pragma once
// How an owner of THttpCli reads the end of a request: by its status code
// alone. The reason phrase is optional ("HTTP/1.0 404", "HTTP/1.1 500 "), so
// an empty ResponseText says nothing about success; it only changes the
// words a user reads.
#include <QString>

class THttpCli;

// The request just ended with 304 to a conditional request (ModifiedSince
// set): the copy the owner has is current. A 304 to a request that asked for
// no such thing brings nothing and is a failure like any other status.
bool HttpNotModified(const THttpCli& Http);

// Why the request just ended failed, for the user: Failure (the message of
// the exception a blocking request raised) when it has one, else the
// server's reason phrase, else "The server answered with status N.".
QString HttpFailureReason(const THttpCli& Http, const QString& Failure = QString());
