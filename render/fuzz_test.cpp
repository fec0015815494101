// Deterministic random polygons and image transforms; the checks are that
// nothing outside the clip box or the drawn region changes, that coverage of
// simple polygons matches their area, and (under the address sanitizer) that
// nothing is read or written out of bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "render/context.h"
#include "render/rasterizer.h"
#include "render/renderer.h"
#include "render/test_util.h"

namespace render {
namespace {

struct SolidGenerator {
  void Prepare() {}
  void Generate(std::span<Color> colors, int, int, int) {
    for (Color& c : colors) {
      c = {255, 255, 255, 255};
    }
  }
};

TEST(FuzzTest, RandomTrianglesCoverTheirArea) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> coord(0, 40);
  for (int iter = 0; iter < 300; ++iter) {
    double p[6];
    for (double& v : p) {
      v = coord(rng);
    }
    RasterizerScanlineAA ras;
    ras.MoveToD(p[0], p[1]);
    ras.LineToD(p[2], p[3]);
    ras.LineToD(p[4], p[5]);
    const auto map = testing::Sweep(ras, 41, 41);
    ASSERT_EQ(map.outside, 0);
    double sum = 0;
    for (const int c : map.cover) {
      ASSERT_LE(c, 255);
      sum += c;
    }
    const double area = std::abs((p[2] - p[0]) * (p[5] - p[1]) - (p[4] - p[0]) * (p[3] - p[1])) / 2;
    // Coverage is area × 256 clamped at 255 per pixel, truncated per cell.
    EXPECT_NEAR(sum / 256, area, 0.02 * area + 0.5) << "iteration " << iter;
  }
}

TEST(FuzzTest, RandomPolygonsStayInsideTheClipBox) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> near(-30, 90);
  std::uniform_real_distribution<double> wild(-1e5, 1e5);
  std::vector<std::uint8_t> bytes(64 * 48 * 4);
  RenderingBuffer rbuf(bytes, 64, 48, 64 * 4);
  RendererBase<PixFmtRGBA32Pre> ren{PixFmtRGBA32Pre(rbuf)};
  ASSERT_TRUE(ren.ClipBox(4, 4, 59, 43));
  RasterizerScanlineAA ras;
  ScanlineU8 sl;
  SpanAllocator alloc(16);
  SolidGenerator gen;
  for (int iter = 0; iter < 300; ++iter) {
    ras.Reset();
    ras.SetFillingRule(iter % 2 ? FillingRule::EvenOdd : FillingRule::NonZero);
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
      double x = near(rng);
      double y = near(rng);
      if (rng() % 30 == 0) {
        (rng() % 2 ? x : y) = wild(rng);
      }
      ras.AddVertex(i == 0 || rng() % 9 == 0 ? kPathCmdMoveTo : kPathCmdLineTo, x, y);
    }
    RenderScanlinesAA(ras, sl, ren, alloc, gen);
  }
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (x < 4 || x > 59 || y < 4 || y > 43) {
        ASSERT_EQ(bytes[static_cast<std::size_t>((y * 64 + x) * 4 + 3)], 0) << x << "," << y;
      }
    }
  }
}

// Each polygon has one non-finite or huge coordinate; lines are clamped to
// ±2^23 pixels, so a few of these sweep millions of (empty) rows.
TEST(FuzzTest, NonFiniteAndHugeCoordinatesLeaveTheRasteriserUsable) {
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e300, -1e300};
  std::vector<std::uint8_t> bytes(16 * 16 * 4);
  RenderingBuffer rbuf(bytes, 16, 16, 16 * 4);
  RendererBase<PixFmtRGBA32Pre> ren{PixFmtRGBA32Pre(rbuf)};
  RasterizerScanlineAA ras;
  ScanlineU8 sl;
  SpanAllocator alloc(16);
  SolidGenerator gen;
  for (const double v : specials) {
    for (int axis = 0; axis < 2; ++axis) {
      ras.Reset();
      ras.MoveToD(2, 2);
      ras.LineToD(axis == 0 ? v : 8, axis == 0 ? 8 : v);
      ras.LineToD(2, 12);
      RenderScanlinesAA(ras, sl, ren, alloc, gen);
    }
  }
  // Still usable: a plain square afterwards is exact.
  std::fill(bytes.begin(), bytes.end(), 0);
  ras.Reset();
  ras.MoveToD(1, 1);
  ras.LineToD(3, 1);
  ras.LineToD(3, 3);
  ras.LineToD(1, 3);
  RenderScanlinesAA(ras, sl, ren, alloc, gen);
  int opaque = 0;
  for (std::size_t i = 3; i < bytes.size(); i += 4) {
    opaque += bytes[i] == 255;
  }
  EXPECT_EQ(opaque, 4);
}

TEST(FuzzTest, RandomImageTransformsTouchOnlyTheirRegion) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(-20, 60);
  std::uniform_real_distribution<double> coef(-2, 2);
  for (int iter = 0; iter < 200; ++iter) {
    const int iw = static_cast<int>(rng() % 6);
    const int ih = static_cast<int>(rng() % 6);
    auto buf = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(iw * ih * 4));
    for (std::uint8_t& b : *buf) {
      b = 255;
    }
    const Image img = NewImage(buf, iw, ih, iw * 4);
    Context ctx = NewContext(40, 30);
    ctx.SetImageFilter(static_cast<int>(rng() % 18));
    TransAffine world;
    world.SX = coef(rng);
    world.SHY = coef(rng);
    world.SHX = coef(rng);
    world.SY = coef(rng);
    world.TX = pos(rng);
    world.TY = pos(rng);
    ctx.GetGraphics2D().Engine().Transform(world);
    const double x1 = pos(rng), y1 = pos(rng), x2 = pos(rng), y2 = pos(rng);
    ASSERT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&img, x1, y1, x2, y2));

    // The drawn region is the transformed destination rectangle.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const auto& [cx, cy] : {std::pair{x1, y1}, std::pair{x2, y1}, std::pair{x2, y2}, std::pair{x1, y2}}) {
      double tx = cx, ty = cy;
      world.Transform(tx, ty);
      minX = std::min(minX, tx);
      maxX = std::max(maxX, tx);
      minY = std::min(minY, ty);
      maxY = std::max(maxY, ty);
    }
    const auto d = ctx.GetImage().Data();
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        if (x + 1 < minX || x > maxX || y + 1 < minY || y > maxY) {
          ASSERT_EQ(d[static_cast<std::size_t>((y * 40 + x) * 4 + 3)], 0) << "iteration " << iter;
        }
      }
    }
  }
}

}  // namespace
}  // namespace render
