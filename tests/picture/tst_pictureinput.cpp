// Pictures that reach the window without the Open dialog's file list (drops
// and pastes), and the Open dialog itself: which names its filters list in
// any case, and its preview.
#include "app/application.h"
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "modalcloser.h"
#include "picture/desktopplaces.h"
#include "picture/picture.h"
#include "picture/pictureopendialog.h"
#include "pictureload.h"
#include "startup/versioninfo.h"
#include "testfiles.h"
#include "windowparts.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QColorSpace>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <limits>

namespace {
// The build defines TILVARO_FIXTURES as a string literal, which the compiler joins to the one
// after it.
QString fixture(const QString &name)
{
    return QStringLiteral(TILVARO_FIXTURES "/pictures/") + name;
}

// Gives an empty array when the file can't be opened, the same as for an empty file.
QByteArray fixtureBytes(const QString &name)
{
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pixels alone: a decoded file's colour space would make equal pixels compare
// unequal, and nothing on screen carries one.
QImage pixelsOf(QImage image)
{
    // Images in different formats don't compare equal either, so both sides are brought to one
    // format before the colour space is removed.
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setColorSpace(QColorSpace());
    return image;
}

// The picture a test expects on the board. It is compared pixel for pixel, so the 600 by 600 limit
// has to give the same size as the window's own load.
QImage pictureOf(const QString &path)
{
    return pixelsOf(decodePicture(path, QSize(600, 600)));
}

// The test is the window's only clock (see tst_mainwindow).
void holdTimers(MainWindow &window)
{
    // The longest interval, about 24.8 days, keeps the timers from firing during a test while
    // isActive() still tells whether the window started them. Stopping them would lose that.
    for (QTimer *timer : {part<QTimer>(window, "clockTimer"), part<QTimer>(window, "glideTimer")})
        timer->setInterval(std::numeric_limits<int>::max());
}

// A window playing small.bmp, the clock running.
void startPlaying(MainWindow &window)
{
    // The timers are held before the game starts, so no tick can slip in. The load must be
    // finished before startGame(), and the clock is then ticked once by hand.
    holdTimers(window);
    QVERIFY(loadAndWait(window, fixture(QStringLiteral("small.bmp"))));
    window.startGame();
    sessionOf(window).tickClock();
}

// The window as startPlaying() left it: the same game, picture and clock.
void verifyStillPlaying(const MainWindow &window, const Game &before)
{
    // `before` is a copy taken ahead of the drop or paste, so any change to the game shows. The
    // clock and picture are compared separately.
    QVERIFY(window.game() == before);
    QVERIFY(part<QTimer>(window, "clockTimer")->isActive());
    QCOMPARE(
        pixelsOf(part<BoardView>(window, "boardView")->picture()), pictureOf(fixture(QStringLiteral("small.bmp"))));
}

// The window after a load of `path`: its picture, no game, Start Game ready.
void verifyLoaded(const MainWindow &window, const QImage &picture)
{
    // `picture` must already have been through pixelsOf(), as what pictureOf() returns has.
    QCOMPARE(pixelsOf(part<BoardView>(window, "boardView")->picture()), picture);
    QVERIFY(!window.game().hasBoard());
    QVERIFY(!part<QTimer>(window, "clockTimer")->isActive());
    QVERIFY(part<QPushButton>(window, "startGameButton")->isEnabled());
}

// The names the dialog's file list shows, sorted.
QStringList listedNames(const QFileDialog &dialog)
{
    const auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
    QStringList names;
    // An empty list makes the caller's comparison fail, where using the missing view would crash.
    if (!view)
        return names;
    // The rows are counted below the view's root index, which stands for the folder being shown;
    // the model's top level is not that folder.
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names << model->index(row, 0, view->rootIndex()).data().toString();
    // This sort is case sensitive and puts capitals first, so WIDE.PNG comes before notes.png in
    // the expected lists.
    names.sort();
    return names;
}

// Puts an expected list in the order listedNames() uses, so that tables can be written in any
// order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}
} // namespace

// Qt Test runs initTestCase() first and then the other slots in turn. A slot ending in _data isn't
// a test: it fills the table for the slot of the same name, which then runs once for each row.
class TestPictureInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dropLoadsOnlyPictureFiles_data();
    void dropLoadsOnlyPictureFiles();
    void pasteLoadsPictureOrSaysWhy_data();
    void pasteLoadsPictureOrSaysWhy();
    void openDialogListsEveryCaseForm_data();
    void openDialogListsEveryCaseForm();
    void openDialogPreviewsPictureUnderCursor();
    void previewLeavesDialogAnswering();
    void userFolderAsXdgUserDirReadsIt_data();
    void userFolderAsXdgUserDirReadsIt();
    void openDialogOffersDesktopPlaces();
};

