// The language window under the program's own look: layout, flags, credits,
// the restart question, the restart script and the translation link.
#include "app/application.h"
#include "app/mainwindow.h"
#include "app/style.h"
#include "common/appearance.h"
#include "common/appglobals.h"
#include "common/buildconfig.h"
#include "localization/languagechoice.h"
#include "localization/languagetexts.h"
#include "localization/translateform.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {
// Drives a real TTranslateForm with simulated input and checks its look, its files and the calls
// it makes. The languages come from the globals LanguageFiles, LanguageFolder and
// CurrentLanguageName, which a test must fill before openForm(). Choosing another language and
// pressing OK asks for a restart, hands on the file name, writes the script, launches it and
// quits; m_events records these calls in order. BoxAnswerer answers message boxes from a timer
// while they block, so it is created before the click. main() supplies the application object
// whose notify() the failed write depends on.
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
    // The list is consumed by box number: the first answer goes to the first box, and boxes
    // without a planned answer get Escape. A default-built answerer thus serves as a check that no
    // box appears, without letting one hang the test.
    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers = {})
        : m_answers(std::move(answers))
    {
        // The timer is a member, so destroying the answerer destroys the sender and ends the
        // connection that captured `this`.
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Taken while the box is still open, since pressing a button below may end its life.
            SeenBox s {box->windowTitle(), box->text(), box->icon(), {}, {}};
            for (QAbstractButton *b : box->buttons())
                s.captions << b->text();
            if (box->defaultButton())
                s.defaultCaption = box->defaultButton()->text();
            seen << s;
            // Counting starts after the append: with one box seen the index is 0. An index past
            // the list gives NoButton, which is answered with Escape like a button the box lacks.
            const QMessageBox::StandardButton answer = m_answers.value(seen.size() - 1, QMessageBox::NoButton);
            if (answer == QMessageBox::NoButton || !box->button(answer))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(answer)->click();
        });
        // The ticks arrive only while events are processed, including inside the loop of a
        // blocking box.
        m_poll.start(10);
    }
    // Grows by one for each box answered and is never cleared, so its size is the number of boxes
    // since the answerer was built.
    QList<SeenBox> seen;

private:
    QList<QMessageBox::StandardButton> m_answers;
    QTimer m_poll;
};

// Calls `call` when it receives a User event.
class CallOnEvent : public QObject {
public:
    // Takes over the function, which may refer to the caller's local variables; the object
    // therefore must not be sent events after those are gone.
    explicit CallOnEvent(std::function<void()> call)
        : m_call(std::move(call))
    {
    }
    // An exception from the call is not caught here and leaves event() toward whoever delivered
    // the event. Other event types take the normal path of QObject.
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        m_call();
        return true;
    }

private:
    std::function<void()> m_call;
};

// Receives addresses in place of a browser. It needs Q_OBJECT because QDesktopServices finds the
// receiving slot by its name, which is also why the generated moc file is included at the end.
class UrlSpy : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // The name and the QUrl parameter must match the "open" given to setUrlHandler(), as no
    // compiler check ties them together.
    void open(const QUrl &url) { opened << url; }
};

// Replaces the file's content and checks that the byte count matches. A failed check leaves only
// this function, so the test is marked as failed while its caller continues.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives an empty array both for an empty file and for one that cannot be opened; the tests compare
// with non-empty text, so a missing file still fails.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A flag as the list draws it, alone on a transparent 16 x 16 image.
QImage flagImage(const QIcon &icon)
{
    // The transparent ground matters: pixels the flag leaves alone keep an alpha below 255 and are
    // left out by flagDifference().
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
    // Brings a screenshot and a flag with different storage formats to plain ARGB values that can
    // be compared channel by channel.
    const QImage x = shot.convertToFormat(QImage::Format_ARGB32);
    const QImage y = flag.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < y.height(); ++row)
        for (int col = 0; col < y.width(); ++col) {
            const QRgb q = y.pixel(col, row);
            if (qAlpha(q) < 255)
                continue;
            // Checked before reading the pixel, so a position partly outside the picture is
            // reported as a complete mismatch.
            if (!x.rect().contains(at + QPoint(col, row)))
                return 255;
            const QRgb p = x.pixel(at + QPoint(col, row));
            // Takes the largest channel difference, with missing opacity as a fourth channel. An
            // opaque flag pixel over a picture pixel of alpha 100 gives at least 155, even if the
            // colours agree.
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), 255 - qAlpha(p)});
        }
    return worst;
}

} // namespace

