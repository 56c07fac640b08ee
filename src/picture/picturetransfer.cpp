// Pictures from drops and pastes.
#include "picture/picturetransfer.h"

#include <QFile>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

namespace {
std::optional<PictureFile> firstLocalFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return std::nullopt;
    const QUrl &url = urls.first();
    // The path's bytes as the URL carries them: a name that is not UTF-8
    // is percent-encoded there, and toLocalFile() would turn its bytes into
    // U+FFFD, naming a file that does not exist.
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return PictureFile {QFile::encodeName(url.toLocalFile())};
    return PictureFile {QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())};
}
} // namespace

std::optional<PictureFile> droppedPictureFile(const QMimeData *data)
{
    const std::optional<PictureFile> path = firstLocalFile(data);
    QFile file;
    if (!path || !openPlainFile(path->nativePath, file))
        return std::nullopt;
    if (sniffPictureFormat(file.read(PictureSignatureSize)) == PictureFormat::None)
        return std::nullopt;
    return path;
}

std::optional<PictureSource> pastedPicture(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    if (std::optional<PictureFile> path = firstLocalFile(data))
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
