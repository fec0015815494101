#include "korvax/plugin/component.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "korvax/bridge/bridge.h"
#include "korvax/vst3/error.h"

namespace korvax::plugin {
namespace {

constexpr int32_t kInitialBlockSize = 8192;
constexpr int32_t kMinChangeCapacity = 128;
constexpr int32_t kMaxChangeCapacity = 16384;
constexpr size_t kSampleScratch = 32;
constexpr size_t kEventScratch = 64;
// Events of one block beyond these are dropped: the audio thread never grows a list.
constexpr size_t kBlockEventCapacity = 1024;
constexpr size_t kMinOutputEvents = 128;

const ErrorKind kNilProcessData{"process: nil process data"};
const ErrorKind kNotSetUp{"process: processing not set up"};
const ErrorKind kUnsupportedSampleSize{"process: host requested an unsupported sample size"};
const ErrorKind kNilSetup{"setup processing: nil process setup"};
const ErrorKind kNoProcessor{"component has no processor"};
const ErrorKind kNoRegistry{"processor has no parameter registry"};

int32_t totalChannels(const bus::Configuration* config, bus::Direction dir) {
  int32_t total = 0;
  if (config == nullptr) return 0;
  for (const bus::Info& info : config->AudioBuses()) {
    if (info.Direction == dir) total += info.ChannelCount;
  }
  return total;
}

std::vector<process::BusBuffers> busBufferViews(const bus::Configuration& config, bus::Direction dir) {
  std::vector<process::BusBuffers> views;
  for (const bus::Info& info : config.AudioBuses()) {
    if (info.Direction == dir) views.push_back(process::BusBuffers{{}, info});
  }
  return views;
}

// Appends to list[used..] the part [start, end) of every channel longer than
// start; returns the new used count.
size_t sliceChannels(std::span<const process::Channel> full, std::span<process::Channel> list, size_t used,
                     int32_t start, int32_t end) {
  for (process::Channel ch : full) {
    if (ch.size() <= static_cast<size_t>(start) || used >= list.size()) continue;
    size_t stop = std::min(ch.size(), static_cast<size_t>(end));
    list[used++] = ch.subspan(static_cast<size_t>(start), stop - static_cast<size_t>(start));
  }
  return used;
}

// Sample positions come from the host unchecked: wrap instead of overflowing.
int64_t wrappingAdd(int64_t position, int32_t offset) {
  return static_cast<int64_t>(static_cast<uint64_t>(position) + static_cast<uint64_t>(static_cast<int64_t>(offset)));
}

uint8_t velocityToMIDI(float v) {
  if (std::isnan(v)) return 0;
  double scaled = std::round(static_cast<double>(v) * 127.0);
  return static_cast<uint8_t>(std::clamp(scaled, 0.0, 127.0));
}

}  // namespace

componentImpl::componentImpl(std::unique_ptr<Processor> processor) : processor_(std::move(processor)) {
  Processor* p = processor_.get();
  hostCallObserver_ = dynamic_cast<HostCallObserver*>(p);
  terminating_ = dynamic_cast<TerminatingProcessor*>(p);
  processingState_ = dynamic_cast<ProcessingStateProcessor*>(p);
  outputEventCapacity_ = dynamic_cast<OutputEventCapacityProvider*>(p);
  latencyChange_ = dynamic_cast<LatencyChangeProcessor*>(p);
  automation_ = dynamic_cast<AutomationParameterProcessor*>(p);
  controllerChange_ = dynamic_cast<ControllerParameterProcessor*>(p);
  midiMapper_ = dynamic_cast<MIDIControllerMapper*>(p);
  publishContext(newContext(kInitialBlockSize, kInitialBlockSize));
}

componentImpl::~componentImpl() = default;

Status componentImpl::attachPrograms() {
  auto* provider = dynamic_cast<FactoryProgramProvider*>(processor_.get());
  if (provider == nullptr) return std::nullopt;
  auto programs = factoryPrograms::create(*provider, processor_->GetParameters());
  if (!programs) return programs.error();
  programs_ = std::move(*programs);
  return std::nullopt;
}

void componentImpl::observe(std::string_view method, int64_t a, int64_t b, int64_t c, double f) {
  if (hostCallObserver_ == nullptr) return;
  HostCall call;
  call.Method = method;
  call.Int[0] = a;
  call.Int[1] = b;
  call.Int[2] = c;
  call.Float = f;
  hostCallObserver_->ObserveHostCall(call);
}

std::shared_ptr<bus::Configuration> componentImpl::buses() {
  return busConfig_ ? busConfig_ : processor_->GetBuses();
}

std::unique_ptr<process::Context> componentImpl::newContext(int32_t blockSize, int32_t changeCapacity) const {
  auto ctx = std::make_unique<process::Context>();
  size_t samples = static_cast<size_t>(std::max(blockSize, 0));
  ctx->workBuffer.assign(samples, 0.0f);
  ctx->tempBuffer.assign(samples, 0.0f);
  ctx->sampleIn.reserve(kSampleScratch);
  ctx->sampleOut.reserve(kSampleScratch);
  ctx->params = processor_->GetParameters();
  ctx->paramChanges.resize(static_cast<size_t>(changeCapacity));
  ctx->eventBuffer.inputQueue.Reserve(kBlockEventCapacity);
  ctx->eventScratch.reserve(kEventScratch);
  ctx->dispatchScratch.reserve(kEventScratch);
  return ctx;
}

void componentImpl::publishContext(std::unique_ptr<process::Context> ctx) {
  process::Context* raw = ctx.get();
  retiredCtx_ = std::move(ownedCtx_);
  ownedCtx_ = std::move(ctx);
  processCtx_.store(raw, std::memory_order_release);
}

// ---- Lifecycle ----

Status componentImpl::Initialize() {
  observe("IComponent.initialize");
  if (Status err = processor_->Initialize(48000.0, maxBlockSize_)) return err;
  busConfig_ = processor_->GetBuses();
  return std::nullopt;
}

Status componentImpl::Terminate() {
  observe("IComponent.terminate");
  if (terminating_ == nullptr) return std::nullopt;
  std::lock_guard lock(mu_);
  if (terminated_) return std::nullopt;
  if (Status err = terminating_->Terminate()) return err;
  terminated_ = true;
  return std::nullopt;
}

std::array<uint8_t, 16> componentImpl::GetControllerClassID() {
  observe("IComponent.getControllerClassId");
  return {};
}

Status componentImpl::SetIOMode(int32_t mode) {
  observe("IComponent.setIoMode", mode);
  return std::nullopt;
}

Status componentImpl::SetActive(bool active) {
  observe("IComponent.setActive", active ? 1 : 0);
  {
    std::lock_guard lock(mu_);
    active_ = active;
    if (!active) {
      process::Context* ctx = currentContext();
      ctx->changeCount = 0;
      ctx->coalescedCount = 0;
      ctx->droppedCount = 0;
      ctx->eventBuffer.ClearAll();
    }
  }
  return processor_->SetActive(active);
}

Status componentImpl::CanProcessSampleSize(int32_t size) {
  observe("IAudioProcessor.canProcessSampleSize", size);
  if (size == VST3_kSample32) return std::nullopt;
  return Error(vst3::kNotImplemented);
}

uint32_t componentImpl::GetLatencySamples() {
  observe("IAudioProcessor.getLatencySamples");
  return static_cast<uint32_t>(processor_->GetLatencySamples());
}

uint32_t componentImpl::GetTailSamples() {
  observe("IAudioProcessor.getTailSamples");
  return static_cast<uint32_t>(processor_->GetTailSamples());
}

Status componentImpl::SetupProcessing(const ProcessSetup* setup) {
  std::lock_guard lock(mu_);
  if (setup == nullptr) return Error(kNilSetup);
  observe("IAudioProcessor.setupProcessing", setup->MaxSamplesPerBlock, setup->ProcessMode,
          setup->SymbolicSampleSize, setup->SampleRate);
  sampleRateBits_.exchange(std::bit_cast<uint64_t>(setup->SampleRate));
  if (setup->MaxSamplesPerBlock > 0) maxBlockSize_ = setup->MaxSamplesPerBlock;
  if (Status err = processor_->Initialize(setup->SampleRate, maxBlockSize_)) {
    return Error::Wrap("setup processing: initialize processor", *err);
  }
  if (!busConfig_) busConfig_ = processor_->GetBuses();

  auto ctx = newContext(maxBlockSize_, std::clamp(maxBlockSize_, kMinChangeCapacity, kMaxChangeCapacity));
  blockEvents_.clear();
  blockEvents_.reserve(kBlockEventCapacity);
  noteOutputBus_.reset();
  if (busConfig_) {
    attachBuses(*ctx);
    noteOutputBus_ = busConfig_->GetBusInfo(VST3_kEvent, VST3_kOutput, 0);
    if (noteOutputBus_) {
      size_t capacity = kMinOutputEvents;
      if (outputEventCapacity_ != nullptr) {
        int32_t wanted = outputEventCapacity_->OutputEventCapacity(maxBlockSize_);
        capacity = std::max(capacity, static_cast<size_t>(std::max(wanted, 0)));
      }
      ctx->eventBuffer.ReserveOutputEvents(capacity);
      outputEvents_.clear();
      outputEvents_.reserve(capacity);
    }
  }
  publishContext(std::move(ctx));
  return std::nullopt;
}

void componentImpl::attachBuses(process::Context& ctx) {
  const bus::Configuration& config = *busConfig_;
  size_t inChannels = static_cast<size_t>(totalChannels(&config, bus::Direction::Input));
  size_t outChannels = static_cast<size_t>(totalChannels(&config, bus::Direction::Output));
  ctx.inputStorage.resize(inChannels);
  ctx.outputStorage.resize(outChannels);
  ctx.inputBusStorage = busBufferViews(config, bus::Direction::Input);
  ctx.outputBusStorage = busBufferViews(config, bus::Direction::Output);
  ctx.multiBus = std::make_unique<process::MultiBusContext>();
  ctx.multiBus->context = &ctx;
  ctx.multiBus->InputBuses = ctx.inputBusStorage;
  ctx.multiBus->OutputBuses = ctx.outputBusStorage;
  ctx.multiBus->BusConfig = busConfig_;
  ctx.Buses = ctx.multiBus.get();
  chunkInput_.assign(inChannels, {});
  chunkOutput_.assign(outChannels, {});
  // Chunk bus entries keep their descriptions; only their channel runs change per chunk.
  chunkInputBuses_ = busBufferViews(config, bus::Direction::Input);
  chunkOutputBuses_ = busBufferViews(config, bus::Direction::Output);
}

Status componentImpl::SetProcessing(bool processing) {
  observe("IAudioProcessor.setProcessing", processing ? 1 : 0);
  if (processingState_ != nullptr) {
    if (Status err = processingState_->SetProcessing(processing)) return err;
  }
  // The deferral bit is set before processing is seen as on, and cleared
  // only after it is seen as off.
  if (processing && programs_) programs_->processingStarted();
  processing_.store(processing);
  if (!processing && programs_) programs_->processingStopped();
  return std::nullopt;
}

// ---- Buses ----

int32_t componentImpl::GetBusCount(int32_t mediaType, int32_t direction) {
  observe("IComponent.getBusCount", mediaType, direction);
  auto config = buses();
  return config ? config->GetBusCount(mediaType, direction) : 0;
}

Result<bus::Info> componentImpl::GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) {
  observe("IComponent.getBusInfo", mediaType, direction, index);
  auto config = buses();
  std::optional<bus::Info> info = config ? config->GetBusInfo(mediaType, direction, index) : std::nullopt;
  if (!info) return Fail(Error(vst3::kNotImplemented));
  return *info;
}

