// PlainDelay: a test-only effect whose response is known exactly, for the
// response tool's tests: every channel comes out Delay samples late (linear
// phase, group delay equal to the delay, flat magnitude), plus Crossfeed
// times the other channel's input, undelayed, which a measurement of one
// channel from its own input must not see.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "korvax/core/bus/bus.h"
#include "korvax/core/param/param.h"
#include "korvax/core/process/context.h"
#include "korvax/core/plugin/processor.h"
#include "korvax/core/plugin/startup.h"
#include "tests/test_product.h"

namespace {

constexpr uint32_t kDelayID = 0;
constexpr uint32_t kCrossfeedID = 1;
constexpr int kMaxDelay = 1000;
constexpr size_t kChannels = 2;

class PlainDelay final : public korvax::plugin::Processor {
 public:
  PlainDelay()
      : buses_(korvax::bus::NewBuilder()
                   .WithStereoInput("Stereo Input")
                   .WithStereoOutput("Stereo Output")
                   .MustBuild()) {
    std::unique_ptr<korvax::param::Parameter> delay = korvax::param::Builder::New(kDelayID, "Delay")
                                                          .Range(0, kMaxDelay)
                                                          .Steps(kMaxDelay)
                                                          .Unit("samples")
                                                          .Default(48)
                                                          .Build();
    delay_ = delay.get();
    if (korvax::Status err = parameters_.Add(std::move(delay))) throw std::runtime_error(err->Text());
    std::unique_ptr<korvax::param::Parameter> crossfeed = korvax::param::Builder::New(kCrossfeedID, "Crossfeed").Build();
    crossfeed_ = crossfeed.get();
    if (korvax::Status err = parameters_.Add(std::move(crossfeed))) throw std::runtime_error(err->Text());
    // Sized once here: the audio thread only reads and writes the rings.
    for (std::vector<float>& ring : rings_) ring.assign(kMaxDelay + 1, 0.0f);
  }

  std::shared_ptr<korvax::bus::Configuration> GetBuses() override { return buses_; }
  int32_t GetLatencySamples() override { return 0; }
  korvax::param::Registry* GetParameters() override { return &parameters_; }
  int32_t GetTailSamples() override { return kMaxDelay; }
  korvax::Status Initialize(double, int32_t) override { return std::nullopt; }
  korvax::Status SetActive(bool active) override {
    if (active) {
      for (std::vector<float>& ring : rings_) std::fill(ring.begin(), ring.end(), 0.0f);
      write_ = 0;
    }
    return std::nullopt;
  }

  void ProcessAudio(korvax::process::Context& ctx) override {
    const auto delay = static_cast<size_t>(std::lround(delay_->Denormalize(delay_->GetNormalized())));
    const auto crossfeed = static_cast<float>(crossfeed_->GetNormalized());
    const size_t frames = static_cast<size_t>(ctx.NumSamples());
    const size_t size = rings_[0].size();
    for (size_t i = 0; i < frames; ++i) {
      // Read both inputs first: input and output may share memory.
      float in[kChannels];
      for (size_t c = 0; c < kChannels; ++c) in[c] = c < ctx.Input.size() ? ctx.Input[c].data()[i] : 0.0f;
      for (size_t c = 0; c < ctx.Output.size(); ++c) {
        float* out = ctx.Output[c].data();
        if (c >= kChannels) {
          out[i] = 0.0f;
          continue;
        }
        std::vector<float>& ring = rings_[c];
        ring[write_] = in[c];
        out[i] = ring[(write_ + size - delay) % size] + crossfeed * in[1 - c];
      }
      write_ = (write_ + 1) % size;
    }
  }

 private:
  std::shared_ptr<korvax::bus::Configuration> buses_;
  korvax::param::Registry parameters_;
  korvax::param::Parameter* delay_ = nullptr;
  korvax::param::Parameter* crossfeed_ = nullptr;
  std::vector<float> rings_[kChannels];
  size_t write_ = 0;
};

void registerPlainDelay() { testproduct::Register<PlainDelay>("PlainDelay", "com.morlaproject.test.plaindelay", "Fx|Delay"); }

[[maybe_unused]] const bool registered = korvax::plugin::RunStartup(&registerPlainDelay);

}  // namespace
