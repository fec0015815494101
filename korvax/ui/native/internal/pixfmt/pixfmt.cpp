/*
 * Turns rows of an RGBA image into packed pixels for an X server's visual. Convert refuses an
 * unsupported pixel size first, then a bad destination or row range, then a source whose bytes do
 * not cover its rectangle; the row loops after that use raw pointers without further tests. Source
 * rows come from sourceRow, and source columns from a map built once per call. The BGRX layout is
 * made by moving bytes, with SSE2 when the width is unscaled, and other layouts by per-channel
 * lookup tables and a row packer chosen for the pixel size and byte order.
 */
#include "korvax/ui/native/internal/pixfmt/pixfmt.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <numeric>

namespace korvax::native::pixfmt {

namespace {

struct SourceSize {
    std::int64_t width;
    std::int64_t height;
};

// Subtracts in 64 bits, since corners of opposite sign can lie further apart than an int can hold.
// An inverted rectangle gives a negative size.
SourceSize sizeOf(const RGBA& src) {
    return {std::int64_t{src.Rect.Max.X} - src.Rect.Min.X, std::int64_t{src.Rect.Max.Y} - src.Rect.Min.Y};
}

bool supportedBitsPerPixel(std::uint8_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Every row of the source rectangle lies inside Pix, so no sampled pixel can
// be read from outside it.
bool coversRectangle(const RGBA& src) {
    const auto [sw, sh] = sizeOf(src);
    // Convert later casts the width to int, hence the upper limit. A negative stride would turn
    // into a huge number in the unsigned sum below.
    if (sw <= 0 || sw > INT32_MAX || sh <= 0 || src.Stride < 0) {
        return false;
    }
    // The last row needs only its pixels, not a full stride: 3 x 3 pixels with stride 16 need 2 *
    // 16 + 12 = 44 bytes.
    const std::uint64_t needed =
        static_cast<std::uint64_t>(sh - 1) * static_cast<std::uint64_t>(src.Stride) + static_cast<std::uint64_t>(sw) * 4;
    return needed <= src.Pix.size();
}

// A frame of `height` rows of `stride` bytes fits in `size` bytes.
bool frameFits(std::size_t size, int height, std::int64_t stride) {
    // Width 0 gives stride 0, which must not reach the division. Negative widths also end up here,
    // but Convert tests for them itself.
    if (stride <= 0) {
        return true;
    }
    // Dividing avoids an overflowing product. A negative height becomes a huge unsigned value and
    // so does not fit.
    return static_cast<std::uint64_t>(height) <= size / static_cast<std::uint64_t>(stride);
}

// The source's fourth byte, alpha, is never read; top takes its place.
void writeBGRX(std::uint8_t* out, const std::uint8_t* p, std::uint8_t top) {
    out[0] = p[2];
    out[1] = p[1];
    out[2] = p[0];
    out[3] = top;
}

void shuffleSampled(std::uint8_t* out, const std::uint8_t* row, std::span<const int> xs, std::uint8_t top) {
    for (std::size_t x = 0; x < xs.size(); ++x) {
        writeBGRX(out + 4 * x, row + 4 * static_cast<std::size_t>(xs[x]), top);
    }
}

// Four pixels: swapping the 16-bit halves of each little-endian RGBA word
// brings B to byte 0 and R to byte 2; G stays in byte 1.
__m128i shuffleFour(__m128i rgba, __m128i topByte) {
    constexpr int swapHalves = 0xB1;  // 16-bit lanes 1, 0, 3, 2
    const __m128i redBlue = _mm_set1_epi32(0x00FF00FF);
    const __m128i green = _mm_set1_epi32(0x0000FF00);
    const __m128i swapped = _mm_shufflehi_epi16(_mm_shufflelo_epi16(rgba, swapHalves), swapHalves);
    // A word 0xAABBGGRR is 0xGGRRAABB once swapped. The redBlue mask keeps 0x00RR00BB of it,
    // dropping alpha and the displaced green, which is taken from the unswapped word instead.
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(swapped, redBlue), _mm_and_si128(rgba, green)), topByte);
}

// Same bytes as shuffleSampled with the identity column map, eight pixels
// per step (two independent vectors keep the core busier than one).
void shuffleContiguous(std::uint8_t* out, const std::uint8_t* row, std::size_t width, std::uint8_t top) {
    const __m128i topByte = _mm_set1_epi32(static_cast<int>(std::uint32_t{top} << 24));
    std::size_t x = 0;
    // Loads and stores cover 32 bytes, so a step runs only while eight whole pixels remain. With
    // width 9 the loop below handles the ninth. Rows need no alignment.
    for (; x + 8 <= width; x += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), shuffleFour(low, topByte));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16), shuffleFour(high, topByte));
    }
    for (; x < width; ++x) {
        writeBGRX(out + 4 * x, row + 4 * x, top);
    }
}

