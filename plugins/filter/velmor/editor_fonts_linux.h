// The editor's texts: a pre-rendered glyph atlas (coverage bitmaps of
// Liberation Sans at three pixel sizes, embedded gzip-compressed), text
// measuring and masking, the caret index under the pointer, and painting of
// captions, value labels and the value being typed into the panel canvas.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "korvax/base/error.h"
#include "plugins/filter/velmor/editor_art.h"
#include "plugins/filter/velmor/editor_text_linux.h"

namespace velmor {

// One glyph: whole-pixel metrics and width × height coverage bytes (rows top
// to bottom) that view the atlas's decompressed data.
struct velmorX11Glyph {
  int advance = 0;
  int left = 0;  // first bitmap column relative to the pen
  int top = 0;   // first bitmap row above the baseline
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> coverage;
};

// The glyphs of one pixel size, indexed by byte value; codes the atlas lacks
// have no advance and no bitmap. Texts are taken byte by byte, unkerned.
class velmorX11Glyphs {
 public:
  const velmorX11Glyph& operator[](unsigned char code) const { return glyphs_[code]; }
  velmorX11Glyph& operator[](unsigned char code) { return glyphs_[code]; }

  // The sum of the advances of the text's bytes.
  int advance(std::string_view text) const;
  // Clears the width × height mask, then draws the text with its pen starting
  // at x = pen and its baseline on row `baseline`. Overlapping glyphs keep
  // the larger coverage; whatever falls outside the mask is cut.
  void maskText(std::span<std::uint8_t> mask, int width, int height, std::string_view text, int pen,
                int baseline) const;

 private:
  std::array<velmorX11Glyph, 256> glyphs_{};
};

// The loaded atlas: glyph tables by pixel size over the decompressed records
// they view, so it moves but never copies.
class velmorFonts {
 public:
  velmorFonts() = default;
  velmorFonts(const velmorFonts&) = delete;
  velmorFonts& operator=(const velmorFonts&) = delete;
  velmorFonts(velmorFonts&&) = default;
  velmorFonts& operator=(velmorFonts&&) = default;

  const std::map<int, velmorX11Glyphs>& tables() const { return tables_; }
  // The table of a size key; null when the atlas has none.
  const velmorX11Glyphs* size(int key) const;

 private:
  friend korvax::Result<velmorFonts> loadCaptionAtlas(std::span<const std::uint8_t> data);
  std::vector<std::uint8_t> records_;
  std::map<int, velmorX11Glyphs> tables_;
};

// The embedded atlas: licence notice, a zero byte, gzip-compressed records.
std::span<const std::uint8_t> velmorX11CaptionData();

// Parses atlas data of that layout. Faults: "missing Velmor X11 caption data"
// without the zero byte, the decompressor's error, truncated records.
korvax::Result<velmorFonts> loadCaptionAtlas(std::span<const std::uint8_t> data);

// The embedded atlas, loaded by the first caller (thread-safe); every call
// answers the same atlas, or the same fault.
const korvax::Result<velmorFonts>& velmorSampledFonts();

// The caret position a click at x (relative to the value box of that width)
// selects, with the box scrolled as it is painted; 0 without an atlas.
int velmorX11TextIndex(const velmorEntry& entry, int x, int width);

// Scratch for the text masks: the largest box (66 × 25) at 4 × 4.
inline constexpr std::size_t kTextScratchSize = 66 * 25 * 16;

// One text centred in box, masked at 4 × 4 and averaged onto the canvas in
// ink colour (baseline on mask row size + 1). Canvas alpha is kept.
void paintVelmorCaption(std::span<std::uint8_t> pixels, std::span<std::uint8_t> scratch, panelRect box,
                        std::string_view text, const velmorX11Glyphs& font, int size);

// The value being typed, at 1×: black box, ink text, a one-pixel caret
// without a selection, selected text white on the highlight colour. The text
// scrolls left to keep the caret on the box's last column.
void paintVelmorEntry(std::span<std::uint8_t> pixels, std::span<std::uint8_t> scratch, panelRect box,
                      const velmorEntry& entry, const velmorX11Glyphs& font);

// The three headers and the three value labels, the one being edited (entry
// not null) replaced by the entry. Fails, painting nothing, when the atlas
// cannot be loaded.
korvax::Status paintVelmorX11Text(std::span<std::uint8_t> pixels, const std::array<double, 3>& values,
                                  const velmorEntry* entry);

}  // namespace velmor
