// The caption glyph atlas: Liberation Sans rendered at the editor's three
// pixel sizes, packed as size blocks of glyph records and gzip-compressed
// after the font's licence notice and a zero byte.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace velmor_art {

// The glyph records, uncompressed.
std::expected<std::vector<std::uint8_t>, std::string> RenderGlyphRecords(const std::string& fontPath);

// notice + zero byte + gzip(records); a notice holding a zero byte is refused.
std::expected<std::vector<std::uint8_t>, std::string> PackAtlas(std::string_view notice,
                                                                const std::vector<std::uint8_t>& records);

}  // namespace velmor_art
