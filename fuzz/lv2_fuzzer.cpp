// The LV2 edition driven as hosts drive it, right and wrong: control ports
// with any value (NaN, infinities, out of range), runs of any length up to
// kMaxFrames, an atom sequence on the MIDI port with events of any type,
// size and time (malformed ones too), activation switched, and the state
// interface's save and restore with properties of any value, type and size.
// The bundle's description (host/lv2_plugin, through lilv) gives the ports;
// the library is loaded once and instantiated through its descriptor with
// the features it asks for: urid:map, options (a block length shorter than
// the runs, so they are cut) and log.
//
// One instance lives for the whole run; between inputs it is deactivated,
// the fresh instance's state is restored, its ports get their defaults and
// it is activated again, and fuzz/reuse_check.h proves every so often that
// nothing is left over.
//
// Input: up to kMaxSteps steps, each an opcode byte and its operands (see
// step()).
//
// Checked promises: a refused restore changes nothing that is saved; a
// restored state saves what restores again to the same bytes; a failing
// store fails the save; run puts out only finite samples; the *_out ports
// carry a value in the port's range, the one a control input just applied
// (clamped, and rounded on an integer port), and the same value again when
// nothing changed.
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fail.h"
#include "fuzz/input.h"
#include "fuzz/plugin_log.h"
#include "fuzz/reuse_check.h"
#include "host/lv2_plugin.h"

namespace {

constexpr double kSampleRate = 48000;
// Shorter than most runs, so that the plug-in cuts them.
constexpr int32_t kBlockLength = 512;
constexpr uint32_t kMaxFrames = 4096;
constexpr uint32_t kRenderFrames = 128;
constexpr int kMaxSteps = 32;
constexpr uint32_t kMaxEvents = 16;
constexpr size_t kSequenceCapacity = 2048;  // bytes, the atom header included
constexpr size_t kMaxPropertySize = 1024;
// A check costs about a tenth of an average input (fuzz/README.md).
constexpr std::size_t kCheckEvery = 16;

[[noreturn]] void failWith(const char* what, uint32_t port) {
    std::fprintf(stderr, "fuzz: port %u: %s\n", port, what);
    std::abort();
}

// The log feature: formats what the plug-in logs (so that its arguments are
// checked) and drops it; a refused restore logs a line, at fuzzing rates.
int logVprintf(LV2_Log_Handle, LV2_URID, const char* format, va_list args) {
    char text[512];
    return std::vsnprintf(text, sizeof text, format, args);
}

int logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = logVprintf(handle, type, format, args);
    va_end(args);
    return n;
}

// What every instance shares: the library, kept mapped for the whole run
// (coverage is hashed from absolute addresses), its descriptor, the ports
// the bundle describes, one URID map and the features.
struct library {
    const LV2_Descriptor* descriptor = nullptr;
    std::vector<host::Lv2Port> ports;
    host::Lv2UridMap urids;
    LV2_URID midiEvent = 0, sequence = 0, chunk = 0, vector = 0, atomFloat = 0, beatTime = 0, frameTime = 0;
    LV2_URID componentKey = 0, portsKey = 0;
    int32_t blockLength = kBlockLength;
    LV2_Log_Log log{nullptr, logPrintf, logVprintf};
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featureList;
    // What the scripts' runs read (a sine on the left, a ramp on the right),
    // made once: in place, the plug-in overwrites its input.
    std::array<std::vector<float>, 2> signal;

