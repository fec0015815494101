/*
 * Checks glyph atlas loading, text measuring, mask drawing and the mapping from pointer position
 * to caret index. Tests of the embedded atlas take it through velmorSampledFonts(), while the mask
 * tests draw two hand-made glyphs into a tiny mask so that the expected pixels can be worked out
 * by hand. The loader tests build their own records, compress them with zlib and put a short
 * notice and a zero byte in front, the layout loadCaptionAtlas() expects. Expected metrics and
 * error texts are spelled out in tables, so a change to the atlas or to a message has to be
 * repeated here.
 */
#include "plugins/filter/velmor/editor_fonts_linux.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

const velmorFonts& embedded() {
  const auto& fonts = velmorSampledFonts();
  if (!fonts) ADD_FAILURE() << fonts.error().Text();
  return *fonts;
}

// A code counts as present when its advance is positive, not when it has a bitmap, because the
// space moves the pen but has no pixels. The scan runs upwards through the byte values, so each
// expected string must list its codes in ascending order.
TEST(CaptionAtlas, EmbeddedAtlasHoldsExactlyTheThreeGlyphSets) {
  std::string printable;
  for (char c = 0x20; c <= 0x7E; ++c) printable.push_back(c);
  const struct {
    int key;
    std::string codes;
  } sets[] = {
      {16, printable},
      {64, " +-.0123456789HINOacefkntz"},
      {75, ".BFSWaegqrst"},
  };
  const velmorFonts& fonts = embedded();
  // The count rules out extra sizes, which the lookups below would not notice.
  ASSERT_EQ(fonts.tables().size(), 3u);
  for (const auto& set : sets) {
    SCOPED_TRACE(set.key);
    const velmorX11Glyphs* table = fonts.size(set.key);
    ASSERT_NE(table, nullptr);
    std::string present;
    for (int c = 0; c < 256; ++c) {
      if ((*table)[static_cast<unsigned char>(c)].advance > 0) present.push_back(static_cast<char>(c));
    }
    EXPECT_EQ(present, set.codes);
  }
}

TEST(CaptionAtlas, SampleGlyphMetricsWithinOnePixel) {
  const struct {
    int key;
    char code;
    int advance, left, top, width, height;
  } samples[] = {
      {16, ' ', 4, 0, 0, 0, 0},     {16, '0', 9, 0, 12, 9, 12},   {16, 'H', 12, 1, 12, 10, 12},
      {16, 'g', 9, 0, 9, 8, 12},    {64, ' ', 18, 0, 0, 0, 0},    {64, '0', 36, 2, 45, 32, 46},
      {64, '.', 18, 5, 7, 7, 7},    {75, 'B', 50, 6, 52, 41, 52}, {75, 'W', 71, 0, 52, 71, 52},
      {75, 'g', 42, 3, 41, 34, 57},
  };
  const velmorFonts& fonts = embedded();
  for (const auto& s : samples) {
    SCOPED_TRACE(std::to_string(s.key) + " '" + s.code + "'");
    const velmorX11Glyph& g = (*fonts.size(s.key))[static_cast<unsigned char>(s.code)];
    EXPECT_NEAR(g.advance, s.advance, 1);
    EXPECT_NEAR(g.left, s.left, 1);
    EXPECT_NEAR(g.top, s.top, 1);
    EXPECT_NEAR(g.width, s.width, 1);
    EXPECT_NEAR(g.height, s.height, 1);
    // No tolerance here: the size is compared with the glyph's own width × height, not with the
    // table's figures.
    EXPECT_EQ(g.coverage.size(), static_cast<std::size_t>(g.width * g.height));
  }
}

