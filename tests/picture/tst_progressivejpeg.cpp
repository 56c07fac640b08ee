// Progressive JPEGs decoded keeping only the coefficients the reduced size
// needs: like libjpeg's own decode at the same scale, within the memory a
// decode may take up to 100 megapixels, and damaged ones refused cleanly.
#include "common/errors.h"
#include "jpegfiles.h"
#include "picture/picture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>

#include <malloc.h>

namespace {
using Kind = PictureError::Kind;

// A photo-like picture: gradients each way, bands with hard edges, and a
// fine texture, in every channel differently.
void photoRow(int y, unsigned char *row, QSize size, int components)
{
    for (int x = 0; x < size.width(); ++x) {
        const int band = ((x / 37 + y / 23) % 5) * 20;
        const int texture = ((x * 7 + y * 13) % 11) * 3;
        // Slopes as steep across as down, however thin the picture.
        const int longer = std::max(1, std::max(size.width(), size.height()) - 1);
        const int red = x * 200 / longer + texture;
        const int green = y * 200 / longer + band / 2;
        const int blue = 255 - (x + y) * 200 / std::max(1, size.width() + size.height() - 2) - band / 2;
        unsigned char *p = row + std::size_t(x) * std::size_t(components);
        if (components == 1) {
            p[0] = static_cast<unsigned char>(std::clamp((red + green + blue) / 3, 0, 255));
        } else {
            for (int c = 0; c < components; ++c)
                p[c] = static_cast<unsigned char>(std::clamp(c == 0 ? red
                        : c == 1                                    ? green
                        : c == 2                                    ? blue
                                                                    : band,
                    0, 255));
        }
    }
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Mean difference of the channels of two images of one size, per channel
// and pixel.
double meanDifference(const QImage &a, const QImage &b)
{
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            total += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x]))
                + std::abs(qBlue(pa[x]) - qBlue(pb[x]));
    }
    return total / (3.0 * a.width() * a.height());
}

// Peak resident memory of this process in MiB since the last reset.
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

// False where the figure would mean nothing (AddressSanitizer counts its
// own shadow and the memory it holds back).
bool resetPeakMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
#endif
}

// The kind of error the picture gives, or Loads.
constexpr int Loads = -1;
int errorKind(const PictureSource &source, QSize needed)
{
    try {
        decodePicture(source, needed);
    } catch (const PictureError &e) {
        return int(e.kind());
    }
    return Loads;
}
} // namespace

class TestProgressiveJpeg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesLikeLibjpegAtTheSameScale_data();
    void decodesLikeLibjpegAtTheSameScale();
    void orientationIsApplied();
    void colourSpacesItDoesNotReadLoadAsBefore();
    void panoramaKeptInShapeLoadsAtItsSize();
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();
    void boundsEndADecode_data();
    void boundsEndADecode();
    void largePhotosStayWithinMemory_data();
    void largePhotosStayWithinMemory();

private:
    QString write(const QString &name, QSize size, const JpegOptions &options);
    QTemporaryDir m_dir;
};

void TestProgressiveJpeg::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestProgressiveJpeg::write(const QString &name, QSize size, const JpegOptions &options)
{
    const QString path = m_dir.filePath(name);
    const bool written = writeJpegInRows(
        path, size, options, [&](int y, unsigned char *row) { photoRow(y, row, size, options.components); });
    return written ? path : QString();
}

