// The contract a plug-in author fulfils, and the optional capabilities the
// framework looks for once, when it wraps the processor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korvax/base/error.h"
#include "korvax/core/bus/bus.h"
#include "korvax/core/param/param.h"
#include "korvax/core/plugin/info.h"
#include "korvax/core/process/context.h"
#include "korvax/core/state/state.h"

namespace korvax::plugin {

class Processor {
 public:
  virtual ~Processor() = default;
  virtual std::shared_ptr<bus::Configuration> GetBuses() = 0;
  virtual int32_t GetLatencySamples() = 0;
  virtual param::Registry* GetParameters() = 0;
  virtual int32_t GetTailSamples() = 0;
  virtual Status Initialize(double sampleRate, int32_t maxBlockSize) = 0;
  virtual void ProcessAudio(process::Context& ctx) = 0;
  virtual Status SetActive(bool active) = 0;
};

// One plug-in class of the factory.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::unique_ptr<Processor> CreateProcessor() = 0;
  virtual Info GetInfo() = 0;
};

// Method names are static texts, so tracing allocates nothing on the audio path.
struct HostCall {
  std::string_view Method;
  int64_t Int[3] = {0, 0, 0};
  double Float = 0;
};

class HostCallObserver {
 public:
  virtual ~HostCallObserver() = default;
  virtual void ObserveHostCall(const HostCall& call) = 0;
};

class TerminatingProcessor {
 public:
  virtual ~TerminatingProcessor() = default;
  virtual Status Terminate() = 0;
};

class ProcessingStateProcessor {
 public:
  virtual ~ProcessingStateProcessor() = default;
  virtual Status SetProcessing(bool processing) = 0;
};

class OutputEventCapacityProvider {
 public:
  virtual ~OutputEventCapacityProvider() = default;
  virtual int32_t OutputEventCapacity(int32_t maxBlockSize) = 0;
};

class LatencyChangeProcessor {
 public:
  virtual ~LatencyChangeProcessor() = default;
  virtual void SetLatencyChangeNotifier(std::function<void()> notify) = 0;
};

class AutomationParameterProcessor {
 public:
  virtual ~AutomationParameterProcessor() = default;
  // Called on the audio thread after the value has been stored.
  virtual void AutomationParameterChanged(uint32_t id, double normalized) = 0;
  // Whether AutomationParameterChanged does anything for this parameter;
  // where it does not, the framework may leave the call out. Fixed for the
  // processor's life: the framework may ask once, when it takes the processor.
  virtual bool ReactsTo(uint32_t /*id*/) { return true; }
};

// Whether a group of changes at one offset could change what the processor
// puts out. Where it could not, the group is applied without cutting the
// block there, so the processor must sound the same either way. Asked on the
// audio thread before the group is applied, with every earlier change of the
// block already stored.
class ChangeAudibilityProcessor {
 public:
  virtual ~ChangeAudibilityProcessor() = default;
  virtual bool ChangesSound(std::span<const process::ParameterChange> group) = 0;
  // The values (as the parameter stores them, clamped to 0..1) that one
  // parameter can take, as the only change at an offset, without changing
  // the sound, with every value as stored now: exactly [Low, High], so a
  // value outside changes it. The range must stay right while that
  // parameter alone moves within it; the framework asks again after any
  // other change. An empty range (the default) leaves the answer to
  // ChangesSound.
  struct QuietRange {
    double Low = 1;
    double High = 0;
    bool Known() const { return Low <= High; }
  };
  virtual QuietRange QuietValues(uint32_t /*id*/) { return {}; }
  // Told once per block with changes, before any is applied, of all the
  // block's changes in the order they apply, so work they will need can be
  // done ahead and together. It must not change what the processor puts out.
  // A block whose changes all lie in one quiet range (QuietValues) needs no
  // work and is not told.
  // True promises that the next ProcessAudio, over the whole block with all
  // of them applied, puts out exactly what chunks cut at them would (the
  // processor then follows the changes to their offsets itself): the
  // framework applies them and makes that one call. False (the default)
  // keeps the cuts.
  virtual bool PlanChanges(std::span<const process::ParameterChange> /*changes*/) { return false; }
};

class ControllerParameterProcessor {
 public:
  virtual ~ControllerParameterProcessor() = default;
  // Called on the controller thread after a write has changed the stored
  // value; a write of the value already held reports nothing.
  virtual void ControllerParameterChanged(uint32_t id, double normalized) = 0;
};

// The ID no parameter has: an assignment to it is no assignment.
inline constexpr uint32_t kNoParameter = 0xFFFFFFFF;

struct MIDIAssignment {
  uint32_t id = 0;
  bool found = false;
};

class MIDIControllerMapper {
 public:
  virtual ~MIDIControllerMapper() = default;
  virtual MIDIAssignment MIDIControllerAssignment(int32_t busIndex, int16_t channel,
                                                  int16_t controller) = 0;
};

struct FactoryProgramList {
  int32_t ID = 0;
  std::string Name;
  uint32_t ParameterID = 0;
  std::vector<std::string> Names;
  int32_t DefaultIndex = 0;
};

class FactoryProgramProvider {
 public:
  virtual ~FactoryProgramProvider() = default;
  virtual FactoryProgramList FactoryPrograms() = 0;
  virtual void ApplyFactoryProgram(int32_t index) = 0;
};

// Custom data carried in the component state after the parameter values.
class StatefulProcessor {
 public:
  virtual ~StatefulProcessor() = default;
  virtual Status LoadCustomState(state::Reader& reader) = 0;
  virtual Status SaveCustomState(state::Writer& writer) = 0;
};

// An edit-controller state of the processor's own; without it the controller
// state is the component state.
class EditorStateProvider {
 public:
  virtual ~EditorStateProvider() = default;
  virtual Status LoadEditorState(state::Reader& reader) = 0;
  virtual Status SaveEditorState(state::Writer& writer) = 0;
};

}  // namespace korvax::plugin