Status componentImpl::ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) {
  observe("IComponent.activateBus", mediaType, direction, index, state ? 1.0 : 0.0);
  if (!busConfig_) return Error(bus::kBusNotFound);
  return busConfig_->SetBusActive(mediaType, direction, index, state);
}

Result<uint64_t> componentImpl::GetBusArrangement(int32_t direction, int32_t index) {
  observe("IAudioProcessor.getBusArrangement", direction, index);
  auto config = buses();
  std::optional<bus::Info> info = config ? config->GetBusInfo(VST3_kAudio, direction, index) : std::nullopt;
  if (!info) return Fail(Error(bus::kBusNotFound));
  return bus::SpeakerArrangement(info->ChannelCount);
}

Status componentImpl::SetBusArrangements(std::span<const uint64_t> inputs, std::span<const uint64_t> outputs) {
  observe("IAudioProcessor.setBusArrangements", static_cast<int64_t>(inputs.size()),
          static_cast<int64_t>(outputs.size()));
  auto config = buses();
  auto matches = [&](bus::Direction dir, std::span<const uint64_t> proposed) {
    size_t i = 0;
    if (config) {
      for (const bus::Info& info : config->AudioBuses()) {
        if (info.Direction != dir) continue;
        if (i >= proposed.size() || proposed[i] != bus::SpeakerArrangement(info.ChannelCount)) return false;
        ++i;
      }
    }
    return i == proposed.size();
  };
  if (!matches(bus::Direction::Input, inputs) || !matches(bus::Direction::Output, outputs)) {
    return Error(vst3::kInvalidArgument);
  }
  return std::nullopt;
}

