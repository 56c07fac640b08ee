// The picture chooser the player's way: keys (arrows, Enter, typing a name,
// Ctrl+Tab between the groups) and the mouse (a double click, a click and
// Play), the groups it opens on, thumbnails filling in, and files that have
// gone or can't be loaded marked and refused.
#include "picture/picturechooser.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Writes PNG data whatever suffix the path has, and returns the path in the encoded bytes that
// choice()->nativePath is later compared with. QImage::save makes no folders, so the one in the
// path has to exist already.
QByteArray pictureAt(const QString &path, QColor colour)
{
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path, "png");
    return QFile::encodeName(path);
}

// Members are initialised in the order they are declared, so root has to stay first: collection
// and pictures are built from it. The tests declare a Folders before their chooser, so the
// temporary folder is removed only after the chooser is gone.
struct Folders {
    QTemporaryDir root;
    // The slash at the end lets a file name be appended directly.
    QString collection = root.filePath(QStringLiteral("collection/"));
    QString pictures = root.filePath(QStringLiteral("Pictures/"));
    QList<QByteArray> collectionFiles;
    QByteArray recentFile;
    // Only a path: nothing is written there, which is what makes the recent entry a missing one.
    QByteArray goneFile;

    Folders()
    {
        // Both folders come before the pictures, since pictureAt() can't create them.
        QDir().mkpath(collection);
        QDir().mkpath(pictures);
        // The order matters: contents() pairs index 0 with "One", 1 with "Two" and 2 with "Three".
        for (const char *name : {"one.png", "two.png", "three.png"})
            collectionFiles.append(pictureAt(collection + QLatin1String(name), Qt::blue));
        // cedar.png and cherry.png share their first letter so that typingFindsByName() has to use
        // the second one too.
        for (const char *name : {"apple.png", "banana.png", "cedar.png", "cherry.png"})
            pictureAt(pictures + QLatin1String(name), Qt::green);
        // It has a picture's name but not its contents, so it is expected in the folder's list and
        // then marked as one that can't be loaded. It also sorts last, which
        // ctrlTabGoesToTheFolder() relies on.
        QFile broken(pictures + QStringLiteral("damaged.png"));
        broken.open(QIODevice::WriteOnly);
        broken.write("not a picture at all");
        broken.close();
        // Opening for writing is enough to create the file, empty. The folder group is expected to
        // leave it out.
        QFile notPicture(pictures + QStringLiteral("notes.txt"));
        notPicture.open(QIODevice::WriteOnly);
        recentFile = pictureAt(root.filePath(QStringLiteral("played.png")), Qt::yellow);
        goneFile = QFile::encodeName(root.filePath(QStringLiteral("gone.png")));
    }

    // Describes the same three groups for each test; only the group to open on varies. The
    // selected picture is left as it is by default, for a test to set.
    PictureChooser::Contents contents(PictureGroup group = PictureGroup::Collection) const
    {
        PictureChooser::Contents contents;
        const char *titles[] = {"One", "Two", "Three"};
        for (int i = 0; i < 3; ++i)
            contents.collection.append(ChooserEntry {collectionFiles[i], QLatin1String(titles[i]), QString()});
        // The third value of an entry turns up as the second line of the item's text, as in
        // "played.png\n4 × 4, won". The first entry exists on disk and the second doesn't.
        contents.recent = {ChooserEntry {recentFile, QStringLiteral("played.png"), QStringLiteral("4 × 4, won")},
            ChooserEntry {goneFile, QStringLiteral("gone.png"), QStringLiteral("3 × 3")}};
        contents.picturesFolder = pictures;
        contents.group = group;
        // Kept inside the temporary folder, so a test doesn't find thumbnails left by an earlier
        // run.
        contents.thumbnails = ThumbnailPlace {root.filePath(QStringLiteral("cache/thumbnails/"))};
        return contents;
    }
};

// Runs the event loop while it waits, so background results can arrive. After 20 seconds it gives
// up and returns false, which is why callers wrap it in QVERIFY.
bool waitFilledIn(const PictureChooser &chooser)
{
    return QTest::qWaitFor([&] { return chooser.isFilledIn(); }, 20000);
}

// Compares the first line only, because details and marks follow it: "gone.png\n3 × 3\nNot found"
// is found as "gone.png". The result is null when no item has that title.
QListWidgetItem *itemTitled(QListWidget *list, const QString &title)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().section(QLatin1Char('\n'), 0, 0) == title)
            return list->item(i);
    return nullptr;
}

// The point is in the viewport's coordinates, so clicks made with it go to list->viewport() and
// not to the list.
QPoint centreOf(QListWidget *list, QListWidgetItem *item)
{
    return list->visualItemRect(item).center();
}
} // namespace

class TestPictureChooser : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheGroupAskedFor();
    void arrowsAndEnterChoose();
    void typingFindsByName();
    void ctrlTabGoesToTheFolder();
    void doubleClickChooses();
    void clickAndPlayChoose();
    void marksWhatCantBePlayed();
    void escapeChoosesNothing();
};

