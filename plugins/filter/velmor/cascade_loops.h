// The loops of one code variant, shared by its two units: cascade_kernels.cpp
// (the plain and channel entries) and cascade_switching.cpp (the switching
// entry), kept apart so that the switching loop's instantiations leave the
// compiler's choices for the plain loops as they are. VELMOR_CASCADE_ISA
// names the namespace (sse2 or avx) and the compiler flags choose the
// instruction set. Nothing here may be emitted as a shared inline symbol, or
// the linker could hand the AVX copy to SSE2 callers: everything lives in an
// unnamed namespace and no library template or inline function is
// instantiated.
#pragma once

#include "plugins/filter/velmor/cascade.h"

#include <cstdint>
#include <type_traits>
#include <utility>

#ifndef VELMOR_CASCADE_ISA
#error "VELMOR_CASCADE_ISA must name the code variant"
#endif

namespace velmor::cascade::VELMOR_CASCADE_ISA {

namespace {

typedef double Lanes __attribute__((vector_size(16)));
typedef float Floats __attribute__((vector_size(16)));

template <typename T>
struct Coeffs {
  T b0, b1, b2, a1, a2;
};

template <typename T>
struct State {
  T d0, d1;
};

// An all-pass section as the designs make it: B2 is 1, A1 is B1 and A2 is
// B0, to the bit. Two coefficients instead of five leave the registers to
// the states, and 1 · x is x, so one multiplication per step goes.
template <typename T>
struct AllpassCoeffs {
  T b0, b1;
};

bool sameBits(double a, double b) {
  return __builtin_bit_cast(uint64_t, a) == __builtin_bit_cast(uint64_t, b);
}

bool isAllpass(const dsp::biquad::Coefficients& c) {
  return sameBits(c.B2, 1.0) && sameBits(c.A1, c.B1) && sameBits(c.A2, c.B0);
}

// f(0), f(1), ..., f(N - 1) with compile-time indices.
template <size_t N, typename F>
inline __attribute__((always_inline)) void upTo(F f) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    (f(std::integral_constant<size_t, I>{}), ...);
  }(std::make_index_sequence<N>{});
}

// f(N - 1), ..., f(1), f(0).
template <size_t N, typename F>
inline __attribute__((always_inline)) void downFrom(F f) {
  upTo<N>([&](auto i) { f(std::integral_constant<size_t, N - 1 - i>{}); });
}

// Exactly the operations of Section::ProcessSample, lane by lane; our own copy so that
// states and coefficients stay in registers for the whole run.
template <typename T>
inline T step(const Coeffs<T>& c, State<T>& s, T x) {
  const T y = c.b0 * x + s.d0;
  s.d0 = (c.b1 * x - c.a1 * y) + s.d1;
  s.d1 = c.b2 * x - c.a2 * y;
  return y;
}

// The same operations with an all-pass's coefficients, b2 · x written as x.
template <typename T>
inline T step(const AllpassCoeffs<T>& c, State<T>& s, T x) {
  T y = c.b0 * x + s.d0;
  s.d0 = (c.b1 * x - c.b1 * y) + s.d1;
  s.d1 = x - c.b0 * y;
  // Hidden from the optimiser: it would take the next section's b0 · x from
  // this b0 · y, and the product kept for it would push states out of the
  // registers, some onto the recurrence.
  asm("" : "+x"(y));
  return y;
}

// One iteration with every section holding a sample, from the last section
// down so that each consumes its waiting sample before the section in front
// of it replaces it. Returns the sample leaving the last section.
template <size_t N, typename T, typename CoeffsOf>
inline __attribute__((always_inline)) T stepAll(CoeffsOf coeffs, State<T> (&s)[N], T (&v)[N], T x) {
  if constexpr (N == 1) {
    return step(coeffs(0), s[0], x);
  } else {
    const T y = step(coeffs(N - 1), s[N - 1], v[N - 1]);
    downFrom<N - 1>([&](auto k) {
      if constexpr (k == 0) {
        v[1] = step(coeffs(k), s[k], x);
      } else {
        v[k + 1] = step(coeffs(k), s[k], v[k]);
      }
    });
    return y;
  }
}

// Iterations t to end of a steady loop, two frames to a read and a write
// where it can; iteration t writes output t - Fill. Returns end.
template <size_t Fill, typename Io, typename Iterate>
inline __attribute__((always_inline)) size_t iterateFrames(Io io, size_t t, size_t end, Iterate iterate) {
  for (; t + 1 < end; t += 2) {
    decltype(iterate(io.read(t))) x0, x1;
    io.readTwo(t, x0, x1);
    const auto y0 = iterate(x0);
    const auto y1 = iterate(x1);
    io.writeTwo(t - Fill, y0, y1);
  }
  for (; t < end; ++t) {
    io.write(t - Fill, iterate(io.read(t)));
  }
  return t;
}

