// The language window under the program's own look: layout, flags, credits,
// the restart question, the restart script and the translation link.
#include "app/application.h"
#include "app/mainwindow.h"
#include "app/style.h"
#include "common/appearance.h"
#include "common/appidentity.h"
#include "common/buildconfig.h"
#include "common/windowhelpers.h"
#include "localization/languagechoice.h"
#include "localization/languagetexts.h"
#include "localization/languagewindow.h"
#include "urlspy.h"
#include "windowparts.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Holds copies of what a message box showed, because the box itself may be gone by the time the
// test looks.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList captions;
    QString defaultCaption;
};

// Answers the message boxes that open while it lives, in turn, with the
// planned buttons (NoButton: Escape), and records what each one showed.
class BoxAnswerer {
public:
    // Without planned answers every box is closed by Escape, so an unexpected box shows up in the
    // count instead of blocking the test.
    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers = {})
        : m_answers(std::move(answers))
    {
        // A modal box runs its own event loop and holds up the test's code, but timers still fire
        // in that loop, which is how the box gets answered. The timer is a member, so the
        // connection to this object ends with it.
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The button captions and the default caption start empty and are filled in below; a
            // box without a default button keeps the empty text.
            SeenBox s {box->windowTitle(), box->text(), box->icon(), {}, {}};
            for (QAbstractButton *b : box->buttons())
                s.captions << b->text();
            if (box->defaultButton())
                s.defaultCaption = box->defaultButton()->text();
            // Recorded before it is answered, since the size of the list picks the answer: after
            // the first box it is 1, which gives answer 0.
            seen << s;
            // Past the end of the plan, value() falls back to NoButton, which means Escape.
            const QMessageBox::StandardButton answer = m_answers.value(seen.size() - 1, QMessageBox::NoButton);
            // A planned button that the box doesn't have also ends in Escape, so a wrong plan
            // fails in the test's checks and doesn't hang.
            if (answer == QMessageBox::NoButton || !box->button(answer))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(answer)->click();
        });
        m_poll.start(10);
    }
    QList<SeenBox> seen;

private:
    QList<QMessageBox::StandardButton> m_answers;
    QTimer m_poll;
};

// A failed check returns from this helper alone; the test is marked as failed but its next lines
// still run.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that can't be opened reads as empty, so a comparison with expected content fails for a
// missing file too.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A flag as the list draws it, alone on a transparent 16 x 16 image.
QImage flagImage(const QIcon &icon)
{
    // Same size as the flags in the list, so the result can be compared pixel by pixel without
    // scaling.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    icon.paint(&p, image.rect());
    return image;
}

// How far `shot` differs, at any channel of any pixel, from `flag` placed at
// `at`. Only the flag's opaque pixels count: the rest shows what lies beneath.
int flagDifference(const QImage &shot, QPoint at, const QImage &flag)
{
    // Both images are brought to one format first, so that their channels compare like with like.
    const QImage x = shot.convertToFormat(QImage::Format_ARGB32);
    const QImage y = flag.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < y.height(); ++row)
        for (int col = 0; col < y.width(); ++col) {
            const QRgb q = y.pixel(col, row);
            if (qAlpha(q) < 255)
                continue;
            // An opaque flag pixel that falls outside the shot counts as the largest difference,
            // so a flag cut off at the edge is no match.
            if (!x.rect().contains(at + QPoint(col, row)))
                return 255;
            const QRgb p = x.pixel(at + QPoint(col, row));
            // Keeps the largest single difference, not a sum. A flag red of 200 against 195 gives
            // 5 when the other channels agree; a fully transparent shot pixel gives 255 whatever
            // its colour.
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), 255 - qAlpha(p)});
        }
    return worst;
}

} // namespace

