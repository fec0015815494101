/*
 * Tests the plot from its arithmetic up to its pixels. The first tests feed fixed inputs to the
 * axis, label, size and layout functions. The last one renders a synthetic two-channel response
 * and looks for the channel colours at the places the axes and layout predict, so it depends on
 * the same PhaseAxis, DelayAxis and LayOut that the drawing uses. Pixels wraps the returned bytes
 * for that search.
 */
#include "tools/velmor-host/response_plot.h"

#include "tools/velmor-host/plot_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace velmorhost {
namespace {

TEST(ResponsePlot, AxesTakeTheSmallestStepThatFitsAndCentreFlatCurves) {
    struct Case {
        const char* name;
        double lo, hi, minSpan;
        // A reference is enough here, since DegreeSteps and DecadeSteps return vectors that live
        // as long as the program.
        const std::vector<double>& steps;
        int maxSteps;
        ValueAxis expected;
    };
    // The limits are met exactly in places: -1440 to 0 by 180 is 8 intervals of the 8 allowed. For
    // 0 to 2.0833 a step of 0.2 would need 11 intervals, so 0.5 is taken with 5. In the last case
    // 1440 would need 12, and its double needs 6.
    const Case cases[] = {
        {"four sections of phase", -1440, 0, 90, DegreeSteps(), 8, {-1440, 0, 180}},
        {"one section, ends widened", -359.2, 0, 90, DegreeSteps(), 8, {-360, 0, 45}},
        {"no phase at all", 0, 0, 90, DegreeSteps(), 8, {-45, 45, 15}},
        {"given high to low", 0, -1440, 90, DegreeSteps(), 8, {-1440, 0, 180}},
        {"flat magnitude", -1e-6, 1e-6, 1, DecadeSteps(), 4, {-0.5, 0.5, 0.5}},
        {"flat just below 0 dB", -3e-7, 0, 1, DecadeSteps(), 4, {-0.5, 0.5, 0.5}},
        {"group delay", 0, 2.0833, 0.1, DecadeSteps(), 5, {0, 2.5, 0.5}},
        {"long delay", 0, 10.0, 0.1, DecadeSteps(), 5, {0, 10, 2}},
        {"phase of a long delay, past the degree steps", -17280, 0, 90, DegreeSteps(), 8, {-17280, 0, 2880}},
    };
    for (const Case& c : cases) {
        const ValueAxis a = NiceAxis(c.lo, c.hi, c.minSpan, c.steps, c.maxSteps);
        EXPECT_DOUBLE_EQ(a.low, c.expected.low) << c.name;
        EXPECT_DOUBLE_EQ(a.high, c.expected.high) << c.name;
        EXPECT_DOUBLE_EQ(a.step, c.expected.step) << c.name;
    }
}

TEST(ResponsePlot, LabelsShowAsManyDecimalsAsTheStep) {
    struct Case {
        double value, step;
        const char* tick;
    };
    // The -1e-12 case stands for a tick at 0 that rounding has left slightly negative; it must
    // lose its sign but keep the step's one decimal.
    const Case cases[] = {{-1440, 180, "-1440"}, {0, 15, "0"},     {0.5, 0.5, "0.5"},   {-1e-12, 0.5, "0.0"},
                          {2.5, 0.5, "2.5"},     {0.25, 0.05, "0.25"}, {1e-4, 1e-4, "0.0001"}};
    for (const Case& c : cases) EXPECT_EQ(TickLabel(c.value, c.step), c.tick) << c.value << " by " << c.step;
    EXPECT_EQ(FrequencyLabel(10), "10");
    EXPECT_EQ(FrequencyLabel(500), "500");
    EXPECT_EQ(FrequencyLabel(1000), "1k");
    EXPECT_EQ(FrequencyLabel(2500), "2.5k");
    EXPECT_EQ(FrequencyLabel(20000), "20k");
}

TEST(ResponsePlot, SizeIsWidthByHeightWithinLimits) {
    const auto ok = ParsePlotSize("1200x700");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->width, 1200);
    EXPECT_EQ(ok->height, 700);
    // Both limits are inclusive; the first three bad sizes are each one pixel outside.
    EXPECT_TRUE(ParsePlotSize("480x360"));
    EXPECT_TRUE(ParsePlotSize("8192x8192"));
    for (const char* bad : {"479x360", "480x359", "8193x400", "x", "900x", "x640", "900x640x3", "-900x640", "900*640",
                            ""})
        EXPECT_FALSE(ParsePlotSize(bad)) << bad;
}

