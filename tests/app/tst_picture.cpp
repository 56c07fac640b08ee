// Picture decoding by name key, reduced-size decoding and the stretch.
#include "app/picture.h"
#include "common/errors.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// TILVARO_FIXTURES has to be a string literal macro, because it is joined to "/pictures/" at
// compile time. The path is built without checking that the file exists.
QString fixture(const char *name)
{
    return QStringLiteral(TILVARO_FIXTURES "/pictures/") + QLatin1String(name);
}
} // namespace

// Qt Test runs these slots in declaration order, and a slot with a matching _data slot runs once
// per row. formatKey pins the step from name to key to format, which the table tests over fixtures
// then use to choose the format they pass to decodePicture.
class TestPicture : public QObject {
    Q_OBJECT
private slots:
    void formatKey_data();
    void formatKey();
    void decodesEveryFormat_data();
    void decodesEveryFormat();
    void badFilesRaiseClearErrors_data();
    void badFilesRaiseClearErrors();
    void exifOrientationIsApplied();
    void largePicturesDecodeReduced_data();
    void largePicturesDecodeReduced();
    void fortyEightMegapixelPhotoLoads();
    void transparencyShowsWhite();
    void stretchHasNoSmoothing();
};

void TestPicture::formatKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("format");
    // The expected keys fit one rule: take the last four characters, drop a leading dot, and
    // lower-case the rest. Here ".PNG" gives "png", while "Photo.Jpeg" ends in "Jpeg" and gives
    // "jpeg".
    QTest::newRow("upper-case PNG") << "x.PNG"
                                    << "png" << int(PictureFormat::Png);
    QTest::newRow("mixed-case Jpeg") << "/p/Photo.Jpeg"
                                     << "jpeg" << int(PictureFormat::Jpeg);
    // The dot is not required for a four-letter ending: the last four characters of "xjpeg" are
    // already a known key.
    QTest::newRow("jpeg without dot") << "/p/xjpeg"
                                      << "jpeg" << int(PictureFormat::Jpeg);
    QTest::newRow("JPG") << "PHOTO.JPG"
                         << "jpg" << int(PictureFormat::Jpeg);
    QTest::newRow("gif") << "a.gif"
                         << "gif" << int(PictureFormat::Gif);
    QTest::newRow("bmp") << "a.bmp"
                         << "bmp" << int(PictureFormat::Bmp);
    QTest::newRow("jpe is not decoded") << "a.jpe"
                                        << "jpe" << int(PictureFormat::None);
    QTest::newRow("tif is not decoded") << "a.tif"
                                        << "tif" << int(PictureFormat::None);
    // A name shorter than four characters is used whole and must not be read out of range.
    QTest::newRow("short name") << "ab"
                                << "ab" << int(PictureFormat::None);
    // A dot in a folder name must not leak into the key, so "file" is expected and not "png".
    QTest::newRow("folder with dot") << "/a.png/file"
                                     << "file" << int(PictureFormat::None);
}

void TestPicture::formatKey()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(int, format);
    QCOMPARE(pictureFormatKey(name), key);
    // Goes through the computed key again, so this checks the two functions chained as callers use
    // them.
    QCOMPARE(int(pictureFormatFromKey(pictureFormatKey(name))), format);
}

void TestPicture::decodesEveryFormat_data()
{
    QTest::addColumn<QString>("file");
    for (const char *n : {"small.png", "small.gif", "small.jpg", "small.bmp", "upper.PNG", "Photo.Jpeg"})
        QTest::newRow(n) << fixture(n);
}

void TestPicture::decodesEveryFormat()
{
    QFETCH(QString, file);
    // The fixtures are smaller than the 600 x 600 asked for, so 64 x 48 must come back without
    // enlarging. The format must be RGB32 whatever the file type, palette images included.
    const QImage img = decodePicture(file, pictureFormatFromKey(pictureFormatKey(file)), QSize(600, 600));
    QCOMPARE(img.size(), QSize(64, 48));
    QCOMPARE(img.format(), QImage::Format_RGB32);
}

void TestPicture::badFilesRaiseClearErrors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("zero bytes") << fixture("empty.jpg") << "empty.jpg";
    QTest::newRow("truncated png") << fixture("truncated.png") << "truncated.png";
    QTest::newRow("truncated jpeg") << fixture("truncated.jpg") << "truncated.jpg";
    // The format comes from the name, so PNG content is handed over as JPEG and has to be refused,
    // not detected and decoded.
    QTest::newRow("png named .jpg") << fixture("png-named.jpg") << "png-named.jpg";
    QTest::newRow("enormous dimensions") << fixture("huge-header.png") << "huge-header.png";
    QTest::newRow("missing") << QStringLiteral("/nonexistent/p.png") << "p.png";
}