// Channel values of all 256 levels, so the per-pixel work is three lookups.
using ChannelTable = std::array<std::uint32_t, 256>;

ChannelTable channelTable(std::uint32_t mask) {
    ChannelTable table{};
    for (std::size_t v = 0; v < table.size(); ++v) {
        table[v] = Channel(mask, static_cast<std::uint8_t>(v));
    }
    return table;
}

struct PixelTables {
    ChannelTable red;
    ChannelTable green;
    ChannelTable blue;
    std::uint32_t opaque;
};

// One general-path row; the byte count and order are template arguments so
// the inner loop unrolls.
// Everything the loop reads is copied into locals first: the byte stores may
// alias any memory, which would make the compiler reload it per pixel.
template <std::size_t Bytes, bool MSBFirst>
void packRow(std::uint8_t* out, const std::uint8_t* row, std::span<const int> xs, const PixelTables& tables) {
    const std::uint32_t* red = tables.red.data();
    const std::uint32_t* green = tables.green.data();
    const std::uint32_t* blue = tables.blue.data();
    const std::uint32_t opaque = tables.opaque;
    for (std::size_t x = 0; x < xs.size(); ++x) {
        const std::uint8_t* p = row + 4 * static_cast<std::size_t>(xs[x]);
        const std::uint32_t pixel = red[p[0]] | green[p[1]] | blue[p[2]] | opaque;
        for (std::size_t i = 0; i < Bytes; ++i) {
            // The pixel 0x8410 in two bytes becomes 0x10, 0x84, or 0x84, 0x10 with MSBFirst. Bits
            // above the pixel size are cut off.
            const std::size_t shift = 8 * (MSBFirst ? Bytes - 1 - i : i);
            out[Bytes * x + i] = static_cast<std::uint8_t>(pixel >> shift);
        }
    }
}

using PackRow = void (*)(std::uint8_t*, const std::uint8_t*, std::span<const int>, const PixelTables&);

template <std::size_t Bytes>
PackRow packRowFor(bool msbFirst) {
    return msbFirst ? packRow<Bytes, true> : packRow<Bytes, false>;
}

// Only called with a supported pixel size.
PackRow packRowFor(std::uint8_t bitsPerPixel, bool msbFirst) {
    switch (bitsPerPixel) {
        case 8:
            return packRowFor<1>(msbFirst);
        case 16:
            return packRowFor<2>(msbFirst);
        case 24:
            return packRowFor<3>(msbFirst);
        default:
            return packRowFor<4>(msbFirst);
    }
}

}  // namespace

std::uint32_t Channel(std::uint32_t mask, std::uint8_t value) {
    // A zero mask has no lowest bit, and unit would be a zero divisor.
    if (mask == 0) {
        return 0;
    }
    // The lowest set bit of the mask is the value of one level: 0xF800 gives unit 0x800 and levels
    // 31.
    const std::uint32_t unit = mask & (0u - mask);
    const std::uint32_t levels = mask / unit;
    // Adding 127 before the division rounds to nearest. For 0xF800 and 128, (31 * 128 + 127) / 255
    // = 16, giving 0x8000.
    return unit * ((levels * value + 127u) / 255u);
}

std::uint32_t Visual::Opaque() const { return Depth == 32 ? ~(Red | Green | Bl) : 0; }

// Depth plays no part here, as it only decides the fourth byte, which Convert takes from Opaque.
bool Visual::Fast() const {
    return BitsPerPixel == 32 && !MSBFirst && Red == 0x00FF0000 && Green == 0x0000FF00 && Bl == 0x000000FF;
}

