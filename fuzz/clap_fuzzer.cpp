// The CLAP edition's event stream and state, as hosts send them, right and
// wrong. One instance lives for the whole run, activated and processing;
// between inputs it is put back through its own interface (the state it
// started with, loaded, and reset), as a host reuses an instance, and
// fuzz/reuse_check.h proves every so often that nothing is left over.
//
// Input: one mode byte. Even: a state load, with the stream's behaviour in
// the next two bytes and the state bytes after them. Odd: a script of blocks,
// each a block size, an event count and that many events of any type, time,
// size and value, processed or flushed.
//
// Checked promises: a load that fails leaves the saved state as it was; a
// load that succeeds saves what loads again to the same bytes; process never
// fails while processing and puts out only finite samples; after the reset
// the instance's state, parameter values, latency, tail and a render of a
// fixed signal are a fresh instance's.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/fail.h"
#include "fuzz/input.h"
#include "fuzz/plugin_log.h"
#include "fuzz/reuse_check.h"
#include "host/clap_plugin.h"

namespace {

constexpr uint32_t kMaxFrames = 2048;
constexpr int kMaxBlocks = 16;
constexpr uint32_t kMaxEvents = 32;

constexpr uint32_t kRenderFrames = 128;
// A check costs about a sixth of an average input (fuzz/README.md).
constexpr std::size_t kCheckEvery = 8;

// What a host can see of the instance at rest.
struct observation {
    std::vector<uint8_t> state;
    std::vector<double> parameters;  // by index; NaN where get_value fails
    uint32_t latency = 0;
    uint32_t tail = 0;
    ClapProcessStatus renderStatus = CLAP_PROCESS_CONTINUE;
    std::vector<float> render;  // left, then right
};

const char* Difference(const observation& a, const observation& b) {
    if (a.state != b.state) return "state";
    if (a.parameters.size() != b.parameters.size() ||
        std::memcmp(a.parameters.data(), b.parameters.data(), a.parameters.size() * sizeof(double)) != 0) {
        return "parameter values";
    }
    if (a.latency != b.latency) return "latency";
    if (a.tail != b.tail) return "tail";
    if (a.renderStatus != b.renderStatus) return "render's process status";
    if (a.render.size() != b.render.size() ||
        std::memcmp(a.render.data(), b.render.data(), a.render.size() * sizeof(float)) != 0) {
        return "render";
    }
    return nullptr;
}

// An activated, processing instance and the state it started with.
class clapSubject {
public:
    clapSubject() {
        fuzz::WatchPluginLog();
        auto clap = host::ClapInstance::Load(VELMOR_CLAP);
        if (!clap) fuzz::Fail("cannot load Velmor.clap");
        clap_ = std::move(*clap);
        if (!clap_->Activate(48000, 1, kMaxFrames) || !clap_->StartProcessing()) fuzz::Fail("cannot start Velmor.clap");
        auto state = clap_->SaveState();
        if (!state) fuzz::Fail("cannot save the initial state");
        initial_ = std::move(*state);
        if (clap_->Params() == nullptr || clap_->Latency() == nullptr || clap_->Tail() == nullptr) {
            fuzz::Fail("Velmor.clap lacks the params, latency or tail extension");
        }
        for (const ClapParamInfo& info : clap_->Parameters()) ids_.push_back(info.id);
    }

    host::ClapInstance& Clap() { return *clap_; }

    void Reset() {
        if (!clap_->LoadState(initial_)) fuzz::Fail("the initial state does not load");
        clap_->Reset();
        // Within the input that logged: libFuzzer takes an input that
        // allocates more than it frees for a possible leak, and checks.
        clap_->Host().ClearLog();
    }

    observation Observe() {
        observation seen;
        auto state = clap_->SaveState();
        if (!state) fuzz::Fail("state save failed on an instance at rest");
        seen.state = std::move(*state);
        for (ClapId id : ids_) seen.parameters.push_back(clap_->Value(id).value_or(__builtin_nan("")));
        seen.latency = clap_->Latency()->get(clap_->Plugin());
        seen.tail = clap_->Tail()->get(clap_->Plugin());
        seen.renderStatus = render(seen.render);
        clap_->Reset();
        return seen;
    }

private:
    // An impulse and a ramp on the left, a square wave on the right: the
    // cascade's memory, coefficients and section count all show in the output.
    ClapProcessStatus render(std::vector<float>& out) {
        host::ClapStereoBlock block(kRenderFrames);
        for (uint32_t i = 0; i < kRenderFrames; ++i) {
            block.In(0)[i] = i == 0 ? 1.0f : static_cast<float>(i) / kRenderFrames;
            block.In(1)[i] = (i / 8) % 2 == 0 ? 0.5f : -0.5f;
        }
        block.SetFrames(kRenderFrames);
        host::ClapInputEventList none;
        host::ClapOutputEventList pushed;
        const ClapProcessStatus status = clap_->Process(block, none, pushed);
        out.assign(block.Out(0), block.Out(0) + kRenderFrames);
        out.insert(out.end(), block.Out(1), block.Out(1) + kRenderFrames);
        return status;
    }