// Iteration t feeds sample t to section 0 while section k works on sample
// t - k, so one iteration's N steps are independent and only each section's
// own recurrence is serial. The first and last N - 1 iterations fill and
// drain the pipeline with the sections that have a sample; their loops are
// unrolled at compile time, so they cost no more than the steps they do.
// The iterations in between go two at a time, so that `io` can convert two
// samples per instruction: io.read(t) and io.write(j, y) move one sample,
// io.readTwo(t, x0, x1) and io.writeTwo(j, y0, y1) samples t, t + 1 and
// j, j + 1. Inputs at or beyond inFrames are silence. Output sample j is
// written at iteration j + N - 1 or later, after input j was read:
// in-place buffers work. Needs frames >= N - 1. steady(s, v, t, end) may
// take over iterations t, t + 1, ... before end (all inputs present), in
// the same order of reads and writes, and returns where it stopped.
template <size_t N, typename T, typename CoeffsOf, typename Io, typename Steady>
inline __attribute__((always_inline)) void pipeline(CoeffsOf coeffs, State<T> (&s)[N],
                                                    size_t inFrames, size_t frames, Io io,
                                                    Steady steady) {
  T v[N];  // v[k]: the sample waiting for section k
  const auto input = [&](size_t t) { return t < inFrames ? io.read(t) : T{}; };
  constexpr size_t fill = N - 1;

  // Fill: at iteration t sections 0..t have a sample, taken from the last
  // section down so that each consumes its waiting sample before the
  // section in front of it replaces it.
  upTo<fill>([&](auto t) {
    downFrom<t + 1>([&](auto k) {
      if constexpr (k == 0) {
        v[1] = step(coeffs(k), s[k], input(t));
      } else {
        v[k + 1] = step(coeffs(k), s[k], v[k]);
      }
    });
  });

  // All sections have a sample.
  const auto full = [&](T x) { return stepAll(coeffs, s, v, x); };
  const size_t readEnd = inFrames < fill ? fill : (inFrames < frames ? inFrames : frames);
  size_t t = iterateFrames<fill>(io, steady(s, v, fill, readEnd), readEnd, full);
  for (; t < frames; ++t) {
    io.write(t - fill, full(T{}));
  }

  // Drain: u iterations after the last input, sections u + 1..N - 1 still
  // hold a sample.
  upTo<fill>([&](auto u) {
    downFrom<N - u - 1>([&](auto i) {
      constexpr size_t k = i + u + 1;
      const T y = step(coeffs(k), s[k], v[k]);
      if constexpr (k + 1 < N) {
        v[k + 1] = y;
      } else {
        io.write(frames + u - k, y);
      }
    });
  });
}

// Left and right samples as the two lanes. Two frames at a time take one
// conversion per channel each way: cvtps2pd and cvtpd2ps round as their
// one-sample forms do.
struct PairIo {
  const float* inL;
  const float* inR;
  float* outL;
  float* outR;

  Lanes read(size_t t) const { return Lanes{inL[t], inR[t]}; }

  void write(size_t j, Lanes y) const {
    outL[j] = static_cast<float>(y[0]);
    outR[j] = static_cast<float>(y[1]);
  }

  void readTwo(size_t t, Lanes& x0, Lanes& x1) const {
    const Lanes left = __builtin_ia32_cvtps2pd(twoFloats(inL + t));
    const Lanes right = __builtin_ia32_cvtps2pd(twoFloats(inR + t));
    x0 = __builtin_shufflevector(left, right, 0, 2);
    x1 = __builtin_shufflevector(left, right, 1, 3);
  }

  void writeTwo(size_t j, Lanes y0, Lanes y1) const {
    storeTwoFloats(outL + j, __builtin_ia32_cvtpd2ps(__builtin_shufflevector(y0, y1, 0, 2)));
    storeTwoFloats(outR + j, __builtin_ia32_cvtpd2ps(__builtin_shufflevector(y0, y1, 1, 3)));
  }

  // Two floats to and from the low half of a register, moved as one 64-bit
  // word: a narrower copy would go through the stack.
  static Floats twoFloats(const float* p) {
    double word;
    __builtin_memcpy(&word, p, sizeof word);
    return reinterpret_cast<Floats>(Lanes{word, 0.0});
  }

  static void storeTwoFloats(float* p, Floats f) {
    const double word = reinterpret_cast<Lanes>(f)[0];
    __builtin_memcpy(p, &word, sizeof word);
  }
};

// The pipeline's own loop for every iteration.
struct NoSteady {
  template <typename S, typename V>
  size_t operator()(S&, V&, size_t t, size_t) const {
    return t;
  }
};

