// EditorProbe: a test-only plug-in whose editor records every call it
// receives and misbehaves on demand (probe.h), so tests can drive the
// framework's plug view through a host exactly as a DAW does.
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "korvax/core/bus/bus.h"
#include "korvax/core/param/param.h"
#include "korvax/core/plugin/editor.h"
#include "korvax/core/plugin/processor.h"
#include "korvax/core/plugin/startup.h"
#include "tests/test_product.h"
#include "tests/editorprobe/probe.h"

using korvax::Status;
using korvax::plugin::EditorContext;
using korvax::plugin::EditorKey;
using korvax::plugin::EditorPlatform;
using korvax::plugin::EditorSize;

namespace {

std::string text(const Status& status) { return status ? status->Text() : std::string(); }

// The temporary string lives until Answer's constructor has copied it; a text over 159 characters
// is cut to fit.
editorprobe::Answer answer(const Status& status) { return text(status).c_str(); }

// Turns a script's text into a result: an empty text means success, anything else becomes the
// error message.
Status failWith(const std::string& error) {
  if (error.empty()) return std::nullopt;
  return korvax::Error::Message(error);
}

class ProbeState final : public editorprobe::Probe {
 public:
  size_t CallCount() const override { return calls.size(); }
  // Points into the logged string itself, so the pointer holds only until the log is cleared or
  // grows.
  const char* Call(size_t index) const override { return calls.at(index).c_str(); }
  void ClearCalls() override { calls.clear(); }
  int LiveEditors() const override { return liveEditors; }
  editorprobe::Actions* LastActions() override { return lastActions.get(); }
  void Forget() override {
    calls.clear();
    // Drops only the probe's share of the context; an editor that is still open keeps its own.
    lastActions.reset();
  }

  std::vector<std::string> calls;
  int liveEditors = 0;
  std::shared_ptr<editorprobe::Actions> lastActions;
};

// One object for the whole loaded module, built on first use. All plug-in instances and editors
// share its script, log and counter, so calls from two open editors land mixed in one log.
ProbeState& probe() {
  static ProbeState p;
  return p;
}

void log(std::string call) { probe().calls.push_back(std::move(call)); }

// Gives a test the editor's context through plain types, turning each framework result into an
// Answer. It is shared by the editor and the probe, so it can outlive the editor.
class ProbeActions final : public editorprobe::Actions {
 public:
  explicit ProbeActions(EditorContext context) : context_(std::move(context)) {}

  editorprobe::Answer RequestResize(int32_t width, int32_t height) override {
    return answer(context_.RequestResize({width, height}));
  }
  editorprobe::Answer StartTimer(int64_t intervalNs, int* index) override {
    // The timer's number is its future slot in stops_, fixed before the start so that the callback
    // can capture it. A failed start adds no slot, so the next attempt gets the same number.
    const int next = static_cast<int>(stops_.size());
    auto stop = context_.StartTimer(std::chrono::nanoseconds(intervalNs), [this, next] {
      log("Tick " + std::to_string(next));
      // Logged first, so a tick shows up even without a hook. The hook gets this same object and
      // can edit, resize or stop the timer from inside the tick.
      if (probe().script.onTick) probe().script.onTick(*this, next);
    });
    if (!stop) return stop.error().Text().c_str();
    stops_.push_back(*stop);
    *index = next;
    return {};
  }
  // The slot stays filled after a stop, so the numbers of other timers never shift. A number that
  // was never handed out makes at() throw.
  void StopTimer(int index) override { stops_.at(static_cast<size_t>(index))(); }
  editorprobe::Answer BeginEdit(uint32_t id) override { return answer(context_.Parameters.BeginEdit(id)); }
  editorprobe::Answer PerformEdit(uint32_t id, double value) override {
    return answer(context_.Parameters.PerformEdit(id, value));
  }
  editorprobe::Answer EndEdit(uint32_t id) override { return answer(context_.Parameters.EndEdit(id)); }
  editorprobe::Answer MarkDirty() override { return answer(context_.MarkDirty()); }

 private:
  EditorContext context_;
  std::vector<korvax::plugin::EditorTimerStop> stops_;
};

// The basic editor: logs what it receives and answers from the script, which it reads at each
// call, so a test can change the behaviour while the editor is open. Its constructor and
// destructor keep liveEditors in step with the editors that exist.
class ProbeEditor : public korvax::plugin::EditorView {
 public:
  explicit ProbeEditor(std::shared_ptr<ProbeActions> actions) : actions_(std::move(actions)) {
    probe().liveEditors++;
  }
  ~ProbeEditor() override {
    probe().liveEditors--;
    log("Destroyed");
  }