// The tests drive a real window but give it functions that just note what they are asked, so no
// restart takes place. init() prepares a fresh data folder and an English-only catalog, a test may
// replace the catalog with installLanguages(), and openWindow() comes after that, since the window
// takes its list from the catalog.
class TestLanguageWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layoutAndTexts();
    void englishOnlyClosesWithoutAsking_data();
    void englishOnlyClosesWithoutAsking();
    void listShowsEachLanguageInItsOwnName_data();
    void listShowsEachLanguageInItsOwnName();
    void itemsDrawnWithTheirFlags_data();
    void itemsDrawnWithTheirFlags();
    void closedBoxAndListShowTheFlag();
    void creditFollowsChoice_data();
    void creditFollowsChoice();
    void preselectsRunningLanguage_data();
    void preselectsRunningLanguage();
    void notConfirmedChangesNothing_data();
    void notConfirmedChangesNothing();
    void confirmedWritesScriptThenRestarts();
    void unwritableScriptShowsErrorAndStaysOpen();
    void linkOpensTranslationPage();
    void reachedWithoutTheMouse();
    void refusedTranslationPageIsShownToCopy();
    void menuOpensItModally();

private:
    // The language files listed from the test's folder, and the running language.
    void installLanguages(const QStringList &files, const QString &running = {});
    // A window over the language folder, recording what it hands on.
    std::unique_ptr<LanguageWindow> openWindow();

    // Kept for the whole run: the language files are written into it once, and each test gets a
    // data folder of its own inside it.
    QTemporaryDir m_folder;
    QString m_languages;
    QString m_data;
    QStringList m_events; // "set <file>", "launch", "quit", in order
    // The two arguments of the last "launch" event, empty as long as there was none.
    QString m_launchedScript;
    QString m_launchedFolder;
};

void TestLanguageWindow::initTestCase()
{
    // Sends the standard locations to test folders, so a run leaves the user's own settings and
    // data alone.
    QStandardPaths::setTestModeEnabled(true);
    // The label widths in layoutAndTexts() are measured in this substitute, so it has to be in
    // place before a window is made.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    applySapphireKamri(*qApp);
    QVERIFY(m_folder.isValid());
    m_languages = m_folder.filePath(u"languages"_s);
    QVERIFY(QDir().mkpath(m_languages));
    // Holds two translators on one credit line, separated by a comma; the window is expected to
    // show them on two lines.
    writeFile(m_languages + u"/German.lang.txt"_s,
        "\xEF\xBB\xBF{Language}Sprache\r\n{INFO:Translated By}Anna Berg, Carl Dorn\r\n");
    // Has no credit line on purpose. Italian, which a later test lists, gets no file at all.
    writeFile(m_languages + u"/French.lang.txt"_s, "{OK}D'accord\n");
}

// Runs before every test and every data row, so no row sees files, events or identity changes left
// by another.
void TestLanguageWindow::init()
{
    // The random number gives each row an empty folder of its own. The closing slash is needed
    // because file names are appended to this path directly, as in m_data + "start.bat".
    m_data = m_folder.filePath(QStringLiteral("data%1/").arg(QRandomGenerator::global()->generate()));
    QVERIFY(QDir().mkpath(m_data));
    AppIdentity identity;
    identity.productName = QStringLiteral("Tilvaro");
    identity.dataFolder = m_data;
    setAppIdentity(identity);
    // An empty catalog leaves English as the single entry of the window's list.
    setLanguageCatalog({});
    m_events.clear();
    m_launchedScript.clear();
    m_launchedFolder.clear();
}

// The catalog is shared by the whole program, so it is emptied even after a failed test.
void TestLanguageWindow::cleanup()
{
    setLanguageCatalog({});
}

// Sets up just the names, the folder and the running language. The catalog's own texts stay empty,
// so the window still speaks English, and a listed file need not exist: the tests use that for
// languages without a file.
void TestLanguageWindow::installLanguages(const QStringList &files, const QString &running)
{
    LanguageCatalog catalog;
    catalog.files = files;
    catalog.folder = m_languages;
    catalog.currentLanguageName = running;
    setLanguageCatalog(catalog);
}

// Call it after the catalog and the identity are set. The caller owns the window, which therefore
// outlives its closing and can still be asked for its result.
std::unique_ptr<LanguageWindow> TestLanguageWindow::openWindow()
{
    // The first function starts the script, the second ends the program. Both write to the same
    // list as the function for the chosen file, so their order can be checked.
    RestartActions restart {
        [this](const QString &script, const QString &folder) {
            m_events << QStringLiteral("launch");
            m_launchedScript = script;
            m_launchedFolder = folder;
        },
        [this] { m_events << QStringLiteral("quit"); },
    };
    auto window = std::make_unique<LanguageWindow>(
        nullptr, [this](const QString &file) { m_events << QStringLiteral("set ") + file; }, restart);
    window->show();
    // A warning and not a check: the test macros return without a value, which a function with a
    // result can't do.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("language window not exposed");
    return window;
}