// The slots run in the order declared, and the data rows of a _data slot go to the slot named
// without that ending. init() and cleanup() surround each row, not just each test.
class TestTranslateForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layoutAndTexts();
    void englishOnlyClosesWithoutAsking_data();
    void englishOnlyClosesWithoutAsking();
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
    void menuOpensItModally();

private:
    // A window over the language folder, recording what it hands on.
    std::unique_ptr<TTranslateForm> openForm();

    // Removed with its content when the test object goes out of scope in main().
    QTemporaryDir m_folder;
    // The folder with the German and French files, without a closing slash, unlike m_data; paths
    // into it need their own separator.
    QString m_languages;
    // Different for each test and row, and ends in a slash, so names are simply appended.
    QString m_data;
    QStringList m_events; // "set <file>", "launch", "quit", in order
    QString m_launchedScript;
    QString m_launchedFolder;
};

// Runs once, before any form exists, because the font substitution and the style must be in force
// when the first one is laid out.
void TestTranslateForm::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Requests for Tahoma are met by this font where Tahoma is missing, so the label widths
    // checked later depend on its metrics.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    applySapphireKamri(*qApp);
    QVERIFY(m_folder.isValid());
    m_languages = m_folder.filePath("languages");
    QVERIFY(QDir().mkpath(m_languages));
    // Has a byte order mark, CRLF line ends and two names divided by a comma; the expected credit
    // is the two names on separate lines with none of those marks left.
    writeFile(m_languages + "/German.lang.txt",
        "\xEF\xBB\xBF{Language}Sprache\r\n{INFO:Translated By}Anna Berg, Carl Dorn\r\n");
    // Has no credit entry at all, so choosing French shows what the form puts in its place.
    writeFile(m_languages + "/French.lang.txt", "{OK}D'accord\n");
}

void TestTranslateForm::init()
{
    // A new folder each time, since some tests require that no start.bat exists and one that the
    // folder is quite empty.
    m_data = m_folder.filePath(QStringLiteral("data%1/").arg(QRandomGenerator::global()->generate()));
    QVERIFY(QDir().mkpath(m_data));
    {
        // Only the folder is replaced; the other identity values stay as they were found.
        AppIdentity id = appIdentity();
        id.dataFolder = m_data;
        setAppIdentity(id);
    }
    // These three globals are what the form builds its list from. Empty, they leave English as the
    // single entry.
    LanguageFiles.clear();
    LanguageFolder.clear();
    CurrentLanguageName.clear();
    m_events.clear();
    m_launchedScript.clear();
    m_launchedFolder.clear();
}

// The globals outlive the test, so they are emptied here too, even after a failed check has ended
// the test early.
void TestTranslateForm::cleanup()
{
    LanguageFiles.clear();
    LanguageFolder.clear();
    CurrentLanguageName.clear();
}

// Fill the language globals first: the tests expect the list and the selection to reflect them as
// soon as the form is open. The returned form belongs to the caller and must not outlive the test
// object that its callbacks write to.
std::unique_ptr<TTranslateForm> TestTranslateForm::openForm()
{
    // Given in the order launch, quit. Neither starts nor ends anything here, which lets the test
    // look at the state after a confirmed restart.
    RestartActions restart {
        [this](const QString &script, const QString &folder) {
            m_events << QStringLiteral("launch");
            m_launchedScript = script;
            m_launchedFolder = folder;
        },
        [this] { m_events << QStringLiteral("quit"); },
    };
    auto form = std::make_unique<TTranslateForm>(
        nullptr, [this](const QString &file) { m_events << QStringLiteral("set ") + file; }, restart);
    form->show();
    // Reported as a warning because QVERIFY returns no value and would not compile in this
    // function.
    if (!QTest::qWaitForWindowExposed(form.get()))
        qWarning("language window not exposed");
    return form;
}

