// The VST3 process call in the core's terms: the host's process data read
// into one block of the component (buses, transport, parameter queues,
// note events) and the notes it puts out written to the host's list.
#pragma once

#include <vector>

#include "korvax/base/error.h"
#include "korvax/core/plugin/component.h"
#include "vst3/vst3_c_api.h"

namespace korvax::plugin {

class vst3Process final : public NoteOutput {
 public:
  // Sized once for the processor's buses: the audio thread allocates nothing.
  explicit vst3Process(componentImpl& component);

  Status Process(const Vst3ProcessData* data);

  void AddNote(int32_t offset, const midi::Event& note) override;

 private:
  void collectInputEvents(Vst3IEventList* events);
  void collectParameterChanges(Vst3IParameterChanges* changes);
  static void readTransport(const Vst3ProcessContext* host, process::TransportInfo& t);
  static std::span<const BusChannels> readBuses(std::vector<BusChannels>& scratch, const Vst3AudioBusBuffers* host,
                                                int32_t hostCount);

  componentImpl& component_;
  std::vector<BusChannels> inputs_, outputs_;
  Vst3IEventList* outputEvents_ = nullptr;
  Vst3Event cEvent_{};
};

}  // namespace korvax::plugin
