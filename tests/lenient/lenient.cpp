// Lenient: a test-only effect written straight against the VST3 C interface
// and shaped like the plug-ins of other toolkits: a component and a separate
// edit controller that meet through connection points. It scales its main
// input by its one parameter (LENIENT_PARAMETER, default 1).
//
// Two environment variables, read when the factory is handed out, let a
// test steer it without rebuilding:
//   LENIENT_REFUSE  "call[=code],..."  these calls answer `code` (default
//                   kNotImplemented) and do nothing: setComponentHandler,
//                   getControllerClassId, connect, getState,
//                   setComponentState, getBusArrangement,
//                   setBusArrangements, activateBus, setProcessing.
//   LENIENT_LOG     a file that gets a line per refusal, per setupProcessing
//                   and per process call ("NAME#N process seq=S samples=K
//                   value=V"; S counts the process calls of every instance
//                   of this module, so the order across instances shows).
// The process calls are recorded in memory and written out when the
// component is deactivated or terminated, keeping the audio thread free of
// system calls.
#include "host/com.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#ifndef LENIENT_NAME
#error "LENIENT_NAME, LENIENT_PARAMETER and LENIENT_MONO_ONLY come from the build"
#endif

namespace lenient {
namespace {

using host::Facet;
using host::RefCounted;
using host::SameId;
using host::Self;

// Used on both sides: Controller publishes this id in getParameterInfo and Component::process
// matches queues against it, so the two classes have to keep sharing the one constant.
constexpr Vst3ParamID kParamId = 0;
constexpr bool kMonoOnly = LENIENT_MONO_ONLY;
// Class identifiers differ between the stereo and the mono build.
constexpr uint8_t kComponentCid[16] = {'l', 'e', 'n', 'i', 'e', 'n', 't', '-', 'c', 'o', 'm', 'p', 0, 0, 0,
                                       kMonoOnly ? 1 : 2};
// Differs from the component's identifier in bytes 8 to 11. getControllerClassId, getClassInfo and
// createInstance all use this array, so the identifier a component names is one the factory can
// create.
constexpr uint8_t kControllerCid[16] = {'l', 'e', 'n', 'i', 'e', 'n', 't', '-', 'c', 't', 'r', 'l', 0, 0, 0,
                                        kMonoOnly ? 1 : 2};
// 32768 calls per component between two flushes; calls beyond that are only counted.
constexpr size_t kMaxRecords = 1 << 15;

// Shared by all components in the module and atomic because different instances may be processed
// on different threads. The first recorded call gets 0.
std::atomic<uint64_t> processSequence{0};
// Incremented before use in the Component constructor, so the first component logs as #1.
std::atomic<int> componentsMade{0};

// Labels a code for the log. The default case matters because LENIENT_REFUSE can supply a number
// that is none of the named results.
const char* resultName(Vst3TResult r) {
    switch (r) {
        case VST3_kResultOk: return "kResultOk";
        case VST3_kResultFalse: return "kResultFalse";
        case VST3_kInvalidArgument: return "kInvalidArgument";
        case VST3_kNotImplemented: return "kNotImplemented";
        default: return "another result";
    }
}

// What the environment asked for when the factory was made.
struct Settings {
    // The transparent comparator std::less<> lets refusal() look up a string_view without building
    // a std::string first.
    std::map<std::string, Vst3TResult, std::less<>> refusals;
    std::string logPath;

