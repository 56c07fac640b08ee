// Pictures handed to the window from outside: the one named on the game's
// command line, and those later starts hand over. The window is made as the
// game's start makes it: the picture is handed over before it is shown.
#include "app/application.h"
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "common/random.h"
#include "onemove.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "userdata/rememberedchoices.h"
#include "windowparts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <limits>
#include <memory>

namespace {
// What the window is given. The missing file is a path that no test creates, so opening it has to
// fail.
enum class Handed { Picture, MissingFile, Folder };
// What the window is expected to show in the end, whatever was asked or reported on the way.
enum class Shows { SavedGame, HandedPicture, StartupPicture };

// Flat colours let one pixel tell which picture is on the board. The path comes back so that the
// call can stand where a file name is wanted.
QString solidPicture(const QString &path, QColor colour)
{
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path);
    return path;
}

// A picture whose tiles all differ, so that it can be dealt.
QString dealablePicture(const QString &path)
{
    // Each channel runs at its own pace: pixel (10, 20) gets red 70, green 260 % 256 = 4 and blue
    // 30.
    QImage image(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x + y) % 256));
    image.save(path);
    return path;
}

// The alpha bits are forced on because QColor::rgb(), which the result is compared with, is always
// opaque.
QRgb boardCentre(const MainWindow &window)
{
    const QImage shown = part<BoardView>(window, "boardView")->shownPicture();
    return shown.pixel(shown.width() / 2, shown.height() / 2) | 0xff000000u;
}

// A dealable picture must be loaded first. The game is left with one move made, enough for the
// question to be asked.
void dealAndMove(MainWindow &window)
{
    QTest::mouseClick(part<QPushButton>(window, "startGameButton"), Qt::LeftButton);
    makeOneMove(window);
}

// Message boxes on screen, nested ones included.
int openBoxes()
{
    int open = 0;
    // Top-level widgets include hidden ones, so only visible boxes add 1 to the sum.
    for (QWidget *widget : QApplication::topLevelWidgets())
        open += qobject_cast<QMessageBox *>(widget) && widget->isVisible();
    return open;
}

// Answers the boxes that open while it lives, as a player would, and
// remembers what each said. `whileAsked` runs inside each question before
// it is answered, as later starts' hand-overs arrive there.
class BoxAnswers {
public:
    // A modal box runs its own event loop inside the call that opened it, so the answer has to
    // come from a timer. The connection needs no context object: it ends with m_poll, which is a
    // member.
    BoxAnswers(QMessageBox::StandardButton answer, std::function<void()> whileAsked = {})
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, answer, whileAsked] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A box stays up over several polls but is recorded and answered once.
            if (!box || box == m_last)
                return;
            m_last = box;
            texts << box->text();
            // Every box open at once, nested ones too.
            mostOpenAtOnce = std::max(mostOpenAtOnce, openBoxes());
            // Any other box, such as a loader's error, is just dismissed; `whileAsked` does not
            // run for it.
            if (box->objectName() != QLatin1String("abandonQuestion")) {
                QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
                return;
            }
            if (whileAsked)
                whileAsked();
            // Whatever the hand-overs queued runs now, with the question still open, so a second
            // box opened by it is in the next count.
            QCoreApplication::processEvents();
            mostOpenAtOnce = std::max(mostOpenAtOnce, openBoxes());
            // The click waits for the event loop, so this handler has returned before the box
            // closes. With the box as context, the click is dropped if the box is gone by then.
            QTimer::singleShot(0, box, [box, answer] { QTest::mouseClick(box->button(answer), Qt::LeftButton); });
        });
        m_poll.start(10);
    }

    // In the order the boxes opened.
    QStringList texts;
    // Stays 1 as long as no box opens on top of another.
    int mostOpenAtOnce = 0;

private:
    QTimer m_poll;
    // Becomes null when the box is deleted, so a later box at the same address still counts as
    // new.
    QPointer<QMessageBox> m_last;
};
} // namespace

// The macro specialises a Qt template and has to stand at global scope, hence after the unnamed
// namespace.
Q_DECLARE_METATYPE(Handed)
Q_DECLARE_METATYPE(Shows)

class TestHandOver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandLinePictureComesAfterTheStart_data();
    void commandLinePictureComesAfterTheStart();
    void handOversMeetOneQuestion_data();
    void handOversMeetOneQuestion();