#ifndef __AVX__
// The four-section all-pass iterations of the plain build, with the
// registers chosen by hand. Two-operand SSE2 needs a copy for every product
// whose operand lives on, and the compiler's schedule and register choice
// for the 16 multiplications, 16 additions and their copies per frame kept
// the loop 17 % above the dependency chain. Here the 14 values that pass
// from frame to frame stay in registers, and each frame first runs the four
// sections' recurrences (y = b0·x + d0, b1·y, b1·x - b1·y, + d1) and only
// then the work off them (d1 = x - b0·y, the output), so that the additions
// of the chains find the adders free. The operations are those of step(),
// one for one (addition commutes bit for bit).
//
// The section k + 1 takes section k's y of the frame before, so b1·x of
// sections 1-3 is section k's b1·y, kept: the same product on the same
// value, and with the same coefficient even across a switch, since both
// sections take the set of the sample they share. A frame's results land in
// other registers than its inputs came from; after 10 frames every value is
// back where it started. At a frame's start: r0-r3 d0 of sections 0-3, r4-r7
// their d1, r8-r10 the samples waiting for sections 1-3, r11-r13 their b1·x;
// r14 and r15 are free. VELMOR_PHASEp lists the registers r0-r15 stand for
// at the start of the p-th frame of ten.
#define VELMOR_PHASE0 "%%xmm0, %%xmm1, %%xmm2, %%xmm3, %%xmm4, %%xmm5, %%xmm6, %%xmm7, %%xmm8, %%xmm9, %%xmm10, %%xmm11, %%xmm12, %%xmm13, %%xmm14, %%xmm15"
#define VELMOR_PHASE1 "%%xmm5, %%xmm11, %%xmm12, %%xmm13, %%xmm14, %%xmm8, %%xmm9, %%xmm10, %%xmm3, %%xmm6, %%xmm7, %%xmm15, %%xmm1, %%xmm2, %%xmm4, %%xmm0"
#define VELMOR_PHASE2 "%%xmm8, %%xmm15, %%xmm1, %%xmm2, %%xmm4, %%xmm3, %%xmm6, %%xmm7, %%xmm13, %%xmm9, %%xmm10, %%xmm0, %%xmm11, %%xmm12, %%xmm14, %%xmm5"
#define VELMOR_PHASE3 "%%xmm3, %%xmm0, %%xmm11, %%xmm12, %%xmm14, %%xmm13, %%xmm9, %%xmm10, %%xmm2, %%xmm6, %%xmm7, %%xmm5, %%xmm15, %%xmm1, %%xmm4, %%xmm8"
#define VELMOR_PHASE4 "%%xmm13, %%xmm5, %%xmm15, %%xmm1, %%xmm4, %%xmm2, %%xmm6, %%xmm7, %%xmm12, %%xmm9, %%xmm10, %%xmm8, %%xmm0, %%xmm11, %%xmm14, %%xmm3"
#define VELMOR_PHASE5 "%%xmm2, %%xmm8, %%xmm0, %%xmm11, %%xmm14, %%xmm12, %%xmm9, %%xmm10, %%xmm1, %%xmm6, %%xmm7, %%xmm3, %%xmm5, %%xmm15, %%xmm4, %%xmm13"
#define VELMOR_PHASE6 "%%xmm12, %%xmm3, %%xmm5, %%xmm15, %%xmm4, %%xmm1, %%xmm6, %%xmm7, %%xmm11, %%xmm9, %%xmm10, %%xmm13, %%xmm8, %%xmm0, %%xmm14, %%xmm2"
#define VELMOR_PHASE7 "%%xmm1, %%xmm13, %%xmm8, %%xmm0, %%xmm14, %%xmm11, %%xmm9, %%xmm10, %%xmm15, %%xmm6, %%xmm7, %%xmm2, %%xmm3, %%xmm5, %%xmm4, %%xmm12"
#define VELMOR_PHASE8 "%%xmm11, %%xmm2, %%xmm3, %%xmm5, %%xmm4, %%xmm15, %%xmm6, %%xmm7, %%xmm0, %%xmm9, %%xmm10, %%xmm12, %%xmm13, %%xmm8, %%xmm14, %%xmm1"
#define VELMOR_PHASE9 "%%xmm15, %%xmm12, %%xmm13, %%xmm8, %%xmm14, %%xmm0, %%xmm9, %%xmm10, %%xmm5, %%xmm6, %%xmm7, %%xmm1, %%xmm2, %%xmm3, %%xmm4, %%xmm11"
// Steady frame p of ten: the frame, then the count of the stretch's steady
// iterations down; at 0, the switch (or the way out) before frame `next`.
#define VELMOR_STEADY(p, next) \
  "1" #p ": velmor_frame (4 * " #p "), 0, 0, 0, 0, " VELMOR_PHASE##p "\n" \
  "  dec %[n]\n" \
  "  jz 2" #next "f\n"
// The switch (or the way out) before frame p of ten. After the switch's
// three frames the steady frames go on at frame `after`, p + 3 of ten,
// whose own switch stands `dir` (f forward, b back) in the code.
#define VELMOR_SWITCH(p, after, dir) \
  "velmor_switch " #p ", " #after ", " #dir ", " VELMOR_PHASE##p "\n"

// Iterations t to end of one stretch (t < end, all inputs present), then
// `switches` times the switch into the next set and that stretch's steady
// iterations, steady[0], steady[1], ... of them (each stretch at least three
// frames long, so that every section has passed a switch before the next
// one). sets[0] is the set of the first stretch; the sets follow each other
// in memory. Returns where it stopped, the end of the last stretch's steady
// iterations.
struct WrittenOutAllpass4 {
  PairIo io;

