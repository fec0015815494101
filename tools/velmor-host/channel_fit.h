// How an input's channels meet a plug-in's main input, the way DAWs feed a
// mono track into a stereo effect and a stereo track into a mono one.
#pragma once

#include "tools/velmor-host/test_signal.h"

#include <cstdint>
#include <expected>
#include <string>

namespace velmorhost {

struct FittedInput {
    Channels channels;
    // What was done to fit, for the user; empty when the counts matched.
    std::string note;
};

// `name` names the input in messages. Equal counts pass unchanged; a mono
// input feeds both channels of a stereo input; a stereo input is mixed down
// to mono as (L + R) / 2. Any other pair of counts is an error.
std::expected<FittedInput, std::string> FitChannels(Channels input, int32_t pluginChannels, const std::string& name);

}  // namespace velmorhost
