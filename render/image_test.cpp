/*
 * Checks the filter weight tables, the filter functions behind them and the clamped pixel fetches
 * against values worked out by hand. The table tests read a table through phase(), which gathers
 * the taps that apply together at one subpixel position; weights are fixed point, with 16384
 * standing for 1. The fetch tests use TestImage, whose bytes count up from 0, so an expected pixel
 * shows the byte offset it was read from.
 */
#include "render/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace render {
namespace {

// The table holds 256 entries per tap, one tap after another, so stepping by 256 from i collects
// one weight per tap. i must lie in 0..255. For diameter 2, phase 64 reads entries 64 and 320.
std::vector<int> phase(const ImageFilterLUT& lut, int i) {
  std::vector<int> taps;
  for (int j = 0; j < lut.Diameter(); ++j) {
    taps.push_back(lut.WeightArray()[static_cast<std::size_t>(i + 256 * j)]);
  }
  return taps;
}

TEST(ImageFilterLUTTest, BilinearTablePhases) {
  const ImageFilterLUT lut = NewImageFilterLUTWithFilter(BilinearFilter{}, true);
  EXPECT_EQ(lut.Radius(), 1);
  EXPECT_EQ(lut.Diameter(), 2);
  EXPECT_EQ(lut.Start(), 0);
  // Entry 0 is copied from the last entry, w(255/256) × 16384 = 64; the sum
  // 16448 is scaled back: 64 → 64, 16384 → 16320.
  EXPECT_EQ(phase(lut, 0), (std::vector<int>{64, 16320}));
  EXPECT_EQ(phase(lut, 128), (std::vector<int>{8192, 8192}));
  // Phase 64: taps w(3/4) and w(1/4), already summing to 16384.
  EXPECT_EQ(phase(lut, 64), (std::vector<int>{4096, 12288}));

  // Without normalisation the copied entry stays but the sum is left at 16448, so the scaling seen
  // above comes from the flag alone.
  const ImageFilterLUT raw = NewImageFilterLUTWithFilter(BilinearFilter{}, false);
  EXPECT_EQ(phase(raw, 0), (std::vector<int>{64, 16384}));
}

TEST(ImageFilterLUTTest, EveryFilterCodeGivesANormalisedTable) {
  struct Case {
    int code;
    int diameter;
  };
  // Code 99 lies outside the run 1..16 and is still expected to give a usable table, of diameter
  // 2.
  const Case cases[] = {{1, 2},  {2, 2},  {3, 2},  {4, 4},  {5, 4},  {6, 4},  {7, 4}, {8, 6},
                        {9, 8},  {10, 2}, {11, 2}, {12, 4}, {13, 8}, {14, 4}, {15, 8}, {16, 8}, {99, 2}};
  // One table object is recalculated for each code, shrinking from diameter 8 to 2 and growing
  // again, so reuse is tested along with the weights.
  ImageFilterLUT lut;
  for (const Case& c : cases) {
    CalculateForFilterCode(lut, c.code);
    // This has to stop the test: the pivot below is derived from c.diameter and would index a
    // table of another size wrongly.
    ASSERT_EQ(lut.Diameter(), c.diameter) << c.code;
    // Diameters 2, 4, 6 and 8 give starts of 0, −1, −2 and −3.
    EXPECT_EQ(lut.Start(), 1 - c.diameter / 2) << c.code;
    for (int i = 0; i < 256; ++i) {
      int sum = 0;
      for (const int w : phase(lut, i)) {
        sum += w;
      }
      // Mirroring the normalised half back onto the other may leave a
      // phase a few units off; only the bilinear table is exact.
      if (c.diameter == 2) {
        ASSERT_EQ(sum, 16384) << "code " << c.code << " phase " << i;
      } else {
        ASSERT_LE(std::abs(sum - 16384), c.diameter / 2) << "code " << c.code << " phase " << i;
      }
    }
    // The table is symmetric about its pivot after normalisation.
    const auto weights = lut.WeightArray();
    // The middle entry, where the distance is 0; for diameter 4 it is 512 of 1024. The loop
    // compares 512 + i with 512 − i down to entry 1. Entry 0 has no partner, as its mirror would
    // lie one past the end.
    const int pivot = c.diameter * 128;
    for (int i = 0; i < pivot; ++i) {
      ASSERT_EQ(weights[static_cast<std::size_t>(pivot + i)], weights[static_cast<std::size_t>(pivot - i)]);
    }
  }
}

TEST(ImageFilterLUTTest, HammingPhasesWorkedOut) {
  ImageFilterLUT lut;
  CalculateForFilterCode(lut, 10);
  // Phase 128: w(0.5) = 0.54 → 8847 twice; scaled by 16384/17694 → 8192 each.
  EXPECT_EQ(phase(lut, 128), (std::vector<int>{8192, 8192}));
  // Phase 0: w(255/256) = 0.0800347… → 1311 and w(0) → 16384; sum 17695,
  // scaled: 1213.87 → 1214 and 15170.06 → 15170.
  EXPECT_EQ(phase(lut, 0), (std::vector<int>{1214, 15170}));
}

TEST(ImageFilterTest, WeightFunctionsAtKnownPoints) {
  constexpr double kPi = std::numbers::pi;
  struct Case {
    const char* name;
    double got;
    double expected;
  };
  // Several rows can be checked by adding the weights at distances −1, 0 and 1: quadric gives
  // 0.125 + 0.75 + 0.125 = 1, bicubic 1/6 + 2/3 + 1/6 = 1. Mitchell with both parameters 0 is
  // expected to act as b = c = 1/3, hence 8/9 and not 1.
  const Case cases[] = {
      {"bilinear(0.25)", BilinearFilter{}.CalcWeight(0.25), 0.75},
      {"hanning(0.5)", HanningFilter{}.CalcWeight(0.5), 0.5},
      {"hermite(0.5)", HermiteFilter{}.CalcWeight(0.5), 0.5},
      {"quadric(0)", QuadricFilter{}.CalcWeight(0), 0.75},
      {"quadric(1)", QuadricFilter{}.CalcWeight(1), 0.125},
      {"quadric(2)", QuadricFilter{}.CalcWeight(2), 0},
      {"bicubic(0)", BicubicFilter{}.CalcWeight(0), 2.0 / 3.0},
      {"bicubic(1)", BicubicFilter{}.CalcWeight(1), 1.0 / 6.0},
      {"catrom(0)", CatromFilter{}.CalcWeight(0), 1},
      {"catrom(1)", CatromFilter{}.CalcWeight(1), 0},
      {"catrom(1.5)", CatromFilter{}.CalcWeight(1.5), -0.0625},
      {"spline16(1)", Spline16Filter{}.CalcWeight(1), 0},
      {"spline36(0)", Spline36Filter{}.CalcWeight(0), 1},
      {"spline36(2)", Spline36Filter{}.CalcWeight(2), 0},
      {"blackman(0)", BlackmanFilter{}.CalcWeight(0), 1},
      {"blackman(5)", BlackmanFilter{}.CalcWeight(5), 0},
      {"hamming(0)", HammingFilter{}.CalcWeight(0), 1},
      {"kaiser(0)", KaiserFilter{}.CalcWeight(0), 1},
      {"gaussian(0)", GaussianFilter{}.CalcWeight(0), std::sqrt(2 / kPi)},
      {"bessel(0)", BesselFilter{}.CalcWeight(0), kPi / 4},
      {"mitchell(0), b = c = 1/3", NewMitchellFilter(0, 0).CalcWeight(0), 8.0 / 9.0},
      {"mitchell(1)", NewMitchellFilter(1.0 / 3, 1.0 / 3).CalcWeight(1), 1.0 / 18.0},
      {"mitchell b=1 c=0 (0)", NewMitchellFilter(1, 0).CalcWeight(0), 4.0 / 6.0},
      {"sinc(0)", SincFilter{}.CalcWeight(0), 1},
      {"sinc(0.5)", SincFilter{}.CalcWeight(0.5), 2 / kPi},
      {"lanczos(2)", LanczosFilter{}.CalcWeight(2), 0},
      {"lanczos(4.5)", LanczosFilter{}.CalcWeight(4.5), 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.got, c.expected, 1e-12) << c.name;
  }
  // Kaiser at the edge of its radius: I0(0) / I0(6.33).
  EXPECT_NEAR(KaiserFilter{}.CalcWeight(1), 1 / std::cyl_bessel_i(0.0, 6.33), 1e-9);
  // J1(πx)/(2x) at x = 1. At x = 0 the quotient is undefined, and its limit π/4 is the value
  // expected in the table above.
  EXPECT_NEAR(BesselFilter{}.CalcWeight(1), std::cyl_bessel_j(1.0, kPi) / 2, 1e-12);
}

// The byte count is given apart from the size, so a test can build an image whose data is too
// short. The buffer inside img views data, so data must not be resized, and a copied TestImage
// would still view the first one's bytes.
struct TestImage {
  TestImage(int w, int h, std::size_t bytes) : data(bytes) {
    for (std::size_t i = 0; i < data.size(); ++i) {
      data[i] = static_cast<std::uint8_t>(i);
    }
    img = engine::Image{RenderingBuffer(data, w, h, w * 4), data, w, h};
  }
  std::vector<std::uint8_t> data;
  engine::Image img;
};

// Copies four bytes out at once, so p must point at four readable bytes, and a later fetch cannot
// alter the values compared.
std::vector<int> px(const std::uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }

TEST(ImagePixelFormatTest, FetchesClampToTheImageEdges) {
  // Rows are 12 bytes long, so pixel (x, y) starts at byte 12y + 4x: (1, 1) is at 16, and the last
  // pixel (2, 1) at 20.
  TestImage t(3, 2, 24);
  imagePixelFormat src(t.img);
  // The order of these calls matters: Span sets the position that NextX and NextY then move on
  // from.
  EXPECT_EQ(px(src.Span(-5, -5)), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(px(src.NextX()), (std::vector<int>{0, 1, 2, 3}));  // column −4 still clamps to 0
  EXPECT_EQ(px(src.Span(1, 0)), (std::vector<int>{4, 5, 6, 7}));
  EXPECT_EQ(px(src.NextX()), (std::vector<int>{8, 9, 10, 11}));
  EXPECT_EQ(px(src.NextY()), (std::vector<int>{16, 17, 18, 19}));  // back to column 1, row 1
  EXPECT_EQ(px(src.Span(100, 100)), (std::vector<int>{20, 21, 22, 23}));
}

TEST(ImagePixelFormatTest, ImagesWithoutPixelsReadAsTransparentBlack) {
  TestImage empty(0, 0, 0);
  TestImage noData(2, 2, 0);
  TestImage shortRows(3, 2, 20);  // the last pixel has no bytes
  imagePixelFormat a(empty.img);
  imagePixelFormat b(noData.img);
  imagePixelFormat c(shortRows.img);
  EXPECT_EQ(px(a.Span(0, 0)), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(px(b.Span(1, 1)), (std::vector<int>{0, 0, 0, 0}));
  // Row 1 holds bytes 12..19, two of its three pixels. Pixel (2, 1) would start at byte 20, past
  // the end, while (1, 1) at byte 16 is still read as usual.
  EXPECT_EQ(px(c.Span(2, 1)), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(px(c.Span(1, 1)), (std::vector<int>{16, 17, 18, 19}));
}

}  // namespace
}  // namespace render
