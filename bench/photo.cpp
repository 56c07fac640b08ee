// Photo-like test pictures.
#include "photo.h"

#include <QHash>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {
// Draws a synthetic picture from one seeded number sequence and keeps JPEG copies of such pictures
// on disk. The shapes draw from the sequence first and the pixel noise carries on from there, so
// an added or dropped draw changes everything after it. The file function encodes each size and
// quality once, then answers repeat requests from a table of paths.
struct XorShift {
    std::uint32_t s;
    std::uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

// qRgb keeps only the low byte of a channel, so an unclamped 260 would turn into 4.
int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
} // namespace

// Both sides must be positive, as the random positions are remainders by them.
QImage MakePhotoLikeImage(int width, int height, unsigned seed)
{
    QImage img(width, height, QImage::Format_RGB32);
    // Sky above a horizon, ground below: the large smooth areas of a photo.
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, height * 0.55);
    sky.setColorAt(0, QColor(70, 120, 200));
    sky.setColorAt(1, QColor(200, 215, 235));
    p.fillRect(QRectF(0, 0, width, height * 0.55), sky);
    QLinearGradient ground(0, height * 0.55, 0, height);
    ground.setColorAt(0, QColor(95, 120, 60));
    ground.setColorAt(1, QColor(50, 60, 30));
    p.fillRect(QRectF(0, height * 0.55, width, height * 0.45 + 1), ground);

    // Soft round shapes with hard and soft edges: the detail JPEG spends bits on.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The + 1 turns seed 0 into state 1; from state 0 the generator would return nothing but
    // zeros.
    XorShift rnd {seed * 2654435761u + 1};
    for (int k = 0; k < 60; ++k) {
        const double cx = rnd.next() % width;
        const double cy = rnd.next() % height;
        // From 1% to just under 9% of the width: 6 to about 54 pixels at 600.
        const double r = (0.01 + (rnd.next() % 1000) / 1000.0 * 0.08) * width;
        QRadialGradient g(cx, cy, r);
        const QColor c(rnd.next() % 256, rnd.next() % 256, rnd.next() % 256);
        g.setColorAt(0, c.lighter(130));
        g.setColorAt(0.8, c);
        g.setColorAt(1, c.darker(160));
        p.setBrush(g);
        p.drawEllipse(QPointF(cx, cy), r, r * (0.5 + (rnd.next() % 100) / 100.0));
    }
    // Painting has to finish before the loops below write to the pixels directly.
    p.end();

    // Fine texture (a few pixels wide, like foliage or fabric) and sensor noise.
    std::vector<int> texX(width);
    for (int x = 0; x < width; ++x)
        texX[x] = int(6 * std::sin(x * 0.37) + 4 * std::sin(x * 0.071));
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        const int texY = int(6 * std::sin(y * 0.29) + 4 * std::sin(y * 0.053));
        for (int x = 0; x < width; ++x) {
            // At most 32 either way (12 of noise, 10 from each wave), and equal for all three
            // channels, so it shifts brightness.
            const int n = int(rnd.next() % 25) - 12 + texX[x] + texY;
            const QRgb v = line[x];
            line[x] = qRgb(clampByte(qRed(v) + n), clampByte(qGreen(v) + n), clampByte(qBlue(v) + n));
        }
    }
    return img;
}

QString PhotoFile(int width, int height, int quality)
{
    // Lives until the program exits and then deletes its files, so returned paths hold until then.
    static QTemporaryDir dir;
    static QHash<QString, QString> made;
    const QString key = QStringLiteral("photo-%1x%2-q%3.jpg").arg(width).arg(height).arg(quality);
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder for the test pictures");
    const QString path = dir.filePath(key);
    QImageWriter writer(path, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(MakePhotoLikeImage(width, height)))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + writer.errorString().toStdString());
    // Reached only after a successful write, so a failed picture is tried again on the next call.
    made.insert(key, path);
    return path;
}
