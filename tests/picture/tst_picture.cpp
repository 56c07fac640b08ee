// Picture loading by content, the kinds of bad input, reduced-size decoding,
// the preview and the stretch.
#include "common/errors.h"
#include "craftedpictures.h"
#include "picture/partlooks.h"
#include "picture/picture.h"
#include "picture/picturetransfer.h"
#include "picturewriters.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <QPainter>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {
QString fixture(const char *name)
{
    return QStringLiteral(TILVARO_FIXTURES "/pictures/") + QLatin1String(name);
}

QByteArray fixtureBytes(const char *name)
{
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An input of the picture fuzz targets' seeds, most of them once found hostile.
QByteArray fuzzFinding(const char *target, const char *name)
{
    QFile file(
        QStringLiteral(TILVARO_FIXTURES "/../fuzz/corpus/%1/%2").arg(QLatin1String(target), QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture whose rows differ, so that a cut-off decode would show.
QImage pattern(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x ^ y) % 256));
    return img;
}

// A small JPEG whose frame header claims width x height; a progressive one
// (all coefficients held while decoding) when asked.
QByteArray jpegDeclaring(quint16 width, quint16 height, bool progressive = false)
{
    QByteArray bytes = progressive ? fuzzFinding("picture_jpg", "j-progressive.jpg") : fixtureBytes("small.jpg");
    const qsizetype frame = bytes.indexOf(QByteArrayView(progressive ? "\xFF\xC2" : "\xFF\xC0", 2));
    const char dims[] = {char(height >> 8), char(height & 0xFF), char(width >> 8), char(width & 0xFF)};
    bytes.replace(frame + 5, 4, QByteArray(dims, 4));
    return bytes;
}

// The header of a 24-bit bitmap of width x height, without its pixels.
QByteArray bmpHeaderDeclaring(qint32 width, qint32 height)
{
    QByteArray bytes = encoded(pattern(QSize(4, 4)), "bmp");
    bytes.truncate(54);
    const auto put32 = [&](qsizetype at, qint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((quint32(value) >> (8 * i)) & 0xFF);
    };
    put32(18, width);
    put32(22, height);
    return bytes;
}

// The signature and header of a small PNG followed by the start of a chunk
// of `type` claiming `length` bytes that never come.
QByteArray pngClaimingChunk(const char *type, quint32 length)
{
    QByteArray bytes = fixtureBytes("small.png").left(8 + 25);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((length >> shift) & 0xFF);
    return bytes + type;
}

// A GIF without colour tables: a logical screen of `screen` and one frame
// covering `frame`, its only pixel colour 0.
QByteArray gifWithFrame(QSize screen, QRect frame)
{
    QByteArray bytes("GIF89a");
    const auto put16 = [&](int value) {
        bytes += char(value & 0xFF);
        bytes += char((value >> 8) & 0xFF);
    };
    put16(screen.width());
    put16(screen.height());
    bytes += QByteArray(3, '\0'); // no colour table, background, aspect
    bytes += ',';
    put16(frame.x());
    put16(frame.y());
    put16(frame.width());
    put16(frame.height());
    bytes += '\0';
    // Code size 2; clear, pixel 0, end of information as three-bit codes.
    bytes += QByteArray("\x02\x02\x44\x01\x00;", 6);
    return bytes;
}

// Peak resident memory of this process in MiB since the last reset, or -1
// where the kernel does not tell.
qint64 peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// Starts measuring the process's peak memory afresh; false where the figure
// would mean nothing: under AddressSanitizer it also counts the memory freed
// before (held back to catch late uses) and its shadow of every allocation.
bool resetPeakMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
#endif
}

// A smooth picture with some edges, as a photo has: a gradient each way,
// crossed by bands; `alpha` fades it out towards the bottom right.
QRgb smoothPixel(int x, int y, QSize size, bool alpha)
{
    const int red = x * 255 / std::max(1, size.width() - 1);
    const int green = y * 255 / std::max(1, size.height() - 1);
    const int blue = ((x / 97 + y / 61) % 2) ? 200 : 40;
    return qRgba(red, green, blue, alpha ? 255 - (red + green) / 3 : 255);
}

QImage smoothPicture(QSize size, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = smoothPixel(x, y, size, alpha);
    }
    return image;
}

// A palette of 256 colours over the red and green ramps, and the index of
// the colour nearest a smooth pixel.
std::vector<QRgb> rampPalette()
{
    std::vector<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back(qRgb((i / 16) * 17, (i % 16) * 17, 120));
    return palette;
}

unsigned char rampIndex(int x, int y, QSize size)
{
    const QRgb p = smoothPixel(x, y, size, false);
    return static_cast<unsigned char>((qRed(p) / 17) * 16 + qGreen(p) / 17);
}

// The mean difference of two pictures of one size, over every channel.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return double(sum) / (3.0 * x.width() * x.height());
}

// What Qt's reader makes of the whole picture, laid over white and smoothed
// down to `reduced`.
QImage wholeDecodeReduced(const QByteArray &bytes, QSize reduced)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    QImageReader whole(&buffer);
    whole.setAllocationLimit(0);
    const QImage image = whole.read();
    if (image.isNull())
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    return opaque.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The sentence each kind of failure ends in.
QString reasonFor(PictureError::Kind kind)
{
    switch (kind) {
    case PictureError::Kind::NotFound: return QStringLiteral("The file was not found.");
    case PictureError::Kind::Unreadable: return QStringLiteral("The file could not be read.");
    case PictureError::Kind::Empty: return QStringLiteral("The file is empty.");
    case PictureError::Kind::NotAPicture: return QStringLiteral("This file is not a GIF, PNG, JPEG or BMP picture.");
    case PictureError::Kind::Damaged: return QStringLiteral("The picture is damaged or incomplete.");
    case PictureError::Kind::TooLarge: return QStringLiteral("The picture is too large to open.");
    case PictureError::Kind::TooSlow: return QStringLiteral("The picture takes too long to open.");
    }
    return QString();
}
} // namespace

