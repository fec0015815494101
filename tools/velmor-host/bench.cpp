// velmor-host bench: the same signal through several bundles, alternating,
// to compare their processing cost per frame.
#include "tools/velmor-host/command_line.h"
#include "tools/velmor-host/commands.h"
#include "tools/velmor-host/numbers.h"
#include "tools/velmor-host/session.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace velmorhost {
namespace {

constexpr int32_t kBlock = 512;
constexpr double kRate = 48000;
constexpr double kDefaultSeconds = 2;
constexpr int kRounds = 7;

}  // namespace

int RunBench(const Args& args) {
    auto cl = ParseCommandLine(args, {"--set", "--seconds"});
    if (!cl) return Fail(cl.error());
    if (cl->positional.empty()) return Fail("bench expects at least one BUNDLE (try --help)");

    const Channels signal = MakeTestSignal(kRate, cl->seconds.value_or(kDefaultSeconds));
    const size_t frames = signal[0].size();
    if (frames == 0) return Fail("--seconds is too short for one frame");

    std::vector<std::unique_ptr<Session>> sessions;
    for (const std::string& bundle : cl->positional) {
        auto session = Session::Open(bundle, kRate, kBlock, VST3_kRealtime);
        if (!session) return Fail(session.error());
        if ((*session)->MainInputChannels() != 2 || (*session)->MainOutputChannels() != 2)
            return Fail(bundle + ": bench needs a stereo main input and output, found " +
                        std::to_string((*session)->MainInputChannels()) + " in and " +
                        std::to_string((*session)->MainOutputChannels()) + " out");
        for (const SetOption& set : cl->sets)
            if (auto r = (*session)->Apply(set); !r) return Fail(bundle + ": " + r.error());
        sessions.push_back(std::move(*session));
    }

    Channels out(2, std::vector<float>(frames));
    const std::vector<BlockPoint> noPoints;
    std::vector<std::vector<double>> nsPerFrame(sessions.size());
    // Round 0 warms caches and lets --set take effect; it is not counted.
    for (int round = 0; round <= kRounds; ++round) {
        for (size_t i = 0; i < sessions.size(); ++i) {
            const auto begin = std::chrono::steady_clock::now();
            for (size_t start = 0; start < frames; start += kBlock) {
                const auto count = static_cast<int32_t>(std::min<size_t>(kBlock, frames - start));
                if (auto r = sessions[i]->ProcessBlock(signal, start, count, out, noPoints); !r)
                    return Fail(cl->positional[i] + ": " + r.error());
            }
            const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - begin;
            if (round > 0) nsPerFrame[i].push_back(elapsed.count() / static_cast<double>(frames));
        }
    }

    std::cout << "block " << kBlock << ", " << frames << " stereo frames at " << Shortest(kRate) << " Hz, " << kRounds
              << " rounds\n";
    double first = 0;
    for (size_t i = 0; i < sessions.size(); ++i) {
        std::vector<double>& v = nsPerFrame[i];
        std::sort(v.begin(), v.end());
        const double median = v[v.size() / 2];
        if (i == 0) first = median;
        std::cout << "  " << cl->positional[i] << "  median " << Fixed(median, 2) << " ns/frame  ratio "
                  << Fixed(first > 0 ? median / first : 0, 3) << "\n";
    }
    return 0;
}

}  // namespace velmorhost
