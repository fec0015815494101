// The host's IComponentHandler (optionally with IComponentHandler2). Every
// call is recorded with its arguments so tests can check what a plug-in told
// its host, from whichever thread it called.
#pragma once

#include "host/com.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace host {

struct HandlerCall {
    enum class Kind {
        BeginEdit,
        PerformEdit,
        EndEdit,
        RestartComponent,
        SetDirty,
        RequestOpenEditor,
        StartGroupEdit,
        FinishGroupEdit,
    };
    Kind kind{};
    Vst3ParamID id = 0;       // BeginEdit, PerformEdit, EndEdit
    double value = 0;         // PerformEdit
    int32_t flags = 0;        // RestartComponent
    bool state = false;       // SetDirty
    std::string name{};       // RequestOpenEditor

    bool operator==(const HandlerCall&) const = default;
};

class ComponentHandler final : public RefCounted {
public:
    // Without `withHandler2` the object answers only IComponentHandler, as
    // some hosts do.
    explicit ComponentHandler(bool withHandler2 = true);

    Vst3IComponentHandler* Interface() { return &handler_.iface; }
    std::vector<HandlerCall> Calls() const;
    void ClearCalls();
    // Runs after each call is recorded, on the plug-in's calling thread, as
    // a host that calls back into the plug-in from inside a notification.
    // Set it before the plug-in can call.
    void SetOnCall(std::function<void(const HandlerCall&)> hook) { onCall_ = std::move(hook); }

    void* FindInterface(const uint8_t* iid) override;

private:
    static Vst3TResult beginEdit(Vst3IComponentHandler* self, Vst3ParamID id);
    static Vst3TResult performEdit(Vst3IComponentHandler* self, Vst3ParamID id, Vst3ParamValue value);
    static Vst3TResult endEdit(Vst3IComponentHandler* self, Vst3ParamID id);
    static Vst3TResult restartComponent(Vst3IComponentHandler* self, int32_t flags);
    static Vst3TResult setDirty(Vst3IComponentHandler2* self, Vst3TBool state);
    static Vst3TResult requestOpenEditor(Vst3IComponentHandler2* self, const char* name);
    static Vst3TResult startGroupEdit(Vst3IComponentHandler2* self);
    static Vst3TResult finishGroupEdit(Vst3IComponentHandler2* self);

    void record(HandlerCall call);

    static const Vst3IComponentHandlerVtbl handlerVtbl;
    static const Vst3IComponentHandler2Vtbl handler2Vtbl;

    Facet<Vst3IComponentHandler> handler_;
    Facet<Vst3IComponentHandler2> handler2_;
    bool withHandler2_;
    mutable std::mutex mutex_;
    std::vector<HandlerCall> calls_;
    std::function<void(const HandlerCall&)> onCall_;
};

}  // namespace host