private:
    // A window as the game's start makes it, with `picture` from its
    // command line; shown, its timers held.
    MainWindow &openWindow(const std::optional<QByteArray> &picture = std::nullopt);
    // Valid only after init(), which makes the folder anew for each data row.
    QString path(const char *name) const { return m_folders->filePath(QString::fromLatin1(name)); }

    // The identity as first read; init() derives each row's private one from it.
    AppIdentity m_identity;
    std::unique_ptr<QTemporaryDir> m_folders;
    // Held by pointer, so references from openWindow() survive the vector growing. Declared after
    // m_folders, so the windows are destroyed first.
    std::vector<std::unique_ptr<MainWindow>> m_windows;
};

void TestHandOver::initTestCase()
{
    m_identity = readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath());
}

void TestHandOver::init()
{
    m_folders = std::make_unique<QTemporaryDir>();
    setAppIdentity(withPrivateFolders(m_identity, *m_folders));
    writeAskBeforeAbandoning(true);
    seedRandom(20270103);
}

// Runs after a failed check too. The windows have to go before the next init() replaces their
// folders.
void TestHandOver::cleanup()
{
    m_windows.clear();
}

MainWindow &TestHandOver::openWindow(const std::optional<QByteArray> &picture)
{
    auto &window = *m_windows.emplace_back(std::make_unique<MainWindow>(std::nullopt));
    // The largest int is about 24.8 days in milliseconds, so neither timer fires by itself during
    // a test.
    for (QTimer *timer : {part<QTimer>(window, "clockTimer"), part<QTimer>(window, "glideTimer")})
        timer->setInterval(std::numeric_limits<int>::max());
    if (picture)
        window.openPictureFromOutside(*picture);
    window.show();
    // QVERIFY returns without a value, which a function returning a reference can't do, so this
    // only warns.
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("window not exposed");
    return window;
}

void TestHandOver::commandLinePictureComesAfterTheStart_data()
{
    QTest::addColumn<bool>("savedGame"); // else a start-up picture in the data folder
    QTest::addColumn<Handed>("handed");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    // Loads that finish, failed ones included: the start's own, and the handed picture's if it is
    // let through. A No leaves 1.
    QTest::addColumn<int>("loads");
    // The boxes in order; an empty string stands for an error in any words.
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<Shows>("shows");
    const QString question = QStringLiteral("Abandon this game?");
    QTest::newRow("saved game kept") << true << Handed::Picture << QMessageBox::No << 1 << QStringList {question}
                                     << Shows::SavedGame;
    QTest::newRow("saved game given up") << true << Handed::Picture << QMessageBox::Yes << 2 << QStringList {question}
                                         << Shows::HandedPicture;
    // Yes allows the load, but the file is missing: a second box reports it and the saved game
    // stays.
    QTest::newRow("saved game, missing file") << true << Handed::MissingFile << QMessageBox::Yes << 2
                                              << QStringList {question, QString()} << Shows::SavedGame;
    QTest::newRow("start-up picture replaced")
        << false << Handed::Picture << QMessageBox::Yes << 2 << QStringList() << Shows::HandedPicture;
    QTest::newRow("start-up picture, missing file")
        << false << Handed::MissingFile << QMessageBox::Yes << 2 << QStringList {QString()} << Shows::StartupPicture;
    QTest::newRow("start-up picture, a folder")
        << false << Handed::Folder << QMessageBox::Yes << 2 << QStringList {QString()} << Shows::StartupPicture;
}

