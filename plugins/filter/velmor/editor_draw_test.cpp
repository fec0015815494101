#include "plugins/filter/velmor/editor_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/png_writer.h"

namespace velmor {
namespace {

constexpr std::uint8_t kOld[4] = {100, 50, 0, 77};

// A canvas of one colour, so every painted pixel can be worked out by hand.
std::vector<std::uint8_t> plainCanvas() {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kPanelWidth) * kPanelHeight * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = kOld[i % 4];
  return pixels;
}

struct Rgba {
  int r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

Rgba at(const std::vector<std::uint8_t>& pixels, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * kPanelWidth + x) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

constexpr Rgba kInk{222, 219, 217, 77};
constexpr Rgba kUntouched{100, 50, 0, 77};

TEST(PaintCaption, FourByFourCoverageIsAveragedOntoTheBox) {
  // Glyph 'A': advance 8, an 8 × 4 block of full coverage; 'B': advance 8,
  // 6 wide. In a 4 × 2 box the mask is 16 × 8: pen (16 - 8) / 2 = 4, and
  // with size 3 the baseline is row 4, so rows 0..3 are covered.
  const std::vector<std::uint8_t> full(32, 255);
  velmorX11Glyphs font;
  font['A'] = {8, 0, 4, 8, 4, full};
  font['B'] = {8, 0, 4, 6, 4, std::span<const std::uint8_t>(full).first(24)};
  std::vector<std::uint8_t> scratch(kTextScratchSize);
  const panelRect box{10, 10, 14, 12};

  std::vector<std::uint8_t> pixels = plainCanvas();
  paintVelmorCaption(pixels, scratch, box, "A", font, 3);
  EXPECT_EQ(at(pixels, 10, 10), kUntouched);  // mask columns 0..3 are empty
  EXPECT_EQ(at(pixels, 11, 10), kInk);        // a = 4080
  EXPECT_EQ(at(pixels, 12, 10), kInk);
  EXPECT_EQ(at(pixels, 13, 10), kUntouched);
  EXPECT_EQ(at(pixels, 11, 11), kUntouched);  // mask rows 4..7 are empty

  pixels = plainCanvas();
  paintVelmorCaption(pixels, scratch, box, "B", font, 3);
  EXPECT_EQ(at(pixels, 11, 10), kInk);
  // Columns 8 and 9 of 8..11: a = 2040, (ink · 2040 + 2040 · old) / 4080.
  EXPECT_EQ(at(pixels, 12, 10), (Rgba{(222 + 100) / 2, (219 + 50) / 2, (217 + 0) / 2, 77}));

  // Wider than its box: centred with a negative pen and cut at both sides,
  // nothing outside the box changes.
  font['W'] = {40, 0, 4, 8, 4, full};
  pixels = plainCanvas();
  paintVelmorCaption(pixels, scratch, box, "WWWWW", font, 3);  // pen (16 - 200) / 2 = -92
  for (int y = 0; y < kPanelHeight; ++y) {
    for (int x = 0; x < kPanelWidth; ++x) {
      const bool inBox = x >= 10 && x < 14 && y >= 10 && y < 12;
      if (!inBox) {
        ASSERT_EQ(at(pixels, x, y), kUntouched) << x << "," << y;
      }
    }
  }
  // Glyph 3 of 5 starts at -92 + 80 = -12 and covers mask columns 0..-5: none;
  // glyph 4 at 28: none. So the box is untouched too.
  EXPECT_EQ(at(pixels, 11, 10), kUntouched);
}

TEST(PaintCaption, BoxesReachingPastTheCanvasAreClipped) {
  const std::vector<std::uint8_t> full(64 * 64, 255);
  velmorX11Glyphs font;
  font['M'] = {64, 0, 64, 64, 64, full};
  std::vector<std::uint8_t> scratch(kTextScratchSize);
  std::vector<std::uint8_t> pixels = plainCanvas();
  const std::vector<std::uint8_t> before = pixels;
  paintVelmorCaption(pixels, scratch, {180, 80, 200, 100}, "M", font, 63);
  EXPECT_EQ(pixels.size(), before.size());
  EXPECT_EQ(at(pixels, 186, 89), kInk);  // the last canvas pixel lies in the box
  // A box the scratch cannot hold paints nothing.
  pixels = before;
  paintVelmorCaption(pixels, scratch, {0, 0, 187, 90}, "M", font, 63);
  EXPECT_EQ(pixels, before);
}

class PaintEntry : public ::testing::Test {
 protected:
  const velmorX11Glyphs& typed() {
    const auto& fonts = velmorSampledFonts();
    EXPECT_TRUE(fonts);
    return *fonts->size(16);
  }
  std::vector<std::uint8_t> scratch = std::vector<std::uint8_t>(kTextScratchSize);
  std::vector<std::uint8_t> pixels = plainCanvas();
  const panelRect box = kValueBounds[1];  // 36 × 20 at (76, 66)
  Rgba inBox(int x, int y) const { return at(pixels, box.Min.X + x, box.Min.Y + y); }
};

TEST_F(PaintEntry, EmptyTextIsABlackBoxWithACaret) {
  paintVelmorEntry(pixels, scratch, box, {1, 0, 0, ""}, typed());
  for (int y = 0; y < box.Height(); ++y) {
    for (int x = 0; x < box.Width(); ++x) {
      const bool caret = x == 0 && y >= 1 && y <= 18;
      ASSERT_EQ(inBox(x, y), caret ? kInk : (Rgba{0, 0, 0, 77})) << x << "," << y;
    }
  }
  EXPECT_EQ(at(pixels, box.Min.X - 1, box.Min.Y), kUntouched);
  EXPECT_EQ(at(pixels, box.Max.X, box.Min.Y), kUntouched);
}

TEST_F(PaintEntry, SelectionIsHighlightedAndHidesTheCaret) {
  // "12" all selected (anchor 0, caret 2): columns 0..17 lie in the
  // selection. Row 0 is above the digits (their top is 12 above baseline
  // 16), so there the selection shows its bare highlight colour.
  paintVelmorEntry(pixels, scratch, box, {1, 2, 0, "12"}, typed());
  const Rgba highlight{51, 153, 255, 77};
  EXPECT_EQ(inBox(0, 0), highlight);
  EXPECT_EQ(inBox(17, 0), highlight);
  EXPECT_EQ(inBox(17, 19), highlight);
  EXPECT_EQ(inBox(18, 0), (Rgba{0, 0, 0, 77}));
  EXPECT_EQ(inBox(18, 10), (Rgba{0, 0, 0, 77}));  // no caret beside a selection
  // Inside a glyph's full coverage the selected text is white.
  bool white = false;
  for (int y = 4; y < 16; ++y) {
    for (int x = 0; x < 18; ++x) white = white || inBox(x, y) == Rgba{255, 255, 255, 77};
  }
  EXPECT_TRUE(white);
}

TEST_F(PaintEntry, LongTextScrollsToKeepTheCaretOnTheLastColumn) {
  // Eight digits are 72 pixels: the caret at the end sits at x = 35.
  paintVelmorEntry(pixels, scratch, box, {1, 8, 8, "12345678"}, typed());
  for (int y = 1; y <= 18; ++y) EXPECT_EQ(inBox(35, y), kInk) << y;
  EXPECT_EQ(inBox(35, 0), (Rgba{0, 0, 0, 77}));
  EXPECT_EQ(inBox(35, 19), (Rgba{0, 0, 0, 77}));
  // Ink only: every pixel is a × ink / 255 for one coverage a.
  for (int y = 0; y < box.Height(); ++y) {
    for (int x = 0; x < box.Width(); ++x) {
      const Rgba p = inBox(x, y);
      bool found = false;
      for (int a = 0; a <= 255 && !found; ++a) found = p == Rgba{a * 222 / 255, a * 219 / 255, a * 217 / 255, 77};
      ASSERT_TRUE(found) << x << "," << y << " " << p;
    }
  }
}

TEST(PaintText, EntryReplacesOnlyItsOwnValueBox) {
  const std::array<double, 3> values{200, 3, 1.4};
  render::Context labelled = velmorDials({200, 3, 1.4});
  render::Context editing = velmorDials({200, 3, 1.4});
  ASSERT_FALSE(paintVelmorX11Text(labelled.GetImage().Data(), values, nullptr));
  const velmorEntry six{1, 1, 1, "6"};
  ASSERT_FALSE(paintVelmorX11Text(editing.GetImage().Data(), values, &six));
  const auto a = labelled.GetImage().Data();
  const auto b = editing.GetImage().Data();
  const panelRect middle = kValueBounds[1];
  int inkedLabels = 0;
  for (int y = 0; y < kPanelHeight; ++y) {
    for (int x = 0; x < kPanelWidth; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * kPanelWidth + x) * 4;
      const bool inMiddle = x >= middle.Min.X && x < middle.Max.X && y >= middle.Min.Y && y < middle.Max.Y;
      if (!inMiddle) {
        ASSERT_TRUE(std::equal(a.begin() + i, a.begin() + i + 4, b.begin() + i)) << x << "," << y;
        inkedLabels += (y >= 66 && a[i] != 0);
      }
    }
  }
  EXPECT_GT(inkedLabels, 0);  // the outer boxes do show their labels
  // The caret after "6" (9 pixels) in ink, on the middle box's black.
  const auto px = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(middle.Min.Y + y) * kPanelWidth + middle.Min.X + x) * 4;
    return Rgba{b[i], b[i + 1], b[i + 2], b[i + 3]};
  };
  EXPECT_EQ(px(9, 1), (Rgba{222, 219, 217, 255}));
  EXPECT_EQ(px(9, 18), (Rgba{222, 219, 217, 255}));
  EXPECT_EQ(px(20, 10), (Rgba{0, 0, 0, 255}));
  // The headers are painted: some ink above the dials.
  int inkedHeaders = 0;
  for (int y = 8; y < 32; ++y) {
    for (int x = 0; x < kPanelWidth; ++x) inkedHeaders += a[(static_cast<std::size_t>(y) * kPanelWidth + x) * 4] != 0;
  }
  EXPECT_GT(inkedHeaders, 0);
}

