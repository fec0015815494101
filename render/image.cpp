/*
 * Turns resampling filters into integer weight tables. CalculateForFilterCode picks a filter for a
 * code and hands it to ImageFilterLUT::Calculate, which sizes the table, samples the filter's
 * weight function every 1/256 pixel and mirrors the values about the middle. Normalize then scales
 * the taps of each subpixel phase towards a sum of 16384. The weight functions take distances from
 * 0 upward; several have no cut-off and rely on Calculate stopping short of the radius rounded up
 * to a whole pixel.
 */
#include "render/image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace render {

namespace {

constexpr double kPi = std::numbers::pi;

// Divides 0 by 0 at x = 0, so the callers answer that case themselves.
double sinc(double x) { return std::sin(kPi * x) / (kPi * x); }

// Modified Bessel function of order 0 by its power series.
double besselI0(double v, double epsilon) {
  // t is the next term, each made from the last by y/(k + 1)². The terms for v = 2 are 1, 1, 1/4,
  // 1/36 and so on, about 2.28 in all.
  double sum = 1;
  const double y = v * v / 4;
  double t = y;
  for (int k = 1; t > epsilon; ++k) {
    sum += t;
    t = t * y / static_cast<double>((k + 1) * (k + 1));
  }
  return sum;
}

}  // namespace

double BilinearFilter::CalcWeight(double x) const { return 1.0 - x; }

double HanningFilter::CalcWeight(double x) const { return 0.5 + 0.5 * std::cos(kPi * x); }

double HermiteFilter::CalcWeight(double x) const { return (2.0 * x - 3.0) * x * x + 1.0; }

double QuadricFilter::CalcWeight(double x) const {
  if (x < 0.5) {
    return 0.75 - x * x;
  }
  if (x < 1.5) {
    const double t = x - 1.5;
    return 0.5 * t * t;
  }
  return 0;
}

// Cubes that start at zero are added up so the pieces join smoothly. Distance 0 gives 2/3 and
// distance 1 gives 1/6, so a sample on a pixel centre still mixes in its neighbours.
double BicubicFilter::CalcWeight(double x) const {
  const auto p = [](double t) { return t > 0 ? t * t * t : 0.0; };
  return (1.0 / 6.0) * (p(x + 2) - 4 * p(x + 1) + 6 * p(x) - 4 * p(x - 1));
}

// Zero at distance 1 and negative between 1 and 2, −0.0625 at 1.5, which is where overshoot at
// hard edges comes from.
double CatromFilter::CalcWeight(double x) const {
  if (x < 1) {
    return 0.5 * (2.0 + x * x * (3.0 * x - 5.0));
  }
  if (x < 2) {
    return 0.5 * (4.0 + x * (x * (5.0 - x) - 8.0));
  }
  return 0;
}

double Spline16Filter::CalcWeight(double x) const {
  if (x < 1) {
    return ((x - 1.8) * x - 0.2) * x + 1.0;
  }
  const double t = x - 1;
  return ((-1.0 / 3.0 * t + 0.8) * t - 7.0 / 15.0) * t;
}

double Spline36Filter::CalcWeight(double x) const {
  if (x < 1) {
    return ((13.0 / 11.0 * x - 453.0 / 209.0) * x - 3.0 / 209.0) * x + 1.0;
  }
  if (x < 2) {
    const double t = x - 1;
    return ((-6.0 / 11.0 * t + 270.0 / 209.0) * t - 156.0 / 209.0) * t;
  }
  const double t = x - 2;
  return ((1.0 / 11.0 * t - 45.0 / 209.0) * t + 26.0 / 209.0) * t;
}

double BlackmanFilter::CalcWeight(double x) const {
  if (x == 0) {
    return 1;
  }
  if (x > Radius()) {
    return 0;
  }
  const double xr = kPi * x / Radius();
  return sinc(x) * (0.42 + 0.5 * std::cos(xr) + 0.08 * std::cos(2 * xr));
}

double HammingFilter::CalcWeight(double x) const { return 0.54 + 0.46 * std::cos(kPi * x); }

KaiserFilter::KaiserFilter() : i0a_(1.0 / besselI0(a_, 1e-12)) {}

double KaiserFilter::CalcWeight(double x) const {
  // The root needs x ≤ 1, which holds because a radius of 1 makes Calculate stop at 255/256.
  return besselI0(a_ * std::sqrt(1.0 - x * x), 1e-12) * i0a_;
}

double GaussianFilter::CalcWeight(double x) const { return std::sqrt(2.0 / kPi) * std::exp(-2.0 * x * x); }

double BesselFilter::CalcWeight(double x) const {
  // The limit at 0: J1(πx) approaches πx/2, and dividing by 2x leaves π/4.
  if (x == 0) {
    return kPi / 4.0;
  }
  return std::cyl_bessel_j(1.0, kPi * x) / (2.0 * x);
}

MitchellFilter::MitchellFilter(double b, double c)
    : p0_((6.0 - 2.0 * b) / 6.0),
      p2_((-18.0 + 12.0 * b + 6.0 * c) / 6.0),
      p3_((12.0 - 9.0 * b - 6.0 * c) / 6.0),
      q0_((8.0 * b + 24.0 * c) / 6.0),
      q1_((-12.0 * b - 48.0 * c) / 6.0),
      q2_((6.0 * b + 30.0 * c) / 6.0),
      q3_((-b - 6.0 * c) / 6.0) {}

double MitchellFilter::CalcWeight(double x) const {
  if (x < 1) {
    return (p3_ * x + p2_) * x * x + p0_;
  }
  if (x < 2) {
    return ((q3_ * x + q2_) * x + q1_) * x + q0_;
  }
  return 0;
}

