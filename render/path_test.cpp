#include "render/path.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "render/pixfmt.h"
#include "render/test_util.h"

namespace render {
namespace {

using testing::Sweep;

constexpr int kW = 6;
constexpr int kH = 6;

// A small premultiplied surface with the renderer FillPath draws through.
struct Surface {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kW * kH * 4, 0);
  RenderingBuffer rbuf{pixels, kW, kH, kW * 4};
  RendererBase<PixFmtRGBA32Pre> ren{PixFmtRGBA32Pre(rbuf)};
  RasterizerScanlineAA ras;
  ScanlineU8 sl;
  SpanAllocator alloc{16};

  void Fill(const Path& path, Color c, FillingRule rule = FillingRule::NonZero) {
    FillPath(ras, sl, ren, alloc, path, c, rule);
  }
  std::array<std::uint8_t, 4> At(int x, int y) const {
    const std::size_t i = static_cast<std::size_t>((y * kW + x) * 4);
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
};


// Coverage is the pixel's area inside the path × 256, at most 255; each
// case's areas are worked out by hand.
TEST(FillPathTest, CoverageIsTheAreaInsideThePath) {
  struct Case {
    const char* name;
    Path path;
    // Coverage of pixel (x, y) by area.
    int (*expected)(int x, int y);
  };
  const std::vector<Case> cases = {
      // x + y < 3 lies wholly inside the hypotenuse x + y = 4; x + y = 3 is
      // cut along its diagonal (half a pixel).
      {"right triangle", testing::Polyline({{0, 0}, {4, 0}, {0, 4}}, true),
       [](int x, int y) { return x + y < 3 ? 255 : x + y == 3 ? 128 : 0; }},
      {"the same triangle left open", testing::Polyline({{0, 0}, {4, 0}, {0, 4}}, false),
       [](int x, int y) { return x + y < 3 ? 255 : x + y == 3 ? 128 : 0; }},
      // x 0.25..2.75, y 0.5..1.5: the edge pixels hold 0.75 or 0.5 of a
      // pixel's width and half its height.
      {"subpixel rectangle", testing::Polyline({{0.25, 0.5}, {2.75, 0.5}, {2.75, 1.5}, {0.25, 1.5}}, true),
       [](int x, int y) {
         if (y > 1 || x > 2) return 0;
         return x == 1 ? 128 : 96;
       }},
      // Wound clockwise instead: the same area.
      {"reversed rectangle", testing::Polyline({{1, 1}, {1, 3}, {4, 3}, {4, 1}}, true),
       [](int x, int y) { return x >= 1 && x < 4 && y >= 1 && y < 3 ? 255 : 0; }},
  };
  for (const Case& c : cases) {
    RasterizerScanlineAA ras;
    AddPath(ras, c.path);
    const auto map = Sweep(ras, kW, kH);
    EXPECT_EQ(map.outside, 0) << c.name;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        EXPECT_EQ(map.At(x, y), c.expected(x, y)) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(FillPathTest, BlendsThePremultipliedColourByCoverage) {
  Surface s;
  // Whole pixels x 0..2, half pixels in column 3 (x 3..3.5), rows 0..1.
  s.Fill(testing::Polyline({{0, 0}, {3.5, 0}, {3.5, 2}, {0, 2}}, true), Color{200, 100, 50, 255});
  EXPECT_EQ(s.At(1, 1), (std::array<std::uint8_t, 4>{200, 100, 50, 255}));
  // mul8(200, 128) = 100, mul8(100, 128) = 50, mul8(50, 128) = 25, mul8(255, 128) = 128.
  EXPECT_EQ(s.At(3, 0), (std::array<std::uint8_t, 4>{100, 50, 25, 128}));
  EXPECT_EQ(s.At(4, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(s.At(0, 2), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(FillPathTest, FillingRuleDecidesAboutAnInnerContour) {
  // A 0..6 square and a 2..4 square inside it, both wound the same way.
  Path path = testing::Polyline({{0, 0}, {6, 0}, {6, 6}, {0, 6}}, true);
  path.MoveTo(2, 2);
  path.LineTo(4, 2);
  path.LineTo(4, 4);
  path.LineTo(2, 4);
  path.Close();

  const Color c{10, 20, 30, 255};
  for (auto [rule, hole] : {std::pair{FillingRule::NonZero, false}, std::pair{FillingRule::EvenOdd, true}}) {
    Surface s;
    s.Fill(path, c, rule);
    const auto inner = s.At(3, 3);
    EXPECT_EQ(inner[3], hole ? 0 : 255) << static_cast<int>(rule);
    EXPECT_EQ(s.At(1, 1)[3], 255) << static_cast<int>(rule);
  }
}

TEST(FillPathTest, EachFillDrawsOnlyItsOwnPath) {
  Surface s;
  s.Fill(testing::Polyline({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true), Color{255, 0, 0, 255});
  // Over the first square's pixels, a half-transparent fill would darken
  // them if the first path were swept again.
  s.Fill(testing::Polyline({{4, 4}, {6, 4}, {6, 6}, {4, 6}}, true), Color{0, 0, 128, 128});
  EXPECT_EQ(s.At(1, 1), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(s.At(5, 5), (std::array<std::uint8_t, 4>{0, 0, 128, 128}));
  EXPECT_EQ(s.At(3, 3), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(FillPathTest, EmptyAndDegeneratePathsDrawNothing) {
  for (const Path& path : {Path{}, testing::Polyline({{1, 1}, {4, 1}}, true), testing::Polyline({{2, 2}, {2, 2}, {2, 2}}, true)}) {
    Surface s;
    s.Fill(path, Color{255, 255, 255, 255});
    EXPECT_EQ(s.pixels, std::vector<std::uint8_t>(kW * kH * 4, 0));
  }
}

}  // namespace
}  // namespace render