using Kind = PictureError::Kind;
Q_DECLARE_METATYPE(PictureError::Kind)

class TestPicture : public QObject {
    Q_OBJECT
private slots:
    void sniffsFormatFromContent_data();
    void sniffsFormatFromContent();
    void decodesEveryFormat_data();
    void decodesEveryFormat();
    void loadsByContentWhateverTheName_data();
    void loadsByContentWhateverTheName();
    void badFilesRaiseClearErrors_data();
    void badFilesRaiseClearErrors();
    void hostileFilesAnswerQuickly_data();
    void hostileFilesAnswerQuickly();
    void sparsePngIsRefusedAtOnce();
    void boundsEndADecode_data();
    void boundsEndADecode();
    void pathThatIsNotUtf8Loads();
    void exifOrientationIsApplied();
    void largePicturesDecodeReduced_data();
    void largePicturesDecodeReduced();
    void fortyEightMegapixelPhotoLoads();
    void twentyFourMegapixelPngLoadsAtTheBoardsSize();
    void reducedAsRowsArriveLikeTheWholePicture_data();
    void reducedAsRowsArriveLikeTheWholePicture();
    void seedsWiderThanTheBoardDecodeAsQtDoes_data();
    void seedsWiderThanTheBoardDecodeAsQtDoes();
    void hundredMegapixelPicturesStayWithinMemory_data();
    void hundredMegapixelPicturesStayWithinMemory();
    void previewFitsItsBox_data();
    void previewFitsItsBox();
    void transparencyShowsWhite();
    void stretchHasNoSmoothing();
    void partsWithEqualPixelsShareALook_data();
    void partsWithEqualPixelsShareALook();
};

void TestPicture::sniffsFormatFromContent_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("format");
    QTest::newRow("PNG signature") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << int(PictureFormat::Png);
    QTest::newRow("PNG signature, line ends mangled")
        << QByteArray("\x89PNG\n\x1A\n\0\0\0\rIHDR", 15) << int(PictureFormat::None);
    QTest::newRow("JPEG start of image") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) << int(PictureFormat::Jpeg);
    QTest::newRow("GIF87a") << QByteArray("GIF87a\x40\0") << int(PictureFormat::Gif);
    QTest::newRow("GIF89a") << QByteArray("GIF89a\x40\0") << int(PictureFormat::Gif);
    QTest::newRow("GIF of an unknown version") << QByteArray("GIF90a\x40\0") << int(PictureFormat::None);
    QTest::newRow("bitmap") << fixtureBytes("small.bmp").left(PictureSignatureSize) << int(PictureFormat::Bmp);
    QTest::newRow("text starting with BM") << QByteArray("BMW service notes, 2019") << int(PictureFormat::None);
    QTest::newRow("TIFF") << QByteArray("II*\0\x08\0\0\0", 8) << int(PictureFormat::None);
    QTest::newRow("first bytes only") << QByteArray("\x89PN") << int(PictureFormat::None);
    QTest::newRow("nothing") << QByteArray() << int(PictureFormat::None);
}

void TestPicture::sniffsFormatFromContent()
{
    QFETCH(QByteArray, head);
    QFETCH(int, format);
    QCOMPARE(int(sniffPictureFormat(head)), format);
}

void TestPicture::decodesEveryFormat_data()
{
    QTest::addColumn<QString>("file");
    for (const char *n :
        {"small.png", "small.gif", "small.jpg", "small.bmp", "upper.PNG", "Photo.Jpeg", "png-named.jpg", "small.tif"})
        QTest::newRow(n) << fixture(n);
}

void TestPicture::decodesEveryFormat()
{
    QFETCH(QString, file);
    const QImage img = decodePicture(file, QSize(600, 600));
    QCOMPARE(img.size(), QSize(64, 48));
    QCOMPARE(img.format(), QImage::Format_RGB32);
}

void TestPicture::loadsByContentWhateverTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray png = fixtureBytes("small.png");
    const QByteArray jpeg = fixtureBytes("small.jpg");
    QTest::newRow("PNG named .jpg") << "png-named.jpg" << png;
    QTest::newRow("JPEG named .tif") << "photo.tif" << jpeg;
    QTest::newRow("GIF named .BMP") << "anim.BMP" << fixtureBytes("small.gif");
    QTest::newRow("bitmap named .png") << "scan.png" << fixtureBytes("small.bmp");
    QTest::newRow("PNG without an extension") << "download" << png;
    QTest::newRow("PNG named .txt") << "notes.txt" << png;
    // Some phones append a video after the picture's end marker.
    QTest::newRow("JPEG with data after its end") << "motion.jpg" << jpeg + QByteArray(4000, 'v');
    QTest::newRow("GIF without its trailer") << "short.gif" << fixtureBytes("small.gif").chopped(1);
}

void TestPicture::loadsByContentWhateverTheName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = writeFile(dir, name, bytes);
    QVERIFY(!path.isEmpty());
    const QImage img = decodePicture(path, QSize(600, 600));
    QCOMPARE(img.size(), QSize(64, 48));
    QCOMPARE(img.format(), QImage::Format_RGB32);
    // Pasted bytes are the same picture.
    QCOMPARE(decodePicture(bytes, QSize(600, 600)).size(), QSize(64, 48));
}

