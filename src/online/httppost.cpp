// The form body and the reply's text; the request itself is in networkpost.cpp.
#include "online/httppost.h"

#include <QStringDecoder>

namespace {
// Turns text lines into a form-encoded request body, and a reply's bytes back into text.
// encodeFormBody splits a line at its first "=", escapes both halves with appendEncoded and joins
// the pairs with "&". decodeReplyBody follows the charset named in the content type and falls back
// to UTF-8.
void appendEncoded(QByteArray &out, QStringView text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        // A plain char may be negative above 127, and the shift below would then index outside
        // hex.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '*') {
            out.append(char(c));
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            // High half first: "é" is the bytes C3 A9 and becomes "%C3%A9".
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xf]);
        }
    }
}
} // namespace

QString decodeReplyBody(const QByteArray &body, const QString &contentType)
{
    // "text/plain; charset=ISO-8859-1" names its charset; quotes are allowed.
    QByteArray charset;
    const QList<QStringView> params = QStringView(contentType).split(QLatin1Char(';'));
    // Part 0 is the media type itself.
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QStringView p = params.at(i).trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            QStringView v = p.mid(8).trimmed();
            if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                v = v.mid(1, v.size() - 2);
            charset = v.toLatin1();
        }
    }
    if (!charset.isEmpty()) {
        // An unknown charset name gives an invalid decoder, and UTF-8 is used instead.
        QStringDecoder named(charset.constData());
        if (named.isValid())
            return named.decode(body);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8.decode(body);
}

QByteArray encodeFormBody(const QStringList &lines)
{
    QByteArray body;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            body.append('&');
        const QString &line = lines.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // "a=b=c" becomes "a=b%3Dc"; a line "a" without "=" becomes "a=".
        appendEncoded(body, eq < 0 ? QStringView(line) : QStringView(line).left(eq));
        body.append('=');
        if (eq >= 0)
            appendEncoded(body, QStringView(line).mid(eq + 1));
    }
    return body;
}
