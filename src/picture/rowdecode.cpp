// PNG (through libpng), GIF (through giflib) and bitmaps (read by hand)
// decoded a row at a time and reduced as the rows arrive.
#include "picture/rowdecode.h"

#include <QIODevice>

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace {
// Which cell of the result each pixel of one side falls in, and how many
// pixels each cell holds: the side's pixels shared out as evenly as whole
// pixels allow.
struct SideCells {
    std::vector<int> cellOf;
    std::vector<int> size;

    SideCells(int stored, int reduced)
        : cellOf(std::size_t(stored))
        , size(std::size_t(reduced), 0)
    {
        for (int i = 0; i < stored; ++i) {
            const int cell = int(qint64(i) * reduced / stored);
            cellOf[std::size_t(i)] = cell;
            ++size[std::size_t(cell)];
        }
    }
    int largest() const { return size.empty() ? 0 : *std::max_element(size.begin(), size.end()); }
};

// A pixel laid over white: transparent parts show white, like the board.
inline std::array<quint32, 3> overWhite(QRgb pixel)
{
    const quint32 alpha = quint32(qAlpha(pixel));
    if (alpha == 255)
        return {quint32(qRed(pixel)), quint32(qGreen(pixel)), quint32(qBlue(pixel))};
    const auto blend = [alpha](int channel) { return (quint32(channel) * alpha + 255 * (255 - alpha) + 127) / 255; };
    return {blend(qRed(pixel)), blend(qGreen(pixel)), blend(qBlue(pixel))};
}

// Adds a pixel laid over white, `times` over, to its cell's three sums.
template <typename Sum> inline void addTo(Sum *sum, const std::array<quint32, 3> &rgb, quint64 times = 1)
{
    for (std::size_t c = 0; c < 3; ++c)
        sum[c] = static_cast<Sum>(sum[c] + rgb[c] * times);
}

// Sums the picture's pixels into the cells of the result. Rows that come in
// order (down or up the picture) need one row of sums, finished as each row
// of cells is complete; pixels that come in passes need sums for every cell,
// kept as narrow as the largest cell allows.
class PixelReducer {
public:
    PixelReducer(QSize stored, QSize reduced, bool rowsInOrder)
        : m_columns(stored.width(), reduced.width())
        , m_rows(stored.height(), reduced.height())
        , m_result(reduced, QImage::Format_RGB32)
        , m_rowsInOrder(rowsInOrder)
        , m_expected(qint64(stored.width()) * stored.height())
    {
        const qint64 cells = qint64(reduced.width()) * reduced.height() * 3;
        if (rowsInOrder) {
            m_rowSums.assign(std::size_t(reduced.width()) * 3, 0);
        } else {
            const qint64 largestSum = qint64(m_columns.largest()) * m_rows.largest() * 255;
            if (largestSum <= 0xFFFF)
                m_plane = std::vector<quint16>(std::size_t(cells), 0);
            else if (largestSum <= 0xFFFFFFFFLL)
                m_plane = std::vector<quint32>(std::size_t(cells), 0);
            else
                m_plane = std::vector<quint64>(std::size_t(cells), 0);
        }
    }

    // `count` pixels of row `y` (ARGB, not premultiplied), the first in
    // column `x`, the next every `step` columns. In order, rows come whole.
    void addPixels(int y, int x, int step, const QRgb *pixels, int count)
    {
        m_added += count;
        if (m_rowsInOrder) {
            startRow(y);
            for (int i = 0; i < count; ++i, x += step) {
                addTo(&m_rowSums[std::size_t(m_columns.cellOf[std::size_t(x)]) * 3], overWhite(pixels[i]));
            }
            endRow();
            return;
        }
        std::visit(
            [&](auto &plane) {
                auto *cells = &plane[cellRowStart(y)];
                for (int i = 0; i < count; ++i, x += step)
                    addTo(cells + std::size_t(m_columns.cellOf[std::size_t(x)]) * 3, overWhite(pixels[i]));
            },
            m_plane);
    }

    // A whole row of one colour: an empty stretch of a canvas, cheap
    // however wide.
    void addRowOf(int y, QRgb colour)
    {
        m_added += qint64(m_columns.cellOf.size());
        const std::array<quint32, 3> rgb = overWhite(colour);
        const auto add = [&](auto *sums) {
            for (std::size_t cell = 0; cell < m_columns.size.size(); ++cell)
                addTo(sums + cell * 3, rgb, quint64(m_columns.size[cell]));
        };
        if (m_rowsInOrder) {
            startRow(y);
            add(m_rowSums.data());
            endRow();
            return;
        }
        std::visit([&](auto &plane) { add(&plane[cellRowStart(y)]); }, m_plane);
    }

    // The reduced picture; null unless every pixel came, once.
    QImage result()
    {
        if (m_result.isNull() || m_failed || m_added != m_expected)
            return QImage();
        if (!m_rowsInOrder) {
            std::visit(
                [&](const auto &plane) {
                    for (int cellRow = 0; cellRow < m_result.height(); ++cellRow)
                        finishCellRow(cellRow, &plane[std::size_t(cellRow) * std::size_t(m_result.width()) * 3]);
                },
                m_plane);
        }
        return m_result;
    }

private:
    // Where the sums of the cells row `y` falls in begin, in the plane.
    std::size_t cellRowStart(int y) const
    {
        return std::size_t(m_rows.cellOf[std::size_t(y)]) * std::size_t(m_result.width()) * 3;
    }
    void startRow(int y)
    {
        const int cellRow = m_rows.cellOf[std::size_t(y)];
        if (m_rowsInCell == 0)
            m_cellRow = cellRow;
        else if (cellRow != m_cellRow)
            m_failed = true; // rows out of order: not what this decoder was told
    }
    void endRow()
    {
        if (++m_rowsInCell < m_rows.size[std::size_t(m_cellRow)])
            return;
        finishCellRow(m_cellRow, m_rowSums.data());
        std::fill(m_rowSums.begin(), m_rowSums.end(), 0);
        m_rowsInCell = 0;
    }
    template <typename Sum> void finishCellRow(int cellRow, const Sum *sums)
    {
        if (m_result.isNull())
            return;
        auto *line = reinterpret_cast<QRgb *>(m_result.scanLine(cellRow));
        const quint64 height = quint64(m_rows.size[std::size_t(cellRow)]);
        for (int cell = 0; cell < m_result.width(); ++cell) {
            const quint64 area = height * quint64(m_columns.size[std::size_t(cell)]);
            const auto mean
                = [&](int c) { return int((quint64(sums[std::size_t(cell) * 3 + std::size_t(c)]) + area / 2) / area); };
            line[cell] = qRgb(mean(0), mean(1), mean(2));
        }
    }

    SideCells m_columns;
    SideCells m_rows;
    QImage m_result;
    bool m_rowsInOrder;
    qint64 m_expected;
    qint64 m_added = 0;
    bool m_failed = false;
    std::vector<quint64> m_rowSums;
    int m_cellRow = 0;
    int m_rowsInCell = 0;
    std::variant<std::vector<quint16>, std::vector<quint32>, std::vector<quint64>> m_plane;
};

// --- PNG -----------------------------------------------------------------

// Everything a PNG decode touches lives here, never in the frames libpng's
// errors jump across.
struct PngDecode {
    QIODevice *device = nullptr;
    QSize stored;
    QSize reduced;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_byte> row;
    std::vector<QRgb> pixels;
    std::unique_ptr<PixelReducer> reducer;
};

void pngRead(png_structp png, png_bytep data, size_t length)
{
    auto *device = static_cast<QIODevice *>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the data ends early");
}

[[noreturn]] void pngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarn(png_structp, png_const_charp) { }

void pngRowToPixels(PngDecode &d, png_uint_32 count)
{
    const png_byte *in = d.row.data();
    for (png_uint_32 i = 0; i < count; ++i, in += 4)
        d.pixels[i] = qRgba(in[0], in[1], in[2], in[3]);
}

// libpng reports errors by jumping back to the setjmp() here: no object with
// a destructor may live in this frame.
bool runPngDecode(PngDecode &d)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_set_read_fn(d.png, d.device, pngRead);
    // The structural checks bound the size; libpng's own limit is lower.
    png_set_user_limits(d.png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(d.png, d.info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(d.png, d.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (qint64(width) != d.stored.width() || qint64(height) != d.stored.height())
        return false;
    // Eight-bit RGBA whatever is stored: palettes, grey and transparency
    // expanded, sixteen bits rounded to eight.
    png_set_expand(d.png);
    png_set_scale_16(d.png);
    png_set_gray_to_rgb(d.png);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(d.png, d.info, PNG_INFO_tRNS))
        png_set_add_alpha(d.png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(d.png, d.info);
    if (png_get_channels(d.png, d.info) != 4 || png_get_bit_depth(d.png, d.info) != 8)
        return false;
    d.row.resize(std::size_t(width) * 4);
    d.pixels.resize(width);
    d.reducer = std::make_unique<PixelReducer>(d.stored, d.reduced, interlace == PNG_INTERLACE_NONE);
    if (interlace == PNG_INTERLACE_NONE) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(d.png, d.row.data(), nullptr);
            pngRowToPixels(d, width);
            d.reducer->addPixels(int(y), 0, 1, d.pixels.data(), int(width));
        }
        return true;
    }
    // Interlaced: seven passes, each a small picture of its own whose pixels
    // belong at regular places of the whole (libpng skips empty passes).
    for (int pass = 0; pass < 7; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(width, pass);
        const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
        if (columns == 0 || rows == 0)
            continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(d.png, d.row.data(), nullptr);
            pngRowToPixels(d, columns);
            d.reducer->addPixels(int(PNG_ROW_FROM_PASS_ROW(r, pass)), int(PNG_PASS_START_COL(pass)),
                1 << PNG_PASS_COL_SHIFT(pass), d.pixels.data(), int(columns));
        }
    }
    return true;
}

