/*
 * The C side's services to the framework: making the host-facing component
 * object, and small null-tolerant calls into host objects.
 */
#ifndef KORVAX_BRIDGE_H
#define KORVAX_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#include "vst3/vst3_c_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Module entry, called by the exported module functions. */
void* korvaxGetPluginFactory(void);
int32_t korvaxModuleEntry(void);
int32_t korvaxModuleExit(void);

/* The host-facing component object for a framework handle; null when out of
   memory. It starts with one reference. */
void* createComponent(uintptr_t handle);

/* The host-facing plug view for a component's editor, holding one reference
   on `owner`; null when the processor offers no editor or out of memory. */
void* createPlugView(Vst3IEditController* owner, uintptr_t componentHandle);
/* The frame's resizeView for the view; kResultFalse without a frame. The
   frame and the view are kept alive for the duration of the call. */
Vst3TResult requestPlugViewResize(void* view, Vst3ViewRect* rect);
/* A timer handler registered with the run loop of the view's frame, ticking
   `id`; null without a frame or run loop, or when registration fails. */
void* startPlugViewTimer(void* view, uintptr_t id, uint64_t intervalMs);
/* Unregisters the timer and drops its creation reference; a tick the host
   still delivers afterwards does nothing. */
void stopPlugViewTimer(void* timer);

/* IComponentHandler calls; kResultFalse (or nothing) when the handler, its
   table or the slot is null. */
Vst3TResult componentHandler_beginEdit(Vst3IComponentHandler* handler, uint32_t id);
Vst3TResult componentHandler_performEdit(Vst3IComponentHandler* handler, uint32_t id, double value);
Vst3TResult componentHandler_endEdit(Vst3IComponentHandler* handler, uint32_t id);
void componentHandler_latencyChanged(Vst3IComponentHandler* handler);
Vst3TResult componentHandler_setDirty(Vst3IComponentHandler* handler);

void funknown_addRef(void* object);
void funknown_release(void* object);

/* Host parameter changes and events, read on the audio thread. */
int32_t getParameterChangeCount(Vst3IParameterChanges* changes);
Vst3IParamValueQueue* getParameterData(Vst3IParameterChanges* changes, int32_t index);
uint32_t getParameterId(Vst3IParamValueQueue* queue);
int32_t getPointCount(Vst3IParamValueQueue* queue);
/* A change record as the framework keeps it. */
typedef struct Vst3PointRecord {
    uint32_t id;
    double value;
    int32_t sampleOffset;
} Vst3PointRecord;
/* Reads points first .. first + count - 1 of a queue straight into the
   caller's records, each stamped with `id`, in one pass with the queue
   checked once. A point the host refuses is left out (the next one takes
   its record). Returns how many were stored. */
int32_t getPoints(Vst3IParamValueQueue* queue, uint32_t id, int32_t first, int32_t count, Vst3PointRecord* records);
int32_t getEventCount(Vst3IEventList* list);
Vst3TResult getEvent(Vst3IEventList* list, int32_t index, Vst3Event* event);
void addOutputNote(Vst3IEventList* list, int32_t sampleOffset, uint8_t channel, uint8_t pitch, uint8_t velocity,
                   uint8_t noteOn);

#ifdef __cplusplus
}
#endif

#endif
