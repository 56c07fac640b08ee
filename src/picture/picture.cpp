// Picture loading by content, its error kinds, and stretching.
#include "picture/picture.h"

#include "localization/languagetexts.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

PictureError::PictureError(Kind kind, const QString &message)
    : DecodeError(message.toStdString())
    , m_kind(kind)
{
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

QString reasonText(PictureError::Kind kind)
{
    switch (kind) {
    case PictureError::Kind::NotFound: return translateText(QStringLiteral("The file was not found."));
    case PictureError::Kind::Unreadable: return translateText(QStringLiteral("The file could not be read."));
    case PictureError::Kind::Empty: return translateText(QStringLiteral("The file is empty."));
    case PictureError::Kind::NotAPicture:
        return translateText(QStringLiteral("This file is not a GIF, PNG, JPEG or BMP picture."));
    case PictureError::Kind::Damaged: return translateText(QStringLiteral("The picture is damaged or incomplete."));
    case PictureError::Kind::TooLarge: return translateText(QStringLiteral("The picture is too large to open."));
    }
    return QString();
}

// What failed to load, as the first line of every message.
struct Subject {
    QString heading;

    static Subject file(const QString &path)
    {
        return {
            translateText(QStringLiteral("The picture \"%1\" could not be loaded.")).arg(QFileInfo(path).fileName())};
    }
    static Subject pasted() { return {translateText(QStringLiteral("The pasted picture could not be loaded."))}; }

    [[noreturn]] void fail(PictureError::Kind kind) const
    {
        throw PictureError(kind, heading + QLatin1Char('\n') + reasonText(kind));
    }
};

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

// The board never shows more than `needed`, so no dimension is kept larger
// than that; the board stretches the picture anyway.
QSize reducedForBoard(QSize stored, QSize needed)
{
    if (!stored.isValid() || !needed.isValid())
        return stored;
    return QSize(std::min(stored.width(), needed.width()), std::min(stored.height(), needed.height()));
}

QSize fittedIntoBox(QSize stored, QSize box)
{
    if (!stored.isValid() || stored.isEmpty() || !box.isValid())
        return stored;
    const double scale = std::min({1.0, double(box.width()) / stored.width(), double(box.height()) / stored.height()});
    return QSize(
        std::max(1, int(std::lround(stored.width() * scale))), std::max(1, int(std::lround(stored.height() * scale))));
}

using ReduceRule = QSize (*)(QSize stored, QSize limit);

// Decodes the picture on the random-access `device` (a file, or a buffer of
// pasted bytes), streaming it: even a large photo is never held whole.
QImage decodeDevice(QIODevice &device, const Subject &subject, QSize limit, ReduceRule reduce)
{
    if (device.size() == 0)
        subject.fail(PictureError::Kind::Empty);
    const PictureFormat format = sniffPictureFormat(device.peek(PictureSignatureSize));
    // Qt's limit is process-wide: set once, to the limit the checks below
    // assume, so that a change of Qt's default changes nothing here.
    static const bool allocationLimitSet = [] {
        QImageReader::setAllocationLimit(PictureAllocationLimitMiB);
        return true;
    }();
    Q_UNUSED(allocationLimitSet);
    if (format == PictureFormat::None)
        subject.fail(PictureError::Kind::NotAPicture);
    const auto openReader = [&](QImageReader &reader) {
        device.seek(0);
        reader.setDevice(&device);
        reader.setFormat(decoderName(format));
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
        reader.setAutoTransform(true);
    };

    // Lengths and sizes in the data are judged before a decoder trusts
    // them: it would allocate what they announce before the bytes exist.
    const PictureLayout layout = inspectPicture(device, format);
    if (layout.verdict == PictureLayout::Verdict::TooLarge)
        subject.fail(PictureError::Kind::TooLarge);
    if (layout.verdict == PictureLayout::Verdict::Damaged)
        subject.fail(PictureError::Kind::Damaged);
    if (isPictureCutOff(device, format))
        subject.fail(PictureError::Kind::Damaged);
    {
        QImageReader header;
        openReader(header);
        if (!header.canRead())
            subject.fail(PictureError::Kind::Damaged);
    }
    const QSize stored = layout.size;

    QImageReader reader;
    openReader(reader);
    const QSize reduced = reduce(stored, limit);
    if (reduced != stored)
        reader.setScaledSize(reduced);
    QImage img = reader.read();
    // A decoder that makes something other than what the structure said
    // (or the reduced size asked for) read a different picture: damaged.
    // The orientation a photo carries may have turned it.
    if (img.isNull() || (img.size() != reduced && img.size() != reduced.transposed()))
        subject.fail(PictureError::Kind::Damaged);
    return toOpaque(std::move(img));
}

QImage decodeBytes(const QByteArray &bytes, const Subject &subject, QSize limit, ReduceRule reduce)
{
    QByteArray data = bytes; // shared, never copied: the buffer only reads
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return decodeDevice(buffer, subject, limit, reduce);
}

QImage decodeFile(const QString &path, const Subject &subject, QSize limit, ReduceRule reduce)
{
    const QFileInfo info(path);
    if (!info.exists())
        subject.fail(PictureError::Kind::NotFound);
    // Only a plain file: a device or a pipe could be endless or never answer.
    if (!info.isFile())
        subject.fail(PictureError::Kind::Unreadable);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        subject.fail(PictureError::Kind::Unreadable);
    return decodeDevice(file, subject, limit, reduce);
}
} // namespace

QImage decodePicture(const PictureSource &source, QSize needed)
{
    if (const auto *path = std::get_if<QString>(&source))
        return decodeFile(*path, Subject::file(*path), needed, reducedForBoard);
    if (const auto *bytes = std::get_if<QByteArray>(&source))
        return decodeBytes(*bytes, Subject::pasted(), needed, reducedForBoard);
    const QImage &image = std::get<QImage>(source);
    if (image.isNull())
        Subject::pasted().fail(PictureError::Kind::Damaged);
    const QSize reduced = reducedForBoard(image.size(), needed);
    if (reduced == image.size())
        return toOpaque(image);
    // As the decoders reduce a picture: smoothly, so that nothing flickers.
    return toOpaque(image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage decodePicturePreview(const QString &path, QSize box)
{
    return decodeFile(path, Subject::file(path), box, fittedIntoBox);
}

void stretchBitmap(QImage &bitmap, int width, int height)
{
    if (width <= 0 || height <= 0) {
        bitmap = QImage();
        return;
    }
    QImage src = bitmap.format() == QImage::Format_RGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
    if (src.width() == width && src.height() == height) {
        bitmap = src;
        return;
    }
    bitmap = src.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