QImage decodePng(QIODevice &device, QSize stored, QSize reduced)
{
    PngDecode d;
    d.device = &device;
    d.stored = stored;
    d.reduced = reduced;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarn);
    if (!d.png)
        return QImage();
    d.info = png_create_info_struct(d.png);
    struct Release {
        PngDecode &d;
        ~Release() { png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr); }
    } release {d};
    if (!d.info || !runPngDecode(d))
        return QImage();
    return d.reducer->result();
}

// --- GIF -----------------------------------------------------------------

int gifRead(GifFileType *gif, GifByteType *data, int length)
{
    const qint64 read = static_cast<QIODevice *>(gif->UserData)->read(reinterpret_cast<char *>(data), length);
    return read < 0 ? 0 : int(read);
}

QImage decodeGif(QIODevice &device, QSize canvas, QSize reduced)
{
    int error = 0;
    GifFileType *gif = DGifOpen(&device, gifRead, &error);
    if (!gif)
        return QImage();
    const std::unique_ptr<GifFileType, void (*)(GifFileType *)> closer(gif, [](GifFileType *file) {
        int ignored = 0;
        DGifCloseFile(file, &ignored);
    });
    // The first frame, and the transparent colour its control block names.
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return QImage();
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
        if (type != EXTENSION_RECORD_TYPE)
            return QImage(); // the trailer, or no block at all: no picture
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return QImage();
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
            transparent = (block[1] & 0x01) ? block[4] : -1;
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return QImage();
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return QImage();
    const GifImageDesc frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left >= canvas.width() || frame.Top >= canvas.height())
        return QImage();
    // Colours the table lacks and the transparent one show white; the
    // canvas around the frame has the screen's background colour, as Qt's
    // reader paints it.
    const QRgb none = qRgba(0, 0, 0, 0);
    std::array<QRgb, 256> colours;
    colours.fill(none);
    if (const ColorMapObject *map = frame.ColorMap ? frame.ColorMap : gif->SColorMap) {
        for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
            colours[std::size_t(i)] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    }
    QRgb background = none;
    if (gif->SColorMap && gif->SBackGroundColor < std::min(gif->SColorMap->ColorCount, 256)
        && gif->SBackGroundColor != transparent) {
        const GifColorType c = gif->SColorMap->Colors[gif->SBackGroundColor];
        background = qRgb(c.Red, c.Green, c.Blue);
    }
    if (transparent >= 0)
        colours[std::size_t(transparent)] = none;

    PixelReducer reducer(canvas, reduced, !frame.Interlace);
    std::vector<GifPixelType> line(std::size_t(frame.Width));
    std::vector<QRgb> row(std::size_t(canvas.width()), background);
    const int shownWidth = std::min(frame.Width, canvas.width() - frame.Left);
    const int frameEnd = std::min(frame.Top + frame.Height, canvas.height());
    // Reads the frame's next line and adds it as canvas row `y`; false when
    // the data is damaged.
    const auto addFrameLine = [&](int y) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
            return false;
        if (y >= canvas.height())
            return true;
        for (int x = 0; x < shownWidth; ++x)
            row[std::size_t(frame.Left + x)] = colours[line[std::size_t(x)]];
        reducer.addPixels(y, 0, 1, row.data(), canvas.width());
        return true;
    };
    for (int y = 0; y < canvas.height(); ++y) {
        if (y < frame.Top || y >= frameEnd)
            reducer.addRowOf(y, background);
        else if (!frame.Interlace && !addFrameLine(y))
            return QImage();
        // Lines past the canvas are never read: nothing of them shows.
    }
    if (frame.Interlace) {
        // Every eighth line from the first, every eighth from the fifth,
        // every fourth from the third, every other from the second.
        constexpr std::array<std::pair<int, int>, 4> passes {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
        for (const auto &[first, step] : passes)
            for (int r = first; r < frame.Height; r += step)
                if (!addFrameLine(frame.Top + r))
                    return QImage();
    }
    return reducer.result();
}

