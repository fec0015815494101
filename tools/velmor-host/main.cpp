// velmor-host: a command-line VST3 host for effect bundles.
#include "tools/velmor-host/commands.h"

#include <iostream>

namespace {

constexpr const char* kUsage = R"(usage:
  velmor-host info BUNDLE
  velmor-host render BUNDLE [IN.wav] OUT.wav [--set NAME_OR_ID=VALUE ...] [--automate FILE]
                     [--block N] [--rate HZ] [--state FILE]
  velmor-host bench BUNDLE [BUNDLE ...] [--set NAME_OR_ID=VALUE ...] [--seconds S]
  velmor-host state save BUNDLE FILE [--set NAME_OR_ID=VALUE ...]
  velmor-host state load BUNDLE FILE
  velmor-host screenshot BUNDLE OUT.png [--scale F] [--set NAME_OR_ID=VALUE ...]

BUNDLE is a directory X.vst3 (or the .so inside it).

info     the factory, its classes, the first effect's buses and its parameters with
         their texts at 0, 0.25, 0.5, 0.75, 1 and the default.
render   streams IN.wav (any file libsndfile reads) through the effect block by block
         and writes OUT.wav as 32-bit float. Without IN.wav a built-in 4 s test signal
         (sweep, clicks, noise) is rendered at --rate Hz (default 48000).
bench    processes the same test signal (default 2 s) in blocks of 512 through each
         bundle in turn, several rounds, and prints the median time per stereo frame.
state    save writes the component state (IComponent::getState) of a fresh instance, with
         the --set values applied, to FILE; load gives FILE to a fresh instance
         (IComponent::setState) and prints every parameter with its value and text.
screenshot opens the plug-in's editor in a window on the current X display ($DISPLAY),
         with the --set values applied and at content scale --scale F (default 1), lets it
         draw and writes the window's pixels, read back from the X server, to OUT.png.

--set NAME_OR_ID=VALUE   NAME is a parameter title (any case) or its numeric id. VALUE is a
                         normalised value 0..1, or text:TEXT to let the plug-in parse TEXT
                         (e.g. --set Frequency=text:500). Applied at the first block.
--automate FILE          lines "frame id normalised-value"; '#' starts a comment. Each point
                         becomes a sample-accurate parameter change in the block holding it.
--block N                block size for render (default 512).
--rate HZ                sample rate of the built-in test signal (render without IN.wav).
--seconds S              length of the bench signal.
--state FILE             render: load this saved state before processing; --set values
                         are applied on top of it.
)";

}  // namespace

int main(int argc, char** argv) {
    const velmorhost::Args args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << kUsage;
        return args.empty() ? 2 : 0;
    }
    const velmorhost::Args rest(args.begin() + 1, args.end());
    for (const std::string& a : rest) {
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
    }
    if (args[0] == "info") return velmorhost::RunInfo(rest);
    if (args[0] == "render") return velmorhost::RunRender(rest);
    if (args[0] == "bench") return velmorhost::RunBench(rest);
    if (args[0] == "state") return velmorhost::RunState(rest);
    if (args[0] == "screenshot") return velmorhost::RunScreenshot(rest);
    return velmorhost::Fail("unknown command \"" + args[0] + "\" (try --help)");
}

namespace velmorhost {

int Fail(const std::string& message) {
    std::cerr << "velmor-host: " << message << "\n";
    return 1;
}

void Note(const std::string& message) { std::cerr << "velmor-host: " << message << "\n"; }

}  // namespace velmorhost
