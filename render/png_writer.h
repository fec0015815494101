#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace render {

// Writes width × height RGBA pixels (rows of stride bytes) as an 8-bit RGBA
// PNG, so a test's output can be looked at. Test-only.
std::expected<void, std::string> WritePng(const std::string& path, std::span<const std::uint8_t> pixels, int width,
                                          int height, int stride);

}  // namespace render