// --- Bitmaps -------------------------------------------------------------

constexpr qsizetype BmpFileHeaderSize = 14;
constexpr std::uint32_t BmpPlain = 0, BmpRle8 = 1, BmpRle4 = 2, BmpBitFields = 3, BmpAlphaBitFields = 6;

std::uint32_t littleEndian(const QByteArray &data, qsizetype at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | std::uint8_t(data[at + i]);
    return value;
}

// One colour channel of a pixel under its mask, brought to eight bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t largest = 0;

    explicit Channel(std::uint32_t m = 0)
        : mask(m)
        , shift(m ? std::countr_zero(m) : 0)
        , largest(m >> shift)
    {
    }
    // Masks are one run of bits, as the format has them.
    bool isSound() const { return mask == 0 || (largest & (largest + 1)) == 0; }
    int of(std::uint32_t pixel) const
    {
        return largest ? int((quint64((pixel & mask) >> shift) * 255 + largest / 2) / largest) : 0;
    }
};

// Reads a device a block at a time, handing it out a byte at a time.
class ByteSource {
public:
    explicit ByteSource(QIODevice &device)
        : m_device(device)
    {
    }
    // The next byte, or -1 once the data ends or a read fails.
    int next()
    {
        if (m_at == m_block.size()) {
            m_block = m_device.read(64 * 1024);
            m_at = 0;
            if (m_block.isEmpty())
                return -1;
        }
        return std::uint8_t(m_block[m_at++]);
    }

private:
    QIODevice &m_device;
    QByteArray m_block;
    qsizetype m_at = 0;
};

