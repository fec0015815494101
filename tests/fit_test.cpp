// velmor-host fit through Velmor: what it reports is what a render of its
// best setting gives, it is as good as a brute-force search, it answers
// the same on any number of workers, and bad input gets a clear message.
#include "tests/tool_run.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using itest::ReadText;
using itest::ToolRun;

constexpr double kRate = 48000;

void writeWav(const std::string& path, const std::vector<std::vector<float>>& channels) {
    SF_INFO info{};
    info.channels = static_cast<int>(channels.size());
    info.samplerate = static_cast<int>(kRate);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    const size_t frames = channels.empty() ? 0 : channels[0].size();
    std::vector<float> interleaved;
    for (size_t i = 0; i < frames; ++i)
        for (const auto& c : channels) interleaved.push_back(c[i]);
    EXPECT_EQ(sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(frames)),
              static_cast<sf_count_t>(frames));
    sf_close(f);
}

// A band-limited pulse train: every harmonic of f0 below 16 kHz in cosine
// phase, so the energy piles up in one lopsided spike per period, the
// right channel a little later than the left.
std::vector<std::vector<float>> pulseTrain(double seconds, double f0) {
    const auto frames = static_cast<size_t>(seconds * kRate);
    std::vector<std::vector<float>> out(2, std::vector<float>(frames));
    const int harmonics = static_cast<int>(16000 / f0);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kRate - 0.0007 * static_cast<double>(c);
            double v = 0;
            for (int k = 1; k <= harmonics; ++k) v += std::cos(2 * std::numbers::pi * k * f0 * t);
            out[c][i] = static_cast<float>(0.9 * v / harmonics);
        }
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The number just before `unit` on the first line that starts with
// `prefix` (NaN when there is none).
double valueOn(const std::string& text, const std::string& prefix, const std::string& unit) {
    for (const std::string& line : lines(text)) {
        if (!line.starts_with(prefix)) continue;
        const size_t end = line.find(unit, prefix.size());
        if (end == std::string::npos) break;
        const size_t start = line.rfind(' ', end - 1) + 1;
        return std::stod(line.substr(start, end - start));
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// The louder channel's peak in dB from render's summary, "out chN  peak P (D dB)".
double renderedPeakDb(const std::string& out) {
    double peak = -std::numeric_limits<double>::infinity();
    for (const std::string& line : lines(out)) {
        if (!line.starts_with("  out ch")) continue;
        const size_t open = line.find('('), end = line.find(" dB)");
        peak = std::max(peak, std::stod(line.substr(open + 1, end - open - 1)));
    }
    return peak;
}

using Fit = itest::ToolTest;

TEST_F(Fit, LowersAPulseTrainsPeakAsARenderOfItsPresetConfirms) {
    writeWav(Path("pulses.wav"), pulseTrain(1, 220));
    const ToolRun fit = Host({"fit", VELMOR_BUNDLE, Path("pulses.wav"), "--save", Path("best.vstpreset")});
    ASSERT_EQ(fit.status, 0) << fit.err;
    const double untouched = valueOn(fit.out, "untouched: ", " dBFS");
    const double best = valueOn(fit.out, "  1. ", " dBFS");
    EXPECT_NEAR(untouched, 20 * std::log10(0.9), 0.02) << fit.out;
    // The spikes spread out: at least 6 dB of headroom comes back.
    EXPECT_LE(best, untouched - 6) << fit.out;

    const ToolRun render =
        Host({"render", VELMOR_BUNDLE, Path("pulses.wav"), Path("out.wav"), "--state", Path("best.vstpreset"), "--no-tail"});
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_NEAR(renderedPeakDb(render.out), best, 0.01) << render.out;
}

TEST_F(Fit, IsAsGoodAsABruteForceSearch) {
    writeWav(Path("pulses.wav"), pulseTrain(0.25, 330));
    const ToolRun fit = Host({"fit", VELMOR_BUNDLE, Path("pulses.wav"), "--orders", "2,4"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    const double best = valueOn(fit.out, "  1. ", " dBFS");

    // Every combination of 9 frequencies, 4 bandwidths and both orders,
    // each rendered on its own.
    double bruteBest = std::numeric_limits<double>::infinity();
    for (const char* order : {"0.25", "0.5"})
        for (int f = 0; f <= 8; ++f)
            for (const char* bandwidth : {"0.005", "0.05", "0.15", "0.5"}) {
                const ToolRun r = Host({"render", VELMOR_BUNDLE, Path("pulses.wav"), Path("out.wav"), "--no-tail", "--set",
                                        "Order=" + std::string(order), "--set",
                                        "Frequency=" + std::to_string(f / 8.0), "--set",
                                        "Bandwidth=" + std::string(bandwidth)});
                ASSERT_EQ(r.status, 0) << r.err;
                bruteBest = std::min(bruteBest, renderedPeakDb(r.out));
            }
    EXPECT_LE(best, bruteBest + 0.01) << fit.out << "brute force: " << bruteBest;
}

TEST_F(Fit, AnswersTheSameOnAnyNumberOfWorkers) {
    writeWav(Path("pulses.wav"), pulseTrain(0.25, 150));
    std::string tables[2], reports[2];
    const char* jobs[] = {"1", "5"};
    for (int i = 0; i < 2; ++i) {
        const std::string csv = Path(std::string("trials") + jobs[i] + ".csv");
        const ToolRun run = Host({"fit", VELMOR_BUNDLE, Path("pulses.wav"), "--metric", "true-peak", "--jobs", jobs[i],
                                  "--csv", csv, "--top", "3"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");  // no progress bar in a pipe
        tables[i] = ReadText(csv);
        // All but the time and the number of workers.
        for (const std::string& line : lines(run.out))
            reports[i] += (line.starts_with("tried ") ? line.substr(0, line.find(" in ")) : line) + "\n";
    }
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_GT(std::count(tables[0].begin(), tables[0].end(), '\n'), 700);
}

// The search gives plain values, so Velmor's CLAP edition, the same DSP,
// is searched over the same settings with the same results.
TEST_F(Fit, TheClapEditionGivesTheSameAnswer) {
    writeWav(Path("pulses.wav"), pulseTrain(0.25, 180));
    std::string tables[2];
    const char* bundles[] = {VELMOR_BUNDLE, VELMOR_CLAP};
    for (int i = 0; i < 2; ++i) {
        const std::string csv = Path("trials" + std::to_string(i) + ".csv");
        const ToolRun run = Host({"fit", bundles[i], Path("pulses.wav"), "--orders", "4,8", "--csv", csv});
        ASSERT_EQ(run.status, 0) << run.err;
        tables[i] = ReadText(csv);
    }
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_GT(std::count(tables[0].begin(), tables[0].end(), '\n'), 350);
}

TEST_F(Fit, BadInputGetsAClearMessage) {
    writeWav(Path("pulses.wav"), pulseTrain(0.1, 220));
    writeWav(Path("empty.wav"), {{}, {}});
    writeWav(Path("short.wav"), {std::vector<float>(500), std::vector<float>(500)});
    std::ofstream(Path("words.wav")) << "not audio";
    std::ofstream(Path("kept.vstpreset")) << "mine";
    const struct {
        std::vector<std::string> args;
        std::string error;  // the start of the message
    } cases[] = {
        {{"fit", VELMOR_BUNDLE, Path("missing.wav")}, "cannot read audio file " + Path("missing.wav")},
        {{"fit", VELMOR_BUNDLE, Path("words.wav")}, "cannot read audio file " + Path("words.wav")},
        {{"fit", VELMOR_BUNDLE, Path("empty.wav")}, Path("empty.wav") + " holds no audio"},
        {{"fit", VELMOR_BUNDLE, Path("short.wav")},
         Path("short.wav") + " is too short to fit: 500 frames, fewer than one block (1024)"},
        {{"fit", PLAINDELAY_BUNDLE, Path("pulses.wav")},
         "the plug-in has no parameter \"Frequency\"; fit searches Frequency, Order and Bandwidth"},
        {{"fit", VELMOR_BUNDLE, Path("pulses.wav"), "--metric", "loudness"},
         "--metric expects peak, true-peak or asymmetry, got \"loudness\""},
        {{"fit", VELMOR_BUNDLE, Path("pulses.wav"), "--orders", "2,x"}, "Order does not accept \"x\""},
        {{"fit", VELMOR_BUNDLE, Path("pulses.wav"), "--orders", "2,,4"}, "--orders expects a list like 2,4,6,8"},
        {{"fit", VELMOR_BUNDLE, Path("pulses.wav"), "--top", "0"}, "--top expects a count from 1 to 1000"},
        {{"fit", VELMOR_BUNDLE}, "fit expects BUNDLE IN.wav"},
        {{"fit", VELMOR_BUNDLE, Path("pulses.wav"), "--save", Path("kept.vstpreset")},
         Path("kept.vstpreset") + " exists; --force writes over it"},
        {{"fit", VELMOR_CLAP, Path("pulses.wav"), "--save", Path("best.vstpreset")},
         Path("best.vstpreset") + ": a .vstpreset holds a VST3 plug-in's state, and " VELMOR_CLAP " is CLAP"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Host(c.args);
        EXPECT_EQ(run.status, 1) << c.error;
        EXPECT_TRUE(run.err.starts_with("velmor-host: " + c.error)) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(ReadText(Path("kept.vstpreset")), "mine");
}

}  // namespace
