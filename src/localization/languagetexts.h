// The text lookup every text the player sees passes through (the windows,
// the board's texts, error messages), and the reader of language files
// ("{English}translation" lines).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the program knows about its languages. Set once at start, before any
// other thread runs, and read-only afterwards (tests set their own), so any
// thread may look texts up. At start the program activates the stored or the
// desktop's preferred language (startInPreferredLanguage(), in startup/).
struct LanguageCatalog {
    QString activeLanguage; // empty: no language is active, every lookup answers in English
    QStringList texts; // lines of the active language file, in file order
    QStringList files; // "<language>.lang.txt" of every installed language
    QString currentLanguageName; // running language, file name without ".lang.txt"
    QString folder; // folder of the language files, no trailing '/'
};

const LanguageCatalog &languageCatalog();
void setLanguageCatalog(const LanguageCatalog &catalog);

// The active language's text for `english`, or `english` itself when no
// language is active, the key is missing or its translation is empty.
// Reads only languageCatalog().
QString translateText(const QString &english);

// The text after "{key}" on the first line of `lines` that begins with it;
// an empty translation is returned as empty, a missing key as the key itself.
QString lookupListText(const QString &key, const QStringList &lines);

// Splits text into lines at CR LF, LF or CR. A line end after the last line
// does not start another line; nothing is trimmed.
QStringList splitTextLines(QStringView text);

// The lines of a language file's bytes: UTF-8 with an optional byte-order
// mark, which is skipped. Invalid UTF-8 becomes U+FFFD; never fails.
QStringList parseLanguageFile(const QByteArray &bytes);

// Reads and parses a language file; throws OsError when it cannot be read.
QStringList readLanguageFile(const QString &path);