// The run-length coded rows of a bitmap of 8 (or `fourBits`) bits a pixel:
// runs of one index (of two, alternating), stretches of indices as they
// are, ends of lines, jumps ahead and the end of the bitmap. Pixels a line
// leaves out or a jump passes show the first colour; runs past a line's end
// are cut there. Null when the data ends before the bitmap does.
QImage decodeRunLength(
    QIODevice &device, QSize stored, QSize reduced, const std::array<QRgb, 256> &palette, bool fourBits, bool topDown)
{
    const int width = stored.width();
    const int height = stored.height();
    PixelReducer reducer(stored, reduced, true);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width), 0);
    std::vector<QRgb> row(static_cast<std::size_t>(width));
    int line = 0; // lines finished, in the order stored
    int x = 0;
    const auto pictureRow = [&](int storedLine) { return topDown ? storedLine : height - 1 - storedLine; };
    const auto finishLine = [&] {
        for (std::size_t i = 0; i < indices.size(); ++i)
            row[i] = palette[indices[i]];
        reducer.addPixels(pictureRow(line), 0, 1, row.data(), width);
        std::fill(indices.begin(), indices.end(), 0);
        ++line;
        x = 0;
    };
    const auto blankLinesTo = [&](int end) {
        for (; line < std::min(end, height); ++line)
            reducer.addRowOf(pictureRow(line), palette[0]);
    };
    const auto put = [&](int index) {
        if (x < width)
            indices[std::size_t(x++)] = std::uint8_t(index);
    };
    ByteSource in(device);
    while (line < height) {
        const int count = in.next();
        const int value = in.next();
        if (count < 0 || value < 0)
            return QImage();
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(fourBits ? ((i % 2) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        switch (value) {
        case 0: finishLine(); break;
        case 1:
            finishLine();
            blankLinesTo(height);
            break;
        case 2: {
            const int across = in.next();
            const int down = in.next();
            if (across < 0 || down < 0)
                return QImage();
            const int column = std::min(width, x + across);
            if (down > 0) {
                const int target = line + down;
                finishLine();
                blankLinesTo(target);
            }
            x = column;
            break;
        }
        default: {
            // `value` indices as they are, padded to whole pairs of bytes.
            const int bytes = fourBits ? (value + 1) / 2 : value;
            for (int i = 0; i < bytes; ++i) {
                const int byte = in.next();
                if (byte < 0)
                    return QImage();
                if (!fourBits) {
                    put(byte);
                    continue;
                }
                put(byte >> 4);
                if (2 * i + 1 < value)
                    put(byte & 0x0F);
            }
            if (bytes % 2 && in.next() < 0)
                return QImage();
            break;
        }
        }
    }
    return reducer.result();
}

QImage decodeBmp(QIODevice &device, QSize stored, QSize reduced)
{
    constexpr qsizetype LargestInfoSize = 124;
    constexpr qsizetype MaskBytes = 16;
    const QByteArray head = device.read(BmpFileHeaderSize + LargestInfoSize + MaskBytes);
    if (head.size() < BmpFileHeaderSize + 12)
        return QImage();
    const qint64 pixelsAt = littleEndian(head, 10, 4);
    const qsizetype infoSize = littleEndian(head, 14, 4);
    if (head.size() < BmpFileHeaderSize + infoSize)
        return QImage();
    const bool core = infoSize == 12;
    const int bitsPerPixel = int(littleEndian(head, core ? 24 : 28, 2));
    const int planes = int(littleEndian(head, core ? 22 : 26, 2));
    const std::uint32_t compression = core ? BmpPlain : littleEndian(head, 30, 4);
    const bool topDown = !core && qint32(littleEndian(head, 22, 4)) < 0;
    if (planes != 1)
        return QImage();

    // Where the colour masks and the palette are: masks inside the larger
    // headers, after the 40-byte one.
    qsizetype tableAt = BmpFileHeaderSize + infoSize;
    Channel red, green, blue, alpha;
    const bool masked = compression == BmpBitFields || compression == BmpAlphaBitFields;
    if (masked) {
        if (bitsPerPixel != 16 && bitsPerPixel != 32)
            return QImage();
        const bool alphaMask = compression == BmpAlphaBitFields || infoSize >= 56;
        if (head.size() < 54 + (alphaMask ? 16 : 12))
            return QImage();
        red = Channel(littleEndian(head, 54, 4));
        green = Channel(littleEndian(head, 58, 4));
        blue = Channel(littleEndian(head, 62, 4));
        if (alphaMask)
            alpha = Channel(littleEndian(head, 66, 4));
        if (infoSize == 40)
            tableAt += compression == BmpAlphaBitFields ? 16 : 12;
        if (!red.isSound() || !green.isSound() || !blue.isSound() || !alpha.isSound())
            return QImage();
    } else if (compression == BmpRle8 || compression == BmpRle4) {
        if (bitsPerPixel != (compression == BmpRle8 ? 8 : 4))
            return QImage();
    } else if (compression != BmpPlain) {
        return QImage(); // a JPEG or PNG inside, which nobody reads
    } else if (bitsPerPixel == 16) {
        red = Channel(0x7C00);
        green = Channel(0x03E0);
        blue = Channel(0x001F);
    } else if (bitsPerPixel == 24 || bitsPerPixel == 32) {
        red = Channel(0xFF0000);
        green = Channel(0x00FF00);
        blue = Channel(0x0000FF);
    } else if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) {
        return QImage();
    }

    std::array<QRgb, 256> palette;
    palette.fill(qRgb(0, 0, 0));
    if (bitsPerPixel <= 8) {
        const qint64 used = core ? 0 : littleEndian(head, 46, 4);
        const qint64 colours = used ? used : qint64(1) << bitsPerPixel;
        if (colours > 256)
            return QImage();
        const int entrySize = core ? 3 : 4;
        if (!device.seek(tableAt))
            return QImage();
        const QByteArray table = device.read(colours * entrySize);
        if (table.size() != colours * entrySize)
            return QImage();
        for (qint64 i = 0; i < colours; ++i) {
            const auto byte = [&](int k) { return std::uint8_t(table[i * entrySize + k]); };
            palette[std::size_t(i)] = qRgb(byte(2), byte(1), byte(0));
        }
    }

    const int width = stored.width();
    const int height = stored.height();
    const qint64 rowBytes = (qint64(width) * bitsPerPixel + 31) / 32 * 4;
    if (!device.seek(pixelsAt))
        return QImage();
    if (compression == BmpRle8 || compression == BmpRle4)
        return decodeRunLength(device, stored, reduced, palette, compression == BmpRle4, topDown);
    PixelReducer reducer(stored, reduced, true);
    std::vector<char> data(static_cast<std::size_t>(rowBytes));
    std::vector<QRgb> row(static_cast<std::size_t>(width));
    const bool hasAlpha = alpha.mask != 0;
    for (int i = 0; i < height; ++i) {
        if (device.read(data.data(), rowBytes) != rowBytes)
            return QImage();
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.data());
        switch (bitsPerPixel) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / bitsPerPixel;
            const int indexMask = (1 << bitsPerPixel) - 1;
            for (int x = 0; x < width; ++x) {
                const int shift = (perByte - 1 - x % perByte) * bitsPerPixel;
                row[std::size_t(x)] = palette[std::size_t((bytes[x / perByte] >> shift) & indexMask)];
            }
            break;
        }
        case 24:
            for (int x = 0; x < width; ++x, bytes += 3)
                row[std::size_t(x)] = qRgb(bytes[2], bytes[1], bytes[0]);
            break;
        default: { // 16 or 32 bits under masks
            const int size = bitsPerPixel / 8;
            for (int x = 0; x < width; ++x, bytes += size) {
                const std::uint32_t pixel = size == 2 ? std::uint32_t(bytes[0] | bytes[1] << 8)
                                                      : std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8
                        | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
                row[std::size_t(x)]
                    = qRgba(red.of(pixel), green.of(pixel), blue.of(pixel), hasAlpha ? alpha.of(pixel) : 255);
            }
            break;
        }
        }
        // Stored from the bottom up, unless the height says otherwise.
        reducer.addPixels(topDown ? i : height - 1 - i, 0, 1, row.data(), width);
    }
    return reducer.result();
}
} // namespace

bool decodesInRows(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Png:
    case PictureFormat::Gif: return true;
    case PictureFormat::Bmp: return true;
    case PictureFormat::Jpeg:
    case PictureFormat::None: break;
    }
    return false;
}

QImage decodeInRows(QIODevice &device, PictureFormat format, QSize stored, QSize reduced)
{
    if (stored.isEmpty() || reduced.isEmpty() || reduced.width() > stored.width() || reduced.height() > stored.height()
        || !device.seek(0))
        return QImage();
    switch (format) {
    case PictureFormat::Png: return decodePng(device, stored, reduced);
    case PictureFormat::Gif: return decodeGif(device, stored, reduced);
    case PictureFormat::Bmp: return decodeBmp(device, stored, reduced);
    case PictureFormat::Jpeg:
    case PictureFormat::None: break;
    }
    return QImage();
}