TEST(ResponsePlot, PanelAxesHoldEveryValueAwayFromTheFrames) {
    Response r;
    r.frequencies = {10, 100, 1000};
    r.channels.push_back({{0, -0.2, 0.3}, {0, -700, -1440}, {0.5, 2, 1}});
    // The NaN and the infinity must not affect the axes: the highest delay below is still 2, taken
    // from the other channel.
    r.channels.push_back({{0, 0, std::nan("")}, {0, -30, -60}, {0.5, 0.5, INFINITY}});
    struct Case {
        const char* name;
        ValueAxis axis;
        double lowest, highest;
    };
    const Case cases[] = {{"phase", PhaseAxis(r, 8), -1440, 0},
                          {"delay", DelayAxis(r, 5), 0.5, 2},
                          {"magnitude", MagnitudeAxis(r, 4), -0.2, 0.3}};
    for (const Case& c : cases) {
        const double span = c.axis.high - c.axis.low;
        // One bound serves the three cases, as 8 is the largest step count passed above.
        EXPECT_LE(span / c.axis.step, 8 + 1e-9) << c.name;
        EXPECT_LT(c.axis.low, c.lowest - 0.01 * span) << c.name;
        EXPECT_GT(c.axis.high, c.highest + 0.01 * span) << c.name;
        // std::remainder gives the signed distance to the nearest multiple, so an end just below a
        // whole step still comes out near 0; fmod would give nearly a full step.
        EXPECT_NEAR(std::remainder(c.axis.low, c.axis.step), 0, 1e-9) << c.name;
        EXPECT_NEAR(std::remainder(c.axis.high, c.axis.step), 0, 1e-9) << c.name;
    }
    EXPECT_EQ(DelayAxis(r, 5).low, 0);
}

TEST(ResponsePlot, PanelsStackInsideThePictureOnOneFrequencyScale) {
    for (PlotSize size : {PlotSize{480, 360}, PlotSize{900, 640}, PlotSize{2000, 1500}}) {
        const PlotLayout l = LayOut(size, 24000);
        const PlotLayout::Panel panels[] = {l.phase, l.delay, l.magnitude};
        // Starting at 0 makes the first panel leave room above itself, and each later panel must
        // begin below the one before.
        int previousBottom = 0;
        for (const PlotLayout::Panel& p : panels) {
            EXPECT_GT(p.top, previousBottom) << size.width;
            EXPECT_GT(p.bottom - p.top, 40) << size.width;
            // Labels 16 px high never overlap.
            EXPECT_GE(LabelledSteps(p), 2);
            // The tightest case is the magnitude panel at 480x360: 50 rows and 2 steps, so 25 rows
            // for each label.
            EXPECT_GE((p.bottom - p.top) / LabelledSteps(p), 20) << size.width;
            EXPECT_GT(p.left, 0);
            EXPECT_LT(p.right, size.width);
            EXPECT_EQ(p.left, l.phase.left);
            EXPECT_EQ(p.right, l.phase.right);
            previousBottom = p.bottom;
        }
        EXPECT_LT(previousBottom, size.height);
        EXPECT_DOUBLE_EQ(l.X(10), l.phase.left);
        EXPECT_NEAR(l.X(24000), l.phase.right, 1e-9);
        // One octave is the same width everywhere.
        EXPECT_NEAR(l.X(200) - l.X(100), l.X(8000) - l.X(4000), 1e-9);
    }
}

