/*
 * Checks image drawing byte by byte against values worked out in the tests themselves. Small
 * helpers build RGBA images and read pixels back from the surface. The first two tests drive a
 * bare engine, which needs Attach before it has a surface; the others draw through a Context and
 * use Engine() where they need a setting or a source rectangle. Filter, transform, clip box and
 * blend colour are settings rather than draw arguments, so they are set before the draw they
 * should affect.
 */
#include "render/graphics2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "render/context.h"
#include "render/test_util.h"

namespace render {
namespace {

Color pixelAt(const Context& ctx, int x, int y) {
  const auto d = ctx.GetImage().Data();
  const std::uint8_t* p = &d[static_cast<std::size_t>((y * ctx.Width() + x) * 4)];
  return {p[0], p[1], p[2], p[3]};
}

// Stores the bytes as given, so translucent colours must already be premultiplied. pixels must
// hold w·h entries in row order, because the stride is fixed at w·4.
Image makeImage(int w, int h, const std::vector<Color>& pixels) {
  auto buf = std::make_shared<std::vector<std::uint8_t>>();
  for (const Color& c : pixels) {
    buf->insert(buf->end(), {c.R, c.G, c.B, c.A});
  }
  return NewImage(buf, w, h, w * 4);
}

// Premultiplied pixels with every alpha from 0 to 255 along the way.
Image premultipliedImage(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Color> pixels;
  for (int i = 0; i < w * h; ++i) {
    // Alpha is the pixel index modulo 256, so 36 by 36 pixels run through the full range five
    // times, while a 4 by 4 image gets only 0 to 15.
    const auto a = static_cast<std::uint8_t>(i % 256);
    // The remainder modulo a + 1 keeps a channel at or below alpha, as premultiplied colour
    // requires: alpha 3 gives 0 to 3.
    const auto channel = [&] { return static_cast<std::uint8_t>(a == 0 ? 0 : rng() % (a + 1u)); };
    pixels.push_back({channel(), channel(), channel(), a});
  }
  return makeImage(w, h, pixels);
}

TEST(Graphics2DTest, EngineDefaultsAndAttach) {
  engine::Graphics2D g;
  EXPECT_EQ(g.GetFillColor(), White);
  EXPECT_EQ(g.GetLineColor(), Black);
  EXPECT_EQ(g.GetClipBox(), (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(g.RendererClipBox().has_value());  // no pixel format before attaching
  EXPECT_EQ(g.GetImageFilter(), 1);
  EXPECT_EQ(g.GetImageFilterLUT().Diameter(), 2);

  std::vector<std::uint8_t> bytes(7 * 5 * 4);
  // Moves two settings off their defaults, so the checks after Attach can tell a reset from values
  // that were never changed.
  g.FillColor(Black);
  g.ImageFilter(5);
  g.Attach(bytes, 7, 5, 28);
  EXPECT_EQ(g.GetFillColor(), White);
  EXPECT_EQ(g.GetImageFilter(), 1);
  EXPECT_EQ(g.GetImageFilterLUT().Diameter(), 2);
  // The same area in two forms: the engine's box ends past the last pixel at 7, 5, while the
  // renderer's box includes its last pixel at 6, 4.
  EXPECT_EQ(g.GetClipBox(), (std::array<double, 4>{0, 0, 7, 5}));
  EXPECT_EQ(g.RendererClipBox(), (std::array<int, 4>{0, 0, 6, 4}));
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(g.RasterizerGamma()[static_cast<std::size_t>(i)], i);
  }

  g.ClipBox(1.9, 1.2, 5.7, 3.99);  // truncated for the renderer
  EXPECT_EQ(g.RendererClipBox(), (std::array<int, 4>{1, 1, 5, 3}));

  std::vector<std::uint8_t> none;
  g.Attach(none, 0, 0, 0);  // a zero-sized surface has no pixel formats
  EXPECT_FALSE(g.RendererClipBox().has_value());
}

TEST(Graphics2DTest, RasterizerGammaFollowsMasterAlphaGammaAndAntiAliasOff) {
  engine::Graphics2D g;
  std::vector<std::uint8_t> bytes(4 * 4 * 4);
  g.Attach(bytes, 4, 4, 16);
  g.MasterAlpha(0.5);
  EXPECT_EQ(g.RasterizerGamma()[255], 127);  // 127.5 truncated
  EXPECT_EQ(g.RasterizerGamma()[100], 50);
  EXPECT_EQ(g.RasterizerGamma()[0], 0);
  g.MasterAlpha(1);
  g.AntiAliasGamma(2);
  EXPECT_EQ(g.RasterizerGamma()[64], 127);  // √(64/255) × 255 = 127.75
  EXPECT_EQ(g.RasterizerGamma()[255], 255);
  // Gamma is still 2 here, yet the table turns into a step: no coverage stays 0 and the smallest
  // coverage already counts as full.
  g.AntiAliasOff(true);
  EXPECT_EQ(g.RasterizerGamma()[0], 0);
  EXPECT_EQ(g.RasterizerGamma()[1], 255);
  EXPECT_EQ(g.RasterizerGamma()[128], 255);
}

// The destination is 36 by 36 like the source, so each sample falls on a pixel centre and the
// bilinear filter has nothing to mix.
TEST(Graphics2DTest, IdentityDrawOverBlackReproducesColoursExactly) {
  Context ctx = NewContext(187, 90);
  ctx.Clear(Black);
  const Image img = premultipliedImage(36, 36, 7);
  ASSERT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&img, 16, 32, 52, 68));
  const auto src = img.Data();
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 187; ++x) {
      // The far edges are exclusive: a rectangle from 16 to 52 covers columns 16 to 51. Pixels
      // outside are compared too, so a draw that spills over an edge fails.
      const bool inside = x >= 16 && x < 52 && y >= 32 && y < 68;
      Color expected = Black;
      if (inside) {
        // Over opaque black: R = r + 0 − mul(0, α) = r and A = α + 255 − α.
        const std::uint8_t* p = &src[static_cast<std::size_t>(((y - 32) * 36 + (x - 16)) * 4)];
        expected = {p[0], p[1], p[2], 255};
      }
      ASSERT_EQ(pixelAt(ctx, x, y), expected)
          << x << "," << y << " see " << testing::DumpPng("identity", ctx.GetImage().Data(), 187, 90);
    }
  }
}

