// The control panel of the EditorProbe test bundle: a test scripts how the
// next editor behaves and reads back every call the editor received. The
// bundle exports EditorProbeControl for this; every other call still goes
// through the VST3 interfaces. Plain C++ only: no framework header, so the
// tests see the plug-in as a host does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace editorprobe {

// What an editor can do through its context. Each answer is the error's
// text, empty on success.
class Actions {
 public:
  virtual std::string RequestResize(int32_t width, int32_t height) = 0;
  // On success *index names the timer for StopTimer; a timer's ticks are
  // logged as "Tick <index>".
  virtual std::string StartTimer(int64_t intervalNs, int* index) = 0;
  virtual void StopTimer(int index) = 0;
  virtual std::string BeginEdit(uint32_t id) = 0;
  virtual std::string PerformEdit(uint32_t id, double value) = 0;
  virtual std::string EndEdit(uint32_t id) = 0;
  virtual std::string MarkDirty() = 0;

 protected:
  ~Actions() = default;
};

// How the next editor behaves. Hooks run inside the call they are named
// after; a hook's non-empty answer fails that call.
struct Script {
  bool makeEditor = true;  // false: CreateEditor returns none
  bool capable = false;    // also EditorInput, ResizableEditor and ScalableEditor
  int32_t width = 320;
  int32_t height = 200;
  std::function<std::string(Actions&)> onAttach;
  // After onAttach, Attach raises a fault. It is thrown inside the bundle:
  // the bundle carries its own C++ runtime, so an exception thrown by the
  // test's hook could never reach the bundle's guard.
  bool attachFaults = false;
  std::function<void(Actions&, int timer)> onTick;
  std::string resizeError;
  std::string scaleError;
  bool inputHandled = true;
  std::function<std::pair<int32_t, int32_t>(int32_t, int32_t)> constrain;  // identity when unset
};

struct Probe {
  Script script;
  // "Attach X11EmbedWindowID 77", "Remove", "Resize 400x300", "Tick 0",
  // "Key 97 3 1 down", "Wheel 1.5", "Focus 1", "Scale 2", "Constrain 5x6",
  // "Destroyed".
  std::vector<std::string> calls;
  int liveEditors = 0;
  // The latest editor's context; stays usable after the editor is gone.
  std::shared_ptr<Actions> lastActions;
};

}  // namespace editorprobe

extern "C" editorprobe::Probe* EditorProbeControl();
