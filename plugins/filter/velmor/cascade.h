// The effect's inner loops: a cascade of up to four biquad sections over a
// run of samples, software-pipelined so that the sections of one iteration
// work on different samples and do not wait for each other. The same source
// is built twice, for plain SSE2 and for AVX, and each process picks one
// once at load time; both give identical bits (no fused multiply-add).
#pragma once

#include <cstddef>

#include "dsp/filter/biquad/biquad.h"

namespace velmor::cascade {

// Left and right through their sections in one loop, the two channels in the
// two lanes of one register. Each section of a channel must carry the
// coefficients of its first one, and no buffer of one channel may overlap a
// buffer of the other or overlap its own partially (in place is fine).
// Reads and writes `frames` samples of each channel.
using PairKernel = void (*)(dsp::biquad::Section* left, dsp::biquad::Section* right, int stages,
                            const float* inL, const float* inR, float* outL, float* outR,
                            size_t frames);

// One channel through its sections, each with its own coefficients: the
// first inFrames samples of `in`, then silence, up to `frames` outputs. Any
// buffers: each output sample is written only after its input was read.
using ChannelKernel = void (*)(dsp::biquad::Section* sections, int stages, const float* in,
                               size_t inFrames, float* out, size_t frames);

// The coefficients both channels take from a frame of a run on.
struct CoefficientsFrom {
  size_t frame;
  dsp::biquad::Coefficients coefficients;
};

// PairKernel's work with the coefficients changing inside the run: sets[0]
// (at frame 0; count is at least 1) from the start, each next one from its
// frame (increasing, below `frames`).
// Puts out, and leaves in the states, exactly what PairKernel would on each
// stretch in turn with every section carrying that stretch's set; the
// sections' own coefficients are neither read nor written.
using SwitchingPairKernel = void (*)(dsp::biquad::Section* left, dsp::biquad::Section* right,
                                     int stages, const CoefficientsFrom* sets, size_t count,
                                     const float* inL, const float* inR, float* outL, float* outR,
                                     size_t frames);

struct Kernels {
  PairKernel pair;
  ChannelKernel channel;
  SwitchingPairKernel switching;
};

enum class Isa { Sse2, Avx };

// Whether this processor can run the variant.
bool Supported(Isa isa);

// The variant's kernels. Only call a variant that is Supported.
const Kernels& KernelsFor(Isa isa);

// The process-wide choice, made once at load: AVX where the processor has
// it, unless the environment sets VELMOR_ISA=sse2.
Isa Chosen();

// Same loops, one per code variant.
namespace sse2 {
extern const Kernels kKernels;
}
namespace avx {
extern const Kernels kKernels;
}

}  // namespace velmor::cascade
