#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "render/color.h"
#include "render/image.h"
#include "render/transform.h"

namespace render {

// One colour buffer reused for every span; it grows and never shrinks.
class SpanAllocator {
 public:
  explicit SpanAllocator(std::size_t capacity) { buffer_.reserve(capacity); }

  // len colours, all (0, 0, 0, 0).
  std::span<Color> Allocate(int len);

 private:
  std::vector<Color> buffer_;
};

// Steps an integer from y1 to y2 in count equal steps, spreading the error
// exactly; after count steps the value is y2.
class Dda2LineInterpolator {
 public:
  Dda2LineInterpolator() = default;
  Dda2LineInterpolator(std::int64_t y1, std::int64_t y2, int count);

  void Next() {
    mod_ += rem_;
    y_ += lft_;
    if (mod_ > 0) {
      mod_ -= cnt_;
      ++y_;
    }
  }
  std::int64_t Y() const { return y_; }

 private:
  std::int64_t cnt_ = 1;
  std::int64_t lft_ = 0;
  std::int64_t rem_ = 0;
  std::int64_t mod_ = 0;
  std::int64_t y_ = 0;
};

// Maps destination pixels to source coordinates in 1/256 pixel: the matrix is
// evaluated at both ends of a span and the points between are interpolated.
class SpanInterpolatorLinear {
 public:
  explicit SpanInterpolatorLinear(const TransAffine& transformer) : transformer_(transformer) {}

  void Begin(double x, double y, int len);
  std::pair<std::int64_t, std::int64_t> Coordinates() const { return {liX_.Y(), liY_.Y()}; }
  void Next() {
    liX_.Next();
    liY_.Next();
  }

 private:
  TransAffine transformer_;
  Dda2LineInterpolator liX_;
  Dda2LineInterpolator liY_;
};

// Common state of the sample generators: the source, the interpolator, the
// weight table if any, and the half-pixel offsets.
class SpanImageFilter {
 public:
  SpanImageFilter(imagePixelFormat& source, SpanInterpolatorLinear& interpolator, const ImageFilterLUT* filter)
      : source_(&source), interpolator_(&interpolator), filter_(filter) {}

 protected:
  static constexpr double dxDbl = 0.5;
  static constexpr double dyDbl = 0.5;
  static constexpr int dxInt = 128;
  static constexpr int dyInt = 128;

  imagePixelFormat* source_;
  SpanInterpolatorLinear* interpolator_;
  const ImageFilterLUT* filter_;
};

// The pixel under each sample point (image filter 0).
class SpanImageFilterRGBANN : public SpanImageFilter {
 public:
  SpanImageFilterRGBANN(imagePixelFormat& source, SpanInterpolatorLinear& interpolator)
      : SpanImageFilter(source, interpolator, nullptr) {}
  void Generate(std::span<Color> colors, int x, int y);
};

// Two-by-two bilinear interpolation with 8-bit subpixel weights.
class SpanImageFilterRGBABilinear : public SpanImageFilter {
 public:
  SpanImageFilterRGBABilinear(imagePixelFormat& source, SpanInterpolatorLinear& interpolator)
      : SpanImageFilter(source, interpolator, nullptr) {}
  void Generate(std::span<Color> colors, int x, int y);
};

// The bytes SpanImageFilterRGBABilinear gives for one span of len pixels
// starting at destination pixel (x, y), written straight to out (4 × len
// bytes), without the per-pixel fetch through imagePixelFormat. Only for an
// image with pixels and every row at least width × 4 bytes long.
void BilinearSpanDirect(const engine::Image& img, SpanInterpolatorLinear& interpolator, int x, int y,
                        int len, std::uint8_t* out);

// Separable convolution with a weight table of any diameter; the result is
// clamped to 0..255 and colours to at most alpha, since filters with negative
// lobes can overshoot.
class SpanImageFilterRGBA : public SpanImageFilter {
 public:
  SpanImageFilterRGBA(imagePixelFormat& source, SpanInterpolatorLinear& interpolator, const ImageFilterLUT& filter)
      : SpanImageFilter(source, interpolator, &filter) {}
  void Generate(std::span<Color> colors, int x, int y);
};

// Wraps a sample generator for the scanline renderer and scales the samples
// by the blend colour's alpha when it is below 255.
template <class SampleGenerator>
class imageSpanGenerator {
 public:
  imageSpanGenerator(SampleGenerator& sample, Color blendColor) : sample_(&sample), blendColor_(blendColor) {}

  void Prepare() {}  // the samplers need no preparation

  void Generate(std::span<Color> colors, int x, int y, int length) {
    if (length <= 0 || colors.empty()) {
      return;
    }
    colors = colors.first(std::min(static_cast<std::size_t>(length), colors.size()));
    sample_->Generate(colors, x, y);
    if (blendColor_.A < 255) {
      const unsigned a = blendColor_.A;
      const auto scale = [a](std::uint8_t& v) {
        const unsigned t = a * v;
        v = static_cast<std::uint8_t>((t + ((t + 128) >> 8) + 128) >> 8);
      };
      for (Color& c : colors) {
        scale(c.R);
        scale(c.G);
        scale(c.B);
        scale(c.A);
      }
    }
  }

 private:
  SampleGenerator* sample_;
  Color blendColor_;
};

}  // namespace render
