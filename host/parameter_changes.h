// The host's IParameterChanges and IParamValueQueue. A host builds one per
// block (input changes) and hands an empty one for the plug-in's output
// changes. Queues are pooled, so rebuilding for every block does not allocate
// once the pool has grown to the block's needs.
#pragma once

#include "host/com.h"

#include <memory>
#include <span>
#include <vector>

namespace host {

struct ParameterPoint {
    Vst3ParamID id;
    int32_t sampleOffset;
    Vst3ParamValue value;
};

class ParameterChanges;

// One parameter's points. Its references are those of the owning changes
// object: the queue pointer is borrowed for one process call.
class ParamValueQueue {
public:
    explicit ParamValueQueue(ParameterChanges& owner);

    Vst3IParamValueQueue* Interface() { return &facet_.facet.iface; }
    Vst3ParamID Id() const { return id_; }
    struct Point {
        int32_t sampleOffset;
        Vst3ParamValue value;
    };
    // Points in the order they were added; a host adds them by rising offset.
    const std::vector<Point>& Points() const { return points_; }

private:
    friend class ParameterChanges;
    void reset(Vst3ParamID id);

    static Vst3ParamID getParameterId(Vst3IParamValueQueue* self);
    static int32_t getPointCount(Vst3IParamValueQueue* self);
    static Vst3TResult getPoint(Vst3IParamValueQueue* self, int32_t index, int32_t* sampleOffset,
                                Vst3ParamValue* value);
    static Vst3TResult addPoint(Vst3IParamValueQueue* self, int32_t sampleOffset, Vst3ParamValue value,
                                int32_t* index);
    static ParamValueQueue& of(Vst3IParamValueQueue* self);

    static const Vst3IParamValueQueueVtbl vtbl;

    // The shared reference count, then the way back to this queue.
    struct QueueFacet {
        Facet<Vst3IParamValueQueue> facet;
        ParamValueQueue* queue;
    };
    QueueFacet facet_;
    Vst3ParamID id_ = 0;
    std::vector<Point> points_;
};

class ParameterChanges final : public RefCounted {
public:
    ParameterChanges();
    ~ParameterChanges() override;

    Vst3IParameterChanges* Interface() { return &facet_.iface; }

    // Empties the list; the queue objects stay for reuse.
    void Clear();
    // Appends a point to the queue of `point.id`, making the queue if needed.
    void Add(const ParameterPoint& point);
    // Clear, then Add each point in order.
    void Set(std::span<const ParameterPoint> points);

    int32_t QueueCount() const { return used_; }
    const ParamValueQueue& Queue(int32_t index) const { return *queues_[static_cast<size_t>(index)]; }
    // The queue of `id`, or null.
    const ParamValueQueue* Find(Vst3ParamID id) const;

    void* FindInterface(const uint8_t* iid) override;

private:
    ParamValueQueue& queueFor(Vst3ParamID id, int32_t* index);

    static int32_t getParameterCount(Vst3IParameterChanges* self);
    static Vst3IParamValueQueue* getParameterData(Vst3IParameterChanges* self, int32_t index);
    static Vst3IParamValueQueue* addParameterData(Vst3IParameterChanges* self, const Vst3ParamID* id,
                                                  int32_t* index);

    static const Vst3IParameterChangesVtbl vtbl;

    Facet<Vst3IParameterChanges> facet_;
    std::vector<std::unique_ptr<ParamValueQueue>> queues_;  // [0, used_) are live
    int32_t used_ = 0;
};

}  // namespace host
