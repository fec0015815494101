#include "render/stroke.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "render/test_util.h"

namespace render {
namespace {

using testing::CoverageMap;
using testing::Sweep;


CoverageMap stroke(const Path& path, double width, int w, int h) {
  RasterizerScanlineAA ras;
  AddPath(ras, StrokePath(path, width));
  return Sweep(ras, w, h);
}

int total(const CoverageMap& map) {
  int sum = map.outside;
  for (int c : map.cover) {
    sum += c;
  }
  return sum;
}

// A round join of radius 1 filling one pixel's quarter disc: π/4 of the
// pixel, × 256. Its polygon lies inside the circle, at most 1/64 pixel
// from it along the π/2 arc, so it may fall short by that band's area.
constexpr double kQuarterDisc = 256 * std::numbers::pi / 4;
constexpr double kArcShortfall = 256 * (std::numbers::pi / 2) / 64;

void expectQuarterDisc(int coverage, const std::string& where) {
  EXPECT_LE(coverage, std::ceil(kQuarterDisc)) << where;
  EXPECT_GE(coverage, std::floor(kQuarterDisc - kArcShortfall)) << where;
}

// Axis-aligned lines with pixel-aligned or half-pixel edges: every pixel's
// coverage is the part of it the pen sweeps, worked out per case.
TEST(StrokePathTest, StraightLinesCoverTheirRectangle) {
  struct Case {
    const char* name;
    std::array<double, 2> from, to;
    double width;
    // Coverage of pixel (x, y).
    int (*expected)(int x, int y);
  };
  const Case cases[] = {
      {"1 px along a pixel row", {1, 2.5}, {9, 2.5}, 1,
       [](int x, int y) { return y == 2 && x >= 1 && x < 9 ? 255 : 0; }},
      {"the same drawn backwards", {9, 2.5}, {1, 2.5}, 1,
       [](int x, int y) { return y == 2 && x >= 1 && x < 9 ? 255 : 0; }},
      {"1 px on a pixel boundary: half of two rows", {1, 2}, {9, 2}, 1,
       [](int x, int y) { return (y == 1 || y == 2) && x >= 1 && x < 9 ? 128 : 0; }},
      {"2 px vertical", {4, 1}, {4, 7}, 2,
       [](int x, int y) { return (x == 3 || x == 4) && y >= 1 && y < 7 ? 255 : 0; }},
      {"3 px, butt ends at half pixels", {1.5, 4}, {6.5, 4}, 3,
       // x 1.5..6.5, y 2.5..5.5: half columns and half rows at the edges.
       [](int x, int y) {
         if (x < 1 || x > 6 || y < 2 || y > 5) return 0;
         const bool edgeX = x == 1 || x == 6;
         const bool edgeY = y == 2 || y == 5;
         return edgeX && edgeY ? 64 : edgeX || edgeY ? 128 : 255;
       }},
  };
  for (const Case& c : cases) {
    const CoverageMap map = stroke(testing::Polyline({c.from, c.to}), c.width, 10, 10);
    EXPECT_EQ(map.outside, 0) << c.name;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        ASSERT_EQ(map.At(x, y), c.expected(x, y)) << c.name << " at " << x << "," << y;
      }
    }
  }
}

// A right-angle corner, 2 px wide: the two segments' rectangles plus a
// quarter disc outside the corner; the overlap inside the corner counts once.
TEST(StrokePathTest, CornerGetsARoundJoinOnItsOutside) {
  for (bool reversed : {false, true}) {
    std::vector<std::array<double, 2>> pts = {{1, 2}, {6, 2}, {6, 8}};
    if (reversed) std::swap(pts.front(), pts.back());
    const CoverageMap map = stroke(testing::Polyline(pts), 2, 10, 10);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        const bool horizontal = x >= 1 && x < 6 && (y == 1 || y == 2);
        const bool vertical = (x == 5 || x == 6) && y >= 2 && y < 8;
        if (x == 6 && y == 1) {
          expectQuarterDisc(map.At(x, y), reversed ? "reversed" : "forward");
        } else {
          ASSERT_EQ(map.At(x, y), horizontal || vertical ? 255 : 0) << reversed << " at " << x << "," << y;
        }
      }
    }
  }
}

