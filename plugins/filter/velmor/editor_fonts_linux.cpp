/*
 * Unpacks a gzip-compressed glyph atlas once, keeps it for the life of the process, and paints
 * panel text from it into RGBA pixels. Both painters look up a glyph table by size, have the table
 * draw the text as 8-bit coverage into a caller's scratch buffer, then turn that coverage into
 * colour inside one box. Captions are drawn at four times the box's resolution and averaged down,
 * while the value entry is drawn at one mask byte per pixel. Mouse positions are mapped to text
 * positions with the same scroll rule the entry is painted with, so the two must change together.
 * The painters write red, green and blue and leave alpha as it was.
 */
#include "plugins/filter/velmor/editor_fonts_linux.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>

namespace velmor {
namespace {

// These sizes are the atlas's lookup keys and also set the baselines: mask row 16 for the entry,
// size + 1 for captions.
constexpr int kTypedSize = 16;
constexpr int kLabelSize = 64;
constexpr int kHeaderSize = 75;
constexpr int kInkScale = 4080;  // 16 mask bytes of 255

const korvax::ErrorKind kMissingCaptionData{"missing Velmor X11 caption data"};
const korvax::ErrorKind kTruncatedCaptionData{"truncated Velmor X11 caption data"};

// zlib may leave msg null, so the numeric code stands in for it.
korvax::Error zlibError(const z_stream& z, int rc) {
  const std::string detail = z.msg != nullptr ? z.msg : ("zlib error " + std::to_string(rc));
  return korvax::Error::Message("Velmor X11 caption data: " + detail);
}

// Inflates one whole gzip stream; data after its end is refused too.
korvax::Result<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> in) {
  z_stream z{};
  // 15 is the largest window; adding 16 makes zlib accept a gzip header and check the gzip
  // trailer.
  if (int rc = inflateInit2(&z, 15 + 16); rc != Z_OK) return korvax::Fail(zlibError(z, rc));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 16384> chunk;
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // input ended inside the stream
  }
  // Keeps the message and the unread input count as inflate left them, since both are needed after
  // inflateEnd has released the stream.
  const z_stream ended = z;
  const int endRc = inflateEnd(&z);
  if (rc == Z_BUF_ERROR)
    return korvax::Fail(korvax::Error::Message("Velmor X11 caption data: unexpected end of the gzip stream"));
  if (rc != Z_STREAM_END) return korvax::Fail(zlibError(ended, rc));
  // inflate stops at the end of the first gzip member, so a second member appended to it is
  // refused here as well.
  if (ended.avail_in != 0)
    return korvax::Fail(korvax::Error::Message("Velmor X11 caption data: bytes after the gzip stream"));
  if (endRc != Z_OK) return korvax::Fail(zlibError(ended, endRc));
  return out;
}

// Bytes 128..255 become -128..-1, so 0xFE reads as -2.
int signedByte(std::uint8_t b) { return static_cast<std::int8_t>(b); }

}  // namespace

int velmorX11Glyphs::advance(std::string_view text) const {
  int sum = 0;
  for (char c : text) sum += glyphs_[static_cast<unsigned char>(c)].advance;
  return sum;
}

// Clears the mask, then draws each glyph with its top row at baseline - top; top 12 on baseline 16
// starts at row 4. A mask too small for width × height is left untouched.
void velmorX11Glyphs::maskText(std::span<std::uint8_t> mask, int width, int height, std::string_view text, int pen,
                               int baseline) const {
  if (width <= 0 || height <= 0 || mask.size() < static_cast<std::size_t>(width) * height) return;
  std::fill_n(mask.begin(), static_cast<std::size_t>(width) * height, 0);
  for (char c : text) {
    const velmorX11Glyph& g = glyphs_[static_cast<unsigned char>(c)];
    const int x0 = pen + g.left;
    const int y0 = baseline - g.top;
    // Clipping moves the loop bounds but not x0 and y0, so coverage is still indexed from the
    // glyph's own corner: x0 = -3 with width 8 fills columns 0..4 from glyph columns 3..7.
    const int xa = std::max(x0, 0);
    const int xb = std::min(x0 + g.width, width);
    const int ya = std::max(y0, 0);
    const int yb = std::min(y0 + g.height, height);
    for (int y = ya; y < yb; ++y) {
      for (int x = xa; x < xb; ++x) {
        std::uint8_t& m = mask[static_cast<std::size_t>(y) * width + x];
        // Taking the maximum lets neighbouring glyphs overlap without overflow or one erasing the
        // other.
        m = std::max(m, g.coverage[static_cast<std::size_t>(y - y0) * g.width + (x - x0)]);
      }
    }
    pen += g.advance;
  }
}

const velmorX11Glyphs* velmorFonts::size(int key) const {
  const auto it = tables_.find(key);
  return it == tables_.end() ? nullptr : &it->second;
}

