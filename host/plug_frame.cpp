/*
 * Answers a plug-in's resize requests by a preset policy and logs them, and hands out the run
 * loop, if there is one, through queryInterface. A request passes through the hook first, then the
 * chosen answer, then into the log.
 */
#include "host/plug_frame.h"

namespace host {

const Vst3IPlugFrameVtbl PlugFrame::vtbl = {
    queryInterface,
    facetAddRef<Vst3IPlugFrame>,
    facetRelease<Vst3IPlugFrame>,
    resizeView,
};

PlugFrame::PlugFrame(Ref<RunLoop> loop) : frame_{{&vtbl}, this}, loop_(std::move(loop)) {}

void* PlugFrame::FindInterface(const uint8_t* iid) {
    if (SameId(iid, VST3_IID_FUnknown) || SameId(iid, VST3_IID_IPlugFrame)) return &frame_.iface;
    return nullptr;
}

// The run loop is an object of its own: its reference goes to the loop.
Vst3TResult PlugFrame::queryInterface(Vst3IPlugFrame* self, const uint8_t* iid, void** obj) {
    PlugFrame& frame = Self<PlugFrame>(self);
    if (obj != nullptr && iid != nullptr && SameId(iid, VST3_IID_IRunLoop)) {
        *obj = nullptr;
        if (!frame.loop_) return VST3_kNoInterface;
        frame.loop_->AddRef();
        *obj = frame.loop_->Interface();
        return VST3_kResultOk;
    }
    return facetQueryInterface(self, iid, obj);
}

Vst3TResult PlugFrame::resizeView(Vst3IPlugFrame* self, Vst3IPlugView* view, Vst3ViewRect* newSize) {
    PlugFrame& frame = Self<PlugFrame>(self);
    if (view == nullptr || newSize == nullptr) return VST3_kInvalidArgument;
    // The rect is copied before any callback runs, so the log keeps what was asked for even if the
    // plug-in changes its own rect later.
    ResizeRequest request{*newSize, {}, VST3_kResultFalse};
    // Copied: the hook may replace itself or the answer.
    if (auto hook = frame.onResize_) hook(view);
    // Read after the hook, so an answer set by the hook already applies to this request.
    switch (frame.answer_) {
        case ResizeAnswer::Accept:
            view->lpVtbl->getSize(view, &request.sizeBefore);
            request.result = view->lpVtbl->onSize(view, newSize);
            break;
        case ResizeAnswer::Refuse:
            break;
        case ResizeAnswer::Remove:
            view->lpVtbl->removed(view);
            break;
    }
    // Logged last, so a request nested inside the hook or onSize comes before the outer one.
    frame.requests_.push_back(request);
    return request.result;
}

}  // namespace host
