#include "tools/velmor-host/session.h"

#include "host/text.h"
#include "tools/velmor-host/component_state.h"

#include <algorithm>

namespace velmorhost {

namespace {

// The usual arrangement for a channel count: mono, stereo, else the lowest
// speaker bits.
Vst3SpeakerArrangement arrangementFor(int32_t channels) {
    if (channels == 1) return VST3_kMono;
    if (channels == 2) return VST3_kStereo;
    if (channels <= 0) return VST3_kEmpty;
    return channels >= 64 ? ~Vst3SpeakerArrangement{0} : (Vst3SpeakerArrangement{1} << channels) - 1;
}

}  // namespace

std::expected<std::unique_ptr<Session>, std::string> Session::Open(const std::string& bundle, double sampleRate,
                                                                  int32_t blockSize, int32_t processMode,
                                                                  const std::vector<uint8_t>& state,
                                                                  int32_t mainChannels) {
    auto plugin = host::Plugin::Load(bundle);
    if (!plugin) return std::unexpected(plugin.error());
    std::unique_ptr<Session> s(new Session);
    s->plugin_ = std::move(*plugin);
    s->plugin_->AcceptOptionalRefusals();
    s->blockSize_ = blockSize;
    s->sampleRate_ = sampleRate;
    if (auto r = s->setUp(sampleRate, processMode, state, mainChannels); !r) return std::unexpected(r.error());
    return s;
}

void Session::arrangeBuses(int32_t mainChannels) {
    host::Plugin& p = *plugin_;
    std::vector<Vst3SpeakerArrangement> own[2];
    int main[2] = {-1, -1};
    int32_t mainOwnChannels[2] = {0, 0};
    for (Vst3BusDirection dir : {VST3_kInput, VST3_kOutput}) {
        const std::vector<Vst3BusInfo> infos = p.Buses(VST3_kAudio, dir);
        for (size_t i = 0; i < infos.size(); ++i) {
            // A plug-in that keeps its arrangement to itself gets the usual
            // one for its channel count.
            Vst3SpeakerArrangement arr = 0;
            if (p.Processor()->lpVtbl->getBusArrangement(p.Processor(), dir, static_cast<int32_t>(i), &arr) !=
                VST3_kResultOk)
                arr = arrangementFor(infos[i].channelCount);
            own[dir].push_back(arr);
            if (main[dir] < 0 && infos[i].busType == VST3_kMain) {
                main[dir] = static_cast<int>(i);
                mainOwnChannels[dir] = infos[i].channelCount;
            }
        }
    }
    if (own[VST3_kInput].empty() && own[VST3_kOutput].empty()) return;

    // Ask for the wanted main arrangement first; whatever the plug-in says,
    // the buffers follow the channel counts it reports afterwards.
    if (mainChannels > 0 && main[VST3_kInput] >= 0 && mainOwnChannels[VST3_kInput] != mainChannels) {
        std::vector<Vst3SpeakerArrangement> wanted[2] = {own[VST3_kInput], own[VST3_kOutput]};
        for (Vst3BusDirection dir : {VST3_kInput, VST3_kOutput})
            if (main[dir] >= 0) wanted[dir][static_cast<size_t>(main[dir])] = arrangementFor(mainChannels);
        if (p.SetBusArrangements(wanted[VST3_kInput], wanted[VST3_kOutput])) return;
    }
    // Hosts tell the plug-in its own arrangements too; a refusal leaves them
    // as they are.
    (void)p.SetBusArrangements(own[VST3_kInput], own[VST3_kOutput]);
}

void Session::layOutBuses() {
    for (Vst3BusDirection dir : {VST3_kInput, VST3_kOutput}) {
        const std::vector<Vst3BusInfo> infos = plugin_->Buses(VST3_kAudio, dir);
        auto& buses = dir == VST3_kInput ? inputs_ : outputs_;
        int& main = dir == VST3_kInput ? mainInput_ : mainOutput_;
        for (size_t i = 0; i < infos.size(); ++i) {
            buses.push_back(
                {std::vector<std::vector<float>>(static_cast<size_t>(std::max(0, infos[i].channelCount)),
                                                 std::vector<float>(static_cast<size_t>(blockSize_)))});
            if (main < 0 && infos[i].busType == VST3_kMain) main = static_cast<int>(i);
        }
    }
}

std::expected<void, std::string> Session::setUp(double sampleRate, int32_t processMode,
                                                const std::vector<uint8_t>& state, int32_t mainChannels) {
    host::Plugin& p = *plugin_;
    if (auto r = p.Initialize(); !r) return r;
    if (!state.empty()) {
        if (auto r = LoadComponentState(p, state); !r) return r;
    }
    arrangeBuses(mainChannels);
    layOutBuses();
    if (auto r = p.ActivateBuses(); !r) return r;
    if (auto r = p.SetupProcessing(sampleRate, blockSize_, processMode); !r) return r;
    if (auto r = p.SetActive(true); !r) return r;
    if (auto r = p.SetProcessing(true); !r) return r;

    std::vector<int32_t> inChannels, outChannels;
    for (const Bus& b : inputs_) inChannels.push_back(static_cast<int32_t>(b.buffers.size()));
    for (const Bus& b : outputs_) outChannels.push_back(static_cast<int32_t>(b.buffers.size()));
    block_ = std::make_unique<host::ProcessBlock>(inChannels, outChannels);
    for (size_t b = 0; b < inputs_.size(); ++b)
        for (size_t c = 0; c < inputs_[b].buffers.size(); ++c)
            block_->SetInput(static_cast<int32_t>(b), static_cast<int32_t>(c), inputs_[b].buffers[c].data());
    for (size_t b = 0; b < outputs_.size(); ++b)
        for (size_t c = 0; c < outputs_[b].buffers.size(); ++c)
            block_->SetOutput(static_cast<int32_t>(b), static_cast<int32_t>(c), outputs_[b].buffers[c].data());
    block_->SetProcessMode(processMode);
    block_->SetContextEnabled(true);
    changes_ = host::MakeRef<host::ParameterChanges>();
    block_->SetInputParameterChanges(changes_->Interface());
    return {};
}

std::expected<void, std::string> Session::Apply(const SetOption& option) {
    host::Plugin& p = *plugin_;
    std::vector<ParameterName> names;
    for (const Vst3ParameterInfo& info : p.Parameters())
        names.push_back({info.id, host::Utf16ToUtf8(info.title, 128)});
    auto id = ResolveParameter(option.target, names);
    if (!id) return std::unexpected(id.error());

    double value = 0;
    if (const auto* text = std::get_if<std::string>(&option.value)) {
        std::u16string wide = host::Utf8ToUtf16(*text);
        if (p.Controller()->lpVtbl->getParamValueByString(p.Controller(), *id, wide.data(), &value) != VST3_kResultOk)
            return std::unexpected("parameter \"" + option.target + "\" does not accept the text \"" + *text + "\"");
    } else {
        value = std::get<double>(option.value);
    }
    p.Controller()->lpVtbl->setParamNormalized(p.Controller(), *id, value);
    pending_.push_back({*id, 0, value});
    return {};
}

std::expected<void, std::string> Session::ProcessBlock(const Channels& in, size_t start, int32_t count, Channels& out,
                                                       const std::vector<BlockPoint>& points) {
    const auto n = static_cast<size_t>(count);
    for (size_t b = 0; b < inputs_.size(); ++b) {
        for (size_t c = 0; c < inputs_[b].buffers.size(); ++c) {
            float* dst = inputs_[b].buffers[c].data();
            if (static_cast<int>(b) == mainInput_ && c < in.size())
                std::copy_n(in[c].begin() + static_cast<std::ptrdiff_t>(start), n, dst);
            else
                std::fill_n(dst, n, 0.0f);
        }
    }

    changes_->Clear();
    for (const host::ParameterPoint& p : pending_) changes_->Add(p);
    pending_.clear();
    for (const BlockPoint& p : points) changes_->Add({p.id, p.offset, p.value});

    // A playing transport at 120 BPM in 4/4, counted from the first block.
    Vst3ProcessContext& ctx = block_->Context();
    ctx.state = VST3_kPlaying | VST3_kTempoValid | VST3_kTimeSigValid | VST3_kProjectTimeMusicValid;
    ctx.sampleRate = sampleRate_;
    ctx.projectTimeSamples = projectTime_;
    ctx.tempo = 120;
    ctx.timeSigNumerator = 4;
    ctx.timeSigDenominator = 4;
    ctx.projectTimeMusic = static_cast<double>(projectTime_) / (sampleRate_ * 60.0 / ctx.tempo);

    block_->SetNumSamples(count);
    const Vst3TResult r = plugin_->Process(block_->Data());
    if (r != VST3_kResultOk) return std::unexpected("process failed with " + host::ResultName(r));
    projectTime_ += count;

    if (mainOutput_ >= 0) {
        const auto& main = outputs_[static_cast<size_t>(mainOutput_)].buffers;
        for (size_t c = 0; c < main.size() && c < out.size(); ++c)
            std::copy_n(main[c].begin(), n, out[c].begin() + static_cast<std::ptrdiff_t>(start));
    }
    return {};
}

}  // namespace velmorhost
