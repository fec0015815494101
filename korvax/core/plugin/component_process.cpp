// componentImpl's block: the host's audio mapped onto the context, then run
// whole or in chunks that end where parameter changes land.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "korvax/core/plugin/component.h"

namespace korvax::plugin {
namespace {

const ErrorKind kNotSetUp{"process: processing not set up"};

// MIDI's channels 0..15; controllers 0..127, then aftertouch (128) and pitch bend (129).
constexpr int16_t kLastMIDIChannel = 15;
constexpr int16_t kLastController = 129;

// Maps one direction's host buses onto the context's channel list and sets
// every bus's run: a bus takes part when it is active, the host gives it
// exactly its channel count, none of them null, and they all fit the list;
// otherwise its run is empty. Every bus is set, whatever the last block
// left. Returns how many channels of the list are used.
size_t mapBuses(std::span<process::Channel> storage, std::span<process::BusBuffers> buses,
                std::span<const BusChannels> host, size_t n) {
  size_t used = 0;
  for (size_t i = 0; i < buses.size(); ++i) {
    process::BusBuffers& b = buses[i];
    b.Channels = {};
    if (i >= host.size() || !b.BusInfo.Active()) continue;
    const BusChannels& hb = host[i];
    const size_t count = static_cast<size_t>(b.BusInfo.ChannelCount);
    if (hb.Count != b.BusInfo.ChannelCount || hb.Channels == nullptr || count > storage.size() - used) continue;
    size_t c = 0;
    while (c < count && hb.Channels[c] != nullptr) {
      storage[used + c] = process::Channel(hb.Channels[c], n);
      ++c;
    }
    if (c < count) continue;  // a null channel: the bus takes no part
    b.Channels = storage.subspan(used, count);
    used += count;
  }
  return used;
}

// Sample positions come from the host unchecked: wrap instead of overflowing.
int64_t wrappingAdd(int64_t position, int32_t offset) {
  return static_cast<int64_t>(static_cast<uint64_t>(position) + static_cast<uint64_t>(static_cast<int64_t>(offset)));
}

}  // namespace

Result<bool> componentImpl::BeginBlock(int32_t numSamples, int32_t numInputs, int32_t numOutputs) {
  blockCtx_ = nullptr;
  if (!processing_.load()) return false;
  process::Context* ctx = currentContext();
  if (ctx == nullptr) return Fail(Error(kNotSetUp));
  observe("IAudioProcessor.process", numSamples, numInputs, numOutputs);
  prepareProcessContext(*ctx);
  ctx->SetNumSamples(numSamples);
  blockEvents_.clear();
  blockCtx_ = ctx;
  return true;
}

void componentImpl::foldParameterChange(process::Context& ctx, const process::ParameterChange& change) {
  for (int32_t i = ctx.changeCount - 1; i >= 0; --i) {
    process::ParameterChange& existing = ctx.paramChanges[static_cast<size_t>(i)];
    if (existing.ParamID == change.ParamID) {
      existing.Value = change.Value;
      existing.SampleOffset = change.SampleOffset;
      ++ctx.coalescedCount;
      return;
    }
  }
  ++ctx.droppedCount;
}

bool componentImpl::AddControllerChange(int16_t channel, int16_t controller, uint8_t value, int32_t offset) {
  if (midiMapper_ == nullptr || channel < 0 || channel > kLastMIDIChannel || controller < 0 ||
      controller > kLastController) {
    return false;
  }
  const MIDIAssignment assignment = midiMapper_->MIDIControllerAssignment(0, channel, controller);
  // Find, not Get: the registry's lock is no place for the audio thread.
  if (!assignment.found || assignment.id == kNoParameter || blockCtx_->params == nullptr ||
      blockCtx_->params->Find(assignment.id) == nullptr) {
    return false;
  }
  AddParameterChange({assignment.id, static_cast<double>(value) / 127.0, offset});
  return true;
}

void componentImpl::AddInputEvent(const midi::Event& event) {
  if (blockEvents_.size() < blockEvents_.capacity()) blockEvents_.push_back(event);
}

void componentImpl::RunBlock(const ProcessBlock& block) {
  process::Context& ctx = *blockCtx_;
  blockCtx_ = nullptr;
  if (block.Transport == nullptr) {
    ctx.Transport = process::kStoppedTransport;
  } else if (block.Transport != &ctx.Transport) {
    ctx.Transport = *block.Transport;
  }
  mapAudioBuffers(ctx, block);
  if (programs_) {
    programs_->applyPending(std::span(ctx.paramChanges.data(), static_cast<size_t>(ctx.changeCount)));
  }

  if (ctx.changeCount > 0) {
    if (runQuietBlock(ctx, block.Notes)) return;
    ctx.SortParameterChanges();
    const std::span<const process::ParameterChange> changes(ctx.paramChanges.data(),
                                                            static_cast<size_t>(ctx.changeCount));
    if (audibility_ != nullptr && audibility_->PlanChanges(changes)) {
      processFollowingChanges(ctx, changes, block.Notes);
    } else {
      processSampleAccurate(ctx, block.Notes);
    }
  } else {
    processWhole(ctx, block.Notes);
  }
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
}

void componentImpl::mapAudioBuffers(process::Context& ctx, const ProcessBlock& block) {
  if (ctx.Buses == nullptr) return;
  const size_t n = static_cast<size_t>(ctx.NumSamples());
  ctx.Input = std::span(ctx.inputStorage).first(mapBuses(ctx.inputStorage, ctx.Buses->InputBuses, block.Inputs, n));
  ctx.Output =
      std::span(ctx.outputStorage).first(mapBuses(ctx.outputStorage, ctx.Buses->OutputBuses, block.Outputs, n));
}

bool componentImpl::askQuietRange(const process::Context& ctx, uint32_t id) {
  if (audibility_ == nullptr) return false;
  // A program change sets other values: never a quiet run.
  if (programs_ && id == programs_->parameterID()) return false;
  param::Parameter* p = ctx.params != nullptr ? ctx.params->Find(id) : nullptr;
  if (p == nullptr) return false;
  const ChangeAudibilityProcessor::QuietRange range = audibility_->QuietValues(id);
  if (!range.Known()) return false;
  // Bounds on the host's value itself, so the run's check needs no clamp: an
  // end at or past 0 or 1 takes in all the clamp folds onto it, and a range
  // no clamped value reaches takes in nothing (NaN fails every compare).
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double low = range.Low > 1 ? kNaN : range.Low <= 0 ? -kInf : range.Low;
  const double high = range.High < 0 ? kNaN : range.High >= 1 ? kInf : range.High;
  quiet_ = {id, p, low, high};
  return true;
}

size_t componentImpl::quietRunEnd(std::span<const process::ParameterChange> changes, size_t i) const {
  // Copied, so the loop keeps them in registers.
  const quietRun run = quiet_;
  const auto quiet = [&run](const process::ParameterChange& change) {
    return change.ParamID == run.id && change.Value >= run.low && change.Value <= run.high;
  };
  if (i >= changes.size()) return i;
  // Alone at its offset and before the next change, so the next change
  // starts the next group (sorted, "before" is "not at"); the last change
  // always is.
  const process::ParameterChange* change = &changes[i];
  const process::ParameterChange* const last = &changes.back();
  while (change != last && quiet(*change) && change[1].SampleOffset > change->SampleOffset) ++change;
  if (change == last && quiet(*change)) ++change;
  return static_cast<size_t>(change - changes.data());
}

void componentImpl::applyQuietRun(std::span<const process::ParameterChange> run) {
  const uint32_t id = quiet_.id;
  param::Parameter* const parameter = quiet_.parameter;
  const bool notify = automation_ != nullptr && reactsTo(id);
  if (!notify && hostCallObserver_ == nullptr) {
    // Nothing runs between the run's stores, so only the last can be seen.
    parameter->StoreNormalized(std::clamp(run.back().Value, 0.0, 1.0));
    return;
  }
  for (const process::ParameterChange& change : run) {
    const double value = std::clamp(change.Value, 0.0, 1.0);
    observe("IAudioProcessor.process.parameter", change.ParamID, change.SampleOffset, 0, change.Value);
    parameter->StoreNormalized(value);
    if (notify) automation_->AutomationParameterChanged(id, value);
  }
}

bool componentImpl::runQuietBlock(process::Context& ctx, NoteOutput* notes) {
  const std::span<const process::ParameterChange> changes(ctx.paramChanges.data(),
                                                          static_cast<size_t>(ctx.changeCount));
  quiet_ = {};  // values may have moved since the last block
  // One run has one parameter: a last change of another needs no range
  // (a host sends one parameter's points together, so this is where
  // several parameters show).
  if (changes.back().ParamID != changes[0].ParamID || !askQuietRange(ctx, changes[0].ParamID) ||
      quietRunEnd(changes, 0) != changes.size()) {
    return false;
  }
  applyQuietRun(changes);
  processWhole(ctx, notes);
  return true;
}

bool componentImpl::changesSound(std::span<const process::ParameterChange> group) {
  if (audibility_ == nullptr) return true;
  // A known range answers for a value outside it too.
  if (group.size() == 1 && group[0].ParamID == quiet_.id && std::isfinite(group[0].Value)) return true;
  return audibility_->ChangesSound(group);
}

void componentImpl::processSampleAccurate(process::Context& ctx, NoteOutput* notes) {
  int32_t n = ctx.NumSamples();
  const blockView block = saveBlockView(ctx);
  // Restores the block's view on every way out, including a fault in the processor.
  struct restore {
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
  // Laid out at the first cut: a block whose changes cut nothing runs as the
  // host gave it.
  bool laidOut = false;
  const auto chunk = [&](int32_t start, int32_t end) {
    if (!laidOut) layOutChunkBuses(block), laidOut = true;
    processChunk(ctx, block, start, end, notes);
  };

  std::span<const process::ParameterChange> changes(ctx.paramChanges.data(), static_cast<size_t>(ctx.changeCount));
  int32_t last = 0;
  for (size_t i = 0; i < changes.size();) {
    if (changes[i].ParamID == quiet_.id || askQuietRange(ctx, changes[i].ParamID)) {
      if (const size_t end = quietRunEnd(changes, i); end > i) {
        applyQuietRun(changes.subspan(i, end - i));
        i = end;
        continue;
      }
    }
    const process::ParameterChange& first = changes[i];
    size_t j = i + 1;
    while (j < changes.size() && changes[j].SampleOffset == first.SampleOffset) ++j;
    const std::span<const process::ParameterChange> group = changes.subspan(i, j - i);
    i = j;
    const int32_t o = std::min(first.SampleOffset, n);
    if (last < o && changesSound(group)) {
      chunk(last, o);
      last = o;
    }
    for (const process::ParameterChange& change : group) {
      observe("IAudioProcessor.process.parameter", change.ParamID, change.SampleOffset, 0, change.Value);
    }
    applyParameterChanges(ctx, group);
    quiet_ = {};  // any other change may move every range
  }
  if (last >= n) return;
  if (last > 0) {
    chunk(last, n);
    return;
  }
  processWhole(ctx, notes);
}

void componentImpl::processWhole(process::Context& ctx, NoteOutput* notes) {
  publishInputEvents(ctx, 0, ctx.NumSamples());
  processor_->ProcessAudio(ctx);
  sendOutputNotes(ctx, notes, 0);
}

void componentImpl::processFollowingChanges(process::Context& ctx, std::span<const process::ParameterChange> changes,
                                            NoteOutput* notes) {
  // Traced in the order the cut block traces them.
  if (hostCallObserver_ != nullptr) {
    for (const process::ParameterChange& change : changes) {
      record("IAudioProcessor.process.parameter", change.ParamID, change.SampleOffset, 0, change.Value);
    }
  }
  applyParameterChanges(ctx, changes);
  processWhole(ctx, notes);
}

void componentImpl::applyParameterChanges(process::Context& ctx, std::span<const process::ParameterChange> group) {
  if (group.size() > 1 && storeLastValues(ctx, group)) return;
  for (const process::ParameterChange& change : group) {
    if (programs_ && change.ParamID == programs_->parameterID()) {
      if (std::optional<int32_t> i = programs_->index(change.Value)) programs_->applyIndex(*i);
      continue;
    }
    if (!ctx.ApplyParameterChange(change)) continue;
    if (automation_ != nullptr && std::isfinite(change.Value) && reactsTo(change.ParamID)) {
      automation_->AutomationParameterChanged(change.ParamID, std::clamp(change.Value, 0.0, 1.0));
    }
  }
}

bool componentImpl::storeLastValues(process::Context& ctx, std::span<const process::ParameterChange> group) {
  // Only values are stored when every ID is below 64 and none is the
  // program parameter or one the processor reacts to: nothing then runs
  // between the stores, so only each parameter's last value can be seen.
  uint64_t ids = 0;
  uint32_t high = 0;
  for (const process::ParameterChange& change : group) {
    ids |= uint64_t{1} << (change.ParamID & 63);
    high |= change.ParamID & ~uint32_t{63};
  }
  uint64_t watched = reactingLowIDs_;
  if (programs_ && programs_->parameterID() < 64) watched |= uint64_t{1} << programs_->parameterID();
  if (high != 0 || (ids & watched) != 0 || ctx.params == nullptr) return false;
  // From the last change back, each parameter's first finite value.
  uint64_t stored = 0;
  for (size_t i = group.size(); i-- > 0;) {
    const process::ParameterChange& change = group[i];
    const uint64_t bit = uint64_t{1} << change.ParamID;
    if ((stored & bit) != 0 || !std::isfinite(change.Value)) continue;
    param::Parameter* const p = ctx.params->Find(change.ParamID);
    if (p == nullptr) continue;
    p->StoreNormalized(param::ClampUnit(change.Value));
    stored |= bit;
  }
  return true;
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
      const size_t first = run.empty() ? 0 : static_cast<size_t>(run.data() - full.data());
      chunkBuses[i].Channels = list.subspan(first, run.size());
    }
  };
  layOut(chunkInputBuses_, block.inputBuses, block.input, chunkInput_);
  layOut(chunkOutputBuses_, block.outputBuses, block.output, chunkOutput_);
}

void componentImpl::processChunk(process::Context& ctx, const blockView& block, int32_t start, int32_t end,
                                 NoteOutput* notes) {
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
  t = block.transport;
  if (start > 0 && t.IsPlaying) {
    t.ProjectTimeSamples = wrappingAdd(t.ProjectTimeSamples, start);
    if (t.HasContinuousTime) t.ContinuousTimeSamples = wrappingAdd(t.ContinuousTimeSamples, start);
    double samplesPerBeat = t.GetSamplesPerBeat(ctx.SampleRate);
    if (t.HasMusicalTime && samplesPerBeat > 0) t.ProjectTimeMusic += start / samplesPerBeat;
  }

  processor_->ProcessAudio(ctx);
  sendOutputNotes(ctx, notes, start);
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

void componentImpl::sendOutputNotes(process::Context& ctx, NoteOutput* notes, int32_t start) {
  midi::EventQueue& queue = ctx.eventBuffer.outputQueue;
  if (notes == nullptr || !noteOutputBus_ || !noteOutputBus_->Active()) {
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
    notes->AddNote(start + e.Offset, e);
  }
  queue.Clear();
}

}  // namespace korvax::plugin