void TestPicture::badFilesRaiseClearErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Kind>("kind");
    const QByteArray jpeg = encoded(pattern(QSize(300, 300)), "jpg");
    const QByteArray bmp = encoded(pattern(QSize(300, 300)), "bmp");
    const QByteArray gif = fixtureBytes("small.gif");
    QTest::newRow("zero bytes") << "empty.jpg" << QByteArray() << Kind::Empty;
    QTest::newRow("text named .png") << "notes.png" << QByteArray("Shopping list: eggs, milk\n") << Kind::NotAPicture;
    QTest::newRow("TIFF named .tif") << "scan.tif" << QByteArray("II*\0\x08\0\0\0\0\0\0\0", 12) << Kind::NotAPicture;
    QTest::newRow("text starting with BM, named .bmp")
        << "bm.bmp" << QByteArray("BMW service notes, 2019\n") << Kind::NotAPicture;
    QTest::newRow("truncated png") << "truncated.png" << fixtureBytes("truncated.png") << Kind::Damaged;
    QTest::newRow("truncated jpeg header") << "truncated.jpg" << fixtureBytes("truncated.jpg") << Kind::Damaged;
    QTest::newRow("jpeg cut in its image data") << "cut.jpg" << jpeg.left(jpeg.size() * 7 / 10) << Kind::Damaged;
    QTest::newRow("bitmap cut in its rows") << "cut.bmp" << bmp.left(bmp.size() / 2) << Kind::Damaged;
    QTest::newRow("gif cut in its image") << "cut.gif" << gif.left(gif.size() / 2) << Kind::Damaged;
    QTest::newRow("gif signature only") << "sig.gif" << QByteArray("GIF89a") << Kind::Damaged;
    QTest::newRow("png declaring 100000 x 100000")
        << "huge-header.png" << fixtureBytes("huge-header.png") << Kind::TooLarge;
    QTest::newRow("jpeg declaring 65000 x 65000") << "huge.jpg" << jpegDeclaring(65000, 65000) << Kind::TooLarge;
    QTest::newRow("bitmap declaring 12000 x 12000") << "huge.bmp" << bmpHeaderDeclaring(12000, 12000) << Kind::TooLarge;
    QTest::newRow("missing") << QString() << QByteArray() << Kind::NotFound;
    QTest::newRow("folder") << "folder.png" << QByteArray() << Kind::Unreadable;
}

void TestPicture::badFilesRaiseClearErrors()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Kind, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("p.png")); // never written: missing
    if (kind == Kind::Unreadable)
        QVERIFY(QDir(dir.path()).mkdir(name));
    if (kind == Kind::Unreadable)
        path = dir.filePath(name);
    else if (!name.isEmpty())
        path = writeFile(dir, name, bytes);
    QVERIFY(!path.isEmpty());
    const QString shownName = QFileInfo(path).fileName();
    try {
        decodePicture(path, QSize(600, 600));
        QFAIL("expected a PictureError");
    } catch (const PictureError &e) {
        const QString msg = QString::fromUtf8(e.what());
        QCOMPARE(e.kind(), kind);
        QCOMPARE(msg, QStringLiteral("The picture \"%1\" could not be loaded.\n%2").arg(shownName, reasonFor(kind)));
    }
    // The same bytes pasted fail the same way, without a name to tell.
    if (kind == Kind::Damaged || kind == Kind::TooLarge) {
        try {
            decodePicture(bytes, QSize(600, 600));
            QFAIL("expected a PictureError");
        } catch (const PictureError &e) {
            QCOMPARE(e.kind(), kind);
            QCOMPARE(QString::fromUtf8(e.what()),
                QStringLiteral("The pasted picture could not be loaded.\n") + reasonFor(kind));
        }
    }
}

