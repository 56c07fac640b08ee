// The request itself, on QNetworkAccessManager, one manager per call. Built
// into the network module the game loads when it first talks to the server,
// and linked straight into the tests and benchmarks.
#include "online/httppost.h"

#include "common/appidentity.h"
#include "common/errors.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <memory>

namespace {
bool isTransportError(QNetworkReply::NetworkError e)
{
    // Connection, TLS and proxy failures; codes from 200 on describe an HTTP
    // status that did arrive.
    return e > QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied;
}
} // namespace

QString httpPostForm(const QString &url, const QStringList &lines, int timeoutMs)
{
    const bool secure = url.startsWith(QLatin1String("https://"), Qt::CaseSensitive);

    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest request {QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 only: "Connection: close" means nothing to HTTP/2.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(ApplicationTitle));
    if (secure) {
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        request.setRawHeader("Connection", "close");
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    }
    std::unique_ptr<QNetworkReply> reply(manager.post(request, encodeFormBody(lines)));
    // Bounded buffering inside Qt; we drain it as it fills.
    reply->setReadBufferSize(64 * 1024);

    QByteArray body;
    bool tooLarge = false;
    const auto refuse = [&] {
        tooLarge = true;
        body.clear();
        reply->abort();
    };
    const auto drain = [&] {
        if (tooLarge || !reply->isOpen())
            return;
        body.append(reply->read(MaxReplyBytes + 1 - body.size()));
        if (body.size() > MaxReplyBytes)
            refuse();
    };

    QEventLoop loop;
    // What the handlers below throw is kept, ends the wait and is thrown
    // again from here, so nothing unwinds through Qt's frames.
    std::exception_ptr failure;
    const auto catching = [&](auto handler) {
        return [&, handler] {
            try {
                handler();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
                loop.quit();
            }
        };
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, catching([&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > MaxReplyBytes)
            refuse();
    }));
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, catching(drain));
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // One deadline for the whole exchange. Qt's transfer time-out restarts
    // with every byte, so a reply that trickles in would never end.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
        loop.quit();
    });
    if (timeoutMs > 0)
        deadline.start(timeoutMs);
    // Keep the user's clicks out should a window ever wait here.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    if (failure)
        std::rethrow_exception(failure);
    if (timedOut)
        throw HttpError(QStringLiteral("No complete answer within %1 ms").arg(timeoutMs).toStdString());
    if (!reply->isFinished()) {
        // The thread was told to quit: nothing more is waited for.
        reply->abort();
        throw HttpError("The request was cancelled");
    }
    drain();

    if (tooLarge)
        throw HttpError(QStringLiteral("The reply is larger than %1 bytes").arg(MaxReplyBytes).toStdString());

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(error) || !status.isValid())
        throw HttpError(reply->errorString().toStdString());

    const int code = status.toInt();
    // Qt's plain-HTTP client can report a reply cut short by a reset as
    // complete; a body shorter than announced is a dropped connection.
    // (204 and 304 announce no body of their own whatever their length says.)
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (code != 204 && code != 304 && announced.isValid() && body.size() < announced.toLongLong())
        throw HttpError(QStringLiteral("Connection closed after %1 of %2 bytes")
                            .arg(body.size())
                            .arg(announced.toLongLong())
                            .toStdString());

    if (!secure && (code < 200 || code > 299)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw HttpError(QStringLiteral("HTTP/1.1 %1 %2").arg(code).arg(reason).trimmed().toStdString(), code);
    }
    return decodeReplyBody(body, reply->header(QNetworkRequest::ContentTypeHeader).toString());
}
