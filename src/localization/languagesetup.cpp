// Choosing and loading the language the game speaks.
#include "localization/languagesetup.h"

#include "localization/languagechoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One row of the table below. `name` has to equal the stem of "<Name>.lang.txt" letter for letter,
// since it is compared with installed names as they are; `locale` is what languageForPreferences()
// sets against the desktop's tags.
struct KnownLanguage {
    const char *name;
    const char *locale; // BCP 47 with script where it decides the language
};

// Every language the language window has a flag for. Where two share a
// language, the first is the one a bare language code ("pt", "zh") gets.
constexpr KnownLanguage KnownLanguages[] = {
    {"English", "en-US"},
    {"German", "de-DE"},
    {"French", "fr-FR"},
    {"Turkish", "tr-TR"},
    {"Albanian", "sq-AL"},
    {"Arabic", "ar-SA"},
    {"Bulgarian", "bg-BG"},
    {"ChineseSimplified", "zh-Hans-CN"},
    {"ChineseTraditional", "zh-Hant-TW"},
    {"Czech", "cs-CZ"},
    {"Dutch", "nl-NL"},
    {"Finnish", "fi-FI"},
    {"Greek", "el-GR"},
    {"Hebrew", "he-IL"},
    {"Hungarian", "hu-HU"},
    {"Italian", "it-IT"},
    {"Japanese", "ja-JP"},
    {"Korean", "ko-KR"},
    {"Persian", "fa-IR"},
    {"Polish", "pl-PL"},
    {"PortugueseBrazil", "pt-BR"},
    {"PortuguesePortugal", "pt-PT"},
    {"Russian", "ru-RU"},
    {"Slovenian", "sl-SI"},
    {"Spanish", "es-ES"},
    {"Swedish", "sv-SE"},
    {"Ukrainian", "uk-UA"},
};

const KnownLanguage *knownLanguage(const QString &name)
{
    // The match is exact and case-sensitive: "german" finds nothing. The pointer returned points
    // into the constant table, so it stays valid and is not to be freed.
    const auto found = std::find_if(std::begin(KnownLanguages), std::end(KnownLanguages),
        [&](const KnownLanguage &known) { return name == QLatin1String(known.name); });
    return found == std::end(KnownLanguages) ? nullptr : found;
}
} // namespace

QLocale localeOfLanguage(const QString &name)
{
    const KnownLanguage *known = knownLanguage(name);
    return known ? QLocale(QLatin1String(known->locale)) : QLocale::c();
}

QString languageForPreferences(const QStringList &uiLanguages, const QStringList &installedNames)
{
    const QString english = QLatin1String(BuiltInLanguage);
    for (const QString &tag : uiLanguages) {
        // QLocale fills in what a short tag leaves out, so a bare "pt" arrives here with a script
        // and a territory to compare as well.
        const QLocale wanted(tag);
        // A tag QLocale can't make sense of becomes the C locale; it is passed over so that the
        // next preference gets its turn.
        if (wanted.language() == QLocale::C || wanted.language() == QLocale::AnyLanguage)
            continue;
        // English needs no installed file, so it ends the search at once: {"en-GB", "de-DE"} gives
        // English even with German installed.
        if (wanted.language() == QLocale::English)
            return english;
        QString best;
        bool bestHasTerritory = false;
        for (const KnownLanguage &known : KnownLanguages) {
            const QString name = QLatin1String(known.name);
            const QLocale offered(QLatin1String(known.locale));
            if (!installedNames.contains(name) || offered.language() != wanted.language()
                || offered.script() != wanted.script())
                continue;
            const bool sameTerritory = offered.territory() == wanted.territory();
            // The first match in table order holds until one with the wanted territory turns up.
            // For "pt-PT" with both installed, PortugueseBrazil is taken first, then
            // PortuguesePortugal replaces it; for "pt-AO" neither territory fits and
            // PortugueseBrazil stays.
            if (best.isEmpty() || (sameTerritory && !bestHasTerritory)) {
                best = name;
                bestHasTerritory = sameTerritory;
            }
        }
        if (!best.isEmpty())
            return best;
    }
    return english;
}

QString startupLanguage(const QString &storedChoice, const QStringList &uiLanguages, const QStringList &installedNames)
{
    // A choice written by hand may name the file rather than the language.
    QString choice = storedChoice;
    if (choice.endsWith(QLatin1String(LanguageFileSuffix)))
        choice.chop(qsizetype(qstrlen(LanguageFileSuffix)));
    if (choice == QLatin1String(BuiltInLanguage) || installedNames.contains(choice))
        return choice;
    return languageForPreferences(uiLanguages, installedNames);
}

QString findLanguageFolder(const QString &programFolder, const QString &installedRelative)
{
    const QDir program(programFolder);
    const QString beside = program.filePath(QStringLiteral("languages"));
    if (QFileInfo(beside).isDir())
        return QDir::cleanPath(beside);
    // An empty relative path would resolve to the program's own folder, which exists and would be
    // taken for the language folder.
    if (!installedRelative.isEmpty()) {
        const QString installed = program.filePath(installedRelative);
        if (QFileInfo(installed).isDir())
            return QDir::cleanPath(installed);
    }
    return QString();
}

QStringList installedLanguageFiles(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    // Read with the system's own calls: this runs on every start, before
    // the window, and a wildcard filter would first compile a regular
    // expression.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return {};
    const QByteArray suffix(LanguageFileSuffix);
    QStringList files;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Hidden files are no languages, as a folder listing leaves them out.
        if (name.size() <= suffix.size() || !name.endsWith(suffix) || name.startsWith('.'))
            continue;
        // A link counts as the file it leads to, as in a folder listing.
        struct stat info { };
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)
            || info.st_size > MaxLanguageFileBytes || ::faccessat(::dirfd(dir), entry->d_name, R_OK, 0) != 0)
            continue;
        files.append(QFile::decodeName(name));
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

LanguageCatalog makeLanguageCatalog(const QString &folder, const QStringList &files, const QString &language)
{
    LanguageCatalog catalog;
    catalog.folder = folder;
    catalog.files = files;
    catalog.currentLanguageName = QLatin1String(BuiltInLanguage);
    const QString file = language + QLatin1String(LanguageFileSuffix);
    // These returns leave activeLanguage empty, which makes translateText() answer in English.
    // Asking for the file in `files` also holds it to the rules of the listing.
    if (language.isEmpty() || language == QLatin1String(BuiltInLanguage) || !files.contains(file))
        return catalog;
    // Read with a cap: the file may have grown since the folder was listed.
    QFile source(QDir(folder).filePath(file));
    if (!source.open(QIODevice::ReadOnly))
        return catalog; // unreadable: the game speaks English
    // The one byte beyond the limit tells a full-sized file from one that is too large: 1048576
    // bytes are accepted, 1048577 are not.
    const QByteArray bytes = source.read(MaxLanguageFileBytes + 1);
    if (bytes.size() > MaxLanguageFileBytes)
        return catalog;
    catalog.texts = parseLanguageFile(bytes);
    // Set only once the texts are in place, so no early return leaves a language active without
    // its lines.
    catalog.activeLanguage = language;
    catalog.currentLanguageName = language;
    return catalog;
}
