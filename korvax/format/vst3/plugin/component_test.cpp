// The component and its entry functions, driven through the C objects with a
// scripted processor, where the real effect cannot reach a path cheaply:
// faults, the host-call trace, chunking, transport, queue overflow, programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/event_list.h"
#include "host/parameter_changes.h"
#include "host/process_block.h"
#include "korvax/core/plugin/editor_parameters.h"
#include "korvax/format/vst3/plugin/entry.h"
#include "korvax/format/vst3/plugin/registry.h"
#include "korvax/format/vst3/plugin/wrapper.h"
#include "korvax/format/vst3/error.h"

namespace korvax::plugin {
namespace {

struct chunkRecord {
  int32_t samples = 0;
  double param0 = 0;
  int64_t projectTimeSamples = 0;
  double projectTimeMusic = 0;
  std::vector<int32_t> eventOffsets;
};

// What the probe does; a test sets it before driving the component.
struct script {
  bool invalidDefinition = false;  // a built-in parameter that fails validation
  bool throwInSetActive = false;
  bool throwInInitialize = false;
  bool throwInProcess = false;
  int failTerminate = 0;  // fail this many Terminate calls
  int terminateCalls = 0;
  int initializeCalls = 0;
  std::vector<double> initializeRates;
  std::vector<chunkRecord> chunks;
  std::vector<HostCall> calls;
  std::vector<std::pair<uint32_t, double>> automation;
  std::vector<int32_t> inaudibleOffsets;  // groups of changes there do not change the sound
  std::vector<std::pair<uint32_t, ChangeAudibilityProcessor::QuietRange>> quietRanges;  // others: none
  bool reacts = true;  // what ReactsTo answers
  bool follows = false;  // what PlanChanges answers
  uint32_t programParameter = 100;
  int quietAsks = 0;
  int soundAsks = 0;
  std::vector<int32_t> appliedPrograms;
  std::vector<midi::Event> notesToSend;  // queued in every chunk
};

script* current = nullptr;

class probeProcessor final : public Processor,
                             public HostCallObserver,
                             public TerminatingProcessor,
                             public AutomationParameterProcessor,
                             public ChangeAudibilityProcessor,
                             public FactoryProgramProvider {
 public:
  probeProcessor() {
    buses_ = bus::NewBuilder()
                 .WithStereoInput("In")
                 .WithStereoOutput("Out")
                 .WithEventInput("MIDI In")
                 .WithEventOutput("MIDI Out")
                 .MustBuild();
    std::vector<std::unique_ptr<param::Parameter>> params;
    params.push_back(param::Builder::New(0, "Gain").Build());
    params.push_back(param::Builder::New(1, "Mix").Range(0, current->invalidDefinition ? 0 : 1).MustBuild());
    if (Status err = registry_.Add(std::move(params))) throw std::runtime_error(err->Text());
  }
  std::shared_ptr<bus::Configuration> GetBuses() override { return buses_; }
  int32_t GetLatencySamples() override { return 0; }
  param::Registry* GetParameters() override { return &registry_; }
  int32_t GetTailSamples() override { return 0; }
  Status Initialize(double rate, int32_t) override {
    current->initializeCalls++;
    current->initializeRates.push_back(rate);
    if (current->throwInInitialize) throw std::runtime_error("initialize exploded");
    return std::nullopt;
  }
  void ProcessAudio(process::Context& ctx) override {
    chunkRecord r;
    r.samples = ctx.NumSamples();
    r.param0 = registry_.Get(0)->GetNormalized();
    r.projectTimeSamples = ctx.Transport.ProjectTimeSamples;
    r.projectTimeMusic = ctx.Transport.ProjectTimeMusic;
    for (const midi::Event& e : ctx.eventBuffer.inputQueue.Events()) r.eventOffsets.push_back(e.Offset);
    current->chunks.push_back(r);
    for (process::Channel out : ctx.Output) {
      for (float& s : out) s = 0.5f;
    }
    for (const midi::Event& e : current->notesToSend) ctx.eventBuffer.outputQueue.Add(e);
    if (current->throwInProcess) throw std::runtime_error("process exploded");
  }
  Status SetActive(bool) override {
    if (current->throwInSetActive) throw std::runtime_error("setActive exploded");
    return std::nullopt;
  }
  void ObserveHostCall(const HostCall& call) override { current->calls.push_back(call); }
  Status Terminate() override {
    current->terminateCalls++;
    if (current->failTerminate > 0) {
      current->failTerminate--;
      return Error::Message("not yet");
    }
    return std::nullopt;
  }
  void AutomationParameterChanged(uint32_t id, double value) override {
    current->automation.emplace_back(id, value);
  }
  bool ReactsTo(uint32_t) override { return current->reacts; }
  QuietRange QuietValues(uint32_t id) override {
    current->quietAsks++;
    for (const auto& [quietID, range] : current->quietRanges) {
      if (quietID == id) return range;
    }
    return {};
  }
  bool ChangesSound(std::span<const process::ParameterChange> group) override {
    current->soundAsks++;
    return std::find(current->inaudibleOffsets.begin(), current->inaudibleOffsets.end(),
                     group.front().SampleOffset) == current->inaudibleOffsets.end();
  }
  bool PlanChanges(std::span<const process::ParameterChange>) override { return current->follows; }
  FactoryProgramList FactoryPrograms() override {
    return {7, "Factory", current->programParameter, {"Init", "Warm", "Bright"}, 0};
  }
  void ApplyFactoryProgram(int32_t index) override { current->appliedPrograms.push_back(index); }

 private:
  std::shared_ptr<bus::Configuration> buses_;
  param::Registry registry_;
};

class probePlugin final : public Plugin {
 public:
  std::unique_ptr<Processor> CreateProcessor() override { return std::make_unique<probeProcessor>(); }
  Info GetInfo() override { return {"org.korvax.test.probe", "Probe", "1.0.0", "Korvax", "Fx"}; }
};

// The handle the registry issued for a C component object.
uintptr_t handleOf(const void* object) {
  for (uintptr_t h = 1; h < 100000; ++h) {
    componentWrapper* w = lookupComponent(h);
    if (w != nullptr && w->object == object) return h;
  }
  return 0;
}

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    current = &script_;
    static const bool registered = [] {
      return !RegisterClasses({std::make_shared<probePlugin>()}).has_value();
    }();
    ASSERT_TRUE(registered);
    object_ = createInstance();
    ASSERT_NE(object_, nullptr);
    handle_ = handleOf(object_);
  }
  void TearDown() override {
    if (object_ != nullptr) object_->lpVtbl->release(object_);
    current = nullptr;
  }
  static Vst3IComponent* createInstance() {
    uint8_t cid[16];
    int32_t cardinality = 0;
    if (FwGetClassInfo(0, cid, &cardinality, nullptr, nullptr) != VST3_kResultOk) return nullptr;
    return static_cast<Vst3IComponent*>(FwCreateInstance(cid));
  }
  // A new instance and a clean script, for tables whose rows must not share one.
  void restart() {
    TearDown();
    script_ = {};
    SetUp();
  }
  void setUpProcessing(int32_t block = 256, double rate = 48000) {
    ASSERT_EQ(FwComponentInitialize(handle_, nullptr), VST3_kResultOk);
    Vst3ProcessSetup setup{VST3_kRealtime, VST3_kSample32, block, rate};
    ASSERT_EQ(FwAudioSetupProcessing(handle_, &setup), VST3_kResultOk);
    ASSERT_EQ(FwComponentSetActive(handle_, 1), VST3_kResultOk);
    ASSERT_EQ(FwAudioSetProcessing(handle_, 1), VST3_kResultOk);
  }
  Vst3TResult process(int32_t n, std::span<const host::ParameterPoint> points = {},
                      Vst3IEventList* events = nullptr, Vst3IEventList* outEvents = nullptr,
                      Vst3ProcessContext* context = nullptr) {
    in_.assign(2, std::vector<float>(static_cast<size_t>(n), 0.25f));
    out_.assign(2, std::vector<float>(static_cast<size_t>(n), -1.0f));
    host::ProcessBlock block({2}, {2});
    for (int c = 0; c < 2; ++c) {
      block.SetInput(0, c, in_[c].data());
      block.SetOutput(0, c, out_[c].data());
    }
    block.SetNumSamples(n);
    changes_->Set(points);
    block.SetInputParameterChanges(inputChanges_ != nullptr ? inputChanges_ : changes_->Interface());
    block.SetInputEvents(events);
    block.SetOutputEvents(outEvents);
    if (context != nullptr) {
      block.SetContextEnabled(true);
      block.Context() = *context;
    }
    return FwAudioProcess(handle_, &block.Data());
  }
  componentImpl* impl() { return lookupImpl(handle_); }

