/*
 * Turns a Response into the pixels of a three-panel picture, and parses the picture size from
 * text. DrawResponsePlot sets the order: the layout comes from the size and the last frequency,
 * the value axes from the data and the panel heights the layout gives, and only then are the
 * panels, frequency labels, caption and channel key drawn on one canvas. NiceAxis chooses the
 * steps of all three axes, and AxisY and PlotLayout::X turn values into pixels. Curves and key
 * both ask ChannelsAgree how many entries to show, so the two must keep using the same rule.
 */
#include "tools/velmor-host/response_plot.h"

#include "tools/velmor-host/numbers.h"
#include "tools/velmor-host/plot_canvas.h"
#include "tools/velmor-host/plot_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmorhost {
namespace {

constexpr double kCurveWidth = 2;
// Channel 0 is 2 pixels wide, channel 1 is 4, channel 2 is 6, so a lower channel drawn on top
// leaves a rim of the one beneath.
double curveWidth(size_t channel) { return kCurveWidth + 2.0 * static_cast<double>(channel); }

render::Color colourOf(const Rgb& c) { return {c.r, c.g, c.b, 255}; }

// The range of the finite values of one curve kind over all channels.
std::pair<double, double> rangeOf(const Response& r, std::vector<double> ChannelCurves::*curve) {
    // Starting from an inverted range makes lo > hi mean that no finite value was seen; that case
    // gives {0, 0}, so the axes still get finite limits.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const ChannelCurves& c : r.channels)
        for (double v : c.*curve)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    if (lo > hi) return {0, 0};
    return {lo, hi};
}

double yOf(const PlotLayout::Panel& p, const ValueAxis& axis, double v) { return AxisY(p.top, p.bottom, axis, v); }

void drawPanel(PlotCanvas& canvas, const PlotText& text, const PlotLayout& layout, const PlotLayout::Panel& p,
               const ValueAxis& axis, const std::string& title, const Response& response,
               std::vector<double> ChannelCurves::*curve) {
    canvas.Rect(p.left, p.top, p.right, p.bottom, kPanelBackground);
    for (auto [f, major] : FrequencyGrid(layout.lowHz, layout.highHz)) {
        const int x = static_cast<int>(std::floor(layout.X(f)));
        // The right edge is exclusive and highHz maps exactly onto it, so a line there is pulled
        // back one pixel to stay inside the panel.
        canvas.VLine(std::min(x, p.right - 1), p.top, p.bottom, major ? kMajorGrid : kMinorGrid);
    }
    DrawValueGrid(canvas, text, p.left, p.right, p.top, p.bottom, axis);

    // Channels that agree share one curve. Otherwise later channels go
    // underneath and wider, so where two coincide both still show.
    canvas.Clip(p.left, p.top, p.right - 1, p.bottom - 1);
    const std::vector<Rgb>& colours = ChannelColours();
    const size_t drawn = ChannelsAgree(response) ? std::min<size_t>(response.channels.size(), 1)
                                                 : response.channels.size();
    // Testing before decrementing visits drawn - 1 down to 0 without wrapping the unsigned
    // counter, and does nothing for zero channels. Channel 0 comes last and ends up on top.
    for (size_t c = drawn; c-- > 0;) {
        const std::vector<double>& values = response.channels[c].*curve;
        render::Path path;
        bool open = false;
        for (size_t i = 0; i < values.size(); ++i) {
            // A NaN or infinity ends the current stretch, and the next finite value starts a new
            // one with MoveTo. The curve shows a gap there instead of a line bridging it.
            if (!std::isfinite(values[i])) {
                open = false;
                continue;
            }
            const double x = layout.X(response.frequencies[i]);
            const double y = yOf(p, axis, values[i]);
            if (open) {
                path.LineTo(x, y);
            } else {
                path.MoveTo(x, y);
                open = true;
            }
        }
        canvas.Stroke(path, curveWidth(c), colourOf(colours[c % colours.size()]));
    }
    canvas.Unclip();

    // The frame, and the title above the panel's top-left corner.
    render::Path frame;
    frame.MoveTo(p.left + 0.5, p.top + 0.5);
    frame.LineTo(p.right - 0.5, p.top + 0.5);
    frame.LineTo(p.right - 0.5, p.bottom - 0.5);
    frame.LineTo(p.left + 0.5, p.bottom - 0.5);
    frame.Close();
    canvas.Stroke(frame, 1, kFrame);
    text.Draw(canvas.Surface(), title, p.left, p.top - 7, kInk);
}

}  // namespace