void TestPictureInput::initTestCase()
{
    // Sends Qt's writable standard locations to test folders, so that the user's own settings and
    // caches aren't used. It has to come before a window looks them up.
    QStandardPaths::setTestModeEnabled(true);
    setAppIdentity(readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()));
}

// Each row is one drag. `loads` does double duty: it names the picture expected on the board and,
// when empty, says that the drag must be refused from the start.
void TestPictureInput::dropLoadsOnlyPictureFiles_data()
{
    QTest::addColumn<QStringList>("files"); // fixture names, or written ones with a leading '+'
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::DropActions>("actions");
    QTest::addColumn<QString>("loads"); // the file that loads, empty for a refused drop
    const Qt::DropActions copyOrMove = Qt::CopyAction | Qt::MoveAction;
    QTest::newRow("picture file") << QStringList {QStringLiteral("small.jpg")} << QString() << copyOrMove
                                  << "small.jpg";
    QTest::newRow("several files: the first") << QStringList {QStringLiteral("small.jpg"), QStringLiteral("small.png")}
                                              << QString() << copyOrMove << "small.jpg";
    // Names with '+' are written with the bytes of small.png, so this one is a good picture under
    // a text file's name.
    QTest::newRow("PNG named .txt loads by content")
        << QStringList {QStringLiteral("+picture.txt")} << QString() << copyOrMove << "+picture.txt";
    // The first file alone decides; the good picture after it is not tried.
    QTest::newRow("first of several is no picture")
        << QStringList {QStringLiteral("text-named.png"), QStringLiteral("small.png")} << QString() << copyOrMove
        << QString();
    QTest::newRow("empty file") << QStringList {QStringLiteral("empty.jpg")} << QString() << copyOrMove << QString();
    // The slash at the end makes pathOf() create a folder. Its name ends like a picture's, so a
    // check of the name alone would let it through.
    QTest::newRow("folder") << QStringList {QStringLiteral("+folder.png/")} << QString() << copyOrMove << QString();
    QTest::newRow("web address") << QStringList {QStringLiteral("http://tambrix.example/a.png")} << QString()
                                 << copyOrMove << QString();
    // The text is a picture's file name, but without a URL it counts only as text.
    QTest::newRow("text") << QStringList() << QStringLiteral("small.png") << copyOrMove << QString();
    // A moved file would be deleted by the program it came from.
    QTest::newRow("move only") << QStringList {QStringLiteral("small.jpg")} << QString()
                               << Qt::DropActions(Qt::MoveAction) << QString();
}

void TestPictureInput::dropLoadsOnlyPictureFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QString, text);
    QFETCH(Qt::DropActions, actions);
    QFETCH(QString, loads);
    QTemporaryDir dir;
    // Turns a table name into a path, creating what has to exist: "+folder.png/" becomes a folder
    // "folder.png" and "+picture.txt" a file "picture.txt", both in the temporary folder. Web
    // addresses come back unchanged and plain names mean fixtures.
    const auto pathOf = [&](const QString &name) {
        if (name.startsWith(QLatin1String("http")))
            return name;
        if (!name.startsWith(QLatin1Char('+')))
            return fixture(name);
        if (name.endsWith(QLatin1Char('/'))) {
            QDir(dir.path()).mkdir(name.mid(1).chopped(1));
            return dir.filePath(name.mid(1).chopped(1));
        }
        return writeFile(dir, name.mid(1), fixtureBytes(QStringLiteral("small.png")));
    };
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &name : files) {
        const QString path = pathOf(name);
        urls << (path.startsWith(QLatin1String("http")) ? QUrl(path) : QUrl::fromLocalFile(path));
    }
    // With no files the URLs are left unset, so the text row offers text and nothing else.
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);

    MainWindow window(std::nullopt);
    startPlaying(window);
    const Game before = window.game();
    // In place before the events are sent, so that any message box is recorded in `seen`.
    ModalCloser closer;
    const QPoint at = part<BoardView>(window, "boardView")->geometry().center();
    // Enter, move and drop are sent in the order a real drag delivers them, and all three must
    // give the same answer. sendEvent() returns after the window has handled the event, so
    // isAccepted() can be read at once.
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QCOMPARE(enter.isAccepted(), !loads.isEmpty());
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QCOMPARE(move.isAccepted(), !loads.isEmpty());
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    // Created before the drop, so that it sees the load the drop begins.
    PictureLoads loaded(window);
    QCoreApplication::sendEvent(&window, &drop);
    QCOMPARE(drop.isAccepted(), !loads.isEmpty());
    if (loads.isEmpty()) {
        // No load began: the pointer would show one on its way.
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        // Lets queued work run first; a count of zero taken straight after the drop would prove
        // little.
        QCoreApplication::processEvents();
        QCOMPARE(loaded.finished(), 0);
        QVERIFY(closer.seen.isEmpty());
        verifyStillPlaying(window, before);
        return;
    }
    QVERIFY(loaded.waitFor());
    QVERIFY(loaded.applied(0));
    QVERIFY(closer.seen.isEmpty());
    // Most of these drags offer copy and move together, and the window has to report a copy so
    // that the source keeps its file.
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    // Undoes the '+' naming: "+picture.txt" is read from the temporary folder and "small.jpg" from
    // the fixtures.
    verifyLoaded(window, pictureOf(loads.startsWith(QLatin1Char('+')) ? dir.filePath(loads.mid(1)) : fixture(loads)));
}