  script script_;
  Vst3IComponent* object_ = nullptr;
  uintptr_t handle_ = 0;
  std::vector<std::vector<float>> in_, out_;
  host::Ref<host::ParameterChanges> changes_ = host::MakeRef<host::ParameterChanges>();
  Vst3IParameterChanges* inputChanges_ = nullptr;  // in place of changes_, when set
};

// A host whose one queue refuses its odd points, after writing into the
// records it was handed.
struct refusingHost {
  static inline Vst3IParamValueQueue* real = nullptr;
  static Vst3ParamID id(Vst3IParamValueQueue*) { return real->lpVtbl->getParameterId(real); }
  static int32_t count(Vst3IParamValueQueue*) { return real->lpVtbl->getPointCount(real); }
  static Vst3TResult point(Vst3IParamValueQueue*, int32_t index, int32_t* offset, Vst3ParamValue* value) {
    *offset = 7;
    *value = 0.9;
    return index % 2 == 1 ? VST3_kResultFalse : real->lpVtbl->getPoint(real, index, offset, value);
  }
  static constexpr Vst3IParamValueQueueVtbl queueVtbl{nullptr, nullptr, nullptr, id, count, point, nullptr};
  static inline Vst3IParamValueQueue queue{&queueVtbl};
  static int32_t queues(Vst3IParameterChanges*) { return 1; }
  static Vst3IParamValueQueue* data(Vst3IParameterChanges*, int32_t) { return &queue; }
  static constexpr Vst3IParameterChangesVtbl changesVtbl{nullptr, nullptr, nullptr, queues, data, nullptr};
  static inline Vst3IParameterChanges changes{&changesVtbl};
};

