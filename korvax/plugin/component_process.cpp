// componentImpl's process call: the host's block mapped onto the context,
// then run whole or in chunks that end where parameter changes land.
#include <algorithm>
#include <bit>
#include <cmath>

#include "korvax/bridge/bridge.h"
#include "korvax/plugin/component.h"

namespace korvax::plugin {
namespace {

// Turns one host process call into one or more runs of the processor over the host's own 32-bit
// channel memory. Process resets the context, fills it with transport, channels, note events and
// parameter changes, then either runs the block once or hands it to processSampleAccurate. That
// path saves the block's view, points the context at one slice at a time and puts the view back at
// the end. Events wait in blockEvents_ with block offsets and are rebased for each run, while
// output notes travel the other way.
const ErrorKind kNilProcessData{"process: nil process data"};
const ErrorKind kNotSetUp{"process: processing not set up"};
const ErrorKind kUnsupportedSampleSize{"process: host requested an unsupported sample size"};

// Sample positions come from the host unchecked: wrap instead of overflowing.
int64_t wrappingAdd(int64_t position, int32_t offset) {
  // Unsigned arithmetic wraps by definition where signed overflow is undefined. The offset is
  // widened as signed first, so a negative one is sign-extended and still subtracts.
  return static_cast<int64_t>(static_cast<uint64_t>(position) + static_cast<uint64_t>(static_cast<int64_t>(offset)));
}

// Maps 0..1 onto 0..127, rounding halves away from zero: 0.5 gives 63.5 and so 64. NaN needs its
// own exit because clamp would let it through and converting it to an integer is undefined.
// Clamping before the cast keeps values such as 1.5 at 127.
uint8_t velocityToMIDI(float v) {
  if (std::isnan(v)) return 0;
  double scaled = std::round(static_cast<double>(v) * 127.0);
  return static_cast<uint8_t>(std::clamp(scaled, 0.0, 127.0));
}

}  // namespace

Status componentImpl::Process(const Vst3ProcessData* data) {
  if (data == nullptr) return Error(kNilProcessData);
  // While processing is off the call succeeds without touching the context or the host's buffers.
  if (!processing_.load()) return std::nullopt;
  process::Context* ctx = currentContext();
  if (ctx == nullptr) return Error(kNotSetUp);
  observe("IAudioProcessor.process", data->numSamples, data->numInputs, data->numOutputs);
  // Checked before any buffer is mapped, because appendAudioBuffers reads the channel pointers as
  // 32-bit floats.
  if (data->symbolicSampleSize != VST3_kSample32) return Error(kUnsupportedSampleSize);

  // The reset has to come first: it zeroes the sample count that SetNumSamples then stores, and
  // mapAudioBuffers reads that count to size the channels.
  prepareProcessContext(*ctx);
  ctx->SetNumSamples(data->numSamples);
  updateTransport(*ctx, data->processContext);
  mapAudioBuffers(*ctx, *data);
  collectInputEvents(data->inputEvents);
  collectParameterChanges(*ctx, data->inputParameterChanges);
  // Runs on blocks without changes too, and sees the list in the order it was collected, since
  // sorting comes later.
  if (programs_) {
    programs_->applyPending(std::span(ctx->paramChanges.data(), static_cast<size_t>(ctx->changeCount)));
  }

  if (ctx->changeCount > 0) {
    // processSampleAccurate groups neighbours with equal offsets and only moves forward, so it
    // depends on this order.
    ctx->SortParameterChanges();
    processSampleAccurate(*ctx, data->outputEvents);
  } else {
    publishInputEvents(*ctx, 0, ctx->NumSamples());
    processor_->ProcessAudio(*ctx);
    sendOutputNotes(*ctx, data->outputEvents, 0);
  }
  return std::nullopt;
}

// Drops what the previous block left behind. Bus channels are emptied here because mapAudioBuffers
// skips buses it can't match, and those would otherwise keep pointers into an earlier block's host
// memory. The sample rate is held as the bit pattern of a double.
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
  // Starting from defaults means a field whose valid flag is clear shows its default, not the last
  // block's value.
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
  // Copied without a flag test, unlike the optional fields around it.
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

// Maps host buses onto plugin buses by index, packing accepted channels one after another in
// storage, and returns how many slots are filled. A bus is taken whole or not at all, so a skipped
// one leaves no gap. hostCount must not be negative, as it is cast to size_t; the callers only
// pass counts above zero.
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
      // The run is contiguous within storage, which layOutChunkBuses relies on to recover its
      // position by pointer subtraction.
      b.Channels = storage.subspan(start, used - start);
    } else {
      // Gives back the slots of an incomplete bus. With a stereo bus whose second pointer is null,
      // used goes from 0 to 1 and returns to 0, and the next bus starts there.
      used = start;
    }
  }
  return used;
}

