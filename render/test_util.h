#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render/color.h"
#include "render/path.h"
#include "render/png_writer.h"
#include "render/rasterizer.h"
#include "render/scanline.h"

namespace render::testing {

// A path through the points, closed on request.
inline Path Polyline(const std::vector<std::array<double, 2>>& pts, bool close = false) {
  Path p;
  p.MoveTo(pts[0][0], pts[0][1]);
  for (std::size_t i = 1; i < pts.size(); ++i) {
    p.LineTo(pts[i][0], pts[i][1]);
  }
  if (close) {
    p.Close();
  }
  return p;
}

// Coverage per pixel of a w × h window starting at (0, 0), summed over all
// swept spans; pixels outside the window are counted in `outside`.
struct CoverageMap {
  int w = 0;
  int h = 0;
  std::vector<int> cover;
  int outside = 0;
  int At(int x, int y) const { return cover[static_cast<std::size_t>(y * w + x)]; }
};

inline CoverageMap Sweep(RasterizerScanlineAA& ras, int w, int h) {
  CoverageMap map{w, h, std::vector<int>(static_cast<std::size_t>(w * h), 0), 0};
  ScanlineU8 sl;
  if (!ras.RewindScanlines()) {
    return map;
  }
  sl.Reset(ras.MinX(), ras.MaxX());
  while (ras.SweepScanline(sl)) {
    for (const Span& s : sl.Spans()) {
      for (int i = 0; i < s.Len; ++i) {
        const int x = s.X + i;
        if (x >= 0 && x < w && sl.Y() >= 0 && sl.Y() < h) {
          map.cover[static_cast<std::size_t>(sl.Y() * w + x)] += s.Covers[i];
        } else {
          ++map.outside;
        }
      }
    }
  }
  return map;
}

// Writes pixels to a PNG in the test temp directory and returns its path, so
// a failing comparison can be looked at.
inline std::string DumpPng(const std::string& name, std::span<const std::uint8_t> pixels, int w, int h) {
  const std::string path = ::testing::TempDir() + name + ".png";
  const auto written = WritePng(path, pixels, w, h, w * 4);
  return written ? path : written.error();
}

inline std::vector<std::uint8_t> Pixel(Color c) { return {c.R, c.G, c.B, c.A}; }

}  // namespace render::testing
