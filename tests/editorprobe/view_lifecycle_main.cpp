// Editor views opened and closed again and again by two independent hosts
// of the EditorProbe bundle, for the leak check: create, attach with a frame
// and run loop, ticks with edits, resizes both ways, scale, remove, release;
// also a view released while attached and one removed and released by the
// host from inside an edit notification. Exits non-zero at the first call
// that answers wrongly.
#include <chrono>
#include <cstdio>
#include <string>

#include "host/plug_frame.h"
#include "host/plugin.h"
#include "host/run_loop.h"
#include "tests/editorprobe/control.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRounds = 4;
void* const kParent = reinterpret_cast<void*>(uintptr_t{0x4D});

host::Status check(bool ok, const std::string& what) {
  if (ok) return {};
  return std::unexpected(what + " failed");
}

struct Host {
  std::unique_ptr<host::Plugin> plugin;
  host::Ref<host::RunLoop> loop = host::MakeRef<host::RunLoop>();
  host::Ref<host::PlugFrame> frame = host::MakeRef<host::PlugFrame>(loop);
};

host::Status open(Host& h) {
  auto loaded = host::Plugin::Load(EDITORPROBE_BUNDLE);
  if (!loaded) return std::unexpected(loaded.error());
  h.plugin = std::move(*loaded);
  return h.plugin->Initialize();
}

// One whole view life; `releaseAttached` skips removed() and leaves it to
// the last release.
host::Status viewLife(Host& h, bool releaseAttached) {
  host::ComPtr<Vst3IPlugView> view = h.plugin->CreateView();
  if (auto s = check(static_cast<bool>(view), "createView"); !s) return s;
  Vst3IPlugView* v = view.get();
  auto scale = host::QueryInterface<Vst3IPlugViewContentScaleSupport>(v, VST3_IID_IPlugViewContentScaleSupport);
  if (auto s = check(static_cast<bool>(scale), "content scale"); !s) return s;
  if (auto s = check(v->lpVtbl->setFrame(v, h.frame->Interface()) == VST3_kResultOk, "setFrame"); !s) return s;
  if (auto s = check(v->lpVtbl->attached(v, kParent, "X11EmbedWindowID") == VST3_kResultOk, "attached"); !s)
    return s;
  h.loop->RunFor(12ms);
  Vst3ViewRect rect{0, 0, 500, 400};
  if (auto s = check(v->lpVtbl->checkSizeConstraint(v, &rect) == VST3_kResultOk, "checkSizeConstraint"); !s)
    return s;
  if (auto s = check(v->lpVtbl->onSize(v, &rect) == VST3_kResultOk, "onSize"); !s) return s;
  if (auto s = check(scale->lpVtbl->setContentScaleFactor(scale.get(), 2.0f) == VST3_kResultOk, "scale"); !s)
    return s;
  if (auto s = check(v->lpVtbl->onKeyDown(v, 'a', 0, 0) == VST3_kResultOk, "onKeyDown"); !s) return s;
  h.loop->RunFor(6ms);
  scale.Reset();
  if (!releaseAttached) {
    if (auto s = check(v->lpVtbl->removed(v) == VST3_kResultOk, "removed"); !s) return s;
    if (auto s = check(v->lpVtbl->setFrame(v, nullptr) == VST3_kResultOk, "setFrame(null)"); !s) return s;
  }
  view.Reset();
  return check(h.loop->TimerCount() == 0, "no timer left after the view");
}

// The host removes and releases the view from inside beginEdit of a tick.
host::Status removedInsideBeginEdit(Host& h) {
  host::ComPtr<Vst3IPlugView> view = h.plugin->CreateView();
  if (auto s = check(static_cast<bool>(view), "createView"); !s) return s;
  view->lpVtbl->setFrame(view.get(), h.frame->Interface());
  if (auto s = check(view->lpVtbl->attached(view.get(), kParent, "X11EmbedWindowID") == VST3_kResultOk,
                     "attached");
      !s)
    return s;
  h.plugin->Handler().SetOnCall([&](const host::HandlerCall& call) {
    if (call.kind != host::HandlerCall::Kind::BeginEdit || !view) return;
    view->lpVtbl->removed(view.get());
    view.Reset();
  });
  h.loop->FireTimers();
  h.plugin->Handler().SetOnCall(nullptr);
  return check(!view && h.loop->TimerCount() == 0, "removal inside beginEdit");
}

host::Status lives() {
  Host first, second;
  if (auto s = open(first); !s) return s;
  if (auto s = open(second); !s) return s;
  editorprobe::Probe* probe = editorprobe::ProbeOf(first.plugin->ModuleRef());
  if (auto s = check(probe != nullptr, "EditorProbeControl"); !s) return s;
  probe->script.capable = true;
  probe->script.onAttach = [](editorprobe::Actions& a) {
    int timer = -1;
    if (editorprobe::Answer e = a.StartTimer(2000000, &timer); !e.ok()) return e;
    return a.RequestResize(360, 240);
  };
  probe->script.onTick = [](editorprobe::Actions& a, int) {
    a.BeginEdit(0);
    a.PerformEdit(0, 0.75);
    a.EndEdit(0);
  };
  for (int round = 0; round < kRounds; ++round) {
    for (Host* h : {&first, &second}) {
      if (auto s = viewLife(*h, round == kRounds - 1); !s) return s;
    }
  }
  if (auto s = removedInsideBeginEdit(second); !s) return s;
  const bool allGone = probe->LiveEditors() == 0;
  probe->script = editorprobe::Script{};
  probe->Forget();
  return check(allGone, "every editor destroyed");
}

}  // namespace

int main() {
  if (auto s = lives(); !s) {
    std::fprintf(stderr, "editorprobe_view_lifecycle: %s\n", s.error().c_str());
    return 1;
  }
  return 0;
}
