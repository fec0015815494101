/* Null-tolerant calls into host objects on behalf of the framework. */
#include <stddef.h>
#include <string.h>

#include "korvax/format/vst3/bridge/bridge.h"

Vst3TResult componentHandler_beginEdit(Vst3IComponentHandler* handler, uint32_t id) {
    if (handler == NULL || handler->lpVtbl == NULL || handler->lpVtbl->beginEdit == NULL) return VST3_kResultFalse;
    return handler->lpVtbl->beginEdit(handler, id);
}

Vst3TResult componentHandler_performEdit(Vst3IComponentHandler* handler, uint32_t id, double value) {
    if (handler == NULL || handler->lpVtbl == NULL || handler->lpVtbl->performEdit == NULL) return VST3_kResultFalse;
    return handler->lpVtbl->performEdit(handler, id, value);
}

Vst3TResult componentHandler_endEdit(Vst3IComponentHandler* handler, uint32_t id) {
    if (handler == NULL || handler->lpVtbl == NULL || handler->lpVtbl->endEdit == NULL) return VST3_kResultFalse;
    return handler->lpVtbl->endEdit(handler, id);
}

void componentHandler_latencyChanged(Vst3IComponentHandler* handler) {
    if (handler == NULL || handler->lpVtbl == NULL || handler->lpVtbl->restartComponent == NULL) return;
    handler->lpVtbl->restartComponent(handler, VST3_kLatencyChanged);
}

Vst3TResult componentHandler_setDirty(Vst3IComponentHandler* handler) {
    if (handler == NULL || handler->lpVtbl == NULL || handler->lpVtbl->queryInterface == NULL)
        return VST3_kNotImplemented;
    void* obj = NULL;
    if (handler->lpVtbl->queryInterface(handler, VST3_IID_IComponentHandler2, &obj) != VST3_kResultOk || obj == NULL)
        return VST3_kNotImplemented;
    Vst3IComponentHandler2* second = (Vst3IComponentHandler2*)obj;
    Vst3TResult result = VST3_kNotImplemented;
    if (second->lpVtbl != NULL && second->lpVtbl->setDirty != NULL) result = second->lpVtbl->setDirty(second, 1);
    if (second->lpVtbl != NULL && second->lpVtbl->release != NULL) second->lpVtbl->release(second);
    return result;
}

void funknown_addRef(void* object) {
    Vst3FUnknown* unknown = (Vst3FUnknown*)object;
    if (unknown == NULL || unknown->lpVtbl == NULL || unknown->lpVtbl->addRef == NULL) return;
    unknown->lpVtbl->addRef(unknown);
}

void funknown_release(void* object) {
    Vst3FUnknown* unknown = (Vst3FUnknown*)object;
    if (unknown == NULL || unknown->lpVtbl == NULL || unknown->lpVtbl->release == NULL) return;
    unknown->lpVtbl->release(unknown);
}

int32_t getParameterChangeCount(Vst3IParameterChanges* changes) {
    if (changes == NULL || changes->lpVtbl == NULL || changes->lpVtbl->getParameterCount == NULL) return 0;
    return changes->lpVtbl->getParameterCount(changes);
}

Vst3IParamValueQueue* getParameterData(Vst3IParameterChanges* changes, int32_t index) {
    if (changes == NULL || changes->lpVtbl == NULL || changes->lpVtbl->getParameterData == NULL) return NULL;
    return changes->lpVtbl->getParameterData(changes, index);
}

uint32_t getParameterId(Vst3IParamValueQueue* queue) {
    if (queue == NULL || queue->lpVtbl == NULL || queue->lpVtbl->getParameterId == NULL) return 0;
    return queue->lpVtbl->getParameterId(queue);
}

int32_t getPointCount(Vst3IParamValueQueue* queue) {
    if (queue == NULL || queue->lpVtbl == NULL || queue->lpVtbl->getPointCount == NULL) return 0;
    return queue->lpVtbl->getPointCount(queue);
}

int32_t getPoints(Vst3IParamValueQueue* queue, uint32_t id, int32_t first, int32_t count, Vst3PointRecord* records) {
    if (queue == NULL || records == NULL || queue->lpVtbl == NULL || queue->lpVtbl->getPoint == NULL) return 0;
    Vst3TResult (*const getPoint)(Vst3IParamValueQueue*, int32_t, int32_t*, double*) = queue->lpVtbl->getPoint;
    Vst3PointRecord* record = records;
    const int32_t end = first + count;
    for (int32_t i = first; i < end; ++i) {
        /* Stamped before the call: a refused point's record is taken by the next. */
        record->id = id;
        if (getPoint(queue, i, &record->sampleOffset, &record->value) == VST3_kResultOk) ++record;
    }
    return (int32_t)(record - records);
}

int32_t getEventCount(Vst3IEventList* list) {
    if (list == NULL || list->lpVtbl == NULL || list->lpVtbl->getEventCount == NULL) return 0;
    return list->lpVtbl->getEventCount(list);
}

Vst3TResult getEvent(Vst3IEventList* list, int32_t index, Vst3Event* event) {
    if (list == NULL || event == NULL || list->lpVtbl == NULL || list->lpVtbl->getEvent == NULL)
        return VST3_kResultFalse;
    return list->lpVtbl->getEvent(list, index, event);
}

void addOutputNote(Vst3IEventList* list, int32_t sampleOffset, uint8_t channel, uint8_t pitch, uint8_t velocity,
                   uint8_t noteOn) {
    if (list == NULL || list->lpVtbl == NULL || list->lpVtbl->addEvent == NULL) return;
    Vst3Event e;
    memset(&e, 0, sizeof e);
    e.busIndex = 0;
    e.sampleOffset = sampleOffset;
    e.ppqPosition = 0.0;
    e.flags = 0;
    if (noteOn) {
        e.type = VST3_kNoteOnEvent;
        e.noteOn.channel = (int16_t)channel;
        e.noteOn.pitch = (int16_t)pitch;
        e.noteOn.tuning = 0.0f;
        e.noteOn.velocity = (float)velocity / 127.0f;
        e.noteOn.length = 0;
        e.noteOn.noteId = -1;
    } else {
        e.type = VST3_kNoteOffEvent;
        e.noteOff.channel = (int16_t)channel;
        e.noteOff.pitch = (int16_t)pitch;
        e.noteOff.velocity = (float)velocity / 127.0f;
        e.noteOff.noteId = -1;
        e.noteOff.tuning = 0.0f;
    }
    list->lpVtbl->addEvent(list, &e);
}
