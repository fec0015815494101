// The editor's frame pipeline: the panel for the current values and value
// entry at the window's size, redrawn only when something shown changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "plugins/filter/velmor/editor_art.h"
#include "plugins/filter/velmor/editor_fonts_linux.h"

namespace velmor {

// Whether the editor can be offered: the dial strip decoded at start-up and
// the caption atlas loads. Loads the atlas on the first call.
bool velmorArtAvailable() noexcept;

// Everything one frame shows.
struct PanelFrameInput {
  // Frequency in Hz, Order as the section count 0..4, Bandwidth in octaves.
  std::array<double, 3> values{};
  const velmorEntry* entry = nullptr;  // the open value entry, if any
  korvax::plugin::EditorSize size{kPanelWidth, kPanelHeight};
};

// The panel's RGBA bytes at in.size: dials, headers, labels or the entry.
std::vector<std::uint8_t> renderVelmorPanel(const PanelFrameInput& in);

// Decides when a frame is drawn: when a value differs from the last drawn
// one or a repaint was asked for (the first frame always is).
class velmorPanelFrames {
 public:
  // Forces the next frame (typing, resizing, a new window).
  void markDirty() { dirty_ = true; }
  // The frame's bytes when it must be drawn, otherwise none.
  std::optional<std::vector<std::uint8_t>> next(const PanelFrameInput& in);

 private:
  std::array<double, 3> values_{};
  bool dirty_ = true;
};

}  // namespace velmor
