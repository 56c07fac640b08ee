// PNG, GIF and bitmap files written a row at a time, at any size and in the
// shapes Qt's writers don't make (interlaced PNG, GIF, masked bitmaps), for
// the tests and benchmarks of large pictures. Link PNG::PNG and GIF::GIF.
#pragma once

#include <QFile>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <vector>

// Fills one row of ARGB pixels (not premultiplied), `width` of them.
using PixelRowFunction = std::function<void(int y, QRgb *row)>;
// Fills one row of palette indices.
using IndexRowFunction = std::function<void(int y, unsigned char *row)>;

// An 8-bit RGBA PNG (RGB when `alpha` is false), Adam7-interlaced when asked;
// zlib's fastest level. False when it can't be written.
inline bool writePngInRows(const QString &path, QSize size, bool alpha, bool interlaced, const PixelRowFunction &rowOf)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<QRgb> pixels(static_cast<std::size_t>(size.width()));
    std::vector<png_byte> bytes(static_cast<std::size_t>(size.width()) * 4);
    volatile bool written = false; // set after the jumps libpng's errors make
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 8,
            alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
            interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
            PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const int passes = interlaced ? png_set_interlace_handling(png) : 1;
        const int channels = alpha ? 4 : 3;
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < size.height(); ++y) {
                rowOf(y, pixels.data());
                for (int x = 0; x < size.width(); ++x) {
                    png_byte *out = &bytes[std::size_t(x) * std::size_t(channels)];
                    const QRgb p = pixels[std::size_t(x)];
                    out[0] = png_byte(qRed(p));
                    out[1] = png_byte(qGreen(p));
                    out[2] = png_byte(qBlue(p));
                    if (alpha)
                        out[3] = png_byte(qAlpha(p));
                }
                png_write_row(png, bytes.data());
            }
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::fclose(file) == 0 && written;
}