void TestPictureChooser::opensOnTheGroupAskedFor()
{
    Folders folders;
    PictureChooser::Contents contents = folders.contents(PictureGroup::Collection);
    // Index 2 of the collection, so row 2 is expected to be current and not the first row.
    contents.selected = folders.collectionFiles[2];
    PictureChooser chooser(contents);
    chooser.show();
    QCOMPARE(chooser.currentGroup(), PictureGroup::Collection);
    QListWidget *list = chooser.groupList(PictureGroup::Collection);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->currentRow(), 2); // the picture chosen last time
    QVERIFY(QTest::qWaitFor([&] { return list->hasFocus(); }, 5000));
    // Thumbnails come in the background; every one of a picture is real.
    QVERIFY(waitFilledIn(chooser));
    for (int i = 0; i < list->count(); ++i) {
        // (64, 64) is the middle of a 128 pixel square. The middle is the place to look, since a
        // 96 by 64 picture is wider than it is tall and need not reach the top and bottom.
        const QImage icon = list->item(i)->icon().pixmap(128).toImage();
        QCOMPARE(QColor(icon.pixel(64, 64)), QColor(Qt::blue));
    }
    // The folder's pictures by name, what is no picture left out.
    QListWidget *folder = chooser.groupList(PictureGroup::Folder);
    QStringList names;
    for (int i = 0; i < folder->count(); ++i)
        names.append(folder->item(i)->text().section(QLatin1Char('\n'), 0, 0));
    // damaged.png stays in the list, as unreadable contents lead to a mark and not to removal.
    // notes.txt is absent.
    QCOMPARE(names.join(QLatin1Char(' ')), QStringLiteral("apple.png banana.png cedar.png cherry.png damaged.png"));

    // No picture is selected here, so the first recent entry is expected to be the current one.
    PictureChooser recentFirst(folders.contents(PictureGroup::Recent));
    recentFirst.show();
    QCOMPARE(recentFirst.currentGroup(), PictureGroup::Recent);
    QCOMPARE(
        recentFirst.groupList(PictureGroup::Recent)->currentItem()->text(), QStringLiteral("played.png\n4 × 4, won"));
}

void TestPictureChooser::arrowsAndEnterChoose()
{
    Folders folders;
    PictureChooser chooser(folders.contents());
    chooser.show();
    QListWidget *list = chooser.groupList(PictureGroup::Collection);
    // Focus arrives through the event loop some time after show(), so it is waited for before keys
    // are sent.
    QVERIFY(QTest::qWaitFor([&] { return list->hasFocus(); }, 5000));
    // From row 0 the keys go to 1, to 2 and back to 1, so Enter takes collectionFiles[1]. Ending
    // on neither the first nor the last row shows that both arrows worked.
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Left);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    QVERIFY(chooser.choice());
    QCOMPARE(chooser.choice()->nativePath, folders.collectionFiles[1]);
    QCOMPARE(chooser.choice()->group, PictureGroup::Collection);
}

void TestPictureChooser::typingFindsByName()
{
    Folders folders;
    PictureChooser chooser(folders.contents(PictureGroup::Folder));
    chooser.show();
    QListWidget *list = chooser.groupList(PictureGroup::Folder);
    // Without this wait the names to search might not be in the list yet.
    QVERIFY(waitFilledIn(chooser));
    QVERIFY(QTest::qWaitFor([&] { return list->hasFocus(); }, 5000));
    // "c" alone would be satisfied by cedar.png, which comes first; "ch" matches only cherry.png.
    QTest::keyClicks(list, QStringLiteral("ch"));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("cherry.png"));
    // Key_Enter is the keypad's key; the other tests press Key_Return, so both are covered.
    QTest::keyClick(list, Qt::Key_Enter);
    QVERIFY(chooser.choice());
    QCOMPARE(chooser.choice()->nativePath, QFile::encodeName(folders.pictures + QStringLiteral("cherry.png")));
    QCOMPARE(chooser.choice()->group, PictureGroup::Folder);
}