void TestPicture::badFilesRaiseClearErrors()
{
    QFETCH(QString, file);
    QFETCH(QString, mentions);
    try {
        decodePicture(file, pictureFormatFromKey(pictureFormatKey(file)), QSize(600, 600));
        // Reached when nothing was thrown. Without it, a decode that wrongly succeeds would let
        // the row pass.
        QFAIL("expected a DecodeError");
    } catch (const DecodeError &e) {
        const QString msg = QString::fromUtf8(e.what());
        // The text must name the file and say that it could not be loaded. The message itself is
        // printed when a check fails.
        QVERIFY2(msg.contains(mentions), qPrintable(msg));
        QVERIFY2(msg.contains(QStringLiteral("could not be loaded")), qPrintable(msg));
    }
}

void TestPicture::exifOrientationIsApplied()
{
    // Stored 40x20, red left and blue right, tagged "rotate 90 degrees clockwise".
    const QImage img = decodePicture(fixture("rot6.jpg"), PictureFormat::Jpeg, QSize(600, 600));
    // A quarter turn swaps the sides, so 40 x 20 becomes 20 x 40, and a clockwise turn moves the
    // red left edge to the top.
    QCOMPARE(img.size(), QSize(20, 40));
    // The colours meet near row 20, so rows 5 and 35 are well inside each half. The thresholds are
    // loose because JPEG does not keep exact colours.
    const QColor top = img.pixelColor(10, 5);
    const QColor bottom = img.pixelColor(10, 35);
    QVERIFY2(top.red() > 200 && top.blue() < 60, qPrintable(top.name()));
    QVERIFY2(bottom.blue() > 200 && bottom.red() < 60, qPrintable(bottom.name()));
}

void TestPicture::largePicturesDecodeReduced_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("needed");
    QTest::addColumn<QSize>("decoded");
    // Each side is limited on its own to the smaller of stored and needed, so proportions are not
    // kept: 1800 x 1200 becomes 600 x 600, and 1000 x 400 becomes 600 x 400.
    QTest::newRow("larger both ways") << QSize(1800, 1200) << QSize(600, 600) << QSize(600, 600);
    QTest::newRow("wide and short") << QSize(1000, 400) << QSize(600, 600) << QSize(600, 400);
    QTest::newRow("smaller than needed") << QSize(300, 200) << QSize(600, 600) << QSize(300, 200);
    QTest::newRow("high-density screen") << QSize(1800, 1200) << QSize(1200, 1200) << QSize(1200, 1200);
}

void TestPicture::largePicturesDecodeReduced()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, needed);
    QFETCH(QSize, decoded);
    QTemporaryDir dir;
    for (const char *ext : {"jpg", "png"}) {
        QImage src(stored, QImage::Format_RGB32);
        src.fill(QColor(30, 120, 200));
        const QString path = dir.filePath(QStringLiteral("big.") + QLatin1String(ext));
        QVERIFY(src.save(path));
        // The bare extension already has the form of a key, so pictureFormatKey is skipped here.
        const QImage img = decodePicture(path, pictureFormatFromKey(QLatin1String(ext)), needed);
        QCOMPARE(img.size(), decoded);
    }
}

void TestPicture::fortyEightMegapixelPhotoLoads()
{
    // 8000 x 6000 is past the decoder's default memory limit for a full decode.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("48mp.jpg"));
    {
        // The inner block destroys the image and the writer, closing the file, before it is read
        // back.
        QImage src(8000, 6000, QImage::Format_Grayscale8);
        src.fill(128);
        QImageWriter w(path);
        w.setQuality(50);
        QVERIFY(w.write(src));
    }
    QImageReader plain(path);
    // Shows that the limit really applies. Qt counts at least 32 bits a pixel even for greyscale,
    // so this is 8000 x 6000 x 4 = 192,000,000 bytes. If a plain read succeeded, the decode below
    // would prove nothing.
    QVERIFY(plain.read().isNull());
    const QImage img = decodePicture(path, PictureFormat::Jpeg, QSize(600, 600));
    QCOMPARE(img.size(), QSize(600, 600));
}

void TestPicture::transparencyShowsWhite()
{
    const QImage img = decodePicture(fixture("alpha.png"), PictureFormat::Png, QSize(600, 600));
    QCOMPARE(img.format(), QImage::Format_RGB32);
    QCOMPARE(img.pixelColor(5, 5), QColor(Qt::red));
    // RGB32 carries no alpha, so the transparent area has to be blended onto white before
    // conversion, or its hidden colour would show.
    QCOMPARE(img.pixelColor(25, 5), QColor(Qt::white));
}

void TestPicture::stretchHasNoSmoothing()
{
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(1, 0, qRgb(255, 255, 255));
    // Works in place on the image. Going from 2 to 6 columns repeats each source pixel three
    // times, so columns 0 to 2 are pure black and 3 to 5 pure white, and smoothing would leave
    // greys near the join.
    stretchBitmap(img, 6, 3);
    QCOMPARE(img.size(), QSize(6, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            QCOMPARE(img.pixel(x, y), x < 3 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    // A distorted picture fills the whole square.
    QImage wide(1000, 400, QImage::Format_RGB32);
    wide.fill(Qt::green);
    stretchBitmap(wide, 600, 600);
    QCOMPARE(wide.size(), QSize(600, 600));
}

// The guiless main creates a QCoreApplication, which is enough because QImage needs no display.
QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
