#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

namespace render {

// Subpixel fixed point shared by the rasteriser and the image interpolator.
inline constexpr int kSubpixelShift = 8;
inline constexpr int kSubpixelScale = 1 << kSubpixelShift;
inline constexpr int kSubpixelMask = kSubpixelScale - 1;

// round(v × 256), halves away from zero. NaN gives 0 and the result is limited
// to ±2^60 so every caller can add and subtract such values without overflow.
std::int64_t Upscale(double v);

// v truncated toward zero and limited to the int range (NaN gives 0).
int TruncateToInt(double v);

// The rounded a·b/255 of two 8-bit values; mul8(x, 255) = x.
constexpr std::uint8_t mul8(unsigned a, unsigned b) {
  const unsigned t = a * b + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Path commands as the rasteriser's vertex entry reads them.
inline constexpr unsigned kPathCmdStop = 0;
inline constexpr unsigned kPathCmdMoveTo = 1;
inline constexpr unsigned kPathCmdLineTo = 2;
inline constexpr unsigned kPathCmdEndPoly = 0x0F;
inline constexpr unsigned kPathFlagClose = 0x40;

struct Error {
  std::string_view message;
  friend bool operator==(const Error&, const Error&) = default;
};

inline constexpr Error kErrImageNil{"image is nil"};
inline constexpr Error kErrInvalidSourceRect{"invalid source rectangle bounds"};

using Status = std::expected<void, Error>;

// A view of pixel rows over bytes it does not own. A negative stride stores
// the rows bottom-up.
class RenderingBuffer {
 public:
  RenderingBuffer() = default;
  RenderingBuffer(std::span<std::uint8_t> buf, int width, int height, int stride);

  // Row y, |stride| bytes cut at the end of the buffer; empty for any y
  // outside 0..height-1 or a row that would start outside the buffer.
  std::span<std::uint8_t> Row(int y) const {
    if (y < 0 || y >= height_) {
      return {};
    }
    const std::int64_t offset = static_cast<std::int64_t>(y) * stride_ + startOffset_;
    const auto size = static_cast<std::int64_t>(buf_.size());
    if (offset < 0 || offset >= size) {
      return {};
    }
    const std::int64_t length = std::min<std::int64_t>(stride_ < 0 ? -static_cast<std::int64_t>(stride_) : stride_,
                                                       size - offset);
    return buf_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  std::span<std::uint8_t> Buf() const { return buf_; }

 private:
  std::span<std::uint8_t> buf_;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::int64_t startOffset_ = 0;
};

}  // namespace render