TEST(EntryFunctions, UnregisteredHandleAnswersItsFailureValue) {
  for (uintptr_t handle : {uintptr_t{0}, uintptr_t{987654}}) {
    SCOPED_TRACE(handle);
    Vst3ProcessSetup setup{};
    Vst3BusInfo bus{};
    EXPECT_EQ(FwComponentInitialize(handle, nullptr), VST3_kResultFalse);
    EXPECT_EQ(FwComponentTerminate(handle), VST3_kResultFalse);
    EXPECT_EQ(FwComponentSetActive(handle, 1), VST3_kResultFalse);
    EXPECT_EQ(FwComponentGetBusInfo(handle, 0, 0, 0, &bus), VST3_kResultFalse);
    EXPECT_EQ(FwAudioSetupProcessing(handle, &setup), VST3_kResultFalse);
    EXPECT_EQ(FwAudioProcess(handle, nullptr), VST3_kResultFalse);
    EXPECT_EQ(FwEditControllerSetParamNormalized(handle, 0, 0.5), VST3_kResultFalse);
    EXPECT_EQ(FwComponentGetBusCount(handle, 0, 0), 0);
    EXPECT_EQ(FwEditControllerGetParameterCount(handle), 0);
    EXPECT_EQ(FwEditControllerNormalizedParamToPlain(handle, 0, 0.25), 0.25);
    EXPECT_EQ(FwEditControllerPlainParamToNormalized(handle, 0, 7.0), 7.0);
    EXPECT_EQ(FwEditControllerGetParamNormalized(handle, 0), 0.0);
    EXPECT_EQ(FwHasMIDIControllerMapping(handle), 0);
    EXPECT_EQ(FwFactoryProgramListCount(handle), 0);
    EXPECT_EQ(FwAudioGetTailSamples(handle), 0u);
    FwReleaseComponent(handle);  // nothing to release, nothing happens
  }
}