// Compares fixed positions exactly; the label widths depend on the font, so they are held between
// a minimum width and the controls' left edge.
void TestTranslateForm::layoutAndTexts()
{
    const auto form = openForm();
    QCOMPARE(form->objectName(), QStringLiteral("TranslateForm"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Language"));
    QCOMPARE(form->size(), QSize(622, 227));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QCOMPARE(form->font().pixelSize(), 11);

    QCOMPARE(form->Label1->text(), QStringLiteral("User Interface Language:"));
    // The adjustment cancels the real width: at 185 it is 178 - 185 = -7, which gives 178 again.
    // Only the position and the height can fail here, and the width has its own checks below.
    QCOMPARE(form->Label1->geometry().adjusted(0, 0, 178 - form->Label1->width(), 0), QRect(8, 8, 178, 19));
    QCOMPARE(form->ComboBox1->geometry(), QRect(263, 8, 350, 24));
    QCOMPARE(form->ComboBox1->font().pixelSize(), 13);
    QCOMPARE(form->Label2->text(), QStringLiteral("Translated by:"));
    QCOMPARE(form->Label2->geometry().adjusted(0, 0, 102 - form->Label2->width(), 0), QRect(8, 45, 102, 19));
    QCOMPARE(form->RichEdit1->geometry(), QRect(263, 42, 350, 130));
    QVERIFY(form->RichEdit1->isReadOnly());
    QCOMPARE(form->RichEdit1->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(form->RichEdit1->palette().color(QPalette::Base), form->palette().color(QPalette::Button));
    QCOMPARE(form->Panel2->geometry(), QRect(0, 181, 622, 1));
    // The panel begins right under the line above it, 181 + 1 = 182, and reaches the bottom edge
    // at 182 + 45 = 227.
    QCOMPARE(form->Panel1->geometry(), QRect(0, 182, 622, 45));
    QCOMPARE(form->Label3->text(), QStringLiteral("Contribute to Translation"));
    QCOMPARE(form->Label3->geometry().adjusted(0, 0, 177 - form->Label3->width(), 0), QRect(8, 0, 177, 45));
    QVERIFY(form->Label3->font().underline());
    QCOMPARE(form->Label3->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(form->Label3->toolTip(), QString::fromUtf8(BuildConfig::TranslationUrl));
    QCOMPARE(form->BitBtn1->text(), QStringLiteral("OK"));
    QCOMPARE(form->BitBtn1->geometry(), QRect(263, 6, 165, 33));
    QVERIFY(form->BitBtn1->isDefault());
    QCOMPARE(form->BitBtn2->text(), QStringLiteral("Cancel"));
    QCOMPARE(form->BitBtn2->geometry(), QRect(448, 6, 165, 33));
    // Labels keep at least their designed widths and show their whole text
    // in the substituted font, clear of the controls on their right.
    QCOMPARE(std::max(form->Label1->width(), 178), form->Label1->width());
    QCOMPARE(std::max(form->Label2->width(), 102), form->Label2->width());
    QCOMPARE(std::max(form->Label3->width(), 177), form->Label3->width());
    for (QLabel *label : {form->Label1, form->Label2, form->Label3}) {
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
        // Columns up to 262 are free for a label, since right() is its last own column and the
        // controls start at 263.
        QVERIFY2(label->geometry().right() < 263, qPrintable(label->text()));
    }

    // Every flag of the list is there.
    QCOMPARE(form->VirtualImageList1.size(), FlagCount);
    // Asks for a picture from each icon, as an icon that could not be loaded would still count in
    // the size above.
    for (const QIcon &flag : form->VirtualImageList1)
        QVERIFY(!flag.pixmap(16, 16).isNull());
}

// Pairs each way of closing with the dialog result it must leave; "close" is the case without its
// own branch in the test.
void TestTranslateForm::englishOnlyClosesWithoutAsking_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << QStringLiteral("ok") << int(QDialog::Accepted);
    QTest::newRow("Enter") << QStringLiteral("enter") << int(QDialog::Accepted);
    QTest::newRow("Cancel") << QStringLiteral("cancel") << int(QDialog::Rejected);
    QTest::newRow("Escape") << QStringLiteral("escape") << int(QDialog::Rejected);
    QTest::newRow("title bar") << QStringLiteral("close") << int(QDialog::Rejected);
}

// The choice equals the language the form opened with, so even OK must not ask, write a script or
// call back.
void TestTranslateForm::englishOnlyClosesWithoutAsking()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    BoxAnswerer boxes;
    const auto form = openForm();
    QCOMPARE(form->ComboBox1->count(), 1);
    QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("English"));
    QCOMPARE(form->RichEdit1->toPlainText(), QStringLiteral("Tambrix"));
    // InitialLanguage is a global that the form sets on opening, and the language that OK compares
    // the choice with.
    QCOMPARE(InitialLanguage, QStringLiteral("English"));

    // The keys are sent to the combo box as if it had the focus, so it must pass Return and Escape
    // on to the dialog.
    if (how == "ok")
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    else if (how == "enter")
        QTest::keyClick(form->ComboBox1, Qt::Key_Return);
    else if (how == "cancel")
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(form->ComboBox1, Qt::Key_Escape);
    else
        form->close();
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), result);
    // Three intervals of the answerer's 10 ms timer, long enough for a box that opens late to be
    // seen and counted.
    QTest::qWait(30);
    QCOMPARE(boxes.seen.size(), 0);
    QCOMPARE(m_events, QStringList());
    QVERIFY(!QFile::exists(m_data + "start.bat"));
}