void TestLanguageWindow::layoutAndTexts()
{
    const auto window = openWindow();
    QCOMPARE(window->objectName(), QStringLiteral("LanguageWindow"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Language"));
    QCOMPARE(window->size(), QSize(622, 227));
    // Equal limits mean the player can't resize the window, so the fixed positions below hold.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->font().pixelSize(), 11);

    QCOMPARE(window->languageLabel->text(), QStringLiteral("User Interface Language:"));
    // Compares position and height while leaving the width out. A label 190 wide is adjusted by
    // 178 - 190 = -12 at its right edge and gives 178 again; the real width is checked further
    // down.
    QCOMPARE(window->languageLabel->geometry().adjusted(0, 0, 178 - window->languageLabel->width(), 0),
        QRect(8, 8, 178, 19));
    QCOMPARE(window->languageBox->geometry(), QRect(263, 8, 350, 24));
    QCOMPARE(window->languageBox->font().pixelSize(), 13);
    QCOMPARE(window->creditLabel->text(), QStringLiteral("Translated by:"));
    QCOMPARE(
        window->creditLabel->geometry().adjusted(0, 0, 102 - window->creditLabel->width(), 0), QRect(8, 45, 102, 19));
    QCOMPARE(window->creditView->geometry(), QRect(263, 42, 350, 130));
    QVERIFY(window->creditView->isReadOnly());
    QCOMPARE(window->creditView->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The credit can't be edited, so its background takes the button colour and not that of an
    // input field.
    QCOMPARE(window->creditView->palette().color(QPalette::Base), window->palette().color(QPalette::Button));
    // The parts meet without a gap: the line takes row 181, the panel starts at 182, and 182 + 45
    // is the window's height of 227.
    QCOMPARE(window->separatorLine->geometry(), QRect(0, 181, 622, 1));
    QCOMPARE(window->buttonPanel->geometry(), QRect(0, 182, 622, 45));
    QCOMPARE(window->contributeLink->text(), QStringLiteral("Contribute to Translation"));
    QCOMPARE(window->contributeLink->geometry().adjusted(0, 0, 177 - window->contributeLink->width(), 0),
        QRect(8, 0, 177, 45));
    // A link: underlined, in the ordinary weight.
    QVERIFY(window->contributeLink->font().underline());
    QVERIFY(!window->contributeLink->font().bold());
    QCOMPARE(window->contributeLink->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(window->contributeLink->toolTip(), QString::fromUtf8(BuildConfig::TranslationUrl));
    QCOMPARE(window->okButton->text(), QStringLiteral("OK"));
    QCOMPARE(window->okButton->geometry(), QRect(263, 6, 165, 33));
    QVERIFY(window->okButton->isDefault());
    QCOMPARE(window->cancelButton->text(), QStringLiteral("Cancel"));
    // The buttons line up with the list box above: OK starts at 263 like the box, and Cancel ends
    // at 448 + 165 = 613, as 263 + 350 does.
    QCOMPARE(window->cancelButton->geometry(), QRect(448, 6, 165, 33));
    // Labels keep at least their usual widths and show their whole text
    // in the substituted font, clear of the controls on their right.
    QCOMPARE(std::max(window->languageLabel->width(), 178), window->languageLabel->width());
    // The larger of the two equals the width exactly when the width is at least 102. Written this
    // way, a failure prints both numbers.
    QCOMPARE(std::max(window->creditLabel->width(), 102), window->creditLabel->width());
    QCOMPARE(std::max(window->contributeLink->width(), 177), window->contributeLink->width());
    // The cast gives the list one element type, as the link is of a class derived from QLabel.
    for (QLabel *label : {window->languageLabel, window->creditLabel, static_cast<QLabel *>(window->contributeLink)}) {
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
        // The controls on the right start at 263, and right() is the last column a label covers,
        // so 262 is the furthest it may reach.
        QVERIFY2(label->geometry().right() < 263, qPrintable(label->text()));
    }

    // Every flag of the list is there.
    QCOMPARE(window->flagIcons().size(), FlagCount);
    for (const QIcon &flag : window->flagIcons())
        QVERIFY(!flag.pixmap(16, 16).isNull());
}

// Each way to close the window is paired with the dialog result it must leave behind.
void TestLanguageWindow::englishOnlyClosesWithoutAsking_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << QStringLiteral("ok") << int(QDialog::Accepted);
    QTest::newRow("Enter") << QStringLiteral("enter") << int(QDialog::Accepted);
    QTest::newRow("Cancel") << QStringLiteral("cancel") << int(QDialog::Rejected);
    QTest::newRow("Escape") << QStringLiteral("escape") << int(QDialog::Rejected);
    QTest::newRow("title bar") << QStringLiteral("close") << int(QDialog::Rejected);
}

void TestLanguageWindow::englishOnlyClosesWithoutAsking()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    BoxAnswerer boxes;
    const auto window = openWindow();
    // With no language files listed, the sole entry is also the one the window opened with, so no
    // way of closing it can be a change.
    QCOMPARE(window->languageBox->count(), 1);
    QCOMPARE(window->chosenLanguage(), QStringLiteral("English"));
    QCOMPARE(window->creditView->toPlainText(), QStringLiteral("Tambrix"));
    QCOMPARE(window->initialLanguage(), QStringLiteral("English"));

    // The keys are sent to the list box, where the focus would be, so Enter and Escape must get
    // through it to the dialog.
    if (how == QLatin1String("ok"))
        QTest::mouseClick(window->okButton, Qt::LeftButton);
    else if (how == QLatin1String("enter"))
        QTest::keyClick(window->languageBox, Qt::Key_Return);
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(window->cancelButton, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(window->languageBox, Qt::Key_Escape);
    else
        window->close();
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), result);
    // Runs what closing may have left in the event queue before boxes and events are counted.
    QCoreApplication::processEvents();
    QCOMPARE(boxes.seen.size(), 0);
    QCOMPARE(m_events, QStringList());
    QVERIFY(!QFile::exists(m_data + u"start.bat"_s));
}

// The own name is looked up by the exact file name: "german" differs from "German" in case and is
// shown as it stands, like a language that isn't known.
void TestLanguageWindow::listShowsEachLanguageInItsOwnName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("shown");
    QTest::newRow("German") << u"German.lang.txt"_s << u"Deutsch"_s;
    QTest::newRow("Japanese") << u"Japanese.lang.txt"_s << u"日本語"_s;
    QTest::newRow("Arabic") << u"Arabic.lang.txt"_s << u"العربية"_s;
    QTest::newRow("two words") << u"PortugueseBrazil.lang.txt"_s << u"Português (Brasil)"_s;
    QTest::newRow("Korean") << u"Korean.lang.txt"_s << u"한국어"_s;
    QTest::newRow("Ukrainian") << u"Ukrainian.lang.txt"_s << u"Українська"_s;
    QTest::newRow("unknown: its file name") << u"Klingon.lang.txt"_s << u"Klingon"_s;
    QTest::newRow("case differs: its file name") << u"german.lang.txt"_s << u"german"_s;
}

