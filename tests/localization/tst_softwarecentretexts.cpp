// The menu entry and the software-centre data written in every language.
#include "localization/softwarecentretexts.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Feeds small literal inputs to the functions that pull English texts out of metainfo XML and
// desktop entries and to those that write the translations back in. Each test first pins the
// extracted texts, then compares the whole translated output, so a changed order, indent or line
// break fails too. Both tests share one table of languages.
class TestSoftwareCentreTexts : public QObject {
    Q_OBJECT
private slots:
    void metainfoGetsEachTranslatedLine();
    void desktopEntryGetsEachTranslatedLine();
};

namespace {
// Each entry holds the English text in braces, then its translation. Brazilian Portuguese has only
// the summary, so the tests also cover a language with gaps.
const QList<TranslatedLanguage> Languages {
    {u"de"_s,
        {u"{Summary & more}Zusammenfassung & mehr"_s, u"{%1 is a game.}%1 ist ein Spiel."_s, u"{Puzzle}Puzzle"_s,
            u"{Release}Ausgabe"_s, u"{Picture;tiles;}Bild;Teile;"_s}},
    {u"pt_BR"_s, {u"{Summary & more}Resumo & mais"_s}},
};
} // namespace

void TestSoftwareCentreTexts::metainfoGetsEachTranslatedLine()
{
    // "Release" has a German entry but stands outside the description, so it must be neither
    // extracted nor translated.
    const QString xml = u"<component>\n"
                        "  <summary>Summary &amp; more</summary>\n"
                        "  <description>\n"
                        "    <p>%1 is a game.</p>\n"
                        "    <p>Untranslated.</p>\n"
                        "  </description>\n"
                        "  <releases>\n"
                        "    <p>Release</p>\n"
                        "  </releases>\n"
                        "</component>\n"_s;
    // Texts come out unescaped, "&amp;" as "&", to match the table's keys.
    QCOMPARE(metainfoTexts(xml), (QStringList {u"Summary & more"_s, u"%1 is a game."_s, u"Untranslated."_s}));
    const QString expected = u"<component>\n"
                             "  <summary>Summary &amp; more</summary>\n"
                             "  <summary xml:lang=\"de\">Zusammenfassung &amp; mehr</summary>\n"
                             "  <summary xml:lang=\"pt-BR\">Resumo &amp; mais</summary>\n"
                             "  <description>\n"
                             "    <p>T&lt;1&gt; is a game.</p>\n"
                             "    <p xml:lang=\"de\">T&lt;1&gt; ist ein Spiel.</p>\n"
                             "    <p>Untranslated.</p>\n"
                             "  </description>\n"
                             "  <releases>\n"
                             "    <p>Release</p>\n"
                             "  </releases>\n"
                             "</component>\n"_s;
    // The lookup needs "%1" still in place; the name goes in escaped, so "T<1>" becomes
    // "T&lt;1&gt;". The code pt_BR is written pt-BR in xml:lang.
    QCOMPARE(translateMetainfo(xml, u"T<1>"_s, Languages), expected);
}

void TestSoftwareCentreTexts::desktopEntryGetsEachTranslatedLine()
{
    const QString entry = u"[Desktop Entry]\nName=Tilvaro\nGenericName=Puzzle\nKeywords=Picture;tiles;\n"_s;
    // Name is left out, and the keyword list stays one text, with its final semicolon.
    QCOMPARE(desktopEntryTexts(entry), (QStringList {u"Puzzle"_s, u"Picture;tiles;"_s}));
    // A translation the same as the English text is a translation all the same.
    QCOMPARE(translateDesktopEntry(entry, Languages),
        u"[Desktop Entry]\nName=Tilvaro\nGenericName=Puzzle\nGenericName[de]=Puzzle\nKeywords=Picture;tiles;\n"
        "Keywords[de]=Bild;Teile;\n"_s);
}

QTEST_GUILESS_MAIN(TestSoftwareCentreTexts)
#include "tst_softwarecentretexts.moc"