void TestProgressiveJpeg::decodesLikeLibjpegAtTheSameScale_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("components");
    QTest::addColumn<int>("lumaAcross");
    QTest::addColumn<int>("lumaDown");
    QTest::addColumn<int>("restartInterval");
    QTest::addColumn<int>("denominator");
    // Sizes that are no whole number of MCUs, at every scale.
    for (const int denominator : {1, 2, 4, 8}) {
        const QByteArray scale = "1/" + QByteArray::number(denominator);
        QTest::newRow("4:2:0 " + scale) << QSize(1001, 667) << 3 << 2 << 2 << 0 << denominator;
        QTest::newRow("4:4:4 " + scale) << QSize(517, 389) << 3 << 1 << 1 << 0 << denominator;
        QTest::newRow("grey " + scale) << QSize(643, 421) << 1 << 1 << 1 << 0 << denominator;
    }
    QTest::newRow("4:2:2, restart every 7 MCUs, 1/4") << QSize(800, 603) << 3 << 2 << 1 << 7 << 4;
    QTest::newRow("4:2:0, restart every MCU, 1/2") << QSize(333, 251) << 3 << 2 << 2 << 1 << 2;
    QTest::newRow("grey, restart every 5 blocks, 1/8") << QSize(1203, 797) << 1 << 1 << 1 << 5 << 8;
    QTest::newRow("4:4:4, restart every 3 MCUs, 1/1") << QSize(250, 170) << 3 << 1 << 1 << 3 << 1;
    QTest::newRow("4:4:0, 1/2") << QSize(611, 397) << 3 << 1 << 2 << 0 << 2;
    QTest::newRow("luma sampled 3 x 1, 1/1") << QSize(455, 203) << 3 << 3 << 1 << 0 << 1;
    QTest::newRow("luma sampled 3 x 1, 1/4") << QSize(455, 203) << 3 << 3 << 1 << 0 << 4;
    QTest::newRow("luma sampled 4 x 2, 1/8") << QSize(997, 301) << 3 << 4 << 2 << 2 << 8;
    QTest::newRow("4:2:0, one row of MCUs, 1/8") << QSize(2000, 9) << 3 << 2 << 2 << 0 << 8;
    QTest::newRow("4:2:0, one pixel wide, 1/1") << QSize(1, 301) << 3 << 2 << 2 << 0 << 1;
}