void TestLanguageWindow::listShowsEachLanguageInItsOwnName()
{
    QFETCH(QString, file);
    QFETCH(QString, shown);
    // Most of these files don't exist in the folder, so the name shown can come from the file name
    // alone.
    installLanguages({file});
    BoxAnswerer boxes({QMessageBox::Yes});
    const auto window = openWindow();
    QCOMPARE(window->languageBox->count(), 2);
    // The item data holds the language's name and the item text what the player reads. Where
    // English stands depends on the other entry, so it is searched for; with two entries the other
    // one is at 1 - english.
    const int english = window->languageBox->findData(u"English"_s);
    QCOMPARE(window->languageBox->itemText(english), u"English"_s);
    QCOMPARE(window->languageBox->itemText(1 - english), shown);

    // Chosen by the keyboard under its own name, it is kept by its file's.
    QTest::keyClick(window->languageBox, english == 0 ? Qt::Key_End : Qt::Key_Home);
    QCOMPARE(window->languageBox->currentText(), shown);
    QTest::mouseClick(window->okButton, Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    // The file name is handed on, not the name shown in the list, and it is set before the restart
    // begins.
    QCOMPARE(m_events, QStringList({u"set "_s + file, u"launch"_s, u"quit"_s}));
}

// The numbers are positions in flagIcons(). Position 0 is drawn for entries without a flag of
// their own, and the match is by exact case: "English" gives 1, "english" gives 0.
void TestLanguageWindow::itemsDrawnWithTheirFlags_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("flag");
    QTest::newRow("English") << QStringLiteral("English") << 1;
    QTest::newRow("german") << QStringLiteral("German") << 2;
    QTest::newRow("Ukrainian") << QStringLiteral("Ukrainian") << 27;
    QTest::newRow("lower-case english") << QStringLiteral("english") << 0;
    // This is the entry "junk": without the ".lang.txt" ending its name is empty, but it keeps its
    // place in the list.
    QTest::newRow("entry without suffix") << QString() << 0;
}