  size_t operator()(const AllpassCoeffs<Lanes>* sets, const size_t* steady, size_t switches,
                    State<Lanes> (&s)[4], Lanes (&v)[4], size_t t, size_t end) const {
    static_assert(sizeof(AllpassCoeffs<Lanes>) == 32, "the next set is 32 bytes on");
    constexpr size_t fill = 3;
    const AllpassCoeffs<Lanes>& c = sets[0];
    alignas(16) Lanes r[14] = {s[0].d0, s[1].d0, s[2].d0, s[3].d0, s[0].d1,     s[1].d1,     s[2].d1,
                               s[3].d1, v[1],    v[2],    v[3],    c.b1 * v[1], c.b1 * v[2], c.b1 * v[3]};
    size_t j = 0;  // frames done before the current ten
    size_t n = end - t;
    const AllpassCoeffs<Lanes>* b = sets;
    asm volatile(
        // One frame; sections k take b0 at ck(b) and b1 at ck + 16(b).
        ".macro velmor_frame off, c0, c1, c2, c3, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15\n"
        // The frame's input pair, converted: section 0's x (r14).
        "  movss \\off(%[inL], %[j], 4), \\r14\n"
        "  movss \\off(%[inR], %[j], 4), \\r15\n"
        "  unpcklps \\r15, \\r14\n"
        "  cvtps2pd \\r14, \\r14\n"
        // Section 3: y = b0·x + d0 (r15), b1·y (r3), d0 = (b1·x - b1·y) + d1 (r13).
        "  movapd \\r10, \\r15\n"
        "  mulpd \\c3(%[b]), \\r15\n"
        "  addpd \\r3, \\r15\n"
        "  movapd \\r15, \\r3\n"
        "  mulpd \\c3+16(%[b]), \\r3\n"
        "  subpd \\r3, \\r13\n"
        "  addpd \\r7, \\r13\n"
        // Section 2: y (r7), b1·y (r2), d0 (r12).
        "  movapd \\r9, \\r7\n"
        "  mulpd \\c2(%[b]), \\r7\n"
        "  addpd \\r2, \\r7\n"
        "  movapd \\r7, \\r2\n"
        "  mulpd \\c2+16(%[b]), \\r2\n"
        "  subpd \\r2, \\r12\n"
        "  addpd \\r6, \\r12\n"
        // Section 1: y (r6), b1·y (r1), d0 (r11).
        "  movapd \\r8, \\r6\n"
        "  mulpd \\c1(%[b]), \\r6\n"
        "  addpd \\r1, \\r6\n"
        "  movapd \\r6, \\r1\n"
        "  mulpd \\c1+16(%[b]), \\r1\n"
        "  subpd \\r1, \\r11\n"
        "  addpd \\r5, \\r11\n"
        // Off the chains: section 3's d1 = x - b0·y (r10), and its y out.
        "  movapd \\r15, \\r5\n"
        "  mulpd \\c3(%[b]), \\r5\n"
        "  subpd \\r5, \\r10\n"
        "  cvtpd2ps \\r15, \\r15\n"
        "  movss \\r15, \\off(%[outL], %[j], 4)\n"
        "  shufps $1, \\r15, \\r15\n"
        "  movss \\r15, \\off(%[outR], %[j], 4)\n"
        // Section 0: b1·x (r5), y (r3), b1·y (r15), d0 (r5).
        "  movapd \\r14, \\r5\n"
        "  mulpd \\c0+16(%[b]), \\r5\n"
        "  movapd \\r14, \\r3\n"
        "  mulpd \\c0(%[b]), \\r3\n"
        "  addpd \\r0, \\r3\n"
        "  movapd \\r3, \\r15\n"
        "  mulpd \\c0+16(%[b]), \\r15\n"
        "  subpd \\r15, \\r5\n"
        "  addpd \\r4, \\r5\n"
        // Off the chains: d1 of sections 2 (r9), 1 (r8) and 0 (r14).
        "  movapd \\r7, \\r0\n"
        "  mulpd \\c2(%[b]), \\r0\n"
        "  subpd \\r0, \\r9\n"
        "  movapd \\r6, \\r4\n"
        "  mulpd \\c1(%[b]), \\r4\n"
        "  subpd \\r4, \\r8\n"
        "  movapd \\r3, \\r0\n"
        "  mulpd \\c0(%[b]), \\r0\n"
        "  subpd \\r0, \\r14\n"
        // The tenth frame moves the frame index on by ten.
        "  .if \\off == 36\n"
        "  add $10, %[j]\n"
        "  .endif\n"
        ".endm\n"
        // The switch's three frames from frame p of ten: at its u-th frame
        // sections 0..u take the next set (32 bytes on), the others the set
        // before; c1 and c2 are where sections 1 and 2 find theirs. Each
        // frame hands the next its registers.
        ".macro velmor_switch_frames p, c1, c2, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15\n"
        "  velmor_frame (4 * \\p), 32, \\c1, \\c2, 0, \\r0, \\r1, \\r2, \\r3, \\r4, \\r5, \\r6, \\r7, \\r8, \\r9, \\r10, \\r11, \\r12, \\r13, \\r14, \\r15\n"
        "  .if \\c2 == 0\n"
        "  velmor_switch_frames ((\\p + 1) %% 10), 32, \\c1, \\r5, \\r11, \\r12, \\r13, \\r14, \\r8, \\r9, \\r10, \\r3, \\r6, \\r7, \\r15, \\r1, \\r2, \\r4, \\r0\n"
        "  .endif\n"
        ".endm\n"
        // Before frame p of ten, its registers r0-r15: the next switch and
        // the steady frames after it, or the way out, the values passing on
        // stored and j made the frames done.
        ".macro velmor_switch p, after, dir, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15\n"
        "2\\p:\n"
        "  test %[switches], %[switches]\n"
        "  jz 3\\p\\()f\n"
        "  dec %[switches]\n"
        "  velmor_switch_frames \\p, 0, 0, \\r0, \\r1, \\r2, \\r3, \\r4, \\r5, \\r6, \\r7, \\r8, \\r9, \\r10, \\r11, \\r12, \\r13, \\r14, \\r15\n"
        "  add $32, %[b]\n"
        "  mov (%[steady]), %[n]\n"
        "  add $8, %[steady]\n"
        "  test %[n], %[n]\n"
        "  jz 2\\after\\dir\n"
        "  jmp 1\\after\\()b\n"
        "3\\p:\n"
        "  movapd \\r0, 0(%[r])\n"
        "  movapd \\r1, 16(%[r])\n"
        "  movapd \\r2, 32(%[r])\n"
        "  movapd \\r3, 48(%[r])\n"
        "  movapd \\r4, 64(%[r])\n"
        "  movapd \\r5, 80(%[r])\n"
        "  movapd \\r6, 96(%[r])\n"
        "  movapd \\r7, 112(%[r])\n"
        "  movapd \\r8, 128(%[r])\n"
        "  movapd \\r9, 144(%[r])\n"
        "  movapd \\r10, 160(%[r])\n"
        "  movapd \\r11, 176(%[r])\n"
        "  movapd \\r12, 192(%[r])\n"
        "  movapd \\r13, 208(%[r])\n"
        "  add $\\p, %[j]\n"
        "  jmp 4f\n"
        ".endm\n"
        "movapd 0(%[r]), %%xmm0\n"
        "movapd 16(%[r]), %%xmm1\n"
        "movapd 32(%[r]), %%xmm2\n"
        "movapd 48(%[r]), %%xmm3\n"
        "movapd 64(%[r]), %%xmm4\n"
        "movapd 80(%[r]), %%xmm5\n"
        "movapd 96(%[r]), %%xmm6\n"
        "movapd 112(%[r]), %%xmm7\n"
        "movapd 128(%[r]), %%xmm8\n"
        "movapd 144(%[r]), %%xmm9\n"
        "movapd 160(%[r]), %%xmm10\n"
        "movapd 176(%[r]), %%xmm11\n"
        "movapd 192(%[r]), %%xmm12\n"
        "movapd 208(%[r]), %%xmm13\n"
        VELMOR_STEADY(0, 1) VELMOR_STEADY(1, 2) VELMOR_STEADY(2, 3) VELMOR_STEADY(3, 4)
        VELMOR_STEADY(4, 5) VELMOR_STEADY(5, 6) VELMOR_STEADY(6, 7) VELMOR_STEADY(7, 8)
        VELMOR_STEADY(8, 9) VELMOR_STEADY(9, 0)
        "jmp 10b\n"
        VELMOR_SWITCH(0, 3, f) VELMOR_SWITCH(1, 4, f) VELMOR_SWITCH(2, 5, f) VELMOR_SWITCH(3, 6, f)
        VELMOR_SWITCH(4, 7, f) VELMOR_SWITCH(5, 8, f) VELMOR_SWITCH(6, 9, f) VELMOR_SWITCH(7, 0, b)
        VELMOR_SWITCH(8, 1, b) VELMOR_SWITCH(9, 2, b)
        "4:\n"
        ".purgem velmor_switch\n"
        ".purgem velmor_switch_frames\n"
        ".purgem velmor_frame\n"
        : [j] "+r"(j), [n] "+r"(n), [b] "+r"(b), [switches] "+r"(switches), [steady] "+r"(steady)
        : [inL] "r"(io.inL + t), [inR] "r"(io.inR + t), [outL] "r"(io.outL + (t - fill)),
          [outR] "r"(io.outR + (t - fill)), [r] "r"(r)
        : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
          "xmm12", "xmm13", "xmm14", "xmm15", "memory", "cc");
    for (size_t k = 0; k < 4; ++k) s[k] = {r[k], r[4 + k]};
    for (size_t k = 1; k < 4; ++k) v[k] = r[7 + k];
    return t + j;
  }
};
#undef VELMOR_SWITCH
#undef VELMOR_STEADY
#undef VELMOR_PHASE0
#undef VELMOR_PHASE1
#undef VELMOR_PHASE2
#undef VELMOR_PHASE3
#undef VELMOR_PHASE4
#undef VELMOR_PHASE5
#undef VELMOR_PHASE6
#undef VELMOR_PHASE7
#undef VELMOR_PHASE8
#undef VELMOR_PHASE9