    // Splits LENIENT_REFUSE at commas and each item at its first '='. For example
    // "connect,getState=1" maps connect to kNotImplemented and getState to 1. Names are not
    // checked against the calls that consult them, so a misspelt name simply never matches.
    static Settings FromEnvironment() {
        Settings s;
        if (const char* log = std::getenv("LENIENT_LOG")) s.logPath = log;
        const char* refuse = std::getenv("LENIENT_REFUSE");
        std::string_view rest = refuse ? refuse : "";
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view item = rest.substr(0, comma);
            // The npos check ends the loop after the last item. Without it npos + 1 would wrap to
            // 0 and the same text would be parsed again forever.
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            const size_t eq = item.find('=');
            // The code is given as a decimal number, not as a constant's name. The temporary
            // std::string supplies the terminating zero that atoi needs and a string_view does not
            // promise.
            const Vst3TResult code =
                eq == std::string_view::npos ? VST3_kNotImplemented : std::atoi(std::string(item.substr(eq + 1)).c_str());
            // Empty items, as from a doubled comma, add nothing, and a call listed twice keeps its
            // last code. With no '=' present eq is npos, so substr takes the whole item as the
            // name.
            if (!item.empty()) s.refusals[std::string(item.substr(0, eq))] = code;
        }
        return s;
    }
};

// Appends lines to the log file, if there is one. Never throws.
class Log {
public:
    Log(std::string path, std::string tag) : path_(std::move(path)), tag_(std::move(tag)) {}
    // Opens in append mode and closes again for each line, so several Log objects can share one
    // file and no handle stays open between calls. This does file I/O and allocates, which is why
    // process does not call it.
    void Line(const std::string& text) const noexcept {
        if (path_.empty()) return;
        // Building the line may throw, and an exception leaving a noexcept function would end the
        // host process.
        try {
            const std::string line = tag_ + " " + text + "\n";
            if (FILE* f = std::fopen(path_.c_str(), "a")) {
                std::fputs(line.c_str(), f);
                std::fclose(f);
            }
        } catch (...) {
        }
    }

private:
    std::string path_;
    std::string tag_;
};

// The refusal configured for `call`, logged; kResultOk when it is not refused.
Vst3TResult refusal(const Settings& settings, const Log& log, std::string_view call) {
    // Callers test the result as a truth value and return it when it is nonzero, which relies on
    // kResultOk being 0.
    const auto it = settings.refusals.find(call);
    if (it == settings.refusals.end()) return VST3_kResultOk;
    log.Line("refused " + std::string(call) + " with " + resultName(it->second));
    return it->second;
}

// Reads the state format that Component::getState writes: one raw double in the machine's byte
// order. Component::setState and Controller::setComponentState both go through here, so a change
// of format has to be made in the writer too. `value` is assigned only on success; after a failure
// the caller's old value stands.
Vst3TResult readValue(Vst3IBStream* stream, double& value) {
    if (!stream) return VST3_kInvalidArgument;
    double v = 0;
    int32_t got = 0;
    // A read may succeed yet deliver fewer bytes than asked, so the count is checked as well.
    if (stream->lpVtbl->read(stream, &v, sizeof v, &got) != VST3_kResultOk || got != sizeof v) return VST3_kResultFalse;
    // Written as a negated range test so that NaN is refused: every comparison with NaN is false,
    // and the negation turns that into a failure. `v < 0 || v > 1` would let it through.
    if (!(v >= 0 && v <= 1)) return VST3_kResultFalse;
    value = v;
    return VST3_kResultOk;
}

// These three fill the first three slots of every vtable below, instantiated for the interface the
// vtable belongs to.
template <class I>
constexpr auto kQuery = host::facetQueryInterface<I>;
template <class I>
constexpr auto kAddRef = host::facetAddRef<I>;
template <class I>
constexpr auto kRelease = host::facetRelease<I>;

// ---------------------------------------------------------------------------

class Component final : public RefCounted {
public:
    // The log is built from the member settings_, not from the parameter, which has been moved
    // from by then. That works because settings_ is declared before log_, and members are
    // initialised in declaration order.
    explicit Component(Settings settings)
        : settings_(std::move(settings)),
          log_(settings_.logPath, std::string(LENIENT_NAME "#") + std::to_string(++componentsMade)),
          records_(kMaxRecords) {
        // Each facet pairs a vtable with `this`, which lets the static functions get from the
        // interface pointer they receive back to the object through Self.
        component_ = {{&componentVtbl}, this};
        processor_ = {{&processorVtbl}, this};
        connection_ = {{&connectionVtbl}, this};
    }
    Vst3IComponent* Interface() { return &component_.iface; }

    // Returns a plain pointer without adding a reference; createInstance adds one itself. The
    // three identifiers of the first test share one pointer because the IComponent vtable begins
    // with the slots of IPluginBase and FUnknown. The edit controller interface is absent, so a
    // host has to create the controller as a separate object.
    void* FindInterface(const uint8_t* iid) override {
        if (SameId(iid, VST3_IID_FUnknown) || SameId(iid, VST3_IID_IPluginBase) || SameId(iid, VST3_IID_IComponent))
            return &component_.iface;
        if (SameId(iid, VST3_IID_IAudioProcessor)) return &processor_.iface;
        if (SameId(iid, VST3_IID_IConnectionPoint)) return &connection_.iface;
        return nullptr;
    }

private:
    struct Record {
        // Taken from processSequence, so numbers within one component can have gaps where other
        // instances ran.
        uint64_t sequence;
        int32_t samples;
        // The parameter after the call's own changes were applied.
        double value;
    };

