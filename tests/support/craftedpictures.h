// Pictures made to hold a decoder: shapes no encoder writes, built at run
// time (some are megabytes) for the tests that show they are bounded.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QSize>

// A JPEG written by hand: quantisation and Huffman tables whose shortest
// codes say "no change" and "end of block" (so that every block takes two
// bits, all zero), a frame of width x height with `components` components
// sampled alike, then one scan of all components (`interleaved`) or one scan
// per component, each followed by `dataBytes` bytes of data (zeros).
inline QByteArray handMadeJpeg(quint16 width, quint16 height, int components, bool interleaved, qint64 dataBytes)
{
    QByteArray bytes("\xFF\xD8", 2);
    const auto put16 = [&](int value) {
        bytes += char((value >> 8) & 0xFF);
        bytes += char(value & 0xFF);
    };
    bytes += QByteArray("\xFF\xDB", 2);
    put16(67);
    bytes += '\0';
    bytes += QByteArray(64, '\x01');
    bytes += QByteArray("\xFF\xC0", 2);
    put16(8 + 3 * components);
    bytes += '\x08';
    put16(height);
    put16(width);
    bytes += char(components);
    for (int c = 1; c <= components; ++c) {
        bytes += char(c);
        bytes += QByteArray("\x11\x00", 2); // sampled 1x1, quantisation table 0
    }
    for (const char tableClass : {'\x00', '\x10'}) { // DC table 0, AC table 0
        bytes += QByteArray("\xFF\xC4", 2);
        put16(2 + 1 + 16 + 1);
        bytes += tableClass;
        bytes += '\x01'; // one code of one bit
        bytes += QByteArray(15, '\0');
        bytes += '\0'; // its symbol: no change (DC), end of block (AC)
    }
    const auto scan = [&](QList<int> ids) {
        bytes += QByteArray("\xFF\xDA", 2);
        put16(6 + 2 * int(ids.size()));
        bytes += char(ids.size());
        for (int id : ids) {
            bytes += char(id);
            bytes += '\0'; // Huffman tables 0
        }
        bytes += QByteArray("\x00\x3F\x00", 3);
        bytes += QByteArray(dataBytes, '\0');
    };
    if (interleaved) {
        QList<int> ids;
        for (int c = 1; c <= components; ++c)
            ids << c;
        scan(ids);
    } else {
        for (int c = 1; c <= components; ++c)
            scan({c});
    }
    return bytes + QByteArray("\xFF\xD9", 2);
}

// A progressive JPEG of `size` whose last scan header comes again `repeats`
// times, without data: each one more pass over the picture's blocks.
inline QByteArray jpegWithRepeatedScan(QSize size, int repeats)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x ^ y) % 256));
    if (!writer.write(picture))
        return QByteArray();
    const qsizetype lastScan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    const int length = (quint8(bytes[lastScan + 2]) << 8) | quint8(bytes[lastScan + 3]);
    const QByteArray header = bytes.mid(lastScan, 2 + length);
    bytes.chop(2); // the end marker
    return bytes + header.repeated(repeats) + QByteArray("\xFF\xD9", 2);
}