// The pipeline's steady iterations, one stretch.
struct WrittenOutSteady4 {
  const AllpassCoeffs<Lanes>& c;
  PairIo io;

  size_t operator()(State<Lanes> (&s)[4], Lanes (&v)[4], size_t t, size_t end) const {
    return t < end ? WrittenOutAllpass4{io}(&c, nullptr, 0, s, v, t, end) : t;
  }
};
#endif

#ifdef __AVX__
typedef double Quad __attribute__((vector_size(32)));

Quad join(Lanes lo, Lanes hi) { return __builtin_shufflevector(lo, hi, 0, 1, 2, 3); }
Lanes low(Quad q) { return __builtin_shufflevector(q, q, 0, 1); }
Lanes high(Quad q) { return __builtin_shufflevector(q, q, 2, 3); }

// The text of PackedStates::twoFrames' iterations t and t + 1: pack p
// takes the coefficients %[Apb0], %[Apb1] in the first and %[Bpb0],
// %[Bpb1] in the second.
#define VELMOR_TWO_FRAMES(A0, A1, B0, B1) \
  "vmovq %[inL], %x[t0]\n" \
  "vmovq %[inR], %x[t1]\n" \
  "vperm2f128 $0x21, %[w1], %[w0], %[t2]\n" /* pack 1's input, frame A */ \
  "vcvtps2pd %x[t0], %x[t0]\n" \
  "vcvtps2pd %x[t1], %x[t1]\n" \
  "vmulpd %[" #A1 "b0], %[t2], %[t3]\n" \
  "vunpcklpd %x[t1], %x[t0], %x[t4]\n" \
  "vinsertf128 $1, %x[w0], %[t4], %[t4]\n" /* pack 0's input, frame A */ \
  "vmulpd %[" #A0 "b0], %[t4], %[t5]\n" \
  "vaddpd %[d01], %[t3], %[t3]\n" /* pack 1's y, frame A */ \
  "vunpckhpd %x[t1], %x[t0], %x[t0]\n" \
  "vaddpd %[d00], %[t5], %[t5]\n" /* pack 0's y, frame A */ \
  "vmulpd %[" #A1 "b1], %[t3], %[w1]\n" \
  "vextractf128 $1, %[t3], %x[t1]\n" /* frame A's output */ \
  "vmulpd %[" #A0 "b1], %[t5], %[d00]\n" \
  "vperm2f128 $0x21, %[t3], %[t5], %[t6]\n" /* pack 1's input, frame B */ \
  "vinsertf128 $1, %x[t5], %[t0], %[t0]\n" /* pack 0's input, frame B */ \
  "vmulpd %[" #A0 "b1], %[t4], %[w0]\n" \
  "vsubpd %[d00], %[w0], %[w0]\n" \
  "vmulpd %[" #B0 "b0], %[t0], %[d00]\n" \
  "vaddpd %[d10], %[w0], %[w0]\n" /* pack 0's d0, frame A */ \
  "vaddpd %[w0], %[d00], %[w0]\n" /* pack 0's y, frame B */ \
  "vmulpd %[" #B0 "b1], %[t0], %[d00]\n" \
  "vmulpd %[" #B0 "b1], %[w0], %[d10]\n" \
  "vsubpd %[d10], %[d00], %[d00]\n" \
  "vmulpd %[" #A0 "b0], %[t5], %[d10]\n" \
  "vsubpd %[d10], %[t4], %[t4]\n" /* pack 0's d1, frame A */ \
  "vmulpd %[" #B0 "b0], %[w0], %[d10]\n" \
  "vaddpd %[t4], %[d00], %[d00]\n" /* pack 0's d0, frame B */ \
  "vsubpd %[d10], %[t0], %[d10]\n" /* pack 0's d1, frame B */ \
  "vmulpd %[" #A1 "b1], %[t2], %[t0]\n" \
  "vsubpd %[w1], %[t0], %[t0]\n" \
  "vmulpd %[" #B1 "b0], %[t6], %[t4]\n" \
  "vaddpd %[d11], %[t0], %[t0]\n" /* pack 1's d0, frame A */ \
  "vmulpd %[" #B1 "b1], %[t6], %[d01]\n" \
  "vaddpd %[t0], %[t4], %[w1]\n" /* pack 1's y, frame B */ \
  "vmulpd %[" #B1 "b1], %[w1], %[t4]\n" \
  "vsubpd %[t4], %[d01], %[d01]\n" \
  "vmulpd %[" #A1 "b0], %[t3], %[t4]\n" \
  "vsubpd %[t4], %[t2], %[t2]\n" /* pack 1's d1, frame A */ \
  "vextractf128 $1, %[w1], %x[t3]\n" /* frame B's output */ \
  "vaddpd %[t2], %[d01], %[d01]\n" /* pack 1's d0, frame B */ \
  "vmulpd %[" #B1 "b0], %[w1], %[t4]\n" \
  "vunpcklpd %x[t3], %x[t1], %x[t0]\n" \
  "vunpckhpd %x[t3], %x[t1], %x[t1]\n" \
  "vcvtpd2ps %x[t0], %x[t0]\n" \
  "vmovlpd %x[t0], %[outL]\n" \
  "vcvtpd2ps %x[t1], %x[t1]\n" \
  "vmovlpd %x[t1], %[outR]\n" \
  "vsubpd %[t4], %[t6], %[d11]\n" /* pack 1's d1, frame B */
