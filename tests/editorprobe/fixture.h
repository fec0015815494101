// An EditorProbe instance as a Linux DAW holds it while an editor is open:
// the plug-in initialised with a component handler, a run loop, a frame and
// the probe's control panel, reset for each session.
#pragma once

#include "host/plug_frame.h"
#include "host/plugin.h"
#include "host/run_loop.h"
#include "tests/editorprobe/probe.h"

#include <memory>
#include <string>

namespace editorprobe {

// Any non-zero parent window will do: the probe never touches it.
inline void* const kParent = reinterpret_cast<void*>(uintptr_t{0x4D});
inline constexpr const char* kX11 = "X11EmbedWindowID";

class Session {
public:
    // Fails the current test (and leaves `plugin` empty) when loading fails.
    Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Releases the view and the probe's context before the module goes.
    ~Session();

    // createView("editor") with the frame set.
    host::ComPtr<Vst3IPlugView> OpenView();
    // attached(kParent, kX11) on `view`.
    Vst3TResult Attach(Vst3IPlugView* view);
    // The size the view reports.
    Vst3ViewRect Size(Vst3IPlugView* view);
    // Calls logged since the last Take, then cleared.
    std::vector<std::string> TakeCalls();

    std::unique_ptr<host::Plugin> plugin;
    Probe* probe = nullptr;
    host::Ref<host::RunLoop> loop = host::MakeRef<host::RunLoop>();
    host::Ref<host::PlugFrame> frame = host::MakeRef<host::PlugFrame>(loop);
    host::ComPtr<Vst3IPlugView> view;
};

bool SameRect(const Vst3ViewRect& a, const Vst3ViewRect& b);

}  // namespace editorprobe
