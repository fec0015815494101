#include "host/component_handler.h"

namespace host {

const Vst3IComponentHandlerVtbl ComponentHandler::handlerVtbl = {
    facetQueryInterface<Vst3IComponentHandler>,
    facetAddRef<Vst3IComponentHandler>,
    facetRelease<Vst3IComponentHandler>,
    beginEdit,
    performEdit,
    endEdit,
    restartComponent,
};

const Vst3IComponentHandler2Vtbl ComponentHandler::handler2Vtbl = {
    facetQueryInterface<Vst3IComponentHandler2>,
    facetAddRef<Vst3IComponentHandler2>,
    facetRelease<Vst3IComponentHandler2>,
    setDirty,
    requestOpenEditor,
    startGroupEdit,
    finishGroupEdit,
};

ComponentHandler::ComponentHandler(bool withHandler2)
    : handler_{{&handlerVtbl}, this}, handler2_{{&handler2Vtbl}, this}, withHandler2_(withHandler2) {}

void* ComponentHandler::FindInterface(const uint8_t* iid) {
    if (SameId(iid, VST3_IID_FUnknown) || SameId(iid, VST3_IID_IComponentHandler)) return &handler_.iface;
    if (withHandler2_ && SameId(iid, VST3_IID_IComponentHandler2)) return &handler2_.iface;
    return nullptr;
}

std::vector<HandlerCall> ComponentHandler::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void ComponentHandler::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void ComponentHandler::record(HandlerCall call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }
    if (onCall_) onCall_(call);
}

Vst3TResult ComponentHandler::beginEdit(Vst3IComponentHandler* self, Vst3ParamID id) {
    Self<ComponentHandler>(self).record({.kind = HandlerCall::Kind::BeginEdit, .id = id});
    return VST3_kResultOk;
}

Vst3TResult ComponentHandler::performEdit(Vst3IComponentHandler* self, Vst3ParamID id, Vst3ParamValue value) {
    Self<ComponentHandler>(self).record({.kind = HandlerCall::Kind::PerformEdit, .id = id, .value = value});
    return VST3_kResultOk;
}

Vst3TResult ComponentHandler::endEdit(Vst3IComponentHandler* self, Vst3ParamID id) {
    Self<ComponentHandler>(self).record({.kind = HandlerCall::Kind::EndEdit, .id = id});
    return VST3_kResultOk;
}

Vst3TResult ComponentHandler::restartComponent(Vst3IComponentHandler* self, int32_t flags) {
    Self<ComponentHandler>(self).record({.kind = HandlerCall::Kind::RestartComponent, .flags = flags});
    return VST3_kResultOk;
}

Vst3TResult ComponentHandler::setDirty(Vst3IComponentHandler2* self, Vst3TBool state) {
    Self<ComponentHandler>(self).record({.kind = HandlerCall::Kind::SetDirty, .state = state != 0});
    return VST3_kResultOk;
}

Vst3TResult ComponentHandler::requestOpenEditor(Vst3IComponentHandler2* self, const char* name) {
    Self<ComponentHandler>(self).record({.kind = HandlerCall::Kind::RequestOpenEditor, .name = name ? name : ""});
    return VST3_kResultOk;
}

Vst3TResult ComponentHandler::startGroupEdit(Vst3IComponentHandler2* self) {
    Self<ComponentHandler>(self).record({.kind = HandlerCall::Kind::StartGroupEdit});
    return VST3_kResultOk;
}

Vst3TResult ComponentHandler::finishGroupEdit(Vst3IComponentHandler2* self) {
    Self<ComponentHandler>(self).record({.kind = HandlerCall::Kind::FinishGroupEdit});
    return VST3_kResultOk;
}

}  // namespace host
