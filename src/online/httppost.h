// The one way the program talks to the maker's web server: a blocking HTML
// form POST that returns the reply's body or throws.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Largest reply body accepted; anything longer is an error, never buffered.
inline constexpr qint64 MaxReplyBytes = 1024 * 1024;

// Posts `lines` ("name=value", in order) as a form to `url` and returns the
// reply body, decoded by the charset the reply names (UTF-8 when none).
// A URL starting with exactly "https://" (case-sensitive) takes the secure
// path: it sends "Connection: close" and returns the body of any reply,
// error statuses included. Every other URL takes the plain path, which
// throws on any status outside 2xx. Redirects are never followed.
// `timeoutMs` bounds the whole request, from connecting to the reply's last
// byte (0 or less: no bound): a server that trickles its reply is given up
// on as one that never answers.
// Throws HttpError carrying the client's message on every failure.
// Blocks the calling thread, which needs no running event loop; calls on
// different threads share nothing. A QThread::quit() of the calling thread
// (from any thread) cancels the wait at once and throws; once a thread has
// been told to quit, its later calls throw straight away.
QString httpPostForm(const QString &url, const QStringList &lines, int timeoutMs);

// The form body: each line split at its first "=" (a line without one is a
// name with an empty value), both halves percent-encoded from UTF-8 with
// spaces as "+", pairs joined by "&" in list order.
QByteArray encodeFormBody(const QStringList &lines);

// The reply body's text by the charset that `contentType` (the Content-Type
// header's value) names, quotes allowed: "text/plain; charset=ISO-8859-1".
// UTF-8 when it names none or one unknown here. Never fails: bytes the
// charset cannot read become replacement characters.
QString decodeReplyBody(const QByteArray &body, const QString &contentType);