void componentImpl::collectInputEvents(Vst3IEventList* events) {
  blockEvents_.clear();
  if (events == nullptr) return;
  int32_t count = getEventCount(events);
  // Stopping at capacity keeps push_back from reallocating during processing; events beyond it are
  // not read. Skipped events take up no room.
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

// Flattens the host's per-parameter queues into one list, queue by queue, so offsets are not in
// order across parameters. Once the list is full, a further point overwrites the latest entry of
// the same parameter, or is counted as dropped if there is none.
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
      // Searching backwards finds the parameter's most recent entry. With room for two and points
      // at 0 and 10 stored, a third at 20 replaces the one at 10, so the final value survives and
      // an intermediate one is lost.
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

// Walks the sorted changes in groups of equal offset, rendering up to each group before applying
// it. With n = 512 and changes at 0, 100, 100 and 600, the first is applied at once, [0, 100) is
// rendered, both changes at 100 are applied, [100, 512) is rendered, and the last is applied after
// the audio.
void componentImpl::processSampleAccurate(process::Context& ctx, Vst3IEventList* outputEvents) {
  int32_t n = ctx.NumSamples();
  const blockView block = saveBlockView(ctx);
  // Restores the block's view on every way out, including a fault in the processor.
  struct restore {
    // Holds references, so the saved view must be declared before the guard and outlive it.
    process::Context& ctx;
    const blockView& block;
    ~restore() {
      ctx.Transport = block.transport;
      if (ctx.Buses != nullptr) {
        ctx.Buses->InputBuses = block.inputBuses;
        ctx.Buses->OutputBuses = block.outputBuses;
      }
      ctx.Input = block.input;
      ctx.Output = block.output;
      ctx.hasNumSamples = block.hadNumSamples;
      ctx.numSamples = block.numSamples;
    }
  } guard{ctx, block};
  layOutChunkBuses(block);

  std::span<const process::ParameterChange> changes(ctx.paramChanges.data(), static_cast<size_t>(ctx.changeCount));
  int32_t last = 0;
  size_t i = 0;
  while (i < changes.size()) {
    size_t j = i + 1;
    while (j < changes.size() && changes[j].SampleOffset == changes[i].SampleOffset) ++j;
    // Offsets past the end are pulled back to n. A negative offset never exceeds last, so its
    // group is applied without rendering first.
    int32_t o = std::min(changes[i].SampleOffset, n);
    const std::span<const process::ParameterChange> group = changes.subspan(i, j - i);
    // A group that audibility_ reports as not changing the sound causes no cut: last stays put,
    // and its values are applied ahead of the samples from last to o, which join a later chunk.
    if (last < o && (audibility_ == nullptr || audibility_->ChangesSound(group))) {
      processChunk(ctx, block, last, o, outputEvents);
      last = o;
    }
    for (size_t k = i; k < j; ++k) {
      observe("IAudioProcessor.process.parameter", changes[k].ParamID, changes[k].SampleOffset, 0,
              changes[k].Value);
    }
    applyParameterChanges(ctx, group);
    i = j;
  }
  if (last < n) processChunk(ctx, block, last, n, outputEvents);
}

void componentImpl::applyParameterChanges(process::Context& ctx, std::span<const process::ParameterChange> group) {
  for (const process::ParameterChange& change : group) {
    // A program selection goes to programs_ alone; a value that yields no index is ignored.
    if (programs_ && change.ParamID == programs_->parameterID()) {
      if (std::optional<int32_t> i = programs_->index(change.Value)) programs_->applyIndex(*i);
      continue;
    }
    if (!ctx.ApplyParameterChange(change)) continue;
    // Only changes the context accepted are reported, and non-finite values are held back since
    // clamp does not remove NaN. A value of 1.3 is reported as 1.0.
    if (automation_ != nullptr && std::isfinite(change.Value)) {
      automation_->AutomationParameterChanged(change.ParamID, std::clamp(change.Value, 0.0, 1.0));
    }
  }
}

componentImpl::blockView componentImpl::saveBlockView(const process::Context& ctx) {
  blockView b{ctx.Input, ctx.Output, {}, {}, ctx.Transport, ctx.hasNumSamples, ctx.numSamples};
  if (ctx.Buses != nullptr) {
    b.inputBuses = ctx.Buses->InputBuses;
    b.outputBuses = ctx.Buses->OutputBuses;
  }
  return b;
}

// Every channel the block maps spans the whole block, so each chunk keeps the
// block's channels and buses: only where each channel starts and how long it
// is change. The chunk buses' channel runs sit at the block's offsets.
void componentImpl::layOutChunkBuses(const blockView& block) {
  const auto layOut = [](std::span<process::BusBuffers> chunkBuses, std::span<const process::BusBuffers> fullBuses,
                         std::span<process::Channel> full, std::span<process::Channel> list) {
    for (size_t i = 0; i < fullBuses.size() && i < chunkBuses.size(); ++i) {
      const std::span<process::Channel> run = fullBuses[i].Channels;
      // For a stereo bus followed by a mono one, the mono run starts at index 2 in both lists. An
      // empty run may have no pointer into full, so subtraction is avoided.
      const size_t first = run.empty() ? 0 : static_cast<size_t>(run.data() - full.data());
      chunkBuses[i].Channels = list.subspan(first, run.size());
    }
  };
  layOut(chunkInputBuses_, block.inputBuses, block.input, chunkInput_);
  layOut(chunkOutputBuses_, block.outputBuses, block.output, chunkOutput_);
}

// Renders samples [start, end) of the block. The slices overwrite the elements of chunkInput_ and
// chunkOutput_ in place, so the bus runs laid out once per block follow along. For [100, 512),
// each channel begins 100 samples in and is 412 long.
void componentImpl::processChunk(process::Context& ctx, const blockView& block, int32_t start, int32_t end,
                                 Vst3IEventList* outputEvents) {
  const auto slice = [start, end](std::span<const process::Channel> full, std::span<process::Channel> list) {
    const size_t count = std::min(full.size(), list.size());
    for (size_t c = 0; c < count; ++c) {
      list[c] = process::Channel(full[c].data() + start, static_cast<size_t>(end - start));
    }
    return list.first(count);
  };
  ctx.Input = slice(block.input, chunkInput_);
  ctx.Output = slice(block.output, chunkOutput_);
  if (ctx.Buses != nullptr) {
    ctx.Buses->InputBuses = chunkInputBuses_;
    ctx.Buses->OutputBuses = chunkOutputBuses_;
  }
  ctx.SetNumSamples(end - start);

  publishInputEvents(ctx, start, end);
  process::TransportInfo& t = ctx.Transport;
  // Each chunk advances from the block's transport, not the previous chunk's, so changes made to
  // it during a run don't carry over and offsets don't add up twice.
  t = block.transport;
  if (start > 0 && t.IsPlaying) {
    t.ProjectTimeSamples = wrappingAdd(t.ProjectTimeSamples, start);
    if (t.HasContinuousTime) t.ContinuousTimeSamples = wrappingAdd(t.ContinuousTimeSamples, start);
    double samplesPerBeat = t.GetSamplesPerBeat(ctx.SampleRate);
    // With 24000 samples per beat, a chunk starting at 12000 moves the position by 0.5. The check
    // above zero prevents dividing by zero.
    if (t.HasMusicalTime && samplesPerBeat > 0) t.ProjectTimeMusic += start / samplesPerBeat;
  }

  processor_->ProcessAudio(ctx);
  sendOutputNotes(ctx, outputEvents, start);
}

void componentImpl::publishInputEvents(process::Context& ctx, int32_t start, int32_t end) {
  midi::EventQueue& queue = ctx.eventBuffer.inputQueue;
  queue.Clear();
  for (const midi::Event& e : blockEvents_) {
    // The half-open range puts an event on a chunk boundary in the later chunk only. Events
    // outside the block match no range and are never delivered.
    if (e.Offset < start || e.Offset >= end) continue;
    midi::Event copy = e;
    copy.Offset -= start;
    queue.Add(copy);
  }
}

// Passes on the notes of the run just finished, while the context still holds that run's length.
// Offsets are relative to the run, so a note at 20 in a chunk starting at 100 goes out at 120.
// Other event types and out-of-range values are skipped.
void componentImpl::sendOutputNotes(process::Context& ctx, Vst3IEventList* outputEvents, int32_t start) {
  midi::EventQueue& queue = ctx.eventBuffer.outputQueue;
  if (outputEvents == nullptr || !noteOutputBus_ || !noteOutputBus_->Active()) {
    // Emptied even with nowhere to send, or these notes would still be queued on the next run.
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

}  // namespace korvax::plugin