MitchellFilter NewMitchellFilter(double b, double c) {
  if (b == 0 && c == 0) {
    return MitchellFilter(1.0 / 3.0, 1.0 / 3.0);
  }
  return MitchellFilter(b, c);
}

double SincFilter::CalcWeight(double x) const { return x == 0 ? 1.0 : sinc(x); }

double LanczosFilter::CalcWeight(double x) const {
  if (x == 0) {
    return 1;
  }
  if (x > Radius()) {
    return 0;
  }
  return sinc(x) * sinc(x / Radius());
}

namespace {

std::int16_t roundWeight(double v) { return static_cast<std::int16_t>(std::round(v)); }

}  // namespace

void ImageFilterLUT::reallocLut(double radius) {
  radius_ = radius;
  // Radius 1.5 gives half 2, diameter 4 and start −1, so the taps cover pixels −1 to 2.
  const int half = static_cast<int>(std::ceil(radius));
  diameter_ = 2 * half;
  start_ = 1 - half;
  const auto size = static_cast<std::size_t>(diameter_) * 256;
  if (weightArray_.size() < size) {
    weightArray_.resize(size);
  }
}

void ImageFilterLUT::Calculate(const ImageFilterFunction& filter, bool normalize) {
  reallocLut(filter.Radius());
  const int pivot = diameter_ * 128;
  for (int i = 0; i < pivot; ++i) {
    const double x = static_cast<double>(i) / 256.0;
    const std::int16_t w = roundWeight(kFilterScale * filter.CalcWeight(x));
    weightArray_[static_cast<std::size_t>(pivot + i)] = w;
    weightArray_[static_cast<std::size_t>(pivot - i)] = w;
  }
  // The loop fills entries 1 to the end, mirrored about the pivot. Entry 0 has no partner there,
  // so it takes the value of the last entry, its nearest in distance.
  weightArray_[0] = weightArray_[static_cast<std::size_t>(diameter_ * 256 - 1)];
  if (normalize) {
    Normalize();
  }
}

void ImageFilterLUT::Normalize() {
  int flip = 1;
  const auto at = [this](int phase, int tap) -> std::int16_t& {
    return weightArray_[static_cast<std::size_t>(phase + 256 * tap)];
  };
  for (int i = 0; i < 256; ++i) {
    for (;;) {
      int sum = 0;
      for (int j = 0; j < diameter_; ++j) {
        sum += at(i, j);
      }
      if (sum == kFilterScale) {
        break;
      }
      // For the bilinear table, phase 0 starts as 64 and 16384, sum 16448. Scaled by 0.9961 and
      // rounded they are 64 and 16320, which meet 16384 exactly.
      const double k = static_cast<double>(kFilterScale) / static_cast<double>(sum);
      sum = 0;
      for (int j = 0; j < diameter_; ++j) {
        at(i, j) = roundWeight(at(i, j) * k);
        sum += at(i, j);
      }
      // Rounding can leave a few units over or short. They are handed out one at a time from the
      // centre tap outward, with flip switching sides and carrying on into the next phase; the
      // outer loop then sums again.
      int excess = sum - kFilterScale;
      const int step = excess > 0 ? -1 : 1;
      for (int j = 0; j < diameter_ && excess != 0; ++j) {
        const int index = flip != 0 ? diameter_ / 2 - j / 2 : diameter_ / 2 + j / 2;
        std::int16_t& w = at(i, index);
        if (w < kFilterScale) {
          w = static_cast<std::int16_t>(w + step);
          excess += step;
        }
        flip ^= 1;
      }
    }
  }
  // Phases were adjusted one by one, so mirrored entries may differ; copying the lower half over
  // the upper makes the table symmetric again.
  const int pivot = diameter_ * 128;
  for (int i = 0; i < pivot; ++i) {
    weightArray_[static_cast<std::size_t>(pivot + i)] = weightArray_[static_cast<std::size_t>(pivot - i)];
  }
  weightArray_[0] = weightArray_[static_cast<std::size_t>(diameter_ * 256 - 1)];
}

ImageFilterLUT NewImageFilterLUTWithFilter(const ImageFilterFunction& filter, bool normalize) {
  ImageFilterLUT lut;
  lut.Calculate(filter, normalize);
  return lut;
}

void CalculateForFilterCode(ImageFilterLUT& lut, int code) {
  switch (code) {
    case 2: lut.Calculate(HanningFilter{}, true); break;
    case 3: lut.Calculate(HermiteFilter{}, true); break;
    case 4: lut.Calculate(QuadricFilter{}, true); break;
    case 5: lut.Calculate(BicubicFilter{}, true); break;
    case 6: lut.Calculate(CatromFilter{}, true); break;
    case 7: lut.Calculate(Spline16Filter{}, true); break;
    case 8: lut.Calculate(Spline36Filter{}, true); break;
    case 9: lut.Calculate(BlackmanFilter{}, true); break;
    case 10: lut.Calculate(HammingFilter{}, true); break;
    case 11: lut.Calculate(KaiserFilter{}, true); break;
    case 12: lut.Calculate(GaussianFilter{}, true); break;
    case 13: lut.Calculate(BesselFilter{}, true); break;
    case 14: lut.Calculate(NewMitchellFilter(0, 0), true); break;
    case 15: lut.Calculate(SincFilter{}, true); break;
    case 16: lut.Calculate(LanczosFilter{}, true); break;
    // Codes 0 and 1 land here as well.
    default: lut.Calculate(BilinearFilter{}, true); break;
  }
}

}  // namespace render
