#include "plugins/filter/velmor/editor_x11_linux.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morla/panel/window_linux.h"
#include "plugins/filter/velmor/editor_click.h"
#include "plugins/filter/velmor/editor_draw.h"
#include "plugins/filter/velmor/editor_text_linux.h"

namespace velmor {

const korvax::ErrorKind kInvalidAttachment{"invalid Velmor X11 attachment"};
const korvax::ErrorKind kCouldNotCreateEditor{"could not create Velmor X11 editor"};
const korvax::ErrorKind kRemovedDuringTimer{"Velmor editor removed during timer registration"};
const korvax::ErrorKind kRemovedDuringAttachment{"Velmor editor removed during attachment"};
const korvax::ErrorKind kParentDestroyed{"Velmor X11 parent destroyed during attachment"};
const korvax::ErrorKind kInvalidFixedSize{"invalid size for the fixed Velmor editor"};
const korvax::ErrorKind kCouldNotResize{"could not resize Velmor X11 editor"};
const korvax::ErrorKind kInvalidContentScale{"invalid Velmor content scale"};

namespace {

using korvax::Error;
using korvax::Status;
using korvax::plugin::EditorPlatform;
using korvax::plugin::EditorSize;
using morla::panel::Event;

constexpr std::string_view kPlatform = "X11EmbedWindowID";
constexpr EditorSize kDesignSize{kPanelWidth, kPanelHeight};
constexpr std::chrono::milliseconds kTickPeriod{32};
// A flood of pointer motion must not stall the host's UI thread; the rest
// waits for the next tick.
constexpr int kEventsPerTick = 128;
constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

class velmorX11 final : public korvax::plugin::EditorView,
                        public korvax::plugin::EditorInput,
                        public korvax::plugin::ScalableEditor,
                        private parameterEdits,
                        private entryClipboard {
 public:
  velmorX11(korvax::plugin::EditorContext context, std::array<korvax::param::Parameter*, kColumns> controls)
      : context_(std::move(context)), controls_(*this, controls), text_(controls_, *this) {}
  ~velmorX11() override { Remove(); }

  bool SupportsPlatform(EditorPlatform platform) override { return platform == kPlatform; }
  EditorSize InitialSize() override { return target_; }
  Status Attach(EditorPlatform platform, uintptr_t parent) override;
  void Remove() override;
  Status Resize(EditorSize size) override;
  Status SetScaleFactor(float factor) override;
  void OnFocus(bool focused) override;
  bool OnKey(korvax::plugin::EditorKey, bool) override { return false; }
  bool OnWheel(float) override { return false; }

 private:
  // The host's side of the dials' edits.
  Status BeginEdit(uint32_t id) override { return context_.Parameters.BeginEdit(id); }
  Status PerformEdit(uint32_t id, double normalized) override {
    return context_.Parameters.PerformEdit(id, normalized);
  }
  Status EndEdit(uint32_t id) override { return context_.Parameters.EndEdit(id); }
  // The value entry's clipboard.
  bool CopyToClipboard(const std::string& text) override { return window_ && window_->CopyToClipboard(text); }
  void RequestPaste() override {
    if (window_) window_->RequestPaste();
  }

  // Host calls may remove the view, or remove and attach it again; every
  // step after one checks that the panel it started with is still open.
  bool sameWindow(uint64_t serial) const { return window_ && windowSerial_ == serial; }
  void tick(uint64_t serial);
  void press(uint64_t serial, panelPoint point, double y, const Event& event);
  void move(panelPoint point, double x, double y, const Event& event);
  void releasePointer();
  void closeEntry();
  int textIndex(int x) const;
  void draw();

  korvax::plugin::EditorContext context_;
  velmorControls controls_;
  valueEntry text_;
  std::unique_ptr<morla::panel::Window> window_;
  uint64_t windowSerial_ = 0;
  korvax::plugin::EditorTimerStop stop_;
  EditorSize size_ = kDesignSize;
  EditorSize target_ = kDesignSize;
  int button_ = 0;
  std::optional<velmorClick> lastClick_;
  velmorPanelFrames frames_;
};

Status velmorX11::Attach(EditorPlatform platform, uintptr_t parent) {
  // X11 window ids are 32 bits; anything wider names no window.
  if (!SupportsPlatform(platform) || parent == 0 || parent > UINT32_MAX || window_) {
    return Error(kInvalidAttachment);
  }
  std::unique_ptr<morla::panel::Window> window =
      morla::panel::OpenX11(static_cast<uint32_t>(parent), size_.Width, size_.Height, "Velmor");
  if (!window) return Error(kCouldNotCreateEditor);
  window_ = std::move(window);
  const uint64_t serial = ++windowSerial_;
  controls_.attachControls();
  frames_.markDirty();
  window_->WatchInput();

  korvax::Result<korvax::plugin::EditorTimerStop> timer =
      context_.StartTimer(kTickPeriod, [this, serial] { tick(serial); });
  if (!timer) {
    if (sameWindow(serial)) Remove();
    return timer.error();
  }
  if (!sameWindow(serial)) {
    (*timer)();
    return Error(kRemovedDuringTimer);
  }
  stop_ = std::move(*timer);
  // A content scale set before attaching: ask for the scaled size now. The
  // answer does not matter here; onSize brings the size when it comes.
  if (target_ != size_) (void)context_.RequestResize(target_);
  if (!sameWindow(serial)) return Error(kRemovedDuringAttachment);
  if (!window_->Alive()) {
    Remove();
    return Error(kParentDestroyed);
  }
  draw();
  return std::nullopt;
}

void velmorX11::Remove() {
  if (!window_) return;
  // Everything is cleared before the calls below, so whatever they make
  // the host call back into sees a detached editor.
  korvax::plugin::EditorTimerStop stop = std::exchange(stop_, nullptr);
  std::unique_ptr<morla::panel::Window> window = std::move(window_);
  button_ = 0;
  text_.close();
  lastClick_.reset();
  if (stop) stop();
  window->Close();
  window.reset();
  controls_.detachControls();
}

Status velmorX11::Resize(EditorSize size) {
  if (size != target_) return Error(kInvalidFixedSize);
  if (window_ && !window_->Resize(size.Width, size.Height)) return Error(kCouldNotResize);
  size_ = size;
  closeEntry();
  lastClick_.reset();
  draw();
  return std::nullopt;
}

Status velmorX11::SetScaleFactor(float factor) {
  if (!(factor >= 0.5f && factor <= 8.0f)) return Error(kInvalidContentScale);
  const double f = factor;
  const EditorSize scaled{static_cast<int32_t>(std::round(kPanelWidth * f)),
                          static_cast<int32_t>(std::round(kPanelHeight * f))};
  const EditorSize previous = std::exchange(target_, scaled);
  if (!window_ || target_ == size_) return std::nullopt;
  const uint64_t serial = windowSerial_;
  if (Status err = context_.RequestResize(scaled)) {
    if (sameWindow(serial) && target_ == scaled) target_ = previous;
    return err;
  }
  return std::nullopt;
}

void velmorX11::OnFocus(bool focused) {
  if (focused || !window_) return;
  lastClick_.reset();
  text_.dropPaste();
  releasePointer();
}

void velmorX11::tick(uint64_t serial) {
  for (int i = 0; i < kEventsPerTick; ++i) {
    if (!sameWindow(serial)) return;
    Event event;
    if (!window_->Next(event)) break;
    const double x = event.X * static_cast<double>(kPanelWidth) / size_.Width;
    const double y = event.Y * static_cast<double>(kPanelHeight) / size_.Height;
    const panelPoint point{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    switch (event.Kind) {
      case morla::panel::EventPaint:
        frames_.markDirty();
        break;
      case morla::panel::EventPress:
        press(serial, point, y, event);
        break;
      case morla::panel::EventRelease:
        if (button_ != 0 && event.Button == button_) releasePointer();
        break;
      case morla::panel::EventMove:
        move(point, x, y, event);
        break;
      case morla::panel::EventFocusLost:
        lastClick_.reset();
        text_.dropPaste();
        releasePointer();
        break;
      case morla::panel::EventClosed:
        // The host destroyed our parent: nothing is left to draw into.
        Remove();
        return;
      case morla::panel::EventKeyPress:
        if (text_.entry() && !controls_.notifying() && text_.editKey(event.Key, event.Modifiers)) {
          frames_.markDirty();
        }
        break;
      case morla::panel::EventPaste:
        if (text_.pasteText(event.Text, event.HasText)) frames_.markDirty();
        break;
      default:
        break;
    }
  }
  if (sameWindow(serial)) draw();
}

void velmorX11::press(uint64_t serial, panelPoint point, double y, const Event& event) {
  if (controls_.notifying() || button_ != 0 || (event.Button != kLeftButton && event.Button != kRightButton)) {
    return;
  }
  window_->Focus();
  if (velmorEntry* entry = text_.entry()) {
    if (event.Button == kLeftButton && kValueBounds[entry->id].Contains(point)) {
      text_.selectText(textIndex(point.X), (event.Modifiers & kShiftMask) != 0);
      frames_.markDirty();
      if (window_->Capture()) {
        button_ = kLeftButton;
        entry->selecting = true;
      }
      return;
    }
    closeEntry();
  }
  const int id = textAt(point);
  if (event.Button != kLeftButton || id < 0) {
    lastClick_.reset();
  } else {
    const clickClock::time_point now = clickClock::now();
    if (isDoubleClick(lastClick_, point, id, now)) {
      lastClick_.reset();
      text_.open(id, valueLabel(id, controls_.currentValues()[id]));
      frames_.markDirty();
      return;
    }
    lastClick_ = velmorClick{point, now};
  }
  const int dial = dialAt(point);
  if (dial < 0 || !controls_.startDial(dial, y)) return;
  // beginEdit went to the host, which may have removed or replaced the
  // window meanwhile.
  if (sameWindow(serial) && window_->Capture()) {
    button_ = event.Button;
  } else {
    controls_.endEdit();
  }
}

void velmorX11::move(panelPoint point, double x, double y, const Event& event) {
  if (lastClick_ && !nearClick(*lastClick_, point)) lastClick_.reset();
  velmorEntry* entry = text_.entry();
  if (entry && entry->selecting && button_ == kLeftButton) {
    text_.selectText(textIndex(point.X), true);
    frames_.markDirty();
  } else if (button_ != 0) {
    controls_.moveDial(x, y, button_ == kRightButton, (event.Modifiers & kShiftMask) != 0);
  }
}

void velmorX11::releasePointer() {
  if (velmorEntry* entry = text_.entry()) entry->selecting = false;
  if (button_ != 0) {
    button_ = 0;
    if (window_) window_->EndCapture();
  }
  controls_.endEdit();
}

void velmorX11::closeEntry() {
  text_.close();
  frames_.markDirty();
}

int velmorX11::textIndex(int x) const {
  const velmorEntry& entry = *text_.entry();
  const panelRect& box = kValueBounds[entry.id];
  return velmorX11TextIndex(entry, x - box.Min.X, box.Width());
}

void velmorX11::draw() {
  if (!window_) return;
  const PanelFrameInput in{.values = controls_.currentValues(), .entry = text_.entry(), .size = size_};
  // Only when a value or the entry changed: an idle editor costs a pump and
  // a comparison per tick.
  if (std::optional<std::vector<uint8_t>> frame = frames_.next(in)) window_->Draw(*frame);
}

}  // namespace

std::unique_ptr<korvax::plugin::EditorView> newVelmorX11(
    korvax::plugin::EditorContext context, std::array<korvax::param::Parameter*, kColumns> controls) {
  return std::make_unique<velmorX11>(std::move(context), controls);
}

}  // namespace velmor
