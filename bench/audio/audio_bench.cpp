// Time per stereo frame of Velmor's process call, as a host makes it through
// the C interface, against the bare arithmetic of the filter cascade.
#include "host/parameter_changes.h"
#include "host/plugin.h"
#include "host/process_block.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int32_t kFrames = 512;
constexpr double kRate = 48000;
constexpr Vst3ParamID kFrequency = 0;
constexpr Vst3ParamID kOrder = 1;
constexpr Vst3ParamID kBandwidth = 2;

std::vector<float> noise(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}

// Time per stereo frame: the benchmark's time divided by the frames it
// processed (printed in seconds with an SI prefix, e.g. "6.1ns").
benchmark::Counter perFrame() {
    return benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A Velmor instance at 48 kHz with four sections, processing on, and a
// stereo block wired to its buffers.
struct Session {
    std::unique_ptr<host::Plugin> plugin;
    std::vector<float> inL = noise(kFrames, 1), inR = noise(kFrames, 2);
    std::vector<float> outL = std::vector<float>(kFrames), outR = std::vector<float>(kFrames);
    host::ProcessBlock block{{2}, {2}};

    // Empty on failure, with the reason in `error`.
    static std::unique_ptr<Session> Open(std::string& error) {
        auto loaded = host::Plugin::Load(VELMOR_BUNDLE);
        if (!loaded) {
            error = loaded.error();
            return nullptr;
        }
        auto s = std::make_unique<Session>();
        s->plugin = std::move(*loaded);
        host::Plugin& p = *s->plugin;
        host::Status st = p.Initialize();
        if (st) st = p.SetBusArrangements({VST3_kStereo}, {VST3_kStereo});
        if (st) st = p.ActivateBuses();
        if (st && p.Controller()->lpVtbl->setParamNormalized(p.Controller(), kOrder, 1.0) != VST3_kResultOk)
            st = std::unexpected(std::string("setting Order failed"));
        if (st) st = p.SetupProcessing(kRate, kFrames);
        if (st) st = p.SetActive(true);
        if (st) st = p.SetProcessing(true);
        if (!st) {
            error = st.error();
            return nullptr;
        }
        s->block.SetInput(0, 0, s->inL.data());
        s->block.SetInput(0, 1, s->inR.data());
        s->block.SetOutput(0, 0, s->outL.data());
        s->block.SetOutput(0, 1, s->outR.data());
        s->block.SetNumSamples(kFrames);
        return s;
    }
};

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

// 16 points per block spread over Frequency, Bandwidth and Order. Frequency
// and Bandwidth take a new value at every point, so each of their points
// makes the coefficients be designed again; Order moves between values that
// keep four sections, so the arithmetic per sample stays that of `process`.
void processAutomated(benchmark::State& state) {
    std::string error;
    auto s = Session::Open(error);
    if (!s) {
        state.SkipWithError(error.c_str());
        return;
    }
    constexpr int kSets = 64;
    constexpr int kPoints = 16;
    std::vector<host::Ref<host::ParameterChanges>> sets;
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    for (int i = 0; i < kSets; ++i) {
        auto changes = host::MakeRef<host::ParameterChanges>();
        for (int k = 0; k < kPoints; ++k) {
            const int32_t offset = k * (kFrames / kPoints);
            switch (k % 3) {
                case 0: changes->Add({kFrequency, offset, 0.3 + 0.4 * next()}); break;
                case 1: changes->Add({kBandwidth, offset, 0.2 + 0.4 * next()}); break;
                default: changes->Add({kOrder, offset, (i + k) % 2 ? 1.0 : 0.95}); break;
            }
        }
        sets.push_back(std::move(changes));
    }
    int i = 0;
    for (auto _ : state) {
        s->block.SetInputParameterChanges(sets[static_cast<size_t>(i)]->Interface());
        i = (i + 1) % kSets;
        if (!processOnce(state, *s)) break;
    }
    state.counters["per_frame"] = perFrame();
}

// The bare arithmetic the effect has to do: two channels through four
// identical transposed-direct-form-II sections, double state, float in and
// out. The channels share one loop as the two lanes of SSE2 registers, with
// the coefficients and the state in registers: each lane does exactly the
// scalar operations, in the same grouping.
typedef double Lanes __attribute__((vector_size(16)));

struct Coefficients {
    double b0, b1, b2, a1, a2;
};

struct CascadeState {
    Lanes d0[4] = {};
    Lanes d1[4] = {};
};

__attribute__((noinline)) void limitKernel(const Coefficients& c, CascadeState& st, const float* inL,
                                           const float* inR, float* outL, float* outR, int32_t n) {
    const Lanes b0 = {c.b0, c.b0}, b1 = {c.b1, c.b1}, b2 = {c.b2, c.b2};
    const Lanes a1 = {c.a1, c.a1}, a2 = {c.a2, c.a2};
    Lanes p0 = st.d0[0], p1 = st.d0[1], p2 = st.d0[2], p3 = st.d0[3];
    Lanes q0 = st.d1[0], q1 = st.d1[1], q2 = st.d1[2], q3 = st.d1[3];
    const auto step = [=](Lanes x, Lanes& d0, Lanes& d1) {
        const Lanes y = b0 * x + d0;
        d0 = (b1 * x - a1 * y) + d1;
        d1 = b2 * x - a2 * y;
        return y;
    };
    for (int32_t j = 0; j < n; ++j) {
        Lanes x = {inL[j], inR[j]};
        x = step(x, p0, q0);
        x = step(x, p1, q1);
        x = step(x, p2, q2);
        x = step(x, p3, q3);
        outL[j] = static_cast<float>(x[0]);
        outR[j] = static_cast<float>(x[1]);
    }
    st.d0[0] = p0, st.d0[1] = p1, st.d0[2] = p2, st.d0[3] = p3;
    st.d1[0] = q0, st.d1[1] = q1, st.d1[2] = q2, st.d1[3] = q3;
}

void limit(benchmark::State& state) {
    // An all-pass near the effect's defaults (200 Hz, Q about 1, 48 kHz).
    const double w0 = 2 * std::numbers::pi * 200 / kRate;
    const double alpha = std::sin(w0) / 2;
    const Coefficients c{(1 - alpha) / (1 + alpha), -2 * std::cos(w0) / (1 + alpha), 1,
                         -2 * std::cos(w0) / (1 + alpha), (1 - alpha) / (1 + alpha)};
    CascadeState st;
    const std::vector<float> inL = noise(kFrames, 1), inR = noise(kFrames, 2);
    std::vector<float> outL(kFrames), outR(kFrames);
    for (auto _ : state) {
        limitKernel(c, st, inL.data(), inR.data(), outL.data(), outR.data(), kFrames);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_frame"] = perFrame();
}

BENCHMARK(process);
BENCHMARK(processAutomated);
BENCHMARK(limit);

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
            const std::string name = run.run_name.function_name;
            const double t = run.GetAdjustedRealTime();
            auto [it, inserted] = fastest_.emplace(name, t);
            if (!inserted && t < it->second) it->second = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const char* label, const std::string& a, const std::string& b, double target) const {
        const auto x = fastest_.find(a), y = fastest_.find(b);
        if (x == fastest_.end() || y == fastest_.end()) return;
        const double ratio = x->second / y->second;
        std::printf("%-26s %5.2f  (target <= %.2f: %s)\n", label, ratio, target, ratio <= target ? "met" : "MISSED");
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
    reporter.PrintRatio("process / limit kernel", "process", "limit", 1.15);
    reporter.PrintRatio("automated / plain process", "processAutomated", "process", 1.3);
    return 0;
}