    static library& Get() {
        static library lib;
        return lib;
    }

private:
    library() {
        fuzz::WatchPluginLog();
        auto plugin = host::Lv2Plugin::Load(VELMOR_LV2);
        if (!plugin) fuzz::Fail(plugin.error().c_str());
        ports = (*plugin)->Ports();
        const std::string binary = VELMOR_LV2 "/velmor.so";
        void* handle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle == nullptr) fuzz::Fail(dlerror());
        auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(handle, "lv2_descriptor"));
        descriptor = entry != nullptr ? entry(0) : nullptr;
        if (descriptor == nullptr) fuzz::Fail("velmor.so gives no descriptor");
        if (descriptor->extension_data == nullptr || descriptor->extension_data(LV2_STATE__interface) == nullptr) {
            fuzz::Fail("velmor.so has no state interface");
        }
        midiEvent = urids.Map(LV2_MIDI__MidiEvent);
        sequence = urids.Map(LV2_ATOM__Sequence);
        chunk = urids.Map(LV2_ATOM__Chunk);
        vector = urids.Map(LV2_ATOM__Vector);
        atomFloat = urids.Map(LV2_ATOM__Float);
        beatTime = urids.Map(LV2_ATOM__beatTime);
        frameTime = urids.Map(LV2_ATOM__frameTime);
        componentKey = urids.Map((std::string(descriptor->URI) + "#state").c_str());
        portsKey = urids.Map((std::string(descriptor->URI) + "#ports").c_str());
        options = {{LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__maxBlockLength), sizeof blockLength,
                    urids.Map(LV2_ATOM__Int), &blockLength},
                   {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        features = {{LV2_URID__map, urids.MapFeatureData()},
                    {LV2_OPTIONS__options, options.data()},
                    {LV2_LOG__log, &log}};
        for (const LV2_Feature& f : features) featureList.push_back(&f);
        featureList.push_back(nullptr);
        for (uint32_t i = 0; i < kMaxFrames; ++i) {
            signal[0].push_back(std::sin(0.01f * static_cast<float>(i)));
            signal[1].push_back(static_cast<float>(i % 64) / 64.0f - 0.5f);
        }
    }
};

// The properties of one save, in the order stored.
struct property {
    uint32_t key, type, flags;
    std::vector<uint8_t> value;
    bool operator==(const property&) const = default;
};
using properties = std::vector<property>;

LV2_State_Status storeProperty(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                               uint32_t flags) {
    auto* saved = static_cast<properties*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(value);
    saved->push_back({key, type, flags, std::vector<uint8_t>(bytes, bytes + size)});
    return LV2_STATE_SUCCESS;
}

// A store that fails on its `failAt`-th call (from 0).
struct failingStore {
    int failAt;
    int calls = 0;
};

LV2_State_Status storeFailing(LV2_State_Handle handle, uint32_t, const void*, size_t, uint32_t, uint32_t) {
    auto* store = static_cast<failingStore*>(handle);
    return store->calls++ == store->failAt ? LV2_STATE_ERR_NO_SPACE : LV2_STATE_SUCCESS;
}

// Answers every key it holds, null for the others.
const void* retrieveProperty(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    for (const property& p : *static_cast<const properties*>(handle)) {
        if (p.key != key) continue;
        if (size != nullptr) *size = p.value.size();
        if (type != nullptr) *type = p.type;
        if (flags != nullptr) *flags = p.flags;
        return p.value.data();
    }
    return nullptr;
}

// One of `usual`, or any URID.
LV2_URID pick(fuzz::Input& in, std::initializer_list<LV2_URID> usual) {
    const uint32_t choice = in.Below(static_cast<uint32_t>(usual.size()) + 1);
    return choice < usual.size() ? usual.begin()[choice] : in.Take<uint32_t>();
}

// Where a run's MIDI port points.
enum class midiPort { Unconnected, Sequence };

// What a host can see of the instance at rest.
struct observation {
    properties state;
    std::vector<float> render;  // left, then right
    std::vector<float> shown;   // the *_out ports after the render
};

const char* Difference(const observation& a, const observation& b) {
    if (a.state != b.state) return "saved state";
    if (a.render.size() != b.render.size() ||
        std::memcmp(a.render.data(), b.render.data(), a.render.size() * sizeof(float)) != 0) {
        return "render";
    }
    if (a.shown.size() != b.shown.size() ||
        std::memcmp(a.shown.data(), b.shown.data(), a.shown.size() * sizeof(float)) != 0) {
        return "control outputs";
    }
    return nullptr;
}