std::expected<PlotSize, std::string> ParsePlotSize(std::string_view text) {
    // Splits at the first x. Without one, both halves stay empty and take the same error path as
    // text that is not a number; that check has to come before *w and *h are read.
    const size_t x = text.find('x');
    const auto w = x == std::string_view::npos ? std::nullopt : ParseNumber<int>(text.substr(0, x));
    const auto h = x == std::string_view::npos ? std::nullopt : ParseNumber<int>(text.substr(x + 1));
    if (!w || !h) return std::unexpected("--size expects WIDTHxHEIGHT in pixels, not \"" + std::string(text) + "\"");
    if (*w < kMinPlotWidth || *h < kMinPlotHeight || *w > kMaxPlotSide || *h > kMaxPlotSide)
        return std::unexpected("--size must be at least " + std::to_string(kMinPlotWidth) + "x" +
                               std::to_string(kMinPlotHeight) + " and at most " + std::to_string(kMaxPlotSide) +
                               " on each side");
    return PlotSize{*w, *h};
}

double AxisY(int top, int bottom, const ValueAxis& axis, double v) {
    // Pixel rows grow downwards, so high lands on top and low on bottom: with 0 to 2.5 between
    // rows 100 and 200, the value 1 gives 100 + 1.5 / 2.5 · 100 = 160. Values off the axis land
    // outside the panel, and low must differ from high.
    return top + (axis.high - v) / (axis.high - axis.low) * (bottom - top);
}

void DrawValueGrid(PlotCanvas& canvas, const PlotText& text, int left, int right, int top, int bottom,
                   const ValueAxis& axis) {
    // Rounded, because steps such as 0.1 are inexact and truncating could lose the last line. Each
    // value is computed from i, so errors do not add up.
    const int steps = static_cast<int>(std::lround((axis.high - axis.low) / axis.step));
    for (int i = 0; i <= steps; ++i) {
        const double v = axis.low + axis.step * i;
        // The axis's low end maps to bottom, which is exclusive, so its line moves up one row.
        const int y = std::min(static_cast<int>(std::floor(AxisY(top, bottom, axis, v))), bottom - 1);
        canvas.HLine(left, right, y, kMajorGrid);
        const std::string label = TickLabel(v, axis.step);
        text.Draw(canvas.Surface(), label, left - 6 - text.Width(label), y + 5, kMutedInk);
    }
}

// For -359.2 to 0 with at most 8 degree steps, 30 would need 12 intervals; 45 widens the range to
// -360 and needs 8, so it is taken.
ValueAxis NiceAxis(double lo, double hi, double minSpan, const std::vector<double>& steps, int maxSteps) {
    if (lo > hi) std::swap(lo, hi);
    if (hi - lo < minSpan) {
        const double mid = (lo + hi) / 2;
        lo = mid - minSpan / 2;
        hi = mid + minSpan / 2;
    }
    // Ends within rounding of a step stay on it instead of gaining a step.
    constexpr double kSnap = 1e-6;
    // kSnap is a fraction of a step. With step 0.5, a low end of -0.50000015 is -1.0000003 steps;
    // adding 1e-6 before floor keeps it at -0.5 instead of dropping to -1.
    auto axis = [&](double step) {
        return ValueAxis{std::floor(lo / step + kSnap) * step, std::ceil(hi / step - kSnap) * step, step};
    };
    auto fits = [&](const ValueAxis& a) { return (a.high - a.low) / a.step <= maxSteps + 1e-9; };
    // The first step that fits is returned, so the list must be ascending and, for back() below,
    // not empty.
    for (double step : steps) {
        const ValueAxis a = axis(step);
        if (fits(a)) return a;
    }
    // Beyond the list: 1, 2 or 5 × 10^k, as large as it takes.
    for (double decade = steps.back();; decade *= 10)
        for (double m : {1.0, 2.0, 5.0}) {
            const ValueAxis a = axis(m * decade);
            if (fits(a)) return a;
        }
}

// A twentieth of the span is left free beyond each end that gets a margin,
// so no curve runs along a panel's frame.
constexpr double kMargin = 0.05;

