// Picture loading by content, its error kinds, and stretching.
#include "picture/picture.h"

#include "localization/languagetexts.h"
#include "picture/progressivejpeg.h"
#include "picture/rowdecode.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PictureError::PictureError(Kind kind, const QString &message)
    : DecodeError(message.toStdString())
    , m_kind(kind)
{
}

DecodeCancelled::DecodeCancelled()
    : DecodeError("The picture's decode was cancelled.")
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
    case PictureError::Kind::TooSlow: return translateText(QStringLiteral("The picture takes too long to open."));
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
    static Subject file(const QByteArray &nativePath) { return file(QFile::decodeName(nativePath)); }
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

QSize reducedKeepingShape(QSize stored, QSize needed)
{
    if (!stored.isValid() || stored.isEmpty() || !needed.isValid() || needed.isEmpty())
        return stored;
    const double side = std::max(needed.width(), needed.height());
    const double shorter = std::min(stored.width(), stored.height());
    const double longer = std::max(stored.width(), stored.height());
    const double scale = std::min({1.0, side / shorter, KeptShapeLongSideLimit * side / longer});
    return QSize(
        std::max(1, int(std::lround(stored.width() * scale))), std::max(1, int(std::lround(stored.height() * scale))));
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

// A decode for the largest board (2048 x 2048) stays within 64 MiB above the
// game's own memory: the coefficients of a progressive JPEG, the result and
// the decoder's buffers (a few hundred kilobytes). A larger result, a
// panorama kept in its shape, gives its coefficients no less room, so that it
// comes at no coarser scale than the board's.
static_assert(MaxProgressiveJpegStoreBytes + qint64(2048) * 2048 * 4 + (qint64(2) << 20) <= qint64(64) << 20);

// The orientation a photo's EXIF data gives, applied as Qt's reader does.
QImage oriented(QImage img, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return img;
    if (transformation == QImageIOHandler::TransformationRotate270)
        return img.transformed(QTransform().rotate(270));
    img = img.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
        transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        img = img.transformed(QTransform().rotate(90));
    return img;
}

// The picture's data as the checks and the decoder read it, until the time
// is up or the decode is cancelled: from then on every read fails, which
// ends any decoder at its next read instead of when the file's crafted
// structure lets it.
class BoundedDevice : public QIODevice {
public:
    enum class Stop { None, TimeUp, Cancelled };

    BoundedDevice(QIODevice &data, const DecodeBounds &bounds)
        : m_data(data)
        , m_bounds(bounds)
        , m_deadline(bounds.timeLimitMs)
    {
        // Unbuffered: each read of the decoder's comes here and is judged.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_data.seek(pos); }
    // Ends reads now when the time is up or the decode was cancelled.
    Stop check()
    {
        if (m_stop == Stop::None) {
            if (m_bounds.cancelled && m_bounds.cancelled())
                m_stop = Stop::Cancelled;
            else if (m_deadline.hasExpired())
                m_stop = Stop::TimeUp;
        }
        return m_stop;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (check() != Stop::None)
            return -1;
        return m_data.read(data, maxSize);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_data;
    const DecodeBounds &m_bounds;
    const QDeadlineTimer m_deadline;
    Stop m_stop = Stop::None;
};

// Decodes the picture on the random-access `device` (a file, or a buffer of
// pasted bytes), streaming it: even a large photo is never held whole.
QImage decodeDevice(QIODevice &data, const Subject &subject, QSize limit, ReduceRule reduce, const DecodeBounds &bounds)
{
    if (data.size() == 0)
        subject.fail(PictureError::Kind::Empty);
    BoundedDevice device(data, bounds);
    // A decode cut short by the time or a cancel has no picture to give,
    // whatever the decoder made of the missing data.
    const auto failIfStopped = [&] {
        switch (device.check()) {
        case BoundedDevice::Stop::None: return;
        case BoundedDevice::Stop::Cancelled: throw DecodeCancelled();
        case BoundedDevice::Stop::TimeUp: subject.fail(PictureError::Kind::TooSlow);
        }
    };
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
    failIfStopped();
    switch (layout.verdict) {
    case PictureLayout::Verdict::Sound: break;
    case PictureLayout::Verdict::TooLarge: subject.fail(PictureError::Kind::TooLarge);
    case PictureLayout::Verdict::TooSlow: subject.fail(PictureError::Kind::TooSlow);
    case PictureLayout::Verdict::Damaged: subject.fail(PictureError::Kind::Damaged);
    }
    const bool cutOff = isPictureCutOff(device, format);
    failIfStopped();
    if (cutOff)
        subject.fail(PictureError::Kind::Damaged);
    {
        QImageReader header;
        openReader(header);
        const bool readable = header.canRead();
        failIfStopped();
        if (!readable)
            subject.fail(PictureError::Kind::Damaged);
    }
    const QSize stored = layout.size;
    const QSize reduced = reduce(stored, limit);

    // Qt's JPEG reader would hold every coefficient of a progressive photo
    // (hundreds of megabytes for a large one): those it can are decoded
    // keeping only what the reduced size needs.
    if (format == PictureFormat::Jpeg && layout.progressiveJpeg) {
        ProgressiveJpegResult decoded = decodeProgressiveJpeg(device, stored, reduced, MaxProgressiveJpegStoreBytes,
            [&device] { return device.check() != BoundedDevice::Stop::None; });
        failIfStopped();
        switch (decoded.outcome) {
        case ProgressiveJpegResult::Outcome::Decoded: {
            QImageReader header;
            openReader(header);
            const QImageIOHandler::Transformations transformation = header.transformation();
            failIfStopped();
            return oriented(std::move(decoded.image), transformation);
        }
        case ProgressiveJpegResult::Outcome::TooLarge: subject.fail(PictureError::Kind::TooLarge);
        case ProgressiveJpegResult::Outcome::Damaged: subject.fail(PictureError::Kind::Damaged);
        case ProgressiveJpegResult::Outcome::NotHandled:
            if (layout.jpegCoefficientBytes > MaxJpegCoefficientBytes)
                subject.fail(PictureError::Kind::TooLarge);
            break;
        }
    }

    // Qt's PNG, GIF and bitmap readers make the whole picture before they
    // reduce it (400 MB for 100 megapixels): those are read a row at a time
    // whenever the board wants less, or the whole would be large.
    const bool largeWhole = qint64(stored.width()) * stored.height() > MaxFullSizePixels;
    if ((reduced != stored || largeWhole) && decodesInRows(format)) {
        QImage img = decodeInRows(device, format, stored, reduced);
        failIfStopped();
        if (img.isNull())
            subject.fail(PictureError::Kind::Damaged);
        return img;
    }

    QImageReader reader;
    openReader(reader);
    if (reduced != stored)
        reader.setScaledSize(reduced);
    QImage img = reader.read();
    failIfStopped();
    // A decoder that makes something other than what the structure said
    // (or the reduced size asked for) read a different picture: damaged.
    // The orientation a photo carries may have turned it.
    if (img.isNull() || (img.size() != reduced && img.size() != reduced.transposed()))
        subject.fail(PictureError::Kind::Damaged);
    return toOpaque(std::move(img));
}

QImage decodeBytes(
    const QByteArray &bytes, const Subject &subject, QSize limit, ReduceRule reduce, const DecodeBounds &bounds)
{
    QByteArray data = bytes; // shared, never copied: the buffer only reads
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return decodeDevice(buffer, subject, limit, reduce, bounds);
}

QImage decodeFile(
    const QByteArray &nativePath, const Subject &subject, QSize limit, ReduceRule reduce, const DecodeBounds &bounds)
{
    QFile file;
    PictureError::Kind error = PictureError::Kind::Unreadable;
    if (!openPlainFile(nativePath, file, &error))
        subject.fail(error);
    return decodeDevice(file, subject, limit, reduce, bounds);
}

// Decodes a file's picture by its path, as text or as the system's bytes.
QImage decodeNamedFile(const PictureSource &source, QSize limit, ReduceRule reduce, const DecodeBounds &bounds)
{
    if (const auto *path = std::get_if<QString>(&source))
        return decodeFile(QFile::encodeName(*path), Subject::file(*path), limit, reduce, bounds);
    const QByteArray &nativePath = std::get<PictureFile>(source).nativePath;
    return decodeFile(nativePath, Subject::file(nativePath), limit, reduce, bounds);
}
} // namespace

bool openPlainFile(const QByteArray &nativePath, QFile &file, PictureError::Kind *error)
{
    const auto failed = [error](PictureError::Kind kind) {
        if (error)
            *error = kind;
        return false;
    };
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return failed(PictureError::Kind::NotFound);
    // Without waiting: opening a pipe for reading would wait for a writer.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failed(
            errno == ENOENT || errno == ENOTDIR ? PictureError::Kind::NotFound : PictureError::Kind::Unreadable);
    // Only a plain file: a device or a pipe could be endless or never answer.
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed(PictureError::Kind::Unreadable);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(PictureError::Kind::Unreadable);
    }
    return true;
}

