// componentImpl's lifecycle: construction, initialize and terminate,
// activation, processing setup and the context the audio thread reads.
#include <algorithm>
#include <bit>

#include "korvax/core/plugin/component.h"

namespace korvax::plugin {
namespace {

// The processor is initialised at this rate until the host's setup names its own.
constexpr double kInitialSampleRate = 48000.0;
constexpr int32_t kMinChangeCapacity = 128;
constexpr int32_t kMaxChangeCapacity = 16384;
constexpr size_t kSampleScratch = 32;
constexpr size_t kEventScratch = 64;
// Events of one block beyond these are dropped: the audio thread never grows a list.
constexpr size_t kBlockEventCapacity = 1024;
constexpr size_t kMinOutputEvents = 128;

const ErrorKind kNilSetup{"setup processing: nil process setup"};

}  // namespace

componentImpl::componentImpl(std::unique_ptr<Processor> processor) : processor_(std::move(processor)) {
  Processor* p = processor_.get();
  hostCallObserver_ = dynamic_cast<HostCallObserver*>(p);
  terminating_ = dynamic_cast<TerminatingProcessor*>(p);
  processingState_ = dynamic_cast<ProcessingStateProcessor*>(p);
  outputEventCapacity_ = dynamic_cast<OutputEventCapacityProvider*>(p);
  latencyChange_ = dynamic_cast<LatencyChangeProcessor*>(p);
  automation_ = dynamic_cast<AutomationParameterProcessor*>(p);
  if (automation_ != nullptr) {
    for (uint32_t id = 0; id < 64; ++id) {
      if (automation_->ReactsTo(id)) reactingLowIDs_ |= uint64_t{1} << id;
    }
  }
  audibility_ = dynamic_cast<ChangeAudibilityProcessor*>(p);
  controllerChange_ = dynamic_cast<ControllerParameterProcessor*>(p);
  midiMapper_ = dynamic_cast<MIDIControllerMapper*>(p);
  publishContext(newContext(kInitialBlockSize, kInitialBlockSize, nullptr));
}

componentImpl::~componentImpl() = default;

void componentImpl::record(std::string_view method, int64_t a, int64_t b, int64_t c, double f) {
  HostCall call;
  call.Method = method;
  call.Int[0] = a;
  call.Int[1] = b;
  call.Int[2] = c;
  call.Float = f;
  hostCallObserver_->ObserveHostCall(call);
}

std::unique_ptr<process::Context> componentImpl::newContext(int32_t blockSize, int32_t changeCapacity,
                                                           std::unique_ptr<process::Context> storage) const {
  auto ctx = std::make_unique<process::Context>();
  if (storage) {
    // Only the storage: every value read is set below as for a context never used.
    ctx->workBuffer.swap(storage->workBuffer);
    ctx->tempBuffer.swap(storage->tempBuffer);
    ctx->sampleIn.swap(storage->sampleIn);
    ctx->sampleOut.swap(storage->sampleOut);
    ctx->paramChanges.swap(storage->paramChanges);
    ctx->eventBuffer = std::move(storage->eventBuffer);
    ctx->eventScratch.swap(storage->eventScratch);
    ctx->dispatchScratch.swap(storage->dispatchScratch);
    ctx->inputStorage.swap(storage->inputStorage);
    ctx->outputStorage.swap(storage->outputStorage);
  }
  size_t samples = static_cast<size_t>(std::max(blockSize, 0));
  ctx->workBuffer.assign(samples, 0.0f);
  ctx->tempBuffer.assign(samples, 0.0f);
  ctx->sampleIn.clear();
  ctx->sampleOut.clear();
  ctx->sampleIn.reserve(kSampleScratch);
  ctx->sampleOut.reserve(kSampleScratch);
  ctx->params = processor_->GetParameters();
  // Only the first changeCount entries are ever read.
  ctx->paramChanges.resize(static_cast<size_t>(changeCapacity));
  ctx->eventBuffer.ClearAll();
  ctx->eventBuffer.inputQueue.Reserve(kBlockEventCapacity);
  ctx->eventScratch.clear();
  ctx->dispatchScratch.clear();
  ctx->eventScratch.reserve(kEventScratch);
  ctx->dispatchScratch.reserve(kEventScratch);
  ctx->inputStorage.clear();
  ctx->outputStorage.clear();
  return ctx;
}

bool componentImpl::contextFits(const process::Context& ctx, int32_t blockSize, int32_t changeCapacity,
                                size_t outputEvents) const {
  const process::MultiBusContext* buses = ctx.multiBus.get();
  return ctx.workBuffer.size() == static_cast<size_t>(std::max(blockSize, 0)) &&
         ctx.paramChanges.size() == static_cast<size_t>(changeCapacity) &&
         ctx.params == processor_->GetParameters() && (buses != nullptr ? buses->BusConfig : nullptr) == busConfig_ &&
         ctx.eventBuffer.outputQueue.Events().capacity() >= outputEvents;
}

void componentImpl::publishContext(std::unique_ptr<process::Context> ctx) {
  process::Context* raw = ctx.get();
  retiredCtx_ = std::move(ownedCtx_);
  ownedCtx_ = std::move(ctx);
  processCtx_.store(raw, std::memory_order_release);
}

Status componentImpl::Initialize() {
  observe("IComponent.initialize");
  if (Status err = processor_->Initialize(kInitialSampleRate, maxBlockSize_)) return err;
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

Status componentImpl::SetIOMode(int32_t mode) {
  observe("IComponent.setIoMode", mode);
  return std::nullopt;
}

Status componentImpl::SetActive(bool active) {
  observe("IComponent.setActive", active ? 1 : 0);
  if (!active) {
    std::lock_guard lock(mu_);
    process::Context* ctx = currentContext();
    ctx->changeCount = 0;
    ctx->coalescedCount = 0;
    ctx->droppedCount = 0;
    ctx->eventBuffer.ClearAll();
  }
  return processor_->SetActive(active);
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

  blockEvents_.clear();
  blockEvents_.reserve(kBlockEventCapacity);
  noteOutputBus_.reset();
  size_t outputEvents = 0;
  if (busConfig_) {
    noteOutputBus_ = busConfig_->GetBusInfo(static_cast<int32_t>(bus::MediaType::Event),
                                            static_cast<int32_t>(bus::Direction::Output), 0);
    if (noteOutputBus_) {
      outputEvents = kMinOutputEvents;
      if (outputEventCapacity_ != nullptr) {
        int32_t wanted = outputEventCapacity_->OutputEventCapacity(maxBlockSize_);
        outputEvents = std::max(outputEvents, static_cast<size_t>(std::max(wanted, 0)));
      }
      outputEvents_.clear();
      outputEvents_.reserve(outputEvents);
    }
  }
  const int32_t changeCapacity = std::clamp(maxBlockSize_, kMinChangeCapacity, kMaxChangeCapacity);
  // Many hosts set up again with the same values (at every transport start):
  // the context of that shape serves as it is. Nothing in it outlives a
  // block but the processor's scratch, which is the processor's.
  if (contextFits(*ownedCtx_, maxBlockSize_, changeCapacity, outputEvents)) return std::nullopt;
  // The retired context is no longer read (the next setup would otherwise
  // free it under a running call): a setup back to its shape publishes it
  // again, any other builds the new context in its storage.
  if (retiredCtx_ && contextFits(*retiredCtx_, maxBlockSize_, changeCapacity, outputEvents)) {
    publishContext(std::move(retiredCtx_));
    return std::nullopt;
  }
  auto ctx = newContext(maxBlockSize_, changeCapacity, std::move(retiredCtx_));
  if (busConfig_) {
    attachBuses(*ctx);
    if (noteOutputBus_) ctx->eventBuffer.ReserveOutputEvents(outputEvents);
  }
  publishContext(std::move(ctx));
  return std::nullopt;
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

}  // namespace korvax::plugin