// Flags are given by index. 1 belongs to "English" with exactly this case, while "english" and the
// empty name get index 0.
void TestTranslateForm::itemsDrawnWithTheirFlags_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("flag");
    QTest::newRow("English") << QStringLiteral("English") << 1;
    QTest::newRow("german") << QStringLiteral("German") << 2;
    QTest::newRow("Ukrainian") << QStringLiteral("Ukrainian") << 27;
    QTest::newRow("lower-case english") << QStringLiteral("english") << 0;
    QTest::newRow("entry without suffix") << QString() << 0;
}

void TestTranslateForm::itemsDrawnWithTheirFlags()
{
    QFETCH(QString, item);
    QFETCH(int, flag);
    // Five rows result: these four and the built-in English. "junk" has no language suffix and
    // becomes a row with an empty text, which the last data row looks for.
    LanguageFiles = {"German.lang.txt", "english.lang.txt", "junk", "Ukrainian.lang.txt"};
    LanguageFolder = m_languages;
    const auto form = openForm();
    QCOMPARE(form->ComboBox1->count(), 5);
    // MatchFixedString alone ignores case and could return "English" for "english"; the second
    // flag keeps the two rows apart.
    const int index = form->ComboBox1->findText(item, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    QVERIFY(index >= 0);

    QImage line(200, 18, QImage::Format_ARGB32_Premultiplied);
    line.fill(Qt::transparent);
    {
        // The inner block makes sure that the painter has finished before the image is examined.
        QPainter p(&line);
        p.setPen(Qt::black);
        form->ComboBox1DrawItem(&p, index, line.rect());
    }
    // Exact equality is possible because the form draws the same icon, at the same size, that
    // flagImage() draws. The flag belongs at the very top left of the row.
    QCOMPARE(flagDifference(line, QPoint(0, 0), flagImage(form->VirtualImageList1[flag])), 0);
    // The text starts right of the flag, and is there for a named item.
    bool inked = false;
    // Looks for text to the right of the 16 pixel flag. Alpha above 128 leaves out faint edges,
    // and the search stops at the first hit.
    for (int x = 16; x < line.width() && !inked; ++x)
        for (int y = 0; y < line.height() && !inked; ++y)
            inked = qAlpha(line.pixel(x, y)) > 128;
    QCOMPARE(inked, !item.isEmpty());
}

// Looks at real screenshots, so the flag must be shown by the box and by the open list, not just
// by the drawing method called alone.
void TestTranslateForm::closedBoxAndListShowTheFlag()
{
    const auto form = openForm();
    const QImage english = flagImage(form->VirtualImageList1[1]);
    // Scans for the flag and returns its top left corner, or (-1, -1) if no place matches. Up to 8
    // steps of difference per channel are accepted, unlike the exact match asked of the drawing
    // method.
    const auto containsFlag = [&](const QImage &shot, const QRect &area) {
        for (int y = area.top(); y + 16 <= area.bottom() + 1; ++y)
            for (int x = area.left(); x + 16 <= area.right() + 1; ++x)
                if (flagDifference(shot, QPoint(x, y), english) <= 8)
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    const QImage closed = form->ComboBox1->grab().toImage();
    const QPoint at = containsFlag(closed, closed.rect());
    QVERIFY2(at.x() >= 0, "no flag in the closed box");
    QVERIFY(at.x() < 12);

    form->ComboBox1->showPopup();
    QAbstractItemView *view = form->ComboBox1->view();
    QTRY_VERIFY(view->isVisible());
    const QRect row = view->visualRect(view->model()->index(0, 0));
    // 18 is the height the item drawing test uses for its image, so both look at rows of the same
    // size.
    QCOMPARE(row.height(), 18);
    const QImage list = view->viewport()->grab().toImage();
    // The area is exactly one flag in size, so there is one place to try and the flag has to start
    // in the row's corner.
    QCOMPARE(containsFlag(list, QRect(row.topLeft(), QSize(16, 16))), row.topLeft());
    form->ComboBox1->hidePopup();
}

// Italian is named in the list but its file was never written, so it stands for a file that cannot
// be read and expects an empty credit without a message.
void TestTranslateForm::creditFollowsChoice_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("credit");
    QTest::newRow("two translators") << QStringLiteral("German") << QStringLiteral("Anna Berg\nCarl Dorn");
    QTest::newRow("no credit line") << QStringLiteral("French") << QStringLiteral("INFO:Translated By");
    QTest::newRow("missing file") << QStringLiteral("Italian") << QString();
    QTest::newRow("back to English") << QStringLiteral("English") << QStringLiteral("Tambrix");
}

void TestTranslateForm::creditFollowsChoice()
{
    QFETCH(QString, item);
    QFETCH(QString, credit);
    LanguageFiles = {"German.lang.txt", "French.lang.txt", "Italian.lang.txt"};
    LanguageFolder = m_languages;
    BoxAnswerer boxes;
    const auto form = openForm();
    QCOMPARE(form->RichEdit1->toPlainText(), QStringLiteral("Tambrix"));
    // Away from English by the keyboard first, so a real change event runs.
    QTest::keyClick(form->ComboBox1, Qt::Key_Down);
    // The key moves one row down from English and lands on French, though German comes first in
    // LanguageFiles.
    QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("French"));
    QCOMPARE(form->RichEdit1->toPlainText(), QStringLiteral("INFO:Translated By"));
    // For the French row the index does not change, so the text shown after the key press has to
    // remain correct by itself.
    form->ComboBox1->setCurrentIndex(form->ComboBox1->findText(item));
    QCOMPARE(form->RichEdit1->toPlainText(), credit);
    // Gives a message box time to open and be recorded before the count is checked.
    QTest::qWait(30);
    QCOMPARE(boxes.seen.size(), 0); // an unreadable file says nothing
}

