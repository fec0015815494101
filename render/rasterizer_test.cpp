/*
 * Feeds polygons to the rasteriser as vertices, sweeps them into a coverage map and compares
 * single pixels with areas worked out by hand. The cases cover partial pixels, both filling rules,
 * the cell limit, reuse of one rasteriser and the command interface. CalculateAlpha and ScanlineU8
 * are also called directly, so their arithmetic and clipping are tested without a polygon.
 */
#include "render/rasterizer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "render/test_util.h"

namespace render {
namespace {

using testing::Sweep;

// Needs at least one point, since pts[0] starts the contour. The first point is not repeated at
// the end; ClosePolygon supplies the last edge.
void addPolygon(RasterizerScanlineAA& ras, const std::vector<std::pair<double, double>>& pts) {
  ras.MoveToD(pts[0].first, pts[0].second);
  for (std::size_t i = 1; i < pts.size(); ++i) {
    ras.LineToD(pts[i].first, pts[i].second);
  }
  ras.ClosePolygon();
}

// The corner order fixes the winding direction, which the filling-rule test relies on when it
// needs two contours wound the same way.
void addRect(RasterizerScanlineAA& ras, double x1, double y1, double x2, double y2) {
  addPolygon(ras, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

TEST(RasterizerTest, WholePixelSquareCoversExactlyItsPixels) {
  RasterizerScanlineAA ras;
  addRect(ras, 0, 0, 36, 36);
  // The map is four pixels larger than the square in each direction, so coverage leaking past 36
  // would show up.
  const auto map = Sweep(ras, 40, 40);
  EXPECT_EQ(map.outside, 0);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(map.At(x, y), (x < 36 && y < 36) ? 255 : 0) << x << "," << y;
    }
  }
}

// Coverage is area × 256, clamped to 255: the area of pixel (x, 0) inside the
// polygon is worked out per case.
TEST(RasterizerTest, PartialPixelCoverageIsTheCoveredArea) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> polygon;
    std::vector<int> row0;  // pixels 0..3 of row 0
  };
  // In the second case the polygon covers 0.75 × 0.5 = 0.375 of pixel 0, and 0.375 × 256 = 96. A
  // full pixel gives 256, hence the clamp.
  const std::vector<Case> cases = {
      {"half and whole", {{0.5, 0}, {2, 0}, {2, 1}, {0.5, 1}}, {128, 255, 0, 0}},
      {"three eighths", {{0.25, 0}, {1, 0}, {1, 0.5}, {0.25, 0.5}}, {96, 0, 0, 0}},
      {"lower-left half-pixel triangle", {{0, 0}, {1, 1}, {0, 1}}, {128, 0, 0, 0}},
      {"quarter pixel in pixel 2", {{2.5, 0.5}, {3, 0.5}, {3, 1}, {2.5, 1}}, {0, 0, 64, 0}},
      {"span between edge cells", {{0.5, 0}, {3.5, 0}, {3.5, 1}, {0.5, 1}}, {128, 255, 255, 128}},
  };
  for (const Case& c : cases) {
    RasterizerScanlineAA ras;
    addPolygon(ras, c.polygon);
    const auto map = Sweep(ras, 4, 2);
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(map.At(x, 0), c.row0[static_cast<std::size_t>(x)]) << c.name << " pixel " << x;
      EXPECT_EQ(map.At(x, 1), 0) << c.name << " pixel " << x;
    }
  }
}

TEST(RasterizerTest, FillRulesOnOverlapAndHoles) {
  struct Case {
    const char* name;
    bool innerReversed;  // inner contour wound the other way
    double innerX1;      // 0 = identical to the outer square, 2 = a 2..4 hole
    FillingRule rule;
    int inside;          // coverage at pixel (2, 2)
  };
  const Case cases[] = {
      {"same square twice, non-zero", false, 0, FillingRule::NonZero, 255},
      {"same square twice, even-odd", false, 0, FillingRule::EvenOdd, 0},
      {"reversed hole, non-zero", true, 2, FillingRule::NonZero, 0},
      {"same-way hole, non-zero", false, 2, FillingRule::NonZero, 255},
      {"same-way hole, even-odd", false, 2, FillingRule::EvenOdd, 0},
  };
  for (const Case& c : cases) {
    RasterizerScanlineAA ras;
    ras.SetFillingRule(c.rule);
    addRect(ras, 0, 0, 6, 6);
    const double a = c.innerX1;
    const double b = a == 0 ? 6 : 4;
    if (c.innerReversed) {
      // Going to (a, b) before (b, b) reverses the winding of addRect, so under non-zero the inner
      // contour cancels the outer one: 1 − 1 = 0.
      addPolygon(ras, {{a, a}, {a, b}, {b, b}, {b, a}});
    } else {
      addRect(ras, a, a, b, b);
    }
    const auto map = Sweep(ras, 6, 6);
    EXPECT_EQ(map.At(2, 2), c.inside) << c.name;
    // Pixel (1, 1) lies outside the 2..4 hole, so only the outer square covers it; with identical
    // squares it must match pixel (2, 2).
    EXPECT_EQ(map.At(1, 1), a == 0 ? c.inside : 255) << c.name;
  }
}

