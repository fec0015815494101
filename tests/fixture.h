// A Velmor instance driven the way a DAW drives it, for the integration
// tests: loaded from the built bundle, initialised, given stereo
// arrangements, set up, activated and switched to processing.
#pragma once

#include "host/parameter_changes.h"
#include "host/plugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace itest {

inline constexpr Vst3ParamID kFrequency = 0;
inline constexpr Vst3ParamID kOrder = 1;
inline constexpr Vst3ParamID kBandwidth = 2;
inline constexpr Vst3ParamID kCC70 = 3;
inline constexpr Vst3ParamID kCC71 = 4;
inline constexpr Vst3ParamID kCC72 = 5;

struct Stereo {
    std::vector<float> left, right;
};

// A parameter change at an absolute sample position of a signal.
struct Point {
    Vst3ParamID id;
    int64_t sample;
    double value;
};

struct Options {
    double sampleRate = 48000;
    int32_t maxBlockSize = 1024;
    // Buses the host switches off before activating the component.
    bool inputBusActive = true;
    bool outputBusActive = true;
};

class Instance {
public:
    static std::expected<std::unique_ptr<Instance>, std::string> Start(const Options& options = {});

    host::Plugin& Plugin() { return *plugin_; }
    // The edit controller's calls, as the host's UI thread makes them.
    Vst3TResult SetParam(Vst3ParamID id, double normalized);
    double Param(Vst3ParamID id) const;
    double ToPlain(Vst3ParamID id, double normalized) const;
    double ToNormalized(Vst3ParamID id, double plain) const;

    // One process call on separate stereo buffers; `changes` carry offsets
    // relative to the block.
    Vst3TResult ProcessStereo(const float* inL, const float* inR, float* outL, float* outR, int32_t numSamples,
                              std::span<const host::ParameterPoint> changes = {});
    // Runs `in` through in blocks of `blockSize` samples (the last may be
    // shorter); each point becomes a change in the block that holds its sample.
    std::expected<Stereo, std::string> Run(const Stereo& in, int32_t blockSize, std::span<const Point> points = {});

private:
    explicit Instance(std::unique_ptr<host::Plugin> plugin) : plugin_(std::move(plugin)) {}

    std::unique_ptr<host::Plugin> plugin_;
    host::Ref<host::ParameterChanges> changes_ = host::MakeRef<host::ParameterChanges>();
};

// Deterministic white noise in [-0.5, 0.5) on both channels (different per channel).
Stereo Noise(size_t frames, uint32_t seed);
// A unit impulse at sample 0 on both channels.
Stereo Impulse(size_t frames);

// Equal bit patterns, sample for sample; names the first difference.
::testing::AssertionResult SameBits(std::span<const float> actual, std::span<const float> expected);
::testing::AssertionResult SameBits(const Stereo& actual, const Stereo& expected);

}  // namespace itest
