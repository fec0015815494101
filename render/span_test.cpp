#include "render/span.h"

#include <gtest/gtest.h>

#include <vector>

namespace render {
namespace {

TEST(Dda2LineInterpolatorTest, StepsSpreadTheErrorAndEndExactly) {
  struct Case {
    std::int64_t y1, y2;
    int count;
    std::vector<std::int64_t> values;  // the first value, then one per step
  };
  const Case cases[] = {
      {0, 3, 4, {0, 1, 2, 2, 3}},
      {5, -3, 4, {5, 3, 1, -1, -3}},
      {64, 576, 4, {64, 192, 320, 448, 576}},
      {7, 7, 3, {7, 7, 7, 7}},
      {0, 10, 0, {0, 10}},  // a count below one counts as one
  };
  for (const Case& c : cases) {
    Dda2LineInterpolator dda(c.y1, c.y2, c.count);
    std::vector<std::int64_t> got{dda.Y()};
    for (std::size_t i = 1; i < c.values.size(); ++i) {
      dda.Next();
      got.push_back(dda.Y());
    }
    EXPECT_EQ(got, c.values) << c.y1 << "→" << c.y2;
  }
}

TEST(SpanInterpolatorLinearTest, MapsSpanEndsAndRoundsToSubpixels) {
  TransAffine m;
  m.SX = 0.5;
  m.SY = 0.5;
  m.TX = 1.0 / 1024;  // a quarter subpixel: rounded off
  SpanInterpolatorLinear li(m);
  li.Begin(0.5, 2.5, 4);
  std::vector<std::int64_t> xs;
  for (int i = 0; i < 5; ++i) {
    const auto [x, y] = li.Coordinates();
    xs.push_back(x);
    EXPECT_EQ(y, 320);  // 2.5 × 0.5 × 256
    li.Next();
  }
  EXPECT_EQ(xs, (std::vector<std::int64_t>{64, 192, 320, 448, 576}));

  m.TX = 3.0 / 512;  // x' = 0.25 + 1.5/256: 65.5 subpixels, half away from zero
  SpanInterpolatorLinear half(m);
  half.Begin(0.5, 0, 1);
  EXPECT_EQ(half.Coordinates().first, 66);
}

TEST(SpanAllocatorTest, ReturnsZeroedColoursAndReusesItsBuffer) {
  SpanAllocator alloc(4);
  auto a = alloc.Allocate(3);
  ASSERT_EQ(a.size(), 3u);
  a[0] = {1, 2, 3, 4};
  const auto b = alloc.Allocate(4);
  EXPECT_EQ(b.data(), a.data());
  EXPECT_EQ(b[0], Color{});
  const auto c = alloc.Allocate(10);
  const auto d = alloc.Allocate(20);  // within the doubled capacity
  EXPECT_EQ(c.data(), d.data());
  EXPECT_EQ(d.size(), 20u);
  EXPECT_TRUE(alloc.Allocate(-1).empty());
}

struct FixedSample {
  void Generate(std::span<Color> colors, int, int) {
    for (Color& c : colors) {
      c = value;
    }
  }
  Color value;
};

TEST(ImageSpanGeneratorTest, BlendAlphaScalesEveryByteWithRounding) {
  FixedSample sample{{255, 1, 0, 255}};
  imageSpanGenerator<FixedSample> gen(sample, Color{0, 0, 0, 128});
  std::vector<Color> colors(3);
  gen.Generate(colors, 0, 0, 2);  // the length cuts the colours
  EXPECT_EQ(colors[0], (Color{128, 1, 0, 128}));
  EXPECT_EQ(colors[1], (Color{128, 1, 0, 128}));
  EXPECT_EQ(colors[2], Color{});

  imageSpanGenerator<FixedSample> opaque(sample, Black);
  opaque.Generate(colors, 0, 0, 3);
  EXPECT_EQ(colors[2], (Color{255, 1, 0, 255}));
}

}  // namespace
}  // namespace render
