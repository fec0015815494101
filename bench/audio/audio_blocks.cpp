// Runs a fixed number of blocks through Velmor's process call and nothing
// else, so that an instruction counter restricted to the process entry sees
// exactly blocks × 512 stereo frames. Usage: audio_blocks [plain|automated] [BLOCKS]
#include "bench/audio/session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool automated = argc > 1 && std::strcmp(argv[1], "automated") == 0;
    const long blocks = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
    std::string error;
    auto s = audiobench::Session::Open(error);
    if (!s) {
        std::fprintf(stderr, "audio_blocks: %s\n", error.c_str());
        return 1;
    }
    const auto sets = audiobench::AutomationSets();
    for (long i = 0; i < blocks; ++i) {
        if (automated) s->block.SetInputParameterChanges(sets[static_cast<size_t>(i) % sets.size()]->Interface());
        if (s->plugin->Process(s->block.Data()) != VST3_kResultOk) {
            std::fprintf(stderr, "audio_blocks: process failed\n");
            return 1;
        }
    }
    std::printf("%ld blocks of %d stereo frames\n", blocks, audiobench::kFrames);
    return 0;
}