void TestHandOver::commandLinePictureComesAfterTheStart()
{
    QFETCH(bool, savedGame);
    QFETCH(Handed, handed);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, loads);
    QFETCH(QStringList, boxes);
    QFETCH(Shows, shows);
    const QString dataFolder = appIdentity().dataFolder;
    // The name is appended as it is, so dataFolder must end in a separator. Written before the
    // first window is made, for the start to find.
    solidPicture(dataFolder + QStringLiteral("picture.png"), Qt::red);
    std::optional<Game> saved;
    if (savedGame) {
        MainWindow &first = openWindow();
        QVERIFY(waitForLoads(first));
        QVERIFY(loadAndWait(first, dealablePicture(path("board.png"))));
        dealAndMove(first);
        QCOMPARE(first.game().moves(), 1);
        // A copy, since the window it comes from is destroyed below.
        saved = first.game();
        QVERIFY(first.close());
        m_windows.clear();
    }
    const QString picture = handed == Handed::Picture ? solidPicture(path("blue.png"), Qt::blue)
        : handed == Handed::Folder                    ? path("data")
                                                      : path("nothing here.png");

    // Must exist before the window: the question may already open while openWindow() waits.
    BoxAnswers answers(answer);
    MainWindow &window = openWindow(QFile::encodeName(picture));
    PictureLoads finished(window);
    QVERIFY(finished.waitFor(loads));
    QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    QCoreApplication::processEvents();
    // The error's own words are the loader's business: that it said so is
    // this test's.
    for (QString &text : answers.texts)
        if (text != QLatin1String("Abandon this game?"))
            text.clear();
    // For a saved game and a missing file this compares the question followed by an empty string.
    QCOMPARE(answers.texts, boxes);
    // Checked again now that the boxes are closed, so a load too many is noticed.
    QCOMPARE(finished.finished(), loads);
    switch (shows) {
    // Only rows with a saved game expect this, so `saved` is set here.
    case Shows::SavedGame: QVERIFY(window.game() == *saved); break;
    case Shows::HandedPicture:
        QVERIFY(!window.game().hasBoard());
        QCOMPARE(boardCentre(window), QColor(Qt::blue).rgb());
        break;
    case Shows::StartupPicture:
        QVERIFY(!window.game().hasBoard());
        QCOMPARE(boardCentre(window), QColor(Qt::red).rgb());
        break;
    }
    // Closed without a move, the saved game kept stays for the next start.
    if (shows == Shows::SavedGame) {
        QVERIFY(window.close());
        m_windows.clear();
        MainWindow &next = openWindow();
        QVERIFY(waitForLoads(next));
        QVERIFY(next.game() == *saved);
    }
}

void TestHandOver::handOversMeetOneQuestion_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("yes: the latest opens") << QMessageBox::Yes;
    QTest::newRow("no: none opens") << QMessageBox::No;
}

void TestHandOver::handOversMeetOneQuestion()
{
    QFETCH(QMessageBox::StandardButton, answer);
    MainWindow &window = openWindow();
    QVERIFY(waitForLoads(window));
    QVERIFY(loadAndWait(window, dealablePicture(path("board.png"))));
    dealAndMove(window);
    const Game played = window.game();
    const QByteArray latest = QFile::encodeName(solidPicture(path("blue.png"), Qt::blue));

    // Starts keep coming while the question is open: none of them opens a
    // box of its own, and only the latest counts. Those before it name
    // files that don't exist: opening any of them would say so.
    BoxAnswers answers(answer, [&] {
        // The number goes in after encoding, giving gone-0.png to gone-199.png, none of which
        // exists.
        for (int i = 0; i < 200; ++i)
            window.openPictureFromOutside(QFile::encodeName(path("gone-%1.png")).replace("%1", QByteArray::number(i)));
        window.openPictureFromOutside(latest);
    });
    // Made after the earlier loads are over, so it counts only what the hand-overs cause.
    PictureLoads finished(window);
    for (int i = 0; i < 50; ++i)
        window.openPictureFromOutside(QFile::encodeName(path("early.png")));
    // Waits for the question first; otherwise the next wait could succeed at once, before any box
    // or load.
    QVERIFY(QTest::qWaitFor([&] { return !answers.texts.isEmpty(); }));
    QVERIFY(
        QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr && !window.isLoadingPicture(); }));
    QCoreApplication::processEvents();
    QCOMPARE(answers.texts, QStringList {QStringLiteral("Abandon this game?")});
    QCOMPARE(answers.mostOpenAtOnce, 1);
    if (answer == QMessageBox::Yes) {
        // One load for 251 hand-overs: 50 early, 200 while asked, and the latest.
        QCOMPARE(finished.finished(), 1);
        QCOMPARE(boardCentre(window), QColor(Qt::blue).rgb());
    } else {
        // No turns down the latest along with those before it.
        QCOMPARE(finished.finished(), 0);
        QVERIFY(window.game() == played);
    }
}

int main(int argc, char **argv)
{
    // Made before the test object, so it outlives any windows the test still holds.
    TilvaroApplication app(argc, argv);
    TestHandOver t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_handover.moc"
