#include "plugins/filter/velmor/editor_draw.h"

namespace velmor {

bool velmorArtAvailable() noexcept {
  try {
    return velmorDialImages() != nullptr && velmorSampledFonts().has_value();
  } catch (...) {
    return false;  // the atlas could not even be allocated
  }
}

std::vector<std::uint8_t> renderVelmorPanel(const PanelFrameInput& in) {
  render::Context canvas = velmorDials(in.values);
  // Without the atlas the panel still shows its dials; the art check at
  // editor creation keeps that from happening with the embedded data.
  (void)paintVelmorX11Text(canvas.GetImage().Data(), in.values, in.entry);
  return scalePanel(canvas, in.size);
}

std::optional<std::vector<std::uint8_t>> velmorPanelFrames::next(const PanelFrameInput& in) {
  if (!dirty_ && in.values == values_) return std::nullopt;
  std::vector<std::uint8_t> bytes = renderVelmorPanel(in);
  values_ = in.values;
  dirty_ = false;
  return bytes;
}

}  // namespace velmor