PanelFrameInput frameInput(std::array<double, 3> values) {
  PanelFrameInput in;
  in.values = values;
  return in;
}

TEST(PanelFrames, OnlyChangedValuesOrARepaintDrawAgain) {
  velmorPanelFrames frames;
  const PanelFrameInput first = frameInput({200, 2, 1.4});
  EXPECT_TRUE(frames.next(first));
  EXPECT_FALSE(frames.next(first));  // unchanged: nothing drawn
  PanelFrameInput typing = first;
  const velmorEntry two{0, 1, 1, "2"};
  typing.entry = &two;
  EXPECT_FALSE(frames.next(typing));  // the entry repaints only when marked dirty
  frames.markDirty();
  EXPECT_TRUE(frames.next(typing));
  EXPECT_FALSE(frames.next(typing));
  EXPECT_TRUE(frames.next(frameInput({200, 2, 1.5})));  // a value changed elsewhere
  EXPECT_FALSE(frames.next(frameInput({200, 2, 1.5})));
}

TEST(PanelFrames, BaseSizeHandsOverTheCanvasAndDoubleSizeIsOpaque) {
  const PanelFrameInput in = frameInput({1500, 4, 0.5});
  render::Context canvas = velmorDials(in.values);
  ASSERT_FALSE(paintVelmorX11Text(canvas.GetImage().Data(), in.values, nullptr));
  const auto expected = canvas.GetImage().Data();
  EXPECT_EQ(renderVelmorPanel(in), std::vector<std::uint8_t>(expected.begin(), expected.end()));

  PanelFrameInput big = in;
  big.size = {374, 180};
  const std::vector<std::uint8_t> bytes = renderVelmorPanel(big);
  ASSERT_EQ(bytes.size(), 374u * 180 * 4);
  for (std::size_t i = 3; i < bytes.size(); i += 4) ASSERT_EQ(bytes[i], 255);
}

TEST(PanelFrames, ArtIsAvailable) { EXPECT_TRUE(velmorArtAvailable()); }

}  // namespace
}  // namespace velmor
