#pragma once

#include <array>

namespace render {

// Affine matrix: x' = SX·x + SHX·y + TX, y' = SHY·x + SY·y + TY. The order of
// every floating-point operation below is fixed, because image sampling
// depends on the rounded results.
struct TransAffine {
  double SX = 1;
  double SHY = 0;
  double SHX = 0;
  double SY = 1;
  double TX = 0;
  double TY = 0;

  // Maps the parallelogram src (three corners x0,y0,x1,y1,x2,y2) onto dst.
  TransAffine& ParlToParl(const std::array<double, 6>& src, const std::array<double, 6>& dst);
  // This transform, then m.
  TransAffine& Multiply(const TransAffine& m);
  TransAffine& Invert();
  void Transform(double& x, double& y) const;
};

TransAffine NewTransAffineParlToParl(const std::array<double, 6>& src, const std::array<double, 6>& dst);

}  // namespace render
