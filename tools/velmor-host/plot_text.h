// Text on the response plot, from Velmor's caption glyph atlas (its 16 px
// table holds every printable ASCII character).
#pragma once

#include "plugins/filter/velmor/editor_fonts_linux.h"
#include "render/basics.h"
#include "render/color.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace velmorhost {

class PlotText {
public:
    // The atlas's 16 px glyphs; fails when the atlas cannot be loaded.
    static std::expected<PlotText, std::string> Load();

    // Pixels from the first pen position to the last.
    int Width(std::string_view text) const;
    // Rows a line of text takes: its ascent above the baseline and below.
    static constexpr int kAscent = 12;
    static constexpr int kDescent = 4;

    // Blends the text in a premultiplied colour into the surface, its pen
    // starting at x and its baseline on row `baseline`; pixels outside the
    // surface are cut.
    void Draw(const render::RenderingBuffer& surface, std::string_view text, int x, int baseline,
              render::Color colour) const;

private:
    explicit PlotText(const velmor::velmorX11Glyphs& glyphs) : glyphs_(&glyphs) {}
    const velmor::velmorX11Glyphs* glyphs_;  // the atlas lives as long as the process
    mutable std::vector<std::uint8_t> mask_;
};

}  // namespace velmorhost
