// The picture of a measured response: phase, group delay and magnitude over
// a logarithmic frequency axis, one panel each, with grid lines, labels and
// the settings as a caption, drawn with our renderer.
#pragma once

#include "tools/velmor-host/response_measure.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace velmorhost {

struct PlotSize {
    int width = 900;
    int height = 640;
};

// "WxH", each between the smallest and largest size a plot is laid out for.
std::expected<PlotSize, std::string> ParsePlotSize(std::string_view text);
inline constexpr int kMinPlotWidth = 480;
inline constexpr int kMinPlotHeight = 360;
inline constexpr int kMaxPlotSide = 8192;

// A value axis: from `low` to `high` in steps of `step`, both ends on a step.
struct ValueAxis {
    double low = 0;
    double high = 1;
    double step = 1;
};

// The axis for values between lo and hi (either order; NaN and infinities
// are left out by the caller): the smallest of `steps` (ascending) that needs
// at most `maxSteps` intervals, or past the last of them 1, 2 or 5 times its
// powers of ten; ends widened to whole steps, and at least `minSpan` wide
// around the values' middle so a flat curve sits mid-panel.
ValueAxis NiceAxis(double lo, double hi, double minSpan, const std::vector<double>& steps, int maxSteps);

// The axes of a response's three panels, in at most maxSteps steps: every
// finite value inside, with a margin so no curve runs along a frame; phase
// and delay include 0.
ValueAxis PhaseAxis(const Response& response, int maxSteps);
ValueAxis DelayAxis(const Response& response, int maxSteps);
ValueAxis MagnitudeAxis(const Response& response, int maxSteps);

// The steps 1, 2, 5 × 10^k from 10^-4 up to 10^6.
const std::vector<double>& DecadeSteps();
// Steps that suit degrees: 1, 2, 5, 10, 15, 30, 45, 90, 180, 360, 720, 1440.
const std::vector<double>& DegreeSteps();

// A tick label: whole numbers without a point, otherwise as many decimals
// as the step needs.
std::string TickLabel(double value, double step);
// A frequency label: 20, 500, 1k, 2.5k, 20k.
std::string FrequencyLabel(double hz);

// Where things go on a plot of the given size.
struct PlotLayout {
    struct Panel {
        int left, top, right, bottom;  // the data area, pixels, exclusive right and bottom
    };
    Panel phase, delay, magnitude;
    double lowHz = 10;
    double highHz = 24000;
    // The x of a frequency inside every panel.
    double X(double hz) const;
};
PlotLayout LayOut(PlotSize size, double highHz);
// How many steps a panel's value axis may take with room for every label.
int LabelledSteps(const PlotLayout::Panel& panel);

// Whether every channel has the same curves (to within rounding): a stereo
// effect's two channels usually do, and then share one curve on the plot.
bool ChannelsAgree(const Response& response);

// Channel colours (premultiplied, opaque), in channel order; more channels
// cycle through them.
struct Rgb {
    std::uint8_t r, g, b;
};
const std::vector<Rgb>& ChannelColours();

class PlotCanvas;
class PlotText;

// The y of a value on an axis drawn from `top` (its high end) to `bottom`.
double AxisY(int top, int bottom, const ValueAxis& axis, double v);
// A horizontal line across [left, right) at each of the axis's steps,
// labelled to the left of `left`.
void DrawValueGrid(PlotCanvas& canvas, const PlotText& text, int left, int right, int top, int bottom,
                   const ValueAxis& axis);

// The RGBA pixels (premultiplied, opaque) of the plot, rows top to bottom.
std::vector<std::uint8_t> DrawResponsePlot(const Response& response, const std::string& caption, PlotSize size,
                                           const PlotText& text);

}  // namespace velmorhost
