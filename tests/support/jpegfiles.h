// JPEG files written a row at a time through libjpeg (progressive ones with
// its own progression of scans), and libjpeg's own decode at a scale, for
// tests and benchmarks. Link JPEG::JPEG.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdio>
#include <functional>
#include <vector>

#include <csetjmp>
#include <jpeglib.h>

struct JpegOptions {
    int components = 3; // 1 grey, 3 colour, 4 CMYK
    int lumaAcross = 2; // sampling of the first component; the others 1x1
    int lumaDown = 2;
    int restartInterval = 0; // in MCUs
    bool progressive = true;
    int quality = 90;
    int exifOrientation = 0; // none when 0
};

namespace jpegfiles {
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

inline void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->jump, 1);
}

// An APP1 block carrying only the EXIF orientation.
inline QByteArray exifOrientation(int orientation)
{
    QByteArray exif("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif += char(0);
    exif += char(orientation);
    exif += QByteArray(6, '\0');
    return exif;
}

// The row writing, apart from any frame with a destructor: libjpeg's errors
// jump back here.
inline bool writeRows(jpeg_compress_struct &info, ErrorJump &error, std::FILE *file, QSize size,
    const JpegOptions &options, const std::function<void(int y, unsigned char *row)> &rowOf,
    std::vector<unsigned char> &row, const QByteArray &exif)
{
    if (setjmp(error.jump))
        return false;
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = options.components;
    info.in_color_space = options.components == 1 ? JCS_GRAYSCALE : options.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.components == 3) {
        info.comp_info[0].h_samp_factor = options.lumaAcross;
        info.comp_info[0].v_samp_factor = options.lumaDown;
    }
    info.restart_interval = unsigned(options.restartInterval);
    if (options.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (!exif.isEmpty()) {
        jpeg_write_marker(
            &info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET *>(exif.constData()), unsigned(exif.size()));
    }
    while (info.next_scanline < info.image_height) {
        rowOf(int(info.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}
} // namespace jpegfiles

// Writes a JPEG of `size` to `path`; `rowOf` fills each row with
// `options.components` bytes a pixel.
inline bool writeJpegInRows(const QString &path, QSize size, const JpegOptions &options,
    const std::function<void(int y, unsigned char *row)> &rowOf)
{
    std::FILE *file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info {};
    jpegfiles::ErrorJump error {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegfiles::jumpOut;
    std::vector<unsigned char> row(std::size_t(size.width()) * std::size_t(options.components));
    const QByteArray exif
        = options.exifOrientation ? jpegfiles::exifOrientation(options.exifOrientation) : QByteArray();
    const bool written = jpegfiles::writeRows(info, error, file, size, options, rowOf, row, exif);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0 && written;
}

namespace jpegfiles {
// From `bytes`, or from `file` when it is given.
inline bool readRows(jpeg_decompress_struct &info, ErrorJump &error, const QByteArray &bytes, std::FILE *file,
    int denominator, QImage &image, std::vector<unsigned char> &row)
{
    if (setjmp(error.jump))
        return false;
    jpeg_create_decompress(&info);
    if (file)
        jpeg_stdio_src(&info, file);
    else
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()),
            static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    info.scale_num = 1;
    info.scale_denom = unsigned(denominator);
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    row.resize(std::size_t(info.output_width) * std::size_t(info.output_components));
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const unsigned char *p = &row[std::size_t(x) * std::size_t(info.output_components)];
            line[x] = info.output_components == 1 ? qRgb(p[0], p[0], p[0]) : qRgb(p[0], p[1], p[2]);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}
} // namespace jpegfiles

namespace jpegfiles {
inline QImage decode(const QByteArray &bytes, std::FILE *file, int denominator)
{
    jpeg_decompress_struct info {};
    ErrorJump error {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOut;
    error.manager.output_message = [](j_common_ptr) {};
    QImage image;
    std::vector<unsigned char> row;
    const bool read = readRows(info, error, bytes, file, denominator, image, row);
    jpeg_destroy_decompress(&info);
    return read ? image : QImage();
}
} // namespace jpegfiles

// libjpeg's own decode of a grey or colour JPEG at 1 / `denominator` of each
// side, with its default settings; null when it fails.
inline QImage libjpegDecode(const QByteArray &bytes, int denominator)
{
    return jpegfiles::decode(bytes, nullptr, denominator);
}

// The same, read from the file at `path` a block at a time.
inline QImage libjpegDecodeFile(const QString &path, int denominator)
{
    std::FILE *file = std::fopen(path.toLocal8Bit().constData(), "rb");
    if (!file)
        return QImage();
    QImage image = jpegfiles::decode(QByteArray(), file, denominator);
    std::fclose(file);
    return image;
}
