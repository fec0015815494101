/*
 * Checks the pixel layer from the bottom up: the rounded byte product, the blend of one pixel,
 * spans clipped to a surface, the rows of a rendering buffer, and the renderer's clip box on top
 * of these. Surface owns zeroed bytes and a buffer viewing them; tests draw through a pixel format
 * made from that buffer and read the bytes back. numberedColors stores index + 1 in red, so a
 * pixel tells which entry of the span reached it, and 0 means that none did.
 */
#include "render/pixfmt.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/renderer.h"

namespace render {
namespace {

TEST(Mul8Test, IsTheRoundedProductOver255) {
  for (unsigned x = 0; x < 256; ++x) {
    EXPECT_EQ(mul8(x, 255), x);
    EXPECT_EQ(mul8(x, 0), 0);
    // Steps of 17 include both ends, since 255 = 15 · 17. Adding 255 before dividing by 510 rounds
    // to nearest: for 200 · 128 it is 51455 / 510 = 100.
    for (unsigned y = 0; y < 256; y += 17) {
      // Nearest integer to x·y/255 (no product of bytes lies on a half).
      EXPECT_EQ(mul8(x, y), (2 * x * y + 255) / 510) << x << "·" << y;
    }
  }
  EXPECT_EQ(mul8(200, 128), 100);
  EXPECT_EQ(mul8(255, 128), 128);
}

TEST(BlenderTest, PremultipliedBlendExamples) {
  struct Case {
    Color src;
    unsigned cover;
    Color dst;
    Color expected;
  };
  // Each row is source, cover, destination and result. A channel becomes mul8(src, cover) + dst −
  // mul8(dst, α), with α = mul8(src.A, cover), and each product is rounded on its own.
  const Case cases[] = {
      {{0, 0, 0, 0}, 255, {1, 2, 3, 4}, {1, 2, 3, 4}},                 // transparent source: unchanged
      {{200, 100, 50, 255}, 255, {9, 80, 170, 30}, {200, 100, 50, 255}},  // opaque replaces
      {{200, 100, 50, 255}, 128, {0, 0, 0, 255}, {100, 50, 25, 255}},     // A = 128 + 255 − 128
      {{200, 100, 50, 255}, 0, {7, 7, 7, 7}, {7, 7, 7, 7}},               // no coverage
      // α = mul(128,255) = 128: R = 100 + 200 − mul(200,128) = 200, A = 128 + 100 − 50 = 178.
      {{100, 0, 0, 128}, 255, {200, 0, 0, 100}, {200, 0, 0, 178}},
      // α = mul(2,100) = 1 although the colour products are 0: A = 1 + 0 − 0.
      {{0, 0, 0, 2}, 100, {50, 50, 50, 0}, {50, 50, 50, 1}},
  };
  for (const Case& c : cases) {
    std::uint8_t p[4] = {c.dst.R, c.dst.G, c.dst.B, c.dst.A};
    BlenderRGBA8Pre::BlendPix(p, c.src, c.cover);
    EXPECT_EQ((Color{p[0], p[1], p[2], p[3]}), c.expected);
  }
}

// rbuf views bytes, so bytes has to be declared, and thereby built, first. A copied Surface would
// still draw into the first one's bytes.
struct Surface {
  explicit Surface(int w, int h) : bytes(static_cast<std::size_t>(w * h * 4), 0), rbuf(bytes, w, h, w * 4) {}
  Color At(int x, int y) const {
    const std::uint8_t* p = &bytes[static_cast<std::size_t>((y * rbuf.Width() + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
  }
  std::vector<std::uint8_t> bytes;
  RenderingBuffer rbuf;
};

// Keep n at 255 or less: red is a byte, and index 255 would wrap to 0, the value of an untouched
// pixel.
std::vector<Color> numberedColors(int n) {
  std::vector<Color> colors;
  for (int i = 0; i < n; ++i) {
    colors.push_back({static_cast<std::uint8_t>(i + 1), 0, 0, 255});
  }
  return colors;
}

TEST(PixFmtTest, SpanLeftOfTheSurfaceIsClipped) {
  Surface s(5, 1);
  PixFmtRGBA32Pre pf(s.rbuf);
  const auto colors = numberedColors(10);
  const std::vector<std::uint8_t> covers(10, 255);
  // The span covers x −3..6 of a surface five pixels wide. The first three colours are skipped and
  // five are drawn, so pixel 0 gets colour 3, whose red is 4.
  pf.BlendColorHspan(-3, 0, 10, colors, covers, 255);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(s.At(x, 0).R, x + 4) << x;  // colour index x + 3
  }
}

TEST(PixFmtTest, EmptyCoversUseTheSingleCoverAndShortInputsLimitTheRun) {
  Surface s(4, 2);
  PixFmtRGBA32Pre pf(s.rbuf);
  const std::vector<Color> colors(4, Color{200, 100, 50, 255});
  pf.BlendColorHspan(0, 0, 4, colors, {}, 128);
  EXPECT_EQ(s.At(3, 0), (Color{100, 50, 25, 128}));
  const std::vector<std::uint8_t> twoCovers(2, 255);
  // Two covers for four colours end the run after x = 1; the single cover is not used for the
  // remaining pixels.
  pf.BlendColorHspan(0, 1, 4, colors, twoCovers, 255);
  EXPECT_EQ(s.At(1, 1), (Color{200, 100, 50, 255}));
  EXPECT_EQ(s.At(2, 1), (Color{}));
  // These three calls have to return without writing outside the buffer; no pixel is read back
  // after them.
  pf.BlendColorHspan(0, 2, 4, colors, {}, 255);   // below the surface
  pf.BlendColorHspan(0, -1, 4, colors, {}, 255);  // above
  pf.BlendColorHspan(4, 0, 4, colors, {}, 255);   // right of it
}

TEST(PixFmtTest, ClearWritesTheBytesUnchanged) {
  Surface s(3, 2);
  PixFmtRGBA32Plain pf(s.rbuf);
  // Clear copies the bytes without calling the blender, so the colours are neither multiplied by
  // alpha 40 nor mixed with the old pixels.
  pf.Clear({10, 20, 30, 40});
  for (std::size_t i = 0; i < s.bytes.size(); i += 4) {
    EXPECT_EQ(s.bytes[i], 10);
    EXPECT_EQ(s.bytes[i + 1], 20);
    EXPECT_EQ(s.bytes[i + 2], 30);
    EXPECT_EQ(s.bytes[i + 3], 40);
  }
}

TEST(RenderingBufferTest, RowsTopDownBottomUpAndCut) {
  std::vector<std::uint8_t> bytes(2 * 3 * 4);
  const RenderingBuffer down(bytes, 2, 3, 8);
  EXPECT_EQ(down.Row(1).data(), bytes.data() + 8);
  EXPECT_TRUE(down.Row(3).empty());
  EXPECT_TRUE(down.Row(-1).empty());
  // With a negative stride row 0 is the last one in memory: it starts at 24 − 8 = 16, and row 2
  // starts at 0.
  const RenderingBuffer up(bytes, 2, 3, -8);
  EXPECT_EQ(up.Row(0).data(), bytes.data() + 16);
  EXPECT_EQ(up.Row(2).data(), bytes.data());
  // Of 12 bytes, row 1 starts at 8 and keeps the remaining 4. Row 2 would start at 16, so it is
  // empty.
  const RenderingBuffer shortBuf(std::span<std::uint8_t>(bytes).first(12), 2, 3, 8);
  EXPECT_EQ(shortBuf.Row(1).size(), 4u);
  EXPECT_TRUE(shortBuf.Row(2).empty());
}

TEST(RendererBaseTest, ClipBoxIsNormalisedLimitedOrRejected) {
  Surface s(10, 10);
  RendererBase<PixFmtRGBA32Pre> ren{PixFmtRGBA32Pre(s.rbuf)};
  EXPECT_EQ(ren.ClipBoxValue(), (std::array<int, 4>{0, 0, 9, 9}));
  // The corners come in swapped: they are ordered to x −3..12 and y 2..8, then cut to the surface.
  // Both ends of the box are inclusive.
  EXPECT_TRUE(ren.ClipBox(12, 8, -3, 2));
  EXPECT_EQ(ren.ClipBoxValue(), (std::array<int, 4>{0, 2, 9, 8}));
  // A box one pixel wide is rejected, and so is one off the surface: the
  // box becomes empty.
  EXPECT_FALSE(ren.ClipBox(0, 0, 0, 10));
  // The minimum lies above the maximum, so no coordinate can be inside.
  EXPECT_EQ(ren.ClipBoxValue(), (std::array<int, 4>{1, 1, 0, 0}));
  // A valid box is set again first, so that the next rejection is seen to empty it.
  EXPECT_TRUE(ren.ClipBox(0, 0, 1, 1));
  EXPECT_FALSE(ren.ClipBox(12, 0, 15, 5));
  EXPECT_EQ(ren.ClipBoxValue(), (std::array<int, 4>{1, 1, 0, 0}));
  const auto colors = numberedColors(10);
  const std::vector<std::uint8_t> covers(10, 255);
  for (int y = 0; y < 10; ++y) {
    ren.BlendColorHspan(0, y, 10, colors, covers, 255);
  }
  for (const std::uint8_t b : s.bytes) {
    ASSERT_EQ(b, 0);
  }
}

TEST(RendererBaseTest, SpansAreCutToTheClipBox) {
  Surface s(10, 3);
  RendererBase<PixFmtRGBA32Pre> ren{PixFmtRGBA32Pre(s.rbuf)};
  ASSERT_TRUE(ren.ClipBox(2, 1, 6, 2));
  const auto colors = numberedColors(10);
  std::vector<std::uint8_t> covers(10, 255);
  covers[3] = 0;  // colour 3 lands on x = 2 when the span starts at −1
  // Pixel x gets colour x + 1, whose red is x + 2: 5 at x = 3 and 8 at x = 6. Pixel 2 stays blank
  // only if the covers are shifted along with the colours.
  ren.BlendColorHspan(-1, 1, 10, colors, covers, 255);
  ren.BlendColorHspan(0, 0, 10, colors, covers, 255);  // row outside the box
  EXPECT_EQ(s.At(1, 1), Color{});
  EXPECT_EQ(s.At(2, 1), Color{});
  EXPECT_EQ(s.At(3, 1).R, 5);
  EXPECT_EQ(s.At(6, 1).R, 8);
  EXPECT_EQ(s.At(7, 1), Color{});
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(s.At(x, 0), Color{}) << x;
  }
}

}  // namespace
}  // namespace render
