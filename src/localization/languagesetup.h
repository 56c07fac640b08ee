// Which language the game speaks: the installed language files, the
// player's stored choice and the desktop's preferred languages.
#pragma once

#include "localization/languagetexts.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// A language file larger than this is no language file: it is neither
// listed nor read, so a stray huge file in the folder costs nothing.
inline constexpr qint64 MaxLanguageFileBytes = 1024 * 1024;

// The locale a language name stands for ("German" -> de_DE,
// "PortugueseBrazil" -> pt_BR, "English" -> en_US); QLocale::c() for a name
// the game doesn't know.
QLocale localeOfLanguage(const QString &name);

// The installed language that best serves the desktop's preferred
// languages, in their order of preference (QLocale::uiLanguages(), e.g.
// {"de-AT", "de", "en-US"}): the first preferred language that has an
// installed language of the same language and script wins, its territory
// breaking ties. English, or none that matches, gives "English".
QString languageForPreferences(const QStringList &uiLanguages, const QStringList &installedNames);

// The language to start in: the stored choice ("German", or its file's
// name "German.lang.txt") when it is English or installed, else the
// desktop's preference.
QString startupLanguage(const QString &storedChoice, const QStringList &uiLanguages, const QStringList &installedNames);

// The language folder: "languages" beside the program (a build folder), or
// else `installedRelative` taken from the program's folder (an installed
// game); empty when neither exists.
QString findLanguageFolder(const QString &programFolder, const QString &installedRelative);

// "<Name>.lang.txt" of every language file in `folder` no larger than
// MaxLanguageFileBytes, sorted by name. Empty when the folder is empty or
// unreadable.
QStringList installedLanguageFiles(const QString &folder);

// The catalog with `language` active: its file's lines read from `folder`.
// English, an empty name, or a file that can't be read leaves every text in
// English (the catalog still lists the files, so the window can offer them).
LanguageCatalog makeLanguageCatalog(const QString &folder, const QStringList &files, const QString &language);
