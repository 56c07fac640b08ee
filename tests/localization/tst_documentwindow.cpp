// How to Play and the licence in the game's own reading window: a page in
// every language, installed beside the languages, shown in the running
// language (English where a language has none), and a text file shown
// there when no program of the desktop takes it.
#include "localization/documentwindow.h"
#include "localization/languagechoice.h"
#include "localization/languagesetup.h"
#include "localization/languagetexts.h"
#include "urlspy.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// The tests read the pages and languages of the source tree, so nothing has to be installed first.
// The two folders must stay side by side, since howToPlayPath() is expected to find help next to
// the languages in use.
const QString LanguageFolder = QStringLiteral(TILVARO_SOURCE_DIR "/src/localization/languages");
const QString HelpFolder = QStringLiteral(TILVARO_SOURCE_DIR "/src/localization/help");

// Finds the windows by object name among the application's top-level widgets. Hidden ones are left
// out, so a window that was closed but not yet deleted does not count as open.
QList<QDialog *> openHowToPlayWindows()
{
    QList<QDialog *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "howToPlayWindow"_L1 && widget->isVisible())
            found << qobject_cast<QDialog *>(widget);
    return found;
}

// Deletions put off with deleteLater() wait for an event loop, and none runs between the tests.
// Sending those events by hand clears closed windows before the next step.
void closeHowToPlayWindows()
{
    for (QDialog *window : openHowToPlayWindows())
        window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestDocumentWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void everyLanguageHasItsPage_data();
    void everyLanguageHasItsPage();
    void howToPlayInTheRunningLanguage();
    void englishWhereALanguageHasNoPage();
    void textFileShownWhereNoProgramTakesIt();
    void textFileGoesToTheDesktopFirst();
};

// Qt Test calls this after every test function and every data row, failed ones too. The catalog is
// shared by the whole program, so a language left set would leak into the next test.
void TestDocumentWindow::cleanup()
{
    closeHowToPlayWindows();
    setLanguageCatalog({});
}

void TestDocumentWindow::everyLanguageHasItsPage_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << u"English"_s;
    // The rows come from the language files themselves, so adding a language without a page of the
    // same name, such as German.html for German.lang.txt, fails here. English gets its own row,
    // whatever the folder holds.
    for (const QString &file : installedLanguageFiles(LanguageFolder))
        QTest::newRow(qPrintable(file)) << languageNameFromFile(file);
}

// Each page holds the rules, the kinds of game, the keys and where the
// files are, titled as its language names How to Play.
void TestDocumentWindow::everyLanguageHasItsPage()
{
    QFETCH(QString, language);
    QFile file(HelpFolder + u'/' + language + u".html"_s);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString page = QString::fromUtf8(file.readAll());
    // The catalog must be set before translateText() is asked, because the expected title is the
    // running language's own text.
    setLanguageCatalog(makeLanguageCatalog(LanguageFolder, installedLanguageFiles(LanguageFolder), language));
    const QString title = translateText(u"How to Play"_s);
    QVERIFY2(page.contains(u"<title>"_s + title + u"</title>"_s), qPrintable(title));
    for (const QString &needed :
        {u"id=\"rules\""_s, u"id=\"kinds\""_s, u"id=\"commands\""_s, u"id=\"keys\""_s, u"id=\"files\""_s,
            u"saved-game.png"_s, u"best-results.txt"_s, u"recent-pictures.txt"_s, u"window.lock"_s, u"picture.png"_s,
            u"CDA3AF7BE7FA8B244BC146B7A46341EC.ini"_s, u"F10"_s, u"F11"_s, u"+Q"_s, u"+W"_s, u"+R"_s})
        QVERIFY2(page.contains(needed), qPrintable(needed));
    // Swap, Slide, Shift and Turned Tiles each have their item.
    QVERIFY(page.count(u"<li><b>"_s) >= 4);
    // The page may hold no web address, not even as plain text.
    QVERIFY(!page.contains(u"http"_s));
}

void TestDocumentWindow::howToPlayInTheRunningLanguage()
{
    setLanguageCatalog(makeLanguageCatalog(LanguageFolder, installedLanguageFiles(LanguageFolder), u"German"_s));
    // Both sides are compared as text, so the expected path is cleaned of doubled slashes and dots
    // first.
    QCOMPARE(howToPlayPath(), QDir::cleanPath(HelpFolder + u"/German.html"_s));
    // This call returns with the window still open, unlike openOrShowTextFile() below, so the test
    // can go on to look at it.
    showHowToPlay(nullptr);
    const QList<QDialog *> windows = openHowToPlayWindows();
    // A failed QCOMPARE leaves the test, so windows[0] exists from here on.
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows[0]->windowTitle(), u"Spielanleitung"_s);
    const auto *text = windows[0]->findChild<QTextBrowser *>(u"documentText"_s);
    QVERIFY(text->toPlainText().contains(u"Tauschen"_s));
    QVERIFY(text->toPlainText().contains(u"window.lock"_s));
    // Asked again, the open window comes forward; no second one.
    showHowToPlay(nullptr);
    QCOMPARE(openHowToPlayWindows().size(), 1);
}

