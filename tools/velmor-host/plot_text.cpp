#include "tools/velmor-host/plot_text.h"

#include "render/blender.h"

#include <algorithm>

namespace velmorhost {
namespace {

// Glyphs may reach a little left of the pen and past the last advance.
constexpr int kPad = 3;
constexpr int kAtlasSize = 16;

}  // namespace

std::expected<PlotText, std::string> PlotText::Load() {
    const korvax::Result<velmor::velmorFonts>& fonts = velmor::velmorSampledFonts();
    if (!fonts) return std::unexpected("the caption atlas cannot be loaded: " + fonts.error().Text());
    const velmor::velmorX11Glyphs* glyphs = fonts->size(kAtlasSize);
    if (glyphs == nullptr) return std::unexpected(std::string("the caption atlas has no 16 px glyphs"));
    return PlotText(*glyphs);
}

int PlotText::Width(std::string_view text) const { return glyphs_->advance(text); }

void PlotText::Draw(const render::RenderingBuffer& surface, std::string_view text, int x, int baseline,
                    render::Color colour) const {
    const int width = Width(text) + 2 * kPad;
    const int height = kAscent + kDescent + 2 * kPad;
    mask_.resize(static_cast<size_t>(width * height));
    glyphs_->maskText(mask_, width, height, text, kPad, kPad + kAscent);
    const int left = x - kPad;
    const int top = baseline - kAscent - kPad;
    for (int row = 0; row < height; ++row) {
        const std::span<std::uint8_t> pixels = surface.Row(top + row);
        for (int col = 0; col < width; ++col) {
            const int px = left + col;
            const std::uint8_t cover = mask_[static_cast<size_t>(row * width + col)];
            if (cover == 0 || px < 0 || px >= surface.Width() || static_cast<size_t>(px) * 4 + 4 > pixels.size())
                continue;
            render::BlenderRGBA8Pre::BlendPix(pixels.data() + static_cast<size_t>(px) * 4, colour, cover);
        }
    }
}

}  // namespace velmorhost
