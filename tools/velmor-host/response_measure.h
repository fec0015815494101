// Magnitude, phase and group delay of a measured impulse response, and the
// logarithmic sweep that checks the response describes the effect at all
// (a linear, time-invariant one). The transforms are FFTW's.
#pragma once

#include "tools/velmor-host/test_signal.h"

#include <cstddef>
#include <vector>

namespace velmorhost {

struct ChannelCurves {
    std::vector<double> magnitudeDb;
    std::vector<double> phaseDegrees;  // unwrapped from 0 Hz up
    std::vector<double> groupDelayMs;
};

struct Response {
    std::vector<double> frequencies;     // Hz
    std::vector<ChannelCurves> channels;  // one per output channel
};

// `perOctave` points an octave from `lowest` up, ending exactly at `highest`.
std::vector<double> LogFrequencies(double lowest, double highest, int perOctave);

// The samples an impulse response is recorded for at a sample rate: a power
// of two covering at least ten seconds, so that even long ringing has died
// away before the end.
size_t ImpulseLength(double sampleRate);

// The curves of each channel's impulse response at the given frequencies
// (between 0 and half the rate), from its discrete Fourier transform:
// magnitude and phase interpolated between neighbouring bins, group delay
// from the transform of n·h[n] (exact at each bin, no differencing). The
// response is taken as starting at sample 0.
Response Analyse(const Channels& impulseResponses, double sampleRate, const std::vector<double>& frequencies);

// A sine sweeping exponentially from f1 to f2 Hz over `length` samples.
std::vector<float> LogSweep(double sampleRate, size_t length, double f1, double f2, double amplitude);

// How far `output` departs from the convolution of `input` with the impulse
// response: the energy of the difference over the energy of the convolution,
// in dB, compared over output's length. Far below -100 dB for a linear,
// time-invariant effect whose ringing fits in the impulse response.
double DeviationDb(const std::vector<float>& impulseResponse, const std::vector<float>& input,
                   const std::vector<float>& output);

}  // namespace velmorhost