    // Writes and forgets the process calls recorded so far.
    void flush() {
        // Reads plain fields that process writes, so it must not overlap a process call on the
        // same component. Only the first recorded_ slots are valid; older entries may linger
        // behind them.
        for (size_t i = 0; i < recorded_; ++i) {
            const Record& r = records_[i];
            // std::to_string prints a double with six decimals, so a value of 0.5 appears as
            // "value=0.500000".
            log_.Line("process seq=" + std::to_string(r.sequence) + " samples=" + std::to_string(r.samples) +
                      " value=" + std::to_string(r.value));
        }
        // The records kept are the earliest ones, so the dropped calls all came after the last
        // line written above.
        if (dropped_) log_.Line("dropped " + std::to_string(dropped_) + " process records");
        recorded_ = 0;
        dropped_ = 0;
    }
    Vst3SpeakerArrangement arrangement() const { return channels_ == 1 ? VST3_kMono : VST3_kStereo; }

    // IComponent
    static Vst3TResult initialize(Vst3IComponent*, Vst3FUnknown*) { return VST3_kResultOk; }
    static Vst3TResult terminate(Vst3IComponent* self) {
        // Catches records left by a host that terminates without deactivating first. After a
        // normal deactivation the counters are already zero and nothing is written twice.
        Self<Component>(self).flush();
        return VST3_kResultOk;
    }
    static Vst3TResult getControllerClassId(Vst3IComponent* self, uint8_t* classId) {
        Component& c = Self<Component>(self);
        // The refusal is asked for before the arguments are checked, so a configured code is
        // answered even for a null pointer. The other calls that can be refused keep the same
        // order.
        if (Vst3TResult r = refusal(c.settings_, c.log_, "getControllerClassId")) return r;
        if (!classId) return VST3_kInvalidArgument;
        std::copy(std::begin(kControllerCid), std::end(kControllerCid), classId);
        return VST3_kResultOk;
    }
    static Vst3TResult setIoMode(Vst3IComponent*, Vst3IoMode) { return VST3_kNotImplemented; }
    // One audio bus in each direction and no event buses; getBusInfo accepts just index 0 to
    // match.
    static int32_t getBusCount(Vst3IComponent*, Vst3MediaType type, Vst3BusDirection) {
        return type == VST3_kAudio ? 1 : 0;
    }
    static Vst3TResult getBusInfo(Vst3IComponent* self, Vst3MediaType type, Vst3BusDirection dir, int32_t index,
                                  Vst3BusInfo* bus) {
        if (type != VST3_kAudio || index != 0 || !bus || (dir != VST3_kInput && dir != VST3_kOutput))
            return VST3_kInvalidArgument;
        *bus = Vst3BusInfo{};
        bus->mediaType = type;
        bus->direction = dir;
        // Follows the last accepted setBusArrangements, so a host has to ask again after changing
        // the arrangement.
        bus->channelCount = Self<Component>(self).channels_;
        const char16_t* name = dir == VST3_kInput ? u"Main In" : u"Main Out";
        // Copies without the terminating zero, which is already there because the whole struct was
        // cleared above.
        for (int i = 0; name[i]; ++i) bus->name[i] = name[i];
        bus->busType = VST3_kMain;
        bus->flags = VST3_kDefaultActive;
        return VST3_kResultOk;
    }
    static Vst3TResult getRoutingInfo(Vst3IComponent*, Vst3RoutingInfo*, Vst3RoutingInfo*) {
        return VST3_kNotImplemented;
    }
    static Vst3TResult activateBus(Vst3IComponent* self, Vst3MediaType, Vst3BusDirection, int32_t, Vst3TBool) {
        // No bus state is kept: process works on whatever buffers it is given, whether or not a
        // bus was activated.
        Component& c = Self<Component>(self);
        return refusal(c.settings_, c.log_, "activateBus");
    }
    static Vst3TResult setActive(Vst3IComponent* self, Vst3TBool state) {
        // Records pile up across activations that are never ended; only the switch to inactive
        // writes them out.
        if (!state) Self<Component>(self).flush();
        return VST3_kResultOk;
    }
    static Vst3TResult setState(Vst3IComponent* self, Vst3IBStream* state) {
        Component& c = Self<Component>(self);
        // readValue needs a plain double to write to, which the atomic value_ cannot offer. The
        // local also keeps value_ unchanged when the read fails.
        double v = 0;
        if (Vst3TResult r = readValue(state, v)) return r;
        c.value_ = v;
        return VST3_kResultOk;
    }
    static Vst3TResult getState(Vst3IComponent* self, Vst3IBStream* state) {
        Component& c = Self<Component>(self);
        if (Vst3TResult r = refusal(c.settings_, c.log_, "getState")) return r;
        if (!state) return VST3_kInvalidArgument;
        // Copied out of the atomic so that write gets the address of a plain double; these bytes
        // are what readValue expects back.
        double v = c.value_;
        int32_t written = 0;
        return state->lpVtbl->write(state, &v, sizeof v, &written) == VST3_kResultOk && written == sizeof v
                   ? VST3_kResultOk
                   : VST3_kResultFalse;
    }

