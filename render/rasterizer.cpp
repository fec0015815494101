/*
 * Turns outlines into antialiased scanlines. Line walks a segment through the pixel grid and
 * leaves in each cell a signed height (Cover) and a signed area (Area). SortCells groups the cells
 * by row and orders them by X, and SweepScanline sums them from left to right into alphas.
 * RasterizerScanlineAA sends vertices through its clipper into the outline; RewindScanlines must
 * then come before SweepScanline, which hands out non-empty rows until it returns false. The first
 * MoveToD after sorting starts a new outline.
 */
#include "render/rasterizer.h"

#include <algorithm>
#include <cstdlib>

#include "render/basics.h"

namespace render {
namespace {

constexpr std::int64_t kCoordLimit = 0x7FFFFFFF;
// Horizontal extent (in subpixels) from which a line is split in two, so the
// products below stay far from overflow.
constexpr std::int64_t kSplitDx = 0x400000;

std::int64_t clampCoord(std::int64_t v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

struct DivMod {
  std::int64_t quot;
  std::int64_t rem;
};

// Floor division with a non-negative remainder; d > 0.
DivMod floorDivMod(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  std::int64_t r = n % d;
  // C++ division truncates towards zero: −7 / 3 gives −2 remainder −1, which becomes −3 remainder
  // 2.
  if (r < 0) {
    --q;
    r += d;
  }
  return {q, r};
}

// The shift rounds down, so coordinate −1 belongs to cell −1, at its last subpixel, and not to
// cell 0.
int cellOf(std::int64_t v) { return static_cast<int>(v >> kSubpixelShift); }
int fractionOf(std::int64_t v) { return static_cast<int>(v & kSubpixelMask); }

}  // namespace

RasterizerCellsAASimple::RasterizerCellsAASimple(std::uint32_t cellBlockLimit) : cellBlockLimit_(cellBlockLimit) {}

// Keeps the allocated blocks for the next outline and only sets the count back. The bounds start
// inverted, so the first widening sets both ends.
void RasterizerCellsAASimple::Reset() {
  numCells_ = 0;
  currCell_ = CellAA{kNoCell, kNoCell, 0, 0};
  minX_ = 0x7FFFFFFF;
  minY_ = 0x7FFFFFFF;
  maxX_ = -0x7FFFFFFF - 1;
  maxY_ = -0x7FFFFFFF - 1;
  sorted_ = false;
}

void RasterizerCellsAASimple::widenX(int x) {
  minX_ = std::min(minX_, x);
  maxX_ = std::max(maxX_, x);
}

void RasterizerCellsAASimple::widenY(int y) {
  minY_ = std::min(minY_, y);
  maxY_ = std::max(maxY_, y);
}

// Stores the pending cell unless it is empty. Blocks are allocated one by one and do not move when
// cells_ grows, so pointers to cells stay valid.
void RasterizerCellsAASimple::addCurrCell() {
  if (currCell_.Area == 0 && currCell_.Cover == 0) {
    return;
  }
  const std::uint32_t block = numCells_ / kCellBlockSize;
  if (numCells_ % kCellBlockSize == 0 && block >= cells_.size()) {
    if (cells_.size() >= cellBlockLimit_) {
      return;  // over the block limit: the cell is dropped
    }
    if (cells_.size() == cells_.capacity()) {
      cells_.reserve(cells_.size() + 256);
    }
    cells_.push_back(std::make_unique<CellAA[]>(kCellBlockSize));
  }
  cells_[block][numCells_ % kCellBlockSize] = currCell_;
  ++numCells_;
  widenX(currCell_.X);
  widenY(currCell_.Y);
}

// A contour that comes back to a pixel stores a second cell for it; the sweep adds such cells
// together.
void RasterizerCellsAASimple::setCurrCell(int x, int y) {
  if (currCell_.X != x || currCell_.Y != y) {
    addCurrCell();
    currCell_ = CellAA{x, y, 0, 0};
  }
}

// Adds the part of a line that lies in row ey. x1 and x2 are full subpixel coordinates, y1 and y2
// heights within the row from 0 to kSubpixelScale.
void RasterizerCellsAASimple::renderHLine(int ey, std::int64_t x1, int y1, std::int64_t x2, int y2) {
  int ex1 = cellOf(x1);
  const int ex2 = cellOf(x2);
  const int fx1 = fractionOf(x1);
  const int fx2 = fractionOf(x2);

  // A level piece adds no height or area, but the current cell still has to move to its end.
  if (y1 == y2) {
    setCurrCell(ex2, ey);
    return;
  }
  if (ex1 == ex2) {
    const int delta = y2 - y1;
    currCell_.Cover += delta;
    // The sum of both fractions times the height is twice the area left of the line;
    // CalculateAlpha shifts by one extra bit to halve it.
    currCell_.Area += (fx1 + fx2) * delta;
    return;
  }

  std::int64_t p;
  int first;
  int incr;
  std::int64_t dx;
  if (x2 < x1) {
    p = static_cast<std::int64_t>(fx1) * (y2 - y1);
    first = 0;
    incr = -1;
    dx = x1 - x2;
  } else {
    p = static_cast<std::int64_t>(kSubpixelScale - fx1) * (y2 - y1);
    first = kSubpixelScale;
    incr = 1;
    dx = x2 - x1;
  }
  // The height gained up to the edge of the first cell. With scale 256, from (128, 0) to (640,
  // 64): p = 128 · 64 = 8192 and dx = 512, so 16. The middle cell then gets 256 · 64 / 512 = 32
  // and the last one the remaining 16.
  const DivMod d0 = floorDivMod(p, dx);
  int delta = static_cast<int>(d0.quot);
  std::int64_t mod = d0.rem;
  currCell_.Cover += delta;
  currCell_.Area += (fx1 + first) * delta;
  ex1 += incr;
  setCurrCell(ex1, ey);
  const int y1Arg = y1;
  y1 += delta;

  if (ex1 != ex2) {
    const DivMod step = floorDivMod(static_cast<std::int64_t>(kSubpixelScale) * (y2 - y1Arg), dx);
    // mod stays in −dx..−1 between steps. Whenever the collected remainders reach zero, one cell
    // gets an extra unit, so rounding does not build up.
    mod -= dx;
    while (ex1 != ex2) {
      delta = static_cast<int>(step.quot);
      mod += step.rem;
      if (mod >= 0) {
        mod -= dx;
        ++delta;
      }
      currCell_.Cover += delta;
      currCell_.Area += kSubpixelScale * delta;
      y1 += delta;
      ex1 += incr;
      setCurrCell(ex1, ey);
    }
  }
  // The last cell takes whatever height is left, so the covers of the row add up to exactly y2 −
  // y1.
  delta = y2 - y1;
  currCell_.Cover += delta;
  currCell_.Area += (fx2 + kSubpixelScale - first) * delta;
}

void RasterizerCellsAASimple::Line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  x1 = clampCoord(x1);
  y1 = clampCoord(y1);
  x2 = clampCoord(x2);
  y2 = clampCoord(y2);