TEST(CaptionAtlas, AdvanceSumsGlyphsAndMissingCodesAddNothing) {
  const velmorX11Glyphs& headers = *embedded().size(75);
  int sum = 0;
  for (char c : std::string("Freq.")) sum += headers[static_cast<unsigned char>(c)].advance;
  // Without this a table lacking all of these glyphs would pass too, both sums being 0.
  EXPECT_GT(sum, 0);
  EXPECT_EQ(headers.advance("Freq."), sum);

  // 'x' is not among the codes of size 64, so it neither moves the pen nor draws.
  const velmorX11Glyphs& labels = *embedded().size(64);
  EXPECT_EQ(labels.advance("1x2"), labels.advance("12"));
  // The fill of 9 shows that the mask is cleared even when the text has nothing to draw.
  std::vector<std::uint8_t> mask(64 * 80, 9);
  labels.maskText(mask, 64, 80, "x", 10, 65);
  EXPECT_EQ(mask, std::vector<std::uint8_t>(mask.size(), 0));
}

// Two hand-made glyphs: 'a' a 3 × 2 block of 100, 'b' a 2 × 2 block of 200
// starting one column left of its pen.
class MaskFixture : public ::testing::Test {
 protected:
  // The values are advance, left, top, width, height and coverage. 'a' advances by 2 but is 3
  // wide, so the glyph after it overlaps its last column. The coverage spans only view the vectors
  // a and b, which therefore have to live as long as the glyphs are drawn.
  void SetUp() override {
    glyphs['a'] = {2, 0, 2, 3, 2, a};
    glyphs['b'] = {2, -1, 1, 2, 2, b};
  }
  std::uint8_t at(int x, int y) const { return mask[static_cast<std::size_t>(y * kW + x)]; }

  static constexpr int kW = 6;
  static constexpr int kH = 4;
  const std::vector<std::uint8_t> a = std::vector<std::uint8_t>(6, 100);
  const std::vector<std::uint8_t> b = std::vector<std::uint8_t>(4, 200);
  velmorX11Glyphs glyphs;
  // Starts at 7, a coverage neither glyph has, so that pixels left uncleared show up.
  std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(kW * kH, 7);
};

TEST_F(MaskFixture, OverlapKeepsTheLargerCoverage) {
  // "aa": the second 'a' starts at x = 2 while the first covers 0..2, so
  // column 2 is shared; coverage there stays 100, not 200.
  glyphs.maskText(mask, kW, kH, "aa", 0, 2);
  for (int x = 0; x < kW; ++x) {
    EXPECT_EQ(at(x, 0), x < 5 ? 100 : 0) << x;
    EXPECT_EQ(at(x, 1), x < 5 ? 100 : 0) << x;
    EXPECT_EQ(at(x, 2), 0) << x;  // cleared, not the old 7
  }
  // "ab": 'b' lands one column left of its pen on 'a''s last column and the
  // row below: max(100, 200) there.
  glyphs.maskText(mask, kW, kH, "ab", 0, 2);
  // 'b' has its pen at 2 and left -1, so it covers columns 1 and 2; with top 1 on baseline 2 it
  // covers rows 1 and 2. Row 0 therefore keeps the 100 of 'a', and row 1 takes the 200.
  EXPECT_EQ(at(0, 0), 100);
  EXPECT_EQ(at(1, 1), 200);
  EXPECT_EQ(at(2, 1), 200);
  EXPECT_EQ(at(2, 0), 100);
  EXPECT_EQ(at(1, 2), 200);
  // "aa" left 100 in this pixel, so the 0 also proves that the second call cleared the mask first.
  EXPECT_EQ(at(3, 1), 0);
}

