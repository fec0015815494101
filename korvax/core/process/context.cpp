#include "korvax/core/process/context.h"

#include <algorithm>
#include <utility>

namespace korvax::process {

namespace {

using Iter = std::vector<ParameterChange>::iterator;

bool earlier(const ParameterChange& a, const ParameterChange& b) { return a.SampleOffset < b.SampleOffset; }

void insertionSort(Iter first, Iter last) {
  for (Iter i = first + (first != last); i < last; ++i) {
    const ParameterChange moving = *i;
    Iter j = i;
    for (; j > first && earlier(moving, *(j - 1)); --j) *j = *(j - 1);
    *j = moving;
  }
}

// Merges the sorted runs [first, middle) and [middle, last) in place by
// rotations. Cuts are taken so that equal offsets never change their order:
// entries of the left run stay before equal ones of the right run.
void mergeInPlace(Iter first, Iter middle, Iter last) {
  while (first != middle && middle != last) {
    if (last - first == 2) {
      if (earlier(*middle, *first)) std::iter_swap(first, middle);
      return;
    }
    Iter cutLeft, cutRight;
    if (middle - first > last - middle) {
      cutLeft = first + (middle - first) / 2;
      cutRight = std::lower_bound(middle, last, *cutLeft, earlier);
    } else {
      cutRight = middle + (last - middle) / 2;
      cutLeft = std::upper_bound(first, middle, *cutRight, earlier);
    }
    Iter newMiddle = std::rotate(cutLeft, middle, cutRight);
    // Recurse into the smaller half, loop on the larger: the depth stays
    // logarithmic.
    if (newMiddle - first < last - newMiddle) {
      mergeInPlace(first, cutLeft, newMiddle);
      first = newMiddle;
      middle = cutRight;
    } else {
      mergeInPlace(newMiddle, cutRight, last);
      middle = cutLeft;
      last = newMiddle;
    }
  }
}

}  // namespace

void Context::sortOutOfOrder(size_t count) {
  const Iter first = paramChanges.begin();
  const Iter last = first + std::ptrdiff_t(count);
  // Insertion-sorted runs, then merges of doubling width: stable, no buffer.
  constexpr std::ptrdiff_t kRun = 24;
  const std::ptrdiff_t n = last - first;
  for (std::ptrdiff_t i = 0; i < n; i += kRun) insertionSort(first + i, first + std::min(i + kRun, n));
  for (std::ptrdiff_t width = kRun; width < n; width *= 2) {
    for (std::ptrdiff_t i = 0; i + width < n; i += 2 * width) {
      mergeInPlace(first + i, first + i + width, first + std::min(i + 2 * width, n));
    }
  }
}

}  // namespace korvax::process
