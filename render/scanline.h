#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace render {

// A run of pixels on one row with one cover byte per pixel.
struct Span {
  int X = 0;    // absolute pixel x
  int Len = 0;  // pixel count, always positive in this scanline
  const std::uint8_t* Covers = nullptr;
};

// One row of 8-bit coverage runs, filled by the rasteriser's sweep.
class ScanlineU8 {
 public:
  void Reset(int minX, int maxX);
  void ResetSpans();
  void AddCell(int x, unsigned cover);
  void AddSpan(int x, int len, unsigned cover);
  void Finalize(int y) { y_ = y; }

  int Y() const { return y_; }
  int NumSpans() const { return curSpan_; }
  std::span<const Span> Spans() const {
    return std::span<const Span>(spans_).subspan(1, static_cast<std::size_t>(curSpan_));
  }

 private:
  static constexpr int kNoLastX = 0x7FFFFFF0;

  void extendOrStart(int i, int len);

  int minX_ = 0;
  int lastX_ = kNoLastX;
  int y_ = 0;
  std::vector<std::uint8_t> covers_;
  std::vector<Span> spans_;  // index 0 unused
  int curSpan_ = 0;
};

}  // namespace render
