/*
 * Sets up and tears down one loaded probe bundle per test and wraps the raw view calls the tests
 * repeat. The constructor reports a failed step as a test failure and returns early, so a test
 * checks plugin before using the other methods.
 */
#include "tests/editorprobe/fixture.h"

#include "tests/editorprobe/control.h"

#include <gtest/gtest.h>

namespace editorprobe {

Session::Session() {
    auto loaded = host::Plugin::Load(EDITORPROBE_BUNDLE);
    if (!loaded) {
        ADD_FAILURE() << loaded.error();
        return;
    }
    probe = ProbeOf((*loaded)->ModuleRef());
    if (probe == nullptr) {
        ADD_FAILURE() << "EditorProbeControl is not exported";
        return;
    }
    // Cleared before Initialize, so the plug-in starts without an earlier script or log.
    probe->script = Script{};
    probe->Forget();
    if (auto s = (*loaded)->Initialize(); !s) {
        ADD_FAILURE() << s.error();
        return;
    }
    plugin = std::move(*loaded);
}

Session::~Session() {
    // The view goes first, while its frame, run loop and module still exist; plugin goes last.
    view.Reset();
    if (probe != nullptr) {
        probe->script = Script{};
        probe->Forget();
    }
    frame = {};
    loop = {};
    plugin.reset();
}

host::ComPtr<Vst3IPlugView> Session::OpenView() {
    host::ComPtr<Vst3IPlugView> v = plugin->CreateView();
    if (v) {
        EXPECT_EQ(v->lpVtbl->setFrame(v.get(), frame->Interface()), VST3_kResultOk);
    }
    return v;
}

Vst3TResult Session::Attach(Vst3IPlugView* v) { return v->lpVtbl->attached(v, kParent, kX11); }

Vst3ViewRect Session::Size(Vst3IPlugView* v) {
    Vst3ViewRect rect{-1, -1, -1, -1};
    EXPECT_EQ(v->lpVtbl->getSize(v, &rect), VST3_kResultOk);
    return rect;
}

std::vector<std::string> Session::TakeCalls() {
    std::vector<std::string> calls;
    // Copies each text, since the pointers lead into the log that ClearCalls empties.
    for (size_t i = 0; i < probe->CallCount(); ++i) calls.emplace_back(probe->Call(i));
    probe->ClearCalls();
    return calls;
}

bool SameRect(const Vst3ViewRect& a, const Vst3ViewRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace editorprobe
