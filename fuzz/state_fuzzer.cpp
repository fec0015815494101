// State loading as a host does it: the bytes arrive through
// IComponent::setState, IEditController::setComponentState or
// IEditController::setState, over a seekable or a non-seekable stream that
// may deliver short reads. What was accepted must come back: the state saved
// after a successful load, loaded into a fresh instance and saved again,
// gives the same bytes. A rejected component state leaves the instance as it
// was, except for one documented case: a complete state whose custom block
// the effect has no loader for applies its parameters and still reports the
// failure. The fresh instance of the round trip is the run's one instance,
// reset.
//
// Input: one byte of stream choices, then the state bytes.
//   bits 0-1  entry: 0 and 3 IComponent::setState, 1 setComponentState,
//             2 IEditController::setState (the controller's own state)
//   bit  2    stream cannot seek or tell
//   bits 3-7  > 0: every read returns at most that many bytes
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fail.h"
#include "fuzz/input.h"
#include "fuzz/instance.h"
#include "host/streams.h"

namespace {

enum class Entry { ComponentSetState, ControllerSetComponentState, ControllerSetState };

Vst3TResult load(host::Plugin& plugin, Entry entry, host::MemoryStream& stream) {
    switch (entry) {
        case Entry::ComponentSetState:
            return plugin.Component()->lpVtbl->setState(plugin.Component(), stream.Interface());
        case Entry::ControllerSetComponentState:
            return plugin.Controller()->lpVtbl->setComponentState(plugin.Controller(), stream.Interface());
        case Entry::ControllerSetState:
            return plugin.Controller()->lpVtbl->setState(plugin.Controller(), stream.Interface());
    }
    return VST3_kResultFalse;
}

// The controller's own state is saved by the controller, everything else by
// the component.
std::vector<uint8_t> save(host::Plugin& plugin, Entry entry) {
    auto stream = host::MakeRef<host::MemoryStream>();
    Vst3TResult r = entry == Entry::ControllerSetState
                        ? plugin.Controller()->lpVtbl->getState(plugin.Controller(), stream->Interface())
                        : plugin.Component()->lpVtbl->getState(plugin.Component(), stream->Interface());
    if (r != VST3_kResultOk) fuzz::Fail("getState failed");
    return stream->Bytes();
}

uint64_t littleEndian(const std::vector<uint8_t>& bytes, size_t at, size_t size) {
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) v |= uint64_t{bytes[at + i]} << (8 * i);
    return v;
}

// Magic, version 1 or 2, records, then a non-zero custom marker: version 1's
// custom data runs to the end, version 2's has a length within the limit
// and that many bytes follow.
bool customDataWithoutLoader(const std::vector<uint8_t>& bytes) {
    constexpr size_t kHeader = 14;
    constexpr uint64_t kMaxCustomLength = 67108864;
    if (bytes.size() < kHeader) return false;
    const uint64_t version = littleEndian(bytes, 6, 4);
    const uint64_t count = littleEndian(bytes, 10, 4);
    if (count > 0x7FFFFFFF) return false;
    const uint64_t marker = kHeader + 12 * count;
    if (marker + 4 > bytes.size() || littleEndian(bytes, marker, 4) == 0) return false;
    if (version == 1) return true;
    if (marker + 12 > bytes.size()) return false;
    const uint64_t length = littleEndian(bytes, marker + 4, 8);
    return length <= kMaxCustomLength && marker + 12 + length <= bytes.size();
}

void loadAndRoundTrip(fuzz::Instance& instance, std::span<const std::uint8_t> input) {
    fuzz::Input in(input.data(), input.size());
    const std::uint8_t choices = in.Take<std::uint8_t>();
    static constexpr Entry kEntries[] = {Entry::ComponentSetState, Entry::ControllerSetComponentState,
                                         Entry::ControllerSetState, Entry::ComponentSetState};
    const Entry entry = kEntries[choices & 3];
    host::StreamBehaviour behaviour;
    behaviour.seekable = (choices & 4) == 0;
    behaviour.maxReadPerCall = choices >> 3;
    const std::span<const std::uint8_t> rest = in.Rest();
    const std::vector<uint8_t> bytes(rest.begin(), rest.end());

    auto stream = host::MakeRef<host::MemoryStream>(bytes, behaviour);
    const bool accepted = load(instance.Plugin(), entry, *stream) == VST3_kResultOk;
    const std::vector<uint8_t> saved = save(instance.Plugin(), entry);

    if (!accepted) {
        if (entry != Entry::ControllerSetState && saved != instance.DefaultState() &&
            !customDataWithoutLoader(bytes)) {
            fuzz::Fail("a rejected state changed the instance");
        }
        return;
    }
    instance.Reset();
    auto again = host::MakeRef<host::MemoryStream>(saved);
    if (load(instance.Plugin(), entry, *again) != VST3_kResultOk) fuzz::Fail("a saved state was rejected");
    if (save(instance.Plugin(), entry) != saved) fuzz::Fail("a saved state did not round-trip");
}

}  // namespace

// A 1 KiB state holds 80 parameter records, more than any path of the state
// decoder needs; longer inputs only cost time in proportion (libFuzzer would
// grow them to 4 KiB). The limit is the target's own, so a run started by
// hand gets it too; a -max_len given on the command line wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
    }
    static std::vector<char*> args;
    static char maxLen[] = "-max_len=1024";
    args.assign(*argv, *argv + *argc);
    args.push_back(maxLen);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ReusedInstance instance(loadAndRoundTrip);
    instance.Run({data, size});
    return 0;
}
