#include "plugins/filter/velmor/cascade.h"

#include <cstdlib>
#include <cstring>

namespace velmor::cascade {

namespace {

Isa choose() {
  // Lets a machine with AVX run, and test, the code every x86-64 runs.
  const char* forced = std::getenv("VELMOR_ISA");
  if (forced != nullptr && std::strcmp(forced, "sse2") == 0) {
    return Isa::Sse2;
  }
  return Supported(Isa::Avx) ? Isa::Avx : Isa::Sse2;
}

// Decided while the library loads, never on the audio thread.
const Isa chosen = choose();

}  // namespace

bool Supported(Isa isa) {
  // The detection may not have run yet when this is called from a static
  // initialiser.
  __builtin_cpu_init();
  return isa == Isa::Sse2 || __builtin_cpu_supports("avx");
}

const Kernels& KernelsFor(Isa isa) { return isa == Isa::Avx ? avx::kKernels : sse2::kKernels; }

Isa Chosen() { return chosen; }

}  // namespace velmor::cascade