TEST(Graphics2DTest, TwoByTwoEnlargedToFourByFour) {
  // Source R values; the other channels are 0 and alpha is 255.
  const int v[2][2] = {{0, 64}, {128, 255}};
  const Image img = makeImage(2, 2, {{0, 0, 0, 255}, {64, 0, 0, 255}, {128, 0, 0, 255}, {255, 0, 0, 255}});
  Context ctx = NewContext(4, 4);
  ASSERT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&img, 0, 0, 4, 4));
  // Destination pixel d samples source coordinate (d + 0.5) / 2 − 0.5: −0.25,
  // 0.25, 0.75, 1.25. In 1/256: weights of source column/row 0 and 1 (with
  // column −1 and 2 clamped onto 0 and 1).
  const int w0[4] = {256, 192, 64, 0};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const int wx[2] = {w0[x], 256 - w0[x]};
      const int wy[2] = {w0[y], 256 - w0[y]};
      // Both weight pairs sum to 256, so the total weight is 65536; starting at half of that makes
      // the shift round to nearest. Pixel 1, 1 adds 64·64·192, 128·192·64 and 255·64·64 to 32768,
      // which makes 3436544 and gives 52.
      int acc = 32768;
      for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
          acc += wx[c] * wy[r] * v[r][c];
        }
      }
      const Color expected{static_cast<std::uint8_t>(acc >> 16), 0, 0, 255};
      EXPECT_EQ(pixelAt(ctx, x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(pixelAt(ctx, 0, 0).R, 0);
  EXPECT_EQ(pixelAt(ctx, 3, 3).R, 255);
  EXPECT_EQ(pixelAt(ctx, 1, 0).R, 16);  // (192·0 + 64·64)/256 = 16: 3:1 mix
}

// Reference bilinear sampling for an exact 2:1 enlargement: destination pixel
// d lies at source subpixel (2d + 1)·64, less the half pixel.
Color halfScaleBilinear(const Image& img, int x, int y) {
  const auto d = img.Data();
  const auto at = [&](int sx, int sy) {
    // A 187 pixel wide image is asked for column −1 at x = 0 and for column 187 at x = 373; both
    // must repeat the edge.
    sx = std::clamp(sx, 0, img.Width() - 1);
    sy = std::clamp(sy, 0, img.Height() - 1);
    return &d[static_cast<std::size_t>((sy * img.Width() + sx) * 4)];
  };
  // In units of 1/256 source pixel, x = 0 gives −64 and x = 1 gives 64.
  const int xh = (2 * x + 1) * 64 - 128;
  const int yh = (2 * y + 1) * 64 - 128;
  // The shift rounds down and the mask keeps the fraction positive for negative positions too: −64
  // becomes column −1 with fraction 192.
  const int xl = xh >> 8;
  const int yl = yh >> 8;
  const int fx = xh & 255;
  const int fy = yh & 255;
  std::uint8_t out[4];
  for (int i = 0; i < 4; ++i) {
    // All four channels use the same weights, alpha included, so an opaque source stays at exactly
    // 255.
    const int acc = 32768 + at(xl, yl)[i] * (256 - fx) * (256 - fy) + at(xl + 1, yl)[i] * fx * (256 - fy) +
                    at(xl, yl + 1)[i] * (256 - fx) * fy + at(xl + 1, yl + 1)[i] * fx * fy;
    out[i] = static_cast<std::uint8_t>(acc >> 16);
  }
  return {out[0], out[1], out[2], out[3]};
}

TEST(Graphics2DTest, OpaquePanelEnlargedTwiceMatchesTheReference) {
  std::mt19937 rng(3);
  std::vector<Color> pixels;
  for (int i = 0; i < 187 * 90; ++i) {
    // Alpha is 255 throughout, so the drawn bytes are the samples themselves, with no share of the
    // surface below.
    pixels.push_back({static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                      static_cast<std::uint8_t>(rng()), 255});
  }
  const Image panel = makeImage(187, 90, pixels);
  Context untouched = NewContext(374, 180);
  Context ctx = NewContext(374, 180);
  ctx.SetImageFilter(1);
  ASSERT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&panel, 0, 0, 374, 180));
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 374; ++x) {
      ASSERT_EQ(pixelAt(ctx, x, y), halfScaleBilinear(panel, x, y))
          << x << "," << y << " see " << testing::DumpPng("enlarged", ctx.GetImage().Data(), 374, 180);
    }
  }
  for (const std::uint8_t b : untouched.GetImage().Data()) {
    ASSERT_EQ(b, 0);
  }
}