// Only an exact match with the running language is selected; a different case or an unlisted name
// leaves English selected.
void TestTranslateForm::preselectsRunningLanguage_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("credit");
    QTest::newRow("German") << QStringLiteral("German") << QStringLiteral("German")
                            << QStringLiteral("Anna Berg\nCarl Dorn");
    QTest::newRow("case differs") << QStringLiteral("german") << QStringLiteral("English") << QStringLiteral("Tambrix");
    QTest::newRow("not listed") << QStringLiteral("Klingon") << QStringLiteral("English") << QStringLiteral("Tambrix");
}

// What counts as unchanged is the row selected on opening. With "Klingon" running, the form opens
// on English, and OK then closes it with no question.
void TestTranslateForm::preselectsRunningLanguage()
{
    QFETCH(QString, running);
    QFETCH(QString, selected);
    QFETCH(QString, credit);
    LanguageFiles = {"German.lang.txt", "French.lang.txt"};
    LanguageFolder = m_languages;
    // Has to be set before openForm(), since the selection is checked right after opening.
    CurrentLanguageName = running;
    BoxAnswerer boxes;
    const auto form = openForm();
    QCOMPARE(form->ComboBox1->currentText(), selected);
    QCOMPARE(InitialLanguage, selected);
    QCOMPARE(form->RichEdit1->toPlainText(), credit);
    // The language it opened with counts as no change.
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QCOMPARE(boxes.seen.size(), 0);
}

