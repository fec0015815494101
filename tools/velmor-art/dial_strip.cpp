#include "tools/velmor-art/dial_strip.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/rasterizer.h"
#include "render/scanline.h"

namespace velmor_art {
namespace {

constexpr double kCentre = kDialFrameSize / 2.0;
constexpr double kOuterRadius = 16.5;
constexpr double kInnerRadius = 11.5;
constexpr double kKnobRadius = 4.5;
// Angles in degrees clockwise from straight up: the ring leaves a 90° gap at
// the bottom and fills from its lower-left end.
constexpr double kStartAngle = -135;
constexpr double kSweep = 270;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kTrack{153, 136, 130};
constexpr Rgb kFill{222, 220, 218};
constexpr Rgb kKnob{222, 220, 218};

using Mask = std::vector<double>;  // coverage 0..1 per frame pixel

struct Point {
  double x, y;
};

Point onCircle(double radius, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {kCentre + radius * std::sin(a), kCentre - radius * std::cos(a)};
}

// Anti-aliased coverage of one closed polygon inside the frame.
Mask rasterise(const std::vector<Point>& polygon) {
  Mask mask(kDialFrameSize * kDialFrameSize, 0);
  if (polygon.size() < 3) return mask;
  render::RasterizerScanlineAA ras;
  ras.MoveToD(polygon[0].x, polygon[0].y);
  for (std::size_t i = 1; i < polygon.size(); ++i) ras.LineToD(polygon[i].x, polygon[i].y);
  ras.ClosePolygon();
  if (!ras.RewindScanlines()) return mask;
  render::ScanlineU8 sl;
  sl.Reset(ras.MinX(), ras.MaxX());
  while (ras.SweepScanline(sl)) {
    const int y = sl.Y();
    for (const render::Span& span : sl.Spans()) {
      for (int i = 0; i < span.Len; ++i) {
        const int x = span.X + i;
        if (x >= 0 && x < kDialFrameSize && y >= 0 && y < kDialFrameSize) {
          mask[static_cast<std::size_t>(y * kDialFrameSize + x)] = span.Covers[i] / 255.0;
        }
      }
    }
  }
  return mask;
}

// The ring from the start angle over `sweep` degrees, with square ends.
std::vector<Point> arc(double sweep) {
  std::vector<Point> poly;
  if (sweep <= 0) return poly;
  const int steps = std::max(1, static_cast<int>(std::ceil(sweep / 2)));
  for (int i = 0; i <= steps; ++i) poly.push_back(onCircle(kOuterRadius, kStartAngle + sweep * i / steps));
  for (int i = steps; i >= 0; --i) poly.push_back(onCircle(kInnerRadius, kStartAngle + sweep * i / steps));
  return poly;
}

std::vector<Point> disc(double radius) {
  std::vector<Point> poly;
  for (int i = 0; i < 72; ++i) poly.push_back(onCircle(radius, i * 5.0));
  return poly;
}

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

std::vector<std::uint8_t> DrawDialStrip() {
  const int width = kDialFrames * kDialFrameSize;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * kDialFrameSize * 4, 0);
  const Mask track = rasterise(arc(kSweep));
  const Mask knob = rasterise(disc(kKnobRadius));
  for (int k = 0; k < kDialFrames; ++k) {
    const Mask fill = rasterise(arc(kSweep * k / (kDialFrames - 1)));
    for (int y = 0; y < kDialFrameSize; ++y) {
      for (int x = 0; x < kDialFrameSize; ++x) {
        const auto i = static_cast<std::size_t>(y * kDialFrameSize + x);
        // The fill shares the track's outline, so it takes over part of the
        // track's coverage instead of being composited over it (no track
        // colour bleeds out along the fill's edges).
        const double t = track[i];
        const double f = std::min(fill[i], t);
        const double kc = knob[i];
        const double alpha = kc + (1 - kc) * t;
        std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * width + k * kDialFrameSize + x) * 4];
        if (alpha <= 0) continue;
        const auto channel = [&](double trackC, double fillC, double knobC) {
          const double ring = f * fillC + (t - f) * trackC;
          return toByte((kc * knobC + (1 - kc) * ring) / alpha);
        };
        px[0] = channel(kTrack.r, kFill.r, kKnob.r);
        px[1] = channel(kTrack.g, kFill.g, kKnob.g);
        px[2] = channel(kTrack.b, kFill.b, kKnob.b);
        px[3] = toByte(alpha * 255);
      }
    }
  }
  return rgba;
}

std::expected<std::vector<std::uint8_t>, std::string> EncodePng(const std::vector<std::uint8_t>& rgba, int width,
                                                                int height) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    return std::unexpected("pixel buffer does not match the size");
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return std::unexpected("cannot start libpng");
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected("libpng failed to encode the strip");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t len) {
        auto* sink = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        sink->insert(sink->end(), data, data + len);
      },
      nullptr);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  for (int y = 0; y < height; ++y) {
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(&rgba[static_cast<std::size_t>(y) * width * 4]);
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace velmor_art