// Rows with a message must fail with exactly that text. A copied file is named in it, while pasted
// bytes have no name and are called "The pasted picture".
void TestPictureInput::pasteLoadsPictureOrSaysWhy_data()
{
    QTest::addColumn<QString>("offer"); // "image", a MIME type for fixture bytes, "file", or "text"
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // the error box's text, empty when it loads
    QTest::newRow("image data") << "image"
                                << "small.png" << QString();
    QTest::newRow("PNG bytes") << "image/png"
                               << "small.png" << QString();
    QTest::newRow("JPEG bytes") << "image/jpeg"
                                << "small.jpg" << QString();
    QTest::newRow("copied picture file") << "file"
                                         << "Photo.Jpeg" << QString();
    QTest::newRow("copied file that is no picture")
        << "file"
        << "text-named.png"
        << "The picture \"text-named.png\" could not be loaded.\nThis file is not a GIF, PNG, JPEG or BMP picture.";
    QTest::newRow("damaged PNG bytes")
        << "image/png"
        << "truncated.png"
        << "The pasted picture could not be loaded.\nThe picture is damaged or incomplete.";
    // The text is the path of a good picture, to show that a path pasted as text is not followed.
    QTest::newRow("text") << "text"
                          << "small.png"
                          << "The clipboard holds no picture.";
}

void TestPictureInput::pasteLoadsPictureOrSaysWhy()
{
    QFETCH(QString, offer);
    QFETCH(QString, file);
    QFETCH(QString, message);
    // Made with new because the clipboard takes ownership in setMimeData(); it must not be deleted
    // here.
    auto *data = new QMimeData;
    // The three plain words are tried first. Any other offer is taken as a MIME type, and the
    // fixture's bytes go in undecoded under it, damaged ones included.
    if (offer == QLatin1String("image"))
        data->setImageData(QImage(fixture(file)));
    else if (offer == QLatin1String("file"))
        data->setUrls({QUrl::fromLocalFile(fixture(file))});
    else if (offer == QLatin1String("text"))
        data->setText(fixture(file));
    else
        data->setData(offer, fixtureBytes(file));
    QGuiApplication::clipboard()->setMimeData(data);

    MainWindow window(std::nullopt);
    startPlaying(window);
    const Game before = window.game();
    window.show();
    // Keyboard shortcuts work only in the active window, so Ctrl+V has to wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(waitForLoads(window)); // the start's, which finds no picture here
    ModalCloser closer;
    // Created after the start's load has finished, or applied(0) would be about that one and not
    // the paste.
    PictureLoads loads(window);
    // Ctrl+V, as a player pastes.
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    // Cleared while a load may still be running, so the load has to manage with what it took when
    // the key was pressed.
    QGuiApplication::clipboard()->clear();
    // Text is refused at once; anything else is a load.
    if (offer != QLatin1String("text")) {
        QVERIFY(loads.waitFor());
        // A load that fails finishes as well, but isn't applied. So applied(0) has to be true just
        // when the row expects no message.
        QCOMPARE(loads.applied(0), message.isEmpty());
    }
    if (message.isEmpty()) {
        QVERIFY(closer.seen.isEmpty());
        verifyLoaded(window, pictureOf(fixture(file)));
        return;
    }
    // Exactly one box: a second one for the same failure would be caught here.
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Tilvaro"));
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(closer.seen[0].text, message);
    // A paste that was refused must leave the game, its picture and the running clock as they
    // were.
    verifyStillPlaying(window, before);
}

