/*
 * Checks the measuring functions against answers known in closed form. A delayed unit impulse has
 * a straight-line phase. A cascade of second-order all-passes has a transfer function that can be
 * evaluated directly: one helper runs the filter as a recursion to produce the samples Analyse
 * receives, another evaluates the same coefficients on the unit circle for the expected phase. The
 * remaining tests cover channel separation, the frequency list, the recording length, the
 * deviation measure and the sweep. The filter coefficients hold only for the rate in kRate.
 */
#include "tools/velmor-host/response_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace velmorhost {
namespace {

constexpr double kRate = 48000;

// The cookbook second-order all-pass at f0 with quality q.
struct Allpass {
    double b0, b1, b2, a1, a2;
    Allpass(double f0, double q) {
        const double w0 = 2 * std::numbers::pi * f0 / kRate;
        const double alpha = std::sin(w0) / (2 * q);
        const double a0 = 1 + alpha;
        b0 = (1 - alpha) / a0;
        b1 = -2 * std::cos(w0) / a0;
        // Before division by a0 the numerator is 1 - alpha, -2·cos(w0), 1 + alpha: the denominator
        // reversed. So b2 is 1 and a1, a2 repeat b1, b0, and this mirroring is what keeps the gain
        // at 1.
        b2 = 1;
        a1 = b1;
        a2 = b0;
    }
    std::complex<double> At(double f) const {
        const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * f / kRate);
        return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
    }
};

// `sections` of the all-pass in a row, fed a unit impulse.
std::vector<float> impulseResponse(const Allpass& ap, int sections, size_t length) {
    // The recursion runs in double and narrows to float once, after the last section. The length
    // must be at least 1, since x[0] is written.
    std::vector<double> x(length, 0.0);
    x[0] = 1;
    for (int s = 0; s < sections; ++s) {
        double d0 = 0, d1 = 0;
        for (double& v : x) {
            const double y = ap.b0 * v + d0;
            // Both states need the section's input, so v may be overwritten with y only after they
            // are updated; it is then the next section's input.
            d0 = ap.b1 * v - ap.a1 * y + d1;
            d1 = ap.b2 * v - ap.a2 * y;
            v = y;
        }
    }
    return std::vector<float>(x.begin(), x.end());
}

// The phase of the cascade at f, unwrapped by following it up from 0 Hz in
// steps far smaller than any turn between them.
double analyticPhaseDegrees(const Allpass& ap, int sections, double f) {
    double phase = 0;
    // At 0 Hz numerator and denominator are equal, so the ratio is 1 and the phase starts at 0.
    // One section is followed and the result multiplied at the end, so each step's turn need only
    // stay under 180° for a single section.
    std::complex<double> previous = ap.At(0);
    const int steps = 20000;
    for (int i = 1; i <= steps; ++i) {
        const std::complex<double> h = ap.At(f * i / steps);
        phase += std::arg(h / previous);
        previous = h;
    }
    return sections * phase * 180 / std::numbers::pi;
}

TEST(ResponseMeasure, PureDelayIsLinearPhaseWithConstantGroupDelay) {
    const std::vector<double> frequencies = {10, 100, 997, 5000, 15000, 23999, 24000};
    // 480 samples are 10 ms, so the phase at 24000 Hz is -360 · 24000 · 480 / 48000 = -86400°.
    // Only correct unwrapping across all those turns gives that figure.
    for (size_t delay : {0u, 1u, 37u, 480u}) {
        std::vector<float> h(65536, 0.0f);
        h[delay] = 1.0f;
        const Response r = Analyse({h}, kRate, frequencies);
        ASSERT_EQ(r.channels.size(), 1u);
        for (size_t i = 0; i < frequencies.size(); ++i) {
            const double f = frequencies[i];
            EXPECT_NEAR(r.channels[0].magnitudeDb[i], 0, 1e-9) << delay << " at " << f;
            EXPECT_NEAR(r.channels[0].phaseDegrees[i], -360 * f * static_cast<double>(delay) / kRate, 1e-6)
                << delay << " at " << f;
            EXPECT_NEAR(r.channels[0].groupDelayMs[i], static_cast<double>(delay) * 1000 / kRate, 1e-9)
                << delay << " at " << f;
        }
    }
}

TEST(ResponseMeasure, AllpassCascadesMatchTheirTransferFunction) {
    struct Case {
        double f0, q;
        int sections;
    };
    const Case cases[] = {{1000, 0.7071067811865476, 1}, {200, 0.9, 4}, {5000, 5, 3}};
    const std::vector<double> frequencies = LogFrequencies(10, kRate / 2, 3);
    for (const Case& c : cases) {
        const Allpass ap(c.f0, c.q);
        const Response r = Analyse({impulseResponse(ap, c.sections, 1 << 17)}, kRate, frequencies);
        for (size_t i = 0; i < frequencies.size(); ++i) {
            const double f = frequencies[i];
            EXPECT_NEAR(r.channels[0].magnitudeDb[i], 0, 1e-4) << c.f0 << " at " << f;
            // Bins lie 0.37 Hz apart: interpolating between them is the only error.
            EXPECT_NEAR(r.channels[0].phaseDegrees[i], analyticPhaseDegrees(ap, c.sections, f), 0.05)
                << c.f0 << " at " << f;
            // τ = −dφ/dω, from the transfer function by a central difference.
            const double df = 0.01;
            const double dPhase = analyticPhaseDegrees(ap, c.sections, f + df) -
                                  analyticPhaseDegrees(ap, c.sections, f - df);
            // Degrees over 360 are turns, and turns per Hz are seconds. A 1 ms delay turns
            // -0.0072° over the 0.02 Hz span, and 0.0072 / 360 / 0.02 · 1000 = 1.
            const double expectedMs = -dPhase / 360 / (2 * df) * 1000;
            EXPECT_NEAR(r.channels[0].groupDelayMs[i], expectedMs, 1e-3 + 1e-3 * std::fabs(expectedMs))
                << c.f0 << " at " << f;
        }
        // Half a turn per section at the centre.
        const Response centre = Analyse({impulseResponse(ap, c.sections, 1 << 17)}, kRate, {c.f0});
        EXPECT_NEAR(centre.channels[0].phaseDegrees[0], -180.0 * c.sections, 0.05) << c.f0;
    }
}

