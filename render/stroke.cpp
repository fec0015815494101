#include "render/stroke.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace render {
namespace {

// Round joins follow the circle to within this distance, in pixels.
constexpr double kArcTolerance = 1.0 / 64;
constexpr double kSamePoint = 1e-6;

struct Point {
  double x = 0;
  double y = 0;
};

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

struct Contour {
  std::vector<Point> points;
  bool closed = false;
};

// The contours of the path with repeated points dropped (a closed contour
// also loses a last point equal to its first).
std::vector<Contour> contoursOf(const Path& path) {
  std::vector<Contour> contours;
  auto add = [&](Point p) {
    std::vector<Point>& pts = contours.back().points;
    if (pts.empty() || std::hypot(p.x - pts.back().x, p.y - pts.back().y) > kSamePoint) {
      pts.push_back(p);
    }
  };
  for (const PathVertex& v : path.Vertices()) {
    const unsigned low = v.Cmd & 0x0F;
    if (low == kPathCmdMoveTo) {
      contours.push_back({});
      add({v.X, v.Y});
    } else if (low != 0 && (low & 0x08) == 0) {
      if (contours.empty()) {
        contours.push_back({});
      }
      add({v.X, v.Y});
    } else if ((v.Cmd & kPathFlagClose) != 0 && !contours.empty()) {
      contours.back().closed = true;
    }
  }
  for (Contour& c : contours) {
    if (c.closed && c.points.size() > 2) {
      const Point first = c.points.front();
      const Point last = c.points.back();
      if (std::hypot(first.x - last.x, first.y - last.y) <= kSamePoint) {
        c.points.pop_back();
      }
    }
  }
  return contours;
}

// Appends the polygon wound so that its signed area is positive.
void addPolygon(Path& out, const std::vector<Point>& polygon) {
  double area = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    area += cross(polygon[i], polygon[(i + 1) % polygon.size()]);
  }
  const auto at = [&](std::size_t i) { return area >= 0 ? polygon[i] : polygon[polygon.size() - 1 - i]; };
  out.MoveTo(at(0).x, at(0).y);
  for (std::size_t i = 1; i < polygon.size(); ++i) {
    out.LineTo(at(i).x, at(i).y);
  }
  out.Close();
}

// The left-hand unit normal of the segment a → b.
Point normalOf(Point a, Point b) {
  const Point d = b - a;
  const double length = std::hypot(d.x, d.y);
  return {-d.y / length, d.x / length};
}

// Fills the gap on the outside of the corner at p between a segment with
// normal n1 arriving in direction d1 and one with normal n2 leaving.
void addRoundJoin(Path& out, Point p, Point d1, Point n1, Point n2, double half) {
  const Point d2 = {n2.y, -n2.x};
  const double turn = cross(d1, d2);
  if (std::fabs(turn) < 1e-12 && dot(d1, d2) > 0) {
    return;  // straight on: the segments meet edge to edge
  }
  // The gap opens on the side away from the turn; a reversal has it ahead.
  const double side = turn > 0 ? -1 : 1;
  const Point from = n1 * side;
  const Point to = n2 * side;
  double sweep = std::atan2(cross(from, to), dot(from, to));
  if (std::fabs(cross(from, to)) < 1e-12 && dot(from, to) < 0) {
    sweep = dot(Point{-from.y, from.x}, d1) > 0 ? std::numbers::pi : -std::numbers::pi;
  }
  const double step = half > kArcTolerance ? 2 * std::acos(1 - kArcTolerance / half) : std::numbers::pi / 2;
  const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
  const double start = std::atan2(from.y, from.x);

  std::vector<Point> wedge{p, p + from * half};
  for (int k = 1; k < steps; ++k) {
    const double a = start + sweep * k / steps;
    wedge.push_back(p + Point{std::cos(a), std::sin(a)} * half);
  }
  wedge.push_back(p + to * half);
  addPolygon(out, wedge);
}

}  // namespace

Path StrokePath(const Path& path, double width) {
  Path out;
  if (!(width > 0) || !std::isfinite(width)) {
    return out;
  }
  const double half = width / 2;
  for (const Contour& c : contoursOf(path)) {
    const std::vector<Point>& pts = c.points;
    if (pts.size() < 2) {
      continue;
    }
    const bool closed = c.closed && pts.size() > 2;
    const std::size_t segments = closed ? pts.size() : pts.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      const Point a = pts[i];
      const Point b = pts[(i + 1) % pts.size()];
      const Point n = normalOf(a, b) * half;
      addPolygon(out, {a + n, b + n, b - n, a - n});
    }
    // Corners: every inner point, and for a closed contour every point.
    const std::size_t first = closed ? 0 : 1;
    const std::size_t last = closed ? pts.size() : pts.size() - 1;
    for (std::size_t i = first; i < last; ++i) {
      const Point prev = pts[(i + pts.size() - 1) % pts.size()];
      const Point p = pts[i];
      const Point next = pts[(i + 1) % pts.size()];
      const Point n1 = normalOf(prev, p);
      addRoundJoin(out, p, {n1.y, -n1.x}, n1, normalOf(p, next), half);
    }
  }
  return out;
}

}  // namespace render
