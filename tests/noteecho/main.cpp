// NoteEcho: a test-only plug-in for the framework's note output and factory
// programs, which Velmor leaves dormant. It passes stereo audio through at
// its Gain and sends every incoming note straight back out at the same
// position; its three programs set Gain.
#include <array>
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

constexpr uint32_t kGainID = 0;
constexpr uint32_t kProgramID = 1000;
// The Gain each program sets, in program order.
constexpr std::array<double, 3> kProgramGains = {1.0, 0.5, 0.0};

class NoteEcho final : public korvax::plugin::Processor, public korvax::plugin::FactoryProgramProvider {
 public:
  NoteEcho()
      : buses_(korvax::bus::NewBuilder()
                   .WithStereoInput("Stereo Input")
                   .WithStereoOutput("Stereo Output")
                   .WithEventInput("Notes In")
                   .WithEventOutput("Notes Out")
                   .MustBuild()) {
    std::unique_ptr<korvax::param::Parameter> gain =
        korvax::param::Builder::New(kGainID, "Gain").Default(1).MustBuild();
    // Taken before the move, because the unique_ptr gives up the parameter to the registry on the
    // next line. The pointer then relies on parameters_ keeping it.
    gain_ = gain.get();
    if (korvax::Status err = parameters_.Add(std::move(gain))) throw std::runtime_error(err->Text());
  }

  std::shared_ptr<korvax::bus::Configuration> GetBuses() override { return buses_; }
  int32_t GetLatencySamples() override { return 0; }
  korvax::param::Registry* GetParameters() override { return &parameters_; }
  int32_t GetTailSamples() override { return 0; }
  korvax::Status Initialize(double, int32_t) override { return std::nullopt; }
  korvax::Status SetActive(bool) override { return std::nullopt; }

  void ProcessAudio(korvax::process::Context& ctx) override {
    // Read once per call, so Gain is constant within a call and can step only between calls. The
    // normalized value serves directly as the multiplier.
    const auto gain = static_cast<float>(gain_->GetNormalized());
    const auto frames = static_cast<size_t>(ctx.NumSamples());
    for (size_t c = 0; c < ctx.Output.size(); ++c) {
      float* out = ctx.Output[c].data();
      // An output channel with no matching input is filled with zeros, so no old samples stay in
      // its buffer.
      const float* in = c < ctx.Input.size() ? ctx.Input[c].data() : nullptr;
      for (size_t i = 0; i < frames; ++i) out[i] = in ? in[i] * gain : 0.0f;
    }
    // Events are passed on unaltered, with offsets relative to this call. When a block is split,
    // turning them back into block positions is left to the framework.
    for (const korvax::midi::Event& e : ctx.eventBuffer.inputQueue.Events()) ctx.eventBuffer.outputQueue.Add(e);
  }

  korvax::plugin::FactoryProgramList FactoryPrograms() override {
    return {.ID = 7, .Name = "Echo Levels", .ParameterID = kProgramID, .Names = {"Full", "Half", "Silent"},
            .DefaultIndex = 0};
  }
  void ApplyFactoryProgram(int32_t index) override {
    // Index 1 sets Gain to 0.5. An index past the table makes at() throw std::out_of_range, and so
    // does a negative one, which the cast turns into a huge value.
    gain_->SetNormalized(kProgramGains.at(static_cast<size_t>(index)));
  }

 private:
  std::shared_ptr<korvax::bus::Configuration> buses_;
  korvax::param::Registry parameters_;
  korvax::param::Parameter* gain_ = nullptr;
};

void registerNoteEcho() { testproduct::Register<NoteEcho>("NoteEcho", "com.morlaproject.test.noteecho"); }

// Initializing this constant is what runs the registration, during static initialization. Nothing
// reads the value.
[[maybe_unused]] const bool registered = korvax::plugin::RunStartup(&registerNoteEcho);

}  // namespace
