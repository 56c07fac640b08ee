// A picture kept for later, decoded or packed: the board lets the pixels of
// a picture larger than itself go and keeps it as PNG bytes, and a save
// written from those bytes needs no decode and no encode.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class HeldPicture {
public:
    HeldPicture() = default;
    // A decoded picture, held as it is.
    HeldPicture(QImage image); // NOLINT(google-explicit-constructor): any QImage is one
    // A picture packed losslessly as PNG: `png` decodes to `size`.
    static HeldPicture packed(QByteArray png, QSize size);

    bool isNull() const { return m_size.isEmpty(); }
    bool isPacked() const { return !m_png.isEmpty(); }
    QSize size() const { return m_size; }
    // The same for copies of one held picture, and for a decoded picture
    // its QImage::cacheKey(); no two pictures alive share one.
    qint64 key() const { return m_key; }
    // The decoded picture; null while packed.
    const QImage &image() const { return m_image; }
    // The packed bytes as they are, or the decoded picture packed as PNG at
    // `quality` (slow on a large picture: for a background thread). Empty
    // when it can't be packed, the reason then in `error` if given.
    QByteArray png(int quality, QString *error = nullptr) const;

private:
    QImage m_image;
    QByteArray m_png;
    QSize m_size;
    qint64 m_key = 0;
};