namespace {
QImage decodeReduced(const PictureSource &source, QSize needed, ReduceRule reduce, const DecodeBounds &bounds)
{
    if (std::holds_alternative<QString>(source) || std::holds_alternative<PictureFile>(source))
        return decodeNamedFile(source, needed, reduce, bounds);
    if (const auto *bytes = std::get_if<QByteArray>(&source))
        return decodeBytes(*bytes, Subject::pasted(), needed, reduce, bounds);
    const QImage &image = std::get<QImage>(source);
    if (image.isNull())
        Subject::pasted().fail(PictureError::Kind::Damaged);
    const QSize reduced = reduce(image.size(), needed);
    if (reduced == image.size())
        return toOpaque(image);
    // As the decoders reduce a picture: smoothly, so that nothing flickers.
    return toOpaque(image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
} // namespace

QImage decodePicture(const PictureSource &source, QSize needed, const DecodeBounds &bounds)
{
    return decodeReduced(source, needed, reducedForBoard, bounds);
}

QImage decodePictureKeepingShape(const PictureSource &source, QSize needed, const DecodeBounds &bounds)
{
    return decodeReduced(source, needed, reducedKeepingShape, bounds);
}

QImage decodePicturePreview(const QString &path, QSize box, const DecodeBounds &bounds)
{
    return decodeNamedFile(path, box, fittedIntoBox, bounds);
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