// ---- Process ----

Status componentImpl::Process(const Vst3ProcessData* data) {
  if (data == nullptr) return Error(kNilProcessData);
  if (!processing_.load()) return std::nullopt;
  process::Context* ctx = currentContext();
  if (ctx == nullptr) return Error(kNotSetUp);
  observe("IAudioProcessor.process", data->numSamples, data->numInputs, data->numOutputs);
  if (data->symbolicSampleSize != VST3_kSample32) return Error(kUnsupportedSampleSize);

  prepareProcessContext(*ctx);
  ctx->SetNumSamples(data->numSamples);
  updateTransport(*ctx, data->processContext);
  mapAudioBuffers(*ctx, *data);
  collectInputEvents(data->inputEvents);
  collectParameterChanges(*ctx, data->inputParameterChanges);
  if (programs_) {
    programs_->applyPending(std::span(ctx->paramChanges.data(), static_cast<size_t>(ctx->changeCount)));
  }

  if (ctx->changeCount > 0) {
    ctx->SortParameterChanges();
    processSampleAccurate(*ctx, data->outputEvents);
  } else {
    publishInputEvents(*ctx, 0, ctx->NumSamples());
    processor_->ProcessAudio(*ctx);
    sendOutputNotes(*ctx, data->outputEvents, 0);
  }
  return std::nullopt;
}

