#include "tests/fixture.h"

#include "host/process_block.h"

#include <algorithm>
#include <bit>

namespace itest {

std::expected<std::unique_ptr<Instance>, std::string> Instance::Start(const Options& options) {
    auto plugin = host::Plugin::Load(VELMOR_BUNDLE);
    if (!plugin) return std::unexpected(plugin.error());
    host::Plugin& p = **plugin;
    host::Status s = p.Initialize();
    if (s) s = p.SetBusArrangements({VST3_kStereo}, {VST3_kStereo});
    if (s) s = p.ActivateBuses();
    if (s && !options.inputBusActive &&
        p.Component()->lpVtbl->activateBus(p.Component(), VST3_kAudio, VST3_kInput, 0, 0) != VST3_kResultOk)
        s = std::unexpected(std::string("deactivating the input bus failed"));
    if (s && !options.outputBusActive &&
        p.Component()->lpVtbl->activateBus(p.Component(), VST3_kAudio, VST3_kOutput, 0, 0) != VST3_kResultOk)
        s = std::unexpected(std::string("deactivating the output bus failed"));
    if (s) s = p.SetupProcessing(options.sampleRate, options.maxBlockSize);
    if (s) s = p.SetActive(true);
    if (s) s = p.SetProcessing(true);
    if (!s) return std::unexpected(s.error());
    return std::unique_ptr<Instance>(new Instance(std::move(*plugin)));
}

Vst3TResult Instance::SetParam(Vst3ParamID id, double normalized) {
    Vst3IEditController* c = plugin_->Controller();
    return c->lpVtbl->setParamNormalized(c, id, normalized);
}

double Instance::Param(Vst3ParamID id) const {
    Vst3IEditController* c = plugin_->Controller();
    return c->lpVtbl->getParamNormalized(c, id);
}

double Instance::ToPlain(Vst3ParamID id, double normalized) const {
    Vst3IEditController* c = plugin_->Controller();
    return c->lpVtbl->normalizedParamToPlain(c, id, normalized);
}

double Instance::ToNormalized(Vst3ParamID id, double plain) const {
    Vst3IEditController* c = plugin_->Controller();
    return c->lpVtbl->plainParamToNormalized(c, id, plain);
}

Vst3TResult Instance::ProcessStereo(const float* inL, const float* inR, float* outL, float* outR,
                                    int32_t numSamples, std::span<const host::ParameterPoint> changes) {
    host::ProcessBlock block({2}, {2});
    // The host's input pointers are not const; the plug-in only reads them.
    block.SetInput(0, 0, const_cast<float*>(inL));
    block.SetInput(0, 1, const_cast<float*>(inR));
    block.SetOutput(0, 0, outL);
    block.SetOutput(0, 1, outR);
    block.SetNumSamples(numSamples);
    changes_->Set(changes);
    block.SetInputParameterChanges(changes_->Interface());
    return plugin_->Process(block.Data());
}

std::expected<Stereo, std::string> Instance::Run(const Stereo& in, int32_t blockSize, std::span<const Point> points) {
    const size_t frames = in.left.size();
    Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    std::vector<host::ParameterPoint> changes;
    for (size_t start = 0; start < frames; start += static_cast<size_t>(blockSize)) {
        const size_t n = std::min(frames - start, static_cast<size_t>(blockSize));
        changes.clear();
        for (const Point& p : points) {
            if (p.sample >= static_cast<int64_t>(start) && p.sample < static_cast<int64_t>(start + n))
                changes.push_back({p.id, static_cast<int32_t>(p.sample - static_cast<int64_t>(start)), p.value});
        }
        const Vst3TResult r = ProcessStereo(in.left.data() + start, in.right.data() + start, out.left.data() + start,
                                            out.right.data() + start, static_cast<int32_t>(n), changes);
        if (r != VST3_kResultOk)
            return std::unexpected("process of the block at " + std::to_string(start) + " returned " +
                                   host::ResultName(r));
    }
    return out;
}

Stereo Noise(size_t frames, uint32_t seed) {
    Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    };
    for (size_t i = 0; i < frames; ++i) {
        s.left[i] = next();
        s.right[i] = next();
    }
    return s;
}

Stereo Impulse(size_t frames) {
    Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
    s.left[0] = 1;
    s.right[0] = 1;
    return s;
}

::testing::AssertionResult SameBits(std::span<const float> actual, std::span<const float> expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ: " << actual.size() << " vs " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        if (std::bit_cast<uint32_t>(actual[i]) != std::bit_cast<uint32_t>(expected[i]))
            return ::testing::AssertionFailure() << "first difference at sample " << i << ": " << actual[i]
                                                 << " vs expected " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameBits(const Stereo& actual, const Stereo& expected) {
    if (auto r = SameBits(actual.left, expected.left); !r) return r << " (left)";
    if (auto r = SameBits(actual.right, expected.right); !r) return r << " (right)";
    return ::testing::AssertionSuccess();
}

}  // namespace itest
