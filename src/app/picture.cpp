// Picture decoding and stretching.
#include "picture.h"

#include "common/errors.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

// Picks a decoder from a file's name, decodes the file into an opaque RGB32 image and stretches
// such images to a given size. The key cut from the name selects a format, and decodePicture()
// takes that format together with the name, so the extension decides how the bytes are read.
// Failures found while decoding leave through one helper as a DecodeError whose text is a sentence
// for the player.
QString pictureFormatKey(const QString &fileName)
{
    // Four characters fit both lengths of extension: "a.PNG" gives ".png" and then "png", while
    // "a.jpeg" gives "jpeg" with no dot to drop.
    QString key = fileName.right(4).toLower();
    if (key.startsWith(QLatin1Char('.')))
        key.remove(0, 1);
    return key;
}

PictureFormat pictureFormatFromKey(const QString &key)
{
    if (key == QLatin1String("bmp"))
        return PictureFormat::Bmp;
    if (key == QLatin1String("jpg") || key == QLatin1String("jpeg"))
        return PictureFormat::Jpeg;
    if (key == QLatin1String("gif"))
        return PictureFormat::Gif;
    if (key == QLatin1String("png"))
        return PictureFormat::Png;
    return PictureFormat::None;
}

namespace {
const char *decoderName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Bmp: return "bmp";
    case PictureFormat::Jpeg: return "jpeg";
    case PictureFormat::Gif: return "gif";
    case PictureFormat::Png: return "png";
    case PictureFormat::None: break;
    }
    return "";
}

[[noreturn]] void fail(const QString &fileName, const QString &why)
{
    // Both values go into one arg() call, so a "%2" inside a file name is not taken for a
    // placeholder.
    const QString text
        = QStringLiteral("The picture \"%1\" could not be loaded: %2.").arg(QFileInfo(fileName).fileName(), why);
    throw DecodeError(text.toStdString());
}

// Transparent parts of a picture show white, like the empty board.
QImage toOpaque(QImage img)
{
    if (!img.hasAlphaChannel())
        return img.convertToFormat(QImage::Format_RGB32);
    QImage out(img.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, img);
    p.end();
    return out;
}
} // namespace

QImage decodePicture(const QString &fileName, PictureFormat format, QSize needed)
{
    // Refused before a reader exists, so the empty name decoderName() has for None never reaches
    // Qt.
    if (format == PictureFormat::None)
        fail(fileName, QStringLiteral("the file type is not supported"));
    QImageReader reader(fileName, decoderName(format));
    // With both kinds of detection off, a PNG renamed to .jpg is refused instead of being decoded
    // as a PNG.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        QString why = reader.errorString();
        if (reader.error() == QImageReader::FileNotFoundError)
            why = QStringLiteral("the file was not found");
        else if (reader.error() == QImageReader::UnsupportedFormatError)
            why = QStringLiteral("the file is not a valid %1 picture")
                      .arg(QString::fromLatin1(decoderName(format)).toUpper());
        fail(fileName, why);
    }
    const QSize stored = reader.size();
    // Each side is capped on its own, so the shape may change: 1200x400 with 600x600 needed is
    // read as 600x400. If the reader can't tell the size beforehand, the picture is decoded whole.
    if (stored.isValid() && needed.isValid()
        && (stored.width() > needed.width() || stored.height() > needed.height())) {
        // The board never shows more than `needed`, so decode no larger than that.
        reader.setScaledSize(
            QSize(std::min(stored.width(), needed.width()), std::min(stored.height(), needed.height())));
    }
    QImage img = reader.read();
    if (img.isNull()) {
        // Qt's decoders often say no more than "Unknown error"; say what it means to a player.
        QString why = reader.errorString();
        if (reader.error() == QImageReader::UnknownError || reader.error() == QImageReader::InvalidDataError
            || why.isEmpty() || why == QLatin1String("Unknown error"))
            why = QStringLiteral("the picture data is damaged or incomplete");
        fail(fileName, why);
    }
    return toOpaque(std::move(img));
}

void stretchBitmap(QImage &bitmap, int width, int height)
{
    // A size without area leaves a null image in `bitmap`.
    if (width <= 0 || height <= 0) {
        bitmap = QImage();
        return;
    }
    QImage src = bitmap.format() == QImage::Format_RGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
    if (src.width() == width && src.height() == height) {
        bitmap = src;
        return;
    }
    // Fast transformation takes the nearest source pixel without blending, and the proportions are
    // not kept.
    bitmap = src.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
