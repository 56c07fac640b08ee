// The language the game starts in, and the player's choice kept for the
// next start.
#pragma once

#include <QString>

#include <functional>

class QTranslator;

// Finds the installed languages, picks the stored choice or else the
// desktop's preferred language, and makes it active: the game's texts, the
// locale, the reading direction, and Qt's own texts through `qtTexts` (which
// must outlive the application's windows). Call once, after the application
// identity is set and before any window or thread exists. Never throws: any
// trouble leaves the game in English.
void startInPreferredLanguage(QTranslator &qtTexts);

// The language the player chose in the language window ("German"), or empty
// when none was chosen or it can't be read.
QString storedLanguageChoice();
// Keeps `language` for the next start, as changeProgramSettings() writes
// (userdata/settings.h): `failed` hears why it could not be kept.
void storeLanguageChoice(const QString &language, const std::function<void(const QString &why)> &failed = {});
