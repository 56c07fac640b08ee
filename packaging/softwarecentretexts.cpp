// Build tool: writes the menu entry and the software-centre data in every
// language the game ships, from their English templates and the language
// files.
//
//   tilvaro-softwarecentre LANGUAGE-FOLDER PRODUCT-NAME
//       METAINFO-TEMPLATE METAINFO-OUT DESKTOP-TEMPLATE DESKTOP-OUT
#include "localization/softwarecentretexts.h"
#include "localization/languagetexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {
// Returns the whole file decoded as UTF-8. A file that cannot be opened ends the program with
// status 1, so callers have no error to check.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tilvaro-softwarecentre: cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return QString::fromUtf8(file.readAll());
}

void writeText(const QString &path, const QString &text)
{
    QSaveFile file(path);
    // The chain stops at the first failure, so commit() runs only after a full write. Until it
    // succeeds, a file already at the path keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "tilvaro-softwarecentre: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Six arguments plus the program's own name make seven. Status 2 tells wrong usage from the
    // failures, which give 1.
    if (arguments.size() != 7) {
        std::fprintf(stderr,
            "usage: tilvaro-softwarecentre LANGUAGE-FOLDER PRODUCT-NAME METAINFO-TEMPLATE METAINFO-OUT "
            "DESKTOP-TEMPLATE DESKTOP-OUT\n");
        return 2;
    }
    const QDir folder(arguments[1]);
    QList<TranslatedLanguage> languages;
    // Sorting by name keeps the order of the languages independent of how the file system lists
    // them.
    for (const QString &file : folder.entryList({QStringLiteral("*.lang.txt")}, QDir::Files, QDir::Name)) {
        // The suffix has 9 characters, so "German.lang.txt" gives "German".
        const QString name = file.chopped(int(qstrlen(".lang.txt")));
        const QString code = languageCodeOf(name);
        // A language without a code stops the run before either output is touched, instead of
        // being left out silently.
        if (code.isEmpty()) {
            std::fprintf(stderr,
                "tilvaro-softwarecentre: no language code for %s: add it to src/localization/softwarecentretexts.cpp\n",
                qPrintable(name));
            return 1;
        }
        try {
            languages.append({code, readLanguageFile(folder.filePath(file))});
        } catch (const std::exception &error) {
            std::fprintf(stderr, "tilvaro-softwarecentre: %s\n", error.what());
            return 1;
        }
    }
    // The template is read and translated before writeText() opens the output, so an unreadable
    // template leaves that output as it was.
    writeText(arguments[4], translateMetainfo(readText(arguments[3]), arguments[2], languages));
    writeText(arguments[6], translateDesktopEntry(readText(arguments[5]), languages));
    return 0;
}