void TestPicture::hostileFilesAnswerQuickly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<Kind>("kind"); // when it does not load
    const QByteArray png = fixtureBytes("small.png");
    QTest::newRow("png text chunk claiming 2 GiB") << pngClaimingChunk("tEXt", 0x7FFFFFF0) << false << Kind::Damaged;
    QTest::newRow("png image data claiming 1 GiB") << pngClaimingChunk("IDAT", 0x40000000) << false << Kind::Damaged;
    QTest::newRow("png chunk before its header")
        << png.left(8) + QByteArray("\0\0\0\0tEXt\0\0\0\0", 12) + png.mid(8) << false << Kind::Damaged;
    QTest::newRow("png declaring 100000 x 100000") << fixtureBytes("huge-header.png") << false << Kind::TooLarge;
    QTest::newRow("jpeg declaring 65000 x 65000") << jpegDeclaring(65000, 65000) << false << Kind::TooLarge;
    // Its blocks have no data: the decoder would show it grey as if sound.
    QTest::newRow("jpeg declaring 16384 x 16384, no data for it")
        << jpegDeclaring(16384, 16384) << false << Kind::Damaged;
    QTest::newRow("jpeg declaring 16384 x 16385") << jpegDeclaring(16384, 16385) << false << Kind::TooLarge;
    // Within what the progressive decoder holds at an eighth, but its DC
    // scans lack the bit every block takes.
    QTest::newRow("progressive jpeg declaring 16000 x 10000, no data for it")
        << jpegDeclaring(16000, 10000, true) << false << Kind::Damaged;
    // Even at an eighth of each side its blocks would take 60 MB.
    QTest::newRow("progressive jpeg declaring 16384 x 16384")
        << jpegDeclaring(16384, 16384, true) << false << Kind::TooLarge;
    QTest::newRow("bitmap declaring 30000 x 30000") << bmpHeaderDeclaring(30000, 30000) << false << Kind::TooLarge;
    // Within 100 megapixels, but a row would take hundreds of megabytes.
    QTest::newRow("bitmap declaring 100000000 x 1") << bmpHeaderDeclaring(100000000, 1) << false << Kind::TooLarge;
    QByteArray wide = pngClaimingChunk("IEND", 0);
    wide.replace(16, 8, QByteArray("\x05\xF5\xE1\x00\0\0\0\x01", 8));
    QTest::newRow("png declaring 100000000 x 1") << wide << false << Kind::TooLarge;
    // Run-length coded: its data might be small, but it is not there.
    QByteArray rle = bmpHeaderDeclaring(5000, 4000);
    rle[28] = 8;
    rle[30] = 1;
    QTest::newRow("run-length bitmap declaring 5000 x 4000, without data") << rle << false << Kind::Damaged;
    QTest::newRow("gif frame far outside a small screen")
        << gifWithFrame(QSize(16, 16), QRect(60000, 60000, 1, 1)) << false << Kind::Damaged;
    // The decoder's canvas is the screen, unless that is missing or much
    // larger than the frame: then it reaches to the frame's far edge.
    QTest::newRow("gif tiny frame on a screen 65535 wide")
        << gifWithFrame(QSize(65535, 256), QRect(0, 0, 1, 1)) << true << Kind::Damaged;
    QTest::newRow("gif tiny frame on a screen of 26 megapixels")
        << gifWithFrame(QSize(65535, 400), QRect(0, 0, 1, 1)) << true << Kind::Damaged;
    QTest::newRow("gif tiny frame on a screen too large")
        << gifWithFrame(QSize(65535, 1600), QRect(0, 0, 1, 1)) << false << Kind::TooLarge;
    QTest::newRow("gif without a screen, frame far out")
        << gifWithFrame(QSize(0, 0), QRect(60000, 1000, 1, 1)) << true << Kind::Damaged;
    QTest::newRow("gif without a screen, frame too far out")
        << gifWithFrame(QSize(0, 0), QRect(60000, 1700, 1, 1)) << false << Kind::TooLarge;

    // What fuzzing found: text chunks claiming up to 2 GiB, progressive
    // JPEGs whose coefficients alone would take up to 1 GB (their second
    // byte pair is no JPEG marker, which the content check now catches
    // first), a GIF screen far
    // wider than its frame, top-down bitmaps (negative height), and a
    // one-bit bitmap millions of pixels wide.
    const auto finding = [](const char *target, const char *name, bool loads, Kind kind) {
        QTest::newRow(name) << fuzzFinding(target, name) << loads << kind;
    };
    for (const char *name : {"tEXt-length-1889319505.png", "zTXt-length-1957768591.png", "iTXt-length-318767108.png",
             "eXIf-length-1229278788.png"})
        finding("picture_png", name, false, Kind::Damaged);
    for (const char *name :
        {"reserves-402726967.jpg", "reserves-403587127.jpg", "reserves-536608823.jpg", "reserves-999859255.jpg"})
        finding("picture_jpg", name, false, Kind::NotAPicture);
    // A progressive JPEG of 6 megapixels in 237 bytes: one AC scan, no DC
    // scan, no data.
    finding("picture_jpg", "ac-before-dc-785x7443.jpg", false, Kind::Damaged);
    finding("picture_gif", "canvas-60000x500-frame-1x1.gif", true, Kind::Damaged);
    finding("picture_gif", "canvas-3088x12-frame-16x12.gif", true, Kind::Damaged);
    finding("picture_bmp", "top-down-45072x1.bmp", false, Kind::Damaged);
    finding("picture_bmp", "top-down-16x524276.bmp", false, Kind::TooLarge);
    // A whole top-down bitmap larger than the board comes at the board's size.
    QTest::newRow("top-down bitmap 2000 x 700")
        << bmpHeaderDeclaring(2000, -700) + QByteArray(2000 * 3 * 700, '\x80') << true << Kind::Damaged;
    finding("picture_bmp", "slow-2097407x12-1bit.bmp", false, Kind::TooLarge);

    // Made to hold a decoder for minutes or gigabytes: a progressive JPEG
    // whose scan header comes 40,000 times (560 KB), a JPEG start followed
    // by 5 MB of fill bytes, one of 16384 x 16384 in one scan per component
    // (all coefficients held, 1.5 GB, for 3 KB of data), PNGs of endless
    // chunks.
    QTest::newRow("progressive jpeg, one scan header 40000 times")
        << jpegWithRepeatedScan(QSize(1024, 1024), 40000) << false << Kind::TooSlow;
    QTest::newRow("progressive jpeg, one scan header 400 times")
        << jpegWithRepeatedScan(QSize(256, 256), 400) << true << Kind::Damaged;
    QTest::newRow("jpeg start, then 5 MB of fill bytes")
        << QByteArray("\xFF\xD8", 2) + QByteArray(5 << 20, '\xFF') << false << Kind::Damaged;
    QTest::newRow("jpeg 16384 x 16384, one scan per component, 3 KB")
        << handMadeJpeg(16384, 16384, 3, false, 1000) << false << Kind::TooLarge;
    QTest::newRow("jpeg 2048 x 2048, one scan per component, every block")
        << handMadeJpeg(2048, 2048, 3, false, 2048 / 8 * 2048 / 8 / 4) << true << Kind::Damaged;
    QTest::newRow("jpeg 4096 x 4096 in one scan, every block")
        << handMadeJpeg(4096, 4096, 3, true, 3 * 4096 / 8 * 4096 / 8 / 4) << true << Kind::Damaged;
    QTest::newRow("jpeg 4096 x 4096 in one scan, 1 KB of data")
        << handMadeJpeg(4096, 4096, 3, true, 1024) << false << Kind::Damaged;
    QTest::newRow("png of empty chunks after its header")
        << png.left(8 + 25) + QByteArray(4 << 20, '\0') << false << Kind::Damaged;
    QByteArray emptyChunks;
    for (int i = 0; i < 100000; ++i)
        emptyChunks += QByteArray("\0\0\0\0teXt\0\0\0\0", 12);
    QTest::newRow("png of 100000 empty chunks before its image")
        << png.left(8 + 25) + emptyChunks + png.mid(8 + 25) << false << Kind::TooSlow;
}

