// The dial strip: 65 frames of 36 × 36 pixels side by side, frame k showing
// the dial filled to k/64, as straight-alpha RGBA.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace velmor_art {

inline constexpr int kDialFrameSize = 36;
inline constexpr int kDialFrames = 65;

// kDialFrames · kDialFrameSize × kDialFrameSize RGBA pixels, rows top to bottom.
std::vector<std::uint8_t> DrawDialStrip();

// An 8-bit RGBA PNG without time or colour-space chunks.
std::expected<std::vector<std::uint8_t>, std::string> EncodePng(const std::vector<std::uint8_t>& rgba, int width,
                                                                int height);

}  // namespace velmor_art
