// velmor-host response: an effect's magnitude, phase and group delay, drawn
// as a plot and, on request, written as numbers.
#include "render/png_writer.h"
#include "tools/velmor-host/command_line.h"
#include "tools/velmor-host/commands.h"
#include "tools/velmor-host/numbers.h"
#include "tools/velmor-host/plot_text.h"
#include "tools/velmor-host/response_measure.h"
#include "tools/velmor-host/response_plot.h"
#include "tools/velmor-host/session.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>

namespace velmorhost {
namespace {

constexpr double kDefaultRate = 48000;
constexpr int32_t kBlock = 512;
constexpr double kLowestHz = 10;
constexpr int kPointsPerOctave = 48;
constexpr double kSweepAmplitude = 0.5;
// Ten seconds of response and their transforms at higher rates would take
// gigabytes.
constexpr double kMaxResponseRate = 384000;
// Above this the sweep's response is not what the impulse response
// predicts: the curves then describe one moment of a changing or
// non-linear effect only.
constexpr double kLinearTimeInvariantDb = -80;

struct Options {
    CommandLine common;
    std::optional<std::string> csv;
    PlotSize size;
};

// --csv and --size are this command's own; the rest is the shared parser's.
std::expected<Options, std::string> parse(const Args& args) {
    Options o;
    Args rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string name = a.substr(0, a.find('='));
        if (name != "--csv" && name != "--size") {
            rest.push_back(a);
            continue;
        }
        const std::optional<std::string> given = OptionValue(args, i);
        if (!given) return std::unexpected(name + " needs a value");
        const std::string& value = *given;
        if (name == "--csv") {
            o.csv = value;
        } else {
            auto size = ParsePlotSize(value);
            if (!size) return std::unexpected(size.error());
            o.size = *size;
        }
    }
    auto common = ParseCommandLine(rest, {"--set", "--rate"});
    if (!common) return std::unexpected(common.error());
    o.common = std::move(*common);
    if (o.common.positional.size() != 2) return std::unexpected("response expects BUNDLE OUT.png (try --help)");
    return o;
}

// The displayed value of every visible parameter, "Title value unit".
std::string settingsCaption(const Session& s, double rate) {
    std::string caption = s.Name();
    for (const ParameterValue& p : s.Parameters()) {
        if (p.hidden) continue;
        const std::string shown = p.text.empty() ? Shortest(p.value) : p.text;
        caption += "   " + p.title + " " + shown + (p.units.empty() ? "" : " " + p.units);
    }
    return caption + "   at " + Shortest(rate) + " Hz";
}

std::expected<void, std::string> writeCsv(const std::string& path, const Response& r) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return std::unexpected("cannot write " + path);
    out << "frequency_hz";
    for (size_t c = 0; c < r.channels.size(); ++c)
        out << ",ch" << c << "_magnitude_db,ch" << c << "_phase_deg,ch" << c << "_group_delay_ms";
    out << "\n";
    for (size_t i = 0; i < r.frequencies.size(); ++i) {
        out << Shortest(r.frequencies[i]);
        for (const ChannelCurves& c : r.channels)
            out << "," << Shortest(c.magnitudeDb[i]) << "," << Shortest(c.phaseDegrees[i]) << ","
                << Shortest(c.groupDelayMs[i]);
        out << "\n";
    }
    out.flush();
    if (!out) return std::unexpected("cannot write " + path);
    return {};
}

}  // namespace

int RunResponse(const Args& args) {
    auto options = parse(args);
    if (!options) return Fail(options.error());
    const std::string& bundle = options->common.positional[0];
    const std::string& pngPath = options->common.positional[1];
    const double rate = options->common.rate.value_or(kDefaultRate);
    if (rate > kMaxResponseRate)
        return Fail("response measures at sample rates up to " + Shortest(kMaxResponseRate) + " Hz");
    auto text = PlotText::Load();
    if (!text) return Fail(text.error());

    auto session = Session::Open(bundle, rate, kBlock, Mode::Offline);
    if (!session) return Fail(session.error());
    Session& s = **session;
    if (s.MainInputChannels() == 0 || s.MainOutputChannels() == 0)
        return Fail("response needs an effect with a main audio input and output");
    for (const SetOption& set : options->common.sets)
        if (auto r = s.Apply(set); !r) return Fail(r.error());

    // Each output is measured from its own input (outputs beyond the last
    // input from the last), the other inputs silent, so one channel's
    // response is not mixed with what crosses over from another. Per input
    // one stretch of the stream: the impulse, time for its response to die
    // away, then the sweep at another level and time for it to ring out.
    // Comparing the two checks linearity and time invariance at once.
    const auto inputs = static_cast<size_t>(s.MainInputChannels());
    const auto outputs = static_cast<size_t>(s.MainOutputChannels());
    const size_t impulse = ImpulseLength(rate);
    const std::vector<float> sweep = LogSweep(rate, impulse / 4, kLowestHz, rate / 2, kSweepAmplitude);
    const size_t stretch = impulse + sweep.size() + impulse;
    const size_t driven = std::min(inputs, outputs);
    const size_t frames = stretch * driven;
    Channels in(inputs, std::vector<float>(frames, 0.0f));
    for (size_t i = 0; i < driven; ++i) {
        const auto start = static_cast<std::ptrdiff_t>(stretch * i);
        in[i][static_cast<size_t>(start)] = 1.0f;
        std::copy(sweep.begin(), sweep.end(), in[i].begin() + start + static_cast<std::ptrdiff_t>(impulse));
    }
    Channels out(outputs, std::vector<float>(frames));
    for (size_t start = 0; start < frames; start += kBlock) {
        const auto count = static_cast<int32_t>(std::min<size_t>(kBlock, frames - start));
        if (auto r = s.ProcessBlock(in, start, count, out, {}); !r) return Fail(r.error());
    }

    Channels responses;
    for (size_t c = 0; c < outputs; ++c) {
        const auto begin = out[c].begin() + static_cast<std::ptrdiff_t>(stretch * std::min(c, driven - 1));
        const auto sweepBegin = begin + static_cast<std::ptrdiff_t>(impulse);
        responses.emplace_back(begin, sweepBegin);
        const std::vector<float> swept(sweepBegin, begin + static_cast<std::ptrdiff_t>(stretch));
        const double deviation = DeviationDb(responses.back(), sweep, swept);
        std::cout << "ch" << c << ": sweep departs from the impulse response by "
                  << (std::isfinite(deviation) ? Fixed(deviation, 1) + " dB" : std::string("nothing")) << "\n";
        if (deviation > kLinearTimeInvariantDb)
            std::cerr << "velmor-host: channel " << c
                      << " is not linear and time-invariant: the curves describe its impulse response only\n";
    }
    const Response response = Analyse(responses, rate, LogFrequencies(kLowestHz, rate / 2, kPointsPerOctave));

    const std::string caption = settingsCaption(s, rate);
    const std::vector<std::uint8_t> pixels = DrawResponsePlot(response, caption, options->size, *text);
    if (auto r = render::WritePng(pngPath, pixels, options->size.width, options->size.height,
                                  options->size.width * 4);
        !r)
        return Fail("cannot write " + pngPath + ": " + r.error());
    if (options->csv)
        if (auto r = writeCsv(*options->csv, response); !r) return Fail(r.error());
    std::cout << caption << "\nwrote " << pngPath << (options->csv ? " and " + *options->csv : "") << "\n";
    return 0;
}

}  // namespace velmorhost
