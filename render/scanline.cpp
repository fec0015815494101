/*
 * Builds one row of coverage as runs that point into a shared byte buffer. Reset sizes the buffer
 * for an x range, AddCell and AddSpan write covers from left to right, and extendOrStart lengthens
 * the current run when the new pixels touch it. Only Reset resizes covers_, so the Covers pointers
 * stay valid while a row is filled.
 */
#include "render/scanline.h"

#include <algorithm>
#include <cstring>

namespace render {

void ScanlineU8::Reset(int minX, int maxX) {
  const std::int64_t needed = static_cast<std::int64_t>(maxX) - minX + 2;
  if (needed > static_cast<std::int64_t>(covers_.size())) {
    covers_.resize(static_cast<std::size_t>(needed));
    spans_.resize(static_cast<std::size_t>(needed));
  }
  if (spans_.empty()) {
    spans_.resize(1);
  }
  lastX_ = kNoLastX;
  minX_ = minX;
  curSpan_ = 0;
}

void ScanlineU8::ResetSpans() {
  lastX_ = kNoLastX;
  curSpan_ = 0;
}

void ScanlineU8::extendOrStart(int i, int len) {
  if (i == lastX_ + 1 && curSpan_ > 0) {
    spans_[static_cast<std::size_t>(curSpan_)].Len += len;
  } else {
    // Incremented before the write, so slot 0 stays unused as Spans() expects.
    ++curSpan_;
    if (static_cast<std::size_t>(curSpan_) >= spans_.size()) {
      spans_.resize(static_cast<std::size_t>(curSpan_) + 1);
    }
    spans_[static_cast<std::size_t>(curSpan_)] = Span{minX_ + i, len, covers_.data() + i};
  }
  lastX_ = i + len - 1;
}

void ScanlineU8::AddCell(int x, unsigned cover) {
  const std::int64_t i = static_cast<std::int64_t>(x) - minX_;
  if (i < 0 || i >= static_cast<std::int64_t>(covers_.size())) {
    return;
  }
  covers_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(cover);
  extendOrStart(static_cast<int>(i), 1);
}

void ScanlineU8::AddSpan(int x, int len, unsigned cover) {
  std::int64_t i = static_cast<std::int64_t>(x) - minX_;
  std::int64_t n = len;
  if (i < 0) {
    if (n <= -i) {
      return;
    }
    // i is negative here, so this drops the pixels left of minX_: x = 5, len = 7 and minX_ = 10
    // give 7 − 5 = 2.
    n += i;
    i = 0;
  }
  n = std::min<std::int64_t>(n, static_cast<std::int64_t>(covers_.size()) - i);
  if (n <= 0) {
    return;
  }
  std::memset(covers_.data() + i, static_cast<int>(cover), static_cast<std::size_t>(n));
  extendOrStart(static_cast<int>(i), static_cast<int>(n));
}

}  // namespace render
