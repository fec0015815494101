#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "render/basics.h"
#include "render/scanline.h"

namespace render {

// One pixel's accumulated edge contribution in 1/256 pixel units.
struct CellAA {
  int X = 0;
  int Y = 0;
  int Cover = 0;
  int Area = 0;
};

// Cell store: edges are accumulated into cells kept in blocks of 4096 and,
// for the sweep, grouped by row and sorted by X.
class RasterizerCellsAASimple {
 public:
  static constexpr std::uint32_t kCellBlockSize = 4096;

  explicit RasterizerCellsAASimple(std::uint32_t cellBlockLimit);

  void Reset();
  // A line in subpixel coordinates.
  void Line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  void SortCells();
  // The sorted cells of row y; empty outside MinY..MaxY or before sorting.
  std::span<const CellAA* const> ScanlineCellsView(int y) const;

  bool Sorted() const { return sorted_; }
  std::uint32_t NumCells() const { return numCells_; }
  int MinX() const { return minX_; }
  int MinY() const { return minY_; }
  int MaxX() const { return maxX_; }
  int MaxY() const { return maxY_; }

 private:
  struct SortedY {
    std::uint32_t Start = 0;
    std::uint32_t Num = 0;
  };
  static constexpr int kNoCell = 0x7FFFFFFF;

  void setCurrCell(int x, int y);
  void addCurrCell();
  void renderHLine(int ey, std::int64_t x1, int y1, std::int64_t x2, int y2);
  void widenX(int x);
  void widenY(int y);

  std::uint32_t cellBlockLimit_;
  std::uint32_t numCells_ = 0;
  std::vector<std::unique_ptr<CellAA[]>> cells_;  // blocks survive resets
  std::vector<const CellAA*> sortedCells_;
  std::vector<SortedY> sortedY_;
  std::vector<std::uint32_t> countsScratch_;
  CellAA currCell_{kNoCell, kNoCell, 0, 0};
  int minX_ = 0x7FFFFFFF;
  int minY_ = 0x7FFFFFFF;
  int maxX_ = -0x7FFFFFFF - 1;
  int maxY_ = -0x7FFFFFFF - 1;
  bool sorted_ = false;
};

// The clipper the engine uses: it clips nothing and only remembers the pen.
class RasterizerSlNoClip {
 public:
  void MoveTo(std::int64_t x, std::int64_t y) {
    x1_ = x;
    y1_ = y;
  }
  void LineTo(RasterizerCellsAASimple& outline, std::int64_t x, std::int64_t y) {
    outline.Line(x1_, y1_, x, y);
    x1_ = x;
    y1_ = y;
  }

 private:
  std::int64_t x1_ = 0;
  std::int64_t y1_ = 0;
};

enum class FillingRule { NonZero = 0, EvenOdd = 1 };

// Anti-aliased scanline rasteriser with exact area coverage.
class RasterizerScanlineAA {
 public:
  static constexpr std::uint32_t kDefaultCellBlockLimit = 256;

  explicit RasterizerScanlineAA(std::uint32_t cellBlockLimit = kDefaultCellBlockLimit);

  void Reset();
  // Drops the cells; the no-clip clipper has no box to set.
  void ClipBox(double x1, double y1, double x2, double y2);
  void MoveToD(double x, double y);
  void LineToD(double x, double y);
  void ClosePolygon();
  void AddVertex(unsigned cmd, double x, double y);

  bool RewindScanlines();
  bool SweepScanline(ScanlineU8& sl);
  unsigned CalculateAlpha(std::int64_t area) const;

  void SetFillingRule(FillingRule rule) { fillingRule_ = rule; }
  void SetGamma(const std::array<std::uint8_t, 256>& gamma) { gamma_ = gamma; }
  const std::array<std::uint8_t, 256>& Gamma() const { return gamma_; }

  int MinX() const { return outline_.MinX(); }
  int MaxX() const { return outline_.MaxX(); }
  const RasterizerCellsAASimple& Outline() const { return outline_; }

 private:
  enum Status { kStatusInitial = 0, kStatusMoveTo = 1, kStatusLineTo = 2, kStatusClosed = 3 };

  RasterizerCellsAASimple outline_;
  RasterizerSlNoClip clipper_;
  std::array<std::uint8_t, 256> gamma_{};
  FillingRule fillingRule_ = FillingRule::NonZero;
  bool autoClose_ = true;
  std::int64_t startX_ = 0;
  std::int64_t startY_ = 0;
  Status status_ = kStatusInitial;
  int scanY_ = 0;
};

}  // namespace render