    // IAudioProcessor
    static Vst3TResult setBusArrangements(Vst3IAudioProcessor* self, Vst3SpeakerArrangement* inputs, int32_t numIns,
                                          Vst3SpeakerArrangement* outputs, int32_t numOuts) {
        Component& c = Self<Component>(self);
        if (Vst3TResult r = refusal(c.settings_, c.log_, "setBusArrangements")) return r;
        // Input and output must have the same arrangement because one channels_ field describes
        // both. A rejected request leaves channels_ as it was.
        if (numIns != 1 || numOuts != 1 || !inputs || !outputs || inputs[0] != outputs[0]) return VST3_kResultFalse;
        if (inputs[0] == VST3_kMono) {
            c.channels_ = 1;
            return VST3_kResultOk;
        }
        // A mono build answers kResultFalse to stereo and stays at one channel, while a stereo
        // build accepts both mono and stereo.
        if (inputs[0] == VST3_kStereo && !kMonoOnly) {
            c.channels_ = 2;
            return VST3_kResultOk;
        }
        return VST3_kResultFalse;
    }
    // The direction is ignored since both buses share one arrangement.
    static Vst3TResult getBusArrangement(Vst3IAudioProcessor* self, Vst3BusDirection, int32_t index,
                                         Vst3SpeakerArrangement* arr) {
        Component& c = Self<Component>(self);
        if (Vst3TResult r = refusal(c.settings_, c.log_, "getBusArrangement")) return r;
        if (index != 0 || !arr) return VST3_kInvalidArgument;
        *arr = c.arrangement();
        return VST3_kResultOk;
    }
    // process reads and writes channelBuffers32 only, so 64-bit samples have to be declined here.
    static Vst3TResult canProcessSampleSize(Vst3IAudioProcessor*, int32_t size) {
        return size == VST3_kSample32 ? VST3_kResultOk : VST3_kResultFalse;
    }
    static uint32_t getLatencySamples(Vst3IAudioProcessor*) { return 0; }
    // Only logs the setup. Nothing is sized from it, as process keeps no audio between calls and
    // takes its length from each call's numSamples.
    static Vst3TResult setupProcessing(Vst3IAudioProcessor* self, Vst3ProcessSetup* setup) {
        if (!setup) return VST3_kInvalidArgument;
        Self<Component>(self).log_.Line("setupProcessing rate=" + std::to_string(setup->sampleRate) +
                                        " block=" + std::to_string(setup->maxSamplesPerBlock) +
                                        " mode=" + std::to_string(setup->processMode));
        return VST3_kResultOk;
    }
    static Vst3TResult setProcessing(Vst3IAudioProcessor* self, Vst3TBool) {
        Component& c = Self<Component>(self);
        return refusal(c.settings_, c.log_, "setProcessing");
    }
    // Applies parameter changes first, then scales the audio, then records the call. The order
    // makes a change count for the block it arrives with and puts the new value in the record.
    static Vst3TResult process(Vst3IAudioProcessor* self, Vst3ProcessData* data) {
        if (!data) return VST3_kInvalidArgument;
        Component& c = Self<Component>(self);
        if (Vst3IParameterChanges* changes = data->inputParameterChanges) {
            for (int32_t i = 0, n = changes->lpVtbl->getParameterCount(changes); i < n; ++i) {
                Vst3IParamValueQueue* q = changes->lpVtbl->getParameterData(changes, i);
                if (!q || q->lpVtbl->getParameterId(q) != kParamId) continue;
                int32_t offset = 0;
                double v = 0;
                const int32_t points = q->lpVtbl->getPointCount(q);
                // Takes the last point of the queue for the whole block and ignores its offset.
                // With points 0.2 at sample 0 and 0.8 at sample 64, all samples of a 128-sample
                // block are scaled by 0.8. An empty queue leaves the value alone.
                if (points > 0 && q->lpVtbl->getPoint(q, points - 1, &offset, &v) == VST3_kResultOk) c.value_ = v;
            }
        }
        // Loaded once so that a setState on another thread cannot change the gain in the middle of
        // a block.
        const auto gain = static_cast<float>(c.value_.load());
        // A call without audio buses is valid: its parameter changes have been applied already and
        // it is still recorded below.
        if (data->numInputs > 0 && data->numOutputs > 0 && data->inputs && data->outputs) {
            const Vst3AudioBusBuffers& in = data->inputs[0];
            const Vst3AudioBusBuffers& out = data->outputs[0];
            for (int32_t ch = 0; ch < out.numChannels && out.channelBuffers32; ++ch) {
                float* o = out.channelBuffers32[ch];
                // An output channel with no matching input gets silence rather than stale memory.
                // With a mono input and a stereo output, channel 0 is scaled and channel 1 is
                // filled with zeros.
                const float* x = ch < in.numChannels && in.channelBuffers32 ? in.channelBuffers32[ch] : nullptr;
                if (!o) continue;
                // Each sample is read before the same index is written, so input and output may be
                // the same buffer.
                for (int32_t i = 0; i < data->numSamples; ++i) o[i] = x ? x[i] * gain : 0.0f;
            }
        }
        // Fills a slot that already exists, so nothing is allocated here. When the slots run out
        // the call is counted in dropped_ and takes no sequence number.
        if (c.recorded_ < c.records_.size())
            c.records_[c.recorded_++] = {processSequence.fetch_add(1), data->numSamples, c.value_.load()};
        else
            ++c.dropped_;
        return VST3_kResultOk;
    }
    static uint32_t getTailSamples(Vst3IAudioProcessor*) { return 0; }

