// Picture signatures and the end-of-data checks of the formats whose
// decoders accept a cut-off file.
#include "pictureformat.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstdint>

namespace {
std::uint8_t byteAt(QByteArrayView data, qsizetype at)
{
    return static_cast<std::uint8_t>(data[at]);
}

std::uint32_t littleEndian16(QByteArrayView data, qsizetype at)
{
    return std::uint32_t(byteAt(data, at)) | std::uint32_t(byteAt(data, at + 1)) << 8;
}

std::uint32_t littleEndian32(QByteArrayView data, qsizetype at)
{
    return littleEndian16(data, at) | littleEndian16(data, at + 2) << 16;
}

// Reads a random-access device at given places, a little at a time.
class DeviceReader {
public:
    explicit DeviceReader(QIODevice &device)
        : m_device(device)
        , m_size(device.size())
    {
    }
    qint64 size() const { return m_size; }
    // Up to `count` bytes at `at`; fewer at the end of the data.
    QByteArray bytesAt(qint64 at, qint64 count)
    {
        if (at < 0 || at >= m_size || !m_device.seek(at))
            return QByteArray();
        return m_device.read(std::min(count, m_size - at));
    }
    // The byte at `at`, or -1 past the end.
    int byteAt(qint64 at)
    {
        const QByteArray one = bytesAt(at, 1);
        return one.isEmpty() ? -1 : static_cast<std::uint8_t>(one[0]);
    }

private:
    QIODevice &m_device;
    qint64 m_size;
};

bool isJpegCutOff(DeviceReader &reader)
{
    // Walk the marker segments up to the first scan, so that the end marker
    // of an embedded thumbnail is not taken for the picture's own; then the
    // picture's end marker must follow somewhere. Scan data never holds
    // 0xFF 0xD9 (a 0xFF there is always followed by 0x00 or a restart
    // marker), and data after the end marker (some phones append a video)
    // does no harm.
    qint64 at = 2;
    for (;;) {
        const QByteArray head = reader.bytesAt(at, 4);
        if (head.size() < 2)
            return true;
        if (byteAt(head, 0) != 0xFF)
            return false; // not a marker: the decoder judges
        const std::uint8_t marker = byteAt(head, 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9)
            return false; // ends before any scan; nothing is cut off
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        if (head.size() < 4)
            return true;
        const qint64 length = qint64(byteAt(head, 2)) << 8 | byteAt(head, 3);
        if (at + length > reader.size())
            return true;
        at += length;
        if (marker == 0xDA) // start of scan
            break;
    }
    // Searched from the end, where a whole file has it, in pieces that
    // overlap by a byte so that no marker falls between two.
    constexpr qint64 Piece = 64 * 1024;
    for (qint64 end = reader.size(); end - at >= 2;) {
        const qint64 begin = std::max(at, end - Piece);
        if (reader.bytesAt(begin, end - begin).lastIndexOf(QByteArrayView("\xFF\xD9", 2)) >= 0)
            return false;
        if (begin == at)
            break;
        end = begin + 1;
    }
    return true;
}

bool isBmpCutOff(DeviceReader &reader)
{
    constexpr qsizetype FileHeaderSize = 14;
    constexpr qsizetype LargestInfoSize = 124;
    const QByteArray head = reader.bytesAt(0, FileHeaderSize + LargestInfoSize);
    if (head.size() < FileHeaderSize + 4)
        return true;
    const qint64 pixelsAt = littleEndian32(head, 10);
    const qsizetype infoSize = littleEndian32(head, 14);
    qint64 width = 0;
    qint64 height = 0;
    qint64 bitsPerPixel = 0;
    std::uint32_t compression = 0;
    qint64 storedSize = 0;
    if (infoSize == 12) { // the old core header
        if (head.size() < FileHeaderSize + 12)
            return true;
        width = littleEndian16(head, 18);
        height = littleEndian16(head, 20);
        bitsPerPixel = littleEndian16(head, 24);
    } else if (infoSize >= 40) {
        if (head.size() < FileHeaderSize + 40)
            return true;
        width = qint32(littleEndian32(head, 18));
        height = qint32(littleEndian32(head, 22));
        bitsPerPixel = littleEndian16(head, 28);
        compression = littleEndian32(head, 30);
        storedSize = littleEndian32(head, 34);
    } else {
        return false;
    }
    qint64 needed = 0;
    constexpr std::uint32_t Plain = 0, BitFields = 3, AlphaBitFields = 6;
    if (compression == Plain || compression == BitFields || compression == AlphaBitFields) {
        if (width <= 0 || bitsPerPixel <= 0)
            return false;
        const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        needed = pixelsAt + rowBytes * (height < 0 ? -height : height);
    } else {
        needed = pixelsAt + storedSize; // run-length data: its stored size, when given
    }
    return reader.size() < needed;
}

bool isGifCutOff(DeviceReader &reader)
{
    constexpr qint64 ScreenDescriptorEnd = 13;
    const QByteArray screen = reader.bytesAt(0, ScreenDescriptorEnd);
    if (screen.size() < ScreenDescriptorEnd)
        return true;
    qint64 at = ScreenDescriptorEnd;
    const auto skipColourTable = [&](int flags) {
        if (flags & 0x80)
            at += 3 * (qint64(1) << ((flags & 0x07) + 1));
    };
    // Sub-blocks up to their terminator; false when the data ends first.
    const auto skipSubBlocks = [&] {
        for (;;) {
            const int size = reader.byteAt(at++);
            if (size < 0)
                return false;
            if (size == 0)
                return true;
            at += size;
        }
    };
    skipColourTable(byteAt(screen, 10));
    bool sawImage = false;
    for (;;) {
        switch (reader.byteAt(at++)) {
        case -1: return !sawImage; // a missing trailer alone does no harm
        case 0x3B: return false; // trailer
        case 0x21: // extension: label, then sub-blocks
            ++at;
            if (!skipSubBlocks())
                return true;
            break;
        case 0x2C: { // image: descriptor, colour table, code size, sub-blocks
            const QByteArray descriptor = reader.bytesAt(at, 9);
            if (descriptor.size() < 9)
                return true;
            at += 9;
            skipColourTable(byteAt(descriptor, 8));
            ++at;
            if (!skipSubBlocks())
                return true;
            sawImage = true;
            break;
        }
        default: return false; // not a block: the decoder judges
        }
    }
}
} // namespace

PictureFormat sniffPictureFormat(QByteArrayView head)
{
    const auto startsWith = [head](QByteArrayView signature) { return head.startsWith(signature); };
    if (startsWith(QByteArrayView("\x89PNG\r\n\x1A\n", 8)))
        return PictureFormat::Png;
    if (startsWith(QByteArrayView("\xFF\xD8\xFF", 3)))
        return PictureFormat::Jpeg;
    if (startsWith("GIF87a") || startsWith("GIF89a"))
        return PictureFormat::Gif;
    // "BM" alone would take many a text for a bitmap; its header size, one
    // of the few the format knows, makes it sure.
    if (startsWith("BM") && head.size() >= 18) {
        switch (littleEndian32(head, 14)) {
        case 12:
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124: return PictureFormat::Bmp;
        default: break;
        }
    }
    return PictureFormat::None;
}

bool isPictureCutOff(QIODevice &device, PictureFormat format)
{
    DeviceReader reader(device);
    switch (format) {
    case PictureFormat::Jpeg: return isJpegCutOff(reader);
    case PictureFormat::Bmp: return isBmpCutOff(reader);
    case PictureFormat::Gif: return isGifCutOff(reader);
    case PictureFormat::Png:
    case PictureFormat::None: break;
    }
    return false;
}
