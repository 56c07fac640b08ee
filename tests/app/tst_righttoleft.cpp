// The game in a right-to-left language, as it starts in Arabic: the shipped
// language file active, the windows laid out from the right, the board and
// its picture not mirrored.
#include "app/application.h"
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "localization/languagesetup.h"
#include "localization/languagewindow.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "windowparts.h"

#include <QColorSpace>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QImage pixelsOf(QImage image)
{
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setColorSpace(QColorSpace());
    return image;
}
} // namespace

class TestRightToLeft : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void mainWindowReadsFromTheRight();
    void languageWindowReadsFromTheRight();

private:
    QTemporaryDir m_dir;
};

void TestRightToLeft::initTestCase()
{
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_dir));
    const QString folder = QStringLiteral(TILVARO_SOURCE_DIR "/src/localization/languages");
    const LanguageCatalog catalog = makeLanguageCatalog(folder, installedLanguageFiles(folder), u"Arabic"_s);
    QCOMPARE(catalog.activeLanguage, u"Arabic"_s);
    setLanguageCatalog(catalog);
    QGuiApplication::setLayoutDirection(localeOfLanguage(u"Arabic"_s).textDirection());
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
}

void TestRightToLeft::mainWindowReadsFromTheRight()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Red on the left, blue on the right: a mirrored board would swap them.
    QImage picture(600, 600, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QPainter(&picture).fillRect(0, 0, 300, 600, Qt::red);
    const QString path = folder.filePath(u"halves.png"_s);
    QVERIFY(picture.save(path));

    MainWindow window(std::nullopt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadAndWait(window, path));

    QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
    QVERIFY(part<QPushButton>(window, "startGameButton")->text() != u"Start Game"_s);
    QCOMPARE(part<QPushButton>(window, "startGameButton")->text(), translateText(u"Start Game"_s));
    // The top bar runs from the right: Start Game first, at the right edge.
    QVERIFY(part<QPushButton>(window, "startGameButton")->x() > part<QPushButton>(window, "loadPictureButton")->x());
    QVERIFY(part<QPushButton>(window, "loadPictureButton")->x() > part<QSpinBox>(window, "columnsSpinBox")->x());
    QVERIFY(part<QPushButton>(window, "startGameButton")->geometry().right()
        > part<QWidget>(window, "topBar")->width() / 2);
    // Every caption fits its control.
    for (QPushButton *button :
        {part<QPushButton>(window, "startGameButton"), part<QPushButton>(window, "loadPictureButton")})
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(), qPrintable(button->text()));

    // The picture as it is, not mirrored: red stays on the left.
    const QImage board = pixelsOf(part<BoardView>(window, "boardView")->grab().toImage());
    QCOMPARE(board.pixelColor(10, 300), QColor(Qt::red));
    QCOMPARE(board.pixelColor(590, 300), QColor(Qt::blue));
    QCOMPARE(board, pixelsOf(picture));

    // A dealt board keeps its cells where they are: the top-left cell is
    // still hit at the top left.
    window.startGame();
    QVERIFY(window.game().hasBoard());
    const QRect topLeft = window.game().geometry().tileRect(Cell {0, 0});
    QVERIFY(topLeft.left() < 300);
}

void TestRightToLeft::languageWindowReadsFromTheRight()
{
    LanguageWindow window(nullptr, nullptr);
    QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(window.windowTitle(), translateText(u"Language"_s));
    QVERIFY(window.windowTitle() != u"Language"_s);
    // The list offers the shipped languages, Arabic selected.
    QCOMPARE(window.languageBox->currentText(), u"Arabic"_s);
    QVERIFY(window.languageBox->count() >= 15);
}

int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestRightToLeft t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_righttoleft.moc"