void componentImpl::prepareProcessContext(process::Context& ctx) {
  ctx.SampleRate = std::bit_cast<double>(sampleRateBits_.load());
  ctx.changeCount = 0;
  ctx.coalescedCount = 0;
  ctx.droppedCount = 0;
  ctx.eventBuffer.ClearAll();
  ctx.Input = {};
  ctx.Output = {};
  ctx.hasNumSamples = false;
  ctx.numSamples = 0;
  if (ctx.Buses != nullptr) {
    for (process::BusBuffers& b : ctx.Buses->InputBuses) b.Channels = {};
    for (process::BusBuffers& b : ctx.Buses->OutputBuses) b.Channels = {};
  }
}

void componentImpl::updateTransport(process::Context& ctx, const Vst3ProcessContext* host) {
  process::TransportInfo& t = ctx.Transport;
  t = process::TransportInfo{};
  if (host == nullptr) return;
  uint32_t state = host->state;
  t.IsPlaying = (state & VST3_kPlaying) != 0;
  t.IsRecording = (state & VST3_kRecording) != 0;
  t.IsCycling = (state & VST3_kCycleActive) != 0;
  t.HasTempo = (state & VST3_kTempoValid) != 0;
  t.HasTimeSignature = (state & VST3_kTimeSigValid) != 0;
  t.HasMusicalTime = (state & VST3_kProjectTimeMusicValid) != 0;
  t.HasBarPosition = (state & VST3_kBarPositionValid) != 0;
  t.HasCycle = (state & VST3_kCycleValid) != 0;
  t.HasContinuousTime = (state & VST3_kContTimeValid) != 0;
  if (t.HasTempo) t.Tempo = host->tempo;
  if (t.HasTimeSignature) {
    t.TimeSigNumerator = host->timeSigNumerator;
    t.TimeSigDenominator = host->timeSigDenominator;
  }
  if (t.HasMusicalTime) t.ProjectTimeMusic = host->projectTimeMusic;
  if (t.HasBarPosition) t.BarPositionMusic = host->barPositionMusic;
  if (t.HasCycle) {
    t.CycleStartMusic = host->cycleStartMusic;
    t.CycleEndMusic = host->cycleEndMusic;
  }
  t.ProjectTimeSamples = host->projectTimeSamples;
  if (t.HasContinuousTime) t.ContinuousTimeSamples = host->continousTimeSamples;
  if ((state & VST3_kClockValid) != 0) t.SamplesToNextClock = host->samplesToNextClock;
}