TEST_F(MaskFixture, GlyphsOutsideTheMaskAreCut) {
  const struct {
    const char* name;
    int pen;
    int baseline;
    int inked;  // mask pixels left with coverage
  } cases[] = {
      {"far left, partly in", -2, 2, 2},                            // one column of 'a' remains, 2 rows
      {"far left, all out", -50, 2, 0},   {"right edge", 4, 2, 4},  // columns 4 and 5 of 3
      {"above the top", 0, 0, 0},                                   // rows -2..-1
      {"half below the bottom", 0, 5, 3},                           // rows 3..4: one row of three
      {"far right", 1000, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One mask serves the cases in turn. maskText() clears it on each call, so the count below
    // holds this case's pixels alone.
    glyphs.maskText(mask, kW, kH, "a", c.pen, c.baseline);
    int inked = 0;
    for (std::uint8_t m : mask) inked += m != 0;
    EXPECT_EQ(inked, c.inked);
  }
}

// Five bytes cannot hold 6 × 4 = 24, and the call must then neither draw nor clear, hence the
// untouched 7s.
TEST_F(MaskFixture, AMaskSmallerThanItsSizeIsLeftAlone) {
  std::vector<std::uint8_t> small(5, 7);
  glyphs.maskText(small, kW, kH, "a", 0, 2);
  EXPECT_EQ(small, std::vector<std::uint8_t>(5, 7));
}

// Compresses the data in one call. Window bits of 15 + 16 ask zlib for its largest window and for
// a gzip header and trailer in place of the zlib ones.
std::vector<std::uint8_t> gzip(const std::vector<std::uint8_t>& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound() gives an upper limit for the compressed size, so a single deflate() with
  // Z_FINISH can reach Z_STREAM_END without a larger buffer.
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // avail_out is the space deflate() left unused. It has to be cut off, because the loader reports
  // bytes behind the stream as a fault.
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// The notice takes three bytes and the zero byte is the fourth, so the gzip stream starts at index
// 4. The damaged header case below relies on that index.
std::vector<std::uint8_t> atlasData(const std::vector<std::uint8_t>& records) {
  std::vector<std::uint8_t> data{'O', 'F', 'L', 0};
  const auto packed = gzip(records);
  data.insert(data.end(), packed.begin(), packed.end());
  return data;
}

// A record is a pixel size and a glyph count, then for each glyph its code, advance, left, top,
// width and height, followed by width × height coverage bytes.
TEST(CaptionAtlasLoad, RecordsBecomeTablesAndARepeatedSizeReplacesTheEarlier) {
  // Size 10: 'A' 5 wide advance, 2 × 1 bitmap at left -1, top 3; size 10
  // again with only 'B'; size 20 with a blank space.
  const std::vector<std::uint8_t> records{10, 1, 'A', 5, 0xFF, 3, 2, 1, 9, 8,  //
                                          20, 1, ' ', 4, 0,    0, 0, 0,        //
                                          10, 1, 'B', 6, 1,    2, 1, 1, 77};
  auto fonts = loadCaptionAtlas(atlasData(records));
  ASSERT_TRUE(fonts) << fonts.error().Text();
  ASSERT_EQ(fonts->tables().size(), 2u);
  const velmorX11Glyphs& ten = *fonts->size(10);
  // The second table of size 10 replaces the first as a whole and is not merged into it, so 'A'
  // has no advance any more.
  EXPECT_EQ(ten['A'].advance, 0);
  const velmorX11Glyph& b = ten['B'];
  EXPECT_EQ((std::vector<int>{b.advance, b.left, b.top, b.width, b.height}), (std::vector<int>{6, 1, 2, 1, 1}));
  ASSERT_EQ(b.coverage.size(), 1u);
  EXPECT_EQ(b.coverage[0], 77);
  EXPECT_EQ((*fonts->size(20))[' '].advance, 4);
  EXPECT_EQ(fonts->size(16), nullptr);

  // left and top are signed bytes: 0xFF reads as -1 and 0xFE as -2. With width and height 0 no
  // coverage bytes follow.
  const std::vector<std::uint8_t> signedRecord{10, 1, 'A', 5, 0xFF, 0xFE, 0, 0};
  auto negative = loadCaptionAtlas(atlasData(signedRecord));
  ASSERT_TRUE(negative);
  EXPECT_EQ((*negative->size(10))['A'].left, -1);
  EXPECT_EQ((*negative->size(10))['A'].top, -2);
}

TEST(CaptionAtlasLoad, DamagedDataFaults) {
  const std::vector<std::uint8_t> good{10, 1, 'A', 5, 0, 3, 2, 1, 9, 8};
  std::vector<std::uint8_t> cutStream = atlasData(good);
  // A gzip stream ends in an 8-byte trailer of checksum and length. Dropping 6 bytes leaves the
  // compressed data whole and cuts only the trailer, which must still fault.
  cutStream.resize(cutStream.size() - 6);
  std::vector<std::uint8_t> badHeader = atlasData(good);
  badHeader[4] = 0x1e;  // not the gzip magic
  std::vector<std::uint8_t> trailing = atlasData(good);
  trailing.push_back(1);
  // In the record cases a count or a bitmap size promises more bytes than follow: "missing glyph"
  // announces two glyphs and holds one, and "cut coverage" needs 2 × 1 = 2 bytes and holds one.
  const struct {
    const char* name;
    std::vector<std::uint8_t> data;
    std::string error;
  } cases[] = {
      {"no zero byte", {'O', 'F', 'L'}, "missing Velmor X11 caption data"},
      {"empty", {}, "missing Velmor X11 caption data"},
      {"not gzip", badHeader, "Velmor X11 caption data: incorrect header check"},
      {"cut stream", cutStream, "Velmor X11 caption data: unexpected end of the gzip stream"},
      {"bytes after the stream", trailing, "Velmor X11 caption data: bytes after the gzip stream"},
      {"cut record header", atlasData({10, 1, 'A', 5, 0}), "truncated Velmor X11 caption data"},
      {"cut coverage", atlasData({10, 1, 'A', 5, 0, 3, 2, 1, 9}), "truncated Velmor X11 caption data"},
      {"missing glyph", atlasData({10, 2, 'A', 5, 0, 3, 0, 0}), "truncated Velmor X11 caption data"},
      {"lone size key", atlasData({10}), "truncated Velmor X11 caption data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fonts = loadCaptionAtlas(c.data);
    ASSERT_FALSE(fonts);
    EXPECT_EQ(fonts.error().Text(), c.error);
  }
}

TEST(CaptionAtlas, SampledFontsAreLoadedOnce) {
  // Compares addresses, not contents: both calls must answer the same object.
  EXPECT_EQ(&velmorSampledFonts(), &velmorSampledFonts());
  ASSERT_TRUE(velmorSampledFonts());
}

TEST(TextIndex, PointerPositionsMapToCaretIndices) {
  // Digits and the space are 9 and 4 pixels wide at 16 px; "H" 12, "z" 8.
  const velmorX11Glyphs& typed = *embedded().size(16);
  // The indices below are worked out from a digit advance of 9, so an atlas with other widths
  // stops the test here.
  ASSERT_EQ(typed['2'].advance, 9);
  ASSERT_EQ(typed['8'].advance, 9);
  // Half of a digit's advance is 4 in whole pixels: x = 3 stays before the first digit and x = 4
  // goes after it. The second digit starts at 9, so 14 lies past 9 + 4 = 13 and gives 2. In the
  // last case the caret at index 3 sits at pixel 27, inside the 36 wide box, so nothing scrolls
  // and x = 0 gives 0.
  const struct {
    const char* name;
    std::string_view text;
    int caret;
    int x;
    int width;
    int index;
  } cases[] = {
      {"left edge", "200 Hz", 6, 0, 66, 0},
      {"left half of the first digit", "200 Hz", 6, 3, 66, 0},
      {"right half of the first digit", "200 Hz", 6, 4, 66, 1},
      {"right half of the second digit", "200 Hz", 0, 14, 66, 2},
      {"beyond the end", "200 Hz", 6, 60, 66, 6},
      {"empty text", "", 0, 10, 66, 0},
      // 72 pixels of text with the caret at its end in a 36 wide box: the
      // text starts at 36 - 72 - 1 = -37, so x = 0 lies in the left half of
      // the fifth digit (pen -1, half-advance 4).
      {"scrolled", "12345678", 8, 0, 36, 4},
      {"scrolled, last column", "12345678", 8, 35, 36, 8},
      {"caret before the scroll point", "12345678", 3, 0, 36, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(velmorX11TextIndex({0, c.caret, c.caret, std::string(c.text)}, c.x, c.width), c.index);
  }
}

}  // namespace
}  // namespace velmor