ValueAxis PhaseAxis(const Response& r, int maxSteps) {
    auto [lo, hi] = rangeOf(r, &ChannelCurves::phaseDegrees);
    // Zero joins the range before the margin is taken, so the 0° line also keeps clear of the
    // frame. For -1440 to 0 the margin is 72, and with 8 steps the axis runs from -1800 to 360 by
    // 360.
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    const double margin = (hi - lo) * kMargin;
    return NiceAxis(lo - margin, hi + margin, 90, DegreeSteps(), maxSteps);
}

ValueAxis DelayAxis(const Response& r, int maxSteps) {
    auto [lo, hi] = rangeOf(r, &ChannelCurves::groupDelayMs);
    // Delays are mostly positive: the axis starts at 0 unless one is not.
    const double margin = (std::max(hi, 0.0) - std::min(lo, 0.0)) * kMargin;
    // With no negative delay the low end is exactly 0, without a margin. Values from 0.5 to 2 give
    // a margin of 0.1, and with 5 steps an axis from 0 to 2.5 by 0.5.
    return NiceAxis(lo < 0 ? lo - margin : 0.0, std::max(hi, 0.0) + margin, 0.1, DecadeSteps(), maxSteps);
}

ValueAxis MagnitudeAxis(const Response& r, int maxSteps) {
    const auto [lo, hi] = rangeOf(r, &ChannelCurves::magnitudeDb);
    const double margin = (hi - lo) * kMargin;
    // Unlike the other two axes, 0 is not forced in. A flat curve has no margin, and the minimum
    // span of 1 dB opens the axis around it.
    return NiceAxis(lo - margin, hi + margin, 1, DecadeSteps(), maxSteps);
}

const std::vector<double>& DecadeSteps() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const std::vector<double> steps = [] {
        std::vector<double> s;
        for (int e = -4; e <= 6; ++e)
            for (double m : {1.0, 2.0, 5.0}) s.push_back(m * std::pow(10.0, e));
        return s;
    }();
    return steps;
}

const std::vector<double>& DegreeSteps() {
    static const std::vector<double> steps = {1, 2, 5, 10, 15, 30, 45, 90, 180, 360, 720, 1440};
    return steps;
}

std::string TickLabel(double value, double step) {
    // Finds the fewest decimals, up to 6, that make the step a whole number once scaled: 0.05
    // gives 5 at two decimals, so 0.25 is labelled "0.25".
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) >
                               1e-9 * std::pow(10.0, decimals))
        ++decimals;
    // Rounding to the shown decimals first keeps "-0" off the axis.
    const double scale = std::pow(10.0, decimals);
    double shown = std::round(value * scale) / scale;
    // Negative zero compares equal to 0, so this assignment replaces it with positive zero.
    if (shown == 0) shown = 0;
    return Fixed(shown, decimals);
}

std::string FrequencyLabel(double hz) {
    if (hz < 1000) return Shortest(hz);
    return Shortest(hz / 1000) + "k";
}

int LabelledSteps(const PlotLayout::Panel& panel) {
    constexpr int kLabelSpacing = 24;  // pixels between value labels, at least
    // The lower bound of 2 holds even for very low panels, and NiceAxis relies on it to find a
    // step.
    return std::clamp((panel.bottom - panel.top) / kLabelSpacing, 2, 10);
}

double PlotLayout::X(double hz) const {
    // Equal ratios get equal widths: lowHz gives 0 and highHz gives 1. The frequency must be above
    // 0. Only the phase panel's edges are used, which serves all three because LayOut gives them
    // the same left and right.
    const double t = std::log(hz / lowHz) / std::log(highHz / lowHz);
    return phase.left + t * (phase.right - phase.left);
}

PlotLayout LayOut(PlotSize size, double highHz) {
    // Room for the caption and a title line above each panel, the value
    // labels on the left and the frequency labels below.
    constexpr int kLeft = 66, kRight = 18, kTop = 58, kBottom = 46, kGap = 30;
    PlotLayout l;
    l.highHz = highHz;
    // At 640 high, 476 rows remain: 214 for phase, 142 for delay, and the other 120 for magnitude,
    // which also absorbs the rows lost to integer division.
    const int available = size.height - kTop - kBottom - 2 * kGap;
    const int phaseHeight = available * 45 / 100;
    const int delayHeight = available * 30 / 100;
    const int right = size.width - kRight;
    l.phase = {kLeft, kTop, right, kTop + phaseHeight};
    l.delay = {kLeft, l.phase.bottom + kGap, right, l.phase.bottom + kGap + delayHeight};
    l.magnitude = {kLeft, l.delay.bottom + kGap, right, size.height - kBottom};
    return l;
}