void componentImpl::mapAudioBuffers(process::Context& ctx, const Vst3ProcessData& data) {
  if (ctx.Buses == nullptr) return;
  int32_t n = ctx.NumSamples();
  if (data.numInputs > 0 && data.inputs != nullptr) {
    size_t used = appendAudioBuffers(ctx.inputStorage, 0, ctx.Buses->InputBuses, data.inputs, data.numInputs, n);
    ctx.Input = std::span(ctx.inputStorage).first(used);
  }
  if (data.numOutputs > 0 && data.outputs != nullptr) {
    size_t used =
        appendAudioBuffers(ctx.outputStorage, 0, ctx.Buses->OutputBuses, data.outputs, data.numOutputs, n);
    ctx.Output = std::span(ctx.outputStorage).first(used);
  }
}

size_t componentImpl::appendAudioBuffers(std::span<process::Channel> storage, size_t used,
                                         std::span<process::BusBuffers> buses, const Vst3AudioBusBuffers* host,
                                         int32_t hostCount, int32_t n) {
  size_t count = std::min(buses.size(), static_cast<size_t>(hostCount));
  for (size_t i = 0; i < count; ++i) {
    process::BusBuffers& b = buses[i];
    if (!b.BusInfo.Active()) continue;
    const Vst3AudioBusBuffers& hb = host[i];
    if (hb.numChannels != b.BusInfo.ChannelCount) continue;
    float** pointers = hb.channelBuffers32;
    if (pointers == nullptr) continue;
    size_t start = used;
    for (int32_t c = 0; c < hb.numChannels && used < storage.size(); ++c) {
      if (pointers[c] == nullptr) continue;
      storage[used++] = process::Channel(pointers[c], static_cast<size_t>(n));
    }
    if (used - start == static_cast<size_t>(b.BusInfo.ChannelCount)) {
      b.Channels = storage.subspan(start, used - start);
    } else {
      used = start;
    }
  }
  return used;
}

void componentImpl::collectInputEvents(Vst3IEventList* events) {
  blockEvents_.clear();
  if (events == nullptr) return;
  int32_t count = getEventCount(events);
  for (int32_t i = 0; i < count && blockEvents_.size() < blockEvents_.capacity(); ++i) {
    if (getEvent(events, i, &cEvent_) != VST3_kResultOk) continue;
    midi::Event e;
    if (cEvent_.type == VST3_kNoteOnEvent) {
      e.Type = midi::EventType::NoteOn;
      e.Channel = static_cast<uint8_t>(cEvent_.noteOn.channel);
      e.Data1 = static_cast<uint8_t>(cEvent_.noteOn.pitch);
      e.Data2 = velocityToMIDI(cEvent_.noteOn.velocity);
    } else if (cEvent_.type == VST3_kNoteOffEvent) {
      e.Type = midi::EventType::NoteOff;
      e.Channel = static_cast<uint8_t>(cEvent_.noteOff.channel);
      e.Data1 = static_cast<uint8_t>(cEvent_.noteOff.pitch);
      e.Data2 = velocityToMIDI(cEvent_.noteOff.velocity);
    } else {
      continue;
    }
    e.Offset = cEvent_.sampleOffset;
    blockEvents_.push_back(e);
  }
}