TEST(Graphics2DTest, ErrorsAreReturnedWithTheirTexts) {
  Context ctx = NewContext(8, 8);
  const Image img = premultipliedImage(4, 4, 1);
  const auto nil = ctx.GetGraphics2D().TransformImageSimple(nullptr, 0, 0, 4, 4);
  ASSERT_FALSE(nil);
  EXPECT_EQ(nil.error().message, "image is nil");

  engine::Graphics2D& g = ctx.GetGraphics2D().Engine();
  const engine::Image internal = img.ToInternalImage();
  EXPECT_EQ(g.TransformImage(nullptr, 0, 0, 1, 1, 0, 0, 1, 1).error().message, "image is nil");
  // Each rectangle leaves the 4 by 4 image by one pixel on a single side: right, bottom, left,
  // top.
  const struct {
    int x1, y1, x2, y2;
  } bad[] = {{0, 0, 5, 4}, {0, 0, 4, 5}, {-1, 0, 4, 4}, {0, -1, 4, 4}};
  for (const auto& r : bad) {
    const auto result = g.TransformImage(&internal, r.x1, r.y1, r.x2, r.y2, 0, 0, 4, 4);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "invalid source rectangle bounds");
  }
  for (const std::uint8_t b : ctx.GetImage().Data()) {
    ASSERT_EQ(b, 0);
  }
  // A sub-rectangle maps only those source pixels: column 2 at its own size.
  ASSERT_TRUE(g.TransformImage(&internal, 2, 0, 3, 4, 5, 0, 6, 4));
  const auto src = img.Data();
  EXPECT_EQ(pixelAt(ctx, 5, 1).R, src[(1 * 4 + 2) * 4]);
}

