/*
 * Tests the pixel conversion from its arithmetic up to whole frames. The first tests pin channel
 * scaling, opaque bits, strides and column maps to fixed values. The Convert tests then use small
 * images whose expected bytes can be worked out by hand, in buffers filled with a marker so that
 * stray writes show. The last test feeds random formats, sizes and row ranges to Convert and to a
 * plain reference implementation, and compares the bytes or the error kind. The reference takes
 * pixel values from Visual::Pixel, so it depends on the fixed-value tests for those.
 */
#include "korvax/ui/native/internal/pixfmt/pixfmt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <random>
#include <vector>

namespace korvax::native::pixfmt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Destination buffers start out filled with this marker, so a byte that no longer holds it was
// written by Convert.
constexpr std::uint8_t untouched = 0xAA;

// Satisfies Fast at either depth used here, 24 or 32, so converting with it takes the shuffle
// path.
Visual bgrx(std::uint8_t depth) { return {depth, 32, 32, false, 0xFF0000, 0xFF00, 0xFF}; }
Visual rgb565(bool msbFirst) { return {16, 16, 32, msbFirst, 0xF800, 0x07E0, 0x001F}; }
// One byte per pixel holding the red value: makes sampled positions readable.
Visual redOnly() { return {8, 8, 8, false, 0xFF, 0, 0}; }

// The span in rgba points into pix. Returning an Image by value keeps it valid, since a moved
// vector hands over its buffer, but a copy's span would still point into the original's bytes.
struct Image {
    Bytes pix;
    RGBA rgba;
};

Image solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Image img;
    for (int i = 0; i < width * height; ++i) {
        // The alpha 0x77 differs from the top bytes the tests expect, 0x00 and 0xFF, so alpha
        // leaking into the output would be noticed.
        img.pix.insert(img.pix.end(), {r, g, b, 0x77});
    }
    img.rgba = {img.pix, width * 4, {{0, 0}, {width, height}}};
    return img;
}

// Red of pixel (x, y) is 16 * y + x.
Image numbered(int width, int height) {
    Image img;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Values are distinct only up to 16 columns and 16 rows; beyond that they repeat or
            // are cut to a byte.
            img.pix.insert(img.pix.end(), {static_cast<std::uint8_t>(16 * y + x), 0, 0, 0});
        }
    }
    // The rectangle starts at (3, 5), so a conversion that took Rect.Max for the size, or did not
    // count from Rect.Min, would read the wrong pixels.
    img.rgba = {img.pix, width * 4, {{3, 5}, {3 + width, 5 + height}}};
    return img;
}

TEST(PixfmtChannel, ScalesToTheNearestLevelOfTheMask) {
    struct Case {
        std::uint32_t mask;
        std::uint8_t value;
        std::uint32_t want;
    };
    // Worked for the six-bit mask 0x07E0: (63 * 128 + 127) / 255 = 32, placed at bit 5. The last
    // entry covers a mask without bits.
    const Case cases[] = {
        {0xF800, 128, 16u << 11}, {0x07E0, 128, 32u << 5}, {0x001F, 128, 16},   {0xF800, 255, 0xF800},
        {0x07E0, 255, 0x07E0},    {0x001F, 0, 0},          {0xFF0000, 0x12, 0x120000}, {0, 255, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Channel(c.mask, c.value), c.want) << std::hex << "mask " << c.mask << " value " << int{c.value};
    }
}

TEST(PixfmtVisual, PixelAddsAlphaBitsOnlyAtDepth32) {
    // Red 16 << 11, green 32 << 5 and blue 16 combine to 0x8000 | 0x0400 | 0x0010 = 0x8410.
    EXPECT_EQ(rgb565(false).Pixel(128, 128, 128), 0x8410u);
    EXPECT_EQ(rgb565(false).Pixel(255, 255, 255), 0xFFFFu);
    EXPECT_EQ(bgrx(32).Pixel(0x12, 0x34, 0x56), 0xFF123456u);
    EXPECT_EQ(bgrx(24).Pixel(0x12, 0x34, 0x56), 0x00123456u);
    EXPECT_EQ(bgrx(32).Opaque(), 0xFF000000u);
    EXPECT_EQ(bgrx(24).Opaque(), 0u);
}