// A fault (exception) is caught in the entry function it happened under,
// logged with that entry's name, its cause and the call stack, and answered
// with the entry's failure value; a failed process call leaves silence.
TEST_F(ComponentTest, FaultsAreLoggedWithTheirEntryAndAnsweredAsFailures) {
  auto silent = [this] {
    for (const auto& channel : out_) {
      for (float s : channel) {
        if (s != 0.0f) return false;
      }
    }
    return true;
  };
  const struct {
    const char* entry;
    bool script::*fault;
    const char* cause;
    bool processing;  // the fault is armed once processing runs
    std::function<bool()> answersFailure;
  } cases[] = {
      // An invalid built-in definition stops the processor's construction.
      {"FwCreateInstance", &script::invalidDefinition, "\"Mix\": min 0, max 0: parameter max must be greater than min",
       false, [] { return createInstance() == nullptr; }},
      {"FwComponentInitialize", &script::throwInInitialize, "initialize exploded", false,
       [this] { return FwComponentInitialize(handle_, nullptr) == VST3_kResultFalse; }},
      {"FwComponentSetActive", &script::throwInSetActive, "setActive exploded", false,
       [this] { return FwComponentSetActive(handle_, 1) == VST3_kResultFalse; }},
      {"FwAudioProcess", &script::throwInProcess, "process exploded", true,
       [&] { return process(64) == VST3_kResultFalse && silent(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    restart();
    if (c.processing) setUpProcessing();
    script_.*c.fault = true;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(c.answersFailure());
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string head = std::string("korvax: panic in ") + c.entry + ": " + c.cause + "\n";
    EXPECT_EQ(log.rfind(head, 0), 0u) << log;
    EXPECT_GT(log.size(), head.size()) << "no call stack";
  }
}

TEST_F(ComponentTest, InitializeRunsAtFortyEightKilohertzEveryTime) {
  ASSERT_EQ(FwComponentInitialize(handle_, nullptr), VST3_kResultOk);
  ASSERT_EQ(FwComponentInitialize(handle_, nullptr), VST3_kResultOk);
  EXPECT_EQ(script_.initializeRates, (std::vector<double>{48000.0, 48000.0}));
}

TEST_F(ComponentTest, SetupSizesTheChangeQueueAndKeepsTheBlockSizeForNonPositive) {
  struct {
    int32_t block;
    size_t capacity;
  } cases[] = {{64, 128}, {32768, 16384}, {1024, 1024}, {0, 1024}, {-5, 1024}};
  for (const auto& c : cases) {
    Vst3ProcessSetup setup{VST3_kRealtime, VST3_kSample32, c.block, 44100};
    ASSERT_EQ(FwAudioSetupProcessing(handle_, &setup), VST3_kResultOk);
    EXPECT_EQ(impl()->currentContext()->paramChanges.size(), c.capacity) << c.block;
  }
  EXPECT_EQ(script_.initializeRates.back(), 44100.0);
  EXPECT_EQ(FwAudioSetupProcessing(handle_, nullptr), VST3_kResultFalse);
}

TEST_F(ComponentTest, TheTraceReportsSetupWithItsValues) {
  Vst3ProcessSetup setup{VST3_kOffline, VST3_kSample32, 512, 96000};
  ASSERT_EQ(FwAudioSetupProcessing(handle_, &setup), VST3_kResultOk);
  ASSERT_FALSE(script_.calls.empty());
  const HostCall& call = script_.calls.back();
  EXPECT_EQ(call.Method, "IAudioProcessor.setupProcessing");
  EXPECT_EQ(call.Int[0], 512);
  EXPECT_EQ(call.Int[1], VST3_kOffline);
  EXPECT_EQ(call.Int[2], VST3_kSample32);
  EXPECT_EQ(call.Float, 96000.0);
}

TEST_F(ComponentTest, TerminateRunsOnceAndFinalReleaseRetriesAFailure) {
  EXPECT_EQ(FwComponentTerminate(handle_), VST3_kResultOk);
  EXPECT_EQ(FwComponentTerminate(handle_), VST3_kResultOk);
  EXPECT_EQ(script_.terminateCalls, 1);

  script second;
  current = &second;
  second.failTerminate = 1;
  uint8_t cid[16];
  int32_t cardinality;
  FwGetClassInfo(0, cid, &cardinality, nullptr, nullptr);
  auto* other = static_cast<Vst3IComponent*>(FwCreateInstance(cid));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(FwComponentTerminate(handleOf(other)), VST3_kResultFalse);
  testing::internal::CaptureStderr();
  other->lpVtbl->release(other);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(second.terminateCalls, 2);
  current = &script_;
}

TEST_F(ComponentTest, ChangesSplitTheBlockAtTheirOffsets) {
  setUpProcessing();
  const host::ParameterPoint points[] = {{0, 0, 0.1}, {0, 64, 0.2}, {0, 64, 0.3}, {1, 200, 0.9}};
  ASSERT_EQ(process(256, points), VST3_kResultOk);
  ASSERT_EQ(script_.chunks.size(), 3u);
  EXPECT_EQ(script_.chunks[0].samples, 64);
  EXPECT_EQ(script_.chunks[1].samples, 136);
  EXPECT_EQ(script_.chunks[2].samples, 56);
  EXPECT_EQ(script_.chunks[0].param0, 0.1);
  EXPECT_EQ(script_.chunks[1].param0, 0.3);  // both offset-64 changes, in arrival order
  EXPECT_EQ(script_.automation, (std::vector<std::pair<uint32_t, double>>{{0, 0.1}, {0, 0.2}, {0, 0.3}, {1, 0.9}}));
}

TEST_F(ComponentTest, InaudibleChangesApplyWithoutCuttingTheBlock) {
  script_.inaudibleOffsets = {128};
  setUpProcessing();
  const host::ParameterPoint points[] = {{0, 64, 0.2}, {0, 128, 0.3}, {1, 128, 0.6}, {0, 200, 0.4}};
  ASSERT_EQ(process(256, points), VST3_kResultOk);
  ASSERT_EQ(script_.chunks.size(), 3u);
  EXPECT_EQ(script_.chunks[0].samples, 64);
  EXPECT_EQ(script_.chunks[1].samples, 136);
  EXPECT_EQ(script_.chunks[2].samples, 56);
  EXPECT_EQ(script_.chunks[1].param0, 0.3) << "the whole group was applied before the chunk it falls in";
  EXPECT_EQ(script_.automation,
            (std::vector<std::pair<uint32_t, double>>{{0, 0.2}, {0, 0.3}, {1, 0.6}, {0, 0.4}}));
  for (const std::vector<float>& channel : out_) {
    EXPECT_EQ(std::count(channel.begin(), channel.end(), 0.5f), 256) << "every sample written once";
  }
}

TEST_F(ComponentTest, ChangesWithinAQuietRangeRunWithoutCutsOrQuestions) {
  script_.quietRanges = {{0, {0.2, 0.4}}};
  setUpProcessing();
  impl()->processor()->GetParameters()->Get(0)->SetNormalized(0.3);
  // Parameter 1 has no range: ChangesSound answers for it.
  const host::ParameterPoint points[] = {{0, 16, 0.2}, {0, 32, 0.4}, {0, 48, 0.25}, {0, 64, 0.5},
                                         {0, 80, 0.3}, {1, 96, 0.6},  {0, 112, 0.35}};
  ASSERT_EQ(process(256, points), VST3_kResultOk);
  // Cut at 64 (outside the known range, no question) and at 96 (ChangesSound
  // for parameter 1); 80 and 112 fall in the ranges asked for again after
  // the changes at 64 and 96.
  ASSERT_EQ(script_.chunks.size(), 3u);
  EXPECT_EQ(script_.chunks[0].samples, 64);
  EXPECT_EQ(script_.chunks[0].param0, 0.25) << "the quiet run stored each value in turn";
  EXPECT_EQ(script_.chunks[1].samples, 32);
  EXPECT_EQ(script_.chunks[1].param0, 0.3);
  EXPECT_EQ(script_.soundAsks, 1);
  EXPECT_EQ(script_.quietAsks, 4);  // 16, 80, 96 (none for parameter 1), 112
  EXPECT_EQ(script_.automation, (std::vector<std::pair<uint32_t, double>>{
                                    {0, 0.2}, {0, 0.4}, {0, 0.25}, {0, 0.5}, {0, 0.3}, {1, 0.6}, {0, 0.35}}));
  std::vector<int64_t> traced;
  for (const HostCall& call : script_.calls) {
    if (call.Method == "IAudioProcessor.process.parameter") traced.push_back(call.Int[1]);
  }
  EXPECT_EQ(traced, (std::vector<int64_t>{16, 32, 48, 64, 80, 96, 112}));
  EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 0), 0.35);
}

// A range holds values as the parameter stores them, so a host's value
// counts by where the clamp puts it; NaN is never quiet.
TEST_F(ComponentTest, AQuietRangeTakesInTheValuesTheClampFoldsOntoIt) {
  const struct {
    ChangeAudibilityProcessor::QuietRange range;
    double value;
    bool quiet;
  } cases[] = {
      {{0.0, 0.5}, -3.0, true},  {{0.5, 1.0}, 4.0, true},   {{0.0, 1.0}, -INFINITY, true},
      {{1.0, 1.0}, 1.0, true},   {{0.2, 0.4}, -3.0, false}, {{0.2, 0.4}, 4.0, false},
      {{1.0, 1.0}, 0.999, false}, {{0.0, 1.0}, NAN, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.range.Low << ", " << c.range.High << "] " << c.value);
    restart();
    script_.quietRanges = {{0, c.range}};
    setUpProcessing();
    const host::ParameterPoint points[] = {{0, 32, c.value}};
    ASSERT_EQ(process(64, points), VST3_kResultOk);
    EXPECT_EQ(script_.chunks.size(), c.quiet ? 1u : 2u);
  }
}

TEST_F(ComponentTest, AHostsNoParameterIdJoinsNoQuietRun) {
  script_.quietRanges = {{0, {0.0, 1.0}}};
  setUpProcessing();
  const host::ParameterPoint points[] = {{0, 16, 0.3}, {1, 32, 0.5}, {kNoParameter, 48, 0.7}};
  ASSERT_EQ(process(64, points), VST3_kResultOk);
  EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 0), 0.3);
}

