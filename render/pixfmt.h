#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "render/basics.h"
#include "render/blender.h"
#include "render/color.h"

namespace render {

// RGBA pixels (R at byte 0 … A at byte 3) over a rendering buffer; the
// blender decides how colours are combined with what is there.
template <class Blender>
class PixFmtAlphaBlendRGBA {
 public:
  explicit PixFmtAlphaBlendRGBA(const RenderingBuffer& rbuf) : rbuf_(rbuf) {}

  int Width() const { return rbuf_.Width(); }
  int Height() const { return rbuf_.Height(); }

  // Every pixel gets the colour's bytes as they are.
  void Clear(Color c) {
    if (Width() < 1 || Height() < 1) {
      return;
    }
    for (int y = 0; y < Height(); ++y) {
      const std::span<std::uint8_t> row = rbuf_.Row(y);
      const std::size_t pixels = std::min<std::size_t>(static_cast<std::size_t>(Width()), row.size() / 4);
      for (std::size_t i = 0; i < pixels; ++i) {
        row[i * 4 + 0] = c.R;
        row[i * 4 + 1] = c.G;
        row[i * 4 + 2] = c.B;
        row[i * 4 + 3] = c.A;
      }
    }
  }

  // Blends colours[i] with covers[i] (or with the single cover when covers
  // is empty) into the pixels from (x, y) on, clipped to the surface.
  void BlendColorHspan(int x, int y, int len, std::span<const Color> colors, std::span<const std::uint8_t> covers,
                       std::uint8_t cover) {
    if (y < 0 || y >= Height() || len <= 0 || colors.empty()) {
      return;
    }
    const std::span<std::uint8_t> row = rbuf_.Row(y);
    const std::int64_t rowPixels = std::min<std::int64_t>(Width(), static_cast<std::int64_t>(row.size() / 4));
    const std::int64_t begin = std::max(x, 0);
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(x) + len, rowPixels);
    if (begin >= end) {
      return;
    }
    const std::int64_t skip = begin - x;
    std::int64_t run = std::min(end - begin, static_cast<std::int64_t>(colors.size()) - skip);
    if (!covers.empty()) {
      run = std::min(run, static_cast<std::int64_t>(covers.size()) - skip);
    }
    std::uint8_t* p = row.data() + begin * 4;
    for (std::int64_t i = 0; i < run; ++i, p += 4) {
      const auto k = static_cast<std::size_t>(skip + i);
      Blender::BlendPix(p, colors[k], covers.empty() ? cover : covers[k]);
    }
  }

 private:
  RenderingBuffer rbuf_;
};

using PixFmtRGBA32Pre = PixFmtAlphaBlendRGBA<BlenderRGBA8Pre>;
using PixFmtRGBA32Plain = PixFmtAlphaBlendRGBA<BlenderRGBA8Plain>;

}  // namespace render