class lv2Subject {
public:
    lv2Subject() : lib_(library::Get()) {
        handle_ = lib_.descriptor->instantiate(lib_.descriptor, kSampleRate, VELMOR_LV2, lib_.featureList.data());
        if (handle_ == nullptr) fuzz::Fail("velmor.so did not instantiate");
        state_ = static_cast<const LV2_State_Interface*>(lib_.descriptor->extension_data(LV2_STATE__interface));
        for (const host::Lv2Port& port : lib_.ports) {
            using Kind = host::Lv2Port::Kind;
            if (port.kind == Kind::ControlInput) controlInputs_.push_back(port.index);
            if (port.kind == Kind::ControlOutput) controlOutputs_.push_back(port.index);
            if (port.kind == Kind::AudioInput) audioInputs_.push_back(port.index);
            if (port.kind == Kind::AudioOutput) audioOutputs_.push_back(port.index);
            if (port.kind == Kind::AtomInput) midiIn_ = port.index;
        }
        if (controlInputs_.size() != controlOutputs_.size() || audioInputs_.size() != 2 || audioOutputs_.size() != 2 ||
            !midiIn_) {
            fuzz::Fail("velmor.lv2 does not have the ports this target drives");
        }
        controls_.assign(lib_.ports.size(), 0.0f);
        for (auto& channel : in_) channel.assign(kMaxFrames, 0.0f);
        for (auto& channel : out_) channel.assign(kMaxFrames, 0.0f);
        sequence_.assign(kSequenceCapacity / sizeof(uint64_t), 0);
        setDefaults();
        connect(false, midiPort::Sequence);
        activate();
        defaultState_ = save();
        applied_.assign(controlInputs_.size(), __builtin_nanf(""));
        shown_.assign(controlOutputs_.size(), std::nullopt);
    }
    ~lv2Subject() {
        if (active_) lib_.descriptor->deactivate(handle_);
        lib_.descriptor->cleanup(handle_);
    }
    lv2Subject(const lv2Subject&) = delete;
    lv2Subject& operator=(const lv2Subject&) = delete;

    // Deactivated, the fresh instance's state restored, the host's ports at
    // their defaults and connected as they started, activated again.
    void Reset() {
        if (active_) deactivate();
        properties state = defaultState_;
        if (state_->restore(handle_, retrieveProperty, &state, 0, nullptr) != LV2_STATE_SUCCESS) {
            fuzz::Fail("reset: the fresh instance's state was refused");
        }
        setDefaults();
        connect(false, midiPort::Sequence);
        activate();
        followRestore();
    }

    observation Observe() {
        observation seen;
        seen.state = save();
        for (uint32_t i = 0; i < kRenderFrames; ++i) {
            in_[0][i] = i == 0 ? 1.0f : static_cast<float>(i) / kRenderFrames;
            in_[1][i] = (i / 8) % 2 == 0 ? 0.5f : -0.5f;
        }
        emptySequence();
        run(kRenderFrames, false);
        for (const auto& channel : out_) seen.render.insert(seen.render.end(), channel.begin(), channel.begin() + kRenderFrames);
        for (uint32_t port : controlOutputs_) seen.shown.push_back(controls_[port]);
        // The render's filter memory goes as the reset's does.
        deactivate();
        activate();
        return seen;
    }

    void Step(fuzz::Input& in) {
        switch (in.Below(7)) {
            case 0: setControl(in); break;
            case 1: {
                const bool inPlace = in.Flag();
                connect(inPlace, in.Flag() ? midiPort::Sequence : midiPort::Unconnected);
                break;
            }
            case 2: runScripted(in); break;
            case 3: active_ ? deactivate() : activate(); break;
            case 4: restore(in); break;
            case 5: saveFailing(in); break;
            default:
                // Ports the plug-in does not have: ignored.
                lib_.descriptor->connect_port(handle_, static_cast<uint32_t>(lib_.ports.size()) + in.Take<uint16_t>(),
                                              controls_.data());
                break;
        }
    }

private:
    void setDefaults() {
        for (const host::Lv2Port& port : lib_.ports) {
            controls_[port.index] = std::isnan(port.defaultValue) ? 0.0f : port.defaultValue;
        }
    }

    void connect(bool inPlace, midiPort midi) {
        const LV2_Descriptor& d = *lib_.descriptor;
        for (size_t c = 0; c < 2; ++c) {
            d.connect_port(handle_, audioInputs_[c], in_[c].data());
            d.connect_port(handle_, audioOutputs_[c], inPlace ? in_[c].data() : out_[c].data());
        }
        outputs_ = inPlace ? &in_ : &out_;
        for (uint32_t port : controlInputs_) d.connect_port(handle_, port, &controls_[port]);
        for (uint32_t port : controlOutputs_) d.connect_port(handle_, port, &controls_[port]);
        d.connect_port(handle_, *midiIn_, midi == midiPort::Sequence ? sequence_.data() : nullptr);
        midiConnected_ = midi == midiPort::Sequence;
    }

