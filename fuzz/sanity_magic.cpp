#include "fuzz/sanity_magic.h"

namespace fuzz {

// Four separate byte comparisons: each one is a new edge, so edge coverage
// alone (without the comparison hooks) must climb the chain step by step.
bool MatchesMagic(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return false;
    if (data[0] != 'K') return false;
    if (data[1] != 'R') return false;
    if (data[2] != 'V') return false;
    if (data[3] != 'X') return false;
    return true;
}

}  // namespace fuzz
