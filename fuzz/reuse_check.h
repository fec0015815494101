// One plug-in instance for a whole fuzzing process, for the targets that
// drive an edition through a host of their own (CLAP, LV2). Every input runs
// on the same instance; between inputs the target brings it back, through
// the plug-in's own interface, to how it started, and a check proves that
// the way back is complete.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/plugin_log.h"

namespace fuzz {

// Writes the input to reset-leak-<hash of its bytes> in the working
// directory (workers sharing it do not overwrite each other's) and logs its
// bytes in hex.
void WriteLeakingInput(std::span<const std::uint8_t> input);

// Subject: constructing one makes a fresh instance, started as every input
// expects it; Reset() brings it back there after an input; Observe() returns
// what a host can see of it at rest and leaves it as Reset() does; and
// Difference(a, b) of two observations names the first thing they disagree
// on, or is nullptr.
//
// After the first input and every CheckEvery-th one after it, the reused
// instance must look like the fresh one did. When it does not, the inputs
// since the last check are replayed one by one on fresh instances to find
// the one that leaks on its own, which is written out, and the process
// aborts. CheckEvery: often enough to name the leaking input among few,
// seldom enough that the check costs under a tenth of the run.
template <class Subject, std::size_t CheckEvery>
class Reused {
public:
    using Script = void (*)(Subject&, std::span<const std::uint8_t>);

    explicit Reused(Script script) : script_(script), fresh_(subject_.Observe()) {}

    void Run(std::span<const std::uint8_t> input) {
        sinceCheck_[kept_++].assign(input.begin(), input.end());
        script_(subject_, input);
        subject_.Reset();
        CheckPluginLog();
        if (inputs_++ % CheckEvery == 0) check();
    }

private:
    void check() {
        if (const char* what = Difference(subject_.Observe(), fresh_)) reportLeak(what);
        kept_ = 0;
    }

    [[noreturn]] void reportLeak(const char* what) {
        std::fprintf(stderr, "fuzz: after the reset the instance's %s differs from a fresh instance's\n", what);
        for (const std::vector<std::uint8_t>& input : std::span(sinceCheck_).first(kept_)) {
            Subject alone;
            script_(alone, input);
            alone.Reset();
            if (const char* alsoAlone = Difference(alone.Observe(), fresh_)) {
                std::fprintf(stderr, "fuzz: this input leaks on its own (its %s):\n", alsoAlone);
                WriteLeakingInput(input);
                std::abort();
            }
        }
        std::fprintf(stderr, "fuzz: none of the %zu inputs since the last check leaks on its own\n", kept_);
        std::abort();
    }

    Script script_;
    Subject subject_;
    decltype(subject_.Observe()) fresh_;
    std::uint64_t inputs_ = 0;
    // Copies of the inputs since the last check. The buffers are kept, so
    // that an input allocates no more than it frees: libFuzzer takes more
    // mallocs than frees in one input for a possible leak.
    std::array<std::vector<std::uint8_t>, CheckEvery> sinceCheck_;
    std::size_t kept_ = 0;
};

}  // namespace fuzz