void TestLanguageWindow::itemsDrawnWithTheirFlags()
{
    QFETCH(QString, item);
    QFETCH(int, flag);
    installLanguages({u"German.lang.txt"_s, u"english.lang.txt"_s, u"junk"_s, u"Ukrainian.lang.txt"_s});
    const auto window = openWindow();
    // Four files and the built-in English; neither "junk" nor "english" is dropped or merged with
    // another entry.
    QCOMPARE(window->languageBox->count(), 5);
    const int index = window->languageBox->findData(item);
    QVERIFY(index >= 0);

    // Starts fully transparent, so any opaque pixel found later was drawn by the item.
    QImage line(200, 18, QImage::Format_ARGB32_Premultiplied);
    line.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&line);
        p.setPen(Qt::black);
        window->drawLanguageItem(&p, index, line.rect());
    }
    // Zero allows no shift, scaling or blending: the flag sits in the top left corner exactly as
    // the icon paints it.
    QCOMPARE(flagDifference(line, QPoint(0, 0), flagImage(window->flagIcons()[flag])), 0);
    // The text starts right of the flag, and is there for a named item.
    bool inked = false;
    // Begins at column 16, the first one right of the flag. The limit of 128 passes over the faint
    // edge pixels of smoothed text.
    for (int x = 16; x < line.width() && !inked; ++x)
        for (int y = 0; y < line.height() && !inked; ++y)
            inked = qAlpha(line.pixel(x, y)) > 128;
    QCOMPARE(inked, !item.isEmpty());
}

// The test before calls the drawing function directly; this one looks at what the box and its
// opened list really show.
void TestLanguageWindow::closedBoxAndListShowTheFlag()
{
    const auto window = openWindow();
    const QImage english = flagImage(window->flagIcons()[1]);
    // Tries each position where a 16 x 16 flag fits and returns the first match, or (-1, -1). As
    // bottom() is the last row inside, an area 18 high starting at 0 gives tops 0, 1 and 2. A
    // difference of up to 8 per channel is accepted.
    const auto containsFlag = [&](const QImage &shot, const QRect &area) {
        for (int y = area.top(); y + 16 <= area.bottom() + 1; ++y)
            for (int x = area.left(); x + 16 <= area.right() + 1; ++x)
                if (flagDifference(shot, QPoint(x, y), english) <= 8)
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    const QImage closed = window->languageBox->grab().toImage();
    const QPoint at = containsFlag(closed, closed.rect());
    QVERIFY2(at.x() >= 0, "no flag in the closed box");
    // A match alone is not enough: the flag has to stand at the left end of the box.
    QVERIFY(at.x() < 12);

    window->languageBox->showPopup();
    QAbstractItemView *view = window->languageBox->view();
    // Waits for the list, which need not be visible as soon as showPopup() returns.
    QTRY_VERIFY(view->isVisible());
    const QRect row = view->visualRect(view->model()->index(0, 0));
    QCOMPARE(row.height(), 18);
    const QImage list = view->viewport()->grab().toImage();
    // The area is exactly one flag in size, so the search has a single position to try: the corner
    // of the row.
    QCOMPARE(containsFlag(list, QRect(row.topLeft(), QSize(16, 16))), row.topLeft());
    window->languageBox->hidePopup();
}

void TestLanguageWindow::creditFollowsChoice_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("credit");
    QTest::newRow("two translators") << QStringLiteral("German") << QStringLiteral("Anna Berg\nCarl Dorn");
    // Without a credit line in the file, the credit's own key is shown, as a text without
    // translation would be.
    QTest::newRow("no credit line") << QStringLiteral("French") << QStringLiteral("INFO:Translated By");
    // A file that can't be read leaves the credit empty, so the credit of the language chosen
    // before must not stay.
    QTest::newRow("missing file") << QStringLiteral("Italian") << QString();
    QTest::newRow("back to English") << QStringLiteral("English") << QStringLiteral("Tambrix");
}

