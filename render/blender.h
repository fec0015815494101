#pragma once

#include <cstdint>

#include "render/basics.h"
#include "render/color.h"

namespace render {

// Blends a premultiplied source colour with a coverage into an RGBA pixel.
struct BlenderRGBA8Pre {
  static void BlendPix(std::uint8_t* p, Color c, unsigned cover) {
    if (c.A == 0 || cover == 0) {
      return;
    }
    const std::uint8_t alpha = mul8(c.A, cover);
    const std::uint8_t r = mul8(c.R, cover);
    const std::uint8_t g = mul8(c.G, cover);
    const std::uint8_t b = mul8(c.B, cover);
    if ((alpha | r | g | b) == 0) {
      return;
    }
    p[0] = static_cast<std::uint8_t>(r + p[0] - mul8(p[0], alpha));
    p[1] = static_cast<std::uint8_t>(g + p[1] - mul8(p[1], alpha));
    p[2] = static_cast<std::uint8_t>(b + p[2] - mul8(p[2], alpha));
    p[3] = static_cast<std::uint8_t>(alpha + p[3] - mul8(p[3], alpha));
  }
};

// The straight-alpha format is only ever cleared, never blended into, so this
// blender carries no blend operation; using one is a compile error.
struct BlenderRGBA8Plain {};

}  // namespace render
