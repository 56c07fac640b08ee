// The Open dialog for pictures: which names its filters list in any case,
// and its preview.
#include "app/application.h"
#include "app/mainwindow.h"
#include "app/pictureopendialog.h"
#include "app/versioninfo.h"
#include "common/appglobals.h"

#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Returns the full path, or an empty string if opening or writing fails, which callers test with
// isEmpty(). The file is closed when the QFile goes out of scope.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The names the dialog's file list shows, sorted.
QStringList listedNames(const QFileDialog &dialog)
{
    // "listView" is the object name inside Qt's own file dialog widget. If it is absent, the empty
    // list makes the comparison fail instead of crashing.
    const auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
    QStringList names;
    if (!view)
        return names;
    // Reads through the view's model and root index, so the result is what the current filter and
    // folder show, not what is on disk.
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names << model->index(row, 0, view->rootIndex()).data().toString();
    names.sort();
    return names;
}

// Takes a copy, so the caller's list keeps its order. The sort is case-sensitive, as in
// listedNames, so "PHOTO.JPG" comes before "c.jpg" on both sides.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}
} // namespace

// Both dialog tests fill a temporary folder, point a PictureOpenDialog at it and wait for its list
// to load before checking anything.
class TestPictureInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openDialogListsEveryCaseForm_data();
    void openDialogListsEveryCaseForm();
    void openDialogPreviewsPictureUnderCursor();
};

void TestPictureInput::initTestCase()
{
    // Runs once before the tests and moves QStandardPaths to test locations, keeping the user's
    // own settings and data out of the run.
    QStandardPaths::setTestModeEnabled(true);
    setAppIdentity(readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()));
}

void TestPictureInput::openDialogListsEveryCaseForm_data()
{
    // An index into MainWindow::pictureFileFilters(), so these rows also fix the order of that
    // list: reordering it breaks them.
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("listed");
    const QStringList gif {QStringLiteral("a.gif"), QStringLiteral("B.Gif")};
    const QStringList png {QStringLiteral("x.PNG"), QStringLiteral("y.png")};
    const QStringList jpg {QStringLiteral("PHOTO.JPG"), QStringLiteral("c.jpg")};
    const QStringList jpeg {QStringLiteral("Photo.Jpeg"), QStringLiteral("w.jPeG")};
    const QStringList bmp {QStringLiteral("d.bmp"), QStringLiteral("E.BMP")};
    QTest::newRow("All") << 0 << gif + png + jpg + jpeg + bmp;
    QTest::newRow("GIF Image") << 1 << gif;
    QTest::newRow("Portable Network Graphics") << 2 << png;
    // The two JPEG spellings are separate filters, so this one must leave out "Photo.Jpeg".
    QTest::newRow("JPEG Image File (*.jpg)") << 3 << jpg;
    QTest::newRow("JPEG Image File (*.jpeg)") << 4 << jpeg;
    QTest::newRow("Bitmaps") << 5 << bmp;
}

void TestPictureInput::openDialogListsEveryCaseForm()
{
    QFETCH(int, filter);
    QFETCH(QStringList, listed);
    QTemporaryDir dir;
    // Every case form of every type, and names that only look alike.
    for (const char *name : {"a.gif", "B.Gif", "x.PNG", "y.png", "PHOTO.JPG", "c.jpg", "Photo.Jpeg", "w.jPeG", "d.bmp",
             "E.BMP", "f.jpe", "g.tif", "h.png.txt", "xjpeg", "i.GIF.bak"})
        QVERIFY(!writeFile(dir, QLatin1String(name), "x").isEmpty());
    const QStringList filters = MainWindow::pictureFileFilters();
    PictureOpenDialog dialog(nullptr, filters);
    dialog.setDirectory(dir.path());
    dialog.selectNameFilter(filters[filter]);
    dialog.show();
    // The folder is read in the background, so the comparison is retried while events are
    // processed, until it matches or times out.
    QTRY_COMPARE(listedNames(dialog), sorted(listed));
}

void TestPictureInput::openDialogPreviewsPictureUnderCursor()
{
    QTemporaryDir dir;
    QImage wide(600, 400, QImage::Format_RGB32);
    wide.fill(QColor(200, 40, 40));
    QVERIFY(wide.save(dir.filePath(QStringLiteral("WIDE.PNG")), "png"));
    // The name passes the filter but the content cannot be decoded, which must leave the preview
    // empty.
    QVERIFY(!writeFile(dir, QStringLiteral("notes.png"), "not a picture").isEmpty());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.png")));

    PictureOpenDialog dialog(nullptr, MainWindow::pictureFileFilters());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Open"));
    // The lookup of "listView" below depends on this, as a native dialog has no such child widget.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.size(), QSize(760, 480));
    dialog.setDirectory(dir.path());
    dialog.show();
    auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
    QVERIFY(view);
    QTRY_COMPARE(listedNames(dialog),
        QStringList({QStringLiteral("WIDE.PNG"), QStringLiteral("notes.png"), QStringLiteral("sub.png")}));
    // Sets the current index, as moving the cursor would. A name that is not listed changes
    // nothing, so the list must have loaded first. The checks after each call do not wait, so the
    // preview has to be updated before setCurrentIndex returns.
    const auto moveTo = [&](const QString &name) {
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            if (index.data().toString() == name)
                view->setCurrentIndex(index);
        }
    };

    moveTo(QStringLiteral("WIDE.PNG"));
    const QPixmap preview = dialog.previewLabel->pixmap();
    QVERIFY(!preview.isNull());
    // Fitted into the label with its proportions kept.
    QVERIFY2(preview.width() <= PictureOpenDialog::PreviewSide && preview.width() >= PictureOpenDialog::PreviewSide - 8,
        qPrintable(QString::number(preview.width())));
    // The source is 3:2, so the height is two thirds of the width, rounded to nearest: a width of
    // 298 gives 597 / 3 = 199.
    QCOMPARE(preview.height(), (preview.width() * 2 + 1) / 3);
    QCOMPARE(preview.toImage().pixelColor(preview.width() / 2, preview.height() / 2), QColor(200, 40, 40));

    moveTo(QStringLiteral("notes.png"));
    QVERIFY(dialog.previewLabel->pixmap().isNull());
    // Brings a picture back first, so the empty preview for the folder shows that it was cleared,
    // not merely left empty by notes.png.
    moveTo(QStringLiteral("WIDE.PNG"));
    QVERIFY(!dialog.previewLabel->pixmap().isNull());
    moveTo(QStringLiteral("sub.png"));
    QVERIFY(dialog.previewLabel->pixmap().isNull());
}

int main(int argc, char **argv)
{
    // The application object has to exist before any widget is created, so a hand-written main
    // builds this class instead of using a Qt Test macro. The result of qExec becomes the exit
    // code, non-zero on failure.
    TilvaroApplication app(argc, argv);
    TestPictureInput t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_pictureinput.moc"
