// The process call as hosts make it, right and wrong: any bus and channel
// layout (channels missing, shared, or a whole bus without pointers), block
// sizes up to 4096 whatever maximum the setup announced (the plug-in sizes
// nothing on the audio path from the block size, so a longer block is still
// processed), parameter points with any id, offset and value, note events,
// process context, processing and activation switched between blocks,
// setupProcessing between blocks, and null ProcessData. Every input starts
// from the run's one instance, reset (fuzz/instance.h): inactive, after one
// processing setup, in its default state.
//
// Input: a set-up header, then one operation per byte until the input ends.
// Every buffer holds exactly the block's samples, so any access past the
// block is an AddressSanitizer report.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/input.h"
#include "fuzz/instance.h"
#include "host/event_list.h"
#include "host/parameter_changes.h"
#include "host/process_block.h"

namespace {

constexpr int32_t kMaxSamples = 4096;
constexpr int32_t kMaxBuses = 3;
constexpr int32_t kMaxChannels = 4;
constexpr int kMaxPoints = 16;
constexpr int kMaxEvents = 16;
constexpr int kMaxOperations = 64;

double sampleRate(fuzz::Input& in) {
    static constexpr double kRates[] = {48000, 44100, 96000, 8000, 192000, 1, 0, -48000};
    const uint32_t pick = in.Below(16);
    return pick < std::size(kRates) ? kRates[pick] : in.Value() * 1e6;
}

// The plug-in allocates and clears its scratch buffers from this at setup
// (two floats per sample), so sizes stay small: near INT32_MAX that is 16 GiB,
// and clearing costs time in proportion. Beyond the longest block (4096) a
// size changes nothing but that cost, and the change queue's capacity, which
// stops growing at 16384.
int32_t maxBlockSize(fuzz::Input& in) {
    static constexpr int32_t kSizes[] = {1024, 1, 64, 512, 4096, 0, -1, INT32_MIN, 16385};
    const uint32_t pick = in.Below(16);
    return pick < std::size(kSizes) ? kSizes[pick] : in.Take<uint16_t>() % (kMaxSamples + 1);
}

// Any length up to the longest, but short ones more often (log-uniform):
// the plug-in's paths depend on where a length lies against the offsets and
// the set-up maximum, not on its size, while every sample costs time.
int32_t blockSize(fuzz::Input& in) {
    const uint32_t pick = in.Below(8);
    if (pick == 0) return 0;
    if (pick == 1) return -static_cast<int32_t>(in.Take<uint8_t>());
    if (pick == 2) return kMaxSamples;
    const int32_t limit = kMaxSamples >> in.Below(13);
    return static_cast<int32_t>(in.Take<uint16_t>() % (limit + 1));
}

// Ids of the effect's parameters, their neighbours, and anything else.
Vst3ParamID paramId(fuzz::Input& in) {
    const uint32_t pick = in.Below(16);
    return pick < 8 ? pick : in.Take<uint32_t>();
}

int32_t offset(fuzz::Input& in, int32_t numSamples) {
    switch (in.Below(4)) {
        case 0: return in.Take<int32_t>();
        case 1: return numSamples;
        default: return numSamples > 0 ? static_cast<int32_t>(in.Take<uint16_t>() % numSamples) : 0;
    }
}

Vst3Event event(fuzz::Input& in, int32_t numSamples) {
    const int32_t at = offset(in, numSamples);
    const auto channel = static_cast<int16_t>(in.Take<int8_t>());
    const auto pitch = static_cast<int16_t>(in.Take<int8_t>());
    const auto velocity = static_cast<float>(in.Value());
    Vst3Event e{};
    switch (in.Below(3)) {
        case 0: e = host::NoteOn(at, channel, pitch, velocity, in.Take<int32_t>()); break;
        case 1: e = host::NoteOff(at, channel, pitch, velocity, in.Take<int32_t>()); break;
        default:
            e.sampleOffset = at;
            e.type = in.Take<uint16_t>();
            break;
    }
    e.busIndex = static_cast<int32_t>(in.Below(3)) - 1;
    return e;
}

class Session {
public:
    Session(fuzz::Input& in, fuzz::Instance& instance) : in_(in), instance_(instance), plugin_(instance.Plugin()) {}

    // The instance comes with its buses active and a setup made (fuzz/instance.h).
    void SetUp() {
        if (in_.Flag()) (void)plugin_.SetBusArrangements({arrangement()}, {arrangement()});
        if (in_.Flag()) setupProcessing();
        (void)plugin_.SetActive(true);
        (void)plugin_.SetProcessing(true);
    }

    void Run() {
        for (int op = 0; op < kMaxOperations && !in_.Empty(); ++op) {
            switch (in_.Below(8)) {
                case 0: (void)plugin_.SetProcessing(in_.Flag()); break;
                case 1: (void)plugin_.SetActive(in_.Flag()); break;
                case 2: setupProcessing(); break;
                case 3: plugin_.Processor()->lpVtbl->process(plugin_.Processor(), nullptr); break;
                case 4: {
                    Vst3IEditController* c = plugin_.Controller();
                    const Vst3ParamID id = paramId(in_);
                    c->lpVtbl->setParamNormalized(c, id, in_.Value());
                    break;
                }
                default: processBlock(); break;
            }
        }
    }

private:
    void setupProcessing() {
        const double rate = sampleRate(in_);
        const int32_t maxBlock = maxBlockSize(in_);
        (void)instance_.SetupProcessing(rate, maxBlock, static_cast<int32_t>(in_.Below(4)));
    }