// A response with a gentle phase slope, its left channel and, unless the
// two agree, a right channel 30° apart.
Response twoChannels(bool agree) {
    Response r;
    r.frequencies = LogFrequencies(10, 24000, 48);
    for (int c = 0; c < 2; ++c) {
        ChannelCurves curves;
        for (double f : r.frequencies) {
            curves.magnitudeDb.push_back(0);
            // The phase falls 90° per decade, so at 1000 Hz, two decades above 10, the left
            // channel is at -180° and a differing right channel at -210°. The pixel test looks for
            // exactly these two values.
            curves.phaseDegrees.push_back(-90 * std::log10(f / 10) - (agree ? 0 : 30 * c));
            curves.groupDelayMs.push_back(1);
        }
        r.channels.push_back(curves);
    }
    return r;
}

struct Pixels {
    std::vector<std::uint8_t> rgba;
    int width;
    // The colour must match exactly, so an edge pixel blended with the background does not count.
    // The coordinates are not checked and must lie inside the picture.
    bool Is(int x, int y, const Rgb& c) const {
        const size_t i = static_cast<size_t>((y * width + x) * 4);
        return rgba[i] == c.r && rgba[i + 1] == c.g && rgba[i + 2] == c.b;
    }
    // Whether any pixel of the column range x..x+3 between the rows is c.
    bool Shows(int x, int y1, int y2, const Rgb& c) const {
        for (int y = y1; y <= y2; ++y)
            for (int dx = 0; dx < 3; ++dx)
                if (Is(x + dx, y, c)) return true;
        return false;
    }
};

TEST(ResponsePlot, CurvesLieWhereTheirValuesMapAndChannelsShowApartOnlyWhenTheyDiffer) {
    auto text = PlotText::Load();
    // Loading can fail, so this must stop the test before *text is used.
    ASSERT_TRUE(text) << text.error();
    const PlotSize size{900, 640};
    const PlotLayout l = LayOut(size, 24000);
    const Rgb left = ChannelColours()[0];
    const Rgb right = ChannelColours()[1];
    for (bool agree : {true, false}) {
        const Response r = twoChannels(agree);
        EXPECT_EQ(ChannelsAgree(r), agree);
        const Pixels px{DrawResponsePlot(r, "caption", size, *text), size.width};
        ASSERT_EQ(px.rgba.size(), static_cast<size_t>(size.width * size.height * 4));

        const ValueAxis phase = PhaseAxis(r, LabelledSteps(l.phase));
        auto yOf = [&](double v) {
            return static_cast<int>(l.phase.top + (phase.high - v) / (phase.high - phase.low) *
                                                      (l.phase.bottom - l.phase.top));
        };
        // Shows looks at three columns, so starting one to the left centres them on the 1000 Hz
        // column. The two rows either side allow for rounding and the curve's slope.
        const int x = static_cast<int>(l.X(1000)) - 1;
        EXPECT_TRUE(px.Shows(x, yOf(-180) - 2, yOf(-180) + 2, left)) << agree;
        // When the channels agree only channel 0 is drawn, so the second colour must be missing
        // here; when they differ it must appear.
        EXPECT_EQ(px.Shows(x, yOf(-210) - 2, yOf(-210) + 2, right), !agree) << agree;
        // Group delay 1 ms, flat: inside its panel, not on the frame.
        const ValueAxis delay = DelayAxis(r, LabelledSteps(l.delay));
        // The 5 % margin puts the top of the axis at 1.05 or above before widening; with a delay
        // panel of 142 rows and 5 steps it becomes 1.5.
        EXPECT_GT(delay.high, 1.05);
        EXPECT_EQ(delay.low, 0);
        const int yDelay = static_cast<int>(l.delay.top + (delay.high - 1) / (delay.high - delay.low) *
                                                              (l.delay.bottom - l.delay.top));
        EXPECT_TRUE(px.Shows(x, yDelay - 2, yDelay + 2, left)) << agree;
        // Nowhere is the curve colour found far from any curve: mid-height
        // in the magnitude panel above the 0 dB line.
        EXPECT_FALSE(px.Shows(x, l.magnitude.top + 3, (l.magnitude.top + l.magnitude.bottom) / 2 - 4, left));
    }
}

}  // namespace
}  // namespace velmorhost