    void activate() {
        lib_.descriptor->activate(handle_);
        active_ = true;
    }

    void deactivate() {
        lib_.descriptor->deactivate(handle_);
        active_ = false;
    }

    properties save() {
        properties saved;
        if (state_->save(handle_, storeProperty, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr) !=
            LV2_STATE_SUCCESS) {
            fuzz::Fail("save failed");
        }
        return saved;
    }

    void setControl(fuzz::Input& in) {
        const uint32_t port = controlInputs_[in.Below(static_cast<uint32_t>(controlInputs_.size()))];
        const host::Lv2Port& info = lib_.ports[port];
        const double v = in.Value();
        // Special values as they are, the others over a range a little wider
        // than the port's.
        const bool spread = in.Flag() && std::isfinite(v) && std::fabs(v) <= 2;
        const double span = info.max - info.min;
        controls_[port] = static_cast<float>(spread ? info.min - span / 4 + v * span * 1.5 : v);
    }

    // The sequence's header and events. The header's size never claims more
    // than the buffer holds (a host's promise); the events inside may claim
    // anything.
    void emptySequence() {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence_.data());
        *seq = {{sizeof(LV2_Atom_Sequence_Body), lib_.sequence}, {0, 0}};
    }

    // Whether an event reached the sequence (the parameters may have moved).
    bool writeSequence(fuzz::Input& in, uint32_t frames) {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence_.data());
        // Nothing of an earlier run may show through a stretched size: an
        // input must do the same alone.
        std::fill(sequence_.begin(), sequence_.end(), 0);
        emptySequence();
        const uint32_t kind = in.Below(8);
        if (kind == 0) return false;
        seq->body.unit = pick(in, {0, lib_.frameTime, lib_.beatTime});
        if (kind == 1) seq->atom.type = in.Flag() ? lib_.chunk : in.Take<uint32_t>();
        auto* bytes = reinterpret_cast<uint8_t*>(sequence_.data());
        constexpr size_t room = kSequenceCapacity - sizeof(LV2_Atom);
        if (kind == 2) {
            // Raw bytes after the header, and a size of any value within the buffer.
            seq->atom.size = in.Take<uint16_t>() % (room + 1);
            const auto rest = in.Rest();
            std::memcpy(bytes + sizeof(LV2_Atom_Sequence), rest.data(),
                        std::min(rest.size(), kSequenceCapacity - sizeof(LV2_Atom_Sequence)));
            return seq->atom.size > sizeof(LV2_Atom_Sequence_Body);
        }
        size_t end = sizeof(LV2_Atom_Sequence);
        const uint32_t count = in.Below(kMaxEvents + 1);
        for (uint32_t i = 0; i < count && end + sizeof(LV2_Atom_Event) + 8 <= kSequenceCapacity; ++i) {
            LV2_Atom_Event event{};
            event.time.frames = in.Flag() ? in.Take<int64_t>() : in.Take<uint16_t>() % (frames + 2);
            event.body.type = pick(in, {lib_.midiEvent, lib_.midiEvent, lib_.atomFloat});
            const uint32_t payload = in.Below(9);
            // Now and then a size that runs past the sequence.
            event.body.size = in.Below(16) == 0 ? in.Take<uint32_t>() : payload;
            std::memcpy(bytes + end, &event, sizeof event);
            uint8_t message[8] = {};
            if (payload >= 3 && in.Flag()) {
                message[0] = static_cast<uint8_t>(0xB0 | in.Below(16));
                message[1] = static_cast<uint8_t>(70 + in.Below(3));
                message[2] = in.Take<uint8_t>();
            } else {
                for (uint32_t b = 0; b < payload; ++b) message[b] = in.Take<uint8_t>();
            }
            std::memcpy(bytes + end + sizeof event, message, payload);
            end += lv2_atom_pad_size(static_cast<uint32_t>(sizeof event) + payload);
        }
        seq->atom.size = static_cast<uint32_t>(end - sizeof(LV2_Atom));
        if (in.Below(8) == 0) {
            seq->atom.size = in.Take<uint16_t>() % (room + 1);  // truncated or stretched
            return true;
        }
        return count > 0;
    }

    void runScripted(fuzz::Input& in) {
        const uint32_t frames = in.Take<uint16_t>() % (kMaxFrames + 1);
        const bool events = writeSequence(in, frames) && midiConnected_;
        if (!active_) return;  // run only between activate and deactivate
        for (size_t c = 0; c < 2; ++c) std::copy_n(lib_.signal[c].begin(), frames, in_[c].begin());
        run(frames, events);
    }

    // One run, and what it must show: finite samples, and control outputs
    // in range that follow the control inputs.
    void run(uint32_t frames, bool midiEvents) {
        std::vector<bool> changed(controlInputs_.size(), false);
        for (size_t i = 0; i < controlInputs_.size(); ++i) {
            const float v = controls_[controlInputs_[i]];
            if (std::isnan(v) || v == applied_[i]) continue;
            applied_[i] = v;
            changed[i] = true;
        }
        // A sample the plug-in leaves unwritten fails the check below
        // (in place, the output holds the input).
        if (outputs_ == &out_) {
            for (auto& channel : out_) std::fill_n(channel.begin(), frames, __builtin_nanf(""));
        }
        lib_.descriptor->run(handle_, frames);
        for (const auto& channel : *outputs_) {
            for (uint32_t i = 0; i < frames; ++i) {
                if (!std::isfinite(channel[i])) fuzz::Fail("a sample out is not finite");
            }
        }
        for (size_t i = 0; i < controlOutputs_.size(); ++i) {
            const host::Lv2Port& info = lib_.ports[controlOutputs_[i]];
            const float shown = controls_[info.index];
            if (!(shown >= info.min && shown <= info.max)) failWith("the value shown is outside the port's range", info.index);
            std::optional<float> expected;
            if (midiEvents) {
                expected.reset();
            } else if (changed[i]) {
                expected = appliedValue(lib_.ports[controlInputs_[i]], applied_[i]);
            } else if (shown_[i]) {
                expected = *shown_[i];
            }
            if (expected && std::fabs(shown - *expected) > 1e-5f * std::max(1.0f, std::fabs(*expected))) {
                std::fprintf(stderr, "fuzz: shown %.9g, expected %.9g\n", shown, *expected);
                failWith(changed[i] ? "the value shown is not the one just applied" : "the value shown changed by itself",
                         info.index);
            }
            shown_[i] = midiEvents ? std::nullopt : std::optional<float>(shown);
        }
    }

    // The value a control input puts in effect.
    static float appliedValue(const host::Lv2Port& port, float v) {
        const double plain = std::clamp(static_cast<double>(v), static_cast<double>(port.min), static_cast<double>(port.max));
        return static_cast<float>(port.integer ? std::round(plain) : plain);
    }

    // The plug-in's view of its control inputs and the values in effect
    // after a restore: the saved port values apply, the values shown are
    // not known until a run shows them.
    void followRestore() {
        const properties saved = save();
        for (const property& p : saved) {
            if (p.key != lib_.portsKey) continue;
            if (p.value.size() != sizeof(LV2_Atom_Vector_Body) + applied_.size() * sizeof(float)) {
                fuzz::Fail("the saved port values have the wrong size");
            }
            std::memcpy(applied_.data(), p.value.data() + sizeof(LV2_Atom_Vector_Body), applied_.size() * sizeof(float));
        }
        shown_.assign(controlOutputs_.size(), std::nullopt);
    }

    std::vector<uint8_t> propertyValue(fuzz::Input& in, const property* saved, bool ports) {
        const std::vector<uint8_t> none;
        const std::vector<uint8_t>& base = saved != nullptr ? saved->value : none;
        switch (in.Below(5)) {
            case 0: return base;
            case 1: {  // a patch of the saved bytes
                std::vector<uint8_t> value = base;
                if (value.empty()) return value;
                const size_t at = in.Take<uint16_t>() % value.size();
                const size_t length = std::min<size_t>(in.Below(16) + 1, value.size() - at);
                for (size_t i = 0; i < length; ++i) value[at + i] = in.Take<uint8_t>();
                return value;
            }
            case 2: {  // cut short
                const size_t length = base.empty() ? 0 : in.Take<uint16_t>() % base.size();
                return {base.begin(), base.begin() + static_cast<std::ptrdiff_t>(length)};
            }
            case 3:
                if (ports) {  // well formed, with any floats
                    std::vector<uint8_t> value(sizeof(LV2_Atom_Vector_Body) + applied_.size() * sizeof(float));
                    const LV2_Atom_Vector_Body header{sizeof(float), lib_.atomFloat};
                    std::memcpy(value.data(), &header, sizeof header);
                    for (size_t i = 0; i < applied_.size(); ++i) {
                        const float f = static_cast<float>(in.Value());
                        std::memcpy(value.data() + sizeof header + i * sizeof f, &f, sizeof f);
                    }
                    return value;
                }
                [[fallthrough]];
            default: {  // any bytes
                const size_t length = in.Take<uint16_t>() % (kMaxPropertySize + 1);
                std::vector<uint8_t> value(length);
                for (uint8_t& b : value) b = in.Take<uint8_t>();
                return value;
            }
        }
    }

    void restore(fuzz::Input& in) {
        const properties before = save();
        // What to restore from: this instance's state now or the fresh one's.
        const properties& source = in.Flag() ? before : defaultState_;
        properties offered;
        for (const property& saved : source) {
            if (in.Below(6) == 0) continue;  // missing
            const bool ports = saved.key == lib_.portsKey;
            const uint32_t type = pick(in, {saved.type, saved.type, ports ? lib_.chunk : lib_.vector, lib_.atomFloat, 0});
            const uint32_t flags = in.Flag() ? saved.flags : in.Take<uint32_t>();
            offered.push_back({saved.key, type, flags, propertyValue(in, &saved, ports)});
        }
        // Now and then a property under a key the plug-in does not know.
        if (in.Below(4) == 0) offered.push_back({in.Take<uint16_t>(), lib_.chunk, 0, propertyValue(in, nullptr, false)});
        const bool noRetrieve = in.Below(16) == 0;
        const LV2_State_Status status =
            state_->restore(handle_, noRetrieve ? nullptr : retrieveProperty, &offered, 0, nullptr);
        const properties after = save();
        if (status != LV2_STATE_SUCCESS) {
            if (after != before) fuzz::Fail("a refused restore changed the saved state");
            return;
        }
        properties again = after;
        if (state_->restore(handle_, retrieveProperty, &again, 0, nullptr) != LV2_STATE_SUCCESS) {
            fuzz::Fail("a restored state, saved, is refused");
        }
        if (save() != after) fuzz::Fail("a restored state does not round-trip");
        followRestore();
    }

    void saveFailing(fuzz::Input& in) {
        failingStore store{static_cast<int>(in.Below(2))};
        if (state_->save(handle_, storeFailing, &store, 0, nullptr) == LV2_STATE_SUCCESS) {
            fuzz::Fail("a save whose store failed succeeded");
        }
    }

    library& lib_;
    LV2_Handle handle_ = nullptr;
    const LV2_State_Interface* state_ = nullptr;
    std::vector<uint32_t> controlInputs_, controlOutputs_, audioInputs_, audioOutputs_;
    std::optional<uint32_t> midiIn_;
    std::vector<float> controls_;  // the host's control port values, by port index
    std::array<std::vector<float>, 2> in_, out_;
    std::array<std::vector<float>, 2>* outputs_ = &out_;
    std::vector<uint64_t> sequence_;  // 8-byte cells: atoms are 64-bit aligned
    bool midiConnected_ = true;
    bool active_ = false;
    properties defaultState_;
    // The control input values the plug-in last applied (NaN: none yet), and
    // the control outputs last shown (unknown after a restore or MIDI).
    std::vector<float> applied_;
    std::vector<std::optional<float>> shown_;
};

void script(lv2Subject& subject, std::span<const uint8_t> input) {
    fuzz::Input in(input.data(), input.size());
    for (int step = 0; step < kMaxSteps && !in.Empty(); ++step) subject.Step(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Reused<lv2Subject, kCheckEvery> reused(script);
    reused.Run({data, size});
    return 0;
}
