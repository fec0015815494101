#include "render/basics.h"

#include <cmath>
#include <limits>

namespace render {

std::int64_t Upscale(double v) {
  constexpr double kLimit = 1152921504606846976.0;  // 2^60
  const double s = std::round(v * kSubpixelScale);
  if (std::isnan(s)) {
    return 0;
  }
  if (s >= kLimit) {
    return static_cast<std::int64_t>(kLimit);
  }
  if (s <= -kLimit) {
    return -static_cast<std::int64_t>(kLimit);
  }
  return static_cast<std::int64_t>(s);
}

int TruncateToInt(double v) {
  if (std::isnan(v)) {
    return 0;
  }
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(v);
}

RenderingBuffer::RenderingBuffer(std::span<std::uint8_t> buf, int width, int height, int stride)
    : buf_(buf), width_(width), height_(height), stride_(stride) {
  if (stride < 0 && height > 0) {
    startOffset_ = static_cast<std::int64_t>(height - 1) * -static_cast<std::int64_t>(stride);
  }
}

}  // namespace render
