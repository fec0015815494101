// Edge coverage for libFuzzer from GCC's -fsanitize-coverage=trace-pc.
//
// GCC cannot emit the counters libFuzzer reads (trace-pc-guard, inline 8-bit
// counters), and libFuzzer refuses plain trace-pc. GCC calls
// __sanitizer_cov_trace_pc at the start of every basic block; this file
// answers that call by hashing (this block, previous block) into a table of
// 8-bit counters, and hands libFuzzer that table as one instrumented module
// whose "PCs" are the table's slots. libFuzzer then counts features from the
// counters and reports the number of slots seen as cov:. Linked first with
// --allow-multiple-definition, this definition replaces libFuzzer's; the
// executable exports it so the plug-in's instrumented code calls it too.
//
// Nothing here may be instrumented: coverage inside the hook would recurse,
// and sanitizer checks would only slow the hottest function of the process.
#include <cstddef>
#include <cstdint>

#define KORVAX_UNINSTRUMENTED __attribute__((no_sanitize_coverage, no_sanitize("address", "undefined")))
// The tree hides symbols by default; the hooks must be visible to the plug-in.
#define KORVAX_HOOK __attribute__((visibility("default"))) KORVAX_UNINSTRUMENTED

namespace {

constexpr std::size_t kCounterCount = std::size_t{1} << 16;

// Page-aligned, as libFuzzer clears counters page by page.
alignas(4096) std::uint8_t counters[kCounterCount];

// libFuzzer's PC table entry; flag 1 would mark a function entry.
struct PCTableEntry {
    std::uintptr_t pc;
    std::uintptr_t flags;
};
PCTableEntry pcTable[kCounterCount];

// The previous block's hash, shifted so that A->B and B->A differ.
thread_local std::uint32_t previousBlock;

KORVAX_UNINSTRUMENTED inline std::uint32_t blockHash(std::uintptr_t pc) {
    // Fibonacci hashing spreads call sites that sit a few bytes apart.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(pc) * 0x9E3779B97F4A7C15ull) >> 48);
}

}  // namespace

extern "C" {

// libFuzzer's registration of an instrumented module.
void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);
void __sanitizer_cov_pcs_init(const std::uintptr_t* start, const std::uintptr_t* stop);

}  // extern "C"

namespace {

// Slot i stands for "PC" i + 1: libFuzzer only counts and compares them.
__attribute__((constructor)) KORVAX_UNINSTRUMENTED void registerCounters() {
    for (std::size_t i = 0; i < kCounterCount; ++i) pcTable[i] = {i + 1, 0};
    __sanitizer_cov_8bit_counters_init(counters, counters + kCounterCount);
    __sanitizer_cov_pcs_init(reinterpret_cast<const std::uintptr_t*>(pcTable),
                             reinterpret_cast<const std::uintptr_t*>(pcTable + kCounterCount));
}

}  // namespace

extern "C" {

KORVAX_HOOK void __sanitizer_cov_trace_pc() {
    const std::uint32_t block = blockHash(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
    ++counters[(block ^ previousBlock) & (kCounterCount - 1)];
    previousBlock = block >> 1;
}

// GCC's trace-cmp also reports floating-point comparisons, which libFuzzer
// has no hooks for; they carry no coverage of their own.
KORVAX_HOOK void __sanitizer_cov_trace_cmpf(float, float) {}
KORVAX_HOOK void __sanitizer_cov_trace_cmpd(double, double) {}

}  // extern "C"
