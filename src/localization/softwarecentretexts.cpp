// The menu entry and the software-centre data in every language.
#include "localization/softwarecentretexts.h"

#include "localization/languagetexts.h"

#include <QRegularExpression>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
// Turns English template files into multilingual ones and lists the texts to be translated.
// metainfoTexts() and desktopEntryTexts() collect the English strings, while translateMetainfo()
// and translateDesktopEntry() copy a template line by line through rewriteLines() and add the
// translations found by translationOf(). Each pair shares one line pattern, so the texts listed
// are the ones later looked up. Codes keep the underscore here; only the XML output changes it to
// a hyphen.
constexpr std::array<std::pair<const char *, const char *>, 14> LanguageCodes {{
    {"German", "de"},
    {"French", "fr"},
    {"Spanish", "es"},
    {"Italian", "it"},
    {"PortugueseBrazil", "pt_BR"},
    {"Dutch", "nl"},
    {"Polish", "pl"},
    {"Turkish", "tr"},
    {"Russian", "ru"},
    {"Ukrainian", "uk"},
    {"Japanese", "ja"},
    {"ChineseSimplified", "zh_CN"},
    {"Korean", "ko"},
    {"Arabic", "ar"},
}};

// One element on one line: indentation, name, text.
const QRegularExpression &translatedElement()
{
    // The closing tag must repeat the opening one, and a tag with attributes doesn't match, so
    // lines already marked xml:lang are passed over.
    static const QRegularExpression element(u"^(\\s*)<(summary|caption|p|li)>(.*)</\\2>\\s*$"_s);
    return element;
}

QString xmlText(const QString &escaped)
{
    QString text = escaped;
    text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
    // "&amp;" must come last: "&amp;lt;" then yields the literal "&lt;", where decoding it first
    // would go on to "<".
    text.replace(u"&apos;"_s, u"'"_s).replace(u"&amp;"_s, u"&"_s);
    return text;
}

// The translation of `english` in `lines`, or empty where the file has none.
QString translationOf(const QString &english, const QStringList &lines)
{
    const QString found = lookupListText(english, lines);
    // A result equal to the English counts as missing unless the file holds the exact line
    // "{Puzzle}Puzzle", which marks a translation that is deliberately the same.
    return found == english && !lines.contains(u'{' + english + u'}' + english) ? QString() : found;
}

template <typename EachLine> QString rewriteLines(const QString &text, EachLine eachLine)
{
    QStringList out;
    const QStringList lines = splitTextLines(text);
    for (const QString &line : lines)
        eachLine(line, out);
    return out.join(u'\n') + u'\n';
}

const QRegularExpression &desktopTextLine()
{
    // "=" must follow the key directly, so a line such as "Comment[de]=" is not taken for English
    // text.
    static const QRegularExpression line(u"^(GenericName|Comment|Keywords)=(.*)$"_s);
    return line;
}
} // namespace

QString languageCodeOf(const QString &languageName)
{
    for (const auto &[name, code] : LanguageCodes)
        if (languageName == QLatin1String(name))
            return QLatin1String(code);
    return {};
}

QStringList metainfoTexts(const QString &xml)
{
    QStringList texts;
    bool inReleases = false;
    for (const QString &line : splitTextLines(xml)) {
        // Both tag checks run before the match, so the flag already covers the line being tested.
        if (line.contains(u"<releases>"_s))
            inReleases = true;
        if (line.contains(u"</releases>"_s))
            inReleases = false;
        if (const auto match = translatedElement().match(line); match.hasMatch() && !inReleases)
            texts.append(xmlText(match.captured(3)));
    }
    return texts;
}

QString translateMetainfo(const QString &xml, const QString &productName, const QList<TranslatedLanguage> &languages)
{
    bool inReleases = false;
    return rewriteLines(xml, [&](const QString &line, QStringList &out) {
        // The name goes into a copy; `line` keeps its "%1", because the language files are
        // searched by the template's wording.
        QString english = line;
        out.append(english.replace(u"%1"_s, productName.toHtmlEscaped()));
        if (line.contains(u"<releases>"_s))
            inReleases = true;
        if (line.contains(u"</releases>"_s))
            inReleases = false;
        const auto match = translatedElement().match(line);
        if (!match.hasMatch() || inReleases)
            return;
        const QString key = xmlText(match.captured(3));
        for (const TranslatedLanguage &language : languages) {
            const QString translation = translationOf(key, language.lines);
            if (translation.isEmpty())
                continue;
            // Copied because replace() edits in place: "pt_BR" becomes "pt-BR" for xml:lang. The
            // name is inserted before escaping, so it is escaped exactly once with the
            // translation.
            QString code = language.code;
            out.append(match.captured(1) + u'<' + match.captured(2) + u" xml:lang=\""_s + code.replace(u'_', u'-')
                + u"\">"_s + QString(translation).replace(u"%1"_s, productName).toHtmlEscaped() + u"</"_s
                + match.captured(2) + u'>');
        }
    });
}

QStringList desktopEntryTexts(const QString &entry)
{
    QStringList texts;
    for (const QString &line : splitTextLines(entry))
        if (const auto match = desktopTextLine().match(line); match.hasMatch())
            texts.append(match.captured(2));
    return texts;
}

QString translateDesktopEntry(const QString &entry, const QList<TranslatedLanguage> &languages)
{
    return rewriteLines(entry, [&](const QString &line, QStringList &out) {
        out.append(line);
        const auto match = desktopTextLine().match(line);
        if (!match.hasMatch())
            return;
        for (const TranslatedLanguage &language : languages) {
            // A value is one line; a line break in a translation would end it.
            const QString translation = translationOf(match.captured(2), language.lines).simplified();
            // A translation of nothing but whitespace is empty after simplified() and adds no
            // line.
            if (!translation.isEmpty())
                out.append(match.captured(1) + u'[' + language.code + u"]="_s + translation);
        }
    });
}