void TestPictureInput::openDialogListsEveryCaseForm_data()
{
    // The position in PictureOpenDialog::pictureFilters(), so a filter added anywhere but at the
    // end changes the numbers below.
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("listed");
    const QStringList gif {QStringLiteral("a.gif"), QStringLiteral("B.Gif")};
    const QStringList png {QStringLiteral("x.PNG"), QStringLiteral("y.png")};
    const QStringList jpg {QStringLiteral("PHOTO.JPG"), QStringLiteral("c.jpg")};
    const QStringList jpeg {QStringLiteral("Photo.Jpeg"), QStringLiteral("w.jPeG")};
    const QStringList bmp {QStringLiteral("d.bmp"), QStringLiteral("E.BMP")};
    // The first filter is expected to show the five others' files together, and nothing besides.
    QTest::newRow("All") << 0 << gif + png + jpg + jpeg + bmp;
    QTest::newRow("GIF Image") << 1 << gif;
    QTest::newRow("Portable Network Graphics") << 2 << png;
    QTest::newRow("JPEG Image File (*.jpg)") << 3 << jpg;
    QTest::newRow("JPEG Image File (*.jpeg)") << 4 << jpeg;
    QTest::newRow("Bitmaps") << 5 << bmp;
}

// Fifteen files are written and at most ten are expected. The other five come close in different
// ways: f.jpe and g.tif have types that aren't offered, h.png.txt and i.GIF.bak hold a known
// suffix in the middle, and xjpeg has no dot. One byte is enough for each, as listing goes by
// name.
void TestPictureInput::openDialogListsEveryCaseForm()
{
    QFETCH(int, filter);
    QFETCH(QStringList, listed);
    QTemporaryDir dir;
    // Every case form of every type, and names that only look alike.
    for (const char *name : {"a.gif", "B.Gif", "x.PNG", "y.png", "PHOTO.JPG", "c.jpg", "Photo.Jpeg", "w.jPeG", "d.bmp",
             "E.BMP", "f.jpe", "g.tif", "h.png.txt", "xjpeg", "i.GIF.bak"})
        QVERIFY(!writeFile(dir, QLatin1String(name), "x").isEmpty());
    // The dialog and selectNameFilter() use the same list, so the filter chosen is one the dialog
    // has, word for word.
    const QStringList filters = PictureOpenDialog::pictureFilters();
    PictureOpenDialog dialog(nullptr, filters);
    dialog.setDirectory(dir.path());
    dialog.selectNameFilter(filters[filter]);
    dialog.show();
    // Qt's file dialog reads the folder in the background, so the list is compared again until it
    // matches or time runs out.
    QTRY_COMPARE(listedNames(dialog), sorted(listed));
}