void TestPicture::hostileFilesAnswerQuickly()
{
    // Whatever a file holds, the answer (a picture or a clear error) comes
    // within a second and a few hundred megabytes, from a file or pasted.
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    QFETCH(Kind, kind);
    QVERIFY(!bytes.isEmpty());
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("hostile.png"), bytes);
    QVERIFY(!path.isEmpty());
    const bool peakKnown = resetPeakMemory();
    for (const PictureSource &source : {PictureSource(path), PictureSource(bytes)}) {
        QElapsedTimer timer;
        timer.start();
        try {
            const QImage img = decodePicture(source, QSize(600, 600));
            QVERIFY2(loads, "expected a PictureError");
            QVERIFY(img.width() <= 600 && img.height() <= 600);
        } catch (const PictureError &e) {
            QVERIFY2(!loads, e.what());
            QCOMPARE(e.kind(), kind);
        }
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    }
    if (peakKnown)
        QVERIFY2(peakMemoryMiB() < 300, qPrintable(QStringLiteral("%1 MiB").arg(peakMemoryMiB())));
}

void TestPicture::sparsePngIsRefusedAtOnce()
{
    // 20 GB of nothing after a PNG's header, taking a few KB on disk: read
    // as chunks, endless empty ones.
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("sparse.png"), fixtureBytes("small.png").left(8 + 25));
    QVERIFY(!path.isEmpty());
    QVERIFY(QFile::resize(path, qint64(20) << 30));
    QElapsedTimer timer;
    timer.start();
    try {
        decodePicture(path, QSize(600, 600));
        QFAIL("expected a PictureError");
    } catch (const PictureError &e) {
        QCOMPARE(e.kind(), Kind::Damaged);
    }
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
}

void TestPicture::boundsEndADecode_data()
{
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<int>("cancelAfterReads"); // -1: never
    QTest::newRow("time up") << 30 << -1;
    QTest::newRow("cancelled") << 100000 << 3;
}

void TestPicture::boundsEndADecode()
{
    // A picture that takes the decoder a while (noise inflates slowly): cut
    // short, it is refused, never handed back half grey.
    QFETCH(int, timeLimitMs);
    QFETCH(int, cancelAfterReads);
    static const QByteArray noise = [] {
        QImage image(2048, 2048, QImage::Format_RGB32);
        quint32 state = 1;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                state = state * 1664525u + 1013904223u;
                line[x] = 0xFF000000u | (state >> 8);
            }
        }
        return encoded(image, "png");
    }();
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("noise.png"), noise);
    QVERIFY(!path.isEmpty());
    QElapsedTimer whole;
    whole.start();
    QVERIFY(!decodePicture(path, QSize(2048, 2048)).isNull());
    const qint64 wholeMs = whole.elapsed();
    for (const PictureSource &source : {PictureSource(path), PictureSource(noise)}) {
        std::atomic<int> polls {0};
        DecodeBounds bounds {timeLimitMs, {}};
        if (cancelAfterReads >= 0)
            bounds.cancelled = [&] { return ++polls > cancelAfterReads; };
        QElapsedTimer timer;
        timer.start();
        try {
            decodePicture(source, QSize(2048, 2048), bounds);
            QFAIL("expected the decode to be cut short");
        } catch (const PictureError &e) {
            QVERIFY2(cancelAfterReads < 0, e.what());
            QCOMPARE(e.kind(), Kind::TooSlow);
            QVERIFY(QString::fromUtf8(e.what()).endsWith(reasonFor(Kind::TooSlow)));
        } catch (const DecodeCancelled &) {
            QVERIFY(cancelAfterReads >= 0);
        }
        qInfo("cut short after %lld ms; the whole decode takes %lld ms", timer.elapsed(), wholeMs);
        QVERIFY2(timer.elapsed() < std::max<qint64>(wholeMs / 2, timeLimitMs + 50),
            qPrintable(QStringLiteral("%1 of %2 ms").arg(timer.elapsed()).arg(wholeMs)));
    }
}

void TestPicture::pathThatIsNotUtf8Loads()
{
    // A name written under another encoding: its bytes are no UTF-8.
    QTemporaryDir dir;
    const QByteArray nativePath = QFile::encodeName(dir.path()) + "/caf\xE9-\xFF.png";
    {
        const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        const QByteArray png = fixtureBytes("small.png");
        QCOMPARE(::write(fd, png.constData(), size_t(png.size())), ssize_t(png.size()));
        ::close(fd);
    }
    QCOMPARE(decodePicture(PictureFile {nativePath}, QSize(600, 600)).size(), QSize(64, 48));
    // Dropped or pasted, as a file manager names it: a URL, the bytes
    // percent-encoded.
    QMimeData data;
    data.setUrls({QUrl::fromEncoded("file://" + nativePath.toPercentEncoding("/"))});
    const std::optional<PictureFile> dropped = droppedPictureFile(&data);
    QVERIFY(dropped);
    QCOMPARE(dropped->nativePath, nativePath);
    const std::optional<PictureSource> pasted = pastedPicture(&data);
    QVERIFY(pasted);
    QCOMPARE(decodePicture(*pasted, QSize(600, 600)).size(), QSize(64, 48));
    // A failure names it as well as it can.
    try {
        decodePicture(PictureFile {nativePath + "x"}, QSize(600, 600));
        QFAIL("expected a PictureError");
    } catch (const PictureError &e) {
        QCOMPARE(e.kind(), Kind::NotFound);
        QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("caf")));
    }
}

