// Time per stereo frame of Velmor's process call, as a host makes it through
// the C interface, against the bare arithmetic of the filter cascade.
#include "bench/audio/session.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using audiobench::kFrames;
using audiobench::Noise;
using audiobench::Session;

// Time per stereo frame: the benchmark's time divided by the frames it
// processed (printed in seconds with an SI prefix, e.g. "6.1ns").
benchmark::Counter perFrame() {
    return benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One process call whose output the optimiser must keep; false after a failure.
bool processOnce(benchmark::State& state, Session& s) {
    if (s.plugin->Process(s.block.Data()) != VST3_kResultOk) {
        state.SkipWithError("process failed");
        return false;
    }
    benchmark::DoNotOptimize(s.outL.data());
    benchmark::DoNotOptimize(s.outR.data());
    benchmark::ClobberMemory();
    return true;
}

void process(benchmark::State& state) {
    std::string error;
    auto s = Session::Open(error);
    if (!s) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!processOnce(state, *s)) break;
    }
    state.counters["per_frame"] = perFrame();
}

void processAutomated(benchmark::State& state) {
    std::string error;
    auto s = Session::Open(error);
    if (!s) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto sets = audiobench::AutomationSets();
    size_t i = 0;
    for (auto _ : state) {
        s->block.SetInputParameterChanges(sets[i]->Interface());
        i = (i + 1) % sets.size();
        if (!processOnce(state, *s)) break;
    }
    state.counters["per_frame"] = perFrame();
}

// The bare arithmetic the effect has to do: two channels through four
// identical transposed-direct-form-II sections, double state, float in and
// out. The channels share one loop as the two lanes of a register, with the
// coefficients and the state in registers: each lane does exactly the scalar
// operations, in the same grouping.
typedef double Lanes __attribute__((vector_size(16)));

struct Coefficients {
    double b0, b1, b2, a1, a2;
};

struct CascadeState {
    Lanes d0[4] = {};
    Lanes d1[4] = {};
};

struct Taps {
    Lanes b0, b1, b2, a1, a2;
};

inline __attribute__((always_inline)) Lanes step(const Taps& c, Lanes x, Lanes& d0, Lanes& d1) {
    const Lanes y = c.b0 * x + d0;
    d0 = (c.b1 * x - c.a1 * y) + d1;
    d1 = c.b2 * x - c.a2 * y;
    return y;
}

inline __attribute__((always_inline)) Taps taps(const Coefficients& c) {
    return {Lanes{c.b0, c.b0}, Lanes{c.b1, c.b1}, Lanes{c.b2, c.b2}, Lanes{c.a1, c.a1}, Lanes{c.a2, c.a2}};
}

// Sample after sample through the four sections.
inline __attribute__((always_inline)) void plainBody(const Coefficients& coefficients, CascadeState& st,
                                                     const float* inL, const float* inR, float* outL,
                                                     float* outR, int32_t n) {
    const Taps c = taps(coefficients);
    Lanes p0 = st.d0[0], p1 = st.d0[1], p2 = st.d0[2], p3 = st.d0[3];
    Lanes q0 = st.d1[0], q1 = st.d1[1], q2 = st.d1[2], q3 = st.d1[3];
    for (int32_t j = 0; j < n; ++j) {
        Lanes x = {inL[j], inR[j]};
        x = step(c, x, p0, q0);
        x = step(c, x, p1, q1);
        x = step(c, x, p2, q2);
        x = step(c, x, p3, q3);
        outL[j] = static_cast<float>(x[0]);
        outR[j] = static_cast<float>(x[1]);
    }
    st.d0[0] = p0, st.d0[1] = p1, st.d0[2] = p2, st.d0[3] = p3;
    st.d1[0] = q0, st.d1[1] = q1, st.d1[2] = q2, st.d1[3] = q3;
}

// The same arithmetic software-pipelined: in iteration j section k works on
// sample j - k, so the four steps of one iteration do not wait for each
// other. Three iterations fill the pipeline and three drain it (n >= 3).
inline __attribute__((always_inline)) void pipelinedBody(const Coefficients& coefficients, CascadeState& st,
                                                         const float* inL, const float* inR, float* outL,
                                                         float* outR, int32_t n) {
    const Taps c = taps(coefficients);
    Lanes p0 = st.d0[0], p1 = st.d0[1], p2 = st.d0[2], p3 = st.d0[3];
    Lanes q0 = st.d1[0], q1 = st.d1[1], q2 = st.d1[2], q3 = st.d1[3];
    const auto in = [=](int32_t j) { return Lanes{inL[j], inR[j]}; };
    const auto out = [=](int32_t j, Lanes y) {
        outL[j] = static_cast<float>(y[0]);
        outR[j] = static_cast<float>(y[1]);
    };
    // v1..v3: the samples waiting for sections 1..3.
    Lanes v1 = step(c, in(0), p0, q0);
    Lanes v2 = step(c, v1, p1, q1);
    v1 = step(c, in(1), p0, q0);
    Lanes v3 = step(c, v2, p2, q2);
    v2 = step(c, v1, p1, q1);
    v1 = step(c, in(2), p0, q0);
    for (int32_t j = 3; j < n; ++j) {
        const Lanes y3 = step(c, v3, p3, q3);
        const Lanes y2 = step(c, v2, p2, q2);
        const Lanes y1 = step(c, v1, p1, q1);
        const Lanes y0 = step(c, in(j), p0, q0);
        out(j - 3, y3);
        v3 = y2, v2 = y1, v1 = y0;
    }
    out(n - 3, step(c, v3, p3, q3));
    v3 = step(c, v2, p2, q2);
    v2 = step(c, v1, p1, q1);
    out(n - 2, step(c, v3, p3, q3));
    v3 = step(c, v2, p2, q2);
    out(n - 1, step(c, v3, p3, q3));
    st.d0[0] = p0, st.d0[1] = p1, st.d0[2] = p2, st.d0[3] = p3;
    st.d1[0] = q0, st.d1[1] = q1, st.d1[2] = q2, st.d1[3] = q3;
}

