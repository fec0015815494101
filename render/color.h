#pragma once

#include <cstdint>

namespace render {

// 8-bit RGBA; inside the renderer colours are premultiplied by alpha.
struct Color {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  std::uint8_t A = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color Black{0, 0, 0, 255};
inline constexpr Color White{255, 255, 255, 255};

}  // namespace render
