// Fuzz target: the picture loader on any bytes, in a file whose name ends in
// the extension this target is built for (PICTURE_EXTENSION).
#include "fuzzsupport.h"

#include "common/errors.h"
#include "picture/picture.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstring>

using fuzz::require;

namespace {
// A board's size: larger pictures decode reduced to it; and a tiny one, so
// that nearly every input that decodes at all is also reduced as its rows
// arrive.
constexpr QSize Needed(600, 600);
constexpr QSize Tiny(7, 5);

// The longest any input may take to answer, a picture or an error. Sound
// pictures of the fuzzer's sizes take milliseconds; the loader's own time
// limit is far above this, so an input that only that limit ends (thousands
// of scans or chunks the structural checks let through) breaks the promise.
constexpr qint64 PromisedMs = 1500;

QString picturePath()
{
    return fuzz::scratchPath(QStringLiteral("picture.") + QLatin1String(PICTURE_EXTENSION));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt<QGuiApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = picturePath();
    fuzz::writeFile(path, fuzz::bytesOf(data, size));
    QElapsedTimer clock;
    clock.start();
    try {
        // The decoder follows the content; the name's extension must not matter.
        const QImage picture = decodePicture(PictureSource(path), Needed);
        require(!picture.isNull() && picture.format() == QImage::Format_RGB32, "a decoded picture is opaque RGB32");
        require(picture.width() <= Needed.width() && picture.height() <= Needed.height(),
            "a picture larger than the board is decoded at the board's size",
            QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()));
        // (A photo's orientation may turn the reduced size.)
        const QImage tiny = decodePicture(PictureSource(path), Tiny);
        const bool fits = (tiny.width() <= Tiny.width() && tiny.height() <= Tiny.height())
            || (tiny.width() <= Tiny.height() && tiny.height() <= Tiny.width());
        require(!tiny.isNull() && tiny.format() == QImage::Format_RGB32 && fits,
            "what decodes for the board decodes reduced to any smaller size",
            QStringLiteral("%1x%2").arg(tiny.width()).arg(tiny.height()));
    } catch (const DecodeError &e) {
        require(std::strlen(e.what()) > 0, "a failed decode says why");
    }
    require(clock.elapsed() < PromisedMs, "every input answers within 1.5 s, both decodes together",
        QStringLiteral("%1 ms for %2 bytes").arg(clock.elapsed()).arg(size));
    return 0;
}