// Skips everything up to the first zero byte and inflates the rest. Each table is a key byte and a
// glyph count, then per glyph six bytes (code, advance, left, top, width, height) followed by
// width × height coverage bytes.
korvax::Result<velmorFonts> loadCaptionAtlas(std::span<const std::uint8_t> data) {
  const auto zero = std::find(data.begin(), data.end(), std::uint8_t{0});
  if (zero == data.end()) return korvax::Fail(korvax::Error(kMissingCaptionData));
  auto records = gunzip(data.subspan(static_cast<std::size_t>(zero - data.begin()) + 1));
  if (!records) return korvax::Fail(records.error());

  velmorFonts fonts;
  // The glyphs' coverage spans point into records_, so these bytes must live as long as the tables
  // do.
  fonts.records_ = std::move(*records);
  const std::span<const std::uint8_t> r = fonts.records_;
  std::size_t pos = 0;
  // pos never passes r.size(), so the subtraction cannot wrap, whereas pos + n could.
  const auto take = [&](std::size_t n) { return r.size() - pos >= n; };
  while (pos < r.size()) {
    if (!take(2)) return korvax::Fail(korvax::Error(kTruncatedCaptionData));
    const int key = r[pos];
    const int count = r[pos + 1];
    pos += 2;
    velmorX11Glyphs table;
    for (int i = 0; i < count; ++i) {
      if (!take(6)) return korvax::Fail(korvax::Error(kTruncatedCaptionData));
      velmorX11Glyph g;
      const std::uint8_t code = r[pos];
      g.advance = r[pos + 1];
      g.left = signedByte(r[pos + 2]);
      g.top = signedByte(r[pos + 3]);
      g.width = r[pos + 4];
      g.height = r[pos + 5];
      pos += 6;
      const auto bytes = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
      if (!take(bytes)) return korvax::Fail(korvax::Error(kTruncatedCaptionData));
      g.coverage = r.subspan(pos, bytes);
      pos += bytes;
      table[code] = g;
    }
    fonts.tables_.insert_or_assign(key, table);  // a repeated size replaces the earlier one
  }
  return fonts;
}

// A failed load is kept too, so later calls return the same error without trying again.
const korvax::Result<velmorFonts>& velmorSampledFonts() {
  static const korvax::Result<velmorFonts> fonts = loadCaptionAtlas(velmorX11CaptionData());
  return fonts;
}

int velmorX11TextIndex(const velmorEntry& entry, int x, int width) {
  const auto& fonts = velmorSampledFonts();
  const velmorX11Glyphs* font = fonts ? fonts->size(kTypedSize) : nullptr;
  if (font == nullptr) return 0;
  const std::string_view text = entry.text;
  const int caret = std::clamp(entry.caret, 0, static_cast<int>(text.size()));
  const int caretAdvance = font->advance(text.substr(0, static_cast<std::size_t>(caret)));
  // Same scroll as in paintVelmorEntry: with eight 9-pixel digits, the caret at the end and width
  // 36, pen is 36 - 72 - 1 = -37, and x = 0 gives index 4.
  int pen = caretAdvance < width ? 0 : width - caretAdvance - 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int a = (*font)[static_cast<unsigned char>(text[i])].advance;
    // Left of a glyph's middle means before it: for unscrolled 9-pixel digits, x 0..3 gives 0 and
    // 4..12 gives 1.
    if (x < pen + a / 2) return static_cast<int>(i);
    pen += a;
  }
  return static_cast<int>(text.size());
}

namespace {

// The canvas byte offset of a box pixel, or none outside the canvas.
std::optional<std::size_t> canvasOffset(std::span<const std::uint8_t> pixels, panelRect box, int x, int y) {
  const int cx = box.Min.X + x;
  const int cy = box.Min.Y + y;
  // Checked before the offset is formed, because a column past the edge would otherwise land in a
  // neighbouring row.
  if (cx < 0 || cx >= kPanelWidth || cy < 0 || cy >= kPanelHeight) return std::nullopt;
  const std::size_t offset = (static_cast<std::size_t>(cy) * kPanelWidth + cx) * 4;
  if (offset + 4 > pixels.size()) return std::nullopt;
  return offset;
}

}  // namespace