void TestPicture::exifOrientationIsApplied()
{
    // Stored 40x20, red left and blue right, tagged "rotate 90 degrees clockwise".
    const QImage img = decodePicture(fixture("rot6.jpg"), QSize(600, 600));
    QCOMPARE(img.size(), QSize(20, 40));
    const QColor top = img.pixelColor(10, 5);
    const QColor bottom = img.pixelColor(10, 35);
    QVERIFY2(top.red() > 200 && top.blue() < 60, qPrintable(top.name()));
    QVERIFY2(bottom.blue() > 200 && bottom.red() < 60, qPrintable(bottom.name()));
}

void TestPicture::largePicturesDecodeReduced_data()
{
    // `keptShape`: the same picture decoded for a square part of it.
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("needed");
    QTest::addColumn<QSize>("decoded");
    QTest::addColumn<QSize>("keptShape");
    QTest::newRow("larger both ways") << QSize(1800, 1200) << QSize(600, 600) << QSize(600, 600) << QSize(900, 600);
    QTest::newRow("wide and short") << QSize(1000, 400) << QSize(600, 600) << QSize(600, 400) << QSize(1000, 400);
    QTest::newRow("smaller than needed") << QSize(300, 200) << QSize(600, 600) << QSize(300, 200) << QSize(300, 200);
    QTest::newRow("high-density screen") << QSize(1800, 1200) << QSize(1200, 1200) << QSize(1200, 1200)
                                         << QSize(1800, 1200);
    QTest::newRow("a tall photo") << QSize(3000, 4000) << QSize(600, 600) << QSize(600, 600) << QSize(600, 800);
    QTest::newRow("a panorama, bounded by its length")
        << QSize(6000, 900) << QSize(600, 600) << QSize(600, 600) << QSize(4 * 600, 360);
}

void TestPicture::largePicturesDecodeReduced()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, needed);
    QFETCH(QSize, decoded);
    QFETCH(QSize, keptShape);
    QTemporaryDir dir;
    QImage src(stored, QImage::Format_RGB32);
    src.fill(QColor(30, 120, 200));
    for (const char *ext : {"jpg", "png"}) {
        const QString path = dir.filePath(QStringLiteral("big.") + QLatin1String(ext));
        QVERIFY(src.save(path));
        QCOMPARE(decodePicture(path, needed).size(), decoded);
        QCOMPARE(decodePictureKeepingShape(path, needed).size(), keptShape);
    }
    // A pasted picture is brought to the board the same way.
    QCOMPARE(decodePicture(encoded(src, "png"), needed).size(), decoded);
    QCOMPARE(decodePictureKeepingShape(encoded(src, "png"), needed).size(), keptShape);
    const QImage pasted = decodePicture(src.convertToFormat(QImage::Format_ARGB32), needed);
    QCOMPARE(pasted.size(), decoded);
    QCOMPARE(pasted.format(), QImage::Format_RGB32);
    QCOMPARE(decodePictureKeepingShape(src, needed).size(), keptShape);
}

void TestPicture::fortyEightMegapixelPhotoLoads()
{
    // 8000 x 6000 is past the decoder's default memory limit for a full decode.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("48mp.jpg"));
    {
        QImage src(8000, 6000, QImage::Format_Grayscale8);
        src.fill(128);
        QImageWriter w(path);
        w.setQuality(50);
        QVERIFY(w.write(src));
    }
    QImageReader plain(path);
    QVERIFY(plain.read().isNull());
    const QImage img = decodePicture(path, QSize(600, 600));
    QCOMPARE(img.size(), QSize(600, 600));
}

void TestPicture::twentyFourMegapixelPngLoadsAtTheBoardsSize()
{
    // A camera's export or a large screenshot: once refused as too large.
    const QSize size(6000, 4000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("camera.png"));
    QVERIFY(writePngInRows(path, size, false, false, [&](int y, QRgb *row) {
        for (int x = 0; x < size.width(); ++x)
            row[x] = smoothPixel(x, y, size, false);
    }));
    const QImage board = decodePicture(path, QSize(600, 600));
    QCOMPARE(board.size(), QSize(600, 600));
    QCOMPARE(board.format(), QImage::Format_RGB32);
    // Each pixel is the mean of its block: the ramps run corner to corner.
    QVERIFY(qRed(board.pixel(0, 300)) < 4 && qRed(board.pixel(599, 300)) > 251);
    QVERIFY(qGreen(board.pixel(300, 0)) < 4 && qGreen(board.pixel(300, 599)) > 251);
    QCOMPARE(decodePictureKeepingShape(path, QSize(600, 600)).size(), QSize(900, 600));
    QCOMPARE(decodePicturePreview(path, QSize(160, 160)).size(), QSize(160, 107));
}

