// Frame conversion for the editor's 374 x 180 panel, against memcpy of the
// same destination bytes as the lower bound of what any conversion can cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "korvax/ui/native/internal/pixfmt/pixfmt.h"

namespace {

using korvax::native::pixfmt::RGBA;
using korvax::native::pixfmt::Visual;

constexpr int frameWidth = 374;
constexpr int frameHeight = 180;

const Visual bgrx{24, 32, 32, false, 0xFF0000, 0xFF00, 0xFF};
const Visual rgb565{16, 16, 32, false, 0xF800, 0x07E0, 0x001F};

const std::vector<std::uint8_t>& framePixels() {
    static const std::vector<std::uint8_t> pixels = [] {
        std::vector<std::uint8_t> p(std::size_t{frameWidth} * frameHeight * 4);
        std::uint32_t state = 12345;
        for (auto& b : p) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(state >> 24);
        }
        return p;
    }();
    return pixels;
}

RGBA frame() { return {framePixels(), frameWidth * 4, {{0, 0}, {frameWidth, frameHeight}}}; }

std::size_t destinationBytes(const Visual& v) { return static_cast<std::size_t>(v.Stride(frameWidth)) * frameHeight; }

void convert(benchmark::State& state, const Visual& v) {
    const RGBA src = frame();
    std::vector<std::uint8_t> dst(destinationBytes(v));
    for (auto _ : state) {
        if (!v.Convert(dst, src, frameWidth, frameHeight, 0, frameHeight)) {
            state.SkipWithError("conversion failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dst.size()));
}

void copy(benchmark::State& state, const Visual& v) {
    const std::vector<std::uint8_t>& src = framePixels();
    std::vector<std::uint8_t> dst(destinationBytes(v));
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dst.size()));
}

BENCHMARK_CAPTURE(copy, bgrx32, bgrx);
BENCHMARK_CAPTURE(convert, bgrx32, bgrx);
BENCHMARK_CAPTURE(copy, rgb565, rgb565);
BENCHMARK_CAPTURE(convert, rgb565, rgb565);

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const std::string& format) const {
        const auto conversion = nanoseconds.find("convert/" + format);
        const auto reference = nanoseconds.find("copy/" + format);
        if (conversion == nanoseconds.end() || reference == nanoseconds.end()) {
            return;
        }
        std::printf("%-8s convert / memcpy of the same destination bytes: %.2f\n", format.c_str(),
                    conversion->second / reference->second);
    }

private:
    std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatio("bgrx32");
    reporter.printRatio("rgb565");
    return 0;
}