void TestLanguageWindow::creditFollowsChoice()
{
    QFETCH(QString, item);
    QFETCH(QString, credit);
    installLanguages({u"German.lang.txt"_s, u"French.lang.txt"_s, u"Italian.lang.txt"_s});
    BoxAnswerer boxes;
    const auto window = openWindow();
    QCOMPARE(window->creditView->toPlainText(), QStringLiteral("Tambrix"));
    // Away from English by the keyboard first, so a real change event runs.
    QTest::keyClick(window->languageBox, Qt::Key_Down);
    // German was listed first, yet French follows English: the window puts the entries in its own
    // order.
    QCOMPARE(window->chosenLanguage(), QStringLiteral("French"));
    QCOMPARE(window->creditView->toPlainText(), QStringLiteral("INFO:Translated By"));
    // The French row stays on the entry chosen above; the others change it once more, and the
    // English row shows that the credit also finds its way back.
    window->languageBox->setCurrentIndex(window->languageBox->findData(item));
    QCOMPARE(window->creditView->toPlainText(), credit);
    QCoreApplication::processEvents();
    QCOMPARE(boxes.seen.size(), 0); // an unreadable file says nothing
}

// The running language has to match an entry exactly. One that differs in case or isn't listed
// leaves English selected, with the credit to match.
void TestLanguageWindow::preselectsRunningLanguage_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("credit");
    QTest::newRow("German") << QStringLiteral("German") << QStringLiteral("German")
                            << QStringLiteral("Anna Berg\nCarl Dorn");
    QTest::newRow("case differs") << QStringLiteral("german") << QStringLiteral("English") << QStringLiteral("Tambrix");
    QTest::newRow("not listed") << QStringLiteral("Klingon") << QStringLiteral("English") << QStringLiteral("Tambrix");
}

void TestLanguageWindow::preselectsRunningLanguage()
{
    QFETCH(QString, running);
    QFETCH(QString, selected);
    QFETCH(QString, credit);
    installLanguages({u"German.lang.txt"_s, u"French.lang.txt"_s}, running);
    BoxAnswerer boxes;
    const auto window = openWindow();
    QCOMPARE(window->chosenLanguage(), selected);
    // OK compares the choice with this initial language, not with English, so a German program
    // left on German must not ask for a restart.
    QCOMPARE(window->initialLanguage(), selected);
    QCOMPARE(window->creditView->toPlainText(), credit);
    // The language it opened with counts as no change.
    QTest::mouseClick(window->okButton, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QCOMPARE(boxes.seen.size(), 0);
}

void TestLanguageWindow::notConfirmedChangesNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << int(QMessageBox::No);
    // NoButton makes BoxAnswerer press Escape, which must count as No.
    QTest::newRow("Escape") << int(QMessageBox::NoButton);
}

void TestLanguageWindow::notConfirmedChangesNothing()
{
    QFETCH(int, answer);
    installLanguages({u"German.lang.txt"_s});
    // Just one answer is planned; a second box would be closed by Escape and show up in the count.
    BoxAnswerer boxes({QMessageBox::StandardButton(answer)});
    const auto window = openWindow();
    window->languageBox->setCurrentIndex(window->languageBox->findData(u"German"_s));
    QTest::mouseClick(window->okButton, Qt::LeftButton);

    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Confirmation"));
    QCOMPARE(boxes.seen[0].text, QStringLiteral("Restart Application?"));
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Question);
    QCOMPARE(boxes.seen[0].captions, QStringList({u"Yes"_s, u"No"_s}));
    QCOMPARE(boxes.seen[0].defaultCaption, QStringLiteral("Yes"));
    // Declining leads back to the window with the new choice still selected, so the player can
    // press OK again or cancel.
    QVERIFY(window->isVisible());
    QCOMPARE(window->chosenLanguage(), QStringLiteral("German"));
    QCOMPARE(m_events, QStringList());
    // The folder was made empty for this row, so even a script written before the question would
    // be noticed.
    QVERIFY(QDir(m_data).isEmpty());
}

