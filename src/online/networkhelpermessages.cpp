// The messages between the game and its network helper.
#include "online/networkhelper.h"

#include <QDataStream>
#include <QIODevice>

namespace {
// Names the encoding: a helper of another build refuses the request rather
// than reading it the wrong way.
constexpr quint32 RequestTag = 0x54564e31; // "TVN1"
constexpr quint32 AnswerTag = 0x54564e41; // "TVNA"
constexpr auto StreamVersion = QDataStream::Qt_6_4;

// A reader that ends where the bytes end, so a message cut short or with
// anything after it counts as no message.
template <typename Read> bool readWhole(const QByteArray &bytes, quint32 tag, Read read)
{
    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    quint32 found = 0;
    in >> found;
    if (in.status() != QDataStream::Ok || found != tag)
        return false;
    read(in);
    return in.status() == QDataStream::Ok && in.atEnd();
}
} // namespace

QByteArray encodeHelperRequest(const HelperRequest &request)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << RequestTag << request.url << request.lines << qint32(request.timeoutMs);
    return bytes;
}

std::optional<HelperRequest> decodeHelperRequest(const QByteArray &bytes)
{
    HelperRequest request;
    qint32 timeoutMs = 0;
    if (!readWhole(bytes, RequestTag, [&](QDataStream &in) { in >> request.url >> request.lines >> timeoutMs; }))
        return std::nullopt;
    request.timeoutMs = timeoutMs;
    return request;
}

QByteArray encodeHelperAnswer(const HelperAnswer &answer)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << AnswerTag << answer.ok << answer.text << qint32(answer.status);
    return bytes;
}

std::optional<HelperAnswer> decodeHelperAnswer(const QByteArray &bytes)
{
    HelperAnswer answer;
    qint32 status = 0;
    if (!readWhole(bytes, AnswerTag, [&](QDataStream &in) { in >> answer.ok >> answer.text >> status; }))
        return std::nullopt;
    answer.status = status;
    return answer;
}
