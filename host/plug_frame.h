// The host's IPlugFrame: answers a plug-in's resize requests the way it is
// told to and records each one. A frame made with a run loop answers
// queries for IRunLoop with it; one made without offers none, like hosts
// that give their run loop elsewhere or not at all. See run_loop.h for a
// whole editor session.
#pragma once

#include "host/com.h"
#include "host/run_loop.h"

#include <functional>
#include <vector>

namespace host {

struct ResizeRequest {
    Vst3ViewRect requested{};
    Vst3ViewRect sizeBefore{};  // what the view's getSize answered inside the call (Accept only)
    Vst3TResult result = VST3_kResultOk;
};

class PlugFrame final : public RefCounted {
public:
    enum class ResizeAnswer {
        Accept,  // getSize, then onSize with the requested rect; onSize's result
        Refuse,  // kResultFalse
        Remove,  // removed() on the view from inside the call, then kResultFalse
    };

    explicit PlugFrame(Ref<RunLoop> loop = {});

    Vst3IPlugFrame* Interface() { return &frame_.iface; }
    RunLoop* Loop() const { return loop_.get(); }

    void SetResizeAnswer(ResizeAnswer answer) { answer_ = answer; }
    // Runs inside resizeView before the answer, as a host that calls back
    // into the plug-in (or releases the view) from there.
    void SetOnResize(std::function<void(Vst3IPlugView*)> hook) { onResize_ = std::move(hook); }
    const std::vector<ResizeRequest>& ResizeRequests() const { return requests_; }
    void ClearResizeRequests() { requests_.clear(); }

    void* FindInterface(const uint8_t* iid) override;

private:
    static Vst3TResult queryInterface(Vst3IPlugFrame* self, const uint8_t* iid, void** obj);
    static Vst3TResult resizeView(Vst3IPlugFrame* self, Vst3IPlugView* view, Vst3ViewRect* newSize);
    static const Vst3IPlugFrameVtbl vtbl;

    Facet<Vst3IPlugFrame> frame_;
    Ref<RunLoop> loop_;
    ResizeAnswer answer_ = ResizeAnswer::Accept;
    std::function<void(Vst3IPlugView*)> onResize_;
    std::vector<ResizeRequest> requests_;
};

}  // namespace host
