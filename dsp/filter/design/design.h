// Second-order all-pass design (Audio EQ Cookbook) into normalised biquad
// coefficients. Unusable input never fails loudly: it yields the identity, so
// a cascade passes the signal unchanged.
#pragma once

#include "dsp/filter/biquad/biquad.h"

namespace dsp::design {

// Used when the quality factor is not a positive finite number (1/sqrt 2).
inline constexpr double kDefaultQ = 0.7071067811865476;

struct AngularFrequency {
  double W0 = 0;  // radians per sample; 0 when !OK
  bool OK = false;
};

struct NormalizedCoefficients {
  biquad::Coefficients Coeffs;  // the identity when !OK
  bool OK = false;
};

// freq * 2pi / sampleRate, valid only for 0 < freq < sampleRate / 2 and a
// positive finite rate.
AngularFrequency normalizedW0(double freq, double sampleRate);

// Divides by a0; fails when a0 or any quotient is unusable.
NormalizedCoefficients normalizeBiquadOK(double b0, double b1, double b2, double a0, double a1,
                                         double a2);

// Unit magnitude everywhere; phase -180 degrees at freq, steeper for larger q.
biquad::Coefficients Allpass(double freq, double q, double sampleRate);

// Allpass for an angle that passed normalizedW0, given its cosine and sine,
// so a caller that needs them as well computes each only once.
biquad::Coefficients AllpassAt(double cosW0, double sinW0, double q);

}  // namespace dsp::design