TEST(ResponseMeasure, ChannelsAreMeasuredApart) {
    std::vector<float> left(4096, 0.0f), right(4096, 0.0f);
    left[0] = 1.0f;
    right[10] = 0.5f;
    const Response r = Analyse({left, right}, kRate, {1000});
    ASSERT_EQ(r.channels.size(), 2u);
    EXPECT_NEAR(r.channels[0].groupDelayMs[0], 0, 1e-9);
    EXPECT_NEAR(r.channels[1].groupDelayMs[0], 10 * 1000 / kRate, 1e-9);
    EXPECT_NEAR(r.channels[1].magnitudeDb[0], 20 * std::log10(0.5), 1e-9);
}

TEST(ResponseMeasure, LogFrequenciesSpanTheBandAtTheGivenDensity) {
    const std::vector<double> f = LogFrequencies(10, 24000, 48);
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f.front(), 10);
    EXPECT_EQ(f.back(), 24000);
    for (size_t i = 1; i + 1 < f.size(); ++i) EXPECT_NEAR(f[i] / f[i - 1], std::exp2(1.0 / 48), 1e-12) << i;
    EXPECT_GT(f.back(), f[f.size() - 2]);
    EXPECT_LE(f.back() / f[f.size() - 2], std::exp2(1.0 / 48) * (1 + 1e-12));
    // 48 · log2(2400) is about 538.98, so 539 steps and 540 points; the last step is slightly
    // short, to land on 24000.
    EXPECT_EQ(static_cast<int>(f.size()), static_cast<int>(std::ceil(48 * std::log2(2400.0))) + 1);
}

TEST(ResponseMeasure, ImpulseLengthCoversTenSecondsInAPowerOfTwo) {
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        const size_t n = ImpulseLength(rate);
        EXPECT_EQ(n & (n - 1), 0u) << rate;
        EXPECT_GE(static_cast<double>(n), 10 * rate) << rate;
        // Just one power of two lies in [10 · rate, 20 · rate), so the three checks fix the value:
        // 524288 at 48000 Hz.
        EXPECT_LT(static_cast<double>(n), 20 * rate) << rate;
    }
}

// What a linear, time-invariant effect gives, and two ways of not being one.
TEST(ResponseMeasure, DeviationSeesWhatTheImpulseResponseDoesNotPredict) {
    const Allpass ap(300, 2);
    const std::vector<float> h = impulseResponse(ap, 2, 1 << 14);
    const std::vector<float> sweep = LogSweep(kRate, 1 << 13, 20, 20000, 0.5);
    // The sweep through the same filter, computed directly.
    std::vector<float> padded(sweep);
    // The ringing after the sweep belongs to the convolution too; the added h.size() zeros leave
    // room for all of it.
    padded.resize(sweep.size() + h.size(), 0.0f);
    std::vector<float> linear(padded.size(), 0.0f);
    for (size_t n = 0; n < padded.size(); ++n) {
        double acc = 0;
        for (size_t k = 0; k <= n && k < h.size(); ++k) acc += static_cast<double>(h[k]) * padded[n - k];
        linear[n] = static_cast<float>(acc);
    }
    EXPECT_LT(DeviationDb(h, sweep, linear), -120);

    std::vector<float> louder(linear);
    for (float& v : louder) v *= 1.01f;  // 1 % off: -40 dB
    EXPECT_NEAR(DeviationDb(h, sweep, louder), -40, 0.1);

    std::vector<float> clipped(linear);
    // The sweep's amplitude is 0.5, so clipping at 0.3 takes up to 0.2 off a peak, far more than
    // the 1 % above.
    for (float& v : clipped) v = std::clamp(v, -0.3f, 0.3f);
    EXPECT_GT(DeviationDb(h, sweep, clipped), -40);
}

TEST(ResponseMeasure, LogSweepStartsAndEndsAtItsFrequencies) {
    const std::vector<float> s = LogSweep(kRate, 48000, 100, 10000, 0.5);
    ASSERT_EQ(s.size(), 48000u);
    EXPECT_EQ(s[0], 0.0f);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 1e-3);
    // Zero crossings per second near the start and the end.
    auto crossings = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
        return n;
    };
    // Each window is 0.1 s with two crossings per cycle, hence / 0.1 / 2. The expected value is
    // the frequency at the window's middle: 100 · 100^0.05, about 126 Hz, and about 7943 Hz at the
    // end. One crossing counts for 5 Hz, so the tolerances are wide.
    EXPECT_NEAR(crossings(0, 4800) / 0.1 / 2, 100 * std::pow(100.0, 0.05), 15);
    EXPECT_NEAR(crossings(43200, 48000) / 0.1 / 2, 10000 * std::pow(100.0, -0.05), 400);
}

}  // namespace
}  // namespace velmorhost