    // Stereo (what the effect has), mono, or any speaker bits.
    Vst3SpeakerArrangement arrangement() {
        switch (in_.Below(4)) {
            case 0: return 1;
            case 1: return in_.Take<uint64_t>();
            default: return 3;
        }
    }

    // Channel counts of the buses of one direction; the effect has one
    // stereo bus each way, and hosts get that wrong in every way.
    std::vector<int32_t> layout() {
        std::vector<int32_t> channels(in_.Below(kMaxBuses + 1));
        for (int32_t& c : channels) c = in_.Flag() ? 2 : static_cast<int32_t>(in_.Below(kMaxChannels + 1));
        return channels;
    }

    float* buffer(int32_t numSamples) {
        auto& samples = buffers_.emplace_back(static_cast<size_t>(numSamples > 0 ? numSamples : 0), 0.25f);
        const float fill = static_cast<float>(in_.Value());
        for (size_t i = 0; i < samples.size(); i += 7) samples[i] = fill;
        return samples.empty() ? nullptr : samples.data();
    }

    // A fresh buffer, none, or one of the block's buffers again (in-place
    // processing, or two channels on one buffer).
    float* channel(int32_t numSamples) {
        switch (in_.Below(8)) {
            case 0: return nullptr;
            case 1:
                if (!buffers_.empty()) return buffers_[in_.Below(static_cast<uint32_t>(buffers_.size()))].data();
                [[fallthrough]];
            default: return buffer(numSamples);
        }
    }

    void wire(host::ProcessBlock& block, const std::vector<int32_t>& channels, bool output, int32_t numSamples) {
        for (int32_t b = 0; b < static_cast<int32_t>(channels.size()); ++b) {
            for (int32_t c = 0; c < channels[static_cast<size_t>(b)]; ++c) {
                float* p = channel(numSamples);
                output ? block.SetOutput(b, c, p) : block.SetInput(b, c, p);
            }
            Vst3AudioBusBuffers& bus = output ? block.OutputBus(b) : block.InputBus(b);
            if (in_.Below(16) == 0) bus.channelBuffers32 = nullptr;
            bus.silenceFlags = in_.Take<uint8_t>() == 0 ? ~uint64_t{0} : 0;
        }
    }

    void processBlock() {
        const int32_t numSamples = blockSize(in_);
        const std::vector<int32_t> inputs = layout();
        const std::vector<int32_t> outputs = layout();
        buffers_.clear();
        buffers_.reserve(static_cast<size_t>(kMaxBuses * kMaxChannels * 2));
        host::ProcessBlock block(inputs, outputs);
        block.SetNumSamples(numSamples);
        wire(block, inputs, false, numSamples);
        wire(block, outputs, true, numSamples);
        Vst3ProcessData& data = block.Data();
        if (in_.Below(16) == 0) data.inputs = nullptr;
        if (in_.Below(16) == 0) data.outputs = nullptr;
        if (in_.Below(16) == 0) data.symbolicSampleSize = VST3_kSample64;
        data.processMode = static_cast<int32_t>(in_.Below(4));

        changes_->Clear();
        for (int n = static_cast<int>(in_.Below(kMaxPoints + 1)); n > 0; --n) {
            const Vst3ParamID id = paramId(in_);
            const int32_t at = offset(in_, numSamples);
            changes_->Add({id, at, in_.Value()});
        }
        if (in_.Below(8) != 0) block.SetInputParameterChanges(changes_->Interface());
        outputChanges_->Clear();
        if (in_.Flag()) block.SetOutputParameterChanges(outputChanges_->Interface());

        events_->Clear();
        for (int n = static_cast<int>(in_.Below(kMaxEvents + 1)); n > 0; --n) events_->Add(event(in_, numSamples));
        if (in_.Below(8) != 0) block.SetInputEvents(events_->Interface());
        outputEvents_->Clear();
        if (in_.Flag()) block.SetOutputEvents(outputEvents_->Interface());

        if (in_.Flag()) {
            block.SetContextEnabled(true);
            Vst3ProcessContext& ctx = block.Context();
            ctx.state = in_.Take<uint32_t>();
            ctx.sampleRate = in_.Value();
            ctx.projectTimeSamples = in_.Take<int64_t>();
            ctx.continousTimeSamples = in_.Take<int64_t>();
            ctx.projectTimeMusic = in_.Value();
            ctx.barPositionMusic = in_.Value();
            ctx.cycleStartMusic = in_.Value();
            ctx.cycleEndMusic = in_.Value();
            ctx.tempo = in_.Value() * 300;
            ctx.timeSigNumerator = in_.Take<int8_t>();
            ctx.timeSigDenominator = in_.Take<int8_t>();
            ctx.samplesToNextClock = in_.Take<int32_t>();
        }
        plugin_.Process(data);
    }

    fuzz::Input& in_;
    fuzz::Instance& instance_;
    host::Plugin& plugin_;
    std::vector<std::vector<float>> buffers_;
    host::Ref<host::ParameterChanges> changes_ = host::MakeRef<host::ParameterChanges>();
    host::Ref<host::ParameterChanges> outputChanges_ = host::MakeRef<host::ParameterChanges>();
    host::Ref<host::EventList> events_ = host::MakeRef<host::EventList>();
    host::Ref<host::EventList> outputEvents_ = host::MakeRef<host::EventList>();
};

void play(fuzz::Instance& instance, std::span<const std::uint8_t> input) {
    fuzz::Input in(input.data(), input.size());
    Session session(in, instance);
    session.SetUp();
    session.Run();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ReusedInstance instance(play);
    instance.Run({data, size});
    return 0;
}
