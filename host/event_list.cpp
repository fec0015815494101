#include "host/event_list.h"

namespace host {
namespace {

// Hosts deliver small per-block lists; this keeps typical blocks allocation free.
constexpr size_t kInitialCapacity = 256;

}  // namespace

const Vst3IEventListVtbl EventList::vtbl = {
    facetQueryInterface<Vst3IEventList>,
    facetAddRef<Vst3IEventList>,
    facetRelease<Vst3IEventList>,
    getEventCount,
    getEvent,
    addEvent,
};

EventList::EventList() : facet_{{&vtbl}, this} { events_.reserve(kInitialCapacity); }

void* EventList::FindInterface(const uint8_t* iid) {
    if (SameId(iid, VST3_IID_FUnknown) || SameId(iid, VST3_IID_IEventList)) return &facet_.iface;
    return nullptr;
}

int32_t EventList::getEventCount(Vst3IEventList* self) {
    return static_cast<int32_t>(Self<EventList>(self).events_.size());
}

Vst3TResult EventList::getEvent(Vst3IEventList* self, int32_t index, Vst3Event* e) {
    const auto& events = Self<EventList>(self).events_;
    if (!e || index < 0 || static_cast<size_t>(index) >= events.size()) return VST3_kInvalidArgument;
    *e = events[static_cast<size_t>(index)];
    return VST3_kResultOk;
}

Vst3TResult EventList::addEvent(Vst3IEventList* self, Vst3Event* e) {
    if (!e) return VST3_kInvalidArgument;
    Self<EventList>(self).events_.push_back(*e);
    return VST3_kResultOk;
}

Vst3Event NoteOn(int32_t sampleOffset, int16_t channel, int16_t pitch, float velocity, int32_t noteId) {
    Vst3Event e{};
    e.sampleOffset = sampleOffset;
    e.type = VST3_kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    e.noteOn.noteId = noteId;
    return e;
}

Vst3Event NoteOff(int32_t sampleOffset, int16_t channel, int16_t pitch, float velocity, int32_t noteId) {
    Vst3Event e{};
    e.sampleOffset = sampleOffset;
    e.type = VST3_kNoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = noteId;
    return e;
}

}  // namespace host