void componentImpl::collectParameterChanges(process::Context& ctx, Vst3IParameterChanges* changes) {
  if (changes == nullptr) return;
  int32_t queues = getParameterChangeCount(changes);
  int32_t capacity = static_cast<int32_t>(ctx.paramChanges.size());
  for (int32_t q = 0; q < queues; ++q) {
    Vst3IParamValueQueue* queue = getParameterData(changes, q);
    if (queue == nullptr) continue;
    uint32_t id = getParameterId(queue);
    int32_t points = getPointCount(queue);
    for (int32_t p = 0; p < points; ++p) {
      int32_t offset = 0;
      double value = 0;
      if (getPoint(queue, p, &offset, &value) != VST3_kResultOk) continue;
      if (ctx.changeCount < capacity) {
        ctx.paramChanges[static_cast<size_t>(ctx.changeCount++)] = {id, value, offset};
        continue;
      }
      bool folded = false;
      for (int32_t i = ctx.changeCount - 1; i >= 0; --i) {
        process::ParameterChange& existing = ctx.paramChanges[static_cast<size_t>(i)];
        if (existing.ParamID == id) {
          existing.Value = value;
          existing.SampleOffset = offset;
          folded = true;
          break;
        }
      }
      if (folded) {
        ++ctx.coalescedCount;
      } else {
        ++ctx.droppedCount;
      }
    }
  }
}

void componentImpl::processSampleAccurate(process::Context& ctx, Vst3IEventList* outputEvents) {
  int32_t n = ctx.NumSamples();
  std::span<process::Channel> fullInput = ctx.Input;
  std::span<process::Channel> fullOutput = ctx.Output;
  std::span<const process::ParameterChange> changes(ctx.paramChanges.data(), static_cast<size_t>(ctx.changeCount));
  int32_t last = 0;
  size_t i = 0;
  while (i < changes.size()) {
    size_t j = i + 1;
    while (j < changes.size() && changes[j].SampleOffset == changes[i].SampleOffset) ++j;
    int32_t o = std::min(changes[i].SampleOffset, n);
    if (last < o) {
      processChunk(ctx, last, o, outputEvents);
      last = o;
    }
    for (size_t k = i; k < j; ++k) {
      observe("IAudioProcessor.process.parameter", changes[k].ParamID, changes[k].SampleOffset, 0,
              changes[k].Value);
    }
    applyParameterChanges(ctx, changes.subspan(i, j - i));
    i = j;
  }
  if (last < n) processChunk(ctx, last, n, outputEvents);
  ctx.Input = fullInput;
  ctx.Output = fullOutput;
}

void componentImpl::applyParameterChanges(process::Context& ctx, std::span<const process::ParameterChange> group) {
  for (const process::ParameterChange& change : group) {
    if (programs_ && change.ParamID == programs_->parameterID()) {
      if (std::optional<int32_t> i = programs_->index(change.Value)) programs_->applyIndex(*i);
      continue;
    }
    if (!ctx.ApplyParameterChange(change)) continue;
    if (automation_ != nullptr && std::isfinite(change.Value)) {
      automation_->AutomationParameterChanged(change.ParamID, std::clamp(change.Value, 0.0, 1.0));
    }
  }
}

size_t componentImpl::sliceBusBuffers(std::span<process::BusBuffers> chunkBuses,
                                      std::span<process::BusBuffers> fullBuses, std::span<process::Channel> list,
                                      int32_t start, int32_t end) {
  size_t used = 0;
  for (size_t i = 0; i < fullBuses.size() && i < chunkBuses.size(); ++i) {
    size_t first = used;
    used = sliceChannels(fullBuses[i].Channels, list, used, start, end);
    chunkBuses[i].Channels = list.subspan(first, used - first);
  }
  return used;
}

