// Choosing a picture in the picture chooser plays it as Load Picture...
// does: the question before a game with moves is lost, the square part when
// the player asked for one, the board replaced. The menu item and the empty
// board's button open it; what was played comes back in its Recent group.
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "modalcloser.h"
#include "onemove.h"
#include "picture/picture.h"
#include "picture/picturechooser.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "userdata/rememberedchoices.h"
#include "windowparts.h"

#include <QAction>
#include <QClipboard>
#include <QColorSpace>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
QString fixture(const char *name)
{
    return QStringLiteral(TILVARO_FIXTURES "/pictures/") + QLatin1String(name);
}

// Plays the part of the player in the chooser once it opens: `act` gets it
// when it is the modal window, and runs once.
class ChooserPlayer {
public:
    explicit ChooserPlayer(std::function<void(PictureChooser &)> act)
        : m_act(std::move(act))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *chooser = qobject_cast<PictureChooser *>(QApplication::activeModalWidget());
            if (!chooser || !m_act)
                return;
            ++opened;
            std::exchange(m_act, nullptr)(*chooser);
            // A check that failed in there left the chooser open: closed,
            // so that the failure is told rather than waited out.
            if (QTest::currentTestFailed() && chooser->isVisible())
                chooser->reject();
        });
        m_poll.start(10);
    }
    int opened = 0;

private:
    std::function<void(PictureChooser &)> m_act;
    QTimer m_poll;
};

// The player's keys in the chooser: the group `tabs` Ctrl+Tabs along, the
// `rights`th picture there, then Enter.
void chooseByKeys(PictureChooser &chooser, int tabs, int rights)
{
    // The keys go where the keyboard is, once the chooser has it.
    QVERIFY(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() && chooser.isAncestorOf(QApplication::focusWidget()); }, 10000));
    const int wanted = (int(chooser.currentGroup()) + tabs) % 3;
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor([&] { return int(chooser.currentGroup()) == wanted; }, 10000));
    QListWidget *list = chooser.groupList(chooser.currentGroup());
    QVERIFY(QTest::qWaitFor([&] { return list->hasFocus() && list->count() > rights; }, 10000));
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < rights; ++i)
        QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Return);
}

QImage pixelsOf(QImage image)
{
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setColorSpace(QColorSpace());
    return image;
}
} // namespace

class TestPictureChoosing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void choosingAsksBeforeAGameIsLost_data();
    void choosingAsksBeforeAGameIsLost();
    void squarePartIsOfferedAsForLoad();
    void playedPicturesComeBackInRecent();
    void emptyBoardButtonOpensTheChooser();

private:
    QTemporaryDir m_folders;
    QString m_collection;
    MainWindow *m_window = nullptr;
};

void TestPictureChoosing::initTestCase()
{
    AppIdentity identity = withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_folders);
    // A program folder of the test's own, with two of the collection's
    // pictures in it (the rest are missing, and marked).
    identity.programFolder = m_folders.filePath(QStringLiteral("program/"));
    m_collection = identity.programFolder + QStringLiteral("pictures/");
    QDir().mkpath(m_collection);
    QVERIFY(QFile::copy(fixture("small.png"), m_collection + QStringLiteral("valley.png")));
    QVERIFY(QFile::copy(fixture("rot6.jpg"), m_collection + QStringLiteral("balloons.png")));
    setAppIdentity(identity);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_folders.filePath(QStringLiteral("cache"))));
}

void TestPictureChoosing::init()
{
    writeAskBeforeAbandoning(true);
    writeUseSquarePart(false);
    m_window = new MainWindow(std::nullopt);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(waitForLoads(*m_window));
}

void TestPictureChoosing::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestPictureChoosing::choosingAsksBeforeAGameIsLost_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no keeps the game") << false;
    QTest::newRow("yes plays the picture") << true;
}

void TestPictureChoosing::choosingAsksBeforeAGameIsLost()
{
    QFETCH(bool, yes);
    QVERIFY(loadAndWait(*m_window, fixture("small.jpg")));
    m_window->startGame();
    makeOneMove(*m_window);
    QCOMPARE(m_window->game().moves(), 1);
    const Game before = m_window->game();

    ModalCloser closer;
    closer.answerQuestion(yes ? QMessageBox::Yes : QMessageBox::No);
    ChooserPlayer player([](PictureChooser &chooser) { chooseByKeys(chooser, 0, 0); });
    PictureLoads loads(*m_window);
    QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(QTest::qWaitFor([&] { return player.opened == 1 && !QApplication::activeModalWidget(); }, 10000));
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].text, QStringLiteral("Abandon this game?"));
    if (!yes) {
        QVERIFY(!m_window->isLoadingPicture());
        QCOMPARE(m_window->game(), before);
        return;
    }
    QVERIFY(loads.waitFor());
    QVERIFY(loads.applied(0));
    QCOMPARE(m_window->game().moves(), 0);
    QCOMPARE(pixelsOf(part<BoardView>(*m_window, "boardView")->picture()),
        pixelsOf(decodePicture(m_collection + QStringLiteral("valley.png"),
            part<BoardView>(*m_window, "boardView")->largestPictureSize())));
}

