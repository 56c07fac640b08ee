// The menu entry's and the software-centre data's texts in every language
// the game speaks, taken from the same language files as the windows' texts.
// The build writes both files from their English templates with these.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct TranslatedLanguage {
    QString code; // "de", "pt_BR": the code both file formats name a language by
    QStringList lines; // the language file's lines
};

// The code of a language by its file's name ("German" -> "de",
// "PortugueseBrazil" -> "pt_BR"); empty for a language this table lacks.
QString languageCodeOf(const QString &languageName);

// The English texts of the AppStream template that are translated: every
// <summary>, <caption>, and <p> or <li> outside <releases>, each written on
// a line of its own. "%1" stands for the product's name.
QStringList metainfoTexts(const QString &xml);
// The template with "%1" replaced by `productName` and, after each
// translated line, one line per language whose file translates it, marked
// xml:lang.
QString translateMetainfo(const QString &xml, const QString &productName, const QList<TranslatedLanguage> &languages);

// The English values of the desktop entry's GenericName, Comment and
// Keywords lines.
QStringList desktopEntryTexts(const QString &entry);
// The entry with a Key[code]= line after each of those for every language
// whose file translates its value.
QString translateDesktopEntry(const QString &entry, const QList<TranslatedLanguage> &languages);