TEST_F(ComponentTest, QuietPointsOutOfOrderApplyInOrderOfOffset) {
  script_.quietRanges = {{0, {0.2, 0.4}}};
  setUpProcessing();
  const host::ParameterPoint points[] = {{0, 32, 0.3}, {0, 16, 0.25}};
  ASSERT_EQ(process(64, points), VST3_kResultOk);
  EXPECT_EQ(script_.chunks.size(), 1u);
  EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 0), 0.3);
}

TEST_F(ComponentTest, ChangesNobodyReactsToAreStoredWithoutNotifications) {
  script_.quietRanges = {{0, {0.0, 1.0}}};
  script_.reacts = false;
  // Asked when the component takes its processor: a new instance hears it.
  TearDown();
  SetUp();
  setUpProcessing();
  // A quiet run, then a group at one offset that ChangesSound decides.
  const host::ParameterPoint points[] = {{0, 10, 0.7}, {0, 20, 0.8}, {0, 30, 0.9}, {1, 30, 0.1}};
  ASSERT_EQ(process(64, points), VST3_kResultOk);
  EXPECT_TRUE(script_.automation.empty());
  EXPECT_EQ(script_.soundAsks, 1);
  EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 0), 0.9);
  EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 1), 0.1);
}

TEST_F(ComponentTest, OffsetsOutsideTheBlockApplyBeforeOrAfterIt) {
  setUpProcessing();
  const host::ParameterPoint points[] = {{0, -5, 0.4}, {1, 300, 0.7}};
  ASSERT_EQ(process(256, points), VST3_kResultOk);
  ASSERT_EQ(script_.chunks.size(), 1u);
  EXPECT_EQ(script_.chunks[0].samples, 256);
  EXPECT_EQ(script_.chunks[0].param0, 0.4);
  EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 1), 0.7);
}

TEST_F(ComponentTest, NonFiniteChangesAreNotStoredOrReported) {
  setUpProcessing();
  const host::ParameterPoint points[] = {{0, 0, 0.6}, {0, 10, NAN}, {0, 20, INFINITY}, {0, 30, 1.7}};
  ASSERT_EQ(process(64, points), VST3_kResultOk);
  EXPECT_EQ(script_.automation, (std::vector<std::pair<uint32_t, double>>{{0, 0.6}, {0, 1.0}}));
  EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 0), 1.0);
}

// However a block's changes are applied (cut at their offsets or all before
// one call, with or without anyone notified), each parameter ends at its
// last finite value, clamped, and a program change still selects its
// program.
TEST_F(ComponentTest, AppliedChangesLeaveEachParameterAtItsLastValue) {
  using Notified = std::vector<std::pair<uint32_t, double>>;
  const struct {
    const char* name;
    uint32_t programParameter;
    std::vector<host::ParameterPoint> points;
    double gain, mix;
    Notified notified;  // when the processor reacts; the host sends each parameter's points as one queue
    std::vector<int32_t> programs;
  } cases[] = {
      {"repeats at one offset", 100, {{0, 8, 0.2}, {1, 8, 0.4}, {0, 8, 0.7}}, 0.7, 0.4, {{0, 0.2}, {0, 0.7}, {1, 0.4}}, {}},
      {"a later non-finite value", 100, {{0, 8, 0.6}, {0, 8, NAN}, {1, 8, 0.3}, {1, 8, INFINITY}}, 0.6, 0.3,
       {{0, 0.6}, {1, 0.3}}, {}},
      {"clamped, an unknown ID", 100, {{0, 8, 1.7}, {9, 8, 0.5}, {1, 8, -2.0}}, 1.0, 0.0, {{0, 1.0}, {1, 0.0}}, {}},
      {"an ID from 64 on", 100, {{0, 8, 0.3}, {70, 8, 0.1}, {0, 8, 0.6}}, 0.6, 0.0, {{0, 0.3}, {0, 0.6}}, {}},
      {"across offsets", 100, {{0, 4, 0.1}, {1, 20, 0.9}, {0, 36, 0.5}, {0, 52, -INFINITY}, {1, 52, 0.8}}, 0.5, 0.8,
       {{0, 0.1}, {1, 0.9}, {0, 0.5}, {1, 0.8}}, {}},
      {"a program parameter below 64", 5, {{0, 8, 0.3}, {5, 8, 0.5}, {1, 8, 0.2}}, 0.3, 0.2, {{0, 0.3}, {1, 0.2}}, {1}},
  };
  for (const auto& c : cases) {
    for (const bool reacts : {false, true}) {
      for (const bool follows : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << (reacts ? ", reacting" : "") << (follows ? ", followed" : ""));
        TearDown();
        script_ = {};
        script_.reacts = reacts;  // asked when the component takes its processor
        script_.follows = follows;
        script_.programParameter = c.programParameter;
        SetUp();
        setUpProcessing();
        ASSERT_EQ(process(64, c.points), VST3_kResultOk);
        EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 0), c.gain);
        EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 1), c.mix);
        EXPECT_EQ(script_.automation, reacts ? c.notified : Notified{});
        EXPECT_EQ(script_.appliedPrograms, c.programs);
        EXPECT_EQ(script_.chunks.size() == 1, follows) << "one call only when followed";
      }
    }
  }
}