// The second row passes NoButton, which BoxAnswerer turns into the Escape key.
void TestTranslateForm::notConfirmedChangesNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << int(QMessageBox::No);
    QTest::newRow("Escape") << int(QMessageBox::NoButton);
}

// A refusal must come before any effect: nothing is handed on, nothing is written, and the form
// stays open on German so the user can go on.
void TestTranslateForm::notConfirmedChangesNothing()
{
    QFETCH(int, answer);
    LanguageFiles = {"German.lang.txt"};
    LanguageFolder = m_languages;
    BoxAnswerer boxes({QMessageBox::StandardButton(answer)});
    const auto form = openForm();
    form->ComboBox1->setCurrentIndex(form->ComboBox1->findText("German"));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);

    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Confirmation"));
    QCOMPARE(boxes.seen[0].text, QStringLiteral("Restart Application?"));
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Question);
    QCOMPARE(boxes.seen[0].captions, QStringList({"Yes", "No"}));
    QCOMPARE(boxes.seen[0].defaultCaption, QStringLiteral("Yes"));
    QVERIFY(form->isVisible());
    QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("German"));
    QCOMPARE(m_events, QStringList());
    // Stronger than looking for start.bat alone: the folder was new, so no other file may have
    // appeared either.
    QVERIFY(QDir(m_data).isEmpty());
}

// Follows a confirmed change to the end. The callbacks only record, so the form, the script and
// the order of the calls can be checked afterwards.
void TestTranslateForm::confirmedWritesScriptThenRestarts()
{
    LanguageFiles = {"German.lang.txt"};
    LanguageFolder = m_languages;
    // A script from an earlier restart, 2000 bytes long, lies in the way. The final comparison
    // needs it to be replaced completely.
    writeFile(m_data + "start.bat", QByteArray(2000, '#'));
    BoxAnswerer boxes({QMessageBox::Yes});
    const auto form = openForm();
    form->ComboBox1->setCurrentIndex(form->ComboBox1->findText("German"));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);

    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(m_events, QStringList({"set German.lang.txt", "launch", "quit"}));
    QCOMPARE(m_launchedScript, m_data + "start.bat");
    QCOMPARE(m_launchedFolder, m_data);
    // Compares the written bytes with what restartScriptText() gives for this program's path, so
    // it covers the writing and not the wording of the script.
    QCOMPARE(readFile(m_launchedScript), restartScriptText(QCoreApplication::applicationFilePath()));
}

