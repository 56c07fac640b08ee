// A progressive JPEG decoder that keeps per block only the low frequencies
// of the output scale: Huffman-coded scans of any spectral band and bit
// depth, refinement included, restart markers, any component subset per
// scan; then a reduced inverse DCT, chroma upsampling and the colour
// conversion, a row at a time, straight into the reduced picture.
#include "picture/progressivejpeg.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {
using Outcome = ProgressiveJpegResult::Outcome;

// Where the coefficient of each place in the zig-zag order lies in the
// block, row by row.
constexpr std::array<std::uint8_t, 64> NaturalOrder {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26,
    33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr int MaxComponents = 4;
constexpr int MaxBlocksInMcu = 10;

// The data of the file, a block at a time, through the device's own reads
// (each of which may fail, which ends the decode).
class ByteReader {
public:
    explicit ByteReader(QIODevice &device)
        : m_device(device)
        , m_buffer(64 * 1024)
    {
    }
    // The next byte, or -1 at the end of the data or once a read failed.
    int next()
    {
        if (m_at == m_end && !refill())
            return -1;
        return m_buffer[m_at++];
    }
    // The next byte without taking it, or -1.
    int peek()
    {
        if (m_at == m_end && !refill())
            return -1;
        return m_buffer[m_at];
    }
    bool failed() const { return m_failed; }

private:
    bool refill()
    {
        if (m_ended)
            return false;
        const qint64 read = m_device.read(reinterpret_cast<char *>(m_buffer.data()), qint64(m_buffer.size()));
        if (read <= 0) {
            m_failed = read < 0;
            m_ended = true;
            return false;
        }
        m_at = 0;
        m_end = std::size_t(read);
        return true;
    }

    QIODevice &m_device;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
    bool m_ended = false;
    bool m_failed = false;
};

// A Huffman table: codes of up to nine bits looked up at once, longer ones
// found by their length.
struct HuffmanTable {
    bool defined = false;
    std::array<std::uint8_t, 256> values {};
    int valueCount = 0;
    std::array<std::int32_t, 18> maxCode {};
    std::array<std::int32_t, 17> valueOffset {};
    // For each nine-bit prefix: the code's length << 8 | its value; 0 where
    // the code is longer.
    std::array<std::uint16_t, 512> lookup {};

    // From the counts of codes of each length and the values in code order;
    // false for a table no encoder could have written.
    bool build(const std::array<std::uint8_t, 17> &counts, const std::uint8_t *symbols, int count)
    {
        std::array<std::uint8_t, 257> sizes {};
        int p = 0;
        for (int length = 1; length <= 16; ++length)
            for (int i = 0; i < counts[std::size_t(length)]; ++i)
                sizes[std::size_t(p++)] = std::uint8_t(length);
        if (p != count || p > 256)
            return false;
        std::array<std::uint32_t, 257> codes {};
        std::uint32_t code = 0;
        int size = sizes[0];
        for (p = 0; sizes[std::size_t(p)];) {
            while (sizes[std::size_t(p)] == size) {
                codes[std::size_t(p++)] = code++;
            }
            // Codes of all ones are reserved: a table needing one is bogus.
            if (code >= (std::uint32_t(1) << size))
                return false;
            code <<= 1;
            ++size;
        }
        p = 0;
        for (int length = 1; length <= 16; ++length) {
            const int n = counts[std::size_t(length)];
            if (n) {
                valueOffset[std::size_t(length)] = p - std::int32_t(codes[std::size_t(p)]);
                p += n;
                maxCode[std::size_t(length)] = std::int32_t(codes[std::size_t(p - 1)]);
            } else {
                maxCode[std::size_t(length)] = -1;
            }
        }
        maxCode[17] = 0x7FFFFFFF;
        lookup.fill(0);
        p = 0;
        for (int length = 1; length <= 9; ++length) {
            for (int i = 0; i < counts[std::size_t(length)]; ++i, ++p) {
                const std::uint32_t first = codes[std::size_t(p)] << (9 - length);
                for (std::uint32_t fill = 0; fill < (std::uint32_t(1) << (9 - length)); ++fill)
                    lookup[first + fill] = std::uint16_t(length << 8 | symbols[p]);
            }
        }
        std::copy(symbols, symbols + count, values.begin());
        valueCount = count;
        defined = true;
        return true;
    }
};

// The entropy-coded data of a scan, a bit at a time. At a marker (or the end
// of the data) it gives zeros, as other decoders do, and keeps the marker.
class BitReader {
public:
    explicit BitReader(ByteReader &in)
        : m_in(in)
    {
    }
    // The marker the data stopped at, -1 while none was seen, and EndOfData
    // once the data ended.
    static constexpr int EndOfData = 0x100;
    int marker() const { return m_marker; }
    void takeMarker() { m_marker = -1; }

    int bits(int count)
    {
        if (count == 0)
            return 0;
        ensure(count);
        const int value = int(m_accumulator >> (64 - count));
        m_accumulator <<= count;
        m_count -= count;
        return value;
    }
    int bit() { return bits(1); }
    // A value of `size` bits, signed as the format codes differences.
    int extended(int size)
    {
        const int value = bits(size);
        return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
    }
    // The next Huffman-coded value; 0 for a code the table lacks.
    int decode(const HuffmanTable &table)
    {
        ensure(16);
        const std::uint16_t found = table.lookup[std::size_t(m_accumulator >> 55)];
        if (found) {
            const int length = found >> 8;
            m_accumulator <<= length;
            m_count -= length;
            return found & 0xFF;
        }
        for (int length = 10; length <= 16; ++length) {
            const std::int32_t code = std::int32_t(m_accumulator >> (64 - length));
            if (code <= table.maxCode[std::size_t(length)]) {
                m_accumulator <<= length;
                m_count -= length;
                const std::int32_t at = code + table.valueOffset[std::size_t(length)];
                return at >= 0 && at < table.valueCount ? table.values[std::size_t(at)] : 0;
            }
        }
        m_accumulator <<= 16;
        m_count -= 16;
        return 0;
    }
    // At a restart: what is left of the byte goes, and the restart marker
    // is looked for (stray bytes before it are passed over).
    void restart()
    {
        m_accumulator = 0;
        m_count = 0;
        if (m_marker < 0)
            findMarker();
        if (m_marker >= 0xD0 && m_marker <= 0xD7)
            m_marker = -1;
    }
    // After a scan: on to the marker that follows its data.
    void finish()
    {
        m_accumulator = 0;
        m_count = 0;
        if (m_marker < 0)
            findMarker();
    }

private:
    void ensure(int count)
    {
        if (m_count < count)
            fill();
    }
    void fill()
    {
        while (m_count <= 56) {
            int byte = 0;
            if (m_marker < 0) {
                byte = m_in.next();
                if (byte < 0) {
                    m_marker = EndOfData;
                    byte = 0;
                } else if (byte == 0xFF) {
                    int following = m_in.peek();
                    while (following == 0xFF) {
                        m_in.next();
                        following = m_in.peek();
                    }
                    if (following == 0) {
                        m_in.next();
                    } else {
                        m_in.next();
                        m_marker = following < 0 ? EndOfData : following;
                        byte = 0;
                    }
                }
            }
            m_accumulator |= std::uint64_t(byte) << (56 - m_count);
            m_count += 8;
        }
    }
    void findMarker()
    {
        for (;;) {
            int byte = m_in.next();
            if (byte < 0) {
                m_marker = EndOfData;
                return;
            }
            if (byte != 0xFF)
                continue;
            do
                byte = m_in.next();
            while (byte == 0xFF);
            if (byte < 0) {
                m_marker = EndOfData;
                return;
            }
            if (byte != 0) {
                m_marker = byte;
                return;
            }
        }
    }

    ByteReader &m_in;
    std::uint64_t m_accumulator = 0;
    int m_count = 0;
    int m_marker = -1;
};

// The slot of each zig-zag place among the coefficients kept for a block of
// side `kept`, or -1 where it is not kept.
std::array<std::int8_t, 64> keptSlots(int kept)
{
    std::array<std::int8_t, 64> places {};
    for (int z = 0; z < 64; ++z) {
        const int row = NaturalOrder[std::size_t(z)] / 8;
        const int column = NaturalOrder[std::size_t(z)] % 8;
        places[std::size_t(z)] = std::int8_t(row < kept && column < kept ? row * kept + column : -1);
    }
    return places;
}

struct Component {
    int id = 0;
    int across = 1; // sampling factors
    int down = 1;
    int quantTable = 0;
    // Blocks held: up to whole MCUs when the frame has more than one
    // component; and those the component's own samples cover.
    int blocksAcross = 0;
    int blocksDown = 0;
    int usedAcross = 0;
    int usedDown = 0;
    int kept = 8; // the side of the blocks made of its coefficients
    std::array<std::int8_t, 64> places {};
    std::vector<std::int16_t> coefficients; // kept * kept per block
    std::vector<std::uint64_t> nonzero; // per block: bit z for zig-zag place z
    std::array<std::uint16_t, 64> quant {}; // in natural order, taken at its first scan
    bool quantTaken = false;
    int previousDc = 0;
};

struct Scan {
    std::array<int, MaxComponents> components {};
    std::array<int, MaxComponents> dcTable {};
    std::array<int, MaxComponents> acTable {};
    int count = 0;
    int start = 0;
    int end = 0;
    int high = 0;
    int low = 0;
};

// The reduced picture made from rows of a larger or smaller one as they
// come, top to bottom: each side averaged over the cells of the result it
// covers where it is larger, its pixels repeated where it is smaller.
class RowResampler {
public:
    RowResampler(QSize source, QSize target)
        : m_source(source)
        , m_result(target, QImage::Format_RGB32)
        , m_cellOfColumn(std::size_t(source.width()))
        , m_columnOfCell(std::size_t(target.width()))
        , m_cellArea(std::size_t(target.width()), 0)
        , m_sums(std::size_t(target.width()) * 3, 0)
    {
        const bool shrinks = source.width() >= target.width();
        for (int x = 0; x < source.width(); ++x)
            m_cellOfColumn[std::size_t(x)] = int(qint64(x) * target.width() / source.width());
        for (int cell = 0; cell < target.width(); ++cell)
            m_columnOfCell[std::size_t(cell)] = int(qint64(cell) * source.width() / target.width());
        m_widthShrinks = shrinks;
    }
    bool isValid() const { return !m_result.isNull(); }

    void addRow(int y, const QRgb *row)
    {
        const int targetWidth = m_result.width();
        if (m_widthShrinks) {
            for (int x = 0; x < m_source.width(); ++x) {
                const std::size_t cell = std::size_t(m_cellOfColumn[std::size_t(x)]);
                add(cell, row[x]);
            }
        } else {
            for (int cell = 0; cell < targetWidth; ++cell)
                add(std::size_t(cell), row[m_columnOfCell[std::size_t(cell)]]);
        }
        const int targetHeight = m_result.height();
        const int sourceHeight = m_source.height();
        if (sourceHeight >= targetHeight) {
            // Taller: the row's cell is done with its last row.
            const int cellRow = int(qint64(y) * targetHeight / sourceHeight);
            const bool last = y + 1 == sourceHeight || int(qint64(y + 1) * targetHeight / sourceHeight) != cellRow;
            if (last)
                emitRow(cellRow, cellRow);
        } else {
            // Shorter: the row stands for every row of the result that falls
            // in it.
            const int first = int((qint64(y) * targetHeight + sourceHeight - 1) / sourceHeight);
            const int end = int((qint64(y + 1) * targetHeight + sourceHeight - 1) / sourceHeight);
            emitRow(first, std::min(end, targetHeight) - 1);
        }
    }
    QImage result() const { return m_result; }

private:
    void add(std::size_t cell, QRgb pixel)
    {
        m_sums[cell * 3] += quint64(qRed(pixel));
        m_sums[cell * 3 + 1] += quint64(qGreen(pixel));
        m_sums[cell * 3 + 2] += quint64(qBlue(pixel));
        ++m_cellArea[cell];
    }
    void emitRow(int first, int last)
    {
        for (int cellRow = first; cellRow <= last; ++cellRow) {
            auto *line = reinterpret_cast<QRgb *>(m_result.scanLine(cellRow));
            for (int cell = 0; cell < m_result.width(); ++cell) {
                const quint64 area = std::max<quint64>(1, m_cellArea[std::size_t(cell)]);
                const auto mean
                    = [&](int c) { return int((m_sums[std::size_t(cell) * 3 + std::size_t(c)] + area / 2) / area); };
                line[cell] = qRgb(mean(0), mean(1), mean(2));
            }
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
        std::fill(m_cellArea.begin(), m_cellArea.end(), 0);
    }

    QSize m_source;
    QImage m_result;
    bool m_widthShrinks = true;
    std::vector<int> m_cellOfColumn;
    std::vector<int> m_columnOfCell;
    std::vector<quint64> m_cellArea;
    std::vector<quint64> m_sums;
};

// The weights of the inverse DCT of side `size` from the lowest `size`
// frequencies of an 8-point transform: output level as the full transform
// would give it, averaged over the pixels each output pixel stands for.
std::vector<float> idctWeights(int size)
{
    std::vector<float> weights(std::size_t(size * size));
    for (int x = 0; x < size; ++x)
        for (int u = 0; u < size; ++u) {
            const double scale = u == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
            weights[std::size_t(x * size + u)]
                = float(scale / 2.0 * std::cos((2.0 * x + 1.0) * u * M_PI / (2.0 * size)));
        }
    return weights;
}

enum class ColourSpace { Grey, YCbCr, Rgb };

class Decoder {
public:
    Decoder(QIODevice &device, QSize stored, QSize reduced, qint64 storeBudget, const std::function<bool()> &stop)
        : m_in(device)
        , m_bits(m_in)
        , m_stored(stored)
        , m_reduced(reduced)
        , m_storeBudget(storeBudget)
        , m_stop(stop)
    {
    }

    ProgressiveJpegResult run()
    {
        ProgressiveJpegResult result;
        result.outcome = decode();
        if (m_in.failed() || m_stopped)
            result.outcome = Outcome::Damaged;
        if (result.outcome == Outcome::Decoded) {
            result.denominator = 8 / m_kept;
            result.image = output();
            if (result.image.isNull())
                result.outcome = Outcome::Damaged;
        }
        return result;
    }

private:
    Outcome decode()
    {
        if (m_in.next() != 0xFF || m_in.next() != 0xD8)
            return Outcome::Damaged;
        bool sawScan = false;
        for (;;) {
            const int marker = nextMarker();
            if (marker < 0 || marker == BitReader::EndOfData) {
                // No end marker: what the scans gave is the picture, as far
                // as it goes, if there was a scan at all.
                return sawScan ? Outcome::Decoded : Outcome::Damaged;
            }
            if (marker == 0xD9)
                return m_frameSeen && sawScan ? Outcome::Decoded : Outcome::Damaged;
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
                continue;
            std::vector<std::uint8_t> segment;
            if (!readSegment(segment))
                return Outcome::Damaged;
            Outcome outcome = Outcome::Decoded;
            switch (marker) {
            case 0xC4:
                if (!readHuffmanTables(segment))
                    return Outcome::Damaged;
                break;
            case 0xDB:
                if (!readQuantTables(segment))
                    return Outcome::Damaged;
                break;
            case 0xDD:
                if (segment.size() < 2)
                    return Outcome::Damaged;
                m_restartInterval = segment[0] << 8 | segment[1];
                break;
            case 0xC2:
                if (m_frameSeen)
                    return Outcome::Damaged;
                outcome = readFrame(segment);
                if (outcome != Outcome::Decoded)
                    return outcome;
                break;
            case 0xDA:
                if (!m_frameSeen || !decodeScan(segment))
                    return Outcome::Damaged;
                sawScan = true;
                break;
            case 0xE0:
                if (segment.size() >= 5 && std::equal(segment.begin(), segment.begin() + 5, "JFIF"))
                    m_sawJfif = true;
                break;
            case 0xEE:
                if (segment.size() >= 12 && std::equal(segment.begin(), segment.begin() + 5, "Adobe")) {
                    m_sawAdobe = true;
                    m_adobeTransform = segment[11];
                }
                break;
            case 0xDC: // the height given after the first scan
            case 0xDE:
            case 0xDF: return m_frameSeen ? Outcome::Damaged : Outcome::NotHandled;
            default:
                // Any other frame kind is for another decoder.
                if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC)
                    return m_frameSeen ? Outcome::Damaged : Outcome::NotHandled;
                break;
            }
        }
    }

    int nextMarker()
    {
        if (m_bits.marker() >= 0) {
            const int marker = m_bits.marker();
            m_bits.takeMarker();
            return marker;
        }
        for (;;) {
            int byte = m_in.next();
            if (byte < 0)
                return -1;
            if (byte != 0xFF)
                continue;
            do
                byte = m_in.next();
            while (byte == 0xFF);
            if (byte < 0)
                return -1;
            if (byte != 0)
                return byte;
        }
    }

    bool readSegment(std::vector<std::uint8_t> &segment)
    {
        const int high = m_in.next();
        const int low = m_in.next();
        if (high < 0 || low < 0)
            return false;
        const int length = high << 8 | low;
        if (length < 2)
            return false;
        segment.resize(std::size_t(length - 2));
        for (auto &byte : segment) {
            const int value = m_in.next();
            if (value < 0)
                return false;
            byte = std::uint8_t(value);
        }
        return true;
    }

    bool readHuffmanTables(const std::vector<std::uint8_t> &segment)
    {
        std::size_t at = 0;
        while (at < segment.size()) {
            if (segment.size() - at < 17)
                return false;
            const int kind = segment[at] >> 4;
            const int id = segment[at] & 0x0F;
            if (kind > 1 || id > 3)
                return false;
            std::array<std::uint8_t, 17> counts {};
            int total = 0;
            for (int length = 1; length <= 16; ++length) {
                counts[std::size_t(length)] = segment[at + std::size_t(length)];
                total += counts[std::size_t(length)];
            }
            at += 17;
            if (total > 256 || segment.size() - at < std::size_t(total))
                return false;
            HuffmanTable &table = kind == 0 ? m_dcTables[std::size_t(id)] : m_acTables[std::size_t(id)];
            if (!table.build(counts, segment.data() + at, total))
                return false;
            at += std::size_t(total);
        }
        return true;
    }

    bool readQuantTables(const std::vector<std::uint8_t> &segment)
    {
        std::size_t at = 0;
        while (at < segment.size()) {
            const int precision = segment[at] >> 4;
            const int id = segment[at] & 0x0F;
            if (precision > 1 || id > 3)
                return false;
            ++at;
            const std::size_t bytes = precision ? 128 : 64;
            if (segment.size() - at < bytes)
                return false;
            auto &table = m_quantTables[std::size_t(id)];
            for (int z = 0; z < 64; ++z) {
                const int value = precision
                    ? segment[at + std::size_t(2 * z)] << 8 | segment[at + std::size_t(2 * z + 1)]
                    : segment[at + std::size_t(z)];
                table[NaturalOrder[std::size_t(z)]] = std::uint16_t(value);
            }
            m_quantDefined[std::size_t(id)] = true;
            at += bytes;
        }
        return true;
    }

    Outcome readFrame(const std::vector<std::uint8_t> &segment)
    {
        if (segment.size() < 6)
            return Outcome::Damaged;
        const int precision = segment[0];
        const int height = segment[1] << 8 | segment[2];
        const int width = segment[3] << 8 | segment[4];
        const int count = segment[5];
        if (precision != 8 || (count != 1 && count != 3))
            return Outcome::NotHandled;
        if (height == 0)
            return Outcome::NotHandled; // its height comes later, in a marker of its own
        if (segment.size() < std::size_t(6 + 3 * count) || width != m_stored.width() || height != m_stored.height())
            return Outcome::Damaged;
        for (int c = 0; c < count; ++c) {
            Component component;
            component.id = segment[std::size_t(6 + 3 * c)];
            component.across = segment[std::size_t(7 + 3 * c)] >> 4;
            component.down = segment[std::size_t(7 + 3 * c)] & 0x0F;
            component.quantTable = segment[std::size_t(8 + 3 * c)];
            if (component.across < 1 || component.across > 4 || component.down < 1 || component.down > 4
                || component.quantTable > 3)
                return Outcome::Damaged;
            m_maxAcross = std::max(m_maxAcross, component.across);
            m_maxDown = std::max(m_maxDown, component.down);
            m_components.push_back(std::move(component));
        }
        if (count == 1) {
            m_colourSpace = ColourSpace::Grey;
        } else if (m_sawJfif) {
            m_colourSpace = ColourSpace::YCbCr;
        } else if (m_sawAdobe) {
            m_colourSpace = m_adobeTransform == 0 ? ColourSpace::Rgb : ColourSpace::YCbCr;
        } else {
            const bool rgbNames = m_components[0].id == 'R' && m_components[1].id == 'G' && m_components[2].id == 'B';
            m_colourSpace = rgbNames ? ColourSpace::Rgb : ColourSpace::YCbCr;
        }
        if (m_sawAdobe && m_adobeTransform == 2)
            return Outcome::NotHandled;
        m_mcusAcross = (width + 8 * m_maxAcross - 1) / (8 * m_maxAcross);
        m_mcusDown = (height + 8 * m_maxDown - 1) / (8 * m_maxDown);
        for (Component &component : m_components) {
            const int samplesAcross = int((qint64(width) * component.across + m_maxAcross - 1) / m_maxAcross);
            const int samplesDown = int((qint64(height) * component.down + m_maxDown - 1) / m_maxDown);
            component.usedAcross = (samplesAcross + 7) / 8;
            component.usedDown = (samplesDown + 7) / 8;
            component.blocksAcross = count == 1 ? component.usedAcross : m_mcusAcross * component.across;
            component.blocksDown = count == 1 ? component.usedDown : m_mcusDown * component.down;
        }
        m_frameSeen = true;
        return allocate() ? Outcome::Decoded : Outcome::TooLarge;
    }

    // The side of the blocks kept: the smallest at which the picture is
    // still as large as asked, halved while the blocks would not fit.
    bool allocate()
    {
        const auto sideAt = [](int side, int kept) { return int((qint64(side) * kept + 7) / 8); };
        int kept = 1;
        while (kept < 8
            && (sideAt(m_stored.width(), kept) < m_reduced.width()
                || sideAt(m_stored.height(), kept) < m_reduced.height()))
            kept *= 2;
        // Subsampled components keep larger blocks where that spares the
        // upsampling (as libjpeg scales them), when there is room.
        const auto sharperSide = [&](const Component &component, int side) {
            int own = side;
            while (own < 8 && (m_maxAcross * side) % (component.across * own * 2) == 0
                && (m_maxDown * side) % (component.down * own * 2) == 0)
                own *= 2;
            return own;
        };
        const auto storeBytes = [&](int side, bool sharper) {
            qint64 bytes = 0;
            for (const Component &component : m_components) {
                const int own = sharper ? sharperSide(component, side) : side;
                bytes += qint64(component.blocksAcross) * component.blocksDown * progressiveJpegBlockBytes(8 / own);
            }
            return bytes;
        };
        bool sharper = true;
        while (storeBytes(kept, sharper) > m_storeBudget) {
            if (sharper) {
                sharper = false;
            } else if (kept == 1) {
                return false;
            } else {
                kept /= 2;
                sharper = true;
            }
        }
        m_kept = kept;
        for (Component &component : m_components) {
            component.kept = sharper ? sharperSide(component, kept) : kept;
            component.places = keptSlots(component.kept);
            const std::size_t count = std::size_t(component.blocksAcross) * std::size_t(component.blocksDown);
            component.coefficients.assign(count * std::size_t(component.kept * component.kept), 0);
            component.nonzero.assign(count, 0);
        }
        return true;
    }

    bool decodeScan(const std::vector<std::uint8_t> &segment)
    {
        if (segment.empty())
            return false;
        Scan scan;
        scan.count = segment[0];
        if (scan.count < 1 || scan.count > MaxComponents || segment.size() < std::size_t(1 + 2 * scan.count + 3))
            return false;
        int blocksInMcu = 0;
        for (int i = 0; i < scan.count; ++i) {
            const int id = segment[std::size_t(1 + 2 * i)];
            const auto found = std::find_if(
                m_components.begin(), m_components.end(), [id](const Component &c) { return c.id == id; });
            if (found == m_components.end())
                return false;
            const int index = int(found - m_components.begin());
            for (int j = 0; j < i; ++j)
                if (scan.components[std::size_t(j)] == index)
                    return false;
            scan.components[std::size_t(i)] = index;
            scan.dcTable[std::size_t(i)] = segment[std::size_t(2 + 2 * i)] >> 4;
            scan.acTable[std::size_t(i)] = segment[std::size_t(2 + 2 * i)] & 0x0F;
            if (scan.dcTable[std::size_t(i)] > 3 || scan.acTable[std::size_t(i)] > 3)
                return false;
            blocksInMcu += found->across * found->down;
        }
        const std::size_t at = std::size_t(1 + 2 * scan.count);
        scan.start = segment[at];
        scan.end = segment[at + 1];
        scan.high = segment[at + 2] >> 4;
        scan.low = segment[at + 2] & 0x0F;
        // What a progressive scan may be: the DC band of any components, or
        // one band of AC coefficients of one; each refinement one bit.
        if (scan.start == 0 ? scan.end != 0 : (scan.start > scan.end || scan.end > 63 || scan.count != 1))
            return false;
        if ((scan.high != 0 && scan.low != scan.high - 1) || scan.low > 13)
            return false;
        if (scan.count > 1 && blocksInMcu > MaxBlocksInMcu)
            return false;
        for (int i = 0; i < scan.count; ++i) {
            Component &component = m_components[std::size_t(scan.components[std::size_t(i)])];
            if (!component.quantTaken) {
                if (!m_quantDefined[std::size_t(component.quantTable)])
                    return false;
                component.quant = m_quantTables[std::size_t(component.quantTable)];
                component.quantTaken = true;
            }
            const bool needsDc = scan.start == 0 && scan.high == 0;
            if (needsDc && !m_dcTables[std::size_t(scan.dcTable[std::size_t(i)])].defined)
                return false;
            if (scan.start > 0 && !m_acTables[std::size_t(scan.acTable[std::size_t(i)])].defined)
                return false;
            component.previousDc = 0;
        }
        m_eobRun = 0;
        bool sound = true;
        if (scan.count == 1) {
            Component &component = m_components[std::size_t(scan.components[0])];
            int untilRestart = m_restartInterval;
            for (int by = 0; by < component.usedDown && sound; ++by) {
                for (int bx = 0; bx < component.usedAcross && sound; ++bx) {
                    if (m_restartInterval && untilRestart-- == 0) {
                        restart(scan);
                        untilRestart = m_restartInterval - 1;
                    }
                    sound = decodeBlock(
                        scan, 0, component, std::size_t(by) * std::size_t(component.blocksAcross) + std::size_t(bx));
                }
                if (stopped())
                    return false;
            }
        } else {
            int untilRestart = m_restartInterval;
            for (int my = 0; my < m_mcusDown && sound; ++my) {
                for (int mx = 0; mx < m_mcusAcross && sound; ++mx) {
                    if (m_restartInterval && untilRestart-- == 0) {
                        restart(scan);
                        untilRestart = m_restartInterval - 1;
                    }
                    for (int i = 0; i < scan.count && sound; ++i) {
                        Component &component = m_components[std::size_t(scan.components[std::size_t(i)])];
                        for (int v = 0; v < component.down && sound; ++v)
                            for (int h = 0; h < component.across && sound; ++h) {
                                const std::size_t block
                                    = std::size_t(my * component.down + v) * std::size_t(component.blocksAcross)
                                    + std::size_t(mx * component.across + h);
                                sound = decodeBlock(scan, i, component, block);
                            }
                    }
                }
                if (stopped())
                    return false;
            }
        }
        m_bits.finish();
        return sound && !m_in.failed();
    }

    // Whether the decode must end: a read failed, or the caller says so
    // (asked once a row of blocks, as a scan's data may be all used up and
    // no more reads come while its blocks are still gone through).
    bool stopped()
    {
        if (!m_stopped && (m_in.failed() || (m_stop && m_stop())))
            m_stopped = true;
        return m_stopped;
    }

    void restart(const Scan &scan)
    {
        m_bits.restart();
        for (int i = 0; i < scan.count; ++i)
            m_components[std::size_t(scan.components[std::size_t(i)])].previousDc = 0;
        m_eobRun = 0;
    }

    bool decodeBlock(const Scan &scan, int inScan, Component &component, std::size_t block)
    {
        const std::size_t perBlock = std::size_t(component.kept * component.kept);
        std::int16_t *kept = &component.coefficients[block * perBlock];
        std::uint64_t &nonzero = component.nonzero[block];
        if (scan.start == 0) {
            if (scan.high == 0) {
                const int size = m_bits.decode(m_dcTables[std::size_t(scan.dcTable[std::size_t(inScan)])]);
                if (size > 16)
                    return false;
                const int difference = size ? m_bits.extended(size) : 0;
                // Kept in 32 bits as the format's sums can run past 16; a
                // damaged file's wrap-around is harmless.
                component.previousDc = int(std::uint32_t(component.previousDc) + std::uint32_t(difference));
                const int value = int(std::uint32_t(component.previousDc) << scan.low);
                kept[0] = std::int16_t(value);
                if (kept[0])
                    nonzero |= 1;
            } else if (m_bits.bit()) {
                kept[0] = std::int16_t(kept[0] | (1 << scan.low));
                nonzero |= 1;
            }
            return true;
        }
        const HuffmanTable &table = m_acTables[std::size_t(scan.acTable[std::size_t(inScan)])];
        if (scan.high == 0)
            return firstAc(scan, table, component.places, kept, nonzero);
        return refineAc(scan, table, component.places, kept, nonzero);
    }

    bool firstAc(const Scan &scan, const HuffmanTable &table, const std::array<std::int8_t, 64> &places,
        std::int16_t *kept, std::uint64_t &nonzero)
    {
        if (m_eobRun > 0) {
            --m_eobRun;
            return true;
        }
        for (int k = scan.start; k <= scan.end; ++k) {
            const int symbol = m_bits.decode(table);
            const int run = symbol >> 4;
            const int size = symbol & 0x0F;
            if (size) {
                k += run;
                const int value = m_bits.extended(size);
                if (k > scan.end)
                    break; // damaged: a run past the band
                const int slot = places[std::size_t(k)];
                if (slot >= 0)
                    kept[slot] = std::int16_t(int(std::uint32_t(value) << scan.low));
                nonzero |= std::uint64_t(1) << k;
            } else if (run == 15) {
                k += 15;
            } else {
                m_eobRun = (1 << run) + m_bits.bits(run) - 1;
                break;
            }
        }
        return true;
    }

    // One more bit of every coefficient already nonzero in the band, and
    // coefficients becoming nonzero (at ± the bit), between runs of zeros.
    bool refineAc(const Scan &scan, const HuffmanTable &table, const std::array<std::int8_t, 64> &places,
        std::int16_t *kept, std::uint64_t &nonzero)
    {
        const int plus = 1 << scan.low;
        const auto refine = [&](int k) {
            if (m_bits.bit()) {
                const int slot = places[std::size_t(k)];
                if (slot >= 0) {
                    const int value = kept[slot];
                    if ((value & plus) == 0)
                        kept[slot] = std::int16_t(value >= 0 ? value + plus : value - plus);
                }
            }
        };
        int k = scan.start;
        if (m_eobRun == 0) {
            for (; k <= scan.end; ++k) {
                const int symbol = m_bits.decode(table);
                int run = symbol >> 4;
                const int size = symbol & 0x0F;
                int value = 0;
                if (size) {
                    // A new coefficient is always one bit: its sign follows.
                    value = m_bits.bit() ? plus : -plus;
                } else if (run != 15) {
                    m_eobRun = (1 << run) + m_bits.bits(run);
                    break;
                }
                // Past `run` coefficients still zero, refining those already
                // nonzero on the way.
                for (; k <= scan.end; ++k) {
                    if (nonzero >> k & 1)
                        refine(k);
                    else if (--run < 0)
                        break;
                }
                if (value && k <= scan.end) {
                    const int slot = places[std::size_t(k)];
                    if (slot >= 0)
                        kept[slot] = std::int16_t(value);
                    nonzero |= std::uint64_t(1) << k;
                }
            }
        }
        if (m_eobRun > 0) {
            // The rest of the band: only refinement bits.
            if (k <= scan.end) {
                const std::uint64_t upTo
                    = scan.end == 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (scan.end + 1)) - 1;
                const std::uint64_t band = upTo & ~((std::uint64_t(1) << k) - 1);
                for (std::uint64_t left = nonzero & band; left; left &= left - 1)
                    refine(std::countr_zero(left));
            }
            --m_eobRun;
        }
        return true;
    }

    // The decoded picture at the scale kept, a row at a time, into the
    // reduced one.
    QImage output()
    {
        const int width = int((qint64(m_stored.width()) * m_kept + 7) / 8);
        const int height = int((qint64(m_stored.height()) * m_kept + 7) / 8);
        RowResampler resampler(QSize(width, height), m_reduced);
        if (!resampler.isValid())
            return QImage();
        std::array<std::vector<float>, 9> weights;
        for (const int side : {1, 2, 4, 8})
            weights[std::size_t(side)] = idctWeights(side);
        std::vector<Plane> planes(m_components.size());
        for (std::size_t c = 0; c < m_components.size(); ++c) {
            const Component &component = m_components[c];
            Plane &plane = planes[c];
            plane.stripWidth = component.blocksAcross * component.kept;
            plane.strip.assign(std::size_t(plane.stripWidth) * std::size_t(component.kept), 128);
            plane.columnOf.resize(std::size_t(width));
            for (int x = 0; x < width; ++x)
                plane.columnOf[std::size_t(x)] = std::min(plane.stripWidth - 1,
                    int(qint64(x) * component.across * component.kept / (qint64(m_maxAcross) * m_kept)));
        }
        std::vector<QRgb> row(static_cast<std::size_t>(width));
        std::array<const std::uint8_t *, 3> lines {};
        for (int y = 0; y < height; ++y) {
            for (std::size_t c = 0; c < m_components.size(); ++c) {
                const Component &component = m_components[c];
                Plane &plane = planes[c];
                const int sampleRow = int(qint64(y) * component.down * component.kept / (qint64(m_maxDown) * m_kept));
                const int blockRow = std::min(component.blocksDown - 1, sampleRow / component.kept);
                if (blockRow != plane.blockRow) {
                    inverseRow(component, blockRow, weights[std::size_t(component.kept)], plane.strip.data(),
                        plane.stripWidth);
                    plane.blockRow = blockRow;
                }
                const int inStrip = std::min(component.kept - 1, sampleRow - blockRow * component.kept);
                lines[c] = plane.strip.data() + std::size_t(inStrip) * std::size_t(plane.stripWidth);
            }
            convertRow(planes, lines, row.data(), width);
            resampler.addRow(y, row.data());
        }
        return resampler.result();
    }

    // A component's samples at the kept scale, one row of blocks at a time,
    // and which of them each column of the picture takes.
    struct Plane {
        std::vector<std::uint8_t> strip;
        int stripWidth = 0;
        int blockRow = -1;
        std::vector<int> columnOf;
    };

    void convertRow(
        const std::vector<Plane> &planes, const std::array<const std::uint8_t *, 3> &lines, QRgb *row, int width) const
    {
        const auto clamp = [](int value) { return std::clamp(value, 0, 255); };
        if (m_colourSpace == ColourSpace::Grey) {
            const auto &columns = planes[0].columnOf;
            for (int x = 0; x < width; ++x) {
                const int grey = lines[0][columns[std::size_t(x)]];
                row[x] = qRgb(grey, grey, grey);
            }
            return;
        }
        const auto &c0 = planes[0].columnOf;
        const auto &c1 = planes[1].columnOf;
        const auto &c2 = planes[2].columnOf;
        if (m_colourSpace == ColourSpace::Rgb) {
            for (int x = 0; x < width; ++x)
                row[x] = qRgb(lines[0][c0[std::size_t(x)]], lines[1][c1[std::size_t(x)]], lines[2][c2[std::size_t(x)]]);
            return;
        }
        // ITU-R BT.601 full range, in 16-bit fixed point, rounded.
        constexpr int One = 1 << 16;
        constexpr int Half = 1 << 15;
        constexpr int CrToR = int(1.40200 * One + 0.5);
        constexpr int CbToB = int(1.77200 * One + 0.5);
        constexpr int CrToG = int(0.71414 * One + 0.5);
        constexpr int CbToG = int(0.34414 * One + 0.5);
        for (int x = 0; x < width; ++x) {
            const int luma = lines[0][c0[std::size_t(x)]];
            const int cb = lines[1][c1[std::size_t(x)]] - 128;
            const int cr = lines[2][c2[std::size_t(x)]] - 128;
            row[x] = qRgb(clamp(luma + ((CrToR * cr + Half) >> 16)),
                clamp(luma + ((-CbToG * cb - CrToG * cr + Half) >> 16)), clamp(luma + ((CbToB * cb + Half) >> 16)));
        }
    }

    // The samples of one row of blocks of `component` at the kept scale.
    void inverseRow(const Component &component, int blockRow, const std::vector<float> &weights, std::uint8_t *strip,
        int stripWidth) const
    {
        const int n = component.kept;
        const std::size_t perBlock = std::size_t(n * n);
        // Which zig-zag places hold each kept row of frequencies.
        std::array<std::uint64_t, 8> rowPlaces {};
        for (int z = 1; z < 64; ++z) {
            const int slot = component.places[std::size_t(z)];
            if (slot >= 0)
                rowPlaces[std::size_t(slot / n)] |= std::uint64_t(1) << z;
        }
        // Rounded to the nearest level; within 0 to 255 first, where adding a
        // half and cutting off rounds.
        const auto clampLevel = [](float level) { return std::uint8_t(std::clamp(level, 0.0f, 255.0f) + 0.5f); };
        std::array<float, 64> half {};
        std::array<int, 8> rows {};
        for (int bx = 0; bx < component.blocksAcross; ++bx) {
            const std::size_t block = std::size_t(blockRow) * std::size_t(component.blocksAcross) + std::size_t(bx);
            const std::int16_t *kept = &component.coefficients[block * perBlock];
            const std::uint64_t nonzero = component.nonzero[block];
            // The rows of frequencies with anything in them: most blocks of
            // a photo have few, many only their DC.
            int rowCount = 0;
            for (int v = 0; v < n; ++v)
                if ((nonzero & rowPlaces[std::size_t(v)]) || (v == 0 && kept[0]))
                    rows[std::size_t(rowCount++)] = v;
            if (rowCount == 0 || (rowCount == 1 && rows[0] == 0 && !(nonzero & rowPlaces[0]))) {
                const std::uint8_t level = clampLevel(float(kept[0]) * float(component.quant[0]) / 8.0f + 128.0f);
                for (int y = 0; y < n; ++y)
                    std::fill_n(strip + std::size_t(y) * std::size_t(stripWidth) + std::size_t(bx * n), n, level);
                continue;
            }
            // Rows first (each frequency row v to pixels x), then columns.
            for (int r = 0; r < rowCount; ++r) {
                const int v = rows[std::size_t(r)];
                std::array<float, 8> dequantised {};
                for (int u = 0; u < n; ++u)
                    dequantised[std::size_t(u)]
                        = float(kept[v * n + u]) * float(component.quant[std::size_t(v * 8 + u)]);
                for (int x = 0; x < n; ++x) {
                    float sum = 0;
                    for (int u = 0; u < n; ++u)
                        sum += weights[std::size_t(x * n + u)] * dequantised[std::size_t(u)];
                    half[std::size_t(v * n + x)] = sum;
                }
            }
            for (int y = 0; y < n; ++y) {
                std::uint8_t *out = strip + std::size_t(y) * std::size_t(stripWidth) + std::size_t(bx * n);
                for (int x = 0; x < n; ++x) {
                    float sum = 128.0f;
                    for (int r = 0; r < rowCount; ++r) {
                        const int v = rows[std::size_t(r)];
                        sum += weights[std::size_t(y * n + v)] * half[std::size_t(v * n + x)];
                    }
                    out[x] = clampLevel(sum);
                }
            }
        }
    }

    ByteReader m_in;
    BitReader m_bits;
    QSize m_stored;
    QSize m_reduced;
    qint64 m_storeBudget;
    const std::function<bool()> &m_stop;
    bool m_stopped = false;
    std::array<HuffmanTable, 4> m_dcTables {};
    std::array<HuffmanTable, 4> m_acTables {};
    std::array<std::array<std::uint16_t, 64>, 4> m_quantTables {};
    std::array<bool, 4> m_quantDefined {};
    std::vector<Component> m_components;
    ColourSpace m_colourSpace = ColourSpace::YCbCr;
    bool m_sawJfif = false;
    bool m_sawAdobe = false;
    int m_adobeTransform = -1;
    bool m_frameSeen = false;
    int m_maxAcross = 1;
    int m_maxDown = 1;
    int m_mcusAcross = 0;
    int m_mcusDown = 0;
    int m_restartInterval = 0;
    int m_kept = 8; // the side each block of the picture comes out at
    int m_eobRun = 0;
};
} // namespace

qint64 progressiveJpegBlockBytes(int denominator)
{
    const qint64 side = 8 / std::clamp(denominator, 1, 8);
    return side * side * qint64(sizeof(std::int16_t)) + qint64(sizeof(std::uint64_t));
}

ProgressiveJpegResult decodeProgressiveJpeg(
    QIODevice &device, QSize stored, QSize reduced, qint64 storeBudget, const std::function<bool()> &stop)
{
    if (stored.isEmpty() || reduced.isEmpty() || !device.seek(0))
        return {Outcome::Damaged, 0, QImage()};
    Decoder decoder(device, stored, reduced, storeBudget, stop);
    return decoder.run();
}
