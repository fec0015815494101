#include "render/context.h"

#include <gtest/gtest.h>

#include <vector>

namespace render {
namespace {

TEST(ContextTest, NewContextIsTransparentAndSharesItsBuffer) {
  Context ctx = NewContext(5, 3);
  EXPECT_EQ(ctx.Width(), 5);
  EXPECT_EQ(ctx.Height(), 3);
  EXPECT_EQ(ctx.LineWidth(), 1);
  ASSERT_EQ(ctx.GetImage().Data().size(), 5u * 3u * 4u);
  for (const std::uint8_t b : ctx.GetImage().Data()) {
    ASSERT_EQ(b, 0);
  }
  engine::Graphics2D& g = ctx.GetGraphics2D().Engine();
  EXPECT_EQ(g.GetFillColor(), Black);
  EXPECT_EQ(g.GetLineColor(), Black);
  EXPECT_EQ(g.GetLineWidth(), 1);

  ctx.Clear({10, 20, 30, 40});
  const Image image = ctx.GetImage();  // shares the bytes, survives the context
  ctx = NewContext(1, 1);
  for (std::size_t i = 0; i < image.Data().size(); i += 4) {
    EXPECT_EQ(image.Data()[i], 10);
    EXPECT_EQ(image.Data()[i + 1], 20);
    EXPECT_EQ(image.Data()[i + 2], 30);
    EXPECT_EQ(image.Data()[i + 3], 40);
  }
}

TEST(ContextTest, ZeroSizedContextsAcceptEverythingAndChangeNothing) {
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 7}, std::pair{7, 0}, std::pair{-3, 4}}) {
    Context ctx = NewContext(w, h);
    EXPECT_TRUE(ctx.GetImage().Data().empty());
    ctx.Clear(Black);
    const Image img = NewImage(std::make_shared<std::vector<std::uint8_t>>(16, 255), 2, 2, 8);
    EXPECT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&img, 0, 0, 2, 2));
  }
}

TEST(ContextTest, ImagesWithoutDataDrawTransparentBlack) {
  Context ctx = NewContext(4, 4);
  ctx.Clear({1, 2, 3, 4});
  const Image noData = NewImage(nullptr, 4, 4, 16);
  EXPECT_TRUE(noData.Data().empty());
  EXPECT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&noData, 0, 0, 4, 4));
  const Image zero = NewImage(std::make_shared<std::vector<std::uint8_t>>(), 0, 0, 0);
  EXPECT_TRUE(ctx.GetGraphics2D().TransformImageSimple(&zero, 0, 0, 4, 4));
  for (std::size_t i = 0; i < ctx.GetImage().Data().size(); ++i) {
    ASSERT_EQ(ctx.GetImage().Data()[i], i % 4 + 1);
  }
}

TEST(StandardImageTest, ConversionPremultipliesStraightAlpha) {
  // (200, 100, 50, 128) straight: 200·257·128/255 = 25800 → 100, 12900 → 50,
  // 6450 → 25, alpha 128·257 = 32896 → 128.
  const std::vector<std::uint8_t> pix = {200, 100, 50, 128, 200, 100, 50, 255, 9, 9, 9, 0,
                                         7,   8,   9,  10,  1,   2,   3,  4,   5, 6, 7, 8};
  const StandardImage straight{StandardImage::Layout::NRGBA, 10, 20, 13, 22, 12, pix};
  const Image img = NewImageFromStandardImage(straight);
  ASSERT_EQ(img.Width(), 3);
  ASSERT_EQ(img.Height(), 2);
  EXPECT_EQ(img.Stride(), 12);
  const std::vector<std::uint8_t> expected = {100, 50, 25, 128, 200, 100, 50, 255, 0, 0, 0, 0,
                                              0,   0,  0,  10,  0,   0,   0,  4,   0, 0, 0, 8};
  EXPECT_EQ(std::vector<std::uint8_t>(img.Data().begin(), img.Data().end()), expected);

  StandardImage premultiplied = straight;
  premultiplied.layout = StandardImage::Layout::RGBA;
  const Image same = NewImageFromStandardImage(premultiplied);
  EXPECT_EQ(std::vector<std::uint8_t>(same.Data().begin(), same.Data().end()), pix);
}

TEST(StandardImageTest, SubImagesAndShortPixelDataAreSafe) {
  const std::vector<std::uint8_t> pix = {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255};
  const StandardImage strip{StandardImage::Layout::NRGBA, 0, 0, 3, 1, 12, pix};
  const Image middle = NewImageFromStandardImage(strip.SubImage(1, 0, 2, 1));
  ASSERT_EQ(middle.Width(), 1);
  EXPECT_EQ(middle.Data()[0], 2);

  const Image outside = NewImageFromStandardImage(strip.SubImage(5, 0, 9, 1));
  EXPECT_EQ(outside.Width(), 0);
  EXPECT_TRUE(outside.Data().empty());

  // Bounds larger than the bytes: missing pixels are transparent black.
  const StandardImage truncated{StandardImage::Layout::NRGBA, 0, 0, 3, 2, 12, pix};
  const Image t = NewImageFromStandardImage(truncated);
  ASSERT_EQ(t.Data().size(), 24u);
  EXPECT_EQ(t.Data()[8], 3);
  EXPECT_EQ(t.Data()[12 + 3], 0);
}

}  // namespace
}  // namespace render
