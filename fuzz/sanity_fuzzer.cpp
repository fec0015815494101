// Crashes (by abort) once the input starts with the planted magic: the
// fuzzer must find it within seconds, or the coverage shim is broken.
#include <cstdio>
#include <cstdlib>

#include "fuzz/sanity_magic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (fuzz::MatchesMagic(data, size)) {
        std::fputs("sanity_fuzzer: magic found\n", stderr);
        std::abort();
    }
    return 0;
}