TEST(Graphics2DTest, NearestAndFilteredGenerators) {
  const Image img = makeImage(2, 1, {{10, 10, 10, 255}, {250, 250, 250, 255}});
  Context nearest = NewContext(4, 2);
  nearest.SetImageFilter(0);
  ASSERT_TRUE(nearest.GetGraphics2D().TransformImageSimple(&img, 0, 0, 4, 1));
  // Columns 1 and 2 sit on either side of the border between the two source pixels. Bilinear
  // sampling would already mix there: column 1 lies at 0.25 and would read 0.75·10 + 0.25·250 =
  // 70.
  EXPECT_EQ(pixelAt(nearest, 1, 0).R, 10);
  EXPECT_EQ(pixelAt(nearest, 2, 0).R, 250);

  // A constant image stays constant under every normalised filter.
  const Image flat = makeImage(3, 3, std::vector<Color>(9, Color{90, 60, 30, 200}));
  for (int code = 2; code <= 16; ++code) {
    Context ctx = NewContext(9, 9);
    ctx.SetImageFilter(code);
    ASSERT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&flat, 0, 0, 9, 9));
    for (int i = 0; i < 81; ++i) {
      ASSERT_EQ(pixelAt(ctx, i % 9, i / 9), (Color{90, 60, 30, 200})) << "code " << code;
    }
  }

  // Catmull-Rom overshoots at a hard edge; the result stays in 0..255 and premultiplied.
  const Image edge = makeImage(4, 1, {{0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}});
  Context ctx = NewContext(16, 2);  // a surface one pixel high takes no drawing
  ctx.SetImageFilter(6);
  ASSERT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&edge, 0, 0, 16, 1));
  for (int x = 0; x < 16; ++x) {
    const Color c = pixelAt(ctx, x, 0);
    EXPECT_EQ(c.A, 255);
    EXPECT_EQ(c.R, c.G);
  }
  // Four source pixels become sixteen columns, so column 0 samples at −0.375. The filter's four
  // taps then reach columns −2 to 1, which clamp to the two black pixels; column 15 sees the white
  // pair in the same way.
  EXPECT_EQ(pixelAt(ctx, 0, 0).R, 0);
  EXPECT_EQ(pixelAt(ctx, 15, 0).R, 255);
}

TEST(Graphics2DTest, BlendColorAlphaScalesSamples) {
  const Image img = makeImage(2, 1, {{255, 1, 0, 255}, {255, 1, 0, 255}});
  Context ctx = NewContext(2, 2);
  // The blend colour is black, yet red survives in the result, as its alpha alone takes part. 255
  // becomes 128 by 255·128/255, and 1 becomes 0.502, which rounds up to 1.
  ctx.GetGraphics2D().Engine().ImageBlendColor({0, 0, 0, 128});
  ASSERT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&img, 0, 0, 2, 1));
  EXPECT_EQ(pixelAt(ctx, 0, 0), (Color{128, 1, 0, 128}));
}

TEST(Graphics2DTest, WorldTransformAppliesAfterTheRectangle) {
  const Image img = premultipliedImage(3, 3, 5);
  Context ctx = NewContext(10, 10);
  ctx.Clear(Black);
  TransAffine shift;
  shift.TX = 4;
  shift.TY = 5;
  ctx.GetGraphics2D().Engine().Transform(shift);
  ASSERT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&img, 0, 0, 3, 3));
  const auto src = img.Data();
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 4 && x < 7 && y >= 5 && y < 8;
      const Color expected =
          inside ? Color{src[static_cast<std::size_t>(((y - 5) * 3 + x - 4) * 4)],
                         src[static_cast<std::size_t>(((y - 5) * 3 + x - 4) * 4 + 1)],
                         src[static_cast<std::size_t>(((y - 5) * 3 + x - 4) * 4 + 2)], 255}
                 : Black;
      ASSERT_EQ(pixelAt(ctx, x, y), expected) << x << "," << y;
    }
  }
}

TEST(Graphics2DTest, FarAwayDestinationsDrawNothing) {
  const Image img = premultipliedImage(4, 4, 2);
  Context ctx = NewContext(20, 20);
  // 65536 is 2 to the 16th, so a coordinate cut to 16 bits would turn the first rectangle into 0
  // to 10 and show on the surface.
  Graphics2D& g = ctx.GetGraphics2D();
  // Beyond 32767 pixels and far negative: nothing may wrap onto the surface.
  ASSERT_TRUE(g.TransformImageSimple(&img, 65536, 0, 65546, 10));
  ASSERT_TRUE(g.TransformImageSimple(&img, -70000, -70000, -69990, -69990));
  // Mirrored, without height and far outside the 64-bit integer range; like the other two, it
  // counts as a success rather than an error.
  ASSERT_TRUE(g.TransformImageSimple(&img, 1e300, 1e300, -1e300, 1e300));
  for (const std::uint8_t b : ctx.GetImage().Data()) {
    ASSERT_EQ(b, 0);
  }
}