void TestLanguageWindow::confirmedWritesScriptThenRestarts()
{
    installLanguages({u"German.lang.txt"_s});
    // An earlier script of 2000 bytes is already there. The new one has to replace it whole: any
    // of the old bytes left at the end would make the last comparison fail.
    writeFile(m_data + u"start.bat"_s, QByteArray(2000, '#'));
    BoxAnswerer boxes({QMessageBox::Yes});
    const auto window = openWindow();
    window->languageBox->setCurrentIndex(window->languageBox->findData(u"German"_s));
    QTest::mouseClick(window->okButton, Qt::LeftButton);

    QCOMPARE(boxes.seen.size(), 1);
    // The order matters: the choice is kept first, so the program that is launched can find it,
    // and this one quits last.
    QCOMPARE(m_events, QStringList({u"set German.lang.txt"_s, u"launch"_s, u"quit"_s}));
    QCOMPARE(m_launchedScript, m_data + u"start.bat"_s);
    QCOMPARE(m_launchedFolder, m_data);
    // The script is built from the path of the running program, here the test itself.
    QCOMPARE(readFile(m_launchedScript), restartScriptText(QCoreApplication::applicationFilePath()));
}

void TestLanguageWindow::unwritableScriptShowsErrorAndStaysOpen()
{
    installLanguages({u"German.lang.txt"_s});
    // A data folder that is a file: the script cannot be created, even by root.
    writeFile(m_data + u"file"_s, "x");
    AppIdentity identity = appIdentity();
    // The path now leads through a plain file, as in ".../file/start.bat", so opening it fails
    // with "Not a directory" whatever rights the user has. The next init() puts a proper folder
    // back.
    identity.dataFolder = m_data + u"file/"_s;
    setAppIdentity(identity);
    // Yes goes to the restart question and OK to the error that follows it.
    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    const auto window = openWindow();
    window->languageBox->setCurrentIndex(window->languageBox->findData(u"German"_s));
    QTest::mouseClick(window->okButton, Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 2);

    QCOMPARE(boxes.seen[1].title, QStringLiteral("Tilvaro"));
    QCOMPARE(boxes.seen[1].icon, QMessageBox::Critical);
    // The folder already ends in a slash, so the file name follows %1 directly. The system's own
    // reason closes the sentence.
    QCOMPARE(boxes.seen[1].text,
        QStringLiteral("Cannot create file \"%1start.bat\". Not a directory").arg(identity.dataFolder));
    QVERIFY(window->isVisible());
    // Rejected is also the result of a dialog that hasn't been accepted yet; together with the
    // visible window it shows that OK didn't go through.
    QCOMPARE(window->result(), int(QDialog::Rejected));
    QCOMPARE(window->chosenLanguage(), QStringLiteral("German"));
    QCOMPARE(window->creditView->toPlainText(), QStringLiteral("Anna Berg\nCarl Dorn"));
    QCOMPARE(readFile(m_data + u"file"_s), QByteArray("x"));
    // Neither kept nor started: the next start stays in the running language.
    QCOMPARE(m_events, QStringList());
}

void TestLanguageWindow::linkOpensTranslationPage()
{
    // Has to exist before the click, as it collects the addresses the window opens.
    UrlSpy spy;
    const auto window = openWindow();
    QTest::mouseClick(window->contributeLink, Qt::LeftButton);
    QCOMPARE(spy.opened.size(), 1);
    const QUrl url = spy.opened[0];
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.host(), QString::fromUtf8(BuildConfig::WebHost));
    QCOMPARE(url.path(), QStringLiteral("/translation/"));
    QVERIFY(window->isVisible());

    // Readable on the dark window: the style's link colour, not a fixed blue.
    const QColor text = window->contributeLink->palette().color(QPalette::WindowText);
    // Compared with the application's palette, so the link follows the style if its colours
    // change.
    QCOMPARE(text, qApp->palette().color(QPalette::Link));
    const QColor back = window->buttonPanel->palette().color(QPalette::Window);
    // 4.5 to 1 is the least contrast that the web accessibility guidelines ask for ordinary text.
    // A failure prints the ratio found.
    QVERIFY2(contrastRatio(text, back) >= 4.5, qPrintable(QString::number(contrastRatio(text, back))));
}

