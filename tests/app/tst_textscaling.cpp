// The desktop's text size followed where Qt leaves the window's pixels
// unscaled: Xft.dpi 144 with Qt's own scaling turned off (main() below sets
// up such a screen, 1280 x 1024 at 144 dpi). The text grows to its 144-dpi
// size, the top and status bars grow with it so that every text still fits,
// and the window, board and all, still fits the screen.
#include "app/mainwindow.h"
#include "app/style.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "windowparts.h"

#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

class TestTextScaling : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textFollowsTheDesktop();
    void barsHoldTheirTexts();
    void windowFitsTheScreen();

private:
    QTemporaryDir m_dir;
};

void TestTextScaling::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 144.0);
    QCOMPARE(qApp->devicePixelRatio(), 1.0);
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_dir));
    applySapphireKamri(*qApp);
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));
}

void TestTextScaling::textFollowsTheDesktop()
{
    MainWindow window(std::nullopt);
    // 8 points at 144 dpi: 16 pixels, half again the 11 of 96 dpi.
    QVERIFY2(QFontInfo(part<QPushButton>(window, "startGameButton")->font()).pixelSize() >= 15,
        qPrintable(QString::number(QFontInfo(part<QPushButton>(window, "startGameButton")->font()).pixelSize())));
}

void TestTextScaling::barsHoldTheirTexts()
{
    MainWindow window(std::nullopt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const char *name :
        {"startGameButton", "loadPictureButton", "columnsLabel", "columnsSpinBox", "rowsLabel", "rowsSpinBox"}) {
        const auto *control = part<QWidget>(window, name);
        const QSize needed = control->minimumSizeHint().expandedTo(control->sizeHint());
        QVERIFY2(control->width() >= needed.width() && control->height() >= needed.height(),
            qPrintable(QStringLiteral("%1 is %2 x %3, its text needs %4 x %5")
                           .arg(QLatin1String(name))
                           .arg(control->width())
                           .arg(control->height())
                           .arg(needed.width())
                           .arg(needed.height())));
    }
    const auto *status = part<QLabel>(window, "statusLabel");
    QVERIFY(window.statusBar()->height() >= status->fontMetrics().height());
}

void TestTextScaling::windowFitsTheScreen()
{
    MainWindow window(std::nullopt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect room = window.screen()->availableGeometry();
    QVERIFY2(room.contains(window.frameGeometry()),
        qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                       .arg(window.frameGeometry().width())
                       .arg(window.frameGeometry().height())
                       .arg(room.width())
                       .arg(room.height())));
    const auto *board = part<BoardView>(window, "boardView");
    QVERIFY(board->shownBoardRect().width() >= BoardView::MinimumBoardSide);
}

int main(int argc, char *argv[])
{
    QTemporaryDir configDir;
    const QString config = configDir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "large text", "x": 0, "y": 0, "width": 1280, "height": 1024,
        "logicalDpi": 144, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    // As a desktop that sets the text size alone has it: Qt does not scale
    // the window's pixels, only the text follows the dpi.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));
    QApplication app(argc, argv);
    QFont::insertSubstitutions(
        QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("WenQuanYi Micro Hei")});
    TestTextScaling test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_textscaling.moc"