// Random pixels, all opaque unless a translucent one is asked for.
Image randomImage(int w, int h, unsigned seed, bool oneTranslucent) {
  std::mt19937 rng(seed);
  std::vector<Color> pixels;
  for (int i = 0; i < w * h; ++i) {
    pixels.push_back({static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                      static_cast<std::uint8_t>(rng()), 255});
  }
  if (oneTranslucent) {
    // Near the middle of the image and premultiplied, with no channel above alpha 40. It is
    // written after the loop, so the other pixels do not depend on it.
    pixels[static_cast<std::size_t>(w * h / 2)] = {10, 20, 30, 40};
  }
  return makeImage(w, h, pixels);
}

// The direct path for opaque scaled images must give the bytes of the
// general rasteriser path, both where it applies and where its conditions
// send the draw back to the general path.
TEST(Graphics2DTest, DirectImageSpansGiveTheGeneralPathsBytes) {
  struct Case {
    const char* name;
    int w, h;
    double x1, y1, x2, y2;  // destination rectangle
    double scaleX, scaleY;  // world transform, with a shift of 3, 2
    bool translucent;
    std::array<double, 4> clip;
  };
  constexpr std::array<double, 4> kFull{0, 0, 400, 300};
  // The world transform comes after the rectangle: "world scale" covers 3 to 83 across and 2 to 62
  // down. The last case runs to column 453 on a surface 400 wide. Shift and scale are whole
  // numbers, so only "fractional edges" leaves the pixel grid.
  const Case cases[] = {
      {"scale 1", 37, 23, 0, 0, 37, 23, 1, 1, false, kFull},
      {"scale 2", 37, 23, 0, 0, 74, 46, 1, 1, false, kFull},
      {"scale 3 at an offset", 41, 19, 5, 7, 128, 64, 1, 1, false, kFull},
      {"scale 4", 29, 31, 0, 0, 116, 124, 1, 1, false, kFull},
      {"scale 1.5", 40, 20, 1, 1, 61, 31, 1, 1, false, kFull},
      {"scale 2.5 by 3.25", 16, 12, 0, 0, 40, 39, 1, 1, false, kFull},
      {"shrunk", 90, 60, 0, 0, 45, 30, 1, 1, false, kFull},
      {"world scale", 20, 10, 0, 0, 40, 20, 2, 3, false, kFull},
      {"mirrored", 20, 10, 40, 0, 0, 20, 1, 1, false, kFull},
      {"one translucent pixel", 37, 23, 0, 0, 74, 46, 1, 1, true, kFull},
      {"fractional edges", 37, 23, 0.5, 0.25, 74.5, 46.75, 1, 1, false, kFull},
      {"clipped", 37, 23, 0, 0, 74, 46, 1, 1, false, {10, 10, 50, 30}},
      {"beyond the surface", 37, 23, 300, 200, 450, 292, 1, 1, false, kFull},
  };
  unsigned seed = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Image img = randomImage(k.w, k.h, ++seed, k.translucent);
    const auto draw = [&](bool direct) {
      Context ctx = NewContext(400, 300);
      ctx.Clear(Color{9, 8, 7, 255});
      engine::Graphics2D& g = ctx.GetGraphics2D().Engine();
      g.DirectImageSpans(direct);
      TransAffine world;
      world.SX = k.scaleX;
      world.SY = k.scaleY;
      world.TX = 3;
      world.TY = 2;
      g.Transform(world);
      g.ClipBox(k.clip[0], k.clip[1], k.clip[2], k.clip[3]);
      // EXPECT rather than ASSERT, since a failing ASSERT returns without a value, which a lambda
      // returning a vector does not allow.
      EXPECT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&img, k.x1, k.y1, k.x2, k.y2));
      const auto d = ctx.GetImage().Data();
      // Copied out, as ctx is gone when the lambda returns.
      return std::vector<std::uint8_t>(d.begin(), d.end());
    };
    Context cleared = NewContext(400, 300);
    cleared.Clear(Color{9, 8, 7, 255});
    const auto blank = cleared.GetImage().Data();
    const std::vector<std::uint8_t> general = draw(false), direct = draw(true);
    // The draw must have changed something, or the comparison shows nothing.
    ASSERT_FALSE(std::equal(general.begin(), general.end(), blank.begin()));
    ASSERT_EQ(direct, general) << "see " << testing::DumpPng("direct", direct, 400, 300) << " and "
                               << testing::DumpPng("general", general, 400, 300);
  }
}

}  // namespace
}  // namespace render
