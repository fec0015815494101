// Built once per code variant (see cascade_loops.h): the two-lane and the
// one-channel entries.
#include "plugins/filter/velmor/cascade_loops.h"

namespace velmor::cascade::VELMOR_CASCADE_ISA {

namespace {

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
  if (frames < N - 1) {
    channelInOrder(sections, N, in, inFrames, out, frames);
    return;
  }
  Coeffs<double> c[N];
  State<double> s[N];
  for (size_t k = 0; k < N; ++k) {
    const dsp::biquad::Coefficients& from = sections[k].Coeffs;
    c[k] = {from.B0, from.B1, from.B2, from.A1, from.A2};
    s[k] = {sections[k].d0, sections[k].d1};
  }
  pipeline<N, double>([&c](size_t k) -> const Coeffs<double>& { return c[k]; }, s, inFrames, frames,
                      ChannelIo{in, out}, NoSteady{});
  for (size_t k = 0; k < N; ++k) {
    sections[k].d0 = s[k].d0;
    sections[k].d1 = s[k].d1;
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

const Kernels kKernels = {pair, channel, switchingPair};

}  // namespace velmor::cascade::VELMOR_CASCADE_ISA