// Blends text centred in the box over what is already there. Scratch must hold 16 bytes per box
// pixel, 11520 for a 36 × 20 box; otherwise nothing is painted.
void paintVelmorCaption(std::span<std::uint8_t> pixels, std::span<std::uint8_t> scratch, panelRect box,
                        std::string_view text, const velmorX11Glyphs& font, int size) {
  const int w = box.Width();
  const int h = box.Height();
  if (w <= 0 || h <= 0 || scratch.size() < static_cast<std::size_t>(16) * w * h) return;
  const int mw = 4 * w;
  const std::span<std::uint8_t> mask = scratch.first(static_cast<std::size_t>(16) * w * h);
  // Integer division truncates toward zero, as the centring wants.
  const int pen = (mw - font.advance(text)) / 2;
  font.maskText(mask, mw, 4 * h, text, pen, size + 1);
  const std::array<unsigned, 3> ink{velmorCaptionInk.R, velmorCaptionInk.G, velmorCaptionInk.B};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned a = 0;
      for (int dy = 0; dy < 4; ++dy) {
        const std::uint8_t* row = &mask[static_cast<std::size_t>(4 * y + dy) * mw + 4 * x];
        a += row[0] + row[1] + row[2] + row[3];
      }
      if (a == 0) continue;
      const auto offset = canvasOffset(pixels, box, x, y);
      if (!offset) continue;
      for (std::size_t c = 0; c < 3; ++c) {
        std::uint8_t& old = pixels[*offset + c];
        // Weighted mean of ink and old colour: a = 2040 with ink 222 over 100 gives 161.
        old = static_cast<std::uint8_t>((ink[c] * a + (kInkScale - a) * old) / kInkScale);
      }
    }
  }
}

// Overwrites the box instead of blending, so the label beneath disappears: black ground, ink text,
// and white text on the highlight where selected.
void paintVelmorEntry(std::span<std::uint8_t> pixels, std::span<std::uint8_t> scratch, panelRect box,
                      const velmorEntry& entry, const velmorX11Glyphs& font) {
  const int w = box.Width();
  const int h = box.Height();
  if (w <= 0 || h <= 0 || scratch.size() < static_cast<std::size_t>(w) * h) return;
  const std::string_view text = entry.text;
  const int length = static_cast<int>(text.size());
  const auto upTo = [&](int index) {
    return font.advance(text.substr(0, static_cast<std::size_t>(std::clamp(index, 0, length))));
  };
  const int caretAdvance = upTo(entry.caret);
  const int anchorAdvance = upTo(entry.anchor);
  // Scrolls left just enough to put the caret on the last column: an advance of 72 in width 36
  // gives start -37 and caretX 35.
  const int start = caretAdvance <= w - 1 ? 0 : w - 1 - caretAdvance;
  const std::span<std::uint8_t> mask = scratch.first(static_cast<std::size_t>(w) * h);
  font.maskText(mask, w, h, text, start, kTypedSize);
  const int caretX = start + caretAdvance;
  const int anchorX = start + anchorAdvance;
  const int left = std::min(caretX, anchorX);
  const int right = std::max(caretX, anchorX);
  const std::array<unsigned, 3> ink{velmorCaptionInk.R, velmorCaptionInk.G, velmorCaptionInk.B};
  const std::array<unsigned, 3> highlight{velmorEntryHighlight.R, velmorEntryHighlight.G, velmorEntryHighlight.B};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto offset = canvasOffset(pixels, box, x, y);
      if (!offset) continue;
      unsigned a = mask[static_cast<std::size_t>(y) * w + x];
      // The caret is drawn as full coverage, and only when caret and anchor coincide, so a
      // selection hides it.
      if (left == right && x == caretX && y >= 1 && y <= 18) a = 255;
      const bool selected = x >= left && x < right;
      for (std::size_t c = 0; c < 3; ++c) {
        pixels[*offset + c] =
            static_cast<std::uint8_t>(selected ? (a * 255 + (255 - a) * highlight[c]) / 255 : a * ink[c] / 255);
      }
    }
  }
}

// Fonts are checked before the first pixel is written, so an error leaves the canvas unchanged;
// nullopt means success.
korvax::Status paintVelmorX11Text(std::span<std::uint8_t> pixels, const std::array<double, 3>& values,
                                  const velmorEntry* entry) {
  const auto& fonts = velmorSampledFonts();
  if (!fonts) return fonts.error();
  const velmorX11Glyphs* headerFont = fonts->size(kHeaderSize);
  const velmorX11Glyphs* labelFont = fonts->size(kLabelSize);
  const velmorX11Glyphs* typedFont = fonts->size(kTypedSize);
  if (headerFont == nullptr || labelFont == nullptr || typedFont == nullptr) {
    return korvax::Error::Message("Velmor X11 caption data lacks a glyph size");
  }
  // Needs no initial value: maskText clears the part it uses for each text, which lets all the
  // boxes share it.
  std::array<std::uint8_t, kTextScratchSize> scratch;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    paintVelmorCaption(pixels, scratch, headerBounds[i], headers[i], *headerFont, kHeaderSize);
  }
  for (std::size_t i = 0; i < kValueBounds.size(); ++i) {
    // The entry's id is the index of the value box it replaces; the other boxes keep their labels.
    if (entry != nullptr && entry->id == static_cast<int>(i)) {
      paintVelmorEntry(pixels, scratch, kValueBounds[i], *entry, *typedFont);
    } else {
      paintVelmorCaption(pixels, scratch, kValueBounds[i], valueLabel(static_cast<int>(i), values[i]), *labelFont,
                         kLabelSize);
    }
  }
  return std::nullopt;
}

}  // namespace velmor
