// Built once per code variant: VELMOR_CASCADE_ISA names the namespace (sse2
// or avx) and the compiler flags choose the instruction set. Nothing here may
// be emitted as a shared inline symbol, or the linker could hand the AVX copy
// to SSE2 callers: everything lives in an unnamed namespace and no library
// templates are used.
#include "plugins/filter/velmor/cascade.h"

#include <cstdint>

#ifndef VELMOR_CASCADE_ISA
#error "VELMOR_CASCADE_ISA must name the code variant"
#endif

namespace velmor::cascade::VELMOR_CASCADE_ISA {

namespace {

typedef double Lanes __attribute__((vector_size(16)));

template <typename T>
struct Coeffs {
  T b0, b1, b2, a1, a2;
};

template <typename T>
struct State {
  T d0, d1;
};

// Exactly the operations of Section::ProcessSample, lane by lane.
template <typename T>
inline T step(const Coeffs<T>& c, State<T>& s, T x) {
  const T y = c.b0 * x + s.d0;
  s.d0 = (c.b1 * x - c.a1 * y) + s.d1;
  s.d1 = c.b2 * x - c.a2 * y;
  return y;
}

// Iteration t feeds sample t to section 0 while section k works on sample
// t - k, so one iteration's N steps are independent and only each section's
// own recurrence is serial. The first and last N - 1 iterations fill and
// drain the pipeline with the sections that have a sample. Inputs at or
// beyond inFrames are silence. Output sample j is written at iteration
// j + N - 1, after input j was read: in-place buffers work.
template <size_t N, typename T, typename CoeffsOf, typename Read, typename Write>
inline void pipeline(CoeffsOf coeffs, State<T> (&s)[N], size_t inFrames, size_t frames, Read read,
                     Write write) {
  T v[N] = {};  // v[k]: the sample waiting for section k
  const auto input = [&](size_t t) { return t < inFrames ? read(t) : T{}; };
  const auto partial = [&](size_t t) {
    // From the last section down, so that each consumes its waiting sample
    // before the section in front of it replaces it.
    for (size_t k = N; k-- > 0;) {
      if (t < k || t - k >= frames) {
        continue;
      }
      const T y = step(coeffs(k), s[k], k == 0 ? input(t) : v[k]);
      if (k + 1 < N) {
        v[k + 1] = y;
      } else {
        write(t - k, y);
      }
    }
  };
  const auto full = [&](T x, size_t t) {
    T y[N];
    y[0] = step(coeffs(0), s[0], x);
    for (size_t k = 1; k < N; ++k) {
      y[k] = step(coeffs(k), s[k], v[k]);
    }
    for (size_t k = 1; k < N; ++k) {
      v[k] = y[k - 1];
    }
    write(t - (N - 1), y[N - 1]);
  };

  const size_t fill = N - 1;
  const size_t steadyEnd = frames > fill ? frames : fill;
  const size_t readEnd = inFrames < fill ? fill : (inFrames < steadyEnd ? inFrames : steadyEnd);
  for (size_t t = 0; t < fill; ++t) {
    partial(t);
  }
  for (size_t t = fill; t < readEnd; ++t) {
    full(read(t), t);
  }
  for (size_t t = readEnd; t < steadyEnd; ++t) {
    full(T{}, t);
  }
  for (size_t t = steadyEnd; t < frames + fill; ++t) {
    partial(t);
  }
}

template <size_t N>
void pairStages(dsp::biquad::Section* left, dsp::biquad::Section* right, const float* inL,
                const float* inR, float* outL, float* outR, size_t frames) {
  const dsp::biquad::Coefficients& l = left[0].Coeffs;
  const dsp::biquad::Coefficients& r = right[0].Coeffs;
  const Coeffs<Lanes> c = {Lanes{l.B0, r.B0}, Lanes{l.B1, r.B1}, Lanes{l.B2, r.B2},
                           Lanes{l.A1, r.A1}, Lanes{l.A2, r.A2}};
  State<Lanes> s[N];
  for (size_t k = 0; k < N; ++k) {
    s[k].d0 = Lanes{left[k].d0, right[k].d0};
    s[k].d1 = Lanes{left[k].d1, right[k].d1};
  }
  pipeline<N, Lanes>(
      [&c](size_t) -> const Coeffs<Lanes>& { return c; }, s, frames, frames,
      [inL, inR](size_t t) { return Lanes{inL[t], inR[t]}; },
      [outL, outR](size_t j, Lanes y) {
        outL[j] = static_cast<float>(y[0]);
        outR[j] = static_cast<float>(y[1]);
      });
  for (size_t k = 0; k < N; ++k) {
    left[k].d0 = s[k].d0[0];
    right[k].d0 = s[k].d0[1];
    left[k].d1 = s[k].d1[0];
    right[k].d1 = s[k].d1[1];
  }
}

void pair(dsp::biquad::Section* left, dsp::biquad::Section* right, int stages, const float* inL,
          const float* inR, float* outL, float* outR, size_t frames) {
  switch (stages) {
    case 1:
      pairStages<1>(left, right, inL, inR, outL, outR, frames);
      break;
    case 2:
      pairStages<2>(left, right, inL, inR, outL, outR, frames);
      break;
    case 3:
      pairStages<3>(left, right, inL, inR, outL, outR, frames);
      break;
    default:
      pairStages<4>(left, right, inL, inR, outL, outR, frames);
      break;
  }
}

template <size_t N>
void channelStages(dsp::biquad::Section* sections, const float* in, size_t inFrames, float* out,
                   size_t frames) {
  Coeffs<double> c[N];
  State<double> s[N];
  for (size_t k = 0; k < N; ++k) {
    const dsp::biquad::Coefficients& from = sections[k].Coeffs;
    c[k] = {from.B0, from.B1, from.B2, from.A1, from.A2};
    s[k] = {sections[k].d0, sections[k].d1};
  }
  pipeline<N, double>([&c](size_t k) -> const Coeffs<double>& { return c[k]; }, s, inFrames, frames,
                      [in](size_t t) { return static_cast<double>(in[t]); },
                      [out](size_t j, double y) { out[j] = static_cast<float>(y); });
  for (size_t k = 0; k < N; ++k) {
    sections[k].d0 = s[k].d0;
    sections[k].d1 = s[k].d1;
  }
}

// Sample after sample through all sections: the order of reads and writes
// of the plain definition, for an output that overlaps its input at an
// offset (then a write may change an input sample not yet read).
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

bool overlapsAtOffset(const float* in, size_t inFrames, const float* out, size_t frames) {
  const auto i = reinterpret_cast<uintptr_t>(in);
  const auto o = reinterpret_cast<uintptr_t>(out);
  return i != o && inFrames > 0 && frames > 0 && i < o + frames * sizeof(float) &&
         o < i + inFrames * sizeof(float);
}

void channel(dsp::biquad::Section* sections, int stages, const float* in, size_t inFrames,
             float* out, size_t frames) {
  if (stages > 0 && overlapsAtOffset(in, inFrames, out, frames)) {
    channelInOrder(sections, stages, in, inFrames, out, frames);
    return;
  }
  switch (stages) {
    case 0:
      // Copied as stored, so the output is bit-identical to the input.
      for (size_t j = 0; j < frames; ++j) {
        out[j] = j < inFrames ? in[j] : 0.0f;
      }
      break;
    case 1:
      channelStages<1>(sections, in, inFrames, out, frames);
      break;
    case 2:
      channelStages<2>(sections, in, inFrames, out, frames);
      break;
    case 3:
      channelStages<3>(sections, in, inFrames, out, frames);
      break;
    default:
      channelStages<4>(sections, in, inFrames, out, frames);
      break;
  }
}

}  // namespace

const Kernels kKernels = {pair, channel};

}  // namespace velmor::cascade::VELMOR_CASCADE_ISA
