// The game in a right-to-left language, as it starts in Arabic: the shipped
// language file active, the windows laid out from the right, the board and
// its picture not mirrored.
#include "about/aboutwindow.h"
#include "app/application.h"
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "feedback/feedbackwindow.h"
#include "localization/languagechoice.h"
#include "localization/languagesetup.h"
#include "localization/languagewindow.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "windowparts.h"

#include <QColorSpace>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Where each named part of a window stands in its parent, and that parent's width.
struct Placement {
    QRect geometry;
    int parentWidth = 0;
    bool operator==(const Placement &) const = default;
};

QMap<QString, Placement> placements(const QWidget *window)
{
    QMap<QString, Placement> found;
    for (const QWidget *part : window->findChildren<QWidget *>()) {
        if (part->isWindow() || part->objectName().isEmpty() || part->objectName().startsWith(u"qt_"_s))
            continue;
        // Only parts of the window's own, not the inner pieces of a control.
        bool own = true;
        for (const QWidget *up = part->parentWidget(); up != window && own; up = up->parentWidget())
            own = !up->objectName().isEmpty() && !up->objectName().startsWith(u"qt_"_s);
        if (own)
            found.insert(part->objectName(), {part->geometry(), part->parentWidget()->width()});
    }
    return found;
}

// One of the windows with fixed pixel positions, made anew.
std::unique_ptr<QWidget> makeWindow(const QString &which)
{
    if (which == u"Language"_s)
        return std::make_unique<LanguageWindow>(nullptr, nullptr);
    if (which == u"About"_s) {
        auto window = std::make_unique<AboutWindow>();
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }
    auto window = std::make_unique<FeedbackWindow>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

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
    void windowsAreMirrored_data();
    void windowsAreMirrored();
    void aboutInfoMenuOpensFromTheRight();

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
    QCOMPARE(window.chosenLanguage(), u"Arabic"_s);
    QCOMPARE(window.languageBox->currentText(), u"العربية"_s);
    QVERIFY(window.languageBox->count() >= 15);

    // A line of the list leads with its flag at the right, the name beside it.
    QImage line(200, 18, QImage::Format_ARGB32_Premultiplied);
    line.fill(Qt::transparent);
    {
        QPainter painter(&line);
        painter.setPen(Qt::black);
        window.drawLanguageItem(&painter, window.languageBox->currentIndex(), line.rect());
    }
    QImage flag(16, 16, QImage::Format_ARGB32_Premultiplied);
    flag.fill(Qt::transparent);
    {
        QPainter painter(&flag);
        window.flagIcons()[flagIndex(u"Arabic"_s)].paint(&painter, flag.rect());
    }
    QCOMPARE(line.copy(184, 0, 16, 16), flag);
    for (int y = 0; y < line.height(); ++y)
        QCOMPARE(qAlpha(line.pixel(0, y)), 0); // the name ends short of the left edge
}

void TestRightToLeft::windowsAreMirrored_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("leading"); // a part that reads first: at the right from now on
    QTest::addColumn<QString>("following"); // one that reads after it, on the same line
    QTest::newRow("Language") << u"Language"_s << u"languageLabel"_s << u"languageBox"_s;
    QTest::newRow("About") << u"About"_s << u"iconLabel"_s << u"versionLabel"_s;
    QTest::newRow("Feedback") << u"Feedback"_s << u"likePanel"_s << u"dislikePanel"_s;
}

void TestRightToLeft::windowsAreMirrored()
{
    QFETCH(QString, window);
    QFETCH(QString, leading);
    QFETCH(QString, following);
    // The same window, with the same Arabic texts, laid out from the left.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    const QMap<QString, Placement> fromLeft = placements(makeWindow(window).get());
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);

    const std::unique_ptr<QWidget> shown = makeWindow(window);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    QCOMPARE(shown->layoutDirection(), Qt::RightToLeft);
    const QMap<QString, Placement> fromRight = placements(shown.get());
    QCOMPARE(fromRight.keys(), fromLeft.keys());
    QVERIFY(fromRight.contains(leading) && fromRight.contains(following));
    for (auto it = fromLeft.cbegin(); it != fromLeft.cend(); ++it) {
        const QRect left = it->geometry;
        const Placement mirrored {
            QRect(QPoint(it->parentWidth - left.x() - left.width(), left.y()), left.size()), it->parentWidth};
        QVERIFY2(fromRight.value(it.key()) == mirrored, qPrintable(it.key()));
    }
    QVERIFY(fromLeft[leading].geometry.x() < fromLeft[following].geometry.x());
    QVERIFY(fromRight[leading].geometry.x() > fromRight[following].geometry.x());
}

void TestRightToLeft::aboutInfoMenuOpensFromTheRight()
{
    AboutWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QRect menuAt;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activePopupWidget() != window.infoMenu)
            return;
        menuAt = window.infoMenu->geometry();
        window.infoMenu->close();
    });
    poll.start(10);
    QTest::mouseClick(window.infoButton, Qt::LeftButton); // returns once the menu has closed
    QVERIFY(menuAt.isValid());
    // Right under the button, their right edges in line.
    const QRect button(window.infoButton->mapToGlobal(QPoint()), window.infoButton->size());
    QCOMPARE(menuAt.top(), button.bottom() + 1);
    QCOMPARE(menuAt.right(), button.right());
}

int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestRightToLeft t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_righttoleft.moc"
