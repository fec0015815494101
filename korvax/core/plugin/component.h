// componentImpl: one processor as every format's wrapper drives it, in
// format-neutral terms. One class, one file per job: component_lifecycle.cpp,
// component_buses.cpp, component_process.cpp (the block with sample-accurate
// chunking), component_controller.cpp, component_midi.cpp (the MIDI-controller
// mapping), component_programs.cpp and component_state.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korvax/base/error.h"
#include "korvax/core/bus/bus.h"
#include "korvax/core/param/param.h"
#include "korvax/core/process/context.h"
#include "korvax/core/midi/event.h"
#include "korvax/core/plugin/processor.h"
#include "korvax/core/plugin/programs.h"

namespace korvax::plugin {

// The host's processing setup, copied field by field.
struct ProcessSetup {
  int32_t ProcessMode = 0;
  int32_t SymbolicSampleSize = 0;
  int32_t MaxSamplesPerBlock = 0;
  double SampleRate = 0;
};

// One audio bus of the host's block: its channel pointers, any of which may
// be null (the bus then takes no part).
struct BusChannels {
  float* const* Channels = nullptr;
  int32_t Count = 0;
};

// Where the notes a processor puts out go: once per note, with its offset
// in the block.
class NoteOutput {
 public:
  virtual ~NoteOutput() = default;
  virtual void AddNote(int32_t offset, const midi::Event& note) = 0;
};

// The host's audio for one block. Buses beyond the processor's own are
// ignored; a bus whose channel count differs from the processor's takes no
// part.
struct ProcessBlock {
  std::span<const BusChannels> Inputs;
  std::span<const BusChannels> Outputs;
  const process::TransportInfo* Transport = nullptr;  // none: stopped, at zero
  NoteOutput* Notes = nullptr;                        // none: notes are discarded
};

class componentImpl {
 public:
  explicit componentImpl(std::unique_ptr<Processor> processor);
  ~componentImpl();

  Processor* processor() const { return processor_.get(); }
  // Builds the factory programs of a FactoryProgramProvider processor and
  // registers their parameter.
  Status attachPrograms();
  factoryPrograms* programs() const { return programs_.get(); }

  // Lifecycle (component_lifecycle.cpp).
  Status Initialize();
  Status Terminate();
  Status SetIOMode(int32_t mode);
  Status SetActive(bool active);
  uint32_t GetLatencySamples();
  uint32_t GetTailSamples();
  Status SetupProcessing(const ProcessSetup* setup);
  Status SetProcessing(bool processing);

