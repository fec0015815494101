/*
 * Produces the colours for a horizontal run of destination pixels by sampling a source image. Each
 * sampler calls Begin on the interpolator at the first pixel's centre, then reads Coordinates,
 * samples and calls Next once per pixel. They differ in how many source pixels they weigh: one,
 * two by two, or a square as wide as the filter's diameter. BilinearSpanDirect handles the
 * bilinear case on the image rows themselves.
 */
#include "render/span.h"

#include <algorithm>

#include "render/basics.h"

namespace render {

// The returned view lasts until the next call, which overwrites the same storage. When the
// capacity is too small, a new vector replaces the old one instead of growing it, so stale colours
// are not copied; len = 150 then reserves 300.
std::span<Color> SpanAllocator::Allocate(int len) {
  const auto n = static_cast<std::size_t>(std::max(len, 0));
  if (buffer_.capacity() < n) {
    std::vector<Color> bigger;
    bigger.reserve(2 * n);
    buffer_ = std::move(bigger);
  }
  buffer_.assign(n, Color{});
  return buffer_;
}

// Brings the remainder into 1..cnt_, lowering the quotient by one if needed, so that Next only
// ever has to correct upwards, for falling lines too. From 0 to 10 in 4 steps, lft_ = 2, rem_ = 2
// and mod_ starts at −2, which gives 0, 2, 5, 7, 10.
Dda2LineInterpolator::Dda2LineInterpolator(std::int64_t y1, std::int64_t y2, int count)
    : cnt_(std::max(count, 1)), lft_((y2 - y1) / cnt_), rem_((y2 - y1) % cnt_), mod_(rem_), y_(y1) {
  if (mod_ <= 0) {
    mod_ += cnt_;
    rem_ += cnt_;
    --lft_;
  }
  mod_ -= cnt_;
}

void SpanInterpolatorLinear::Begin(double x, double y, int len) {
  double tx = x;
  double ty = y;
  transformer_.Transform(tx, ty);
  const std::int64_t x1 = Upscale(tx);
  const std::int64_t y1 = Upscale(ty);
  // The end point is one past the last pixel, so len steps span the run and pixel k sits at step
  // k.
  tx = x + len;
  ty = y;
  transformer_.Transform(tx, ty);
  const std::int64_t x2 = Upscale(tx);
  const std::int64_t y2 = Upscale(ty);
  liX_ = Dda2LineInterpolator(x1, x2, len);
  liY_ = Dda2LineInterpolator(y1, y2, len);
}

void SpanImageFilterRGBANN::Generate(std::span<Color> colors, int x, int y) {
  if (colors.empty()) {
    return;
  }
  interpolator_->Begin(x + dxDbl, y + dyDbl, static_cast<int>(colors.size()));
  for (Color& c : colors) {
    const auto [xh, yh] = interpolator_->Coordinates();
    const std::uint8_t* p = source_->Span(xh >> kSubpixelShift, yh >> kSubpixelShift);
    c = Color{p[0], p[1], p[2], p[3]};
    interpolator_->Next();
  }
}

void SpanImageFilterRGBABilinear::Generate(std::span<Color> colors, int x, int y) {
  if (colors.empty()) {
    return;
  }
  interpolator_->Begin(x + dxDbl, y + dyDbl, static_cast<int>(colors.size()));
  for (Color& c : colors) {
    auto [xh, yh] = interpolator_->Coordinates();
    // Measures from pixel centres, so that fx and fy are distances from the centre of pixel (xl,
    // yl). Coordinate 960 (3.75 pixels) becomes 832: xl = 3 and fx = 64, a quarter of the way to
    // pixel 4.
    xh -= dxInt;
    yh -= dyInt;
    const std::int64_t xl = xh >> kSubpixelShift;
    const std::int64_t yl = yh >> kSubpixelShift;
    const auto fx = static_cast<std::uint32_t>(xh & kSubpixelMask);
    const auto fy = static_cast<std::uint32_t>(yh & kSubpixelMask);
    // Half of 65536, the sum of the four weights, so that the shift by 16 rounds to nearest.
    std::uint32_t acc[4] = {32768, 32768, 32768, 32768};
    const auto add = [&acc](const std::uint8_t* p, std::uint32_t w) {
      acc[0] += w * p[0];
      acc[1] += w * p[1];
      acc[2] += w * p[2];
      acc[3] += w * p[3];
    };
    // The weights follow the fetch order, so these four calls must keep their sequence: NextY has
    // to land on column xl of row yl + 1.
    add(source_->Span(xl, yl), (256 - fx) * (256 - fy));
    add(source_->NextX(), fx * (256 - fy));
    add(source_->NextY(), (256 - fx) * fy);
    add(source_->NextX(), fx * fy);
    const auto channel = [&acc](int i) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(acc[i] >> 16, 255)); };
    c = Color{channel(0), channel(1), channel(2), channel(3)};
    interpolator_->Next();
  }
}