void TestProgressiveJpeg::decodesLikeLibjpegAtTheSameScale()
{
    QFETCH(QSize, size);
    QFETCH(int, components);
    QFETCH(int, lumaAcross);
    QFETCH(int, lumaDown);
    QFETCH(int, restartInterval);
    QFETCH(int, denominator);
    JpegOptions options;
    options.components = components;
    options.lumaAcross = lumaAcross;
    options.lumaDown = lumaDown;
    options.restartInterval = restartInterval;
    const QString path = write(QStringLiteral("table.jpg"), size, options);
    QVERIFY(!path.isEmpty());
    const QImage expected = libjpegDecode(readAll(path), denominator);
    QVERIFY(!expected.isNull());
    // Asked for just libjpeg's size at that scale, the decode keeps that
    // scale and needs no further reduction.
    const QImage decoded = decodePicture(path, expected.size());
    QCOMPARE(decoded.size(), expected.size());
    QCOMPARE(decoded.format(), QImage::Format_RGB32);
    const double difference = meanDifference(decoded, expected);
    qInfo("mean difference %.3f", difference);
    QVERIFY2(difference < 2.0, qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

void TestProgressiveJpeg::orientationIsApplied()
{
    // Turned a quarter clockwise by its EXIF data, as Qt's reader turns it.
    JpegOptions options;
    options.exifOrientation = 6;
    const QString path = write(QStringLiteral("turned.jpg"), QSize(640, 480), options);
    QVERIFY(!path.isEmpty());
    const QImage expected = libjpegDecode(readAll(path), 2).transformed(QTransform().rotate(90));
    const QImage decoded = decodePicture(path, QSize(320, 240));
    QCOMPARE(decoded.size(), QSize(240, 320));
    QVERIFY(meanDifference(decoded, expected) < 2.0);
}

void TestProgressiveJpeg::colourSpacesItDoesNotReadLoadAsBefore()
{
    // CMYK goes to Qt's reader, as before.
    JpegOptions options;
    options.components = 4;
    const QString path = write(QStringLiteral("cmyk.jpg"), QSize(300, 200), options);
    QVERIFY(!path.isEmpty());
    const QImage decoded = decodePicture(path, QSize(150, 100));
    QCOMPARE(decoded.size(), QSize(150, 100));
}

void TestProgressiveJpeg::panoramaKeptInShapeLoadsAtItsSize()
{
    // Kept in shape for a square part of the largest board, a panorama
    // comes at 8192 x 2048 (64 MiB by itself): its coefficients still get
    // the room the board's decode has, and it comes at no coarser scale
    // than that size needs.
    const QSize size(12000, 3000);
    const QString path = write(QStringLiteral("panorama.jpg"), size, JpegOptions {});
    QVERIFY(!path.isEmpty());
    const QImage kept = decodePictureKeepingShape(path, QSize(2048, 2048));
    QCOMPARE(kept.size(), QSize(8192, 2048));
    const QImage expected
        = libjpegDecode(readAll(path), 1).scaled(kept.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double difference = meanDifference(kept, expected);
    qInfo("mean difference %.3f", difference);
    QVERIFY2(difference < 3.0, qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

void TestProgressiveJpeg::damagedFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    const QString path = write(QStringLiteral("whole.jpg"), QSize(700, 500), JpegOptions {});
    const QByteArray whole = readAll(path);
    QVERIFY(!whole.isEmpty());
    // Cut anywhere: in a scan, between scans, before the end marker.
    for (const int percent : {5, 30, 60, 90, 99})
        QTest::newRow(qPrintable(QStringLiteral("cut at %1%").arg(percent)))
            << whole.left(whole.size() * percent / 100) << int(Kind::Damaged);
    QTest::newRow("cut just before its end marker") << whole.left(whole.size() - 2) << int(Kind::Damaged);
    const qsizetype firstScan = whole.indexOf(QByteArrayView("\xFF\xDA", 2));
    const qsizetype secondScan = whole.indexOf(QByteArrayView("\xFF\xDA", 2), firstScan + 2);
    QVERIFY(firstScan > 0 && secondScan > firstScan);
    // The second scan's band (Ss, Se): an AC band running backwards, a DC
    // band that goes on into AC coefficients, a band past the block.
    const qsizetype band = secondScan + 4 + 1 + 2 * quint8(whole[secondScan + 4]);
    const auto withBand = [&](char start, char end) {
        QByteArray bytes = whole;
        bytes[band] = start;
        bytes[band + 1] = end;
        return bytes;
    };
    QTest::newRow("band running backwards") << withBand(9, 3) << int(Kind::Damaged);
    QTest::newRow("DC band into AC") << withBand(0, 5) << int(Kind::Damaged);
    QTest::newRow("band past the block") << withBand(1, 64) << int(Kind::Damaged);
    // A scan of a component the frame lacks.
    QByteArray unknown = whole;
    unknown[secondScan + 5] = char(0x77);
    QTest::newRow("scan of an unknown component") << unknown << int(Kind::Damaged);
    // A Huffman table with more codes of one length than the length has.
    QByteArray badTable = whole;
    const qsizetype table = badTable.indexOf(QByteArrayView("\xFF\xC4", 2));
    QVERIFY(table > 0);
    badTable[table + 5] = char(5); // five codes of one bit
    QTest::newRow("impossible Huffman table") << badTable << int(Kind::Damaged);
    // Its quantisation tables gone: the scans name tables never given.
    QByteArray noQuant = whole;
    for (qsizetype at = noQuant.indexOf(QByteArrayView("\xFF\xDB", 2)); at > 0;
         at = noQuant.indexOf(QByteArrayView("\xFF\xDB", 2))) {
        const int length = quint8(noQuant[at + 2]) << 8 | quint8(noQuant[at + 3]);
        noQuant.remove(at, 2 + length);
    }
    QTest::newRow("no quantisation tables") << noQuant << int(Kind::Damaged);
    // Wrong bits in the scans' data (no marker made or broken) still
    // decode, to something.
    QByteArray garbage = whole;
    const qsizetype dataStart = secondScan + 2 + (quint8(whole[secondScan + 2]) << 8 | quint8(whole[secondScan + 3]));
    qsizetype dataEnd = dataStart;
    while (dataEnd + 1 < whole.size()
        && !(quint8(whole[dataEnd]) == 0xFF && quint8(whole[dataEnd + 1]) != 0
            && (quint8(whole[dataEnd + 1]) < 0xD0 || quint8(whole[dataEnd + 1]) > 0xD7)))
        ++dataEnd;
    QVERIFY(dataEnd - dataStart > 100);
    for (qsizetype at = dataStart + 1; at < dataEnd - 1; at += 13)
        if (quint8(garbage[at]) < 0xFE && quint8(garbage[at - 1]) != 0xFF)
            garbage[at] = char(0x01 ^ quint8(garbage[at]));
    QTest::newRow("garbage in the scans' data") << garbage << Loads;
}

void TestProgressiveJpeg::damagedFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    // From the bytes and from a file: the same answer.
    QCOMPARE(errorKind(PictureSource(bytes), QSize(200, 200)), kind);
    const QString path = m_dir.filePath(QStringLiteral("damaged.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QCOMPARE(errorKind(PictureSource(path), QSize(200, 200)), kind);
}

void TestProgressiveJpeg::boundsEndADecode_data()
{
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<int>("cancelAfterMs");
    QTest::newRow("time up") << 40 << -1;
    QTest::newRow("cancelled") << 10000 << 60;
}

void TestProgressiveJpeg::boundsEndADecode()
{
    // Cut short, a photo is refused, never handed back half decoded.
    QFETCH(int, timeLimitMs);
    QFETCH(int, cancelAfterMs);
    const QString path = m_dir.filePath(QStringLiteral("bounded.jpg"));
    if (!QFile::exists(path))
        QVERIFY(!write(QStringLiteral("bounded.jpg"), QSize(6000, 4000), JpegOptions {}).isEmpty());
    QElapsedTimer whole;
    whole.start();
    QVERIFY(!decodePicture(path, QSize(2048, 2048)).isNull());
    const qint64 wholeMs = whole.elapsed();
    QElapsedTimer timer;
    DecodeBounds bounds {timeLimitMs, {}};
    if (cancelAfterMs >= 0)
        bounds.cancelled = [&] { return timer.elapsed() > cancelAfterMs; };
    timer.start();
    try {
        decodePicture(path, QSize(2048, 2048), bounds);
        QFAIL("expected the decode to be cut short");
    } catch (const PictureError &e) {
        QVERIFY2(cancelAfterMs < 0, e.what());
        QCOMPARE(e.kind(), Kind::TooSlow);
    } catch (const DecodeCancelled &) {
        QVERIFY(cancelAfterMs >= 0);
    }
    qInfo("cut short after %lld ms; the whole decode takes %lld ms", timer.elapsed(), wholeMs);
    QVERIFY2(timer.elapsed() < std::max<qint64>(wholeMs / 2, timeLimitMs + 50),
        qPrintable(QStringLiteral("%1 of %2 ms").arg(timer.elapsed()).arg(wholeMs)));
}

void TestProgressiveJpeg::largePhotosStayWithinMemory_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("lumaAcross");
    QTest::addColumn<int>("lumaDown");
    // libjpeg would hold 72, 300 and 600 MB of coefficients for these.
    QTest::newRow("24 megapixels, 4:2:0") << QSize(6000, 4000) << 2 << 2;
    QTest::newRow("100 megapixels, 4:2:0") << QSize(12500, 8000) << 2 << 2;
    QTest::newRow("100 megapixels, 4:4:4") << QSize(12500, 8000) << 1 << 1;
}

void TestProgressiveJpeg::largePhotosStayWithinMemory()
{
    // The board's 2048 x 2048 needs 16 MiB of the 64 a decode may take.
    QFETCH(QSize, size);
    QFETCH(int, lumaAcross);
    QFETCH(int, lumaDown);
    if (!resetPeakMemory())
        QSKIP("the peak memory means nothing here");
    JpegOptions options;
    options.lumaAcross = lumaAcross;
    options.lumaDown = lumaDown;
    const QString path = write(QStringLiteral("large.jpg"), size, options);
    QVERIFY(!path.isEmpty());
    // What the writer freed goes back to the system first, or the decode
    // would reuse it unseen.
    malloc_trim(0);
    QVERIFY(resetPeakMemory());
    const qint64 before = peakMemoryMiB();
    const QImage board = decodePicture(path, QSize(2048, 2048));
    const qint64 above = peakMemoryMiB() - before;
    QCOMPARE(board.size(), QSize(2048, 2048));
    // The ramps reach across the whole picture.
    QVERIFY(qRed(board.pixel(2047, 1000)) > 180 && qGreen(board.pixel(1000, 2047)) > 110);
    qInfo("peak %lld MiB above the start of the decode", above);
    QVERIFY2(above < 64, qPrintable(QStringLiteral("%1 MiB").arg(above)));
}

QTEST_GUILESS_MAIN(TestProgressiveJpeg)
#include "tst_progressivejpeg.moc"
