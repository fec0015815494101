#include "dsp/filter/design/design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace dsp::design {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void ExpectIdentity(const biquad::Coefficients& c) {
  EXPECT_EQ(c.B0, 1.0);
  EXPECT_EQ(c.B1, 0.0);
  EXPECT_EQ(c.B2, 0.0);
  EXPECT_EQ(c.A1, 0.0);
  EXPECT_EQ(c.A2, 0.0);
}

void ExpectSame(const biquad::Coefficients& a, const biquad::Coefficients& b) {
  EXPECT_EQ(a.B0, b.B0);
  EXPECT_EQ(a.B1, b.B1);
  EXPECT_EQ(a.B2, b.B2);
  EXPECT_EQ(a.A1, b.A1);
  EXPECT_EQ(a.A2, b.A2);
}

// H(e^{jw}) evaluated from the coefficients, independent of the section code.
std::complex<double> Response(const biquad::Coefficients& c, double freq, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * freq / rate);
  return (c.B0 + c.B1 * z1 + c.B2 * z1 * z1) / (1.0 + c.A1 * z1 + c.A2 * z1 * z1);
}

double PhaseDegrees(const biquad::Coefficients& c, double freq, double rate) {
  return std::arg(Response(c, freq, rate)) * 180 / std::numbers::pi;
}

TEST(AllpassTest, ButterworthQAt1kHzIsAllPassWithUnitEnergy) {
  const biquad::Coefficients c = Allpass(1000, kDefaultQ, 48000);
  EXPECT_EQ(c.B2, 1.0);
  EXPECT_EQ(c.B0, c.A2);
  EXPECT_EQ(c.B1, c.A1);
  EXPECT_NE(c.B1, 0.0);

  biquad::Section s{c};
  double energy = 0;
  for (int n = 0; n < 20000; ++n) {
    const double y = s.ProcessSample(n == 0 ? 1.0 : 0.0);
    energy += y * y;
  }
  EXPECT_NEAR(energy, 1.0, 1e-12);
}

TEST(AllpassTest, UnitMagnitudeEverywhereAndMinus180DegreesAtCentre) {
  struct Case {
    double freq, q, rate;
  };
  for (const Case& k : {Case{1000, kDefaultQ, 48000}, Case{50, 5, 44100}, Case{15000, 0.3, 32000},
                        Case{20000, 12, 96000}}) {
    SCOPED_TRACE(k.freq);
    const biquad::Coefficients c = Allpass(k.freq, k.q, k.rate);
    // Low centre frequencies leave the evaluation itself ill-conditioned,
    // hence the loose bounds.
    for (double f : {10.0, k.freq * 0.5, k.freq, k.freq * 1.3, k.rate * 0.49}) {
      EXPECT_NEAR(std::abs(Response(c, f, k.rate)), 1.0, 1e-9) << f;
    }
    EXPECT_NEAR(std::abs(PhaseDegrees(c, k.freq, k.rate)), 180.0, 1e-6);
    // Below the centre the phase has fallen less than 180 degrees.
    EXPECT_LT(PhaseDegrees(c, k.freq * 0.8, k.rate), 0.0);
  }
}

TEST(AllpassTest, LargerQTurnsThePhaseMoreSteeply) {
  // Just above the centre the phase is past -180 (printed as positive by arg);
  // a steeper filter has moved further towards -360, i.e. a smaller value.
  const double wide = PhaseDegrees(Allpass(1000, 0.5, 48000), 1050, 48000);
  const double narrow = PhaseDegrees(Allpass(1000, 10, 48000), 1050, 48000);
  EXPECT_GT(wide, 0.0);
  EXPECT_GT(narrow, 0.0);
  EXPECT_LT(narrow, wide);
}