  const std::int64_t dx = x2 - x1;
  // Both halves share the same midpoint, so the outline stays connected.
  if (std::llabs(dx) >= kSplitDx) {
    const std::int64_t cx = (x1 + x2) >> 1;
    const std::int64_t cy = (y1 + y2) >> 1;
    Line(x1, y1, cx, cy);
    Line(cx, cy, x2, y2);
    return;
  }

  const int ex1 = cellOf(x1);
  const int ex2 = cellOf(x2);
  int ey1 = cellOf(y1);
  const int ey2 = cellOf(y2);
  const int fy1 = fractionOf(y1);
  const int fy2 = fractionOf(y2);

  widenX(ex1);
  widenX(ex2);
  widenY(ey1);
  widenY(ey2);

  setCurrCell(ex1, ey1);

  if (ey1 == ey2) {
    renderHLine(ey1, x1, fy1, x2, fy2);
    return;
  }

  // A vertical line keeps one x, so each row's area is twoFx times its height and no division is
  // needed.
  if (dx == 0) {
    const int twoFx = 2 * fractionOf(x1);
    int first;
    int incr;
    if (y2 > y1) {
      first = kSubpixelScale;
      incr = 1;
    } else {
      first = 0;
      incr = -1;
    }
    int delta = first - fy1;
    currCell_.Cover += delta;
    currCell_.Area += twoFx * delta;
    ey1 += incr;
    setCurrCell(ex1, ey1);
    const int fullCover = incr * kSubpixelScale;
    const int fullArea = twoFx * fullCover;
    while (ey1 != ey2) {
      // Assigning is enough here: setCurrCell has just moved to a new row and started an empty
      // cell.
      currCell_.Cover = fullCover;
      currCell_.Area = fullArea;
      ey1 += incr;
      setCurrCell(ex1, ey1);
    }
    delta = fy2 - kSubpixelScale + first;
    currCell_.Cover += delta;
    currCell_.Area += twoFx * delta;
    return;
  }