TEST_F(ComponentTest, AFullChangeQueueFoldsSameIdPointsAndDropsOthers) {
  setUpProcessing(64);  // queue of 128
  std::vector<host::ParameterPoint> points;
  for (int i = 0; i < 128; ++i) points.push_back({0, i % 64, 0.001 * i});
  points.push_back({0, 10, 0.5});  // same ID: folded into the last entry
  points.push_back({1, 5, 0.5});   // new ID: dropped
  ASSERT_EQ(process(64, points), VST3_kResultOk);
  process::Context* ctx = impl()->currentContext();
  EXPECT_EQ(ctx->changeCount, 128);
  EXPECT_EQ(ctx->coalescedCount, 1);
  EXPECT_EQ(ctx->droppedCount, 1);
  EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 1), 0.0);
}

TEST_F(ComponentTest, PointsTheHostRefusesAreLeftOut) {
  setUpProcessing();
  const host::ParameterPoint points[] = {{0, 0, 0.1}, {0, 8, 0.2}, {0, 16, 0.3}, {0, 24, 0.4}, {0, 32, 0.5}, {0, 40, 0.6}};
  changes_->Set(points);
  refusingHost::real = changes_->Interface()->lpVtbl->getParameterData(changes_->Interface(), 0);
  inputChanges_ = &refusingHost::changes;
  ASSERT_EQ(process(64, points), VST3_kResultOk);
  EXPECT_EQ(impl()->currentContext()->changeCount, 3);
  EXPECT_EQ(script_.automation, (std::vector<std::pair<uint32_t, double>>{{0, 0.1}, {0, 0.3}, {0, 0.5}}));
  ASSERT_EQ(script_.chunks.size(), 3u);
  EXPECT_EQ(script_.chunks[1].samples, 16);
  EXPECT_EQ(script_.chunks[1].param0, 0.3);
}

TEST_F(ComponentTest, ChunksSeeTheTransportAdvancedToTheirStart) {
  setUpProcessing();
  Vst3ProcessContext context{};
  context.state = VST3_kPlaying | VST3_kTempoValid | VST3_kProjectTimeMusicValid;
  context.tempo = 120;
  context.projectTimeSamples = 1000;
  context.projectTimeMusic = 2.0;
  const host::ParameterPoint points[] = {{0, 100, 0.5}};
  ASSERT_EQ(process(256, points, nullptr, nullptr, &context), VST3_kResultOk);
  ASSERT_EQ(script_.chunks.size(), 2u);
  EXPECT_EQ(script_.chunks[0].projectTimeSamples, 1000);
  EXPECT_EQ(script_.chunks[1].projectTimeSamples, 1100);
  EXPECT_DOUBLE_EQ(script_.chunks[1].projectTimeMusic, 2.0 + 100.0 / 24000.0);
  EXPECT_EQ(impl()->currentContext()->Transport.ProjectTimeSamples, 1000);

  script_.chunks.clear();
  context.state = VST3_kTempoValid | VST3_kProjectTimeMusicValid;  // stopped
  ASSERT_EQ(process(256, points, nullptr, nullptr, &context), VST3_kResultOk);
  EXPECT_EQ(script_.chunks[1].projectTimeSamples, 1000);
}

TEST_F(ComponentTest, NotesReachTheChunkThatContainsThem) {
  setUpProcessing();
  auto events = host::MakeRef<host::EventList>();
  Vst3Event note{};
  note.type = VST3_kNoteOnEvent;
  note.noteOn.pitch = 60;
  note.noteOn.velocity = 0.5f;
  for (int32_t offset : {10, 300}) {
    note.sampleOffset = offset;
    events->Add(note);
  }
  Vst3Event pressure{};
  pressure.type = VST3_kPolyPressureEvent;
  pressure.sampleOffset = 20;
  events->Add(pressure);
  const host::ParameterPoint points[] = {{0, 100, 0.5}};
  ASSERT_EQ(process(256, points, events->Interface()), VST3_kResultOk);
  ASSERT_EQ(script_.chunks.size(), 2u);
  EXPECT_EQ(script_.chunks[0].eventOffsets, std::vector<int32_t>{10});
  EXPECT_TRUE(script_.chunks[1].eventOffsets.empty());
}

TEST_F(ComponentTest, OutputNotesAreOffsetByTheirChunkAndFiltered) {
  setUpProcessing();
  midi::Event good;
  good.Type = midi::EventType::NoteOn;
  good.Data1 = 64;
  good.Data2 = 127;
  good.Offset = 20;
  midi::Event badPitch = good;
  badPitch.Data1 = 128;
  midi::Event badChannel = good;
  badChannel.Channel = 16;
  script_.notesToSend = {good, badPitch, badChannel};
  auto out = host::MakeRef<host::EventList>();
  const host::ParameterPoint points[] = {{0, 100, 0.5}};
  ASSERT_EQ(process(256, points, nullptr, out->Interface()), VST3_kResultOk);
  std::vector<int32_t> offsets;
  for (const Vst3Event& e : out->Events()) {
    EXPECT_EQ(e.type, VST3_kNoteOnEvent);
    EXPECT_EQ(e.noteOn.velocity, 1.0f);
    EXPECT_EQ(e.noteOn.noteId, -1);
    offsets.push_back(e.sampleOffset);
  }
  EXPECT_EQ(offsets, (std::vector<int32_t>{20, 120}));
}

