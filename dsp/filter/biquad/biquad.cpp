#include "dsp/filter/biquad/biquad.h"

namespace dsp::biquad {

void Section::Reset() {
  d0 = 0;
  d1 = 0;
}

}  // namespace dsp::biquad
