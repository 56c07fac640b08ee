// The columns and rows boxes as the player uses them: what is typed, or
// stepped with the keys, is the board Start Game deals and the size kept
// for the next start, in English and in locales with digits of their own.
#include "app/application.h"
#include "app/mainwindow.h"
#include "boardfixture.h"
#include "common/appidentity.h"
#include "localization/languagesetup.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "userdata/settingsstore.h"
#include "windowparts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
QLineEdit *editOf(QSpinBox *box)
{
    QLineEdit *edit = box->findChild<QLineEdit *>();
    if (!edit)
        qFatal("the spin box has no line edit");
    return edit;
}

// Clicks into the box, selects what it holds and types `text` over it.
void typeInto(QSpinBox *box, const QString &text)
{
    QLineEdit *edit = editOf(box);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// As typing on a keyboard laid out for the locale: one key press per
// character, carrying that character (keyClicks takes Latin-1 only).
void typeNativeInto(QSpinBox *box, const QString &text)
{
    QLineEdit *edit = editOf(box);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(c.unicode()), QString(c), Qt::NoModifier);
}

// The value as the settings file holds it.
QString storedValue(const char *name)
{
    return IniSettingsStore(appSettingsPath(appIdentity().title))
        .readText(QStringLiteral("Settings"), QString::fromLatin1(name), QString());
}
} // namespace

class TestBoardCountSpinBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typedCountIsDealt_data();
    void typedCountIsDealt();
    void nativeDigitsAreDealt_data();
    void nativeDigitsAreDealt();

private:
    // A window in the default locale as it is now, with the picture loaded.
    void openWindow();
    void startGame();

    QTemporaryDir m_dir;
    QString m_picture;
    std::unique_ptr<MainWindow> m_window;
};

void TestBoardCountSpinBox::initTestCase()
{
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_dir));
    m_picture = makeBoardPicture(m_dir);
}

void TestBoardCountSpinBox::init()
{
    // No size remembered: every window starts with the default count.
    QFile::remove(appSettingsPath(appIdentity().title));
}

void TestBoardCountSpinBox::cleanup()
{
    m_window.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

void TestBoardCountSpinBox::openWindow()
{
    m_window = std::make_unique<MainWindow>(std::nullopt);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(loadAndWait(*m_window, m_picture));
}

void TestBoardCountSpinBox::startGame()
{
    QTest::mouseClick(part<QPushButton>(*m_window, "startGameButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
}

void TestBoardCountSpinBox::typedCountIsDealt_data()
{
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    QTest::newRow("in range") << QByteArray("columnsSpinBox") << QStringLiteral("7") << 7;
    QTest::newRow("too many") << QByteArray("columnsSpinBox") << QStringLiteral("25") << 10;
    QTest::newRow("too few") << QByteArray("columnsSpinBox") << QStringLiteral("1") << 2;
    QTest::newRow("negative") << QByteArray("columnsSpinBox") << QStringLiteral("-6") << 2;
    QTest::newRow("not a number") << QByteArray("columnsSpinBox") << QStringLiteral("abc") << 2;
    QTest::newRow("rows, too many") << QByteArray("rowsSpinBox") << QStringLiteral("25") << 10;
}

void TestBoardCountSpinBox::typedCountIsDealt()
{
    QFETCH(QByteArray, box);
    QFETCH(QString, typed);
    QFETCH(int, count);
    openWindow();
    const bool columns = box == "columnsSpinBox";
    QSpinBox *spin = part<QSpinBox>(*m_window, box.constData());
    QSpinBox *other = part<QSpinBox>(*m_window, columns ? "rowsSpinBox" : "columnsSpinBox");
    // Only the typing can make the box hold the count.
    QCOMPARE(spin->value(), DefaultBoardCount);
    QVERIFY(count != DefaultBoardCount);
    const int otherCount = other->value();

    typeInto(spin, typed);
    startGame();

    const BoardGeometry &geometry = m_window->game().geometry();
    QCOMPARE(columns ? geometry.columns : geometry.rows, count);
    QCOMPARE(columns ? geometry.rows : geometry.columns, otherCount);
    // Editing ended with the click: the box shows what was dealt.
    QCOMPARE(spin->text(), QString::number(count));
    QCOMPARE(storedValue(columns ? "Columns" : "Rows"), QString::number(count));
}

void TestBoardCountSpinBox::nativeDigitsAreDealt_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Arabic") << QStringLiteral("Arabic");
    QTest::newRow("Persian") << QStringLiteral("Persian");
}

void TestBoardCountSpinBox::nativeDigitsAreDealt()
{
    QFETCH(QString, language);
    // As the game starts in the language.
    const QLocale locale = localeOfLanguage(language);
    QLocale::setDefault(locale);
    QGuiApplication::setLayoutDirection(locale.textDirection());
    QVERIFY2(locale.toString(7) != QStringLiteral("7"), "the locale writes numbers in ASCII digits here");
    openWindow();
    QSpinBox *columns = part<QSpinBox>(*m_window, "columnsSpinBox");
    QSpinBox *rows = part<QSpinBox>(*m_window, "rowsSpinBox");
    QCOMPARE(rows->text(), locale.toString(rows->value()));

    // What the boxes show is dealt: typed digits, a step with the Up key,
    // and the count left as it was.
    const int shownRows = locale.toInt(rows->text());
    typeNativeInto(columns, locale.toString(7));
    QTest::keyClick(columns, Qt::Key_Up);
    QCOMPARE(columns->text(), locale.toString(8));
    startGame();
    QCOMPARE(m_window->game().geometry().columns, 8);
    QCOMPARE(m_window->game().geometry().rows, shownRows);
    // The file holds ASCII digits, whatever the language.
    QCOMPARE(storedValue("Columns"), QStringLiteral("8"));
    QCOMPARE(storedValue("Rows"), QString::number(shownRows));

    // Typed native digits past the range are limited like ASCII ones.
    typeNativeInto(rows, locale.toString(12));
    startGame();
    QCOMPARE(m_window->game().geometry().rows, 10);
    QCOMPARE(rows->text(), locale.toString(10));
    QCOMPARE(storedValue("Rows"), QStringLiteral("10"));
}

int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestBoardCountSpinBox t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_boardcountspinbox.moc"