TEST(PixfmtVisual, FastOnlyForLittleEndian32BitBGRX) {
    // The three variants each break a single condition of Fast: byte order, pixel size, or the
    // positions of red and blue.
    Visual msb = bgrx(24);
    msb.MSBFirst = true;
    Visual packed = bgrx(24);
    packed.BitsPerPixel = 24;
    Visual swapped = bgrx(24);
    std::swap(swapped.Red, swapped.Bl);
    EXPECT_TRUE(bgrx(24).Fast());
    EXPECT_TRUE(bgrx(32).Fast());
    EXPECT_FALSE(msb.Fast());
    EXPECT_FALSE(packed.Fast());
    EXPECT_FALSE(swapped.Fast());
}

TEST(PixfmtVisual, StrideRoundsRowsUpToTheScanlinePad) {
    struct Case {
        std::uint8_t bitsPerPixel;
        std::uint8_t pad;
        int width;
        std::int64_t want;
    };
    // Pad 0 has to act like 32. With pad 8 three 24-bit pixels need no padding and take 9 bytes;
    // three 8-bit pixels at pad 16 fill two units, so 4 bytes.
    const Case cases[] = {
        {24, 0, 3, 12}, {24, 32, 3, 12}, {24, 8, 3, 9}, {16, 32, 3, 8}, {8, 16, 3, 4}, {32, 0, 0, 0}, {32, 32, 374, 1496},
    };
    for (const Case& c : cases) {
        const Visual v{24, c.bitsPerPixel, c.pad, false, 0xFF0000, 0xFF00, 0xFF};
        EXPECT_EQ(v.Stride(c.width), c.want) << int{c.bitsPerPixel} << " bpp, pad " << int{c.pad} << ", width " << c.width;
    }
}