// Its states, scratch registers and samples, in a PackedStates member
// for iteration t.
#define VELMOR_TWO_FRAMES_OUTPUTS                                                                 \
  [d00] "+x"(d0[0]), [d01] "+x"(d0[1]), [d10] "+x"(d1[0]), [d11] "+x"(d1[1]), [w0] "+x"(w[0]),    \
      [w1] "+x"(w[1]), [t0] "=&x"(t0), [t1] "=&x"(t1), [t2] "=&x"(t2), [t3] "=&x"(t3),             \
      [t4] "=&x"(t4), [t5] "=&x"(t5), [t6] "=&x"(t6),                                             \
      [outL] "=m"(*reinterpret_cast<Two*>(io.outL + (t - 3))),                                    \
      [outR] "=m"(*reinterpret_cast<Two*>(io.outR + (t - 3)))
#define VELMOR_TWO_FRAMES_INPUTS                                                                  \
  [inL] "m"(*reinterpret_cast<const Two*>(io.inL + t)),                                           \
      [inR] "m"(*reinterpret_cast<const Two*>(io.inR + t))

// The all-pass iterations with two sections to a 256-bit register: section
// 2p in the low half of pack p, section 2p + 1 in the high half. Each pack's
// step does both sections' operations at once, lane by lane, so the
// additions and multiplications per frame halve and the recurrences wait
// less for the pipes; what passes from one section to the next moves by a
// half-register shuffle, off the recurrence. Only for four sections: below
// that the one-section form is as fast or faster. These are the loop's
// states, taken from and given back to the one-section form.
template <size_t N>
struct PackedStates {
  static_assert(N % 2 == 0);
  static constexpr size_t P = N / 2;
  Quad d0[P], d1[P], w[P];  // w[p]: what pack p put out last: v[2p + 1], v[2p + 2]

