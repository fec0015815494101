#include "tools/velmor-host/fit_plot.h"

#include "tools/velmor-host/plot_canvas.h"
#include "tools/velmor-host/plot_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velmorhost {
namespace {

constexpr double kLowHz = 20, kHighHz = 20000;
constexpr render::Color kUntouched{150, 150, 144, 255};
constexpr render::Color kBest{200, 40, 40, 255};

struct Panel {
    int left, top, right, bottom;
    double X(double hz) const {
        return left + std::log(hz / kLowHz) / std::log(kHighHz / kLowHz) * (right - left);
    }
};

double yOf(const Panel& p, const ValueAxis& axis, double v) { return AxisY(p.top, p.bottom, axis, v); }

ValueAxis axisOf(const FitPlot& plot, int maxSteps) {
    double lo = std::min(plot.untouched, plot.bestValue), hi = std::max(plot.untouched, plot.bestValue);
    for (const FitPlot::Curve& c : plot.curves)
        for (const std::vector<double>* values : {&c.values, &c.fineValues})
            for (double v : *values)
                if (std::isfinite(v)) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
    const double margin = 0.04 * (hi - lo);
    return NiceAxis(lo - margin, hi + margin, 1, DecadeSteps(), maxSteps);
}

render::Color colourOf(const Rgb& c) { return {c.r, c.g, c.b, 255}; }

render::Path circle(double x, double y, double radius) {
    render::Path path;
    constexpr int kSegments = 24;
    for (int i = 0; i < kSegments; ++i) {
        const double a = 2 * std::numbers::pi * i / kSegments;
        if (i == 0)
            path.MoveTo(x + radius * std::cos(a), y + radius * std::sin(a));
        else
            path.LineTo(x + radius * std::cos(a), y + radius * std::sin(a));
    }
    path.Close();
    return path;
}

}  // namespace

std::vector<std::uint8_t> DrawFitPlot(const FitPlot& plot, const std::string& caption, PlotSize size,
                                      const PlotText& text) {
    PlotCanvas canvas(size);
    const Panel p{66, 58, size.width - 18, size.height - 46};
    const ValueAxis axis = axisOf(plot, std::clamp((p.bottom - p.top) / 24, 2, 10));

    canvas.Rect(p.left, p.top, p.right, p.bottom, kPanelBackground);
    for (auto [f, major] : FrequencyGrid(kLowHz, kHighHz)) {
        const int x = static_cast<int>(std::floor(p.X(f)));
        canvas.VLine(std::min(x, p.right - 1), p.top, p.bottom, major ? kMajorGrid : kMinorGrid);
        if (!major) continue;
        const std::string label = FrequencyLabel(f);
        const int lx = static_cast<int>(std::lround(p.X(f))) - text.Width(label) / 2;
        if (lx + text.Width(label) <= size.width - 2) text.Draw(canvas.Surface(), label, lx, p.bottom + 17, kMutedInk);
    }
    DrawValueGrid(canvas, text, p.left, p.right, p.top, p.bottom, axis);

    canvas.Clip(p.left, p.top, p.right - 1, p.bottom - 1);
    // The untouched level, dashed.
    const double uy = yOf(p, axis, plot.untouched);
    for (int x = p.left; x < p.right; x += 12) canvas.Rect(x, uy - 1, std::min(x + 7, p.right), uy + 1, kUntouched);
    const std::vector<Rgb>& colours = ChannelColours();
    for (size_t k = 0; k < plot.curves.size(); ++k) {
        const FitPlot::Curve& c = plot.curves[k];
        render::Path path;
        bool open = false;
        for (size_t i = 0; i < c.hz.size(); ++i) {
            if (!std::isfinite(c.values[i])) {
                open = false;
                continue;
            }
            const double x = p.X(c.hz[i]), y = yOf(p, axis, c.values[i]);
            if (open) {
                path.LineTo(x, y);
            } else {
                path.MoveTo(x, y);
                open = true;
            }
        }
        canvas.Stroke(path, 2, colourOf(colours[k % colours.size()]));
        for (size_t i = 0; i < c.fineHz.size(); ++i)
            if (std::isfinite(c.fineValues[i]))
                canvas.Fill(circle(p.X(c.fineHz[i]), yOf(p, axis, c.fineValues[i]), 2.5),
                            colourOf(colours[k % colours.size()]));
    }
    // The best setting: a ring around its point.
    if (std::isfinite(plot.bestValue)) canvas.Stroke(circle(p.X(plot.bestHz), yOf(p, axis, plot.bestValue), 7), 2, kBest);
    canvas.Unclip();

    render::Path frame;
    frame.MoveTo(p.left + 0.5, p.top + 0.5);
    frame.LineTo(p.right - 0.5, p.top + 0.5);
    frame.LineTo(p.right - 0.5, p.bottom - 0.5);
    frame.LineTo(p.left + 0.5, p.bottom - 0.5);
    frame.Close();
    canvas.Stroke(frame, 1, kFrame);

    text.Draw(canvas.Surface(), caption, p.left, 22, kInk);
    text.Draw(canvas.Surface(), plot.valueTitle, p.left, p.top - 7, kInk);
    const std::string axisTitle = "Frequency (Hz)";
    text.Draw(canvas.Surface(), axisTitle, (p.left + p.right - text.Width(axisTitle)) / 2, p.bottom + 37, kInk);

    // The key, right-aligned above the panel: the orders, the untouched level.
    int keyX = p.right;
    auto key = [&](const std::string& name, render::Color colour, bool dashed) {
        keyX -= text.Width(name);
        text.Draw(canvas.Surface(), name, keyX, p.top - 7, kInk);
        keyX -= 26;
        if (dashed) {
            canvas.Rect(keyX, p.top - 12.5, keyX + 7, p.top - 10.5, colour);
            canvas.Rect(keyX + 12, p.top - 12.5, keyX + 19, p.top - 10.5, colour);
        } else {
            render::Path swatch;
            swatch.MoveTo(keyX, p.top - 11.5);
            swatch.LineTo(keyX + 20, p.top - 11.5);
            canvas.Stroke(swatch, 2, colour);
        }
        keyX -= 12;
    };
    key("untouched", kUntouched, true);
    for (size_t k = plot.curves.size(); k-- > 0;) key(plot.curves[k].name, colourOf(colours[k % colours.size()]), false);
    return canvas.Take();
}

}  // namespace velmorhost
