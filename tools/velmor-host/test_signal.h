// The built-in test signal rendered when no input file is given.
#pragma once

#include <vector>

namespace velmorhost {

// Planar audio: one vector per channel, all of the same length.
using Channels = std::vector<std::vector<float>>;

// `seconds` of deterministic stereo: a logarithmic sine sweep from 20 Hz to
// 20 kHz (or 0.45 of the rate, if lower), a click every quarter second and
// quiet noise from a fixed-seed generator; the right channel sweeps a
// quarter period behind the left.
Channels MakeTestSignal(double sampleRate, double seconds);

}  // namespace velmorhost
