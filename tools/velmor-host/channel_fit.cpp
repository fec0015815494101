#include "tools/velmor-host/channel_fit.h"

namespace velmorhost {

std::expected<FittedInput, std::string> FitChannels(Channels input, int32_t pluginChannels, const std::string& name) {
    const auto channels = static_cast<int32_t>(input.size());
    FittedInput fitted;
    if (channels == pluginChannels) {
        fitted.channels = std::move(input);
        return fitted;
    }
    if (channels == 1 && pluginChannels == 2) {
        fitted.channels = {input[0], input[0]};
        fitted.note = name + " is mono and the plug-in's main input is stereo: both input channels get it";
        return fitted;
    }
    if (channels == 2 && pluginChannels == 1) {
        std::vector<float> mono(input[0].size());
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (input[0][i] + input[1][i]);
        fitted.channels = {std::move(mono)};
        fitted.note = name + " is stereo and the plug-in's main input is mono: mixed down to (L + R) / 2";
        return fitted;
    }
    return std::unexpected("channel-count mismatch: " + name + " has " + std::to_string(channels) +
                           " channel(s), the plug-in's main input has " + std::to_string(pluginChannels));
}

}  // namespace velmorhost