void TestLanguageWindow::reachedWithoutTheMouse()
{
    // The link is reached by Tab and followed by Enter or Space, and the
    // boxes are named for a screen reader by the labels above them.
    UrlSpy spy;
    const auto window = openWindow();
    window->activateWindow();
    // Keyboard focus depends on an active window; without one, focusWidget() below may be null and
    // the Tab presses would have no target.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Each relation is a pair of the labelling object and the kind of relation, so first is the
    // label whose text a screen reader speaks.
    const auto labels = QAccessible::queryAccessibleInterface(window->languageBox)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0].first->text(QAccessible::Name), QStringLiteral("User Interface Language:"));
    QCOMPARE(QAccessible::queryAccessibleInterface(window->creditView)->text(QAccessible::Name),
        QStringLiteral("Translated by:"));
    QAccessibleInterface *link = QAccessible::queryAccessibleInterface(window->contributeLink);
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), QStringLiteral("Contribute to Translation"));
    QVERIFY(link->state().focusable);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        // Both rounds start from the list box. After the first one the link has the focus, and the
        // second would otherwise prove nothing about Tab.
        window->languageBox->setFocus(Qt::OtherFocusReason);
        // Stops after six presses, so a link left out of the Tab order fails the check below and
        // doesn't loop for ever.
        for (int tabs = 0; tabs < 6 && !window->contributeLink->hasFocus(); ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(window->contributeLink->hasFocus());
        QTest::keyClick(window->contributeLink, key);
    }
    // And pressed by an assistive tool, as a click would.
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // One opening for Return, one for Space and one for the press action: a key handled twice
    // would raise the count.
    QCOMPARE(spy.opened.size(), 3);
    for (const QUrl &url : std::as_const(spy.opened))
        QCOMPARE(url.path(), QStringLiteral("/translation/"));
    QVERIFY(window->isVisible());
}

void TestLanguageWindow::refusedTranslationPageIsShownToCopy()
{
    UrlSpy spy;
    // Set before the click, so the window is told that the address could not be opened and has to
    // show it instead.
    spy.setRefusing(true);
    BoxAnswerer boxes;
    const auto window = openWindow();
    QTest::mouseClick(window->contributeLink, Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text,
        u"No program could open this address:\n"_s + QString::fromUtf8(BuildConfig::TranslationUrl));
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
    QVERIFY(window->isVisible());
}

// Opens the window from the real menu twice. trigger() doesn't return while the modal window is
// open, so a timer has to find and close it.
void TestLanguageWindow::menuOpensItModally()
{
    MainWindow app(std::nullopt); // no update check from this test
    QVERIFY(part<QAction>(app, "languageAction")->isVisible());
    // These pointers turn null when their window is deleted, which is what the check in the loop
    // relies on.
    QList<QPointer<LanguageWindow>> opened;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto *window = qobject_cast<LanguageWindow *>(QApplication::activeModalWidget());
        // A window already noted gets no second Escape. The second window may reuse the first
        // one's address, but the first pointer is null by then and can't be taken for it.
        if (!window || opened.contains(window))
            return;
        // Noted while the window surely exists, as the key press is what leads to its end.
        opened << window;
        QTest::keyClick(window->languageBox, Qt::Key_Escape);
    });
    poll.start(10);
    for (int i = 0; i < 2; ++i) {
        part<QAction>(app, "languageAction")->trigger();
        // Already counted when trigger() returns, which shows that the call waited for the window;
        // one that was merely shown would not have been seen by the timer yet.
        QCOMPARE(opened.size(), i + 1);
        QVERIFY(opened[i].isNull()); // gone once the call returns
    }
}

// A plain application: an exception that left a handler would end the test.
QTEST_MAIN(TestLanguageWindow)
#include "tst_languagewindow.moc"