std::int64_t Visual::Stride(int width) const {
    const std::int64_t pad = ScanlinePad == 0 ? 32 : ScanlinePad;
    const std::int64_t bits = std::int64_t{width} * BitsPerPixel;
    // Three 24-bit pixels are 72 bits, which take 3 units of 32 and so 12 bytes.
    const std::int64_t units = bits / pad + (bits % pad > 0 ? 1 : 0);
    return units * pad / 8;
}

std::uint32_t Visual::Pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    return Channel(Red, r) | Channel(Green, g) | Channel(Bl, b) | Opaque();
}

std::vector<int> sampleMap(int sourceWidth, int width) {
    if (width <= 0) {
        return {};
    }
    std::vector<int> xs(static_cast<std::size_t>(width));
    if (width == sourceWidth) {
        std::iota(xs.begin(), xs.end(), 0);
        return xs;
    }
    for (int x = 0; x < width; ++x) {
        // The product is formed in 64 bits. Ten columns shown on four give 0, 2, 5, 7; for a
        // positive sourceWidth the result stays below it, because x is below width.
        xs[static_cast<std::size_t>(x)] = static_cast<int>(std::int64_t{x} * sourceWidth / width);
    }
    return xs;
}

std::span<const std::uint8_t> sourceRow(const RGBA& src, int height, int y) {
    const auto [sw, sh] = sizeOf(src);
    if (y < 0 || y >= height || sw <= 0 || sh <= 0) {
        return {};
    }
    // With two source rows shown on four, y = 3 gives 3 * 2 / 4 = 1. Rows count from the top of
    // Rect, not from y = 0.
    const std::int64_t sy = height == sh ? y : std::int64_t{y} * sh / height;
    const std::int64_t offset = sy * src.Stride;
    const auto length = static_cast<std::uint64_t>(sw) * 4;
    const std::size_t size = src.Pix.size();
    // The offset is compared with size first, so that the subtraction cannot wrap.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > size || length > size - static_cast<std::uint64_t>(offset)) {
        return {};
    }
    return src.Pix.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

std::expected<void, Error> Visual::Convert(std::span<std::uint8_t> dst, const RGBA& src, int width, int height,
                                           int y0, int y1) const {
    if (!supportedBitsPerPixel(BitsPerPixel)) {
        return std::unexpected(Error{&ErrFormat});
    }
    const std::int64_t stride = Stride(width);
    if (width < 0 || !frameFits(dst.size(), height, stride) || y0 < 0 || y1 > height || y1 < y0) {
        return std::unexpected(Error{&ErrDestinationTooSmall});
    }
    // Nothing to write counts as success even with an unusable source, which is why the source is
    // tested only afterwards.
    if (width == 0 || y0 == y1) {
        return {};
    }
    if (!coversRectangle(src)) {
        return std::unexpected(Error{&ErrSourceTooSmall});
    }

    const auto sourceWidth = static_cast<int>(sizeOf(src).width);
    const std::vector<int> xs = sampleMap(sourceWidth, width);
    const auto rowBytes = static_cast<std::size_t>(stride);
    const auto columns = static_cast<std::size_t>(width);

    if (Fast()) {
        // The fast masks cover the low 24 bits, so Opaque can only contribute the top byte: 0xFF
        // at depth 32, otherwise 0.
        const auto top = static_cast<std::uint8_t>(Opaque() >> 24);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* out = dst.data() + static_cast<std::size_t>(y) * rowBytes;
            // Not empty, because coversRectangle has accepted the whole rectangle.
            const std::uint8_t* row = sourceRow(src, height, y).data();
            if (sourceWidth == width) {
                shuffleContiguous(out, row, columns, top);
            } else {
                shuffleSampled(out, row, xs, top);
            }
        }
        return {};
    }

    // Built once per call and shared by its rows, which costs 768 Channel calls however few rows
    // are asked for.
    const PixelTables tables{channelTable(Red), channelTable(Green), channelTable(Bl), Opaque()};
    const PackRow pack = packRowFor(BitsPerPixel, MSBFirst);
    for (int y = y0; y < y1; ++y) {
        pack(dst.data() + static_cast<std::size_t>(y) * rowBytes, sourceRow(src, height, y).data(), xs, tables);
    }
    return {};
}

}  // namespace korvax::native::pixfmt
