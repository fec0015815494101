// Velmor's processor: a stereo cascade of up to four identical second-order
// all-pass sections around a centre frequency, with three hidden parameters
// that let MIDI controllers 70, 71 and 72 steer the visible ones.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "dsp/filter/biquad/biquad.h"
#include "plugins/filter/velmor/cascade.h"
#include "korvax/base/error.h"
#include "korvax/core/bus/bus.h"
#include "korvax/core/param/param.h"
#include "korvax/core/process/context.h"
#include "korvax/core/plugin/editor.h"
#include "korvax/core/plugin/processor.h"

namespace velmor {

// Parameter IDs.
inline constexpr uint32_t kFrequencyID = 0;
inline constexpr uint32_t kOrderID = 1;
inline constexpr uint32_t kBandwidthID = 2;
inline constexpr uint32_t kCC70ID = 3;
inline constexpr uint32_t kCC71ID = 4;
inline constexpr uint32_t kCC72ID = 5;

inline constexpr int kMaxStages = 4;

// A normalised controller value quantised to the 128 MIDI steps.
float midiValue(double normalized);
// Controller 70's frequency: 20 Hz to exactly 20000 Hz on an exponential scale.
float midiFrequency(double normalized);
// The Frequency parameter's logarithmic curve, evaluated partly in single
// precision, to the bit.
float releaseFrequency(double normalized);

class processor final : public korvax::plugin::Processor,
                        public korvax::plugin::AutomationParameterProcessor,
                        public korvax::plugin::ChangeAudibilityProcessor,
                        public korvax::plugin::ControllerParameterProcessor,
                        public korvax::plugin::MIDIControllerMapper,
                        public korvax::plugin::EditorProvider {
 public:
  // Throws std::runtime_error if the built-in buses or parameters are invalid.
  // The loops are those of the given code variant, which must be supported.
  explicit processor(cascade::Isa isa = cascade::Chosen());

  std::shared_ptr<korvax::bus::Configuration> GetBuses() override;
  int32_t GetLatencySamples() override;
  korvax::param::Registry* GetParameters() override;
  int32_t GetTailSamples() override;
  korvax::Status Initialize(double sampleRate, int32_t maxBlockSize) override;
  void ProcessAudio(korvax::process::Context& ctx) override;
  korvax::Status SetActive(bool active) override;

  void AutomationParameterChanged(uint32_t id, double normalized) override;
  bool ReactsTo(uint32_t id) override;
  bool ChangesSound(std::span<const korvax::process::ParameterChange> group) override;
  bool PlanChanges(std::span<const korvax::process::ParameterChange> changes) override;
  QuietRange QuietValues(uint32_t id) override;
  void ControllerParameterChanged(uint32_t id, double normalized) override;
  korvax::plugin::MIDIAssignment MIDIControllerAssignment(int32_t busIndex, int16_t channel,
                                                          int16_t controller) override;
  // The X11 editor; none when its art could not be loaded.
  std::unique_ptr<korvax::plugin::EditorView> CreateEditor(korvax::plugin::EditorContext context) override;

  // What the audio currently runs on, for tests and diagnostics.
  struct DesignState {
    double frequency = 0;  // Hz, before the Nyquist limit
    double bandwidth = 0;  // octaves
    int stages = 0;
    dsp::biquad::Coefficients coefficients;  // shared by every section
    uint64_t designs = 0;                    // coefficient computations so far
  };
  DesignState Design() const;

 private:
  using Sections = std::array<dsp::biquad::Section, kMaxStages>;

  // What a controller value does to the visible parameter it steers; no
  // target for the other parameters.
  struct Steering {
    korvax::param::Parameter* target = nullptr;
    double normalized = 0;
  };
  Steering steer(uint32_t id, double normalized) const;
  void reactToChange(uint32_t id, double normalized);
  void refresh(bool force);
  // The block's frames [from, to) through the current design.
  void render(const korvax::process::Context& ctx, size_t from, size_t to);

  const cascade::Kernels* kernels;
  std::shared_ptr<korvax::bus::Configuration> buses;
  korvax::param::Registry parameters;
  std::array<korvax::param::Parameter*, 3> controls{};      // Frequency, Order, Bandwidth
  std::array<korvax::param::Parameter*, 3> midiControls{};  // CC 70, 71, 72
  std::array<Sections, 2> channels{};                       // [channel][stage]
  double rate = 0;
  double frequency = 0;
  double bandwidth = 0;
  int stages = 0;
  // The coefficients every section takes, copied into them only when a
  // loop that reads them runs: a block that follows its changes designs
  // many and runs on them from a list.
  dsp::biquad::Coefficients design;
  bool sectionsCarryDesign = false;
  void installDesign();
  uint64_t designs = 0;

  // The normalised values the last refresh read (Frequency, CC 70, Order,
  // Bandwidth); NaN, never stored, until the first.
  struct refreshInputs {
    double frequency = std::numeric_limits<double>::quiet_NaN();
    double cc70 = std::numeric_limits<double>::quiet_NaN();
    double order = std::numeric_limits<double>::quiet_NaN();
    double bandwidth = std::numeric_limits<double>::quiet_NaN();
  } inputs;
  refreshInputs current() const;
  // What refresh does, for the inputs given rather than those stored now.
  void refreshFrom(const refreshInputs& now, bool force);
  // What one change, once applied, makes of refresh's inputs; false for a
  // parameter refresh does not read.
  bool follow(const korvax::process::ParameterChange& change, refreshInputs& inputs) const;
  // What a change of controller 70, 71 or 72 makes of refresh's inputs. Out
  // of line: its curves would weigh on every other group's check.
  [[gnu::noinline]] void steerInputs(uint32_t id, double normalized, refreshInputs& inputs) const;

  // The centre frequency's derivations, each kept with the value it came
  // from: every chunk asks for them, the values rarely change.
  struct frequencyMemo {
    double cc70 = std::numeric_limits<double>::quiet_NaN();
    float cc70Frequency = 0;
    double cc70Normalized = 0;
    double normalized = std::numeric_limits<double>::quiet_NaN();
    float released = 0;
  } memo;

  // The design angle of the last coefficients and what follows from it
  // alone, kept for changes of the bandwidth only.
  struct angleMemo {
    double fc = std::numeric_limits<double>::quiet_NaN();
    double rate = 0;
    double w0 = 0;
    double cosW0 = 0;
    double sinW0 = 0;
    double scale = 0;  // ln 2 / 2 · √((cos w0 + 1) / 2)
    bool valid = false;
  } angle;

  // The centre frequency (Hz, before the Nyquist limit) and bandwidth
  // (octaves) that refresh's inputs give.
  struct tuning {
    double frequency = 0;
    double bandwidth = 0;
  };
  // Both paths to a design, in place and ahead, go through these steps, so
  // their bits cannot differ; the memos only spare work.
  tuning tune(const refreshInputs& in, frequencyMemo& m) const;
  // Keeps a's terms when the design angle has not moved.
  void aim(const tuning& t, angleMemo& a) const;
  static double qualityFor(const angleMemo& a, double bandwidth);
  static dsp::biquad::Coefficients coefficientsFor(const angleMemo& a, double q);
  dsp::biquad::Coefficients designFor(const tuning& t, angleMemo& a) const;

  // The designs one block's changes will need, computed together before its
  // first chunk, step by step across all of them (independent, they overlap
  // in the core where one by one each would wait for the last), keyed by the
  // exact inputs they came from.
  struct plannedDesign {
    refreshInputs key;  // Order is not part of it
    tuning tuned;
    angleMemo angle;
    dsp::biquad::Coefficients coefficients;
  };
  struct designPlan {
    static constexpr size_t kCapacity = 32;
    std::array<plannedDesign, kCapacity> entries{};
    size_t count = 0;
    size_t next = 0;  // where the chunks' lookups have got to
    const plannedDesign* find(const refreshInputs& in);
  } plan;

  // Where a block's planned changes move the sound, and refresh's inputs
  // from there on, for the one call that follows them itself: the points of
  // the walk whose frequency, controller 70, bandwidth or number of sections
  // differ from the point before.
  struct changePoint {
    int32_t offset = 0;
    refreshInputs inputs;
  };
  struct followedChanges {
    static constexpr size_t kCapacity = 64;
    refreshInputs start;  // before the block's first change
    std::array<changePoint, kCapacity> points{};
    size_t count = 0;
    bool pending = false;  // the next ProcessAudio runs them
  } followed;
  // The coefficient switches of the run ProcessAudio is gathering: kept
  // here so that a block does not clear them all before filling a few.
  std::array<cascade::CoefficientsFrom, followedChanges::kCapacity + 1> runSets{};
};

}  // namespace velmor