  Status Attach(EditorPlatform platform, uintptr_t parent) override {
    log("Attach " + std::string(platform) + " " + std::to_string(parent));
    // The hook runs before the fault and before the answer is used, so timers it started already
    // exist when Attach fails. With attachFaults set, its answer is dropped in favour of the
    // exception.
    const editorprobe::Answer answer = probe().script.onAttach ? probe().script.onAttach(*actions_) : "";
    if (probe().script.attachFaults) throw std::runtime_error("attach exploded");
    return failWith(answer.text);
  }
  EditorSize InitialSize() override { return {probe().script.width, probe().script.height}; }
  void Remove() override { log("Remove"); }
  Status Resize(EditorSize size) override {
    log("Resize " + std::to_string(size.Width) + "x" + std::to_string(size.Height));
    return failWith(probe().script.resizeError);
  }
  bool SupportsPlatform(EditorPlatform platform) override { return platform == "X11EmbedWindowID"; }

 private:
  std::shared_ptr<ProbeActions> actions_;
};

// Adds the optional interfaces to the same logging editor. CreateEditor picks it when
// script.capable is set; otherwise the plain ProbeEditor offers none of them.
class CapableEditor final : public ProbeEditor,
                            public korvax::plugin::EditorInput,
                            public korvax::plugin::ResizableEditor,
                            public korvax::plugin::ScalableEditor {
 public:
  using ProbeEditor::ProbeEditor;

  void OnFocus(bool focused) override { log("Focus " + std::to_string(focused ? 1 : 0)); }
  bool OnKey(EditorKey key, bool down) override {
    // Character, code and modifiers are written as decimal numbers, so the letter a appears as 97.
    log("Key " + std::to_string(key.Character) + " " + std::to_string(key.Code) + " " +
        std::to_string(key.Modifiers) + (down ? " down" : " up"));
    return probe().script.inputHandled;
  }
  bool OnWheel(float distance) override {
    log("Wheel " + floatText(distance));
    return probe().script.inputHandled;
  }
  EditorSize ConstrainSize(EditorSize size) override {
    // Logs the size asked for, not the one returned; without a constrain hook the two are equal.
    log("Constrain " + std::to_string(size.Width) + "x" + std::to_string(size.Height));
    if (!probe().script.constrain) return size;
    auto [w, h] = probe().script.constrain(size.Width, size.Height);
    return {w, h};
  }
  Status SetScaleFactor(float factor) override {
    log("Scale " + floatText(factor));
    return failWith(probe().script.scaleError);
  }

 private:
  static std::string floatText(float value) {
    std::string s = std::to_string(value);
    // std::to_string gives six decimals, so 1.5 starts as "1.500000" and becomes "1.5", while 2
    // becomes "2." and then loses the point below. The point itself stops the trimming, so the
    // zeros of 10 survive.
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
};

// The smallest processor that can carry an editor: stereo in and out, and two parameters, 0 and 1,
// for the editor's edits to address. Its audio call does nothing.
class ProbeProcessor final : public korvax::plugin::Processor, public korvax::plugin::EditorProvider {
 public:
  ProbeProcessor()
      : buses_(korvax::bus::NewBuilder().WithStereoInput("In").WithStereoOutput("Out").MustBuild()) {
    std::vector<std::unique_ptr<korvax::param::Parameter>> params;
    params.push_back(korvax::param::Builder::New(0, "Gain").Build());
    params.push_back(korvax::param::Builder::New(1, "Mix").Build());
    // A constructor cannot return a Status, so a refused parameter is raised as an exception.
    if (Status err = parameters_.Add(std::move(params))) throw std::runtime_error(err->Text());
  }

  std::shared_ptr<korvax::bus::Configuration> GetBuses() override { return buses_; }
  int32_t GetLatencySamples() override { return 0; }
  korvax::param::Registry* GetParameters() override { return &parameters_; }
  int32_t GetTailSamples() override { return 0; }
  Status Initialize(double, int32_t) override { return std::nullopt; }
  Status SetActive(bool) override { return std::nullopt; }
  void ProcessAudio(korvax::process::Context&) override {}

  std::unique_ptr<korvax::plugin::EditorView> CreateEditor(EditorContext context) override {
    // Returns before lastActions is touched, so a refused editor leaves the previous context in
    // place.
    if (!probe().script.makeEditor) return nullptr;
    auto actions = std::make_shared<ProbeActions>(std::move(context));
    // Replaces the context of the editor before; with several editors open, LastActions reaches
    // only the newest.
    probe().lastActions = actions;
    if (probe().script.capable) return std::make_unique<CapableEditor>(actions);
    return std::make_unique<ProbeEditor>(actions);
  }

 private:
  std::shared_ptr<korvax::bus::Configuration> buses_;
  korvax::param::Registry parameters_;
};

void registerEditorProbe() { testproduct::Register<ProbeProcessor>("EditorProbe", "com.morlaproject.test.editorprobe"); }

// Initialising this constant registers the plug-in as the bundle loads; its value is never read.
[[maybe_unused]] const bool registered = korvax::plugin::RunStartup(&registerEditorProbe);

}  // namespace

// C linkage keeps the name unmangled and default visibility exports it, so a host can look it up
// in the loaded module. It hands out the same object the editors log to.
extern "C" __attribute__((visibility("default"))) editorprobe::Probe* EditorProbeControl() { return &probe(); }
