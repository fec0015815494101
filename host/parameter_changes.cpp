/*
 * Carries automation points between host and plug-in. The host fills the list through Add or Set,
 * and the plug-in reads or extends it through the two function tables, whose functions recover
 * their object from the interface pointer. Both sides pick a queue through queueFor, which keeps
 * one per parameter ID. The queues form a pool of which only the first used_ are live, so a later
 * block refills the same objects.
 */
#include "host/parameter_changes.h"

namespace host {
namespace {

// Room a queue has before its first allocation: more points than any block of
// ordinary automation carries.
constexpr size_t kInitialPointCapacity = 64;

}  // namespace

const Vst3IParamValueQueueVtbl ParamValueQueue::vtbl = {
    facetQueryInterface<Vst3IParamValueQueue>,
    facetAddRef<Vst3IParamValueQueue>,
    facetRelease<Vst3IParamValueQueue>,
    getParameterId,
    getPointCount,
    getPoint,
    addPoint,
};

// The changes object is the facet's owner, so a reference taken on a queue counts there.
ParamValueQueue::ParamValueQueue(ParameterChanges& owner) : facet_{{{&vtbl}, &owner}, this} {
    points_.reserve(kInitialPointCapacity);
}

void ParamValueQueue::reset(Vst3ParamID id) {
    id_ = id;
    points_.clear();
}

// The cast holds only while the interface is the first member of the facet and the facet the first
// member of QueueFacet.
ParamValueQueue& ParamValueQueue::of(Vst3IParamValueQueue* self) {
    return *reinterpret_cast<QueueFacet*>(self)->queue;
}

Vst3ParamID ParamValueQueue::getParameterId(Vst3IParamValueQueue* self) { return of(self).id_; }

int32_t ParamValueQueue::getPointCount(Vst3IParamValueQueue* self) {
    return static_cast<int32_t>(of(self).points_.size());
}

Vst3TResult ParamValueQueue::getPoint(Vst3IParamValueQueue* self, int32_t index, int32_t* sampleOffset,
                                      Vst3ParamValue* value) {
    const auto& points = of(self).points_;
    if (!sampleOffset || !value || index < 0 || static_cast<size_t>(index) >= points.size())
        return VST3_kInvalidArgument;
    *sampleOffset = points[static_cast<size_t>(index)].sampleOffset;
    *value = points[static_cast<size_t>(index)].value;
    return VST3_kResultOk;
}

Vst3TResult ParamValueQueue::addPoint(Vst3IParamValueQueue* self, int32_t sampleOffset, Vst3ParamValue value,
                                      int32_t* index) {
    auto& points = of(self).points_;
    // The size before the push is the new point's index: with two points held, the third reports
    // 2. Points are appended, not sorted by offset.
    if (index) *index = static_cast<int32_t>(points.size());
    points.push_back({sampleOffset, value});
    return VST3_kResultOk;
}

const Vst3IParameterChangesVtbl ParameterChanges::vtbl = {
    facetQueryInterface<Vst3IParameterChanges>,
    facetAddRef<Vst3IParameterChanges>,
    facetRelease<Vst3IParameterChanges>,
    getParameterCount,
    getParameterData,
    addParameterData,
};

ParameterChanges::ParameterChanges() : facet_{{&vtbl}, this} {}
ParameterChanges::~ParameterChanges() = default;

void* ParameterChanges::FindInterface(const uint8_t* iid) {
    if (SameId(iid, VST3_IID_FUnknown) || SameId(iid, VST3_IID_IParameterChanges)) return &facet_.iface;
    return nullptr;
}

// Old queues keep their IDs and points until reset, but the searches and the reported count stop
// at used_.
void ParameterChanges::Clear() { used_ = 0; }

void ParameterChanges::Add(const ParameterPoint& point) {
    queueFor(point.id, nullptr).points_.push_back({point.sampleOffset, point.value});
}

void ParameterChanges::Set(std::span<const ParameterPoint> points) {
    Clear();
    for (const ParameterPoint& p : points) Add(p);
}

const ParamValueQueue* ParameterChanges::Find(Vst3ParamID id) const {
    for (int32_t i = 0; i < used_; ++i)
        if (queues_[static_cast<size_t>(i)]->id_ == id) return queues_[static_cast<size_t>(i)].get();
    return nullptr;
}

ParamValueQueue& ParameterChanges::queueFor(Vst3ParamID id, int32_t* index) {
    for (int32_t i = 0; i < used_; ++i) {
        if (queues_[static_cast<size_t>(i)]->id_ == id) {
            if (index) *index = i;
            return *queues_[static_cast<size_t>(i)];
        }
    }
    // Reached with a full pool only when all its queues are live. The vector holds pointers, so
    // its growth moves no queue and interfaces already handed out stay valid.
    if (static_cast<size_t>(used_) == queues_.size()) queues_.push_back(std::make_unique<ParamValueQueue>(*this));
    ParamValueQueue& queue = *queues_[static_cast<size_t>(used_)];
    // A pooled queue still holds its earlier ID and points. After Clear on a pool of three, the
    // first new ID takes queue 0 and used_ becomes 1.
    queue.reset(id);
    if (index) *index = used_;
    ++used_;
    return queue;
}

int32_t ParameterChanges::getParameterCount(Vst3IParameterChanges* self) { return Self<ParameterChanges>(self).used_; }

Vst3IParamValueQueue* ParameterChanges::getParameterData(Vst3IParameterChanges* self, int32_t index) {
    ParameterChanges& changes = Self<ParameterChanges>(self);
    if (index < 0 || index >= changes.used_) return nullptr;
    return changes.queues_[static_cast<size_t>(index)]->Interface();
}

Vst3IParamValueQueue* ParameterChanges::addParameterData(Vst3IParameterChanges* self, const Vst3ParamID* id,
                                                        int32_t* index) {
    if (!id) return nullptr;
    // An ID already in the list yields its existing queue, points included.
    return Self<ParameterChanges>(self).queueFor(*id, index).Interface();
}

}  // namespace host