void componentImpl::processChunk(process::Context& ctx, int32_t start, int32_t end, Vst3IEventList* outputEvents) {
  const bool hadNumSamples = ctx.hasNumSamples;
  const int32_t blockSamples = ctx.numSamples;
  const std::span<process::Channel> fullInput = ctx.Input;
  const std::span<process::Channel> fullOutput = ctx.Output;
  const process::TransportInfo transport = ctx.Transport;
  std::span<process::BusBuffers> fullInputBuses, fullOutputBuses;
  ctx.SetNumSamples(end - start);

  if (ctx.Buses != nullptr) {
    fullInputBuses = ctx.Buses->InputBuses;
    fullOutputBuses = ctx.Buses->OutputBuses;
    size_t in = sliceBusBuffers(chunkInputBuses_, fullInputBuses, chunkInput_, start, end);
    size_t out = sliceBusBuffers(chunkOutputBuses_, fullOutputBuses, chunkOutput_, start, end);
    ctx.Buses->InputBuses = chunkInputBuses_;
    ctx.Buses->OutputBuses = chunkOutputBuses_;
    ctx.Input = std::span(chunkInput_).first(in);
    ctx.Output = std::span(chunkOutput_).first(out);
  } else {
    ctx.Input = std::span(chunkInput_).first(sliceChannels(fullInput, chunkInput_, 0, start, end));
    ctx.Output = std::span(chunkOutput_).first(sliceChannels(fullOutput, chunkOutput_, 0, start, end));
  }

  publishInputEvents(ctx, start, end);
  process::TransportInfo& t = ctx.Transport;
  if (start > 0 && t.IsPlaying) {
    t.ProjectTimeSamples = wrappingAdd(t.ProjectTimeSamples, start);
    if (t.HasContinuousTime) t.ContinuousTimeSamples = wrappingAdd(t.ContinuousTimeSamples, start);
    double samplesPerBeat = t.GetSamplesPerBeat(ctx.SampleRate);
    if (t.HasMusicalTime && samplesPerBeat > 0) t.ProjectTimeMusic += start / samplesPerBeat;
  }

  // Restores the block's view on every way out, including a fault in the processor.
  struct restore {
    process::Context& ctx;
    const process::TransportInfo& transport;
    std::span<process::BusBuffers> in, out;
    std::span<process::Channel> fullInput, fullOutput;
    bool hadNumSamples;
    int32_t blockSamples;
    ~restore() {
      ctx.Transport = transport;
      if (ctx.Buses != nullptr) {
        ctx.Buses->InputBuses = in;
        ctx.Buses->OutputBuses = out;
      }
      ctx.Input = fullInput;
      ctx.Output = fullOutput;
      ctx.hasNumSamples = hadNumSamples;
      ctx.numSamples = blockSamples;
    }
  } guard{ctx, transport, fullInputBuses, fullOutputBuses, fullInput, fullOutput, hadNumSamples, blockSamples};

  processor_->ProcessAudio(ctx);
  sendOutputNotes(ctx, outputEvents, start);
}

void componentImpl::publishInputEvents(process::Context& ctx, int32_t start, int32_t end) {
  midi::EventQueue& queue = ctx.eventBuffer.inputQueue;
  queue.Clear();
  for (const midi::Event& e : blockEvents_) {
    if (e.Offset < start || e.Offset >= end) continue;
    midi::Event copy = e;
    copy.Offset -= start;
    queue.Add(copy);
  }
}

void componentImpl::sendOutputNotes(process::Context& ctx, Vst3IEventList* outputEvents, int32_t start) {
  midi::EventQueue& queue = ctx.eventBuffer.outputQueue;
  if (outputEvents == nullptr || !noteOutputBus_ || !noteOutputBus_->Active()) {
    queue.Clear();
    return;
  }
  outputEvents_.clear();
  queue.AppendAllEvents(outputEvents_);
  int32_t n = ctx.NumSamples();
  for (const midi::Event& e : outputEvents_) {
    bool isNote = e.Type == midi::EventType::NoteOn || e.Type == midi::EventType::NoteOff;
    if (!isNote || e.Offset < 0 || e.Offset >= n || e.Note() >= 128 || e.Velocity() >= 128 || e.Channel > 15) {
      continue;
    }
    addOutputNote(outputEvents, start + e.Offset, e.Channel, e.Data1, e.Data2,
                  e.Type == midi::EventType::NoteOn ? 1 : 0);
  }
  queue.Clear();
}

// ---- Controller side ----

Result<param::Registry*> componentImpl::parameterRegistry() const {
  if (!processor_) return Fail(Error(kNoProcessor));
  param::Registry* registry = processor_->GetParameters();
  if (registry == nullptr) return Fail(Error(kNoRegistry));
  return registry;
}