  std::int64_t p;
  int first;
  int incr;
  std::int64_t dy;
  if (y2 < y1) {
    p = static_cast<std::int64_t>(fy1) * dx;
    first = 0;
    incr = -1;
    dy = y1 - y2;
  } else {
    p = static_cast<std::int64_t>(kSubpixelScale - fy1) * dx;
    first = kSubpixelScale;
    incr = 1;
    dy = y2 - y1;
  }
  // The same stepping as in renderHLine with the axes swapped: here it finds how far x moves per
  // row.
  const DivMod d0 = floorDivMod(p, dy);
  std::int64_t mod = d0.rem;
  std::int64_t xFrom = x1 + d0.quot;
  renderHLine(ey1, x1, fy1, xFrom, first);
  ey1 += incr;
  setCurrCell(cellOf(xFrom), ey1);

  if (ey1 != ey2) {
    const DivMod step = floorDivMod(static_cast<std::int64_t>(kSubpixelScale) * dx, dy);
    mod -= dy;
    while (ey1 != ey2) {
      std::int64_t delta = step.quot;
      mod += step.rem;
      if (mod >= 0) {
        mod -= dy;
        ++delta;
      }
      const std::int64_t xTo = xFrom + delta;
      // A row is entered at the edge opposite to the one it is left by: from 0 to kSubpixelScale
      // going down the rows, the reverse going up.
      renderHLine(ey1, xFrom, kSubpixelScale - first, xTo, first);
      xFrom = xTo;
      ey1 += incr;
      setCurrCell(cellOf(xFrom), ey1);
    }
  }
  // Ends at the given x2 and fy2 rather than at a stepped value, so consecutive lines meet
  // exactly.
  renderHLine(ey1, xFrom, kSubpixelScale - first, x2, fy2);
}

void RasterizerCellsAASimple::SortCells() {
  if (sorted_) {
    return;
  }
  // The last cell is still pending and would be lost without this.
  addCurrCell();
  currCell_ = CellAA{kNoCell, kNoCell, 0, 0};
  sorted_ = true;
  if (numCells_ == 0 || maxY_ < minY_) {
    sortedCells_.clear();
    sortedY_.clear();
    return;
  }

  const auto rows = static_cast<std::size_t>(static_cast<std::int64_t>(maxY_) - minY_ + 1);
  sortedY_.assign(rows, SortedY{});
  for (std::uint32_t n = 0; n < numCells_; ++n) {
    ++sortedY_[static_cast<std::size_t>(cells_[n / kCellBlockSize][n % kCellBlockSize].Y - minY_)].Num;
  }
  // Turns counts into start positions: rows with 2, 0 and 3 cells start at 0, 2 and 2.
  std::uint32_t start = 0;
  for (SortedY& row : sortedY_) {
    row.Start = start;
    start += row.Num;
  }

  // Place references row by row in storage order, then sort within rows.
  countsScratch_.assign(rows, 0);
  sortedCells_.resize(numCells_);
  for (std::uint32_t n = 0; n < numCells_; ++n) {
    const CellAA* cell = &cells_[n / kCellBlockSize][n % kCellBlockSize];
    const auto row = static_cast<std::size_t>(cell->Y - minY_);
    sortedCells_[sortedY_[row].Start + countsScratch_[row]++] = cell;
  }
  for (const SortedY& row : sortedY_) {
    if (row.Num > 1) {
      auto first = sortedCells_.begin() + row.Start;
      // Cells with equal X may come in either order, because the sweep sums them before using
      // them.
      std::sort(first, first + row.Num, [](const CellAA* a, const CellAA* b) { return a->X < b->X; });
    }
  }
}

std::span<const CellAA* const> RasterizerCellsAASimple::ScanlineCellsView(int y) const {
  const std::int64_t row = static_cast<std::int64_t>(y) - minY_;
  if (!sorted_ || row < 0 || row >= static_cast<std::int64_t>(sortedY_.size())) {
    return {};
  }
  const SortedY& r = sortedY_[static_cast<std::size_t>(row)];
  return std::span<const CellAA* const>(sortedCells_).subspan(r.Start, r.Num);
}

RasterizerScanlineAA::RasterizerScanlineAA(std::uint32_t cellBlockLimit) : outline_(cellBlockLimit) {
  for (std::size_t i = 0; i < gamma_.size(); ++i) {
    gamma_[i] = static_cast<std::uint8_t>(i);
  }
}

void RasterizerScanlineAA::Reset() {
  outline_.Reset();
  status_ = kStatusInitial;
}

void RasterizerScanlineAA::ClipBox(double, double, double, double) { Reset(); }

void RasterizerScanlineAA::MoveToD(double x, double y) {
  if (outline_.Sorted()) {
    Reset();
  }
  // The previous contour must be closed before its start point is overwritten below.
  if (autoClose_) {
    ClosePolygon();
  }
  startX_ = Upscale(x);
  startY_ = Upscale(y);
  clipper_.MoveTo(startX_, startY_);
  status_ = kStatusMoveTo;
}

void RasterizerScanlineAA::LineToD(double x, double y) {
  clipper_.LineTo(outline_, Upscale(x), Upscale(y));
  status_ = kStatusLineTo;
}

// Does nothing on a contour already closed, so an explicit close followed by the automatic one
// adds no second line.
void RasterizerScanlineAA::ClosePolygon() {
  if (status_ == kStatusMoveTo || status_ == kStatusLineTo) {
    clipper_.LineTo(outline_, startX_, startY_);
    status_ = kStatusClosed;
  }
}

void RasterizerScanlineAA::AddVertex(unsigned cmd, double x, double y) {
  const unsigned low = cmd & 0x0F;
  if (low == kPathCmdMoveTo) {
    MoveToD(x, y);
  } else if (low != 0 && (low & 0x08) == 0) {
    LineToD(x, y);
  } else if ((cmd & kPathFlagClose) != 0) {
    ClosePolygon();
  }
}

bool RasterizerScanlineAA::RewindScanlines() {
  if (autoClose_) {
    ClosePolygon();
  }
  outline_.SortCells();
  if (outline_.NumCells() == 0) {
    return false;
  }
  scanY_ = outline_.MinY();
  return true;
}

unsigned RasterizerScanlineAA::CalculateAlpha(std::int64_t area) const {
  // The sign depends only on the winding direction, so it is dropped. With scale 256 a full pixel
  // is 2 · 256 · 256 = 131072, which shifts down to 256 and is capped at 255 below.
  std::int64_t cover = std::llabs(area >> (kSubpixelShift + 1));
  if (fillingRule_ == FillingRule::EvenOdd) {
    // Coverage repeats every 512 under this rule: an area wound twice (512) gives 0, and 384 folds
    // back to 128.
    cover &= 511;
    if (cover > 256) {
      cover = 512 - cover;
    }
  }
  return gamma_[static_cast<std::size_t>(std::min<std::int64_t>(cover, 255))];
}

bool RasterizerScanlineAA::SweepScanline(ScanlineU8& sl) {
  while (scanY_ <= outline_.MaxY()) {
    sl.ResetSpans();
    const auto cells = outline_.ScanlineCellsView(scanY_);
    std::int64_t cover = 0;
    std::size_t i = 0;
    while (i < cells.size()) {
      int x = cells[i]->X;
      std::int64_t area = cells[i]->Area;
      cover += cells[i]->Cover;
      for (++i; i < cells.size() && cells[i]->X == x; ++i) {
        area += cells[i]->Area;
        cover += cells[i]->Cover;
      }
      if (area != 0) {
        // The full pixel width at the current cover, less the part left of the edge. An edge at
        // fraction 64 through a whole row has Cover 256 and Area 32768: 131072 − 32768 = 98304,
        // which gives alpha 192, three quarters.
        const unsigned alpha = CalculateAlpha((cover << (kSubpixelShift + 1)) - area);
        if (alpha != 0) {
          sl.AddCell(x, alpha);
        }
        ++x;
      }
      // No edge crosses the pixels up to the next cell, so one alpha serves them all. If area was
      // 0, x was not advanced and the cell's own pixel is part of this span.
      if (i < cells.size() && cells[i]->X > x) {
        const unsigned alpha = CalculateAlpha(cover << (kSubpixelShift + 1));
        if (alpha != 0) {
          sl.AddSpan(x, cells[i]->X - x, alpha);
        }
      }
    }
    // The row is advanced before the test, so rows without visible spans are skipped and the next
    // call goes on below.
    const int y = scanY_++;
    if (sl.NumSpans() != 0) {
      sl.Finalize(y);
      return true;
    }
  }
  return false;
}

}  // namespace render