void BilinearSpanDirect(const engine::Image& img, SpanInterpolatorLinear& interpolator, int x, int y,
                        int len, std::uint8_t* out) {
  if (len <= 0) {
    return;
  }
  // The same offsets, clamping and rounding as the bilinear generator.
  constexpr int kHalf = 128;
  const std::int64_t maxX = img.width - 1;
  const std::int64_t maxY = img.height - 1;
  interpolator.Begin(x + 0.5, y + 0.5, len);
  std::int64_t rowOf = 0;  // the yl the row pointers belong to
  const std::uint8_t* r0 = nullptr;
  const std::uint8_t* r1 = nullptr;
  for (int i = 0; i < len; ++i, out += 4) {
    auto [xh, yh] = interpolator.Coordinates();
    xh -= kHalf;
    yh -= kHalf;
    const std::int64_t xl = xh >> kSubpixelShift;
    const std::int64_t yl = yh >> kSubpixelShift;
    if (r0 == nullptr || yl != rowOf) {
      // Along an axis-aligned span the row stays the same.
      rowOf = yl;
      r0 = img.renBuf.Row(static_cast<int>(std::clamp<std::int64_t>(yl, 0, maxY))).data();
      r1 = img.renBuf.Row(static_cast<int>(std::clamp<std::int64_t>(yl + 1, 0, maxY))).data();
    }
    const auto fx = static_cast<std::uint32_t>(xh & kSubpixelMask);
    const auto fy = static_cast<std::uint32_t>(yh & kSubpixelMask);
    // Clamping both columns repeats the edge pixel: with a width of 10 and xl = 9, c0 and c1 are
    // both 36.
    const std::size_t c0 = static_cast<std::size_t>(std::clamp<std::int64_t>(xl, 0, maxX)) * 4;
    const std::size_t c1 = static_cast<std::size_t>(std::clamp<std::int64_t>(xl + 1, 0, maxX)) * 4;
    const std::uint32_t w00 = (256 - fx) * (256 - fy);
    const std::uint32_t w10 = fx * (256 - fy);
    const std::uint32_t w01 = (256 - fx) * fy;
    const std::uint32_t w11 = fx * fy;
    for (int c = 0; c < 4; ++c) {
      const std::uint32_t acc =
          32768 + w00 * r0[c0 + c] + w10 * r0[c1 + c] + w01 * r1[c0 + c] + w11 * r1[c1 + c];
      out[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(acc >> 16, 255));
    }
    interpolator.Next();
  }
}

void SpanImageFilterRGBA::Generate(std::span<Color> colors, int x, int y) {
  if (colors.empty()) {
    return;
  }
  const int diameter = filter_->Diameter();
  const int start = filter_->Start();
  const std::span<const std::int16_t> weights = filter_->WeightArray();
  constexpr int kShift = ImageFilterLUT::kFilterShift;
  constexpr int kHalf = ImageFilterLUT::kFilterScale / 2;

  interpolator_->Begin(x + dxDbl, y + dyDbl, static_cast<int>(colors.size()));
  for (Color& c : colors) {
    auto [xh, yh] = interpolator_->Coordinates();
    xh -= dxInt;
    yh -= dyInt;
    const std::int64_t xl = xh >> kSubpixelShift;
    const std::int64_t yl = yh >> kSubpixelShift;
    const auto fx = static_cast<std::size_t>(xh & kSubpixelMask);
    const auto fy = static_cast<std::size_t>(yh & kSubpixelMask);

    // Tap k (pixel xl + start + k) sits at distance k + start − fx/256 from
    // the sample point, which the table holds in tap diameter − 1 − k.
    std::int64_t acc[4] = {0, 0, 0, 0};
    const std::uint8_t* p = source_->Span(xl + start, yl + start);
    for (int row = 0; row < diameter; ++row) {
      if (row > 0) {
        p = source_->NextY();
      }
      std::int64_t rowAcc[4] = {0, 0, 0, 0};
      for (int col = 0; col < diameter; ++col) {
        if (col > 0) {
          p = source_->NextX();
        }
        const int wx = weights[fx + 256 * static_cast<std::size_t>(diameter - 1 - col)];
        for (int i = 0; i < 4; ++i) {
          rowAcc[i] += static_cast<std::int64_t>(wx) * p[i];
        }
      }
      const int wy = weights[fy + 256 * static_cast<std::size_t>(diameter - 1 - row)];
      for (int i = 0; i < 4; ++i) {
        // Each row sum is rounded back to pixel scale before its vertical weight is applied, so
        // acc carries the filter scale once and a single shift at the end removes it.
        acc[i] += wy * ((rowAcc[i] + kHalf) >> kShift);
      }
    }
    const auto channel = [&acc](int i, std::int64_t limit) {
      return static_cast<std::uint8_t>(std::clamp<std::int64_t>((acc[i] + kHalf) >> kShift, 0, limit));
    };
    // Alpha comes first because it is the limit for the colours: a red of 120 with an alpha of 100
    // is stored as 100.
    const std::uint8_t a = channel(3, 255);
    c = Color{channel(0, a), channel(1, a), channel(2, a), a};
    interpolator_->Next();
  }
}

}  // namespace render
