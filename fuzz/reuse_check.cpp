#include "fuzz/reuse_check.h"

#include <string>

namespace fuzz {

void WriteLeakingInput(std::span<const std::uint8_t> input) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (std::uint8_t b : input) h = (h ^ b) * 1099511628211ull;
    char path[32];
    std::snprintf(path, sizeof path, "reset-leak-%016llx", static_cast<unsigned long long>(h));
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fwrite(input.data(), 1, input.size(), f);
        std::fclose(f);
    }
    std::string text;
    char pair[3];
    for (std::uint8_t b : input) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    std::fprintf(stderr, "fuzz: written to %s: %s\n", path, text.c_str());
}

}  // namespace fuzz