void TestPicture::reducedAsRowsArriveLikeTheWholePicture_data()
{
    // Each shape the formats store, decoded reduced a row at a time,
    // against Qt's decode of the whole picture smoothed down.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("needed");
    for (const char *name :
        {"png rgb", "png rgba", "png 16-bit grey", "png palette with transparency", "png interlaced rgba",
            "png interlaced, smaller than a pass", "gif", "gif interlaced", "gif with a transparent colour",
            "gif frame within a larger canvas", "bitmap 24-bit", "bitmap 24-bit top-down", "bitmap 8-bit palette",
            "bitmap 1-bit", "bitmap 16-bit masks", "bitmap 32-bit with alpha", "bitmap reduced one way only",
            "bitmap run-length 8-bit", "bitmap run-length 4-bit"})
        QTest::newRow(name) << QString::fromLatin1(name)
                            << (std::strstr(name, "one way") ? QSize(600, 120) : QSize(64, 64));
}

void TestPicture::reducedAsRowsArriveLikeTheWholePicture()
{
    QFETCH(QString, name);
    QFETCH(QSize, needed);
    QSize size(500, 300);
    if (name.contains(QLatin1String("smaller than a pass")))
        size = QSize(70, 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture"));
    const bool alpha = name.contains(QLatin1String("rgba")) || name.contains(QLatin1String("alpha"));
    const auto pixels = [&](int y, QRgb *row) {
        for (int x = 0; x < size.width(); ++x)
            row[x] = smoothPixel(x, y, size, alpha);
    };
    const auto indices = [&](int y, unsigned char *row) {
        for (int x = 0; x < size.width(); ++x)
            row[x] = rampIndex(x, y, size);
    };
    if (name.startsWith(QLatin1String("png interlaced"))) {
        QVERIFY(writePngInRows(path, size, true, true, pixels));
    } else if (name.startsWith(QLatin1String("png"))) {
        QImage image = smoothPicture(size, alpha);
        if (name.contains(QLatin1String("grey")))
            image = image.convertToFormat(QImage::Format_Grayscale16);
        if (name.contains(QLatin1String("palette"))) {
            image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
            image.setColor(3, qRgba(0, 0, 0, 0));
            image.setColor(4, qRgba(255, 0, 0, 100));
        }
        QVERIFY(image.save(path, "png"));
    } else if (name == QLatin1String("gif frame within a larger canvas")) {
        // The canvas around the frame shows the screen's background colour.
        const QSize canvas(700, 450);
        QVERIFY(writeGifInRows(path, canvas, QRect(QPoint(150, 100), size), rampPalette(), false, -1, 7, indices));
        size = canvas;
    } else if (name.startsWith(QLatin1String("gif"))) {
        const int transparent = name.contains(QLatin1String("transparent")) ? rampIndex(250, 150, size) : -1;
        QVERIFY(writeGifInRows(path, size, QRect(QPoint(0, 0), size), rampPalette(),
            name.contains(QLatin1String("interlaced")), transparent, 0, indices));
    } else if (name.contains(QLatin1String("run-length"))) {
        const bool fourBits = name.contains(QLatin1String("4-bit"));
        std::vector<QRgb> palette = rampPalette();
        if (fourBits)
            palette.resize(16);
        QVERIFY(writeRunLengthBmp(path, size, fourBits, palette, [&](int y, unsigned char *row) {
            for (int x = 0; x < size.width(); ++x)
                row[x] = static_cast<unsigned char>(fourBits ? rampIndex(x, y, size) % 16 : rampIndex(x, y, size));
        }));
    } else if (name.contains(QLatin1String("palette")) || name.contains(QLatin1String("1-bit"))) {
        const QImage image = smoothPicture(size, false)
                                 .convertToFormat(name.contains(QLatin1String("1-bit")) ? QImage::Format_Mono
                                                                                        : QImage::Format_Indexed8,
                                     Qt::ThresholdDither);
        QVERIFY(image.save(path, "bmp"));
    } else {
        const int bits = name.contains(QLatin1String("16-bit")) ? 16 : name.contains(QLatin1String("32-bit")) ? 32 : 24;
        QVERIFY(writeBmpInRows(path, size, bits, name.contains(QLatin1String("top-down")), pixels));
    }

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QSize reduced = size.boundedTo(needed);
    const QImage expected = wholeDecodeReduced(bytes, reduced);
    QVERIFY(!expected.isNull());
    const QImage decoded = decodePicture(path, needed);
    QCOMPARE(decoded.size(), reduced);
    QCOMPARE(decoded.format(), QImage::Format_RGB32);
    const double difference = meanDifference(decoded, expected);
    // A fault (rows swapped, a channel lost, a pass misplaced) differs by
    // tens; the filters and a 5-bit channel's scaling by a level or three.
    QVERIFY2(difference < 5.0, qPrintable(QStringLiteral("mean difference %1").arg(difference)));
    // Cut off in its rows, it is refused, never shown half made.
    try {
        decodePicture(bytes.left(bytes.size() * 3 / 4), needed);
        QFAIL("expected a PictureError");
    } catch (const PictureError &e) {
        QCOMPARE(e.kind(), Kind::Damaged);
    }
}

void TestPicture::seedsWiderThanTheBoardDecodeAsQtDoes_data()
{
    // Pictures another program wrote (its bitmap headers, its palettes),
    // one side beyond the board's.
    QTest::addColumn<QByteArray>("bytes");
    for (const auto &[target, name] : {std::pair {"picture_png", "p-interlaced-700x3.png"},
             std::pair {"picture_png", "p-rgba-640x4.png"}, std::pair {"picture_gif", "g-interlaced-640x5.gif"},
             std::pair {"picture_gif", "g-transparent-3x650.gif"}, std::pair {"picture_bmp", "b-rgb565-610x3.bmp"},
             std::pair {"picture_bmp", "b-alpha32-610x2.bmp"}, std::pair {"picture_bmp", "b-palette-620x2.bmp"},
             std::pair {"picture_bmp", "b-rle8-640x3.bmp"}, std::pair {"picture_bmp", "b-rle8-3x640.bmp"}})
        QTest::newRow(name) << fuzzFinding(target, name);
}

void TestPicture::seedsWiderThanTheBoardDecodeAsQtDoes()
{
    // Halved along their long side: every pixel of the result the mean of
    // two, as Qt smooths it too, whatever noise a palette's dither left.
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    QByteArray data = bytes;
    QBuffer buffer(&data);
    const QSize stored = QImageReader(&buffer).size();
    const int half = std::max(stored.width(), stored.height()) / 2;
    const QImage decoded = decodePicture(bytes, QSize(half, half));
    QCOMPARE(decoded.size(), stored.boundedTo(QSize(half, half)));
    const QImage expected = wholeDecodeReduced(bytes, decoded.size());
    QVERIFY(!expected.isNull());
    const double difference = meanDifference(decoded, expected);
    QVERIFY2(difference < 3.0, qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

void TestPicture::hundredMegapixelPicturesStayWithinMemory_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("png") << QStringLiteral("png");
    QTest::newRow("png interlaced") << QStringLiteral("png interlaced");
    QTest::newRow("gif") << QStringLiteral("gif");
    QTest::newRow("bitmap") << QStringLiteral("bmp");
    QTest::newRow("run-length bitmap") << QStringLiteral("rle");
}

void TestPicture::hundredMegapixelPicturesStayWithinMemory()
{
    // Whole, any of these would take 400 MB; the largest board the game
    // decodes for (2048 x 2048) needs 16 MiB.
    QFETCH(QString, format);
    if (!resetPeakMemory())
        QSKIP("the peak memory means nothing here");
    const QSize size(12500, 8000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large"));
    const auto pixels = [&](int y, QRgb *row) {
        for (int x = 0; x < size.width(); ++x)
            row[x] = smoothPixel(x, y, size, false);
    };
    if (format.startsWith(QLatin1String("png"))) {
        QVERIFY(writePngInRows(path, size, false, format.contains(QLatin1String("interlaced")), pixels));
    } else if (format == QLatin1String("gif")) {
        QVERIFY(writeGifInRows(
            path, size, QRect(QPoint(0, 0), size), rampPalette(), false, -1, 0, [&](int y, unsigned char *row) {
                for (int x = 0; x < size.width(); ++x)
                    row[x] = rampIndex(x, y, size);
            }));
    } else if (format == QLatin1String("rle")) {
        QVERIFY(writeRunLengthBmp(path, size, false, rampPalette(), [&](int y, unsigned char *row) {
            for (int x = 0; x < size.width(); ++x)
                row[x] = rampIndex(x, y, size);
        }));
    } else {
        QVERIFY(writeBmpInRows(path, size, 24, false, pixels));
    }
    // Freed memory goes back to the system first, or the decode would reuse
    // it unseen.
    malloc_trim(0);
    QVERIFY(resetPeakMemory());
    const qint64 before = peakMemoryMiB();
    const QImage board = decodePicture(path, QSize(2048, 2048));
    const qint64 above = peakMemoryMiB() - before;
    QCOMPARE(board.size(), QSize(2048, 2048));
    // The ramps reach their ends (a GIF's palette steps them by 17).
    QVERIFY(qRed(board.pixel(2047, 500)) > 224 && qGreen(board.pixel(500, 2047)) > 224);
    qInfo("peak %lld MiB above the start of the decode", above);
    QVERIFY2(above < 64, qPrintable(QStringLiteral("%1 MiB").arg(above)));
}

void TestPicture::previewFitsItsBox_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("preview");
    QTest::newRow("wide photo") << QSize(1800, 1200) << QSize(160, 107);
    QTest::newRow("tall photo") << QSize(600, 1200) << QSize(80, 160);
    QTest::newRow("small picture is not enlarged") << QSize(64, 48) << QSize(64, 48);
}

void TestPicture::previewFitsItsBox()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, preview);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    QVERIFY(pattern(stored).save(path));
    QCOMPARE(decodePicturePreview(path, QSize(160, 160)).size(), preview);
}