    // IConnectionPoint
    static Vst3TResult connect(Vst3IConnectionPoint* self, Vst3IConnectionPoint*) {
        Component& c = Self<Component>(self);
        // The peer is not kept, so there is no reference to release in disconnect. Component and
        // Controller look up the same name, so refusing "connect" refuses it on both; the log tag
        // tells them apart.
        return refusal(c.settings_, c.log_, "connect");
    }
    static Vst3TResult disconnect(Vst3IConnectionPoint*, Vst3IConnectionPoint*) { return VST3_kResultOk; }
    static Vst3TResult notify(Vst3IConnectionPoint*, Vst3IMessage*) { return VST3_kResultFalse; }

    // The entries are positional and must follow the order of the C interface. Neighbours such as
    // setState and getState have the same signature, so the compiler would not notice if they were
    // swapped.
    static constexpr Vst3IComponentVtbl componentVtbl = {
        kQuery<Vst3IComponent>, kAddRef<Vst3IComponent>, kRelease<Vst3IComponent>, initialize, terminate,
        getControllerClassId, setIoMode, getBusCount, getBusInfo, getRoutingInfo, activateBus, setActive, setState,
        getState};
    static constexpr Vst3IAudioProcessorVtbl processorVtbl = {
        kQuery<Vst3IAudioProcessor>, kAddRef<Vst3IAudioProcessor>, kRelease<Vst3IAudioProcessor>, setBusArrangements,
        getBusArrangement, canProcessSampleSize, getLatencySamples, setupProcessing, setProcessing, process,
        getTailSamples};
    static constexpr Vst3IConnectionPointVtbl connectionVtbl = {
        kQuery<Vst3IConnectionPoint>, kAddRef<Vst3IConnectionPoint>, kRelease<Vst3IConnectionPoint>, connect,
        disconnect, notify};

