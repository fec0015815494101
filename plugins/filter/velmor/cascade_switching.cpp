// Built once per code variant (see cascade_loops.h): the two-lane loop with
// coefficient switches inside a run.
#include "plugins/filter/velmor/cascade_loops.h"

namespace velmor::cascade::VELMOR_CASCADE_ISA {

namespace {

// The most sets the all-pass switching loop takes; more run stretch by stretch.
constexpr size_t kMaxSets = 64;

#ifdef __AVX__
// The packed iterations across stretches and the switches between them,
// from `at` (where stretch i's steady part starts) for as long as each next
// stretch, like the ones before it, is at least N - 1 frames long: at a
// switch's u-th iteration sections 0..u take the new set, each pack's
// halves their own section's. Returns the stretch it stopped in; `at` is
// then that stretch's end.
template <size_t N>
size_t packedStretches(const AllpassCoeffs<Lanes>* sets, const size_t* starts, size_t count,
                       size_t frames, State<Lanes> (&s)[N], Lanes (&v)[N], PairIo io, size_t& at,
                       size_t i) {
  static_assert(N == 4);
  constexpr size_t fill = N - 1;
  const auto length = [&](size_t k) { return (k + 1 < count ? starts[k + 1] : frames) - starts[k]; };
  PackedStates<N> q(s, v);
  size_t t = at;  // a local the loop keeps in a register
  for (;; ++i) {
    const size_t end = i + 1 < count ? starts[i + 1] : frames;
    const Quad b0 = join(sets[i].b0, sets[i].b0), b1 = join(sets[i].b1, sets[i].b1);
    for (; t + 1 < end; t += 2) q.twoFrames(b0, b1, io, t);
    if (t < end) {
      const auto b0s = [&](auto) { return b0; };
      const auto b1s = [&](auto) { return b1; };
      io.write(t - fill, q.iterate(b0s, b1s, io.read(t)));
      ++t;
    }
    if (i + 1 == count || length(i) < fill || length(i + 1) < fill) break;
    // The switch: pack 0 takes (after, before), then after; pack 1 before,
    // then at the third iteration (after, before). That one goes with the
    // next stretch's first steady iteration where it has one.
    const AllpassCoeffs<Lanes>& next = sets[i + 1];
    const Quad before[2] = {b0, b1};
    const Quad after[2] = {join(next.b0, next.b0), join(next.b1, next.b1)};
    const Quad mixed[2] = {join(next.b0, sets[i].b0), join(next.b1, sets[i].b1)};
    q.switchFirstTwo(before, after, mixed, io, t);
    if (length(i + 1) > fill) {
      q.switchLastAndNext(after, mixed, io, t + 2);
      t += fill + 1;
    } else {
      const auto b0u = [&](auto p) { return p == 0 ? after[0] : mixed[0]; };
      const auto b1u = [&](auto p) { return p == 0 ? after[1] : mixed[1]; };
      io.write(t + 2 - fill, q.iterate(b0u, b1u, io.read(t + 2)));
      t += fill;
    }
  }
  q.store(s, v);
  at = t;
  return i;
}
#endif

#ifndef __AVX__
// packedStretches' work for the SSE2 build: WrittenOutAllpass4 runs the
// stretches and the switches between them in its registers.
template <size_t N>
size_t writtenOutStretches(const AllpassCoeffs<Lanes>* sets, const size_t* starts, size_t count,
                           size_t frames, State<Lanes> (&s)[N], Lanes (&v)[N], PairIo io,
                           size_t& at, size_t i) {
  static_assert(N == 4);
  constexpr size_t fill = N - 1;
  const auto end = [&](size_t k) { return k + 1 < count ? starts[k + 1] : frames; };
  size_t steady[kMaxSets];
  size_t switches = 0;
  for (size_t k = i + 1; k < count && end(k) - starts[k] >= fill; ++k) {
    steady[switches++] = end(k) - starts[k] - fill;
  }
  at = WrittenOutAllpass4{io}(sets + i, steady, switches, s, v, at, end(i));
  return i + switches;
}
#endif

// The iterations of one stretch's steady part, t to end, all with the
// coefficients c. (Four sections take packedStretches or
// writtenOutStretches instead.)
template <size_t N>
inline __attribute__((always_inline)) size_t steadyRun(const AllpassCoeffs<Lanes>& c,
                                                       State<Lanes> (&s)[N], Lanes (&v)[N],
                                                       PairIo io, size_t t, size_t end) {
  constexpr size_t fill = N - 1;
  const auto coeffs = [&c](auto) -> const AllpassCoeffs<Lanes>& { return c; };
  return iterateFrames<fill>(io, t, end, [&](Lanes x) { return stepAll(coeffs, s, v, x); });
}

// The pipeline of pairPipeline with the coefficients changing at frames.
// Section k works on sample t - k at iteration t and takes the set that
// sample lies in. Iterations where all sections are in one stretch run that
// stretch's steady loop. Filling, draining and each switch between two
// stretches of at least N - 1 frames have a fixed shape (at a switch's u-th
// iteration sections 0..u have passed it), unrolled like pipeline's; the
// few iterations around shorter stretches step each section that has a
// sample, from the last one down, looking its set up.
template <size_t N>
void switchingPipeline(const AllpassCoeffs<Lanes>* sets, const size_t* starts, size_t count,
                       State<Lanes> (&s)[N], PairIo io, size_t frames) {
  constexpr size_t fill = N - 1;
  Lanes v[N] = {};
  size_t at[N] = {};  // the set section k is in, or one before it
  const auto edge = [&](size_t t) {
    downFrom<N>([&](auto k) {
      if (t < k || t - k >= frames) return;
      const size_t j = t - k;
      while (at[k] + 1 < count && j >= starts[at[k] + 1]) ++at[k];
      const Lanes y = step(sets[at[k]], s[k], k == 0 ? io.read(t) : v[k]);
      if constexpr (k + 1 < N) {
        v[k + 1] = y;
      } else {
        io.write(j, y);
      }
    });
  };
  const auto length = [&](size_t i) { return (i + 1 < count ? starts[i + 1] : frames) - starts[i]; };
  const size_t total = frames + fill;
  size_t t = 0;
  if (length(0) >= fill) {
    upTo<fill>([&](auto u) {
      downFrom<u + 1>([&](auto k) { v[k + 1] = step(sets[0], s[k], k == 0 ? io.read(u) : v[k]); });
    });
    t = fill;
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t end = i + 1 < count ? starts[i + 1] : frames;
    for (; t < starts[i] + fill && t < total; ++t) edge(t);
    if (t >= end) continue;
    if constexpr (N == 4) {
#ifdef __AVX__
      i = packedStretches<N>(sets, starts, count, frames, s, v, io, t, i);
#else
      i = writtenOutStretches<N>(sets, starts, count, frames, s, v, io, t, i);
#endif
      for (size_t& a : at) a = i;
    } else {
      t = steadyRun<N>(sets[i], s, v, io, t, end);
      for (size_t& a : at) a = i;
      if (i + 1 < count && length(i) >= fill && length(i + 1) >= fill) {
        const AllpassCoeffs<Lanes>& before = sets[i];
        const AllpassCoeffs<Lanes>& after = sets[i + 1];
        upTo<fill>([&](auto u) {
          const Lanes y = step(before, s[N - 1], v[N - 1]);
          downFrom<N - 1>([&](auto k) {
            v[k + 1] = step(k <= u ? after : before, s[k], k == 0 ? io.read(t + u) : v[k]);
          });
          io.write(t + u - fill, y);
        });
        t += fill;
        for (size_t& a : at) a = i + 1;
      }
    }
  }
  if (t == frames && length(count - 1) >= fill) {
    const AllpassCoeffs<Lanes>& last = sets[count - 1];
    upTo<fill>([&](auto u) {
      downFrom<N - u - 1>([&](auto i) {
        constexpr size_t k = i + u + 1;
        const Lanes y = step(last, s[k], v[k]);
        if constexpr (k + 1 < N) {
          v[k + 1] = y;
        } else {
          io.write(frames + u - k, y);
        }
      });
    });
    t = total;
  }
  for (; t < total; ++t) edge(t);
}

template <size_t N>
void switchingStages(dsp::biquad::Section* left, dsp::biquad::Section* right,
                     const CoefficientsFrom* sets, size_t count, PairIo io, size_t frames) {
  bool allpass = count <= kMaxSets;
  for (size_t i = 0; i < count && allpass; ++i) allpass = isAllpass(sets[i].coefficients);
  if (!allpass) {
    // Stretch by stretch, each section carrying the stretch's set.
    dsp::biquad::Section l[N], r[N];
    for (size_t k = 0; k < N; ++k) l[k] = left[k], r[k] = right[k];
    for (size_t i = 0; i < count; ++i) {
      const size_t from = sets[i].frame, to = i + 1 < count ? sets[i + 1].frame : frames;
      for (size_t k = 0; k < N; ++k) l[k].Coeffs = r[k].Coeffs = sets[i].coefficients;
      pairStages<N>(l, r, io.inL + from, io.inR + from, io.outL + from, io.outR + from, to - from);
    }
    for (size_t k = 0; k < N; ++k) {
      left[k].d0 = l[k].d0, left[k].d1 = l[k].d1;
      right[k].d0 = r[k].d0, right[k].d1 = r[k].d1;
    }
    return;
  }
  AllpassCoeffs<Lanes> c[kMaxSets];
  size_t starts[kMaxSets];
  for (size_t i = 0; i < count; ++i) {
    const dsp::biquad::Coefficients& from = sets[i].coefficients;
    c[i] = {Lanes{from.B0, from.B0}, Lanes{from.B1, from.B1}};
    starts[i] = sets[i].frame;
  }
  State<Lanes> s[N];
  for (size_t k = 0; k < N; ++k) {
    s[k].d0 = Lanes{left[k].d0, right[k].d0};
    s[k].d1 = Lanes{left[k].d1, right[k].d1};
  }
  switchingPipeline<N>(c, starts, count, s, io, frames);
  for (size_t k = 0; k < N; ++k) {
    left[k].d0 = s[k].d0[0];
    right[k].d0 = s[k].d0[1];
    left[k].d1 = s[k].d1[0];
    right[k].d1 = s[k].d1[1];
  }
}


}  // namespace

void switchingPair(dsp::biquad::Section* left, dsp::biquad::Section* right, int stages,
               const CoefficientsFrom* sets, size_t count, const float* inL, const float* inR,
               float* outL, float* outR, size_t frames) {
  const PairIo io{inL, inR, outL, outR};
  switch (stages) {
    case 1:
      switchingStages<1>(left, right, sets, count, io, frames);
      break;
    case 2:
      switchingStages<2>(left, right, sets, count, io, frames);
      break;
    case 3:
      switchingStages<3>(left, right, sets, count, io, frames);
      break;
    default:
      switchingStages<4>(left, right, sets, count, io, frames);
      break;
  }
}

}  // namespace velmor::cascade::VELMOR_CASCADE_ISA