void TestPicture::transparencyShowsWhite()
{
    const QImage img = decodePicture(fixture("alpha.png"), QSize(600, 600));
    QCOMPARE(img.format(), QImage::Format_RGB32);
    QCOMPARE(img.pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(img.pixelColor(25, 5), QColor(Qt::white));
}

void TestPicture::stretchHasNoSmoothing()
{
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(1, 0, qRgb(255, 255, 255));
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

void TestPicture::partsWithEqualPixelsShareALook_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("32 bits a pixel") << QImage::Format_RGB32;
    QTest::newRow("a palette") << QImage::Format_Indexed8;
    QTest::newRow("16 bits a pixel") << QImage::Format_RGB16;
}

void TestPicture::partsWithEqualPixelsShareALook()
{
    // Red all over but one blue pixel, in whatever form the picture comes.
    QFETCH(QImage::Format, format);
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.setPixel(27, 3, qRgb(0, 0, 255));
    picture = picture.convertToFormat(format);
    const std::vector<QRect> parts {
        QRect(0, 0, 10, 10), // red
        QRect(10, 0, 10, 10), // red
        QRect(20, 0, 10, 10), // the blue pixel
        QRect(0, 10, 10, 10), // red
        QRect(0, 0, 5, 5), // red, but smaller
        QRect(35, 15, 10, 10), // red, cut to 5 x 5 at the picture's corner
        QRect(20, 0, 10, 10), // the blue pixel again
    };
    QCOMPARE(partLooks(picture, parts), (std::vector<int> {0, 0, 1, 0, 2, 2, 1}));
}

QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