void TestPictureInput::openDialogPreviewsPictureUnderCursor()
{
    QTemporaryDir dir;
    // The sides are 3 to 2, which the height check below depends on.
    QImage wide(600, 400, QImage::Format_RGB32);
    wide.fill(QColor(200, 40, 40));
    QVERIFY(wide.save(dir.filePath(QStringLiteral("WIDE.PNG")), "png"));
    QVERIFY(!writeFile(dir, QStringLiteral("notes.png"), "not a picture").isEmpty());
    // A folder with a picture's name: it is listed, but moving to it must show no preview.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.png")));

    PictureOpenDialog dialog(nullptr, PictureOpenDialog::pictureFilters());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Open"));
    // The test finds "listView" among the dialog's child widgets, which a native dialog wouldn't
    // have.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.size(), QSize(760, 480));
    dialog.setDirectory(dir.path());
    dialog.show();
    auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
    QVERIFY(view);
    QTRY_COMPARE(listedNames(dialog),
        QStringList({QStringLiteral("WIDE.PNG"), QStringLiteral("notes.png"), QStringLiteral("sub.png")}));
    // Moves the cursor as a player would and returns once the preview has settled, so the label
    // can be read straight after. A name that isn't listed leaves the cursor where it was.
    const auto moveTo = [&](const QString &name) {
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            if (index.data().toString() == name)
                view->setCurrentIndex(index);
        }
        // The preview decodes away from the window's thread.
        QTRY_VERIFY(!dialog.isPreviewing());
    };

    moveTo(QStringLiteral("WIDE.PNG"));
    const QPixmap preview = dialog.previewLabel->pixmap();
    QVERIFY(!preview.isNull());
    // Fitted into the label with its proportions kept.
    QVERIFY2(preview.width() <= PictureOpenDialog::PreviewSide && preview.width() >= PictureOpenDialog::PreviewSide - 8,
        qPrintable(QString::number(preview.width())));
    // Two thirds of the width, rounded to the nearest pixel: a width of 160 gives 321 / 3 = 107,
    // where 106.67 is exact.
    QCOMPARE(preview.height(), (preview.width() * 2 + 1) / 3);
    QCOMPARE(preview.toImage().pixelColor(preview.width() / 2, preview.height() / 2), QColor(200, 40, 40));

    // Going from a good picture to a bad one must clear the label, not leave the earlier preview
    // standing.
    moveTo(QStringLiteral("notes.png"));
    QVERIFY(dialog.previewLabel->pixmap().isNull());
    // A preview is put back before moving to the folder, so that an empty label afterwards means
    // it was cleared.
    moveTo(QStringLiteral("WIDE.PNG"));
    QVERIFY(!dialog.previewLabel->pixmap().isNull());
    moveTo(QStringLiteral("sub.png"));
    QVERIFY(dialog.previewLabel->pixmap().isNull());
}

// Times a decode on its own and then the call that asks for the same preview. The call has to
// return in under half that time, and a second request made meanwhile has to win.
void TestPictureInput::previewLeavesDialogAnswering()
{
    // Noise: slow to inflate, a few hundred milliseconds here.
    QTemporaryDir dir;
    QImage noise(4000, 4000, QImage::Format_RGB32);
    // A fixed starting value gives the same picture on each run.
    quint32 state = 7;
    for (int y = 0; y < noise.height(); ++y) {
        // RGB32 keeps a pixel in 32 bits, so a line can be written as quint32 values.
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            // The unsigned arithmetic wraps at 32 bits, which C++ defines and the generator counts
            // on.
            state = state * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat soonest and would compress well, so the
            // upper 24 are used as the colour. The top byte is then set to opaque.
            line[x] = 0xFF000000u | (state >> 8);
        }
    }
    const QString slow = dir.filePath(QStringLiteral("noise.png"));
    QVERIFY(noise.save(slow));
    QImage green(90, 60, QImage::Format_RGB32);
    green.fill(QColor(30, 180, 60));
    const QString small = dir.filePath(QStringLiteral("green.png"));
    QVERIFY(green.save(small));
    QElapsedTimer whole;
    // Measured on the machine running the test, so the limit below grows and shrinks with its
    // speed.
    whole.start();
    QVERIFY(!decodePicturePreview(slow, QSize(160, 160)).isNull());
    const qint64 decodeMs = whole.elapsed();

    PictureOpenDialog dialog(nullptr, PictureOpenDialog::pictureFilters());
    // Listening before the first request, so a signal for the overtaken preview would be counted
    // too.
    QSignalSpy finished(&dialog, &PictureOpenDialog::previewFinished);
    QElapsedTimer clock;
    clock.start();
    dialog.showPreview(slow);
    const qint64 returnedMs = clock.elapsed();
    qInfo("the preview returned after %lld ms; its decode takes %lld ms", returnedMs, decodeMs);
    // With a quick decode, timer noise could decide the comparison that follows, so the test fails
    // here and says why.
    QVERIFY2(decodeMs > 100, "the picture decodes too fast to show anything");
    QVERIFY2(returnedMs < decodeMs / 2, qPrintable(QStringLiteral("%1 of %2 ms").arg(returnedMs).arg(decodeMs)));
    // No events have run since the call, so the result can't have been delivered and the preview
    // must count as pending.
    QVERIFY(dialog.isPreviewing());
    // The cursor moves on before it came: only the latest file is shown.
    dialog.showPreview(small);
    QTRY_VERIFY(!dialog.isPreviewing());
    // Two previews were asked for and one signal is expected: the overtaken one ends silently.
    QCOMPARE(finished.size(), 1);
    const QImage shown = dialog.previewLabel->pixmap().toImage();
    // The picture fits as it is, so it is shown at its own 90 by 60 and not enlarged.
    QCOMPARE(shown.size(), QSize(90, 60));
    QCOMPARE(shown.pixelColor(45, 30), QColor(30, 180, 60));
}

