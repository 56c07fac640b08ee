// A picture kept decoded or packed.
#include "picture/heldpicture.h"

#include <QBuffer>
#include <QImageWriter>

#include <atomic>
#include <utility>

// Size and key are read from m_image, not from the moved-from parameter; this relies on the header
// declaring m_image before them.
HeldPicture::HeldPicture(QImage image)
    : m_image(std::move(image))
    , m_size(m_image.size())
    , m_key(m_image.isNull() ? 0 : m_image.cacheKey())
{
}

HeldPicture HeldPicture::packed(QByteArray png, QSize size)
{
    // QImage's keys are positive; packed pictures count down from -1, so
    // the two never meet.
    static std::atomic<qint64> lastKey {0};
    HeldPicture held;
    if (png.isEmpty() || size.isEmpty())
        return held;
    held.m_png = std::move(png);
    held.m_size = size;
    // fetch_sub returns the value before the subtraction, so the first key is 0 - 1 = -1, the next
    // -2. Relaxed order is enough, as only uniqueness matters.
    held.m_key = lastKey.fetch_sub(1, std::memory_order_relaxed) - 1;
    return held;
}

QByteArray HeldPicture::png(int quality, QString *error) const
{
    // A null picture returns empty bytes here and leaves `error` untouched.
    if (isPacked() || m_image.isNull())
        return m_png;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(quality);
    if (!writer.write(m_image)) {
        // Drops partly written output, since empty bytes are the sign of failure.
        bytes.clear();
        if (error)
            *error = writer.errorString();
    }
    return bytes;
}