// A closed square stays a ring: its middle is not filled, and all four
// corners, the first point's included, are rounded the same way.
TEST(StrokePathTest, ClosedContourIsARingJoinedAtEveryCorner) {
  const CoverageMap map = stroke(testing::Polyline({{2, 2}, {8, 2}, {8, 8}, {2, 8}}, true), 2, 10, 10);
  EXPECT_EQ(map.outside, 0);
  for (auto [x, y] : {std::pair{1, 1}, std::pair{8, 1}, std::pair{8, 8}, std::pair{1, 8}}) {
    expectQuarterDisc(map.At(x, y), std::to_string(x) + "," + std::to_string(y));
  }
  for (auto [x, y] : {std::pair{5, 1}, std::pair{5, 2}, std::pair{1, 5}, std::pair{8, 5}, std::pair{2, 2}}) {
    EXPECT_EQ(map.At(x, y), 255) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{5, 5}, std::pair{3, 3}, std::pair{6, 6}, std::pair{0, 5}, std::pair{9, 5}}) {
    EXPECT_EQ(map.At(x, y), 0) << x << "," << y;
  }
}

// Turning straight back puts a half disc ahead of the turning point.
TEST(StrokePathTest, ReversalIsCappedAhead) {
  const CoverageMap map = stroke(testing::Polyline({{1, 3}, {6, 3}, {1, 3}}), 2, 10, 6);
  for (int y : {2, 3}) {
    EXPECT_EQ(map.At(5, y), 255);
    expectQuarterDisc(map.At(6, y), "row " + std::to_string(y));
    EXPECT_EQ(map.At(7, y), 0);
    EXPECT_EQ(map.At(0, y), 0);
  }
}

// A slanted line covers width × length of area whatever its angle (within
// the rounding of its corners to 1/256 pixel and of each pixel's coverage),
// and every pixel along its middle alike.
TEST(StrokePathTest, SlantedLineCoversItsArea) {
  for (double degrees : {45.0, 30.0, 10.0}) {
    const double a = degrees * std::numbers::pi / 180;
    const double length = 20;
    const double x0 = 4.25;
    const double y0 = 3.75;
    const CoverageMap map =
        stroke(testing::Polyline({{x0, y0}, {x0 + length * std::cos(a), y0 + length * std::sin(a)}}), 1.5, 30, 30);
    EXPECT_EQ(map.outside, 0) << degrees;
    const double area = 1.5 * length * 256;
    EXPECT_NEAR(total(map), area, area * 0.01) << degrees;
  }
  // At 45° the line through pixel corners (x, x) repeats every pixel.
  const CoverageMap diagonal = stroke(testing::Polyline({{0, 0}, {20, 20}}), 1, 20, 20);
  for (int i = 3; i < 17; ++i) {
    EXPECT_EQ(diagonal.At(i, i), diagonal.At(10, 10)) << i;
    EXPECT_EQ(diagonal.At(i + 1, i), diagonal.At(11, 10)) << i;
  }
}

// Segments meeting at a small angle overlap only inside the pen's path, so
// a smooth polyline covers the same area as one segment of its length.
TEST(StrokePathTest, DenseGentleCurveCoversOnlyItsArea) {
  Path path;
  const double r = 40;
  const int n = 200;  // 0.31 px segments along a 1/8 turn
  for (int i = 0; i <= n; ++i) {
    const double a = std::numbers::pi / 4 * i / n;
    const double x = 5 + r * std::sin(a);
    const double y = 5 + r - r * std::cos(a);
    if (i == 0) path.MoveTo(x, y); else path.LineTo(x, y);
  }
  const CoverageMap map = stroke(path, 2, 40, 20);
  EXPECT_EQ(map.outside, 0);
  const double area = 2 * r * std::numbers::pi / 4 * 256;
  EXPECT_NEAR(total(map), area, area * 0.01);
  for (int c : map.cover) ASSERT_LE(c, 255);
}

TEST(StrokePathTest, NothingToStroke) {
  struct Case {
    const char* name;
    Path path;
    double width;
  };
  const Case cases[] = {
      {"empty path", Path{}, 1},
      {"single point", testing::Polyline({{3, 3}}), 1},
      {"repeated point", testing::Polyline({{3, 3}, {3, 3}, {3, 3}}), 1},
      {"zero width", testing::Polyline({{1, 1}, {5, 5}}), 0},
      {"negative width", testing::Polyline({{1, 1}, {5, 5}}), -2},
      {"NaN width", testing::Polyline({{1, 1}, {5, 5}}), std::nan("")},
      {"infinite width", testing::Polyline({{1, 1}, {5, 5}}), INFINITY},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(StrokePath(c.path, c.width).Empty()) << c.name;
  }
}

}  // namespace
}  // namespace render
