#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "render/basics.h"
#include "render/color.h"
#include "render/rasterizer.h"
#include "render/renderer.h"
#include "render/scanline.h"
#include "render/span.h"

namespace render {

// One entry of a path: a rasteriser vertex command and its point.
struct PathVertex {
  unsigned Cmd = kPathCmdStop;
  double X = 0;
  double Y = 0;
};

// Contours of straight segments in pixel coordinates, kept as the
// rasteriser's vertex commands so a path can be fed to it as it is.
class Path {
 public:
  void MoveTo(double x, double y) { vertices_.push_back({kPathCmdMoveTo, x, y}); }
  void LineTo(double x, double y) { vertices_.push_back({kPathCmdLineTo, x, y}); }
  // Closes the current contour back to its first point.
  void Close() { vertices_.push_back({kPathCmdEndPoly | kPathFlagClose, 0, 0}); }
  void Clear() { vertices_.clear(); }

  std::span<const PathVertex> Vertices() const { return vertices_; }
  bool Empty() const { return vertices_.empty(); }

 private:
  std::vector<PathVertex> vertices_;
};

// Feeds every vertex of the path to the rasteriser.
void AddPath(RasterizerScanlineAA& ras, const Path& path);

// A span generator that gives every pixel the same colour.
class SpanSolidColor {
 public:
  explicit SpanSolidColor(Color color) : color_(color) {}

  void Prepare() {}
  void Generate(std::span<Color> colors, int x, int y, int len);

 private:
  Color color_;
};

// Fills the path's contours (open ones are closed) with a premultiplied
// colour under the filling rule. The rasteriser starts afresh, so nothing
// drawn before is drawn again.
template <class Renderer>
void FillPath(RasterizerScanlineAA& ras, ScanlineU8& sl, Renderer& ren, SpanAllocator& alloc, const Path& path,
              Color color, FillingRule rule) {
  ras.Reset();
  ras.SetFillingRule(rule);
  AddPath(ras, path);
  SpanSolidColor gen(color);
  RenderScanlinesAA(ras, sl, ren, alloc, gen);
}

}  // namespace render
