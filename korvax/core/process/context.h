// What a processor sees per block or chunk. Channel data are views into the
// host's memory; everything else is sized at setup so processing allocates
// nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "korvax/core/bus/bus.h"
#include "korvax/core/param/param.h"
#include "korvax/core/midi/event.h"

namespace korvax::process {

using Channel = std::span<float>;

struct ParameterChange {
  uint32_t ParamID = 0;
  double Value = 0;
  int32_t SampleOffset = 0;
};

struct TransportInfo {
  bool IsPlaying = false;
  bool IsRecording = false;
  bool IsCycling = false;
  double Tempo = 0;
  int32_t TimeSigNumerator = 0;
  int32_t TimeSigDenominator = 0;
  double ProjectTimeMusic = 0;
  double BarPositionMusic = 0;
  double CycleStartMusic = 0;
  double CycleEndMusic = 0;
  int64_t ProjectTimeSamples = 0;
  int64_t ContinuousTimeSamples = 0;
  int32_t SamplesToNextClock = 0;
  bool HasTempo = false;
  bool HasTimeSignature = false;
  bool HasMusicalTime = false;
  bool HasBarPosition = false;
  bool HasCycle = false;
  bool HasContinuousTime = false;

  double GetSamplesPerBeat(double sampleRate) const {
    return HasTempo && Tempo > 0 ? 60 / Tempo * sampleRate : 0;
  }
};

// A block without a transport: stopped, at zero. Copied from here, as a zero
// fill of the struct in place becomes a slow string store.
inline constexpr TransportInfo kStoppedTransport{};

struct BusBuffers {
  std::span<Channel> Channels;  // a run of the context's channel list; empty when the bus takes no part
  bus::Info BusInfo;
};

struct Context;

struct MultiBusContext {
  Context* context = nullptr;
  std::span<BusBuffers> InputBuses;
  std::span<BusBuffers> OutputBuses;
  std::shared_ptr<bus::Configuration> BusConfig;
};

struct Context {
  // Fixed-capacity channel lists: `Input`/`Output` are the used prefix.
  std::span<Channel> Input;
  std::span<Channel> Output;
  double SampleRate = 0;
  MultiBusContext* Buses = nullptr;

  // Inline, as every block and chunk asks.
  int32_t NumSamples() const {
    if (hasNumSamples) return numSamples;
    if (!Input.empty() && !Input[0].empty()) return int32_t(Input[0].size());
    if (!Output.empty()) return int32_t(Output[0].size());
    return 0;
  }
  // Inline, as every chunk of a cut block sets it.
  void SetNumSamples(int32_t n) {
    numSamples = n > 0 ? n : 0;
    hasNumSamples = true;
  }

  // Scratch for processors: zeroed when a setup makes the context. What a
  // block leaves in it stays: a setup to a maximum block size in use before
  // may hand back a context with its earlier contents.
  std::vector<float> workBuffer, tempBuffer, sampleIn, sampleOut;

  param::Registry* params = nullptr;
  std::vector<ParameterChange> paramChanges;  // preallocated queue; size() is its capacity
  int32_t changeCount = 0;
  int32_t coalescedCount = 0;
  int32_t droppedCount = 0;
  TransportInfo Transport;
  midi::EventBuffer eventBuffer;
  std::vector<midi::Event> eventScratch, dispatchScratch;

  // Stable sort of the used changes by sample offset; allocation-free.
  // Inline up to the order check: hosts send offsets in order.
  void SortParameterChanges() {
    const size_t count = std::min(static_cast<size_t>(std::max(changeCount, int32_t{0})), paramChanges.size());
    const ParameterChange* const first = paramChanges.data();
    int32_t previous = count > 0 ? first[0].SampleOffset : 0;
    for (size_t i = 1; i < count; ++i) {
      if (first[i].SampleOffset < previous) return sortOutOfOrder(count);
      previous = first[i].SampleOffset;
    }
  }
  // Stores the value in the parameter with that ID; unknown IDs are ignored.
  // Returns whether the ID names a parameter. Inline: it runs for every
  // change point.
  bool ApplyParameterChange(const ParameterChange& change) {
    param::Parameter* p = params != nullptr ? params->Find(change.ParamID) : nullptr;
    if (p == nullptr) return false;
    p->SetNormalized(change.Value);
    return true;
  }

  // The sort proper, for the first `count` changes.
  void sortOutOfOrder(size_t count);

  // Backing storage for the channel lists and per-bus views.
  std::vector<Channel> inputStorage, outputStorage;
  std::vector<BusBuffers> inputBusStorage, outputBusStorage;
  std::unique_ptr<MultiBusContext> multiBus;

  int32_t numSamples = 0;
  bool hasNumSamples = false;
};

}  // namespace korvax::process