    // One facet per interface, because a VST3 interface pointer must point at an object that
    // begins with that interface's own vtable pointer.
    Facet<Vst3IComponent> component_;
    Facet<Vst3IAudioProcessor> processor_;
    Facet<Vst3IConnectionPoint> connection_;
    // Must stay declared before log_, whose initialiser reads it.
    Settings settings_;
    Log log_;
    // Either 1 or 2, and 1 throughout in a mono build.
    int32_t channels_ = kMonoOnly ? 1 : 2;
    // Atomic because state calls and process can come from different threads.
    std::atomic<double> value_{1.0};
    std::vector<Record> records_;  // sized once: process only fills it
    // Number of valid entries at the front of records_, never more than its size; flush resets it
    // to 0 and keeps the storage.
    size_t recorded_ = 0;
    uint64_t dropped_ = 0;
};

// ---------------------------------------------------------------------------

class Controller final : public RefCounted {
public:
    // All controllers log under one unnumbered tag, unlike components.
    explicit Controller(Settings settings)
        : settings_(std::move(settings)), log_(settings_.logPath, LENIENT_NAME " controller") {
        controller_ = {{&controllerVtbl}, this};
        connection_ = {{&connectionVtbl}, this};
    }
    Vst3IEditController* Interface() { return &controller_.iface; }

    // Serves the controller's own interfaces only, again without adding a reference.
    void* FindInterface(const uint8_t* iid) override {
        if (SameId(iid, VST3_IID_FUnknown) || SameId(iid, VST3_IID_IPluginBase) ||
            SameId(iid, VST3_IID_IEditController))
            return &controller_.iface;
        if (SameId(iid, VST3_IID_IConnectionPoint)) return &connection_.iface;
        return nullptr;
    }

private:
    static void toUtf16(const std::string& text, Vst3Char16* out) {
        size_t i = 0;
        // `out` must have room for 128 units: at most 127 characters and the zero. Each byte
        // becomes one unit, which suits ASCII text. Going through unsigned char stops sign
        // extension, so byte 0xE9 becomes 0x00E9 and not 0xFFE9.
        for (; i < text.size() && i < 127; ++i) out[i] = static_cast<Vst3Char16>(static_cast<unsigned char>(text[i]));
        out[i] = 0;
    }

