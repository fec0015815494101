// One Velmor instance for a whole fuzzing process. Making an instance costs
// more than most inputs, so every input runs on the same one, and between
// inputs it is brought back, through the plug-in's own interface, to the
// state it started in. A check proves that the way back is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/reuse_check.h"
#include "host/plugin.h"

namespace fuzz {

// What a host can see of an instance at rest: both states, every parameter
// value, latency and tail, and a short render of a fixed signal.
struct Observation {
    std::vector<uint8_t> componentState;
    std::vector<uint8_t> controllerState;
    std::vector<double> parameters;
    uint32_t latency = 0;
    uint32_t tail = 0;
    Vst3TResult renderResult = VST3_kResultOk;
    std::vector<float> render;
};

// The first part of what two observations disagree on, or nullptr.
const char* Difference(const Observation& a, const Observation& b);

// A loaded, initialised instance with its buses activated and one
// processing setup made, inactive.
class Instance {
public:
    Instance();

    host::Plugin& Plugin() { return *plugin_; }
    // Scripts make their processing setups here, not on Plugin(), so that
    // Reset knows to make the starting one again.
    host::Status SetupProcessing(double sampleRate, int32_t maxSamplesPerBlock, int32_t processMode);
    // Processing off, inactive, the starting processing setup again (when
    // another was made) and the default state loaded: what the instance was
    // before any input.
    void Reset();
    // The component state of a fresh instance, which Reset loads.
    const std::vector<uint8_t>& DefaultState() const { return defaultState_; }
    // Renders, so the instance is left inactive with used filters; the next
    // activation clears them.
    Observation Observe();

private:
    std::unique_ptr<host::Plugin> plugin_;
    std::vector<uint8_t> defaultState_;
    bool setUpAgain_ = false;
};

// Runs every input of the process on one Instance, resetting it after each
// and proving the reset every 32nd input.
using ReusedInstance = Reused<Instance, 32>;

}  // namespace fuzz