  inline __attribute__((always_inline)) PackedStates(const State<Lanes> (&s)[N], const Lanes (&v)[N]) {
    upTo<P>([&](auto p) {
      d0[p] = join(s[2 * p].d0, s[2 * p + 1].d0);
      d1[p] = join(s[2 * p].d1, s[2 * p + 1].d1);
      // v[N] would be the last output, which nothing reads.
      w[p] = join(v[2 * p + 1], 2 * p + 2 < N ? v[2 * p + 2] : Lanes{});
    });
  }

  inline __attribute__((always_inline)) void store(State<Lanes> (&s)[N], Lanes (&v)[N]) const {
    upTo<P>([&](auto p) {
      s[2 * p] = {low(d0[p]), low(d1[p])};
      s[2 * p + 1] = {high(d0[p]), high(d1[p])};
      v[2 * p + 1] = low(w[p]);
      if constexpr (2 * p + 2 < N) {
        v[2 * p + 2] = high(w[p]);
      }
    });
  }

  // One iteration, pack p with the coefficients b0(p), b1(p) (so that one
  // switch's packs can take different ones); returns the sample leaving the
  // last section.
  template <typename B0, typename B1>
  inline __attribute__((always_inline)) Lanes iterate(B0 b0, B1 b1, Lanes x) {
    Quad in[P];
    upTo<P>([&](auto p) {
      if constexpr (p == 0) {
        in[0] = join(x, low(w[0]));
      } else {
        in[p] = __builtin_shufflevector(w[p - 1], w[p], 2, 3, 4, 5);
      }
    });
    upTo<P>([&](auto p) {
      const Quad y = b0(p) * in[p] + d0[p];
      d0[p] = (b1(p) * in[p] - b1(p) * y) + d1[p];
      d1[p] = in[p] - b0(p) * y;
      w[p] = y;
    });
    return high(w[P - 1]);
  }

  // Iterations t and t + 1, every pack with b0, b1: two of iterate's, the
  // same operations on the same values (products with their factors
  // swapped), written out so that a switching run's stretches and its
  // switches run the plain loop's order. Compiled, the plain and the
  // switching loops had the same instructions in different orders (in the
  // switching run's, pack 1's b1·y of the first frame came after pack 0's
  // second frame), and the switching run's took 2.5 % longer per frame.
  // This is the order the compiler gave the plain loop, without its
  // register copies.
  inline __attribute__((always_inline)) void twoFrames(const Quad& b0, const Quad& b1, PairIo io,
                                                       size_t t) {
    static_assert(N == 4);
    typedef float Two[2];
    Quad t0, t1, t2, t3, t4, t5, t6;
    asm(VELMOR_TWO_FRAMES(all, all, all, all)
        : VELMOR_TWO_FRAMES_OUTPUTS
        : [allb0] "x"(b0), [allb1] "x"(b1), VELMOR_TWO_FRAMES_INPUTS);
  }

  // A switch's first two iterations (t is the switch's frame): pack 0
  // takes `mixed` (the new set in its low half, section 0's) and then
  // `after`, pack 1 `before` in both.
  inline __attribute__((always_inline)) void switchFirstTwo(const Quad (&before)[2], const Quad (&after)[2],
                                                            const Quad (&mixed)[2], PairIo io, size_t t) {
    static_assert(N == 4);
    typedef float Two[2];
    Quad t0, t1, t2, t3, t4, t5, t6;
    asm(VELMOR_TWO_FRAMES(mixed, before, after, before)
        : VELMOR_TWO_FRAMES_OUTPUTS
        : [beforeb0] "xm"(before[0]), [beforeb1] "xm"(before[1]), [afterb0] "xm"(after[0]),
          [afterb1] "xm"(after[1]), [mixedb0] "xm"(mixed[0]), [mixedb1] "xm"(mixed[1]),
          VELMOR_TWO_FRAMES_INPUTS);
  }

  // A switch's third iteration (t) and the next stretch's first steady
  // one: pack 0 takes `after` in both, pack 1 `mixed` (sections 2 and 3:
  // new and old) and then `after`.
  inline __attribute__((always_inline)) void switchLastAndNext(const Quad (&after)[2], const Quad (&mixed)[2],
                                                               PairIo io, size_t t) {
    static_assert(N == 4);
    typedef float Two[2];
    Quad t0, t1, t2, t3, t4, t5, t6;
    asm(VELMOR_TWO_FRAMES(after, mixed, after, after)
        : VELMOR_TWO_FRAMES_OUTPUTS
        : [afterb0] "xm"(after[0]), [afterb1] "xm"(after[1]), [mixedb0] "xm"(mixed[0]),
          [mixedb1] "xm"(mixed[1]), VELMOR_TWO_FRAMES_INPUTS);
  }
};
#undef VELMOR_TWO_FRAMES_INPUTS
#undef VELMOR_TWO_FRAMES_OUTPUTS
#undef VELMOR_TWO_FRAMES

