// Reading windows: How to Play and text files, without a browser.
#include "localization/documentwindow.h"

#include "localization/languagetexts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// A help page or a licence is a few tens of kilobytes; more is no page of ours.
constexpr qint64 MaxDocumentBytes = 1024 * 1024;
constexpr QSize DocumentWindowSize(620, 560);

// With a languages folder of /opt/game/languages this gives /opt/game/help. cleanPath folds the
// ".." in the text alone, so a linked languages folder leads to the link's sibling, not its
// target's.
QString helpFolder()
{
    const QString languages = languageCatalog().folder;
    if (languages.isEmpty())
        return QCoreApplication::applicationDirPath() + QStringLiteral("/help");
    return QDir::cleanPath(languages + QStringLiteral("/../help"));
}

// An empty result is ambiguous, so `ok` tells an empty file from one that did not open. Text past
// the size limit is dropped without notice.
QString readDocument(const QString &path, bool &ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    if (!ok)
        return {};
    return QString::fromUtf8(file.read(MaxDocumentBytes));
}

// The window comes back filled with no text and not yet shown. Callers find the browser by its
// object name, so that name must match in both places. Closing deletes the window, so a plain
// pointer must not outlive it.
QDialog *makeDocumentWindow(const QString &title, QWidget *parent)
{
    auto *window = new QDialog(parent);
    window->setObjectName(QStringLiteral("documentWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto *column = new QVBoxLayout(window);
    auto *text = new QTextBrowser(window);
    text->setObjectName(QStringLiteral("documentText"));
    text->setAccessibleName(title);
    // Anchors within the page move it; nothing is opened outside the game.
    text->setOpenExternalLinks(false);
    column->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    buttons->button(QDialogButtonBox::Close)->setText(translateText(QStringLiteral("Close")));
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
    column->addWidget(buttons);
    window->resize(DocumentWindowSize);
    return window;
}
} // namespace

QString howToPlayPath()
{
    const QDir folder(helpFolder());
    // The running language is tried first. An empty name would look for ".html", hence the check
    // below.
    for (const QString &language : {languageCatalog().currentLanguageName, QStringLiteral("English")}) {
        const QString path = folder.filePath(language + QStringLiteral(".html"));
        if (!language.isEmpty() && QFileInfo(path).isFile())
            return path;
    }
    return {};
}

void showHowToPlay(QWidget *parent)
{
    // Turns null by itself when the closed window is deleted, so the next call builds a new one.
    static QPointer<QDialog> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    QDialog *window = makeDocumentWindow(translateText(QStringLiteral("How to Play")), parent);
    window->setObjectName(QStringLiteral("howToPlayWindow"));
    auto *text = window->findChild<QTextBrowser *>(QStringLiteral("documentText"));
    const QString path = howToPlayPath();
    bool ok = false;
    // With no path nothing is read and `ok` stays false, which leads to the message below.
    const QString page = path.isEmpty() ? QString() : readDocument(path, ok);
    if (ok)
        text->setHtml(page);
    else
        text->setPlainText(translateText(QStringLiteral("File not found!")));
    open = window;
    window->show();
}

void openOrShowTextFile(const QString &path, const QString &title, QWidget *parent)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    QDialog *window = makeDocumentWindow(title, parent);
    auto *text = window->findChild<QTextBrowser *>(QStringLiteral("documentText"));
    bool ok = false;
    const QString content = readDocument(path, ok);
    // Set as plain text, so markup in the file shows as written.
    text->setPlainText(ok ? content : translateText(QStringLiteral("File not found!")));
    // Blocks until the window closes, and deletes it before returning: neither `window` nor `text`
    // may be used afterwards.
    window->exec();
}