TEST_F(ComponentTest, ProcessingOffLeavesTheBuffersAndSixtyFourBitFails) {
  setUpProcessing();
  ASSERT_EQ(FwAudioSetProcessing(handle_, 0), VST3_kResultOk);
  ASSERT_EQ(process(32), VST3_kResultOk);
  EXPECT_EQ(out_[0][0], -1.0f);
  EXPECT_TRUE(script_.chunks.empty());

  ASSERT_EQ(FwAudioSetProcessing(handle_, 1), VST3_kResultOk);
  host::ProcessBlock block({2}, {2});
  block.SetNumSamples(32);
  block.Data().symbolicSampleSize = VST3_kSample64;
  EXPECT_EQ(FwAudioProcess(handle_, &block.Data()), VST3_kResultFalse);
  EXPECT_TRUE(script_.chunks.empty());
}

TEST_F(ComponentTest, DeactivationDropsPendingChanges) {
  setUpProcessing();
  process::Context* ctx = impl()->currentContext();
  ctx->paramChanges[0] = {0, 0.9, 0};
  ctx->changeCount = 1;
  ASSERT_EQ(FwComponentSetActive(handle_, 0), VST3_kResultOk);
  EXPECT_EQ(ctx->changeCount, 0);
}

TEST_F(ComponentTest, ProgramSelectionAppliesAtOnceWhileProcessingIsOff) {
  ASSERT_EQ(FwFactoryProgramListCount(handle_), 1);
  ASSERT_EQ(FwComponentInitialize(handle_, nullptr), VST3_kResultOk);
  // Program parameter 100 with three programs: normalised 0.5 is program 1.
  ASSERT_EQ(FwEditControllerSetParamNormalized(handle_, 100, 0.5), VST3_kResultOk);
  EXPECT_EQ(script_.appliedPrograms, std::vector<int32_t>{1});
  EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 100), 0.5);
  ASSERT_EQ(FwEditControllerSetParamNormalized(handle_, 100, 0.5), VST3_kResultOk);
  EXPECT_EQ(script_.appliedPrograms.size(), 1u);  // already current
  EXPECT_EQ(FwEditControllerSetParamNormalized(handle_, 100, NAN), VST3_kResultFalse);

  Vst3ProgramListInfo info{};
  ASSERT_EQ(FwFactoryProgramListInfo(handle_, &info), VST3_kResultOk);
  EXPECT_EQ(info.id, 7);
  EXPECT_EQ(info.programCount, 3);
  Vst3String128 name{};
  EXPECT_EQ(FwFactoryProgramName(handle_, 7, 2, name), VST3_kResultOk);
  EXPECT_EQ(std::u16string(name), u"Bright");
  EXPECT_EQ(FwFactoryProgramName(handle_, 7, 3, name), VST3_kResultFalse);
  EXPECT_EQ(FwFactoryProgramName(handle_, 8, 0, name), VST3_kResultFalse);
}

TEST_F(ComponentTest, ProgramSelectionWhileProcessingWaitsForTheAudioThread) {
  setUpProcessing();
  ASSERT_EQ(FwEditControllerSetParamNormalized(handle_, 100, 1.0), VST3_kResultOk);
  EXPECT_TRUE(script_.appliedPrograms.empty());
  ASSERT_EQ(process(32), VST3_kResultOk);
  EXPECT_EQ(script_.appliedPrograms, std::vector<int32_t>{2});

  // The host echoes a selection in the same block: applied once, by the block.
  ASSERT_EQ(FwEditControllerSetParamNormalized(handle_, 100, 0.5), VST3_kResultOk);
  const host::ParameterPoint echo[] = {{100, 0, 0.5}};
  ASSERT_EQ(process(32, echo), VST3_kResultOk);
  EXPECT_EQ(script_.appliedPrograms, (std::vector<int32_t>{2, 1}));
  ASSERT_EQ(process(32), VST3_kResultOk);
  EXPECT_EQ(script_.appliedPrograms.size(), 2u);
  EXPECT_TRUE(std::none_of(script_.automation.begin(), script_.automation.end(),
                           [](const auto& a) { return a.first == 100; }));
}

}  // namespace
}  // namespace korvax::plugin

