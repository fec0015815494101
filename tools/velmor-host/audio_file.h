// WAV (and anything else libsndfile reads) in, 32-bit float WAV out.
#pragma once

#include "tools/velmor-host/test_signal.h"

#include <expected>
#include <string>

namespace velmorhost {

struct Audio {
    Channels channels;
    double sampleRate = 0;
};

std::expected<Audio, std::string> ReadAudioFile(const std::string& path);
std::expected<void, std::string> WriteAudioFile(const std::string& path, const Audio& audio);

}  // namespace velmorhost
