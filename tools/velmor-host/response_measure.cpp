#include "tools/velmor-host/response_measure.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>
#include <span>

namespace velmorhost {
namespace {

// FFTW's arrays, aligned as its planner wants them.
template <class T>
struct FftwFree {
    void operator()(T* p) const { fftw_free(p); }
};
template <class T>
using FftwArray = std::unique_ptr<T[], FftwFree<T>>;

FftwArray<double> realArray(size_t n) { return FftwArray<double>(fftw_alloc_real(n)); }
FftwArray<fftw_complex> complexArray(size_t n) { return FftwArray<fftw_complex>(fftw_alloc_complex(n)); }

// One real-to-half-complex transform of size n; bins 0..n/2.
class ForwardTransform {
public:
    explicit ForwardTransform(size_t n)
        : n_(n), in_(realArray(n)), out_(complexArray(n / 2 + 1)),
          plan_(fftw_plan_dft_r2c_1d(static_cast<int>(n), in_.get(), out_.get(), FFTW_ESTIMATE)) {}
    ForwardTransform(const ForwardTransform&) = delete;
    ForwardTransform& operator=(const ForwardTransform&) = delete;
    ~ForwardTransform() { fftw_destroy_plan(plan_); }

    // The transform of x, zero-padded (or cut) to n samples.
    std::vector<std::complex<double>> Run(std::span<const double> x) {
        const size_t used = std::min(x.size(), n_);
        std::copy_n(x.begin(), used, in_.get());
        std::fill(in_.get() + used, in_.get() + n_, 0.0);
        fftw_execute(plan_);
        std::vector<std::complex<double>> bins(n_ / 2 + 1);
        for (size_t k = 0; k < bins.size(); ++k) bins[k] = {out_[k][0], out_[k][1]};
        return bins;
    }

private:
    size_t n_;
    FftwArray<double> in_;
    FftwArray<fftw_complex> out_;
    fftw_plan plan_;
};

// The inverse of ForwardTransform, scaled back by 1/n.
std::vector<double> inverse(const std::vector<std::complex<double>>& bins, size_t n) {
    FftwArray<fftw_complex> in = complexArray(n / 2 + 1);
    FftwArray<double> out = realArray(n);
    for (size_t k = 0; k < n / 2 + 1; ++k) {
        in[k][0] = bins[k].real();
        in[k][1] = bins[k].imag();
    }
    fftw_plan plan = fftw_plan_dft_c2r_1d(static_cast<int>(n), in.get(), out.get(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> result(out.get(), out.get() + n);
    for (double& v : result) v /= static_cast<double>(n);
    return result;
}

size_t powerOfTwoAtLeast(size_t n) {
    size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

std::vector<double> widened(const std::vector<float>& x) { return std::vector<double>(x.begin(), x.end()); }

// Linear interpolation of per-bin values at a fractional bin.
double at(const std::vector<double>& perBin, double bin) {
    const double clamped = std::clamp(bin, 0.0, static_cast<double>(perBin.size() - 1));
    const auto k = std::min(static_cast<size_t>(clamped), perBin.size() - 2);
    const double t = clamped - static_cast<double>(k);
    return perBin[k] + (perBin[k + 1] - perBin[k]) * t;
}

ChannelCurves analyseChannel(const std::vector<float>& response, size_t n, double sampleRate,
                             const std::vector<double>& frequencies) {
    ForwardTransform fft(n);
    std::vector<double> h = widened(response);
    const std::vector<std::complex<double>> spectrum = fft.Run(h);
    for (size_t i = 0; i < h.size(); ++i) h[i] *= static_cast<double>(i);
    const std::vector<std::complex<double>> ramped = fft.Run(h);

    const size_t bins = spectrum.size();
    std::vector<double> magnitude(bins), phase(bins), delay(bins);
    double unwrapped = 0;
    double previous = 0;
    constexpr double kTiny = 1e-300;
    for (size_t k = 0; k < bins; ++k) {
        const double power = std::norm(spectrum[k]);
        magnitude[k] = power > kTiny ? 10 * std::log10(power) : -std::numeric_limits<double>::infinity();
        const double wrapped = std::arg(spectrum[k]);
        if (k == 0) {
            unwrapped = wrapped;
        } else {
            // Neighbouring bins lie far closer than half a turn apart for
            // any response shorter than half the transform.
            double step = wrapped - previous;
            step -= 2 * std::numbers::pi * std::round(step / (2 * std::numbers::pi));
            unwrapped += step;
        }
        previous = wrapped;
        phase[k] = unwrapped * 180 / std::numbers::pi;
        // τ = Re(FFT(n·h) / FFT(h)) samples.
        delay[k] = power > kTiny ? (ramped[k] * std::conj(spectrum[k])).real() / power * 1000 / sampleRate
                                 : std::numeric_limits<double>::quiet_NaN();
    }

    ChannelCurves curves;
    for (double f : frequencies) {
        const double bin = f * static_cast<double>(n) / sampleRate;
        curves.magnitudeDb.push_back(at(magnitude, bin));
        curves.phaseDegrees.push_back(at(phase, bin));
        curves.groupDelayMs.push_back(at(delay, bin));
    }
    return curves;
}

}  // namespace

std::vector<double> LogFrequencies(double lowest, double highest, int perOctave) {
    std::vector<double> f;
    for (int i = 0;; ++i) {
        const double v = lowest * std::exp2(static_cast<double>(i) / perOctave);
        if (v >= highest * (1 - 1e-12)) break;
        f.push_back(v);
    }
    f.push_back(highest);
    return f;
}

size_t ImpulseLength(double sampleRate) { return powerOfTwoAtLeast(static_cast<size_t>(std::ceil(10 * sampleRate))); }

Response Analyse(const Channels& impulseResponses, double sampleRate, const std::vector<double>& frequencies) {
    Response r;
    r.frequencies = frequencies;
    for (const std::vector<float>& h : impulseResponses)
        r.channels.push_back(analyseChannel(h, std::max<size_t>(powerOfTwoAtLeast(h.size()), 2), sampleRate,
                                            frequencies));
    return r;
}

std::vector<float> LogSweep(double sampleRate, size_t length, double f1, double f2, double amplitude) {
    std::vector<float> s(length);
    const double seconds = static_cast<double>(length) / sampleRate;
    const double rate = std::log(f2 / f1);
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double phase = 2 * std::numbers::pi * f1 * seconds / rate * (std::exp(t / seconds * rate) - 1);
        s[i] = static_cast<float>(amplitude * std::sin(phase));
    }
    return s;
}

double DeviationDb(const std::vector<float>& impulseResponse, const std::vector<float>& input,
                   const std::vector<float>& output) {
    const size_t n = powerOfTwoAtLeast(std::max(impulseResponse.size() + input.size(), output.size()));
    ForwardTransform fft(n);
    std::vector<std::complex<double>> product = fft.Run(widened(impulseResponse));
    const std::vector<std::complex<double>> x = fft.Run(widened(input));
    for (size_t k = 0; k < product.size(); ++k) product[k] *= x[k];
    const std::vector<double> predicted = inverse(product, n);

    double error = 0;
    double energy = 0;
    for (size_t i = 0; i < output.size(); ++i) {
        const double d = static_cast<double>(output[i]) - predicted[i];
        error += d * d;
        energy += predicted[i] * predicted[i];
    }
    if (energy == 0) return error == 0 ? -std::numeric_limits<double>::infinity() : 0;
    if (error == 0) return -std::numeric_limits<double>::infinity();
    return 10 * std::log10(error / energy);
}

}  // namespace velmorhost
