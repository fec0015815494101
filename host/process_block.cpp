/*
 * Builds the bus and channel pointer tables that a process call reads. The constructor lays out
 * both directions from channel counts and points data_ at them; SetInput and SetOutput then fill
 * in the sample pointers, which stay owned by the caller.
 */
#include "host/process_block.h"

namespace host {

ProcessBlock::ProcessBlock(std::vector<int32_t> inputChannels, std::vector<int32_t> outputChannels) {
    layOut(inputChannels, inputPointers_, inputs_);
    layOut(outputChannels, outputPointers_, outputs_);
    data_.processMode = VST3_kRealtime;
    data_.symbolicSampleSize = VST3_kSample32;
    data_.numInputs = static_cast<int32_t>(inputs_.size());
    data_.numOutputs = static_cast<int32_t>(outputs_.size());
    // These point into the vectors' own storage, so the bus lists must not be resized afterwards.
    data_.inputs = inputs_.empty() ? nullptr : inputs_.data();
    data_.outputs = outputs_.empty() ? nullptr : outputs_.data();
    context_.sampleRate = 48000;
}

void ProcessBlock::layOut(const std::vector<int32_t>& channels, std::vector<std::vector<float*>>& pointers,
                          std::vector<Vst3AudioBusBuffers>& buses) {
    pointers.resize(channels.size());
    buses.resize(channels.size());
    for (size_t b = 0; b < channels.size(); ++b) {
        // Counts {2, 1} give two buses with two and one null channel pointers.
        pointers[b].assign(static_cast<size_t>(channels[b]), nullptr);
        buses[b] = Vst3AudioBusBuffers{};
        buses[b].numChannels = channels[b];
        buses[b].channelBuffers32 = pointers[b].empty() ? nullptr : pointers[b].data();
    }
}

void ProcessBlock::SetInput(int32_t bus, int32_t channel, float* samples) {
    // The bus already points at this table, so data_ needs no update. A bad index, negative
    // included, throws std::out_of_range.
    inputPointers_.at(static_cast<size_t>(bus)).at(static_cast<size_t>(channel)) = samples;
}

void ProcessBlock::SetOutput(int32_t bus, int32_t channel, float* samples) {
    outputPointers_.at(static_cast<size_t>(bus)).at(static_cast<size_t>(channel)) = samples;
}

}  // namespace host
