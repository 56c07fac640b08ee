// Starting in the player's language.
#include "startup/languagestartup.h"

#include "common/appidentity.h"
#include "common/buildconfig.h"
#include "localization/languagechoice.h"
#include "localization/languagesetup.h"
#include "userdata/settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString storedLanguageChoice()
{
    // Settings that can't be read count as no choice made, so the start goes on with the desktop's
    // languages.
    try {
        return openSettings().read(Setting::Language);
    } catch (const std::exception &) {
        return QString();
    }
}

void storeLanguageChoice(const QString &language, const std::function<void(const QString &why)> &failed)
{
    changeProgramSettings({{QString::fromLatin1(Setting::Language.key), language}}, failed);
}

void startInPreferredLanguage(QTranslator &qtTexts)
{
    try {
        const QString folder
            = findLanguageFolder(appIdentity().programFolder, QString::fromUtf8(BuildConfig::LanguagesFromProgram));
        const QStringList files = installedLanguageFiles(folder);
        QStringList names;
        // Built in the order of the files, so each name stands at the same index as its file.
        for (const QString &file : files)
            names.append(languageNameFromFile(file));
        // The system's languages are asked for before the default locale is changed below.
        const QString language = startupLanguage(storedLanguageChoice(), QLocale::system().uiLanguages(), names);
        const LanguageCatalog catalog = makeLanguageCatalog(folder, files, language);
        setLanguageCatalog(catalog);
        // Without an active language the locale, the layout direction and Qt's own texts stay as
        // they were.
        if (catalog.activeLanguage.isEmpty())
            return;
        const QLocale locale = localeOfLanguage(catalog.activeLanguage);
        // Sets what a default-constructed QLocale gives from now on, so it comes before any window
        // formats a number or date.
        QLocale::setDefault(locale);
        // Arabic, Hebrew and Persian lay the windows out from the right.
        QGuiApplication::setLayoutDirection(locale.textDirection());
        // Qt's own dialogs and context menus, where Qt ships their texts.
        if (qtTexts.load(
                locale, QStringLiteral("qt"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qtTexts);
    } catch (const std::exception &) {
        // The exception may come after the catalog was made active above, so an empty one takes
        // its place.
        setLanguageCatalog(LanguageCatalog());
    }
}
