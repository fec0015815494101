// Second-order IIR section in transposed direct form II, 64-bit throughout.
#pragma once

namespace dsp::biquad {

// H(z) = (B0 + B1 z^-1 + B2 z^-2) / (1 + A1 z^-1 + A2 z^-2); the leading
// denominator coefficient is divided out.
struct Coefficients {
  double B0 = 0;
  double B1 = 0;
  double B2 = 0;
  double A1 = 0;
  double A2 = 0;
};

// Output equals input.
inline constexpr Coefficients kIdentity{1, 0, 0, 0, 0};

// A plain value embedded in its owner. Zero-initialised it outputs silence
// until coefficients are assigned.
struct Section {
  Coefficients Coeffs;
  double d0 = 0;
  double d1 = 0;

  // The grouping of operations is fixed: results are defined to the bit.
  double ProcessSample(double x) {
    const double y = Coeffs.B0 * x + d0;
    d0 = (Coeffs.B1 * x - Coeffs.A1 * y) + d1;
    d1 = Coeffs.B2 * x - Coeffs.A2 * y;
    return y;
  }

  // Back to silence; the coefficients stay.
  void Reset();
};

}  // namespace dsp::biquad
