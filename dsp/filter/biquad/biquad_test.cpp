#include "dsp/filter/biquad/biquad.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace dsp::biquad {
namespace {

// A stable, asymmetric response so that any mixed-up coefficient shows.
constexpr Coefficients kLowpassLike{0.2, 0.3, 0.1, -0.9, 0.4};

std::vector<double> Noise(size_t n) {
  std::vector<double> v(n);
  uint32_t s = 12345;
  for (double& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<double>(s >> 8) / (1 << 24) * 2 - 1;
  }
  return v;
}

TEST(SectionTest, IdentityPassesEveryValueUnchangedAndKeepsStateZero) {
  Section s{kIdentity};
  const double values[] = {0.0, -0.0, 1.0, -0.75, 1e-310, 3e300, -123456.789};
  for (double x : values) {
    const double y = s.ProcessSample(x);
    EXPECT_EQ(y, x);
    EXPECT_EQ(s.d0, 0.0);
    EXPECT_EQ(s.d1, 0.0);
  }
}

TEST(SectionTest, ZeroInitialisedSectionIsSilent) {
  Section s;
  for (double x : Noise(16)) {
    EXPECT_EQ(s.ProcessSample(x), 0.0);
  }
}

// The transposed form must realise the same difference equation as the
// direct form: y[n] = B0 x[n] + B1 x[n-1] + B2 x[n-2] - A1 y[n-1] - A2 y[n-2].
TEST(SectionTest, MatchesDirectFormDifferenceEquation) {
  const Coefficients c = kLowpassLike;
  Section s{c};
  const std::vector<double> x = Noise(256);
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (double xn : x) {
    const double expected = c.B0 * xn + c.B1 * x1 + c.B2 * x2 - c.A1 * y1 - c.A2 * y2;
    const double y = s.ProcessSample(xn);
    ASSERT_NEAR(y, expected, 1e-12);
    x2 = x1;
    x1 = xn;
    y2 = y1;
    y1 = expected;
  }
}

TEST(SectionTest, ResetReturnsToFreshBehaviourAndKeepsCoefficients) {
  Section used{kLowpassLike};
  for (double x : Noise(100)) {
    used.ProcessSample(x * 1000);
  }
  used.Reset();
  EXPECT_EQ(used.d0, 0.0);
  EXPECT_EQ(used.d1, 0.0);
  EXPECT_EQ(used.Coeffs.A1, kLowpassLike.A1);

  Section fresh{kLowpassLike};
  for (double x : Noise(64)) {
    EXPECT_EQ(used.ProcessSample(x), fresh.ProcessSample(x));
  }
}

}  // namespace
}  // namespace dsp::biquad