// The pipeline's steady iterations, two at a time, four sections packed.
// Left to the compiler: here the written-out copy of its order
// (twoFrames) ran 0.5–1 % slower.
struct PackedAllpass {
  const AllpassCoeffs<Lanes>& c;
  PairIo io;

  size_t operator()(State<Lanes> (&s)[4], Lanes (&v)[4], size_t t, size_t end) const {
    const Quad b0 = join(c.b0, c.b0), b1 = join(c.b1, c.b1);
    const auto b0s = [&](auto) { return b0; };
    const auto b1s = [&](auto) { return b1; };
    PackedStates<4> q(s, v);
    for (; t + 1 < end; t += 2) {
      Lanes x0, x1;
      io.readTwo(t, x0, x1);
      const Lanes y0 = q.iterate(b0s, b1s, x0);
      const Lanes y1 = q.iterate(b0s, b1s, x1);
      io.writeTwo(t - 3, y0, y1);
    }
    q.store(s, v);
    return t;
  }
};
#endif

// One channel, a sample at a time.
struct ChannelIo {
  const float* in;
  float* out;

  double read(size_t t) const { return static_cast<double>(in[t]); }
  void write(size_t j, double y) const { out[j] = static_cast<float>(y); }

  void readTwo(size_t t, double& x0, double& x1) const {
    x0 = read(t);
    x1 = read(t + 1);
  }

  void writeTwo(size_t j, double y0, double y1) const {
    write(j, y0);
    write(j + 1, y1);
  }
};

// Sample after sample through all sections: the order of reads and writes
// of the plain definition, for an output that overlaps its input at an
// offset (then a write may change an input sample not yet read) and for
// runs too short to fill the pipeline.
void channelInOrder(dsp::biquad::Section* sections, int stages, const float* in, size_t inFrames,
                    float* out, size_t frames) {
  for (size_t j = 0; j < frames; ++j) {
    double v = j < inFrames ? static_cast<double>(in[j]) : 0.0;
    for (int k = 0; k < stages; ++k) {
      dsp::biquad::Section& s = sections[k];
      const double y = s.Coeffs.B0 * v + s.d0;
      s.d0 = (s.Coeffs.B1 * v - s.Coeffs.A1 * y) + s.d1;
      s.d1 = s.Coeffs.B2 * v - s.Coeffs.A2 * y;
      v = y;
    }
    out[j] = static_cast<float>(v);
  }
}

// Both channels' states in the lanes for one run of the pipeline, with the
// coefficients `c`, and back.
template <size_t N, typename C>
void pairPipeline(const C& c, dsp::biquad::Section* left, dsp::biquad::Section* right,
                  const PairIo& io, size_t frames) {
  State<Lanes> s[N];
  for (size_t k = 0; k < N; ++k) {
    s[k].d0 = Lanes{left[k].d0, right[k].d0};
    s[k].d1 = Lanes{left[k].d1, right[k].d1};
  }
  const auto steady = [&] {
#ifdef __AVX__
    if constexpr (N == 4 && std::is_same_v<C, AllpassCoeffs<Lanes>>) {
      return PackedAllpass{c, io};
    } else {
      return NoSteady{};
    }
#else
    if constexpr (N == 4 && std::is_same_v<C, AllpassCoeffs<Lanes>>) {
      return WrittenOutSteady4{c, io};
    } else {
      return NoSteady{};
    }
#endif
  };
  pipeline<N, Lanes>([&c](size_t) -> const C& { return c; }, s, frames, frames, io, steady());
  for (size_t k = 0; k < N; ++k) {
    left[k].d0 = s[k].d0[0];
    right[k].d0 = s[k].d0[1];
    left[k].d1 = s[k].d1[0];
    right[k].d1 = s[k].d1[1];
  }
}

template <size_t N>
void pairStages(dsp::biquad::Section* left, dsp::biquad::Section* right, const float* inL,
                const float* inR, float* outL, float* outR, size_t frames) {
  if (frames < N - 1) {
    // Too short to fill the pipeline; the channels are independent.
    channelInOrder(left, N, inL, frames, outL, frames);
    channelInOrder(right, N, inR, frames, outR, frames);
    return;
  }
  const dsp::biquad::Coefficients& l = left[0].Coeffs;
  const dsp::biquad::Coefficients& r = right[0].Coeffs;
  const PairIo io{inL, inR, outL, outR};
  if (isAllpass(l) && isAllpass(r)) {
    const AllpassCoeffs<Lanes> c = {Lanes{l.B0, r.B0}, Lanes{l.B1, r.B1}};
    pairPipeline<N>(c, left, right, io, frames);
  } else {
    const Coeffs<Lanes> c = {Lanes{l.B0, r.B0}, Lanes{l.B1, r.B1}, Lanes{l.B2, r.B2},
                             Lanes{l.A1, r.A1}, Lanes{l.A2, r.A2}};
    pairPipeline<N>(c, left, right, io, frames);
  }
}


}  // namespace

void switchingPair(dsp::biquad::Section* left, dsp::biquad::Section* right, int stages,
                   const CoefficientsFrom* sets, size_t count, const float* inL, const float* inR,
                   float* outL, float* outR, size_t frames);

}  // namespace velmor::cascade::VELMOR_CASCADE_ISA