bool ChannelsAgree(const Response& r) {
    auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!(std::fabs(a[i] - b[i]) <= 1e-9 * std::max(1.0, std::fabs(a[i]))) &&
                !(std::isnan(a[i]) && std::isnan(b[i])))
                return false;
        return a.size() == b.size();
    };
    for (size_t c = 1; c < r.channels.size(); ++c) {
        const ChannelCurves& a = r.channels[0];
        const ChannelCurves& b = r.channels[c];
        if (!same(a.magnitudeDb, b.magnitudeDb) || !same(a.phaseDegrees, b.phaseDegrees) ||
            !same(a.groupDelayMs, b.groupDelayMs))
            return false;
    }
    return true;
}

const std::vector<Rgb>& ChannelColours() {
    static const std::vector<Rgb> colours = {{31, 88, 160}, {232, 150, 70}, {60, 150, 90}, {170, 60, 120}};
    return colours;
}

std::vector<std::uint8_t> DrawResponsePlot(const Response& response, const std::string& caption, PlotSize size,
                                           const PlotText& text) {
    PlotCanvas canvas(size);
    const PlotLayout layout = LayOut(size, response.frequencies.empty() ? 24000 : response.frequencies.back());

    // LabelledSteps reads the panel heights, so the layout must exist before the axes are chosen.
    const ValueAxis phase = PhaseAxis(response, LabelledSteps(layout.phase));
    const ValueAxis delay = DelayAxis(response, LabelledSteps(layout.delay));
    const ValueAxis magnitude = MagnitudeAxis(response, LabelledSteps(layout.magnitude));

    drawPanel(canvas, text, layout, layout.phase, phase, "Phase (deg)", response, &ChannelCurves::phaseDegrees);
    drawPanel(canvas, text, layout, layout.delay, delay, "Group delay (ms)", response, &ChannelCurves::groupDelayMs);
    drawPanel(canvas, text, layout, layout.magnitude, magnitude, "Magnitude (dB)", response,
              &ChannelCurves::magnitudeDb);

    // Frequency labels under the lowest panel; the last one only if it
    // does not run into the edge.
    const int labelBaseline = layout.magnitude.bottom + 17;
    for (auto [f, major] : FrequencyGrid(layout.lowHz, layout.highHz)) {
        if (!major) continue;
        const std::string label = FrequencyLabel(f);
        const int x = static_cast<int>(std::lround(layout.X(f))) - text.Width(label) / 2;
        if (x + text.Width(label) <= size.width - 2) text.Draw(canvas.Surface(), label, x, labelBaseline, kMutedInk);
    }
    const std::string axisTitle = "Frequency (Hz)";
    text.Draw(canvas.Surface(), axisTitle, (layout.phase.left + layout.phase.right - text.Width(axisTitle)) / 2,
              labelBaseline + 20, kInk);

    // Caption on the left, the channel key on the right.
    text.Draw(canvas.Surface(), caption, layout.phase.left, 22, kInk);
    // The channel key: one entry per curve drawn.
    const bool agree = ChannelsAgree(response);
    int keyX = layout.phase.right;
    const std::vector<Rgb>& colours = ChannelColours();
    const size_t keys = agree ? std::min<size_t>(response.channels.size(), 1) : response.channels.size();
    // Entries are placed from the right edge leftwards, last channel first, so they read in
    // channel order. After each name, 26 pixels hold a 20-pixel swatch and a gap of 6, and 12 more
    // separate the entries.
    for (size_t c = keys; c-- > 0;) {
        const size_t n = response.channels.size();
        const std::string name = n == 1 ? "mono"
                                 : agree ? (n == 2 ? "L = R" : "all channels")
                                 : n == 2 ? (c == 0 ? "L" : "R")
                                          : "ch" + std::to_string(c);
        keyX -= text.Width(name);
        text.Draw(canvas.Surface(), name, keyX, layout.phase.top - 7, kInk);
        keyX -= 26;
        render::Path swatch;
        swatch.MoveTo(keyX, layout.phase.top - 11.5);
        swatch.LineTo(keyX + 20, layout.phase.top - 11.5);
        canvas.Stroke(swatch, curveWidth(c), colourOf(colours[c % colours.size()]));
        keyX -= 12;
    }
    return canvas.Take();
}

}  // namespace velmorhost
