// The host's IEventList: events a host sends into a block, or collects from
// the plug-in's output events.
#pragma once

#include "host/com.h"

#include <vector>

namespace host {

class EventList final : public RefCounted {
public:
    EventList();

    Vst3IEventList* Interface() { return &facet_.iface; }
    void Add(const Vst3Event& event) { events_.push_back(event); }
    void Clear() { events_.clear(); }
    const std::vector<Vst3Event>& Events() const { return events_; }

    void* FindInterface(const uint8_t* iid) override;

private:
    static int32_t getEventCount(Vst3IEventList* self);
    static Vst3TResult getEvent(Vst3IEventList* self, int32_t index, Vst3Event* e);
    static Vst3TResult addEvent(Vst3IEventList* self, Vst3Event* e);

    static const Vst3IEventListVtbl vtbl;

    Facet<Vst3IEventList> facet_;
    std::vector<Vst3Event> events_;
};

// Event builders with the fields a host fills in; noteId -1 is "none".
Vst3Event NoteOn(int32_t sampleOffset, int16_t channel, int16_t pitch, float velocity, int32_t noteId = -1);
Vst3Event NoteOff(int32_t sampleOffset, int16_t channel, int16_t pitch, float velocity, int32_t noteId = -1);

}  // namespace host