void TestPictureChooser::ctrlTabGoesToTheFolder()
{
    Folders folders;
    PictureChooser chooser(folders.contents());
    chooser.show();
    QVERIFY(QTest::qWaitFor([&] { return chooser.groupList(PictureGroup::Collection)->hasFocus(); }, 5000));
    // The key goes to the list of the group then showing, so each step sends it to a different
    // one: Collection, then Recent.
    QTest::keyClick(chooser.groupList(PictureGroup::Collection), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(chooser.currentGroup(), PictureGroup::Recent);
    QTest::keyClick(chooser.groupList(PictureGroup::Recent), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(chooser.currentGroup(), PictureGroup::Folder);
    QListWidget *folder = chooser.groupList(PictureGroup::Folder);
    // Five is the four good pictures and damaged.png. End goes to the last item there is at that
    // moment, so the full list has to be in before it is pressed.
    QVERIFY(QTest::qWaitFor([&] { return folder->hasFocus() && folder->count() == 5; }, 10000));
    QTest::keyClick(folder, Qt::Key_End); // damaged.png, then one back
    QTest::keyClick(folder, Qt::Key_Left);
    QTest::keyClick(folder, Qt::Key_Return);
    QVERIFY(chooser.choice());
    QCOMPARE(chooser.choice()->nativePath, QFile::encodeName(folders.pictures + QStringLiteral("cherry.png")));
}

void TestPictureChooser::doubleClickChooses()
{
    Folders folders;
    PictureChooser chooser(folders.contents());
    chooser.show();
    // Item positions are asked for next, so the window has to be on screen and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QListWidget *list = chooser.groupList(PictureGroup::Collection);
    const QPoint at = centreOf(list, itemTitled(list, QStringLiteral("Three")));
    // A player's double click starts with an ordinary click, so one is sent before it at the same
    // point.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(chooser.choice());
    QCOMPARE(chooser.choice()->nativePath, folders.collectionFiles[2]);
}

void TestPictureChooser::clickAndPlayChoose()
{
    Folders folders;
    PictureChooser chooser(folders.contents(PictureGroup::Recent));
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    // With the filling finished, gone.png has its mark and the texts no longer change between
    // finding the item's place and clicking there.
    QVERIFY(waitFilledIn(chooser));
    QListWidget *list = chooser.groupList(PictureGroup::Recent);
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, centreOf(list, itemTitled(list, QStringLiteral("played.png"))));
    // Found by its object name, which therefore has to stay the same in the chooser.
    auto *play = chooser.findChild<QPushButton *>(QStringLiteral("playButton"));
    QVERIFY(play->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(chooser.choice());
    QCOMPARE(chooser.choice()->nativePath, folders.recentFile);
    QCOMPARE(chooser.choice()->group, PictureGroup::Recent);
}

void TestPictureChooser::marksWhatCantBePlayed()
{
    Folders folders;
    PictureChooser chooser(folders.contents(PictureGroup::Recent));
    chooser.show();
    QVERIFY(waitFilledIn(chooser));
    QListWidget *recent = chooser.groupList(PictureGroup::Recent);
    QListWidgetItem *gone = itemTitled(recent, QStringLiteral("gone.png"));
    // The mark is added as a line of its own below the title and the detail.
    QCOMPARE(gone->text(), QStringLiteral("gone.png\n3 × 3\nNot found"));
    // A screen reader hears the mark with the name, and the group's name.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(recent);
    QVERIFY(access);
    QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Recent"));
    QStringList heard;
    for (int i = 0; i < access->childCount(); ++i)
        heard.append(access->child(i)->text(QAccessible::Name));
    // The lines of the item's text are heard joined by ", ". On failure the names that were heard
    // are printed, separated by "|".
    QVERIFY2(heard.contains(QStringLiteral("gone.png, 3 × 3, Not found")), qPrintable(heard.join(u'|')));
    QVERIFY(heard.contains(QStringLiteral("played.png, 4 × 4, won")));
    QVERIFY(QTest::qWaitFor([&] { return recent->hasFocus(); }, 5000));
    // played.png is row 0 and gone.png row 1. A marked item can still be reached with the arrows;
    // only playing it is refused.
    QTest::keyClick(recent, Qt::Key_Right);
    QCOMPARE(recent->currentItem(), gone);
    auto *play = chooser.findChild<QPushButton *>(QStringLiteral("playButton"));
    QVERIFY(!play->isEnabled());
    // Both ways round the disabled button are tried. A chooser that accepted either would have
    // closed and held a choice.
    QTest::keyClick(recent, Qt::Key_Return);
    QTest::mouseDClick(recent->viewport(), Qt::LeftButton, {}, centreOf(recent, gone));
    QVERIFY(chooser.isVisible());
    QVERIFY(!chooser.choice());

    // This group was never brought to the front, so its marks show that filling in covers groups
    // the player hasn't opened.
    QListWidget *folder = chooser.groupList(PictureGroup::Folder);
    QListWidgetItem *damaged = itemTitled(folder, QStringLiteral("damaged.png"));
    QCOMPARE(damaged->text(), QStringLiteral("damaged.png\nCan't be loaded"));
    QVERIFY(damaged->data(PictureChooser::MarkedRole).toBool());
    // A good picture is checked as well, or marking everything would pass.
    QVERIFY(!itemTitled(folder, QStringLiteral("apple.png"))->data(PictureChooser::MarkedRole).toBool());
}

void TestPictureChooser::escapeChoosesNothing()
{
    Folders folders;
    PictureChooser chooser(folders.contents());
    chooser.show();
    QListWidget *list = chooser.groupList(PictureGroup::Collection);
    QVERIFY(QTest::qWaitFor([&] { return list->hasFocus(); }, 5000));
    QTest::keyClick(list, Qt::Key_Escape);
    // A QDialog's result is Rejected before it is closed too, so it is the visibility check below
    // that shows Escape did something.
    QCOMPARE(chooser.result(), int(QDialog::Rejected));
    QVERIFY(!chooser.isVisible());
    QVERIFY(!chooser.choice());
}

// Supplies main() with a QApplication. The moc include has to follow, since the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestPictureChooser)
#include "tst_picturechooser.moc"