int32_t componentImpl::GetParameterCount() {
  observe("IEditController.getParameterCount");
  auto registry = parameterRegistry();
  return registry ? (*registry)->Count() : 0;
}

Result<const param::Parameter*> componentImpl::GetParameterInfo(int32_t index) {
  observe("IEditController.getParameterInfo", index);
  auto registry = parameterRegistry();
  if (!registry) return Fail(registry.error());
  const param::Parameter* p = (*registry)->GetByIndex(index);
  if (p == nullptr) return Fail(Error(vst3::kInvalidArgument));
  return p;
}

Result<std::string> componentImpl::GetParamStringByValue(uint32_t id, double value) {
  observe("IEditController.getParamStringByValue", id, 0, 0, value);
  auto registry = parameterRegistry();
  if (!registry) return Fail(registry.error());
  const param::Parameter* p = (*registry)->Get(id);
  if (p == nullptr) return Fail(Error(vst3::kInvalidArgument));
  return p->FormatValue(value);
}

Result<double> componentImpl::GetParamValueByString(uint32_t id, const std::string& text) {
  observe("IEditController.getParamValueByString", id);
  auto registry = parameterRegistry();
  if (!registry) return Fail(registry.error());
  const param::Parameter* p = (*registry)->Get(id);
  if (p == nullptr) return Fail(Error(vst3::kInvalidArgument));
  return p->ParseValue(text);
}

double componentImpl::NormalizedParamToPlain(uint32_t id, double value) {
  observe("IEditController.normalizedParamToPlain", id, 0, 0, value);
  auto registry = parameterRegistry();
  const param::Parameter* p = registry ? (*registry)->Get(id) : nullptr;
  return p ? p->Denormalize(value) : value;
}

double componentImpl::PlainParamToNormalized(uint32_t id, double plain) {
  observe("IEditController.plainParamToNormalized", id, 0, 0, plain);
  auto registry = parameterRegistry();
  const param::Parameter* p = registry ? (*registry)->Get(id) : nullptr;
  return p ? p->Normalize(plain) : plain;
}

double componentImpl::GetParamNormalized(uint32_t id) {
  auto registry = parameterRegistry();
  double value = registry ? (*registry)->GetNormalized(id).first : 0.0;
  observe("IEditController.getParamNormalized", id, 0, 0, value);
  return value;
}

Status componentImpl::SetParamNormalized(uint32_t id, double value) {
  observe("IEditController.setParamNormalized", id, 0, 0, value);
  if (programs_ && id == programs_->parameterID()) return programs_->selectFromController(value);
  auto registry = parameterRegistry();
  if (!registry) return registry.error();
  param::Parameter* p = (*registry)->Get(id);
  if (p == nullptr) return Error(vst3::kInvalidArgument);
  if (!std::isfinite(value)) return std::nullopt;
  double v = std::clamp(value, 0.0, 1.0);
  p->SetNormalized(v);
  if (controllerChange_ != nullptr) controllerChange_->ControllerParameterChanged(id, v);
  return std::nullopt;
}

void componentImpl::observeSetComponentHandler(bool present) {
  observe("IEditController.setComponentHandler", present ? 1 : 0);
}

// ---- MIDI-controller mapping ----

Result<uint32_t> componentImpl::MIDIControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller) {
  auto fail = [] { return Fail(Error(vst3::kInvalidArgument)); };
  if (midiMapper_ == nullptr) return fail();
  auto config = buses();
  if (!config) return fail();
  int32_t eventInputs = config->GetBusCount(VST3_kEvent, VST3_kInput);
  if (busIndex < 0 || busIndex >= eventInputs) return fail();
  if (static_cast<uint16_t>(channel) > 15 || static_cast<uint16_t>(controller) > 129) return fail();
  MIDIAssignment assignment = midiMapper_->MIDIControllerAssignment(busIndex, channel, controller);
  if (!assignment.found || assignment.id == VST3_kNoParamId) return fail();
  auto registry = parameterRegistry();
  if (!registry || (*registry)->Get(assignment.id) == nullptr) return fail();
  return assignment.id;
}

}  // namespace korvax::plugin