void TestDocumentWindow::englishWhereALanguageHasNoPage()
{
    // Builds the same layout of languages beside help, with Dutch as a language but only the
    // English page.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"languages"_s));
    QVERIFY(QDir(dir.path()).mkpath(u"help"_s));
    QVERIFY(QFile::copy(LanguageFolder + u"/Dutch.lang.txt"_s, dir.filePath(u"languages/Dutch.lang.txt"_s)));
    QVERIFY(QFile::copy(HelpFolder + u"/English.html"_s, dir.filePath(u"help/English.html"_s)));
    const QString languages = dir.filePath(u"languages"_s);
    setLanguageCatalog(makeLanguageCatalog(languages, installedLanguageFiles(languages), u"Dutch"_s));
    QCOMPARE(howToPlayPath(), dir.filePath(u"help/English.html"_s));
    showHowToPlay(nullptr);
    const QList<QDialog *> windows = openHowToPlayWindows();
    QCOMPARE(windows.size(), 1);
    // Only the page falls back to English; the window's title still comes from the Dutch catalog.
    QCOMPARE(windows[0]->windowTitle(), u"Hoe speel je"_s);
    QVERIFY(windows[0]->findChild<QTextBrowser *>(u"documentText"_s)->toPlainText().contains(u"Kinds of game"_s));
    // An open window is merely brought forward when asked again, so it must go before the missing
    // page can be shown.
    closeHowToPlayWindows();

    // Not even English: the window says the page is missing.
    QVERIFY(QFile::remove(dir.filePath(u"help/English.html"_s)));
    QVERIFY(howToPlayPath().isEmpty());
    showHowToPlay(nullptr);
    QCOMPARE(openHowToPlayWindows().value(0)->findChild<QTextBrowser *>(u"documentText"_s)->toPlainText(),
        translateText(u"File not found!"_s));
}

// Offscreen, no program opens files: the licence comes up in the game's
// own window, as plain text (markup in it stays text).
void TestDocumentWindow::textFileShownWhereNoProgramTakesIt()
{
    QTemporaryDir dir;
    QFile licence(dir.filePath(u"license.txt"_s));
    QVERIFY(licence.open(QIODevice::WriteOnly));
    licence.write("Permission is granted <b>freely</b>.\n");
    // Closing writes the buffered text to disk, where it must be before the window reads it.
    licence.close();
    QString shown;
    QString title;
    QTimer reader;
    // openOrShowTextFile() does not return while its modal window is open, so a timer has to read
    // and close that window from within. Ticks that find no window, or another one, do nothing and
    // leave it to the next. The texts are taken before Escape, which may destroy the window.
    connect(&reader, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != "documentWindow"_L1)
            return;
        title = modal->windowTitle();
        shown = modal->findChild<QTextBrowser *>(u"documentText"_s)->toPlainText();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    reader.start(10);
    openOrShowTextFile(licence.fileName(), u"License"_s, nullptr);
    // Had no window come up, both texts would still be empty and these checks would fail.
    QCOMPARE(title, u"License"_s);
    QCOMPARE(shown, u"Permission is granted <b>freely</b>.\n"_s);
}

void TestDocumentWindow::textFileGoesToTheDesktopFirst()
{
    // Takes links of the file scheme in place of a desktop program and records them in opened.
    UrlSpy spy({u"file"_s});
    QTemporaryDir dir;
    // The file is never written, as only its path is handed on.
    const QString path = dir.filePath(u"license.txt"_s);
    QTimer failIfShown;
    bool shown = false;
    // Closes whatever modal window comes up, under any name, so a wrong turn ends in a failed
    // check and not in a test that hangs.
    connect(&failIfShown, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            shown = true;
            QTest::keyClick(modal, Qt::Key_Escape);
        }
    });
    failIfShown.start(10);
    openOrShowTextFile(path, u"License"_s, nullptr);
    QCOMPARE(spy.opened, QList<QUrl> {QUrl::fromLocalFile(path)});
    QVERIFY(!shown);
}

// Widgets need a QApplication, which QTEST_MAIN sets up and QTEST_GUILESS_MAIN does not.
QTEST_MAIN(TestDocumentWindow)
#include "tst_documentwindow.moc"