// The restart is confirmed but the script cannot be written. The error must reach the user in a
// box, and neither launch nor quit may follow.
void TestTranslateForm::unwritableScriptShowsErrorAndStaysOpen()
{
    LanguageFiles = {"German.lang.txt"};
    LanguageFolder = m_languages;
    // A data folder that is a file: the script cannot be created, even by root.
    writeFile(m_data + "file", "x");
    {
        AppIdentity id = appIdentity();
        // The path runs through an ordinary file, so opening start.bat under it fails with the
        // "Not a directory" text expected below.
        id.dataFolder = m_data + "file/";
        setAppIdentity(id);
    }
    // The first answer accepts the restart, the second closes the error box.
    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    const auto form = openForm();
    form->ComboBox1->setCurrentIndex(form->ComboBox1->findText("German"));
    // Run as an event handler runs, so the exception reaches the
    // application's notify(). (Not through the button itself: Qt's own frames
    // between there and notify() are built without unwinding clean-ups.)
    CallOnEvent handler([&] { form->BitBtn1Click(); });
    QEvent event(QEvent::User);
    // sendEvent() delivers at once and passes through notify(), so both boxes have been answered
    // when it returns. It does not take over the event, which may therefore live on the stack.
    QCoreApplication::sendEvent(&handler, &event);
    QCOMPARE(boxes.seen.size(), 2);

    QCOMPARE(boxes.seen[1].title, QStringLiteral("Tilvaro"));
    QCOMPARE(boxes.seen[1].icon, QMessageBox::Critical);
    // The folder already ends in a slash, so the file name follows %1 without one.
    QCOMPARE(boxes.seen[1].text,
        QStringLiteral("Cannot create file \"%1start.bat\". Not a directory").arg(appIdentity().dataFolder));
    QVERIFY(form->isVisible());
    // The choice was handed on before the write; nothing was started.
    QCOMPARE(m_events, QStringList({"set German.lang.txt"}));
}

// Checks the address by its parts and then the link's colour; opening the page must leave the form
// open.
void TestTranslateForm::linkOpensTranslationPage()
{
    UrlSpy spy;
    // From here on https addresses go to the spy's slot and no browser starts. The setting holds
    // for the whole process, so it has to be undone.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &spy, "open");
    // Runs on each way out, also when a failed check returns early. It is declared after the spy
    // and so runs before the spy is destroyed, which keeps the handler from pointing at a dead
    // object.
    auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
    const auto form = openForm();
    QTest::mouseClick(form->Label3, Qt::LeftButton);
    QCOMPARE(spy.opened.size(), 1);
    const QUrl url = spy.opened[0];
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.host(), QString::fromUtf8(BuildConfig::WebHost));
    QCOMPARE(url.path(), QStringLiteral("/translation/"));
    QVERIFY(form->isVisible());

    // Readable on the dark window: the style's link colour, not a fixed blue.
    const QColor text = form->Label3->palette().color(QPalette::WindowText);
    QCOMPARE(text, qApp->palette().color(QPalette::Link));
    // The background is that of the panel the link lies on, since this is what the reader sees
    // behind the text.
    const QColor back = form->Panel1->palette().color(QPalette::Window);
    QVERIFY2(contrastRatio(text, back) >= 4.5, qPrintable(QString::number(contrastRatio(text, back))));
}

// The call to trigger() blocks while the form is open, so a timer closes the form from within;
// without it the test would not get past the first call.
void TestTranslateForm::menuOpensItModally()
{
    MainWindow app(std::nullopt); // no update check from this test
    // The action is hidden, yet the loop below requires that triggering it still opens the form.
    QVERIFY(!app.languageAction->isVisible());
    // The guarded pointers turn null when a form is deleted. The plain size of the list still
    // counts how many were opened.
    QList<QPointer<TTranslateForm>> opened;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TTranslateForm *>(QApplication::activeModalWidget());
        // Skips ticks without a form and ticks that find the same form again, so that each is
        // recorded and closed once.
        if (!form || opened.contains(form))
            return;
        opened << form;
        QTest::keyClick(form->ComboBox1, Qt::Key_Escape);
    });
    poll.start(10);
    // Opening twice shows that the deleted first form does not stand in the way of a second one.
    for (int i = 0; i < 2; ++i) {
        app.languageAction->trigger();
        QCOMPARE(opened.size(), i + 1);
        QVERIFY(opened[i].isNull()); // gone once the call returns
    }
}

// Written out in place of a Qt Test main macro because the tests need TilvaroApplication, whose
// notify() has to receive the exception of the failed write. It must exist before any widget is
// created.
int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestTranslateForm t;
    // The exit code comes from qExec(), which returns 0 when no test failed.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_translateform.moc"
