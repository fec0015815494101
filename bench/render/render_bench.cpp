// Cost per destination pixel of the editor's two image draws: a dial frame
// copied at an integer offset, and the panel enlarged bilinearly. The plain
// reference loop computes the same 2:1 and 8:1 bilinear bytes without the
// rasteriser, so the ratio shows what the pipeline costs on top.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "render/context.h"

namespace {

constexpr int kPanelW = 187;
constexpr int kPanelH = 90;

render::Image randomImage(int w, int h, bool opaque) {
  std::mt19937 rng(1);
  auto buf = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(w * h * 4));
  for (std::size_t i = 0; i < buf->size(); i += 4) {
    const std::uint8_t a = opaque ? 255 : static_cast<std::uint8_t>(rng());
    for (std::size_t c = 0; c < 3; ++c) {
      (*buf)[i + c] = static_cast<std::uint8_t>(rng() % (a + 1u));
    }
    (*buf)[i + 3] = a;
  }
  return render::NewImage(buf, w, h, w * 4);
}

void perPixel(benchmark::State& state, double pixels) {
  state.counters["ns_per_px"] =
      benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DialCopy(benchmark::State& state) {
  const render::Image dial = randomImage(36, 36, false);
  render::Context ctx = render::NewContext(kPanelW, kPanelH);
  ctx.Clear(render::Black);
  for (auto _ : state) {
    const auto drawn = ctx.GetGraphics2D().TransformImageSimple(&dial, 16, 32, 52, 68);
    benchmark::DoNotOptimize(drawn);
    benchmark::ClobberMemory();
  }
  perPixel(state, 36 * 36);
}

void BM_PanelEnlarge(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const render::Image panel = randomImage(kPanelW, kPanelH, true);
  render::Context ctx = render::NewContext(kPanelW * scale, kPanelH * scale);
  ctx.SetImageFilter(1);
  for (auto _ : state) {
    const auto drawn =
        ctx.GetGraphics2D().TransformImageSimple(&panel, 0, 0, kPanelW * scale, kPanelH * scale);
    benchmark::DoNotOptimize(drawn);
    benchmark::ClobberMemory();
  }
  perPixel(state, static_cast<double>(kPanelW * scale) * kPanelH * scale);
}

// The same bilinear bytes for an exact integer enlargement: destination
// pixel d lies at source subpixel (2d + 1)·128/scale, less half a pixel, and
// an opaque source over a transparent surface lands unchanged.
void referenceEnlarge(const render::Image& src, int scale, std::vector<std::uint8_t>& out) {
  const int w = src.Width();
  const int h = src.Height();
  const int dw = w * scale;
  const int dh = h * scale;
  const std::uint8_t* s = src.Data().data();
  const int step = 128 / scale;
  for (int y = 0; y < dh; ++y) {
    const int yh = (2 * y + 1) * step - 128;
    const int fy = yh & 255;
    const int y0 = std::clamp(yh >> 8, 0, h - 1);
    const int y1 = std::clamp((yh >> 8) + 1, 0, h - 1);
    const std::uint8_t* r0 = s + static_cast<std::size_t>(y0) * w * 4;
    const std::uint8_t* r1 = s + static_cast<std::size_t>(y1) * w * 4;
    std::uint8_t* o = out.data() + static_cast<std::size_t>(y) * dw * 4;
    for (int x = 0; x < dw; ++x, o += 4) {
      const int xh = (2 * x + 1) * step - 128;
      const int fx = xh & 255;
      const int x0 = std::clamp(xh >> 8, 0, w - 1) * 4;
      const int x1 = std::clamp((xh >> 8) + 1, 0, w - 1) * 4;
      const unsigned w00 = static_cast<unsigned>((256 - fx) * (256 - fy));
      const unsigned w10 = static_cast<unsigned>(fx * (256 - fy));
      const unsigned w01 = static_cast<unsigned>((256 - fx) * fy);
      const unsigned w11 = static_cast<unsigned>(fx * fy);
      for (int c = 0; c < 4; ++c) {
        o[c] = static_cast<std::uint8_t>(
            (32768 + r0[x0 + c] * w00 + r0[x1 + c] * w10 + r1[x0 + c] * w01 + r1[x1 + c] * w11) >> 16);
      }
    }
  }
}

void BM_ReferenceEnlarge(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const render::Image panel = randomImage(kPanelW, kPanelH, true);
  const int dw = kPanelW * scale;
  const int dh = kPanelH * scale;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dw * dh * 4));

  // The comparison only means something if both produce the same bytes.
  render::Context ctx = render::NewContext(dw, dh);
  (void)ctx.GetGraphics2D().TransformImageSimple(&panel, 0, 0, dw, dh);
  referenceEnlarge(panel, scale, out);
  if (!std::equal(out.begin(), out.end(), ctx.GetImage().Data().begin())) {
    state.SkipWithError("reference differs from the renderer");
    return;
  }
  for (auto _ : state) {
    referenceEnlarge(panel, scale, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perPixel(state, static_cast<double>(dw) * dh);
}

BENCHMARK(BM_DialCopy);
BENCHMARK(BM_PanelEnlarge)->Arg(2)->Arg(8);
BENCHMARK(BM_ReferenceEnlarge)->Arg(2)->Arg(8);

// Keeps each run's nanoseconds per pixel for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto it = run.counters.find("ns_per_px");
      if (it != run.counters.end() && !run.error_occurred) {
        nsPerPixel[run.benchmark_name()] = it->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nsPerPixel;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* scale : {"2", "8"}) {
    const auto renderer = reporter.nsPerPixel.find(std::string("BM_PanelEnlarge/") + scale);
    const auto reference = reporter.nsPerPixel.find(std::string("BM_ReferenceEnlarge/") + scale);
    if (renderer != reporter.nsPerPixel.end() && reference != reporter.nsPerPixel.end()) {
      std::printf("enlarge x%s: renderer %.3f ns/px, reference %.3f ns/px, ratio %.2f\n", scale,
                  renderer->second, reference->second, renderer->second / reference->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