// A GIF of a `canvas` with one frame at `frame`, its colours `palette` (at
// most 256; a power of two long), interlaced when asked, `transparent` the
// index of its transparent colour or -1, `background` the canvas's colour
// index. False when it can't be written.
inline bool writeGifInRows(const QString &path, QSize canvas, QRect frame, const std::vector<QRgb> &palette,
    bool interlaced, int transparent, int background, const IndexRowFunction &rowOf)
{
    int error = 0;
    GifFileType *gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    if (!gif)
        return false;
    std::vector<GifColorType> colours;
    for (const QRgb c : palette)
        colours.push_back({GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
    ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.data());
    bool ok = map && EGifPutScreenDesc(gif, canvas.width(), canvas.height(), 8, background, map) == GIF_OK;
    if (ok && transparent >= 0) {
        const GifByteType control[4] = {0x01, 0, 0, GifByteType(transparent)};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    }
    ok = ok
        && EGifPutImageDesc(gif, frame.x(), frame.y(), frame.width(), frame.height(), interlaced, nullptr) == GIF_OK;
    std::vector<unsigned char> line(static_cast<std::size_t>(frame.width()));
    const auto put = [&](int y) {
        rowOf(y, line.data());
        return EGifPutLine(gif, line.data(), frame.width()) == GIF_OK;
    };
    if (interlaced) {
        for (const auto &[first, step] : {std::pair {0, 8}, std::pair {4, 8}, std::pair {2, 4}, std::pair {1, 2}})
            for (int y = first; ok && y < frame.height(); y += step)
                ok = put(y);
    } else {
        for (int y = 0; ok && y < frame.height(); ++y)
            ok = put(y);
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// A bitmap of 16 (5-6-5 under masks), 24 or 32 bits a pixel (with an alpha
// mask, in the version 4 header), bottom-up unless `topDown`. False when it
// can't be written.
inline bool writeBmpInRows(
    const QString &path, QSize size, int bitsPerPixel, bool topDown, const PixelRowFunction &rowOf)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool masked = bitsPerPixel != 24;
    const int infoSize = bitsPerPixel == 32 ? 108 : 40;
    const int masksAfter = bitsPerPixel == 16 ? 12 : 0;
    const qint64 rowBytes = (qint64(size.width()) * bitsPerPixel + 31) / 32 * 4;
    const qint64 pixelsAt = 14 + infoSize + masksAfter;
    QByteArray head;
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            head += char((value >> (8 * i)) & 0xFF);
    };
    head += "BM";
    put(quint32(pixelsAt + rowBytes * size.height()), 4);
    put(0, 4);
    put(quint32(pixelsAt), 4);
    put(quint32(infoSize), 4);
    put(quint32(size.width()), 4);
    put(quint32(topDown ? -size.height() : size.height()), 4);
    put(1, 2);
    put(quint32(bitsPerPixel), 2);
    put(masked ? 3 : 0, 4);
    put(quint32(rowBytes * size.height()), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    if (bitsPerPixel == 16) {
        put(0xF800, 4);
        put(0x07E0, 4);
        put(0x001F, 4);
    } else if (bitsPerPixel == 32) {
        put(0x00FF0000, 4);
        put(0x0000FF00, 4);
        put(0x000000FF, 4);
        put(0xFF000000, 4);
        put(0x73524742, 4); // "sRGB"
        head += QByteArray(36 + 12, '\0'); // end points, gamma
    }
    if (file.write(head) != head.size())
        return false;
    std::vector<QRgb> pixels(static_cast<std::size_t>(size.width()));
    QByteArray row(rowBytes, '\0');
    for (int i = 0; i < size.height(); ++i) {
        rowOf(topDown ? i : size.height() - 1 - i, pixels.data());
        char *out = row.data();
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = pixels[std::size_t(x)];
            if (bitsPerPixel == 16) {
                const quint32 v = quint32(qRed(p) >> 3) << 11 | quint32(qGreen(p) >> 2) << 5 | quint32(qBlue(p) >> 3);
                *out++ = char(v & 0xFF);
                *out++ = char(v >> 8);
            } else {
                *out++ = char(qBlue(p));
                *out++ = char(qGreen(p));
                *out++ = char(qRed(p));
                if (bitsPerPixel == 32)
                    *out++ = char(qAlpha(p));
            }
        }
        if (file.write(row) != row.size())
            return false;
    }
    return file.flush();
}

// A run-length coded bitmap of 8 bits a pixel (4 with `fourBits`) and
// `palette` (at most 256 colours, 16 with four bits): even lines as runs of
// one index, odd lines as stretches of indices as they are. False when it
// can't be written.
inline bool writeRunLengthBmp(
    const QString &path, QSize size, bool fourBits, const std::vector<QRgb> &palette, const IndexRowFunction &rowOf)
{
    QByteArray data;
    std::vector<unsigned char> line(static_cast<std::size_t>(size.width()));
    for (int i = 0; i < size.height(); ++i) {
        rowOf(size.height() - 1 - i, line.data());
        const int width = size.width();
        int x = 0;
        while (x < width) {
            if (i % 2 == 0 || width - x < 3) {
                int run = 1;
                while (x + run < width && run < 255 && line[std::size_t(x + run)] == line[std::size_t(x)])
                    ++run;
                data += char(run);
                data += char(fourBits ? (line[std::size_t(x)] << 4 | line[std::size_t(x)]) : line[std::size_t(x)]);
                x += run;
                continue;
            }
            const int count = std::min(254, width - x);
            data += '\0';
            data += char(count);
            QByteArray stretch;
            for (int k = 0; k < count; k += fourBits ? 2 : 1) {
                const unsigned char first = line[std::size_t(x + k)];
                if (!fourBits)
                    stretch += char(first);
                else
                    stretch += char(first << 4 | (k + 1 < count ? line[std::size_t(x + k + 1)] : 0));
            }
            if (stretch.size() % 2)
                stretch += '\0';
            data += stretch;
            x += count;
        }
        data += QByteArray("\0\0", 2); // end of line
    }
    data += QByteArray("\0\1", 2); // end of bitmap
    QByteArray head;
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            head += char((value >> (8 * i)) & 0xFF);
    };
    const qint64 pixelsAt = 14 + 40 + 4 * qint64(palette.size());
    head += "BM";
    put(quint32(pixelsAt + data.size()), 4);
    put(0, 4);
    put(quint32(pixelsAt), 4);
    put(40, 4);
    put(quint32(size.width()), 4);
    put(quint32(size.height()), 4);
    put(1, 2);
    put(fourBits ? 4 : 8, 2);
    put(fourBits ? 2 : 1, 4);
    put(quint32(data.size()), 4);
    put(2835, 4);
    put(2835, 4);
    put(quint32(palette.size()), 4);
    put(0, 4);
    for (const QRgb c : palette)
        put(quint32(qBlue(c)) | quint32(qGreen(c)) << 8 | quint32(qRed(c)) << 16, 4);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(head + data) == head.size() + data.size() && file.flush();
}
