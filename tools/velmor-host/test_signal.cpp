#include "tools/velmor-host/test_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace velmorhost {
namespace {

// 32-bit linear congruential generator (Numerical Recipes constants).
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    // Uniform in [-1, 1).
    float Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<double>(state_) / 2147483648.0 - 1.0);
    }

private:
    uint32_t state_;
};

}  // namespace

Channels MakeTestSignal(double sampleRate, double seconds) {
    const size_t frames = static_cast<size_t>(std::max(0.0, std::floor(sampleRate * seconds)));
    Channels out(2, std::vector<float>(frames));
    // The sweep stops short of the Nyquist frequency at low rates.
    const double f0 = 20, f1 = std::min(20000.0, 0.45 * sampleRate);
    const double duration = std::max(seconds, 1e-9);
    const double k = std::log(f1 / f0) / duration;
    const size_t clickPeriod = static_cast<size_t>(sampleRate / 4);
    Lcg noise(0x5EED1234u);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // Phase of an exponential sweep: 2π f0 (e^{kt} − 1) / k.
        const double phase = 2 * std::numbers::pi * f0 * (std::exp(k * t) - 1) / k;
        // Sweep, click and noise together stay below full scale.
        const float click = clickPeriod > 0 && i % clickPeriod == 0 ? 0.4f : 0.0f;
        const float n = 0.03f * noise.Next();
        out[0][i] = static_cast<float>(0.5 * std::sin(phase)) + click + n;
        out[1][i] = static_cast<float>(0.5 * std::cos(phase)) + click - n;
    }
    return out;
}

}  // namespace velmorhost