void TestPictureChoosing::squarePartIsOfferedAsForLoad()
{
    writeUseSquarePart(true);
    const QImage shown = part<BoardView>(*m_window, "boardView")->picture();
    int squarePartAsked = 0;
    // The chooser's second picture is not square: the square part box
    // opens, and Cancel there leaves everything as it was.
    QTimer cancelSquarePart;
    QObject::connect(&cancelSquarePart, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == QLatin1String("squarePartDialog")) {
            ++squarePartAsked;
            QTest::keyClick(modal, Qt::Key_Escape);
        }
    });
    cancelSquarePart.start(10);
    ChooserPlayer player([](PictureChooser &chooser) { chooseByKeys(chooser, 0, 1); });
    PictureLoads loads(*m_window);
    part<QAction>(*m_window, "choosePictureAction")->trigger();
    QVERIFY(loads.waitFor());
    QVERIFY(!loads.applied(0));
    QCOMPARE(squarePartAsked, 1);
    QCOMPARE(part<BoardView>(*m_window, "boardView")->picture(), shown);
}

void TestPictureChoosing::playedPicturesComeBackInRecent()
{
    // Loaded the usual way, at 3 x 5; the collection's own pictures never
    // crowd the recent ones.
    part<QSpinBox>(*m_window, "columnsSpinBox")->setValue(3);
    part<QSpinBox>(*m_window, "rowsSpinBox")->setValue(5);
    QVERIFY(loadAndWait(*m_window, fixture("small.gif")));
    QVERIFY(loadAndWait(*m_window, m_collection + QStringLiteral("valley.png")));
    // A picture pasted from another program is kept, so it can come back.
    QImage copied(40, 30, QImage::Format_RGB32);
    copied.fill(Qt::magenta);
    QApplication::clipboard()->setImage(copied);
    PictureLoads pasted(*m_window);
    part<QAction>(*m_window, "pastePictureAction")->trigger();
    QVERIFY(pasted.waitFor());
    QVERIFY(pasted.applied(0));
    QStringList seen;
    ChooserPlayer player([&](PictureChooser &chooser) {
        // The chooser opens on the group used last: the collection.
        QCOMPARE(chooser.currentGroup(), PictureGroup::Collection);
        QListWidget *collection = chooser.groupList(PictureGroup::Collection);
        QCOMPARE(collection->count(), 9);
        QListWidget *recent = chooser.groupList(PictureGroup::Recent);
        for (int i = 0; i < recent->count(); ++i)
            seen.append(recent->item(i)->text());
        chooseByKeys(chooser, 1, 0);
    });
    PictureLoads loads(*m_window);
    part<QAction>(*m_window, "choosePictureAction")->trigger();
    QVERIFY(loads.waitFor());
    QVERIFY(loads.applied(0));
    // Newest first (earlier tests' pictures after them).
    QCOMPARE(seen.mid(0, 2).join(QLatin1Char('|')), QStringLiteral("Pasted picture\n3 × 5|small.gif\n3 × 5"));
    // The paste came back from its kept file.
    QCOMPARE(QColor(part<BoardView>(*m_window, "boardView")->picture().pixel(5, 5)), QColor(Qt::magenta));

    // The next time it opens on Recent, the group used last.
    bool onRecent = false;
    ChooserPlayer again([&](PictureChooser &chooser) {
        onRecent = chooser.currentGroup() == PictureGroup::Recent;
        chooser.reject();
    });
    part<QAction>(*m_window, "choosePictureAction")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return again.opened == 1 && !QApplication::activeModalWidget(); }, 10000));
    QVERIFY(onRecent);
}

void TestPictureChoosing::emptyBoardButtonOpensTheChooser()
{
    // No picture beside the program: the board is empty, the button on it.
    auto *button = part<QPushButton>(*m_window, "emptyBoardChooseButton");
    QVERIFY(!part<BoardView>(*m_window, "boardView")->hasPicture());
    QVERIFY(button->isVisible());
    ChooserPlayer player([](PictureChooser &chooser) { chooseByKeys(chooser, 0, 0); });
    PictureLoads loads(*m_window);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(loads.waitFor());
    QVERIFY(loads.applied(0));
    QCOMPARE(player.opened, 1);
    QVERIFY(!button->isVisible());
}

QTEST_MAIN(TestPictureChoosing)
#include "tst_picturechoosing.moc"
