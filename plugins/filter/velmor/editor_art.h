// The editor panel's fixed layout and its pictures: the dial frames decoded
// from the embedded strip, the value labels, the dial canvas and its scaling
// to the window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korvax/base/error.h"
#include "render/context.h"

namespace velmor {

// A rectangle in panel pixels, Min inclusive, Max exclusive.
struct PanelRect {
  int MinX = 0;
  int MinY = 0;
  int MaxX = 0;
  int MaxY = 0;
  int Width() const { return MaxX - MinX; }
  int Height() const { return MaxY - MinY; }
};

// A window's pixel size.
struct PanelSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  friend bool operator==(const PanelSize&, const PanelSize&) = default;
};

struct Rgb {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
};

inline constexpr int kCanvasWidth = 187;
inline constexpr int kCanvasHeight = 90;
inline constexpr int kDialFrameSize = 36;
inline constexpr int kDialFrameTop = 32;
inline constexpr int kDialFrameCount = 65;

// Column 0 is Frequency, 1 Order, 2 Bandwidth throughout.
inline constexpr std::array<int, 3> dialLeft{16, 76, 136};
inline constexpr std::array<PanelRect, 3> headerBounds{{{8, 8, 58, 33}, {65, 8, 121, 33}, {128, 8, 178, 33}}};
// The middle box is narrower: its labels are short ("0" to "8").
inline constexpr std::array<PanelRect, 3> valueBounds{{{0, 66, 66, 86}, {76, 66, 112, 86}, {120, 66, 186, 86}}};
inline constexpr std::array<std::string_view, 3> headers{"Freq.", "Stages", "BW"};
inline constexpr Rgb velmorCaptionInk{222, 219, 217};
inline constexpr Rgb velmorEntryHighlight{51, 153, 255};

// One premultiplied 36 × 36 image per dial position step.
using DialImages = std::array<render::Image, kDialFrameCount>;

// The embedded dial strip: a 2340 × 36 straight-alpha RGBA PNG.
std::span<const std::uint8_t> dialStrip();

// Decodes a strip of 65 frames side by side and premultiplies every frame.
// Colour-space chunks are ignored: samples are used as stored.
korvax::Result<DialImages> loadDialImages(std::span<const std::uint8_t> png);

// loadDialImages for start-up: a failure (or a fault while decoding) is
// logged as "korvax: ..." and gives none.
std::optional<DialImages> dialImagesOrLog(std::span<const std::uint8_t> png) noexcept;

// The frames of the embedded strip, decoded on the first call (the library's
// start-up makes that call). A decode failure is logged once with the
// "korvax: " prefix and every call then answers null: the plug-in offers no
// editor.
const DialImages* velmorDialImages() noexcept;

// The frame showing a dial position 0..1.
int dialFrame(double position);

// The text under a dial: "200 Hz", "1.5 kHz", "4", "1.4 Oct".
std::string valueLabel(int id, double value);

// A new opaque 187 × 90 canvas with the three dials at the given positions
// (0..1 along each dial's curve); without dial images only the background.
render::Context velmorDials(const std::array<double, 3>& positions);

// The canvas bytes at the window's size, bilinearly scaled when the size is
// not the panel's own; empty for a size without pixels.
std::vector<std::uint8_t> scalePanel(const render::Context& canvas, PanelSize size);

}  // namespace velmor
