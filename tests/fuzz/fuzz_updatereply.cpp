// Fuzz target: the update check's reply, from the bytes on the wire to what
// the check keeps. Input: the Content-Type value, a line feed, the body.
#include "fuzzsupport.h"

#include "online/httppost.h"
#include "online/requestfields.h"
#include "online/scrambledaddress.h"
#include "online/updatechecker.h"
#include "userdata/settingsstore.h"

#include <QUrl>

using fuzz::require;

namespace {
const QString HomeUrl = QStringLiteral("http://tambrix.example/");

// The tag's value on `line`, checked against the line it came from.
QString tagValue(const QString &line, const char *tag)
{
    const QString name = QLatin1String(tag);
    const QString value = extractTagValue(line, name);
    if (!value.isEmpty())
        require(
            line == QLatin1Char('<') + name + QLatin1Char('>') + value + QLatin1String("</") + name + QLatin1Char('>'),
            "a tag value is the text between the line's own tags", line);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt<QCoreApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const qsizetype cut = input.indexOf('\n');
    const QString contentType = cut < 0 ? QString() : QString::fromLatin1(input.left(cut));
    const QString reply = decodeReplyBody(cut < 0 ? input : input.mid(cut + 1), contentType);

    const QStringList lines = splitReplyLines(reply);
    qsizetype characters = 0;
    for (const QString &line : lines) {
        require(
            !line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), "a line holds no line end", line);
        characters += line.size();
    }
    require(characters <= reply.size() && (lines.isEmpty() || characters + lines.size() - 1 <= reply.size()),
        "lines are parts of the reply");

    const QString result = tagValue(lines.value(3), "result");
    const bool expectValid
        = !reply.startsWith(QLatin1String("ERROR")) && (result == QLatin1String("0") || result == QLatin1String("1"));
    require(isValidCheckReply(reply) == expectValid, "a reply is valid by its first word and line 4", reply);

    const QString version = tagValue(lines.value(0), "version");
    isNumericVersion(version);

    const QString url = tagValue(lines.value(1), "url");
    const QUrl link = downloadLinkTarget(url, HomeUrl);
    require(link == QUrl(HomeUrl)
            || ((link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https"))
                && !link.host().isEmpty()),
        "the notice's link is an http or https address or the home page", url);

    // The check keeps the address scrambled and reads it back at the next start.
    if (QStringView(url).isValidUtf16())
        require(unscrambleText(scrambleText(url)) == url, "the stored address reads back unchanged", url);
    return 0;
}