TEST(RasterizerTest, CellsBeyondTheBlockLimitAreDroppedAndTheStoreRecovers) {
  RasterizerScanlineAA ras;
  // The slanted edge enters 1.2 million cells, each with at least one
  // subpixel of cover (6000 rows × 256 / 1.2 million = 1.28).
  addPolygon(ras, {{0, 0}, {1200000, 6000}, {0, 6000}});
  const auto far = Sweep(ras, 4, 2);
  // 256 blocks of 4096 cells make 1,048,576, fewer than the edge needs, so the store has to stop
  // exactly at its limit.
  EXPECT_EQ(ras.Outline().NumCells(), 256u * 4096u);
  (void)far;

  ras.Reset();
  addRect(ras, 1, 0, 3, 1);
  const auto map = Sweep(ras, 4, 1);
  EXPECT_EQ(map.At(0, 0), 0);
  EXPECT_EQ(map.At(1, 0), 255);
  EXPECT_EQ(map.At(2, 0), 255);
  EXPECT_EQ(map.At(3, 0), 0);
}

TEST(RasterizerTest, MoveToAfterASweepStartsAFreshPolygon) {
  RasterizerScanlineAA ras;
  addRect(ras, 0, 0, 2, 1);
  Sweep(ras, 4, 1);
  // No Reset comes between the sweeps: the MoveToD inside addRect has to discard the first square,
  // otherwise pixel 0 would still be covered.
  addRect(ras, 2, 0, 4, 1);
  const auto map = Sweep(ras, 4, 1);
  EXPECT_EQ(map.At(0, 0), 0);
  EXPECT_EQ(map.At(3, 0), 255);
}

TEST(RasterizerTest, CalculateAlphaFoldsForEvenOdd) {
  RasterizerScanlineAA ras;
  // area = cover × 512 for a fully covered cell.
  EXPECT_EQ(ras.CalculateAlpha(128 << 9), 128u);
  EXPECT_EQ(ras.CalculateAlpha(-(128 << 9)), 128u);
  EXPECT_EQ(ras.CalculateAlpha(512 << 9), 255u);
  ras.SetFillingRule(FillingRule::EvenOdd);
  // Even-odd folds cover with a period of 512: 512 wraps to 0, 384 becomes 512 − 384 = 128, and
  // 256 is the peak, clamped to 255.
  EXPECT_EQ(ras.CalculateAlpha(512 << 9), 0u);
  EXPECT_EQ(ras.CalculateAlpha(384 << 9), 128u);
  EXPECT_EQ(ras.CalculateAlpha(256 << 9), 255u);
}

TEST(RasterizerTest, AddVertexDispatchesCommands) {
  RasterizerScanlineAA ras;
  ras.AddVertex(kPathCmdMoveTo, 0, 0);
  ras.AddVertex(kPathCmdLineTo, 2, 0);
  ras.AddVertex(kPathCmdLineTo, 2, 1);
  ras.AddVertex(kPathCmdLineTo, 0, 1);
  ras.AddVertex(kPathCmdEndPoly | kPathFlagClose, 0, 0);
  ras.AddVertex(kPathCmdEndPoly, 100, 100);  // ignored
  ras.AddVertex(kPathCmdStop, 100, 100);     // ignored
  const auto map = Sweep(ras, 3, 1);
  EXPECT_EQ(map.At(0, 0), 255);
  EXPECT_EQ(map.At(1, 0), 255);
  EXPECT_EQ(map.At(2, 0), 0);
  EXPECT_EQ(map.outside, 0);
}

TEST(ScanlineTest, SpansJoinAndClipAtTheLeftEdge) {
  ScanlineU8 sl;
  sl.Reset(10, 20);
  sl.AddSpan(5, 7, 200);  // 5..11: only 10 and 11 are inside
  sl.AddCell(12, 50);     // joins the span
  sl.AddCell(14, 60);     // new span
  sl.AddSpan(15, 100, 70);  // cut to the end of the covers, joins
  sl.AddCell(9, 1);       // left of minX: ignored
  sl.Finalize(3);
  // Nothing was added at x = 13, and that gap is what separates the two runs.
  ASSERT_EQ(sl.NumSpans(), 2);
  const auto spans = sl.Spans();
  EXPECT_EQ(spans[0].X, 10);
  EXPECT_EQ(spans[0].Len, 3);
  EXPECT_EQ(spans[0].Covers[0], 200);
  EXPECT_EQ(spans[0].Covers[2], 50);
  EXPECT_EQ(spans[1].X, 14);
  EXPECT_EQ(spans[1].Len, 1 + 7);  // covers hold maxX − minX + 2 = 12 entries: up to x = 21
  EXPECT_EQ(spans[1].Covers[1], 70);
  EXPECT_EQ(sl.Y(), 3);
}

}  // namespace
}  // namespace render
