// Fills a ProcessData for one block: any number of input and output buses of
// given channel counts, channel pointers the caller owns (aliasing and null
// pointers allowed, so a test can build in-place processing, an output that
// shares another channel's input, or a missing channel), optional parameter
// changes, events and process context. Everything stays adjustable through
// the returned structures before the call.
#pragma once

#include "vst3/vst3_c_api.h"

#include <vector>

namespace host {

class ProcessBlock {
public:
    ProcessBlock(std::vector<int32_t> inputChannels, std::vector<int32_t> outputChannels);
    ProcessBlock(const ProcessBlock&) = delete;
    ProcessBlock& operator=(const ProcessBlock&) = delete;

    void SetInput(int32_t bus, int32_t channel, float* samples);
    void SetOutput(int32_t bus, int32_t channel, float* samples);
    void SetNumSamples(int32_t numSamples) { data_.numSamples = numSamples; }
    void SetProcessMode(int32_t mode) { data_.processMode = mode; }
    void SetInputParameterChanges(Vst3IParameterChanges* changes) { data_.inputParameterChanges = changes; }
    void SetOutputParameterChanges(Vst3IParameterChanges* changes) { data_.outputParameterChanges = changes; }
    void SetInputEvents(Vst3IEventList* events) { data_.inputEvents = events; }
    void SetOutputEvents(Vst3IEventList* events) { data_.outputEvents = events; }
    // With a context, processContext points at Context(); without, it is null.
    void SetContextEnabled(bool enabled) { data_.processContext = enabled ? &context_ : nullptr; }

    Vst3ProcessContext& Context() { return context_; }
    Vst3AudioBusBuffers& InputBus(int32_t bus) { return inputs_[static_cast<size_t>(bus)]; }
    Vst3AudioBusBuffers& OutputBus(int32_t bus) { return outputs_[static_cast<size_t>(bus)]; }
    Vst3ProcessData& Data() { return data_; }

private:
    static void layOut(const std::vector<int32_t>& channels, std::vector<std::vector<float*>>& pointers,
                       std::vector<Vst3AudioBusBuffers>& buses);

    std::vector<std::vector<float*>> inputPointers_;
    std::vector<std::vector<float*>> outputPointers_;
    std::vector<Vst3AudioBusBuffers> inputs_;
    std::vector<Vst3AudioBusBuffers> outputs_;
    Vst3ProcessContext context_{};
    Vst3ProcessData data_{};
};

}  // namespace host
