#include "korvax/format/vst3/plugin/process_vst3.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "korvax/format/vst3/bridge/bridge.h"

namespace korvax::plugin {
namespace {

const ErrorKind kNilProcessData{"process: nil process data"};
const ErrorKind kUnsupportedSampleSize{"process: host requested an unsupported sample size"};

uint8_t velocityToMIDI(float v) {
  if (std::isnan(v)) return 0;
  double scaled = std::round(static_cast<double>(v) * 127.0);
  return static_cast<uint8_t>(std::clamp(scaled, 0.0, 127.0));
}

size_t audioBusCount(const bus::Configuration* config, bus::Direction direction) {
  if (config == nullptr) return 0;
  return static_cast<size_t>(std::count_if(config->AudioBuses().begin(), config->AudioBuses().end(),
                                           [direction](const bus::Info& b) { return b.Direction == direction; }));
}

// The bridge's point records are the change queue's own entries.
static_assert(sizeof(Vst3PointRecord) == sizeof(process::ParameterChange));
static_assert(offsetof(Vst3PointRecord, id) == offsetof(process::ParameterChange, ParamID));
static_assert(offsetof(Vst3PointRecord, value) == offsetof(process::ParameterChange, Value));
static_assert(offsetof(Vst3PointRecord, sampleOffset) == offsetof(process::ParameterChange, SampleOffset));

Vst3PointRecord* asPointRecords(process::ParameterChange* changes) {
  return reinterpret_cast<Vst3PointRecord*>(changes);
}

}  // namespace

vst3Process::vst3Process(componentImpl& component) : component_(component) {
  const std::shared_ptr<bus::Configuration> config = component.processor()->GetBuses();
  inputs_.resize(audioBusCount(config.get(), bus::Direction::Input));
  outputs_.resize(audioBusCount(config.get(), bus::Direction::Output));
}

Status vst3Process::Process(const Vst3ProcessData* data) {
  if (data == nullptr) return Error(kNilProcessData);
  Result<bool> begun = component_.BeginBlock(data->numSamples, data->numInputs, data->numOutputs);
  if (!begun) return begun.error();
  if (!*begun) return std::nullopt;
  if (data->symbolicSampleSize != VST3_kSample32) return Error(kUnsupportedSampleSize);

  process::TransportInfo& transport = component_.BlockTransport();
  readTransport(data->processContext, transport);
  collectInputEvents(data->inputEvents);
  collectParameterChanges(data->inputParameterChanges);
  outputEvents_ = data->outputEvents;
  ProcessBlock block;
  if (data->numInputs > 0 && data->inputs != nullptr) block.Inputs = readBuses(inputs_, data->inputs, data->numInputs);
  if (data->numOutputs > 0 && data->outputs != nullptr) {
    block.Outputs = readBuses(outputs_, data->outputs, data->numOutputs);
  }
  block.Transport = &transport;
  block.Notes = outputEvents_ != nullptr ? this : nullptr;
  component_.RunBlock(block);
  return std::nullopt;
}

std::span<const BusChannels> vst3Process::readBuses(std::vector<BusChannels>& scratch, const Vst3AudioBusBuffers* host,
                                                    int32_t hostCount) {
  const size_t count = std::min(scratch.size(), static_cast<size_t>(hostCount));
  for (size_t i = 0; i < count; ++i) scratch[i] = {host[i].channelBuffers32, host[i].numChannels};
  return std::span(scratch).first(count);
}

void vst3Process::readTransport(const Vst3ProcessContext* host, process::TransportInfo& t) {
  if (host == nullptr) {
    t = process::kStoppedTransport;
    return;
  }
  // Every field written once, a field the host marks invalid as zero: a
  // zero fill of the whole struct first becomes a slow string store.
  const uint32_t state = host->state;
  t.IsPlaying = (state & VST3_kPlaying) != 0;
  t.IsRecording = (state & VST3_kRecording) != 0;
  t.IsCycling = (state & VST3_kCycleActive) != 0;
  t.HasTempo = (state & VST3_kTempoValid) != 0;
  t.HasTimeSignature = (state & VST3_kTimeSigValid) != 0;
  t.HasMusicalTime = (state & VST3_kProjectTimeMusicValid) != 0;
  t.HasBarPosition = (state & VST3_kBarPositionValid) != 0;
  t.HasCycle = (state & VST3_kCycleValid) != 0;
  t.HasContinuousTime = (state & VST3_kContTimeValid) != 0;
  t.Tempo = t.HasTempo ? host->tempo : 0;
  t.TimeSigNumerator = t.HasTimeSignature ? host->timeSigNumerator : 0;
  t.TimeSigDenominator = t.HasTimeSignature ? host->timeSigDenominator : 0;
  t.ProjectTimeMusic = t.HasMusicalTime ? host->projectTimeMusic : 0;
  t.BarPositionMusic = t.HasBarPosition ? host->barPositionMusic : 0;
  t.CycleStartMusic = t.HasCycle ? host->cycleStartMusic : 0;
  t.CycleEndMusic = t.HasCycle ? host->cycleEndMusic : 0;
  t.ProjectTimeSamples = host->projectTimeSamples;
  t.ContinuousTimeSamples = t.HasContinuousTime ? host->continousTimeSamples : 0;
  t.SamplesToNextClock = (state & VST3_kClockValid) != 0 ? host->samplesToNextClock : 0;
}

void vst3Process::collectInputEvents(Vst3IEventList* events) {
  if (events == nullptr) return;
  int32_t count = getEventCount(events);
  for (int32_t i = 0; i < count; ++i) {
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
    component_.AddInputEvent(e);
  }
}

void vst3Process::collectParameterChanges(Vst3IParameterChanges* changes) {
  if (changes == nullptr) return;
  int32_t queues = getParameterChangeCount(changes);
  for (int32_t q = 0; q < queues; ++q) {
    Vst3IParamValueQueue* queue = getParameterData(changes, q);
    if (queue == nullptr) continue;
    const uint32_t id = getParameterId(queue);
    const int32_t points = getPointCount(queue);
    int32_t first = 0;
    // Straight into the change queue while it has room (the audio thread
    // allocates nothing and copies nothing twice).
    while (first < points) {
      const std::span<process::ParameterChange> free = component_.FreeParameterChanges();
      if (free.empty()) break;
      const int32_t count = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(points - first), free.size()));
      component_.AddedParameterChanges(getPoints(queue, id, first, count, asPointRecords(free.data())));
      first += count;
    }
    // A full queue: each further point goes through the capacity rule.
    for (; first < points; ++first) {
      process::ParameterChange change;
      if (getPoints(queue, id, first, 1, asPointRecords(&change)) == 1) {
        component_.AddParameterChange(change);
      }
    }
  }
}

void vst3Process::AddNote(int32_t offset, const midi::Event& note) {
  addOutputNote(outputEvents_, offset, note.Channel, note.Data1, note.Data2,
                note.Type == midi::EventType::NoteOn ? 1 : 0);
}

}  // namespace korvax::plugin
