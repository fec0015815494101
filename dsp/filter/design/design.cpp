#include "dsp/filter/design/design.h"

#include <cmath>
#include <initializer_list>

namespace dsp::design {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

AngularFrequency normalizedW0(double freq, double sampleRate) {
  // Written so that NaN fails every comparison into the invalid branch.
  const bool rateOK = sampleRate > 0 && std::isfinite(sampleRate);
  const bool freqOK = std::isfinite(freq) && freq > 0 && freq < 0.5 * sampleRate;
  if (!rateOK || !freqOK) {
    return {};
  }
  return {freq * kTwoPi / sampleRate, true};
}

NormalizedCoefficients normalizeBiquadOK(double b0, double b1, double b2, double a0, double a1,
                                         double a2) {
  if (a0 == 0 || !std::isfinite(a0)) {
    return {biquad::kIdentity, false};
  }
  const biquad::Coefficients c{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
  for (double v : {c.B0, c.B1, c.B2, c.A1, c.A2}) {
    if (!std::isfinite(v)) {
      return {biquad::kIdentity, false};
    }
  }
  return {c, true};
}

biquad::Coefficients Allpass(double freq, double q, double sampleRate) {
  const AngularFrequency w = normalizedW0(freq, sampleRate);
  if (!w.OK) {
    return biquad::kIdentity;
  }
  return AllpassAt(std::cos(w.W0), std::sin(w.W0), q);
}

biquad::Coefficients AllpassAt(double cosW0, double sinW0, double q) {
  if (!(q > 0) || std::isinf(q)) {
    q = kDefaultQ;
  }
  const double alpha = sinW0 / (2 * q);
  // normalizeBiquadOK(1 − α, −2 cos w0, 1 + α, 1 + α, −2 cos w0, 1 − α)
  // with its repeated quotients taken once: b2 / a0 = a0 / a0 is exactly 1
  // for any usable a0, and b1, b0 are a1, a2.
  const double a0 = 1 + alpha;
  if (a0 == 0 || !std::isfinite(a0)) {
    return biquad::kIdentity;
  }
  const double b0 = (1 - alpha) / a0;
  const double b1 = -2 * cosW0 / a0;
  if (!std::isfinite(b0) || !std::isfinite(b1)) {
    return biquad::kIdentity;
  }
  return {b0, b1, 1, b1, b0};
}

}  // namespace dsp::design