    // IEditController
    static Vst3TResult initialize(Vst3IEditController*, Vst3FUnknown*) { return VST3_kResultOk; }
    static Vst3TResult terminate(Vst3IEditController*) { return VST3_kResultOk; }
    static Vst3TResult setComponentState(Vst3IEditController* self, Vst3IBStream* state) {
        Controller& c = Self<Controller>(self);
        if (Vst3TResult r = refusal(c.settings_, c.log_, "setComponentState")) return r;
        // Takes the stream that Component::getState wrote, which is how the controller learns the
        // component's value. A failed read leaves value_ alone.
        return readValue(state, c.value_);
    }
    // The controller has no state of its own: both calls succeed without touching the stream.
    static Vst3TResult setState(Vst3IEditController*, Vst3IBStream*) { return VST3_kResultOk; }
    static Vst3TResult getState(Vst3IEditController*, Vst3IBStream*) { return VST3_kResultOk; }
    static int32_t getParameterCount(Vst3IEditController*) { return 1; }
    static Vst3TResult getParameterInfo(Vst3IEditController*, int32_t index, Vst3ParameterInfo* info) {
        if (index != 0 || !info) return VST3_kInvalidArgument;
        *info = Vst3ParameterInfo{};
        info->id = kParamId;
        toUtf16(LENIENT_PARAMETER, info->title);
        toUtf16(LENIENT_PARAMETER, info->shortTitle);
        // Has to agree with the initial value_ of both Component and Controller, which is 1.0.
        info->defaultNormalizedValue = 1.0;
        info->flags = VST3_kCanAutomate;
        return VST3_kResultOk;
    }
    static Vst3TResult getParamStringByValue(Vst3IEditController*, Vst3ParamID id, Vst3ParamValue value,
                                             Vst3Char16* string) {
        if (id != kParamId || !string) return VST3_kInvalidArgument;
        char text[32];
        // Four significant digits without trailing zeros: 1.0 gives "1" and 0.33333 gives
        // "0.3333". The result is always far shorter than the buffer.
        std::snprintf(text, sizeof text, "%.4g", value);
        toUtf16(text, string);
        return VST3_kResultOk;
    }
    static Vst3TResult getParamValueByString(Vst3IEditController*, Vst3ParamID id, Vst3Char16* string,
                                             Vst3ParamValue* value) {
        if (id != kParamId || !string || !value) return VST3_kInvalidArgument;
        std::string text;
        // Stops at the terminating zero or after 127 units, the most a 128-unit string can hold
        // before its terminator.
        for (int i = 0; i < 127 && string[i]; ++i) text.push_back(static_cast<char>(string[i]));
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // The whole text must be a number from 0 to 1: "0.5" passes, "0.5x" fails because `end`
        // stops at the x, and "1.5" is out of range. Empty text needs its own test, since strtod
        // returns 0 for it with `end` already at the terminator.
        if (text.empty() || *end != '\0' || !(v >= 0 && v <= 1)) return VST3_kResultFalse;
        *value = v;
        return VST3_kResultOk;
    }
    // Fills both conversion slots of the vtable, normalized to plain and plain to normalized,
    // because the two scales are the same here.
    static Vst3ParamValue identity(Vst3IEditController*, Vst3ParamID, Vst3ParamValue v) { return v; }
    // The call has no way to report an error, so an unknown id reads as 0.
    static Vst3ParamValue getParamNormalized(Vst3IEditController* self, Vst3ParamID id) {
        return id == kParamId ? Self<Controller>(self).value_ : 0.0;
    }
    static Vst3TResult setParamNormalized(Vst3IEditController* self, Vst3ParamID id, Vst3ParamValue value) {
        // The negated range test refuses NaN too. An accepted value changes only the controller's
        // copy; the component gets its value from process or setState.
        if (id != kParamId || !(value >= 0 && value <= 1)) return VST3_kInvalidArgument;
        Self<Controller>(self).value_ = value;
        return VST3_kResultOk;
    }
    // The handler is not stored because this controller never reports edits to the host, so no
    // reference is held either.
    static Vst3TResult setComponentHandler(Vst3IEditController* self, Vst3IComponentHandler*) {
        Controller& c = Self<Controller>(self);
        return refusal(c.settings_, c.log_, "setComponentHandler");
    }
    // Null tells the host that there is no editor view.
    static Vst3IPlugView* createView(Vst3IEditController*, const char*) { return nullptr; }

    // IConnectionPoint
    static Vst3TResult connect(Vst3IConnectionPoint* self, Vst3IConnectionPoint*) {
        Controller& c = Self<Controller>(self);
        return refusal(c.settings_, c.log_, "connect");
    }
    static Vst3TResult disconnect(Vst3IConnectionPoint*, Vst3IConnectionPoint*) { return VST3_kResultOk; }
    static Vst3TResult notify(Vst3IConnectionPoint*, Vst3IMessage*) { return VST3_kResultFalse; }

    // Positional like the component's tables; the two `identity` entries are the conversion slots.
    static constexpr Vst3IEditControllerVtbl controllerVtbl = {
        kQuery<Vst3IEditController>, kAddRef<Vst3IEditController>, kRelease<Vst3IEditController>, initialize,
        terminate, setComponentState, setState, getState, getParameterCount, getParameterInfo, getParamStringByValue,
        getParamValueByString, identity, identity, getParamNormalized, setParamNormalized, setComponentHandler,
        createView};
    static constexpr Vst3IConnectionPointVtbl connectionVtbl = {
        kQuery<Vst3IConnectionPoint>, kAddRef<Vst3IConnectionPoint>, kRelease<Vst3IConnectionPoint>, connect,
        disconnect, notify};

    Facet<Vst3IEditController> controller_;
    Facet<Vst3IConnectionPoint> connection_;
    Settings settings_;
    Log log_;
    // A plain double is enough, as the audio code in Component::process uses its own value_ and
    // never reads this one.
    double value_ = 1.0;
};

// ---------------------------------------------------------------------------

class Factory final : public RefCounted {
public:
    // The environment is read once here and every object this factory makes gets a copy. A later
    // change shows only in a factory obtained by a new GetPluginFactory call.
    Factory() : settings_(Settings::FromEnvironment()) { facet_ = {{&vtbl}, this}; }
    Vst3IPluginFactory* Interface() { return &facet_.iface; }

