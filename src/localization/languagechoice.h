// What the language window computes without widgets: the flag of a listed
// language, the list itself, the translator credit, and the script that
// restarts the program in the chosen language.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The language that is always installed; its credit is the maker's.
inline constexpr const char *BuiltInLanguage = "English";
inline constexpr const char *BuiltInCredit = "Tambrix";
// The key of a language file's credit line: translators' names, comma-separated.
inline constexpr const char *CreditKey = "INFO:Translated By";
inline constexpr const char *LanguageFileSuffix = ".lang.txt";

// The flag pictures, in list order: flagIndex() picks one, flagPicturePath()
// names its resource. Index 0 is the neutral flag.
inline constexpr int FlagCount = 29;
// The index of the flag drawn beside a listed language: an exact,
// case-sensitive match of the name, else 0 (the empty name included).
int flagIndex(const QString &item);
// The name a listed language goes by in itself ("Deutsch" for "German"),
// as the list shows it; an item the program has no name for shows as is.
QString languageOwnName(const QString &item);
// ":/flags/<name>.png" for 0 <= index < FlagCount, else the neutral flag's.
QString flagPicturePath(int index);

// The language name of a LanguageFiles entry: the part before its first
// ".lang.txt" (case-sensitive); an entry without it gives an empty name.
QString languageNameFromFile(const QString &entry);

// The items of the language list: the built-in language and the name of
// every entry, sorted by the names the list shows (languageOwnName()),
// without regard to accents or letter case (ties in case-sensitive order,
// equal names in the order given, the built-in language ahead). Duplicates
// stay.
QStringList languageItems(const QStringList &languageFiles);

// The credit of a listed language: the maker for the built-in language, else
// the credit line of <languageFolder>/<item>.lang.txt; empty when that file
// cannot be read. A file without a credit line gives the key itself.
QString translatorCredit(const QString &item, const QString &languageFolder);

// The credit as shown: one line for every comma-separated piece, trimmed of
// white space; an empty credit gives no line.
QStringList creditLines(const QString &credit);

// "<dataFolder>/start.bat", with the '/' added only when the folder lacks it.
QString restartScriptPath(const QString &dataFolder);

// `bytes` as one single-quoted shell word: nothing in it ($, `, ", \, spaces,
// new lines) is interpreted; an embedded ' is written as '\''.
QByteArray shellQuote(const QByteArray &bytes);

// The POSIX shell script that starts `executable` again after about one
// second, with a header saying it was created automatically and is safe to
// delete. The path is written in the file system's encoding, quoted whole.
QByteArray restartScriptText(const QString &executable);

// Creates or replaces the file at `path` with `text`; throws OsError with the
// system's message when the file cannot be created or written completely.
void writeRestartScript(const QString &path, const QByteArray &text);
