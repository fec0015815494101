/*
 * Holds what image sampling needs: a view of the pixels, a reader that walks over them with
 * clamped coordinates, the filter functions and the weight table made from them. A filter gives
 * its reach and its weights; ImageFilterLUT turns these into integers once and does not need the
 * filter afterwards. The view and the reader own no image bytes, so the image must outlive them.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "render/basics.h"

namespace render {
namespace engine {

// The engine's view of an image: pixel rows over bytes owned elsewhere.
struct Image {
  RenderingBuffer renBuf;
  std::span<std::uint8_t> Data;
  int width = 0;
  int height = 0;
};

}  // namespace engine

// Image source for the sample generators: fetches whole pixels with the
// column and row clamped to the image, so edge pixels repeat outward.
class imagePixelFormat {
 public:
  explicit imagePixelFormat(const engine::Image& img) : img_(&img) {}

  // Opens a block at x, y and remembers x as its left column. Every fetch writes to the same
  // four-byte buffer, so the returned pointer holds this pixel only until the next call. The
  // 64-bit coordinates let far-off positions clamp instead of wrapping.
  const std::uint8_t* Span(std::int64_t x, std::int64_t y) {
    x_ = x;
    x0_ = x;
    y_ = y;
    return fetch();
  }
  const std::uint8_t* NextX() {
    ++x_;
    return fetch();
  }
  // Goes back to the block's left column. A 2 by 2 block from −1, 0 is Span, NextX, NextY, NextX
  // and reads column 0 four times, twice in row 0 and twice in row 1.
  const std::uint8_t* NextY() {
    ++y_;
    x_ = x0_;
    return fetch();
  }
  int Width() const { return img_->width; }
  int Height() const { return img_->height; }

 private:
  const std::uint8_t* fetch() {
    const engine::Image& img = *img_;
    // Has to come before the clamps: with a width of 0 the upper bound would be −1, below the
    // lower one, which std::clamp does not allow.
    if (img.width <= 0 || img.height <= 0 || img.Data.empty()) {
      pixelBuf_ = {0, 0, 0, 0};
      return pixelBuf_.data();
    }
    const auto x = static_cast<std::size_t>(std::clamp<std::int64_t>(x_, 0, img.width - 1));
    const int y = static_cast<int>(std::clamp<std::int64_t>(y_, 0, img.height - 1));
    const std::span<const std::uint8_t> row = img.renBuf.Row(y);
    // A row too short for this pixel yields transparent black instead of a read past its end.
    if (row.size() < x * 4 + 4) {
      pixelBuf_ = {0, 0, 0, 0};
    } else {
      std::copy_n(row.data() + x * 4, 4, pixelBuf_.data());
    }
    return pixelBuf_.data();
  }

  const engine::Image* img_;
  std::int64_t x_ = 0;
  std::int64_t y_ = 0;
  std::int64_t x0_ = 0;
  std::array<std::uint8_t, 4> pixelBuf_{};
};

// Image filter kinds: a radius and a weight function for x ≥ 0.
class ImageFilterFunction {
 public:
  virtual ~ImageFilterFunction() = default;
  virtual double Radius() const = 0;
  // x is a distance in pixels and may pass a fractional Radius(), since the table is built up to
  // the next whole pixel: for a radius of 1.5, up to just below 2.
  virtual double CalcWeight(double x) const = 0;
};

struct BilinearFilter final : ImageFilterFunction {
  double Radius() const override { return 1; }
  double CalcWeight(double x) const override;
};
struct HanningFilter final : ImageFilterFunction {
  double Radius() const override { return 1; }
  double CalcWeight(double x) const override;
};
struct HermiteFilter final : ImageFilterFunction {
  double Radius() const override { return 1; }
  double CalcWeight(double x) const override;
};
struct QuadricFilter final : ImageFilterFunction {
  double Radius() const override { return 1.5; }
  double CalcWeight(double x) const override;
};
struct BicubicFilter final : ImageFilterFunction {
  double Radius() const override { return 2; }
  double CalcWeight(double x) const override;
};
struct CatromFilter final : ImageFilterFunction {
  double Radius() const override { return 2; }
  double CalcWeight(double x) const override;
};
struct Spline16Filter final : ImageFilterFunction {
  double Radius() const override { return 2; }
  double CalcWeight(double x) const override;
};
struct Spline36Filter final : ImageFilterFunction {
  double Radius() const override { return 3; }
  double CalcWeight(double x) const override;
};
struct BlackmanFilter final : ImageFilterFunction {
  double Radius() const override { return 4; }
  double CalcWeight(double x) const override;
};
struct HammingFilter final : ImageFilterFunction {
  double Radius() const override { return 1; }
  double CalcWeight(double x) const override;
};
class KaiserFilter final : public ImageFilterFunction {
 public:
  KaiserFilter();
  double Radius() const override { return 1; }
  double CalcWeight(double x) const override;

 private:
  // Must stay declared before i0a_, whose initialiser reads it; members are set up in declaration
  // order.
  double a_ = 6.33;
  double i0a_;  // 1 / I0(a)
};
struct GaussianFilter final : ImageFilterFunction {
  double Radius() const override { return 2; }
  double CalcWeight(double x) const override;
};
struct BesselFilter final : ImageFilterFunction {
  double Radius() const override { return 3.2383; }
  double CalcWeight(double x) const override;
};
class MitchellFilter final : public ImageFilterFunction {
 public:
  MitchellFilter(double b, double c);
  double Radius() const override { return 2; }
  double CalcWeight(double x) const override;

 private:
  // p serves distances below 1, where the cubic has no linear term, and q those from 1 to 2.
  double p0_, p2_, p3_, q0_, q1_, q2_, q3_;
};
// b = c = 0 stands for the usual 1/3, 1/3.
MitchellFilter NewMitchellFilter(double b, double c);
struct SincFilter final : ImageFilterFunction {
  double Radius() const override { return 4; }
  double CalcWeight(double x) const override;
};
struct LanczosFilter final : ImageFilterFunction {
  double Radius() const override { return 4; }
  double CalcWeight(double x) const override;
};

// Weight table of a filter: diameter × 256 signed weights, 16384 = 1.0.
// Entry i + 256·j is tap j of subpixel phase i.
class ImageFilterLUT {
 public:
  // Leaves room in 16 bits for weights from −2 to just under 2.
  static constexpr int kFilterShift = 14;
  static constexpr int kFilterScale = 1 << kFilterShift;

  ImageFilterLUT() = default;

  void Calculate(const ImageFilterFunction& filter, bool normalize);
  // Needs a table filled by Calculate; an empty one has no taps that could reach the sum.
  void Normalize();

  double Radius() const { return radius_; }
  int Diameter() const { return diameter_; }
  int Start() const { return start_; }
  // Cuts off entries left from an earlier, wider filter. The span holds until the next Calculate,
  // which may move the storage.
  std::span<const std::int16_t> WeightArray() const {
    return std::span<const std::int16_t>(weightArray_).first(static_cast<std::size_t>(diameter_) * 256);
  }

 private:
  void reallocLut(double radius);

  double radius_ = 0;
  int diameter_ = 0;
  int start_ = 0;
  std::vector<std::int16_t> weightArray_;  // grows, never shrinks
};

ImageFilterLUT NewImageFilterLUTWithFilter(const ImageFilterFunction& filter, bool normalize);

// Recalculates lut, normalised, for the filter of an image filter code: 2..16
// as listed with the filters above, the bilinear filter for any other code.
void CalculateForFilterCode(ImageFilterLUT& lut, int code);

}  // namespace render