namespace korvax::plugin {
namespace {

// A host handler whose beginEdit may swap the component's handler from inside
// the notification, as a host reacting to an edit might.
struct swappingHandler {
  Vst3IComponentHandler iface;
  std::atomic<int> refs{1};
  int begins = 0;
  componentWrapper* swapOn = nullptr;
  Vst3IComponentHandler* replacement = nullptr;
};

swappingHandler* fromIface(Vst3IComponentHandler* self) { return reinterpret_cast<swappingHandler*>(self); }

Vst3TResult handlerQuery(Vst3IComponentHandler*, const uint8_t*, void** obj) {
  *obj = nullptr;
  return VST3_kNoInterface;
}
uint32_t handlerAddRef(Vst3IComponentHandler* self) { return static_cast<uint32_t>(++fromIface(self)->refs); }
uint32_t handlerRelease(Vst3IComponentHandler* self) { return static_cast<uint32_t>(--fromIface(self)->refs); }
Vst3TResult handlerBegin(Vst3IComponentHandler* self, Vst3ParamID) {
  swappingHandler* h = fromIface(self);
  h->begins++;
  if (h->swapOn != nullptr) h->swapOn->setComponentHandler(h->replacement);
  return VST3_kResultOk;
}
Vst3TResult handlerOther(Vst3IComponentHandler*, Vst3ParamID) { return VST3_kResultOk; }
Vst3TResult handlerPerform(Vst3IComponentHandler*, Vst3ParamID, double) { return VST3_kResultOk; }
Vst3TResult handlerRestart(Vst3IComponentHandler*, int32_t) { return VST3_kResultOk; }

const Vst3IComponentHandlerVtbl swappingVtbl = {handlerQuery, handlerAddRef, handlerRelease, handlerBegin,
                                                 handlerPerform, handlerOther, handlerRestart};

TEST_F(ComponentTest, EditorEditsClampNotifyAndRejectBadInput) {
  componentWrapper* w = lookupComponent(handle_);
  EditorParameters params(w->component.get(), w);
  // Without a handler the value still changes.
  EXPECT_FALSE(params.PerformEdit(1, 1.5).has_value());
  EXPECT_EQ(FwEditControllerGetParamNormalized(handle_, 1), 1.0);
  EXPECT_TRUE(params.PerformEdit(1, NAN).has_value());
  EXPECT_TRUE(params.BeginEdit(42).has_value());
  EXPECT_TRUE(params.EndEdit(42).has_value());
  EXPECT_TRUE(Is(*w->markEditorDirty(), vst3::kNotImplemented));
}

TEST_F(ComponentTest, ReplacingTheHandlerDuringANotificationFinishesOnTheOldOne) {
  componentWrapper* w = lookupComponent(handle_);
  swappingHandler second{{&swappingVtbl}};
  swappingHandler first{{&swappingVtbl}};
  first.swapOn = w;
  first.replacement = &second.iface;
  ASSERT_EQ(FwEditControllerSetComponentHandler(handle_, &first.iface), VST3_kResultOk);
  EXPECT_EQ(first.refs, 2);
  EditorParameters params(w->component.get(), w);
  EXPECT_FALSE(params.BeginEdit(0).has_value());
  EXPECT_EQ(first.begins, 1);
  EXPECT_EQ(first.refs, 1);   // released once the notification was over
  EXPECT_EQ(second.refs, 2);  // now held by the component
  EXPECT_FALSE(params.BeginEdit(0).has_value());
  EXPECT_EQ(second.begins, 1);
  ASSERT_EQ(FwEditControllerSetComponentHandler(handle_, nullptr), VST3_kResultOk);
  EXPECT_EQ(second.refs, 1);
}

}  // namespace
}  // namespace korvax::plugin

namespace korvax::plugin {
namespace {

TEST_F(ComponentTest, ALoadedStateDropsAPendingProgramSelection) {
  setUpProcessing();
  ASSERT_EQ(FwEditControllerSetParamNormalized(handle_, 100, 1.0), VST3_kResultOk);
  ASSERT_NE(impl()->programs()->selectionWord() & 0x7FFFFFFF, 0);
  auto saved = impl()->GetState();
  ASSERT_TRUE(saved);
  ASSERT_FALSE(impl()->SetState(*saved).has_value());
  EXPECT_EQ(impl()->programs()->selectionWord() & 0x7FFFFFFF, 0);
  ASSERT_EQ(process(32), VST3_kResultOk);
  EXPECT_TRUE(script_.appliedPrograms.empty());
}

}  // namespace
}  // namespace korvax::plugin

namespace korvax::plugin {
namespace {

TEST_F(ComponentTest, TransportPositionsAtTheLimitWrapInsteadOfOverflowing) {
  setUpProcessing();
  Vst3ProcessContext context{};
  context.state = VST3_kPlaying | VST3_kContTimeValid;
  context.projectTimeSamples = INT64_MAX;
  context.continousTimeSamples = INT64_MAX - 50;
  const host::ParameterPoint points[] = {{0, 100, 0.5}};
  ASSERT_EQ(process(256, points, nullptr, nullptr, &context), VST3_kResultOk);
  ASSERT_EQ(script_.chunks.size(), 2u);
  EXPECT_EQ(script_.chunks[1].projectTimeSamples, INT64_MIN + 99);
}

}  // namespace
}  // namespace korvax::plugin

namespace korvax::plugin {
namespace {

TEST_F(ComponentTest, HandlesCountUpAcrossTableGrowthAndAreNeverReused) {
  uint8_t cid[16];
  int32_t cardinality;
  ASSERT_EQ(FwGetClassInfo(0, cid, &cardinality, nullptr, nullptr), VST3_kResultOk);
  std::vector<std::pair<uintptr_t, Vst3IComponent*>> made;
  for (int i = 0; i < 40; ++i) {  // more than the first table holds
    auto* object = static_cast<Vst3IComponent*>(FwCreateInstance(cid));
    ASSERT_NE(object, nullptr);
    uintptr_t handle = handleOf(object);
    ASSERT_NE(handle, 0u);
    if (!made.empty()) {
      EXPECT_EQ(handle, made.back().first + 1);
    }
    made.emplace_back(handle, object);
  }
  for (auto& [handle, object] : made) {
    object->lpVtbl->release(object);
    EXPECT_EQ(lookupComponent(handle), nullptr);
  }
  auto* next = static_cast<Vst3IComponent*>(FwCreateInstance(cid));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(lookupComponent(made.back().first + 1)->object, next);
  next->lpVtbl->release(next);
}

}  // namespace
}  // namespace korvax::plugin