    void* FindInterface(const uint8_t* iid) override {
        if (SameId(iid, VST3_IID_FUnknown) || SameId(iid, VST3_IID_IPluginFactory)) return &facet_.iface;
        return nullptr;
    }

private:
    // snprintf cuts text that is too long and still terminates it, so the fixed-size fields of the
    // info structs cannot overflow.
    static void copy(const char* text, char* out, size_t size) { std::snprintf(out, size, "%s", text); }

    static Vst3TResult getFactoryInfo(Vst3IPluginFactory*, Vst3PFactoryInfo* info) {
        if (!info) return VST3_kInvalidArgument;
        *info = Vst3PFactoryInfo{};
        copy("Morla Project", info->vendor, sizeof info->vendor);
        info->flags = VST3_kUnicode;
        return VST3_kResultOk;
    }
    // Must match the index range that getClassInfo accepts: 0 is the component and 1 the
    // controller.
    static int32_t countClasses(Vst3IPluginFactory*) { return 2; }
    static Vst3TResult getClassInfo(Vst3IPluginFactory*, int32_t index, Vst3PClassInfo* info) {
        if (!info || index < 0 || index > 1) return VST3_kInvalidArgument;
        *info = Vst3PClassInfo{};
        std::copy(std::begin(index == 0 ? kComponentCid : kControllerCid),
                  std::end(index == 0 ? kComponentCid : kControllerCid), info->cid);
        info->cardinality = VST3_kManyInstances;
        copy(index == 0 ? VST3_kVstAudioEffectClass : VST3_kVstComponentControllerClass, info->category,
             sizeof info->category);
        copy(index == 0 ? LENIENT_NAME : LENIENT_NAME " Controller", info->name, sizeof info->name);
        return VST3_kResultOk;
    }
    // Creates the object, then looks up the interface asked for. *obj is cleared first, so it
    // stays null on each failure after the argument check.
    static Vst3TResult createInstance(Vst3IPluginFactory* self, const uint8_t* cid, const uint8_t* iid, void** obj) {
        if (!cid || !iid || !obj) return VST3_kInvalidArgument;
        *obj = nullptr;
        // The constructors allocate strings, the settings map and the record buffer. An exception
        // must not travel through the C interface into the host, so it becomes a result code.
        try {
            RefCounted* made = nullptr;
            if (SameId(cid, kComponentCid)) made = new Component(Self<Factory>(self).settings_);
            else if (SameId(cid, kControllerCid)) made = new Controller(Self<Factory>(self).settings_);
            else return VST3_kInvalidArgument;
            void* found = made->FindInterface(iid);
            // AddRef comes before Release so that the count never touches zero while the object is
            // wanted. On success the caller ends up with one reference; when the interface is
            // missing, Release alone gives the object up.
            if (found) made->AddRef();
            made->Release();
            if (!found) return VST3_kNoInterface;
            *obj = found;
            return VST3_kResultOk;
        } catch (...) {
            return VST3_kOutOfMemory;
        }
    }

    static constexpr Vst3IPluginFactoryVtbl vtbl = {kQuery<Vst3IPluginFactory>,  kAddRef<Vst3IPluginFactory>,
                                                    kRelease<Vst3IPluginFactory>, getFactoryInfo,
                                                    countClasses,                 getClassInfo,
                                                    createInstance};

    Facet<Vst3IPluginFactory> facet_;
    Settings settings_;
};

}  // namespace
}  // namespace lenient

extern "C" {

// Every call makes a new factory and hands its initial reference to the caller, who has to release
// it. Null reports that construction failed.
__attribute__((visibility("default"))) Vst3IPluginFactory* GetPluginFactory(void) {
    try {
        return (new lenient::Factory)->Interface();
    } catch (...) {
        return nullptr;
    }
}
// The entry and exit functions a VST3 host looks up in a Linux module. There is nothing to set up
// or tear down, so both just report success.
__attribute__((visibility("default"))) Vst3Bool ModuleEntry(void*) { return true; }
__attribute__((visibility("default"))) Vst3Bool ModuleExit(void) { return true; }

}  // extern "C"
