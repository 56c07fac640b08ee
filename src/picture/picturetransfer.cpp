// Pictures from drops and pastes.
#include "picture/picturetransfer.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

namespace {
std::optional<QString> firstLocalFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return std::nullopt;
    return urls.first().toLocalFile();
}
} // namespace

std::optional<QString> droppedPictureFile(const QMimeData *data)
{
    const std::optional<QString> path = firstLocalFile(data);
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (sniffPictureFormat(file.read(PictureSignatureSize)) == PictureFormat::None)
        return std::nullopt;
    return path;
}

std::optional<PictureSource> pastedPicture(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    if (std::optional<QString> path = firstLocalFile(data))
        return PictureSource(*path);
    // Encoded bytes go through the same decoder as a file, which reduces a
    // huge picture while decoding; the clipboard's own decode would not.
    for (const char *type : {"image/png", "image/jpeg", "image/gif", "image/bmp"}) {
        const QString format = QString::fromLatin1(type);
        if (!data->hasFormat(format))
            continue;
        QByteArray bytes = data->data(format);
        if (sniffPictureFormat(bytes) != PictureFormat::None)
            return PictureSource(std::move(bytes));
    }
    if (data->hasImage()) {
        // A program may offer a pixmap where others offer an image.
        const QVariant offered = data->imageData();
        QImage image
            = offered.typeId() == QMetaType::QPixmap ? offered.value<QPixmap>().toImage() : offered.value<QImage>();
        if (!image.isNull())
            return PictureSource(std::move(image));
    }
    return std::nullopt;
}