void TestPictureInput::userFolderAsXdgUserDirReadsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    // One text holds the awkward forms: a comment, an indented line, a slash at the end that must
    // be dropped, and $HOMEX, which begins like $HOME but is another name and so falls back to the
    // home folder.
    const QString file = QStringLiteral("# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                        "  XDG_PICTURES_DIR=\"/srv/photos/\"\nXDG_DOWNLOAD_DIR=\"$HOMEX/d\"\n");
    QTest::newRow("under home") << file << "DESKTOP"
                                << "/home/p/Schreibtisch";
    QTest::newRow("absolute") << file << "PICTURES"
                              << "/srv/photos";
    QTest::newRow("not $HOME: home") << file << "DOWNLOAD"
                                     << "/home/p";
    // An empty text stands for a file that isn't there.
    QTest::newRow("no file: home") << QString() << "PICTURES"
                                   << "/home/p";
    // The desktop alone is expected to fall back to a folder inside home; PICTURES in the row
    // above gives home itself.
    QTest::newRow("no file: home's Desktop") << QString() << "DESKTOP"
                                             << "/home/p/Desktop";
}

void TestPictureInput::userFolderAsXdgUserDirReadsIt()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    // The home folder is passed in, so the expected paths don't depend on who runs the test.
    QCOMPARE(userFolder(text, name, QStringLiteral("/home/p")), folder);
}

void TestPictureInput::openDialogOffersDesktopPlaces()
{
    QTemporaryDir home;
    // A bookmark outside the home folder, to show that such places are offered as well.
    QTemporaryDir elsewhere;
    const QDir dir(home.path());
    // mkpath() makes .config on the way to gtk-3.0, so both settings files below have a folder to
    // go in.
    for (const char *folder : {"Bilder", "Desktop", "Downloads", ".config/gtk-3.0", "My Projects"})
        QVERIFY(dir.mkpath(QLatin1String(folder)));
    // No line names the desktop, so "Desktop" in the sidebar has to come from the fallback.
    QVERIFY(!writeFile(home, QStringLiteral(".config/user-dirs.dirs"),
        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n")
                 .isEmpty());
    // A bookmark's address is percent-encoded; a label may follow it.
    const QByteArray bookmarks = QUrl::fromLocalFile(dir.filePath(QStringLiteral("My Projects"))).toEncoded()
        + " Projects\nfile:///no/such/folder\nsftp://host/srv\n" + QUrl::fromLocalFile(elsewhere.path()).toEncoded()
        + "\n";
    // Four bookmarks go in and two are expected: the folder that doesn't exist and the sftp
    // address are left out.
    QVERIFY(!writeFile(home, QStringLiteral(".config/gtk-3.0/bookmarks"), bookmarks).isEmpty());
    const QByteArray oldHome = qgetenv("HOME");
    // qgetenv() gives a null array for a variable that isn't set and an empty one for a variable
    // set to nothing. The guard below needs the difference to put back what was there.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Both variables are changed before the dialog is made, since it is expected to read its
    // places from this home. With XDG_CONFIG_HOME unset, .config under home is used.
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    // Runs on any way out of the test, including the early return of a failed QCOMPARE, so later
    // tests get the real environment back.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    });

    PictureOpenDialog dialog(nullptr, PictureOpenDialog::pictureFilters());
    const auto local = [&](const char *name) { return QUrl::fromLocalFile(dir.filePath(QLatin1String(name))); };
    // The order is part of what is checked: pictures, desktop and downloads, then home, then the
    // bookmarks as the file has them.
    QCOMPARE(dialog.sidebarUrls(),
        (QList<QUrl> {local("Bilder"), local("Desktop"), local("Downloads"), QUrl::fromLocalFile(home.path()),
            local("My Projects"), QUrl::fromLocalFile(elsewhere.path())}));
    // The dialog starts in the pictures folder named by user-dirs.dirs, here Bilder.
    QCOMPARE(dialog.directory().absolutePath(), dir.filePath(QStringLiteral("Bilder")));
}

// Written out because QTEST_MAIN would create a plain QApplication, and these tests run under the
// program's own application class. It is declared before the test object and so outlives it.
int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestPictureInput t;
    // The result becomes the exit code: zero when the tests pass, otherwise not.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_pictureinput.moc"