TEST(PixfmtSampleMap, TruncatesSourceColumns) {
    EXPECT_EQ(sampleMap(3, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sampleMap(10, 4), (std::vector<int>{0, 2, 5, 7}));
    // Enlarging repeats columns unevenly: x * 3 / 5 for x from 0 to 4 truncates to 0, 0, 1, 1, 2.
    EXPECT_EQ(sampleMap(3, 5), (std::vector<int>{0, 0, 1, 1, 2}));
    EXPECT_TRUE(sampleMap(3, 0).empty());
}

TEST(PixfmtConvert, WritesPixelBytesInTheServersByteOrder) {
    struct Case {
        const char* name;
        Visual visual;
        std::uint8_t r, g, b;
        Bytes want;
    };
    // Same masks as the fast layout but with the byte order reversed, which sends it through the
    // table path.
    Visual msb32 = bgrx(32);
    msb32.MSBFirst = true;
    const Case cases[] = {
        {"565 white", rgb565(false), 255, 255, 255, {0xFF, 0xFF}},
        {"565 grey", rgb565(false), 128, 128, 128, {0x10, 0x84}},
        {"565 grey MSB first", rgb565(true), 128, 128, 128, {0x84, 0x10}},
        {"depth 32 fast", bgrx(32), 0x12, 0x34, 0x56, {0x56, 0x34, 0x12, 0xFF}},
        {"depth 24 fast", bgrx(24), 0x12, 0x34, 0x56, {0x56, 0x34, 0x12, 0x00}},
        {"depth 32 MSB first", msb32, 0x12, 0x34, 0x56, {0xFF, 0x12, 0x34, 0x56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nine pixels: the fast path shuffles eight at a time and the ninth alone.
        const Image src = solid(9, 1, c.r, c.g, c.b);
        Bytes dst(static_cast<std::size_t>(c.visual.Stride(9)), untouched);
        ASSERT_TRUE(c.visual.Convert(dst, src.rgba, 9, 1, 0, 1).has_value());
        Bytes want;
        for (int i = 0; i < 9; ++i) {
            want.insert(want.end(), c.want.begin(), c.want.end());
        }
        // Nine 16-bit pixels fill 18 bytes of a 20-byte row. The two padding bytes are expected to
        // keep the marker, while the 32-bit rows have no padding.
        want.resize(dst.size(), untouched);
        EXPECT_EQ(dst, want);
    }
}

TEST(PixfmtConvert, ScalesByTwoInBothDirections) {
    struct Case {
        const char* name;
        int srcWidth, srcHeight, width, height;
        Bytes want;
    };
    // Values read as 16 * row + column. Halving 4 x 4 keeps rows and columns 0 and 2, hence 0, 2,
    // 32, 34.
    const Case cases[] = {
        {"up", 2, 2, 4, 4, {0, 0, 1, 1, 0, 0, 1, 1, 16, 16, 17, 17, 16, 16, 17, 17}},
        {"down", 4, 4, 2, 2, {0, 2, 32, 34}},
        {"wider only", 2, 2, 4, 2, {0, 0, 1, 1, 16, 16, 17, 17}},
        {"lower only", 4, 4, 4, 2, {0, 1, 2, 3, 32, 33, 34, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image src = numbered(c.srcWidth, c.srcHeight);
        // Sizing the buffer by the expected bytes works because redOnly uses one byte per pixel
        // and a pad of 8, so rows have no padding.
        Bytes dst(c.want.size(), untouched);
        ASSERT_TRUE(redOnly().Convert(dst, src.rgba, c.width, c.height, 0, c.height).has_value());
        EXPECT_EQ(dst, c.want);
    }
}

TEST(PixfmtConvert, FastPathSamplesEverySecondColumnWhenHalving) {
    const Image src = numbered(4, 2);
    Bytes dst(2 * 4, untouched);
    ASSERT_TRUE(bgrx(24).Convert(dst, src.rgba, 2, 1, 0, 1).has_value());
    // Columns 0 and 2 of row 0 are sampled. Their red values 0 and 2 land in byte 2 of each pixel,
    // and the fourth byte is 0 at depth 24.
    EXPECT_EQ(dst, (Bytes{0, 0, 0, 0, 0, 0, 2, 0}));
}

TEST(PixfmtConvert, LeavesPaddingAndRowsOutsideTheRangeAlone) {
    // Three 24-bit pixels make 9 bytes, padded to a 12-byte row, so this case checks padding and
    // skipped rows together.
    const Visual packed{24, 24, 32, false, 0xFF0000, 0xFF00, 0xFF};
    const Image src = solid(3, 4, 1, 2, 3);
    Bytes dst(4 * 12, untouched);
    ASSERT_TRUE(packed.Convert(dst, src.rgba, 3, 4, 1, 3).has_value());
    Bytes want(4 * 12, untouched);
    for (std::size_t row : {1u, 2u}) {
        for (std::size_t x = 0; x < 3; ++x) {
            // Blue comes first in memory because the blue mask holds the lowest bits and the order
            // is least significant byte first.
            want[row * 12 + 3 * x] = 3;
            want[row * 12 + 3 * x + 1] = 2;
            want[row * 12 + 3 * x + 2] = 1;
        }
    }
    EXPECT_EQ(dst, want);
}

TEST(PixfmtConvert, RejectsBadInputWithoutWriting) {
    struct Case {
        const char* name;
        Visual visual;
        std::size_t dstSize;
        int srcWidth, width, height, y0, y1;
        const ErrorKind* want;  // nullptr: succeeds
    };
    Visual fourBits = rgb565(false);
    fourBits.BitsPerPixel = 4;
    // A 2 x 2 frame at 32 bits needs two rows of 8 bytes, so 16 is the smallest size that passes
    // and 15 fails. The first case breaks two rules at once and fixes which error wins.
    const Case cases[] = {
        {"4 bpp, destination also too small", fourBits, 0, 2, 2, 2, 0, 2, &ErrFormat},
        {"destination one byte short", bgrx(24), 15, 2, 2, 2, 0, 2, &ErrDestinationTooSmall},
        {"y0 negative", bgrx(24), 16, 2, 2, 2, -1, 1, &ErrDestinationTooSmall},
        {"y1 past height", bgrx(24), 16, 2, 2, 2, 0, 3, &ErrDestinationTooSmall},
        {"reversed rows", bgrx(24), 16, 2, 2, 2, 2, 1, &ErrDestinationTooSmall},
        {"negative width", bgrx(24), 16, 2, -2, 2, 0, 2, &ErrDestinationTooSmall},
        {"negative height", bgrx(24), 16, 2, 2, -2, 0, 0, &ErrDestinationTooSmall},
        {"empty source", bgrx(24), 16, 0, 2, 2, 0, 2, &ErrSourceTooSmall},
        {"empty row range", bgrx(24), 16, 2, 2, 2, 1, 1, nullptr},
        {"zero width", bgrx(24), 16, 2, 0, 2, 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image src = solid(c.srcWidth, 2, 9, 9, 9);
        Bytes dst(c.dstSize, untouched);
        const auto result = c.visual.Convert(dst, src.rgba, c.width, c.height, c.y0, c.y1);
        if (c.want == nullptr) {
            EXPECT_TRUE(result.has_value());
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_TRUE(result.error().Is(*c.want));
            EXPECT_EQ(result.error().Text(), c.want->text);
        }
        // Holds for the two successful cases as well, since an empty row range and a zero width
        // leave nothing to write.
        EXPECT_EQ(dst, Bytes(c.dstSize, untouched));
    }
    EXPECT_EQ(ErrFormat.text, "pixfmt: unsupported pixel format");
    EXPECT_EQ(ErrDestinationTooSmall.text, "pixfmt: destination too small");
}

// The rectangle needs 2 * 16 + 12 = 44 bytes and Pix holds 36. Only row 0 is requested, and it
// would fit, so this also pins that the whole rectangle is checked and not just the rows in use.
TEST(PixfmtConvert, RejectsAPixelArrayShorterThanItsRectangle) {
    Image src = numbered(3, 3);
    src.rgba.Stride = 16;  // rows 16 bytes apart: the last one ends 4 bytes past Pix
    Bytes dst(9, untouched);
    const auto result = redOnly().Convert(dst, src.rgba, 3, 3, 0, 1);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().Is(ErrSourceTooSmall));
    EXPECT_EQ(dst, Bytes(9, untouched));
}

// Straight from the definition of the Z-pixmap layout, one byte at a time,
// with checked indexing; the error kind for inputs that must be refused.
std::expected<Bytes, const ErrorKind*> referenceConvert(const Visual& v, Bytes dst, const RGBA& src, int width, int height, int y0,
                                      int y1) {
    // The parameter dst is a copy, so the caller's buffer keeps its bytes and can be given to
    // Convert afterwards.
    const int bpp = v.BitsPerPixel;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return std::unexpected(&ErrFormat);
    }
    const std::int64_t pad = v.ScanlinePad == 0 ? 32 : v.ScanlinePad;
    // Rounds up by adding pad - 1 before dividing, a different route from Visual::Stride. A
    // negative width is set to 0 here and refused just below.
    const std::int64_t stride = width < 0 ? 0 : (std::int64_t{width} * bpp + pad - 1) / pad * pad / 8;
    if (width < 0 || height < 0 || std::int64_t{height} * stride > static_cast<std::int64_t>(dst.size()) || y0 < 0 ||
        y1 > height || y1 < y0) {
        return std::unexpected(&ErrDestinationTooSmall);
    }
    const int sw = src.Rect.Max.X - src.Rect.Min.X;
    const int sh = src.Rect.Max.Y - src.Rect.Min.Y;
    // A source that is too small matters only if pixels are read, matching the early success in
    // Convert.
    const bool reads = width > 0 && y1 > y0;
    if (reads && (sw <= 0 || sh <= 0 || (sh - 1) * src.Stride + sw * 4 > static_cast<int>(src.Pix.size()))) {
        return std::unexpected(&ErrSourceTooSmall);
    }
    const int bytes = bpp / 8;
    for (int y = y0; y < y1; ++y) {
        const int sy = y * sh / height;
        for (int x = 0; x < width; ++x) {
            const int sx = x * sw / width;
            const std::size_t at = static_cast<std::size_t>(sy * src.Stride + sx * 4);
            // Pixel shares Channel and Opaque with the code under test, so a mistake in those
            // would not show as a difference here.
            const std::uint32_t pixel = v.Pixel(src.Pix[at], src.Pix[at + 1], src.Pix[at + 2]);
            for (int i = 0; i < bytes; ++i) {
                const int shift = v.MSBFirst ? 8 * (bytes - 1 - i) : 8 * i;
                dst.at(static_cast<std::size_t>(y * stride + bytes * x + i)) = static_cast<std::uint8_t>(pixel >> shift);
            }
        }
    }
    return dst;
}

TEST(PixfmtConvert, MatchesTheByteByByteDefinitionOnRandomInputs) {
    // A fixed seed makes mt19937 give the same number sequence on each run, so a failing iteration
    // can be repeated.
    std::mt19937 rng(20240611);
    auto below = [&rng](std::uint32_t n) { return static_cast<int>(rng() % n); };
    auto byte = [&rng] { return static_cast<std::uint8_t>(rng()); };
    // Listing 32 three times makes it more frequent; 0, 4 and 12 are sizes Convert must refuse.
    constexpr std::uint8_t bitsChoices[] = {8, 16, 24, 32, 32, 32, 0, 4, 12};
    constexpr std::uint8_t padChoices[] = {0, 8, 16, 32, 64, 3};
    int fastRuns = 0;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        SCOPED_TRACE(iteration);
        Visual v;
        // About one iteration in three uses the fast layout. Random masks would hardly ever match
        // it by chance.
        if (below(3) == 0) {
            v = bgrx(below(2) == 0 ? 24 : 32);
        } else {
            v.Depth = below(2) == 0 ? 32 : static_cast<std::uint8_t>(below(33));
            v.BitsPerPixel = bitsChoices[below(std::size(bitsChoices))];
            v.ScanlinePad = padChoices[below(std::size(padChoices))];
            v.MSBFirst = below(2) == 0;
            // Shifting by 0 to 31 bits varies the width of the masks, which may also overlap or
            // have gaps.
            v.Red = rng() >> below(32);
            v.Green = rng() >> below(32);
            v.Bl = rng() >> below(32);
        }
        fastRuns += v.Fast() ? 1 : 0;

        const int sw = below(40);
        const int sh = below(6);
        // Rows are tightly packed or have 4 or 8 spare bytes; in about one case of eight the
        // stride is then reduced by 4, so neighbouring rows can overlap.
        const int srcStride = sw * 4 + below(3) * 4 - (below(8) == 0 ? 4 : 0);
        // Roughly a quarter of the arrays lose 4 bytes, which makes some of them too short for
        // their rectangle. The maximum guards against a negative size when the stride is negative.
        Bytes pix(static_cast<std::size_t>(std::max(0, sh * srcStride - below(2) * 4 * below(2))));
        for (auto& b : pix) {
            b = byte();
        }
        const int minX = below(5);
        const RGBA src{pix, srcStride, {{minX, 7}, {minX + sw, 7 + sh}}};

        // Half the frames keep the source width, the fast path's unscaled case.
        const int width = below(2) == 0 ? sw : below(40) - (below(20) == 0 ? 45 : 0);
        // Normally 0 to 6, but about one in twenty is moved into the range -8 to -2.
        const int height = below(7) - (below(20) == 0 ? 8 : 0);
        // Starts run from -1 to 6 and ends from -1 to 7, so negative, reversed, empty and too long
        // ranges turn up beside valid ones.
        const int y0 = below(8) - 1;
        const int y1 = below(9) - 1;
        const std::int64_t fullSize = std::max<std::int64_t>(0, height) * std::max<std::int64_t>(0, v.Stride(width));
        // About one buffer in six is a byte short, just enough to be refused.
        Bytes dst(static_cast<std::size_t>(std::max<std::int64_t>(0, fullSize - (below(6) == 0 ? 1 : 0))));
        for (auto& b : dst) {
            b = byte();
        }

        // Runs before Convert overwrites dst, so both work from the same random bytes and the
        // later comparison covers padding and unselected rows too.
        const auto want = referenceConvert(v, dst, src, width, height, y0, y1);
        const auto result = v.Convert(dst, src, width, height, y0, y1);
        ASSERT_EQ(result.has_value(), want.has_value())
            << "bpp " << int{v.BitsPerPixel} << " width " << width << " height " << height << " rows " << y0 << ".."
            << y1 << " source " << sw << "x" << sh << " stride " << srcStride << " pix " << pix.size();
        if (want) {
            ASSERT_EQ(dst, *want);
        } else {
            // Comparing the kind also checks the order of the refusals when an input breaks
            // several rules.
            ASSERT_TRUE(result.error().Is(*want.error())) << result.error().Text();
        }
    }
    // Guards the test itself: with too few fast layouts the shuffle path would go largely
    // unchecked. About 1000 of the 3000 iterations are expected to be fast.
    EXPECT_GT(fastRuns, 500);
}

}  // namespace
}  // namespace korvax::native::pixfmt