using Kernel = void (*)(const Coefficients&, CascadeState&, const float*, const float*, float*, float*, int32_t);

// Each kernel for plain x86-64 and for AVX, so that the process call, which
// picks its own variant, is held against the best this machine can do.
__attribute__((noinline)) void plainSse2(const Coefficients& c, CascadeState& st, const float* inL,
                                         const float* inR, float* outL, float* outR, int32_t n) {
    plainBody(c, st, inL, inR, outL, outR, n);
}
__attribute__((noinline, target("avx"))) void plainAvx(const Coefficients& c, CascadeState& st,
                                                       const float* inL, const float* inR, float* outL,
                                                       float* outR, int32_t n) {
    plainBody(c, st, inL, inR, outL, outR, n);
}
__attribute__((noinline)) void pipelinedSse2(const Coefficients& c, CascadeState& st, const float* inL,
                                             const float* inR, float* outL, float* outR, int32_t n) {
    pipelinedBody(c, st, inL, inR, outL, outR, n);
}
__attribute__((noinline, target("avx"))) void pipelinedAvx(const Coefficients& c, CascadeState& st,
                                                           const float* inL, const float* inR, float* outL,
                                                           float* outR, int32_t n) {
    pipelinedBody(c, st, inL, inR, outL, outR, n);
}

// An all-pass near the effect's defaults (200 Hz, Q about 1, 48 kHz).
Coefficients allpass() {
    const double w0 = 2 * std::numbers::pi * 200 / audiobench::kRate;
    const double alpha = std::sin(w0) / 2;
    return {(1 - alpha) / (1 + alpha), -2 * std::cos(w0) / (1 + alpha), 1, -2 * std::cos(w0) / (1 + alpha),
            (1 - alpha) / (1 + alpha)};
}

// Three blocks through the kernel, so that state carried across blocks is
// compared too.
std::vector<float> threeBlocks(Kernel kernel) {
    const Coefficients c = allpass();
    CascadeState st;
    std::vector<float> all;
    for (uint32_t b = 0; b < 3; ++b) {
        const std::vector<float> inL = Noise(kFrames, 10 + b), inR = Noise(kFrames, 20 + b);
        std::vector<float> outL(kFrames), outR(kFrames);
        kernel(c, st, inL.data(), inR.data(), outL.data(), outR.data(), kFrames);
        all.insert(all.end(), outL.begin(), outL.end());
        all.insert(all.end(), outR.begin(), outR.end());
    }
    return all;
}

void limit(benchmark::State& state, Kernel kernel, bool needsAvx) {
    if (needsAvx && !__builtin_cpu_supports("avx")) {
        state.SkipWithError("no AVX on this processor");
        return;
    }
    // A ratio against a kernel that computes something else means nothing.
    const std::vector<float> reference = threeBlocks(plainSse2), mine = threeBlocks(kernel);
    if (std::memcmp(reference.data(), mine.data(), reference.size() * sizeof(float)) != 0) {
        state.SkipWithError("kernel output differs from the plain kernel");
        return;
    }
    const Coefficients c = allpass();
    CascadeState st;
    const std::vector<float> inL = Noise(kFrames, 1), inR = Noise(kFrames, 2);
    std::vector<float> outL(kFrames), outR(kFrames);
    for (auto _ : state) {
        kernel(c, st, inL.data(), inR.data(), outL.data(), outR.data(), kFrames);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_frame"] = perFrame();
}

BENCHMARK(process);
BENCHMARK(processAutomated);
BENCHMARK_CAPTURE(limit, plain_sse2, plainSse2, false);
BENCHMARK_CAPTURE(limit, plain_avx, plainAvx, true);
BENCHMARK_CAPTURE(limit, pipelined_sse2, pipelinedSse2, false);
BENCHMARK_CAPTURE(limit, pipelined_avx, pipelinedAvx, true);

// Keeps the fastest time per block of each benchmark (over repetitions, or
// the median when only aggregates are reported) so the ratios can be printed
// at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool sample = run.run_type == Run::RT_Iteration || run.aggregate_name == "median";
            if (!sample || run.error_occurred) continue;
            const std::string name = run.run_name.function_name + run.run_name.args;
            const double t = run.GetAdjustedRealTime();
            auto [it, inserted] = fastest_.emplace(name, t);
            if (!inserted && t < it->second) it->second = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The fastest of the benchmarks whose names start with `prefix`.
    std::pair<std::string, double> Fastest(const std::string& prefix) const {
        std::pair<std::string, double> best{"", 0};
        for (const auto& [name, t] : fastest_) {
            if (name.starts_with(prefix) && (best.first.empty() || t < best.second)) best = {name, t};
        }
        return best;
    }

    void PrintRatio(const char* label, const std::string& a, const std::string& b, double target) const {
        const auto x = Fastest(a), y = Fastest(b);
        if (x.first.empty() || y.first.empty()) return;
        const double ratio = x.second / y.second;
        std::printf("%-34s %5.2f  (%s / %s; target <= %.2f: %s)\n", label, ratio, x.first.c_str(),
                    y.first.c_str(), target, ratio <= target ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatio("process / fastest limit kernel", "process", "limit", 1.10);
    reporter.PrintRatio("automated / plain process", "processAutomated", "process", 1.25);
    std::printf("instructions per stereo frame: scripts/instructions.sh\n");
    return 0;
}
