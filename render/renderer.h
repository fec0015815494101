#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "render/color.h"
#include "render/rasterizer.h"
#include "render/scanline.h"
#include "render/span.h"

namespace render {

// A pixel format behind an inclusive clip box.
template <class PixFmt>
class RendererBase {
 public:
  explicit RendererBase(const PixFmt& ren)
      : ren_(ren), x1_(0), y1_(0), x2_(ren.Width() - 1), y2_(ren.Height() - 1) {}

  // Normalises the inclusive box and limits it to the surface. Only a box
  // that stays more than one pixel wide and high is accepted (callers rely on
  // that rule); otherwise the box becomes empty and nothing will be drawn.
  bool ClipBox(int x1, int y1, int x2, int y2) {
    if (x1 > x2) {
      std::swap(x1, x2);
    }
    if (y1 > y2) {
      std::swap(y1, y2);
    }
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, ren_.Width() - 1);
    y2 = std::min(y2, ren_.Height() - 1);
    if (x1 < x2 && y1 < y2) {
      x1_ = x1;
      y1_ = y1;
      x2_ = x2;
      y2_ = y2;
      return true;
    }
    x1_ = 1;
    y1_ = 1;
    x2_ = 0;
    y2_ = 0;
    return false;
  }

  void BlendColorHspan(int x, int y, int len, std::span<const Color> colors, std::span<const std::uint8_t> covers,
                       std::uint8_t cover) {
    if (y < y1_ || y > y2_) {
      return;
    }
    if (x < x1_) {
      const int d = x1_ - x;
      len -= d;
      if (len <= 0 || static_cast<std::size_t>(d) >= colors.size()) {
        return;
      }
      colors = colors.subspan(static_cast<std::size_t>(d));
      if (!covers.empty()) {
        if (static_cast<std::size_t>(d) >= covers.size()) {
          return;
        }
        covers = covers.subspan(static_cast<std::size_t>(d));
      }
      x = x1_;
    }
    if (static_cast<std::int64_t>(x) + len > static_cast<std::int64_t>(x2_) + 1) {
      len = x2_ - x + 1;
      if (len <= 0) {
        return;
      }
    }
    ren_.BlendColorHspan(x, y, len, colors, covers, cover);
  }

  std::array<int, 4> ClipBoxValue() const { return {x1_, y1_, x2_, y2_}; }
  PixFmt& Ren() { return ren_; }

 private:
  PixFmt ren_;
  int x1_;
  int y1_;
  int x2_;
  int y2_;
};

// Sweeps the rasterised polygon and fills every span with generated colours.
template <class Renderer, class SpanGenerator>
void RenderScanlinesAA(RasterizerScanlineAA& ras, ScanlineU8& sl, Renderer& ren, SpanAllocator& alloc,
                       SpanGenerator& gen) {
  if (!ras.RewindScanlines()) {
    return;
  }
  sl.Reset(ras.MinX(), ras.MaxX());
  gen.Prepare();
  while (ras.SweepScanline(sl)) {
    const int y = sl.Y();
    for (const Span& span : sl.Spans()) {
      const std::span<Color> colors = alloc.Allocate(span.Len);
      gen.Generate(colors, span.X, y, span.Len);
      const std::span<const std::uint8_t> covers(span.Covers, static_cast<std::size_t>(span.Len));
      ren.BlendColorHspan(span.X, y, span.Len, colors, covers, *span.Covers);
    }
  }
}

}  // namespace render