TEST(AllpassTest, UnusableFrequencyOrRateGivesIdentity) {
  struct Case {
    double freq, rate;
  };
  const Case cases[] = {
      {24000, 48000},  // exactly half the rate
      {30000, 48000},  {0, 48000},    {-5, 48000},   {kNaN, 48000}, {kInf, 48000},
      {-kInf, 48000},  {1000, 0},     {1000, -48000}, {1000, kNaN},  {1000, kInf},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.freq << " Hz at " << k.rate);
    ExpectIdentity(Allpass(k.freq, kDefaultQ, k.rate));
    const AngularFrequency w = normalizedW0(k.freq, k.rate);
    EXPECT_FALSE(w.OK);
    EXPECT_EQ(w.W0, 0.0);
  }
  // Just below half the rate is still a valid design.
  EXPECT_TRUE(normalizedW0(23999.99, 48000).OK);
  EXPECT_NE(Allpass(23999.99, kDefaultQ, 48000).B1, 0.0);
}

TEST(AllpassTest, UnusableQFallsBackToButterworthQ) {
  const biquad::Coefficients reference = Allpass(1000, kDefaultQ, 48000);
  for (double q : {0.0, -1.0, kInf, -kInf, kNaN}) {
    SCOPED_TRACE(q);
    ExpectSame(Allpass(1000, q, 48000), reference);
  }
}

TEST(AllpassTest, HugeQStillDesigns) {
  const biquad::Coefficients c = Allpass(1000, 1e300, 48000);
  EXPECT_EQ(c.B0, c.A2);
  EXPECT_NEAR(c.B0, 1.0, 1e-15);
  EXPECT_EQ(c.B2, 1.0);
  EXPECT_NEAR(c.B1, -2 * std::cos(2 * std::numbers::pi * 1000 / 48000), 1e-15);
}

// AllpassAt takes the normalisation's repeated quotients once (b2 / a0 as
// 1); each coefficient must still be the general normalisation's, out to
// the q whose alpha overflows.
TEST(AllpassTest, AllpassAtGivesTheNormalisedCookbookTermsBitForBit) {
  struct Case {
    double w, q;
  };
  for (const Case& k : {Case{0.3, 0.8}, Case{1e-6, kDefaultQ}, Case{3.14159, 0.05}, Case{1.0, 1e300},
                        Case{1.0, 1e-300}, Case{2.0, 1e-308}, Case{1.0, 1e-320}}) {
    SCOPED_TRACE(testing::Message() << "w " << k.w << ", q " << k.q);
    const double c = std::cos(k.w), s = std::sin(k.w), alpha = s / (2 * k.q);
    const NormalizedCoefficients want =
        normalizeBiquadOK(1 - alpha, -2 * c, 1 + alpha, 1 + alpha, -2 * c, 1 - alpha);
    ExpectSame(AllpassAt(c, s, k.q), want.Coeffs);
  }
}

TEST(NormalizedW0Test, ConvertsHertzToRadiansPerSample) {
  const AngularFrequency w = normalizedW0(12000, 48000);
  EXPECT_TRUE(w.OK);
  EXPECT_NEAR(w.W0, std::numbers::pi / 2, 1e-15);
}

TEST(NormalizeBiquadTest, DividesByA0) {
  const NormalizedCoefficients n = normalizeBiquadOK(2, 4, 6, 2, 8, -10);
  EXPECT_TRUE(n.OK);
  ExpectSame(n.Coeffs, biquad::Coefficients{1, 2, 3, 4, -5});
}

TEST(NormalizeBiquadTest, UnusableA0OrQuotientGivesIdentity) {
  struct Case {
    double b0, a0;
  };
  for (const Case& k : {Case{1, 0}, Case{1, -0.0}, Case{1, kNaN}, Case{1, kInf}, Case{1e308, 1e-10},
                        Case{kNaN, 1}}) {
    SCOPED_TRACE(testing::Message() << k.b0 << " / " << k.a0);
    const NormalizedCoefficients n = normalizeBiquadOK(k.b0, 0.5, 0.5, k.a0, 0.5, 0.5);
    EXPECT_FALSE(n.OK);
    ExpectIdentity(n.Coeffs);
  }
}

}  // namespace
}  // namespace dsp::design
