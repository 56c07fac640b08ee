// Picture signatures and the end-of-data checks of the formats whose
// decoders accept a cut-off file.
#include "picture/pictureformat.h"

#include "picture/progressivejpeg.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <vector>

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

std::uint32_t bigEndian16(QByteArrayView data, qsizetype at)
{
    return std::uint32_t(byteAt(data, at)) << 8 | std::uint32_t(byteAt(data, at + 1));
}

std::uint32_t bigEndian32(QByteArrayView data, qsizetype at)
{
    return bigEndian16(data, at) << 16 | bigEndian16(data, at + 2);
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
using Verdict = PictureLayout::Verdict;

PictureLayout judged(qint64 width, qint64 height, qint64 pixelLimit, qint64 sideLimit = MaxJpegPixels)
{
    if (width <= 0 || height <= 0)
        return {Verdict::Damaged, QSize()};
    if (width * height > pixelLimit || width > sideLimit || height > sideLimit)
        return {Verdict::TooLarge, QSize()};
    return {Verdict::Sound, QSize(int(width), int(height))};
}

bool isPngChunkType(QByteArrayView type)
{
    return std::all_of(
        type.begin(), type.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

PictureLayout inspectPng(DeviceReader &reader)
{
    // The decoder allocates what a chunk's length announces before it reads
    // the chunk, so a length running past the data is refused here.
    constexpr qint64 SignatureSize = 8;
    constexpr qint64 ChunkOverhead = 12; // length, type, check value
    constexpr std::uint32_t LargestLength = 0x7FFFFFFF;
    PictureLayout layout;
    qint64 chunks = 0;
    qint64 chunksBeforeImage = -1; // until the first IDAT
    for (qint64 at = SignatureSize;;) {
        const QByteArray head = reader.bytesAt(at, 8 + 13);
        if (head.size() < 8)
            return {Verdict::Damaged, QSize()};
        const std::uint32_t length = bigEndian32(head, 0);
        const QByteArrayView type = QByteArrayView(head).sliced(4, 4);
        // A chunk's type is four letters: anything else (the zeros of an
        // empty stretch of a file, say) is no chunk at all.
        if (!isPngChunkType(type))
            return {Verdict::Damaged, QSize()};
        if (length > LargestLength || at + ChunkOverhead + qint64(length) > reader.size())
            return {Verdict::Damaged, QSize()};
        if (at == SignatureSize) {
            if (type != "IHDR" || length != 13 || head.size() < 8 + 13)
                return {Verdict::Damaged, QSize()};
            const std::uint32_t width = bigEndian32(head, 8);
            const std::uint32_t height = bigEndian32(head, 12);
            if (width > LargestLength || height > LargestLength)
                return {Verdict::Damaged, QSize()};
            layout = judged(width, height, MaxRowDecodedPixels, MaxRowDecodedSide);
            if (layout.verdict != Verdict::Sound)
                return layout;
        }
        if (type == "IEND")
            return layout;
        if (type == "IDAT" && chunksBeforeImage < 0)
            chunksBeforeImage = chunks;
        // The decoder takes every chunk in turn: a file of endless small
        // chunks would keep it (and this walk) busy for hours.
        ++chunks;
        if (chunks > MaxPngChunks || (chunksBeforeImage < 0 && chunks > MaxPngChunksBeforeImage))
            return {Verdict::TooSlow, QSize()};
        at += ChunkOverhead + qint64(length);
    }
}

bool isJpegFrameMarker(std::uint8_t marker)
{
    // Start of frame: C0-CF except the huffman table (C4), the restart-less
    // JPG extension (C8) and arithmetic conditioning (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Reads a device from a place onwards, a block at a time.
class ForwardReader {
public:
    ForwardReader(DeviceReader &reader, qint64 at)
        : m_reader(reader)
        , m_at(at)
    {
    }
    qint64 position() const { return m_at; }
    // The next byte, or -1 at the end of the data.
    int next()
    {
        if (m_offset >= m_block.size()) {
            refill(m_at);
            if (m_block.isEmpty())
                return -1;
        }
        ++m_at;
        return byteAt(m_block, m_offset++);
    }
    void skip(qint64 count)
    {
        const qint64 target = m_at + count;
        if (count <= m_block.size() - m_offset && m_offset + count >= 0) {
            m_offset += count;
            m_at = target;
        } else {
            m_block.clear();
            m_offset = 0;
            m_at = target;
        }
    }
    // Moves past the bytes up to the next 0xFF; their count, or -1 when the
    // data ends first.
    qint64 skipToFF()
    {
        qint64 skipped = 0;
        for (;;) {
            if (m_offset >= m_block.size()) {
                refill(m_at);
                if (m_block.isEmpty())
                    return -1;
            }
            const qsizetype found = QByteArrayView(m_block).sliced(m_offset).indexOf('\xFF');
            const qint64 step = found < 0 ? m_block.size() - m_offset : found;
            m_offset += step;
            m_at += step;
            skipped += step;
            if (found >= 0)
                return skipped;
        }
    }

private:
    void refill(qint64 at)
    {
        constexpr qint64 Block = 64 * 1024;
        m_block = m_reader.bytesAt(at, Block);
        m_offset = 0;
    }

    DeviceReader &m_reader;
    qint64 m_at;
    QByteArray m_block;
    qsizetype m_offset = 0;
};

struct JpegComponent {
    int id = 0;
    qint64 blocks = 0; // 8x8 blocks of the whole component
    bool dcScanned = false; // a progressive scan of its DC coefficients came
};

PictureLayout inspectJpeg(DeviceReader &reader)
{
    ForwardReader in(reader, 2);
    PictureLayout layout;
    std::uint8_t frameMarker = 0;
    std::vector<JpegComponent> components;
    qint64 scans = 0;
    qint64 blockVisits = 0;
    qint64 fillBytes = 0;
    for (;;) {
        int byte = in.next();
        if (byte < 0)
            break; // the end of the data; the cut-off check judges
        if (byte != 0xFF) {
            // Stray bytes where a marker belongs: the decoder passes over
            // them to the next marker, and so does this walk.
            if (in.skipToFF() < 0)
                break;
            continue;
        }
        int marker = in.next();
        // Fill bytes may pad before any marker, but no encoder writes more
        // than a few; megabytes of them are a file made to stall a reader.
        for (; marker == 0xFF; marker = in.next())
            if (++fillBytes > MaxJpegFillBytes)
                return {Verdict::Damaged, QSize()};
        if (marker < 0)
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length: restart markers and the like
        if (marker == 0xD9)
            break; // end of image
        const int high = in.next();
        const int low = in.next();
        if (high < 0 || low < 0)
            break;
        const qint64 length = qint64(high) << 8 | low;
        if (length < 2 || in.position() + length - 2 > reader.size())
            return frameMarker ? layout : PictureLayout {Verdict::Damaged, QSize()};
        if (isJpegFrameMarker(std::uint8_t(marker)) && !frameMarker) {
            const QByteArray frame = reader.bytesAt(in.position(), length - 2);
            in.skip(length - 2);
            if (frame.size() < 6)
                return {Verdict::Damaged, QSize()};
            const qint64 height = bigEndian16(frame, 1);
            const qint64 width = bigEndian16(frame, 3);
            const int count = byteAt(frame, 5);
            if (count < 1 || frame.size() < 6 + 3 * count)
                return {Verdict::Damaged, QSize()};
            layout = judged(width, height, MaxJpegPixels);
            if (layout.verdict != Verdict::Sound)
                return layout;
            frameMarker = std::uint8_t(marker);
            int widest = 1;
            int tallest = 1;
            for (int c = 0; c < count; ++c) {
                widest = std::max(widest, byteAt(frame, 7 + 3 * c) >> 4);
                tallest = std::max(tallest, byteAt(frame, 7 + 3 * c) & 0x0F);
            }
            for (int c = 0; c < count; ++c) {
                const int across = std::max(1, byteAt(frame, 7 + 3 * c) >> 4);
                const int down = std::max(1, byteAt(frame, 7 + 3 * c) & 0x0F);
                const qint64 blocksAcross = ((width * across + widest - 1) / widest + 7) / 8;
                const qint64 blocksDown = ((height * down + tallest - 1) / tallest + 7) / 8;
                components.push_back({byteAt(frame, 6 + 3 * c), blocksAcross * blocksDown});
            }
            continue;
        }
        if (marker != 0xDA) {
            in.skip(length - 2);
            continue;
        }
        // A scan: its header, then its entropy-coded data up to the next
        // marker.
        if (!frameMarker)
            return {Verdict::Damaged, QSize()}; // a scan before any frame
        const QByteArray header = reader.bytesAt(in.position(), length - 2);
        in.skip(length - 2);
        if (header.isEmpty())
            return {Verdict::Damaged, QSize()};
        const int inScan = byteAt(header, 0);
        const bool progressive
            = frameMarker == 0xC2 || frameMarker == 0xC6 || frameMarker == 0xCA || frameMarker == 0xCE;
        const qsizetype bandAt = 1 + 2 * qsizetype(inScan);
        const bool acBand = header.size() > bandAt && byteAt(header, bandAt) != 0;
        qint64 scanBlocks = 0;
        for (int c = 0; c < inScan && 1 + 2 * c < header.size(); ++c)
            for (JpegComponent &component : components)
                if (component.id == byteAt(header, 1 + 2 * c)) {
                    scanBlocks += component.blocks;
                    // A progressive picture's AC coefficients build on its
                    // DC ones: a component's AC scan before its DC scan is
                    // out of order (and, with no data behind it, a way to
                    // have megapixels decoded from a few bytes).
                    if (progressive && acBand && !component.dcScanned)
                        return {Verdict::Damaged, QSize()};
                    if (progressive && !acBand)
                        component.dcScanned = true;
                }
        if (++scans == 1 && (progressive || inScan < qsizetype(components.size()))) {
            // More than one scan to come: a general decoder holds every
            // coefficient of the picture (two bytes each) until the last.
            qint64 coefficientBytes = 0;
            for (const JpegComponent &component : components)
                coefficientBytes += component.blocks * 64 * 2;
            // Progressive Huffman coding is decoded keeping only what the
            // reduced size needs; the caller judges the rest.
            layout.progressiveJpeg = frameMarker == 0xC2;
            layout.jpegCoefficientBytes = coefficientBytes;
            if (!layout.progressiveJpeg && coefficientBytes > MaxJpegCoefficientBytes)
                return {Verdict::TooLarge, QSize()};
            qint64 blocks = 0;
            for (const JpegComponent &component : components)
                blocks += component.blocks;
            if (layout.progressiveJpeg && blocks * progressiveJpegBlockBytes(8) > MaxProgressiveJpegStoreBytes)
                return {Verdict::TooLarge, QSize()};
        }
        // Each scan is a pass over the blocks of its components, however
        // little data it holds: thousands of empty scans keep a decoder
        // busy for minutes.
        blockVisits += scanBlocks;
        if (scans > MaxJpegScans || blockVisits > MaxJpegBlockVisits)
            return {Verdict::TooSlow, QSize()};
        qint64 dataBytes = 0;
        for (;;) {
            const qint64 skipped = in.skipToFF();
            if (skipped < 0)
                return layout; // no end: the cut-off check judges
            dataBytes += skipped;
            (void)in.next(); // the 0xFF
            const int following = in.next();
            if (following < 0)
                return layout;
            if (following == 0x00 || (following >= 0xD0 && following <= 0xD7)) {
                dataBytes += 2; // a stuffed 0xFF, a restart marker
                continue;
            }
            in.skip(-2); // back to the marker, for the walk
            break;
        }
        // A sequential Huffman scan codes every block with at least two
        // bits (its DC difference and the end of its block); less data
        // than that is a picture whose blocks are missing, which the
        // decoder would show grey without a word.
        // So does a progressive scan of DC coefficients, first or refining.
        const bool sequentialHuffman = frameMarker == 0xC0 || frameMarker == 0xC1;
        const bool dcScan = frameMarker == 0xC2 && header.size() > bandAt && !acBand;
        if ((sequentialHuffman || dcScan) && dataBytes < scanBlocks / 8)
            return {Verdict::Damaged, QSize()};
    }
    if (!frameMarker)
        return {Verdict::Damaged, QSize()};
    return layout;
}

PictureLayout inspectGif(DeviceReader &reader)
{
    constexpr qint64 ScreenDescriptorEnd = 13;
    const QByteArray screen = reader.bytesAt(0, ScreenDescriptorEnd);
    if (screen.size() < ScreenDescriptorEnd)
        return {Verdict::Damaged, QSize()};
    qint64 at = ScreenDescriptorEnd;
    const auto skipColourTable = [&](int flags) {
        if (flags & 0x80)
            at += 3 * (qint64(1) << ((flags & 0x07) + 1));
    };
    skipColourTable(byteAt(screen, 10));
    // Extensions up to the first image descriptor.
    for (;;) {
        const int introducer = reader.byteAt(at++);
        if (introducer == 0x2C)
            break;
        if (introducer != 0x21)
            return {Verdict::Damaged, QSize()}; // no image at all
        ++at; // label
        for (int size = reader.byteAt(at++); size != 0; size = reader.byteAt(at++)) {
            if (size < 0)
                return {Verdict::Damaged, QSize()};
            at += size;
        }
    }
    const QByteArray descriptor = reader.bytesAt(at, 8);
    if (descriptor.size() < 8)
        return {Verdict::Damaged, QSize()};
    const qint64 left = littleEndian16(descriptor, 0);
    const qint64 top = littleEndian16(descriptor, 2);
    const qint64 frameWidth = littleEndian16(descriptor, 4);
    const qint64 frameHeight = littleEndian16(descriptor, 6);
    // The decoder draws the first frame on a canvas of the logical screen's
    // size, unless that size is missing, or ridiculous next to the frame:
    // then the canvas reaches just to the frame's far edge. Its own size
    // query judges "ridiculous" differently, so it is not asked.
    constexpr qint64 BelievedSide = 16384;
    const auto canvasSide = [BelievedSide](qint64 screenSide, qint64 offset, qint64 frameSide) {
        if (screenSide / 10 > std::max(frameSide, BelievedSide) || screenSide == 0)
            return offset + frameSide;
        return screenSide;
    };
    const qint64 width = canvasSide(littleEndian16(screen, 6), left, frameWidth);
    const qint64 height = canvasSide(littleEndian16(screen, 8), top, frameHeight);
    // A frame with no pixel on the canvas shows nothing of the picture.
    if (frameWidth == 0 || frameHeight == 0 || left >= width || top >= height)
        return {Verdict::Damaged, QSize()};
    return judged(width, height, MaxRowDecodedPixels, MaxRowDecodedSide);
}

PictureLayout inspectBmp(DeviceReader &reader)
{
    constexpr qsizetype FileHeaderSize = 14;
    const QByteArray head = reader.bytesAt(0, FileHeaderSize + 40);
    if (head.size() < FileHeaderSize + 12)
        return {Verdict::Damaged, QSize()};
    const qsizetype infoSize = littleEndian32(head, 14);
    if (infoSize == 12)
        return judged(littleEndian16(head, 18), littleEndian16(head, 20), MaxRowDecodedPixels, MaxRowDecodedSide);
    if (head.size() < FileHeaderSize + 40)
        return {Verdict::Damaged, QSize()};
    const qint64 height = qint32(littleEndian32(head, 22));
    // A negative height stores the rows top to bottom.
    return judged(
        qint32(littleEndian32(head, 18)), height < 0 ? -height : height, MaxRowDecodedPixels, MaxRowDecodedSide);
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

PictureLayout inspectPicture(QIODevice &device, PictureFormat format)
{
    DeviceReader reader(device);
    switch (format) {
    case PictureFormat::Png: return inspectPng(reader);
    case PictureFormat::Jpeg: return inspectJpeg(reader);
    case PictureFormat::Gif: return inspectGif(reader);
    case PictureFormat::Bmp: return inspectBmp(reader);
    case PictureFormat::None: break;
    }
    return PictureLayout();
}