    std::unique_ptr<host::ClapInstance> clap_;
    std::vector<uint8_t> initial_;
    std::vector<ClapId> ids_;
};

void loadState(host::ClapInstance& clap, fuzz::Input& in) {
    host::ClapStreamBehaviour behaviour;
    behaviour.maxPerCall = in.Below(8);
    const uint8_t failAt = in.Take<uint8_t>();
    behaviour.failAfter = failAt < 200 ? -1 : failAt - 200;
    const auto rest = in.Rest();
    const std::vector<uint8_t> bytes(rest.begin(), rest.end());
    const auto before = clap.SaveState();
    if (!before) fuzz::Fail("state save failed");
    if (!clap.LoadState(bytes, behaviour)) {
        if (clap.SaveState() != before) fuzz::Fail("a failed load changed the state");
        return;
    }
    const auto after = clap.SaveState();
    if (!after || !clap.LoadState(*after) || clap.SaveState() != after) fuzz::Fail("a loaded state does not round-trip");
}

void addEvent(host::ClapInputEventList& events, fuzz::Input& in, uint32_t frames) {
    const uint32_t time = in.Flag() ? in.Take<uint32_t>() : (frames > 0 ? in.Take<uint16_t>() % frames : 0);
    switch (in.Below(6)) {
        case 0: events.AddParamValue(time, in.Below(8), in.Value() * 20000); break;
        case 1: events.AddParamValue(time, in.Take<uint32_t>(), in.Value()); break;
        case 2: {
            const uint8_t status = in.Take<uint8_t>(), d1 = in.Take<uint8_t>(), d2 = in.Take<uint8_t>();
            events.AddMidi(time, status, d1, d2, in.Below(3));
            break;
        }
        case 3: events.AddMidi(time, 0xB0 | in.Below(16), 70 + in.Below(3), in.Take<uint8_t>()); break;
        default: {
            // Any header: a type, space and size of its own, up to a param value's length.
            ClapEventParamValue e{};
            e.header = {static_cast<uint32_t>(in.Below(sizeof e + 1)), time, static_cast<uint16_t>(in.Below(3)),
                        static_cast<uint16_t>(in.Below(16)), in.Take<uint32_t>()};
            e.param_id = in.Below(8);
            e.value = in.Value();
            events.Add(e.header);
            break;
        }
    }
}

// The buffers of the scripts' process calls, made once for the run, and
// the signal they read: a sine on the left, a ramp on the right.
struct blockBuffers {
    host::ClapStereoBlock block{kMaxFrames};
    host::ClapInputEventList events;
    host::ClapOutputEventList out;
    std::array<std::vector<float>, 2> signal;

    blockBuffers() {
        for (uint32_t i = 0; i < kMaxFrames; ++i) {
            signal[0].push_back(std::sin(0.01f * static_cast<float>(i)));
            signal[1].push_back(static_cast<float>(i % 64) / 64.0f - 0.5f);
        }
    }
};

void runBlocks(host::ClapInstance& clap, fuzz::Input& in) {
    static blockBuffers buffers;
    host::ClapStereoBlock& block = buffers.block;
    host::ClapInputEventList& events = buffers.events;
    host::ClapOutputEventList& out = buffers.out;
    out.Clear();
    for (int b = 0; b < kMaxBlocks && !in.Empty(); ++b) {
        const uint32_t frames = in.Take<uint16_t>() % (kMaxFrames + 1);
        for (int c = 0; c < 2; ++c) {
            std::copy_n(buffers.signal[static_cast<size_t>(c)].begin(), frames, block.In(c));
            // A sample the plug-in leaves unwritten fails the check below.
            std::fill_n(block.Out(c), frames, __builtin_nanf(""));
        }
        events.Clear();
        const uint32_t count = in.Below(kMaxEvents + 1);
        for (uint32_t i = 0; i < count; ++i) addEvent(events, in, frames);
        if (in.Below(8) == 0) {
            clap.Flush(events, out);
            continue;
        }
        block.SetFrames(frames);
        if (clap.Process(block, events, out) == CLAP_PROCESS_ERROR) fuzz::Fail("process failed while processing");
        for (int c = 0; c < 2; ++c) {
            for (uint32_t i = 0; i < frames; ++i) {
                if (!std::isfinite(block.Out(c)[i])) fuzz::Fail("a sample out is not finite");
            }
        }
        out.Clear();
    }
}

void script(clapSubject& subject, std::span<const uint8_t> input) {
    fuzz::Input in(input.data(), input.size());
    if (in.Below(2) == 0) {
        loadState(subject.Clap(), in);
    } else {
        runBlocks(subject.Clap(), in);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Reused<clapSubject, kCheckEvery> reused(script);
    reused.Run({data, size});
    return 0;
}
