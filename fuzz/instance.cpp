#include "fuzz/instance.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/bundle.h"
#include "fuzz/plugin_log.h"
#include "host/process_block.h"
#include "host/streams.h"

namespace fuzz {

namespace {

// The setup every input starts from. A small maximum keeps the reset cheap;
// inputs make their own setups, and longer blocks are processed all the same.
constexpr double kSampleRate = 48000;
constexpr int32_t kMaxBlock = 128;
constexpr int32_t kRenderFrames = 128;

void require(const host::Status& status, const char* step) {
    if (!status) {
        std::fprintf(stderr, "fuzz: %s: %s\n", step, status.error().c_str());
        std::abort();
    }
}

std::vector<uint8_t> componentState(host::Plugin& plugin) {
    auto stream = host::MakeRef<host::MemoryStream>();
    if (plugin.Component()->lpVtbl->getState(plugin.Component(), stream->Interface()) != VST3_kResultOk) {
        Fail("IComponent::getState failed on an instance at rest");
    }
    return stream->Bytes();
}

std::vector<uint8_t> controllerState(host::Plugin& plugin) {
    auto stream = host::MakeRef<host::MemoryStream>();
    if (plugin.Controller()->lpVtbl->getState(plugin.Controller(), stream->Interface()) != VST3_kResultOk) {
        Fail("IEditController::getState failed on an instance at rest");
    }
    return stream->Bytes();
}

// An impulse and a ramp on the left, a square wave on the right: the
// cascade's memory, coefficients and section count all show in the output.
std::array<std::vector<float>, 2> testSignal() {
    std::array<std::vector<float>, 2> in{std::vector<float>(kRenderFrames), std::vector<float>(kRenderFrames)};
    in[0][0] = 1.0f;
    for (int32_t i = 1; i < kRenderFrames; ++i) in[0][static_cast<size_t>(i)] = static_cast<float>(i) / kRenderFrames;
    for (int32_t i = 0; i < kRenderFrames; ++i) in[1][static_cast<size_t>(i)] = (i / 8) % 2 == 0 ? 0.5f : -0.5f;
    return in;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

const char* Difference(const Observation& a, const Observation& b) {
    if (a.componentState != b.componentState) return "component state";
    if (a.controllerState != b.controllerState) return "controller state";
    if (a.parameters.size() != b.parameters.size() ||
        std::memcmp(a.parameters.data(), b.parameters.data(), a.parameters.size() * sizeof(double)) != 0) {
        return "parameter values";
    }
    if (a.latency != b.latency) return "latency";
    if (a.tail != b.tail) return "tail";
    if (a.renderResult != b.renderResult) return "result of the render's process call";
    if (!sameBits(a.render, b.render)) return "render";
    return nullptr;
}

Instance::Instance() : plugin_(StartVelmor()) {
    require(plugin_->ActivateBuses(), "activate buses");
    require(plugin_->SetupProcessing(kSampleRate, kMaxBlock), "setup processing");
    defaultState_ = componentState(*plugin_);
}

host::Status Instance::SetupProcessing(double sampleRate, int32_t maxSamplesPerBlock, int32_t processMode) {
    // A refused setup may have changed something all the same.
    setUpAgain_ = true;
    return plugin_->SetupProcessing(sampleRate, maxSamplesPerBlock, processMode);
}

void Instance::Reset() {
    require(plugin_->SetProcessing(false), "reset: processing off");
    require(plugin_->SetActive(false), "reset: deactivate");
    if (setUpAgain_) {
        require(plugin_->SetupProcessing(kSampleRate, kMaxBlock), "reset: setup processing");
        setUpAgain_ = false;
    }
    auto stream = host::MakeRef<host::MemoryStream>(defaultState_);
    if (plugin_->Component()->lpVtbl->setState(plugin_->Component(), stream->Interface()) != VST3_kResultOk) {
        Fail("reset: the default state was rejected");
    }
}

Observation Instance::Observe() {
    host::Plugin& p = *plugin_;
    Observation seen;
    seen.componentState = componentState(p);
    seen.controllerState = controllerState(p);
    for (const Vst3ParameterInfo& info : p.Parameters()) {
        seen.parameters.push_back(p.Controller()->lpVtbl->getParamNormalized(p.Controller(), info.id));
    }
    seen.latency = p.Processor()->lpVtbl->getLatencySamples(p.Processor());
    seen.tail = p.Processor()->lpVtbl->getTailSamples(p.Processor());

    std::array<std::vector<float>, 2> in = testSignal();
    std::array<std::vector<float>, 2> out{std::vector<float>(kRenderFrames), std::vector<float>(kRenderFrames)};
    host::ProcessBlock block({2}, {2});
    for (int32_t c = 0; c < 2; ++c) {
        block.SetInput(0, c, in[static_cast<size_t>(c)].data());
        block.SetOutput(0, c, out[static_cast<size_t>(c)].data());
    }
    block.SetNumSamples(kRenderFrames);
    require(p.SetActive(true), "observe: activate");
    require(p.SetProcessing(true), "observe: processing on");
    seen.renderResult = p.Process(block.Data());
    require(p.SetProcessing(false), "observe: processing off");
    require(p.SetActive(false), "observe: deactivate");
    seen.render = std::move(out[0]);
    seen.render.insert(seen.render.end(), out[1].begin(), out[1].end());
    return seen;
}

}  // namespace fuzz
