/*
 * Passes stored path vertices to the rasteriser and fills spans with one colour.
 */
#include "render/path.h"

#include <algorithm>

namespace render {

void AddPath(RasterizerScanlineAA& ras, const Path& path) {
  for (const PathVertex& v : path.Vertices()) {
    ras.AddVertex(v.Cmd, v.X, v.Y);
  }
}

void SpanSolidColor::Generate(std::span<Color> colors, int, int, int len) {
  // A negative len must become 0 before the cast, or it would turn into a huge count.
  const std::size_t n = std::min(colors.size(), static_cast<std::size_t>(std::max(len, 0)));
  std::fill_n(colors.begin(), n, color_);
}

}  // namespace render
