#include "tools/velmor-art/atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <array>

namespace velmor_art {
namespace {

struct SizeBlock {
  int pixels;
  std::string_view codes;
};

// Every printable character for the typed value; only what the value labels
// and the headers can show for the two supersampled sizes.
std::string printableAscii() {
  std::string s;
  for (char c = 0x20; c <= 0x7E; ++c) s.push_back(c);
  return s;
}

struct FreeTypeLibrary {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeLibrary() {
    if (face != nullptr) FT_Done_Face(face);
    if (lib != nullptr) FT_Done_FreeType(lib);
  }
};

std::string freeTypeError(const char* what, FT_Error err) {
  return std::string(what) + " (FreeType error " + std::to_string(err) + ")";
}

bool fitsSigned(long v) { return v >= -128 && v <= 127; }

std::expected<void, std::string> appendGlyph(FT_Face face, unsigned char code, std::vector<std::uint8_t>& out) {
  if (FT_Error err = FT_Load_Char(face, code, FT_LOAD_RENDER); err != 0) {
    return std::unexpected(freeTypeError("cannot render glyph", err));
  }
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  if (bm.width > 0 && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return std::unexpected("glyph is not 8-bit coverage");
  const long advance = (g->advance.x + 32) >> 6;
  if (advance < 0 || advance > 255 || !fitsSigned(g->bitmap_left) || !fitsSigned(g->bitmap_top) || bm.width > 255 ||
      bm.rows > 255) {
    return std::unexpected("glyph metrics do not fit the record format");
  }
  out.push_back(code);
  out.push_back(static_cast<std::uint8_t>(advance));
  out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(g->bitmap_left)));
  out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(g->bitmap_top)));
  out.push_back(static_cast<std::uint8_t>(bm.width));
  out.push_back(static_cast<std::uint8_t>(bm.rows));
  for (unsigned row = 0; row < bm.rows; ++row) {
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
    out.insert(out.end(), src, src + bm.width);
  }
  return {};
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> RenderGlyphRecords(const std::string& fontPath) {
  const std::string all = printableAscii();
  const std::array<SizeBlock, 3> blocks{{
      {16, all},
      {64, " +-.0123456789HINOacefkntz"},
      {75, ".BFSWaegqrst"},
  }};
  FreeTypeLibrary ft;
  if (FT_Error err = FT_Init_FreeType(&ft.lib); err != 0)
    return std::unexpected(freeTypeError("cannot start FreeType", err));
  if (FT_Error err = FT_New_Face(ft.lib, fontPath.c_str(), 0, &ft.face); err != 0) {
    return std::unexpected(freeTypeError(("cannot open font " + fontPath).c_str(), err));
  }
  std::vector<std::uint8_t> out;
  for (const SizeBlock& block : blocks) {
    if (FT_Error err = FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(block.pixels)); err != 0) {
      return std::unexpected(freeTypeError("cannot set pixel size", err));
    }
    out.push_back(static_cast<std::uint8_t>(block.pixels));
    out.push_back(static_cast<std::uint8_t>(block.codes.size()));
    for (char c : block.codes) {
      if (auto r = appendGlyph(ft.face, static_cast<unsigned char>(c), out); !r) return std::unexpected(r.error());
    }
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> PackAtlas(std::string_view notice,
                                                                const std::vector<std::uint8_t>& records) {
  if (notice.find('\0') != std::string_view::npos) return std::unexpected("the notice holds a zero byte");
  std::vector<std::uint8_t> out(notice.begin(), notice.end());
  out.push_back(0);

  z_stream z{};
  // Window bits 15 + 16 asks for a gzip wrapper; zlib writes a zero time
  // stamp, so the stream is the same on every run.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::unexpected("cannot start the compressor");
  }
  std::vector<std::uint8_t> packed(deflateBound(&z, static_cast<uLong>(records.size())) + 32);
  z.next_in = const_cast<Bytef*>(records.data());
  z.avail_in = static_cast<uInt>(records.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  const int rc = deflate(&z, Z_FINISH);
  const std::size_t written = packed.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::unexpected("compression did not finish");
  out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(written));
  return out;
}

}  // namespace velmor_art
