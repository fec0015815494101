#include "tools/velmor-host/audio_file.h"

#include <sndfile.h>

#include <memory>
#include <vector>

namespace velmorhost {
namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

}  // namespace

std::expected<Audio, std::string> ReadAudioFile(const std::string& path) {
    SF_INFO info{};
    SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) return std::unexpected("cannot read audio file " + path + ": " + sf_strerror(nullptr));
    if (info.channels <= 0) return std::unexpected("cannot read audio file " + path + ": no channels");

    const auto channels = static_cast<size_t>(info.channels);
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * channels);
    const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), info.frames);
    if (got < 0) return std::unexpected("cannot read audio file " + path + ": " + sf_strerror(file.get()));

    Audio audio;
    audio.sampleRate = info.samplerate;
    audio.channels.assign(channels, std::vector<float>(static_cast<size_t>(got)));
    for (size_t i = 0; i < static_cast<size_t>(got); ++i)
        for (size_t c = 0; c < channels; ++c) audio.channels[c][i] = interleaved[i * channels + c];
    return audio;
}

std::expected<void, std::string> WriteAudioFile(const std::string& path, const Audio& audio) {
    SF_INFO info{};
    info.channels = static_cast<int>(audio.channels.size());
    info.samplerate = static_cast<int>(audio.sampleRate);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SndfilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) return std::unexpected("cannot write audio file " + path + ": " + sf_strerror(nullptr));

    const size_t channels = audio.channels.size();
    const size_t frames = channels ? audio.channels[0].size() : 0;
    std::vector<float> interleaved(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels; ++c) interleaved[i * channels + c] = audio.channels[c][i];
    if (sf_writef_float(file.get(), interleaved.data(), static_cast<sf_count_t>(frames)) !=
        static_cast<sf_count_t>(frames))
        return std::unexpected("cannot write audio file " + path + ": " + sf_strerror(file.get()));
    return {};
}

}  // namespace velmorhost
