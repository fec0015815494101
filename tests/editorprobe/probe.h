// The control panel of the EditorProbe test bundle: a test scripts how the
// next editor behaves and reads back every call the editor received. The
// bundle exports EditorProbeControl for this; every other call still goes
// through the VST3 interfaces. Plain C++ only: no framework header, so the
// tests see the plug-in as a host does.
//
// The bundle carries its own C++ runtime, so nothing allocated on one side
// is freed on the other and no exception crosses: the script's contents
// belong to the test (the probe only reads and calls them), the log and the
// editors' contexts belong to the probe (the test reads them through the
// probe's functions), and answers travel as fixed-size texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace editorprobe {

// An error text, empty on success.
struct Answer {
  Answer() = default;
  Answer(const char* s) {  // NOLINT: literals read as answers
    if (s != nullptr) std::strncpy(text, s, sizeof text - 1);
  }
  bool ok() const { return text[0] == '\0'; }
  operator std::string() const { return text; }  // NOLINT: tests collect answers as strings
  friend bool operator==(const Answer& a, std::string_view s) { return std::string_view(a.text) == s; }
  friend std::ostream& operator<<(std::ostream& os, const Answer& a) { return os << '"' << a.text << '"'; }

  char text[160] = {};
};

// What an editor can do through its context.
class Actions {
 public:
  virtual Answer RequestResize(int32_t width, int32_t height) = 0;
  // On success *index names the timer for StopTimer; a timer's ticks are
  // logged as "Tick <index>".
  virtual Answer StartTimer(int64_t intervalNs, int* index) = 0;
  virtual void StopTimer(int index) = 0;
  virtual Answer BeginEdit(uint32_t id) = 0;
  virtual Answer PerformEdit(uint32_t id, double value) = 0;
  virtual Answer EndEdit(uint32_t id) = 0;
  virtual Answer MarkDirty() = 0;

 protected:
  ~Actions() = default;
};

// How the next editor behaves. Hooks run inside the call they are named
// after; a failing answer fails that call.
struct Script {
  bool makeEditor = true;  // false: CreateEditor returns none
  bool capable = false;    // also EditorInput, ResizableEditor and ScalableEditor
  int32_t width = 320;
  int32_t height = 200;
  std::function<Answer(Actions&)> onAttach;
  bool attachFaults = false;  // after onAttach, Attach raises a fault inside the bundle
  std::function<void(Actions&, int timer)> onTick;
  std::string resizeError;
  std::string scaleError;
  bool inputHandled = true;
  std::function<std::pair<int32_t, int32_t>(int32_t, int32_t)> constrain;  // identity when unset
};

class Probe {
 public:
  Script script;  // the test's; reset it before the module is unloaded

  // The editor's calls in order: "Attach X11EmbedWindowID 77", "Remove",
  // "Resize 400x300", "Tick 0", "Key 97 3 1 down", "Wheel 1.5", "Focus 1",
  // "Scale 2", "Constrain 5x6", "Destroyed".
  virtual size_t CallCount() const = 0;
  virtual const char* Call(size_t index) const = 0;
  virtual void ClearCalls() = 0;
  virtual int LiveEditors() const = 0;
  // The latest editor's context; stays usable after the editor is gone.
  // Null before the first editor.
  virtual Actions* LastActions() = 0;
  // Drops the log and the kept context.
  virtual void Forget() = 0;

 protected:
  ~Probe() = default;
};

}  // namespace editorprobe

extern "C" editorprobe::Probe* EditorProbeControl();
