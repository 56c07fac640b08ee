// Grouping a picture's parts by their pixels.
#include "picture/partlooks.h"

#include <QHash>

#include <cstring>
#include <unordered_map>

namespace {
// Whether two rects of one size hold the same pixels (32 bits each).
bool samePixels(const QImage &image, const QRect &a, const QRect &b)
{
    const auto rowBytes = std::size_t(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *rowA = image.constScanLine(a.top() + y) + std::size_t(a.left()) * 4;
        const uchar *rowB = image.constScanLine(b.top() + y) + std::size_t(b.left()) * 4;
        if (std::memcmp(rowA, rowB, rowBytes) != 0)
            return false;
    }
    return true;
}

size_t pixelHash(const QImage &image, const QRect &rect)
{
    size_t hash = qHash(rect.size());
    const auto rowBytes = std::size_t(rect.width()) * 4;
    for (int y = 0; y < rect.height(); ++y)
        hash = qHashBits(image.constScanLine(rect.top() + y) + std::size_t(rect.left()) * 4, rowBytes, hash);
    return hash;
}
} // namespace

std::vector<int> partLooks(const QImage &picture, const std::vector<QRect> &parts)
{
    // Four bytes a pixel, whatever the picture came as, so that rows compare
    // as bytes.
    const QImage image = picture.depth() == 32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<int> looks;
    looks.reserve(parts.size());
    std::vector<QRect> firstOfLook; // a rect of each look so far
    std::unordered_multimap<size_t, int> looksByHash;
    for (const QRect &wanted : parts) {
        const QRect rect = wanted & image.rect();
        const size_t hash = pixelHash(image, rect);
        int look = -1;
        const auto [begin, end] = looksByHash.equal_range(hash);
        for (auto it = begin; it != end && look < 0; ++it) {
            const QRect &other = firstOfLook[std::size_t(it->second)];
            if (other.size() == rect.size() && samePixels(image, other, rect))
                look = it->second;
        }
        if (look < 0) {
            look = int(firstOfLook.size());
            firstOfLook.push_back(rect);
            looksByHash.emplace(hash, look);
        }
        looks.push_back(look);
    }
    return looks;
}