  // Buses (component_buses.cpp).
  int32_t GetBusCount(int32_t mediaType, int32_t direction);
  Result<bus::Info> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index);
  Status ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state);
  Result<uint64_t> GetBusArrangement(int32_t direction, int32_t index);
  Status SetBusArrangements(std::span<const uint64_t> inputs, std::span<const uint64_t> outputs);

  // The audio thread's block (component_process.cpp), in three steps:
  // BeginBlock, then what the host sent for the block in any number and any
  // order of offsets (AddParameterChange, AddControllerChange,
  // AddInputEvent), then RunBlock. BeginBlock answers false when processing
  // is off (the block is then left alone) and an error when processing was
  // never set up; the counts are the host's bus counts, for the trace.
  Result<bool> BeginBlock(int32_t numSamples, int32_t numInputs, int32_t numOutputs);
  // Beyond the context's capacity a change replaces the latest change of its
  // parameter, or is dropped when there is none.
  // Inline up to the capacity check: hosts send every point through it.
  void AddParameterChange(const process::ParameterChange& change) {
    process::Context& ctx = *blockCtx_;
    if (ctx.changeCount < static_cast<int32_t>(ctx.paramChanges.size())) {
      ctx.paramChanges[static_cast<size_t>(ctx.changeCount++)] = change;
      return;
    }
    foldParameterChange(ctx, change);
  }
  // The change queue's free entries, for a format that reads a host's points
  // straight into them; AddedParameterChanges(n) then takes the first n as
  // added. Beyond them, AddParameterChange keeps the capacity rule.
  std::span<process::ParameterChange> FreeParameterChanges() const {
    process::Context& ctx = *blockCtx_;
    return std::span(ctx.paramChanges).subspan(static_cast<size_t>(ctx.changeCount));
  }
  void AddedParameterChanges(int32_t count) { blockCtx_->changeCount += count; }
  // A MIDI controller on the first event input, turned into the change of
  // the parameter the processor maps it to: value / 127 at `offset`, as a
  // VST3 host's MIDI mapping sends it. False when nothing is mapped to it.
  bool AddControllerChange(int16_t channel, int16_t controller, uint8_t value, int32_t offset);
  // Events beyond the block's capacity are dropped.
  void AddInputEvent(const midi::Event& event);
  // The block's transport, for a format to fill in place between BeginBlock
  // and RunBlock and pass as ProcessBlock::Transport: a copy of it would be
  // read back while its stores are still in flight.
  process::TransportInfo& BlockTransport() { return blockCtx_->Transport; }
  // Runs the block, cut where changes land.
  void RunBlock(const ProcessBlock& block);

  // Controller side (component_controller.cpp).
  Result<param::Registry*> parameterRegistry() const;
  int32_t GetParameterCount();
  Result<const param::Parameter*> GetParameterInfo(int32_t index);
  Result<std::string> GetParamStringByValue(uint32_t id, double value);
  Result<double> GetParamValueByString(uint32_t id, const std::string& text);
  double NormalizedParamToPlain(uint32_t id, double value);
  double PlainParamToNormalized(uint32_t id, double plain);
  double GetParamNormalized(uint32_t id);
  Status SetParamNormalized(uint32_t id, double value);
  void observeSetComponentHandler(bool present);
  // A trace record for host calls answered outside the component (controller state).
  void traceHostCall(std::string_view method, int64_t argument) { observe(method, argument); }

  // State (component_state.cpp): the whole stream in memory, both ways.
  Result<std::vector<uint8_t>> GetState();
  Status SetState(std::span<const uint8_t> bytes);

  // MIDI-controller mapping (component_midi.cpp).
  bool HasMIDIControllerMapping() const { return midiMapper_ != nullptr; }
  Result<uint32_t> MIDIControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller);

  // The processor's capability, when it has it (used at instance creation).
  LatencyChangeProcessor* latencyChangeProcessor() const { return latencyChange_; }

  // Current process context (tests and the state code read it).
  process::Context* currentContext() const { return processCtx_.load(std::memory_order_acquire); }

 private:
  // Inline up to the check: the audio path traces every change point, and
  // there is rarely anyone to trace to.
  void observe(std::string_view method, int64_t a = 0, int64_t b = 0, int64_t c = 0, double f = 0) {
    if (hostCallObserver_ != nullptr) record(method, a, b, c, f);
  }
  void record(std::string_view method, int64_t a, int64_t b, int64_t c, double f);
  std::shared_ptr<bus::Configuration> buses();
  // A context as no block has used it, in the storage of `storage` when given.
  std::unique_ptr<process::Context> newContext(int32_t blockSize, int32_t changeCapacity,
                                               std::unique_ptr<process::Context> storage) const;
  // Whether a setup of this shape would make a context like `ctx`.
  bool contextFits(const process::Context& ctx, int32_t blockSize, int32_t changeCapacity, size_t outputEvents) const;
  void attachBuses(process::Context& ctx);
  void publishContext(std::unique_ptr<process::Context> ctx);

  // A change beyond the queue's capacity.
  void foldParameterChange(process::Context& ctx, const process::ParameterChange& change);
  // Process steps, in the order they run.
  void prepareProcessContext(process::Context& ctx);
  void mapAudioBuffers(process::Context& ctx, const ProcessBlock& block);
  void processSampleAccurate(process::Context& ctx, NoteOutput* notes);
  // The block in one processor call, uncut.
  void processWhole(process::Context& ctx, NoteOutput* notes);
  // The block in one call, for a processor that follows its changes to
  // their offsets itself: every change applied, in order, before the audio.
  void processFollowingChanges(process::Context& ctx, std::span<const process::ParameterChange> changes,
                               NoteOutput* notes);
  // What a block shows the processor, kept while its chunks are shown instead.
  struct blockView {
    std::span<process::Channel> input, output;
    std::span<process::BusBuffers> inputBuses, outputBuses;
    process::TransportInfo transport;
    bool hadNumSamples = false;
    int32_t numSamples = 0;
  };
  static blockView saveBlockView(const process::Context& ctx);
  void layOutChunkBuses(const blockView& block);
  void processChunk(process::Context& ctx, const blockView& block, int32_t start, int32_t end, NoteOutput* notes);
  void applyParameterChanges(process::Context& ctx, std::span<const process::ParameterChange> group);
  // The group's values alone, each parameter's last, when nothing watches
  // them being stored; false, with nothing stored, otherwise.
  bool storeLastValues(process::Context& ctx, std::span<const process::ParameterChange> group);
  // Changes alone at their offsets whose values lie in their parameter's
  // quiet range are applied without a cut or a question to the processor:
  // the range is asked for once per run of such changes.
  bool askQuietRange(const process::Context& ctx, uint32_t id);
  // A block whose changes, as they came, are one such run at rising
  // offsets: applied, and the block run whole without sorting, planning or
  // cutting. False, with nothing applied, for any other block with changes.
  bool runQuietBlock(process::Context& ctx, NoteOutput* notes);
  // Where the run of such changes that starts at `i` ends (`i` when none).
  size_t quietRunEnd(std::span<const process::ParameterChange> changes, size_t i) const;
  void applyQuietRun(std::span<const process::ParameterChange> run);
  bool changesSound(std::span<const process::ParameterChange> group);
  void publishInputEvents(process::Context& ctx, int32_t start, int32_t end);
  void sendOutputNotes(process::Context& ctx, NoteOutput* notes, int32_t start);

  // Block size, and change-queue capacity, assumed until the host's setup.
  static constexpr int32_t kInitialBlockSize = 8192;

  std::unique_ptr<Processor> processor_;
  // Capabilities, asked for once.
  HostCallObserver* hostCallObserver_ = nullptr;
  TerminatingProcessor* terminating_ = nullptr;
  ProcessingStateProcessor* processingState_ = nullptr;
  OutputEventCapacityProvider* outputEventCapacity_ = nullptr;
  LatencyChangeProcessor* latencyChange_ = nullptr;
  AutomationParameterProcessor* automation_ = nullptr;
  // ReactsTo for IDs below 64, asked once: most change points need no call.
  uint64_t reactingLowIDs_ = 0;
  bool reactsTo(uint32_t id) const {
    return id < 64 ? (reactingLowIDs_ >> id & 1) != 0 : automation_->ReactsTo(id);
  }
  ChangeAudibilityProcessor* audibility_ = nullptr;
  ControllerParameterProcessor* controllerChange_ = nullptr;
  MIDIControllerMapper* midiMapper_ = nullptr;

  std::atomic<process::Context*> processCtx_{nullptr};
  // The context of the block between BeginBlock and RunBlock (audio thread).
  process::Context* blockCtx_ = nullptr;
  // The published context and the one before it: a process call that began
  // on the old one may still be running when setup replaces it.
  std::unique_ptr<process::Context> ownedCtx_, retiredCtx_;
  std::shared_ptr<bus::Configuration> busConfig_;
  std::atomic<uint64_t> sampleRateBits_{0};
  std::atomic<bool> processing_{false};
  int32_t maxBlockSize_ = kInitialBlockSize;
  bool terminated_ = false;
  std::mutex mu_;
  std::unique_ptr<factoryPrograms> programs_;

  // Audio-thread scratch, sized at setup.
  std::vector<process::Channel> chunkInput_, chunkOutput_;
  std::vector<process::BusBuffers> chunkInputBuses_, chunkOutputBuses_;
  std::vector<midi::Event> blockEvents_, outputEvents_;
  // The quiet range of the parameter the block changed last, while only
  // that parameter has moved since it was asked for.
  struct quietRun {
    uint32_t id = kNoParameter;
    param::Parameter* parameter = nullptr;
    // The range as bounds on a host's value before the clamp; none at first,
    // so that a host's kNoParameter matches no run.
    double low = std::numeric_limits<double>::quiet_NaN(), high = std::numeric_limits<double>::quiet_NaN();
  } quiet_;
  std::optional<bus::Info> noteOutputBus_;
};

}  // namespace korvax::plugin
