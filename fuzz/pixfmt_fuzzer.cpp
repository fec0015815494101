// Pixel conversion with any visual, frame size, row range and source image.
// Convert checks its arguments itself (there is no host path in front of
// it), so everything is arbitrary, biased towards sizes that fit. Promises
// checked besides memory safety: on error nothing is written; on success
// only rows [y0, y1) change, and within them not the scanline padding.
//
// Input: visual, frame, row range and source header, then the source pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fail.h"
#include "fuzz/input.h"
#include "korvax/ui/native/internal/pixfmt/pixfmt.h"

namespace pixfmt = korvax::native::pixfmt;

namespace {

constexpr std::uint8_t kUntouched = 0xA5;

// Mostly small (negative included), sometimes any value.
int dimension(fuzz::Input& in) { return in.Below(8) == 0 ? in.Take<int32_t>() : in.Take<int8_t>() % 80; }

int clampedSum(int a, int b) {
    return static_cast<int>(std::clamp(std::int64_t{a} + b, std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX}));
}

std::uint32_t mask(fuzz::Input& in) {
    static constexpr std::uint32_t kMasks[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xF800, 0x07E0, 0x001F,
                                               0x7C00,   0x03E0,   0xE0,     0x1C,   0x03,   0};
    const std::uint32_t pick = in.Below(16);
    return pick < std::size(kMasks) ? kMasks[pick] : in.Take<std::uint32_t>();
}

pixfmt::Visual visual(fuzz::Input& in) {
    static constexpr std::uint8_t kBits[] = {32, 24, 16, 8};
    pixfmt::Visual v;
    v.Depth = in.Take<std::uint8_t>();
    v.BitsPerPixel = in.Below(8) == 0 ? in.Take<std::uint8_t>() : kBits[in.Below(4)];
    v.ScanlinePad = in.Below(4) == 0 ? in.Take<std::uint8_t>() : static_cast<std::uint8_t>(8 << in.Below(3));
    v.MSBFirst = in.Flag();
    v.Red = mask(in);
    v.Green = mask(in);
    v.Bl = mask(in);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const pixfmt::Visual v = visual(in);
    const int width = dimension(in);
    const int height = dimension(in);
    const int y0 = in.Below(4) == 0 ? in.Take<int32_t>() : in.Take<uint8_t>() % 80;
    const int y1 = in.Below(4) == 0 ? in.Take<int32_t>() : clampedSum(y0, in.Take<uint8_t>() % 80);
    const std::size_t dstSize = in.Take<std::uint16_t>();

    pixfmt::RGBA src;
    src.Rect.Min = {dimension(in), dimension(in)};
    src.Rect.Max = {clampedSum(src.Rect.Min.X, dimension(in)), clampedSum(src.Rect.Min.Y, dimension(in))};
    src.Stride = in.Below(4) == 0 ? in.Take<int32_t>()
                                  : clampedSum(static_cast<int>(std::clamp(
                                                   (std::int64_t{src.Rect.Max.X} - src.Rect.Min.X) * 4,
                                                   std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX})),
                                               static_cast<int>(in.Below(8)));
    const auto pixels = in.Rest();
    const std::vector<std::uint8_t> pix(pixels.begin(), pixels.end());  // exact size, for ASan
    src.Pix = pix;

    std::vector<std::uint8_t> dst(dstSize, kUntouched);
    const auto result = v.Convert(dst, src, width, height, y0, y1);
    if (!result) {
        if (std::ranges::any_of(dst, [](std::uint8_t b) { return b != kUntouched; }))
            fuzz::Fail("Convert wrote to the destination and failed");
        return 0;
    }
    const std::int64_t stride = v.Stride(width);
    const std::int64_t used = (std::int64_t{width} * v.BitsPerPixel + 7) / 8;
    for (std::size_t i = 0; i < dst.size(); ++i) {
        if (dst[i] == kUntouched || stride <= 0) continue;
        const std::int64_t row = static_cast<std::int64_t>(i) / stride;
        const std::int64_t column = static_cast<std::int64_t>(i) % stride;
        if (row < y0 || row >= y1) fuzz::Fail("Convert wrote outside rows [y0, y1)");
        if (column >= used) fuzz::Fail("Convert wrote into the scanline padding");
    }
    return 0;
}
