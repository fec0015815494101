// velmor-host response on two effects whose curves are known: Velmor (the
// all-pass cascade of its design) and the PlainDelay test bundle.
#include "tests/tool_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr double kRate = 48000;

using HostRun = itest::ToolRun;
using itest::ReadText;

// The CSV's columns by header name.
std::map<std::string, std::vector<double>> readCsv(const fs::path& path) {
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    std::vector<std::string> names;
    for (std::istringstream header(line); std::getline(header, line, ',');) names.push_back(line);
    std::map<std::string, std::vector<double>> columns;
    while (std::getline(f, line)) {
        std::istringstream row(line);
        for (const std::string& name : names) {
            std::string cell;
            std::getline(row, cell, ',');
            columns[name].push_back(std::stod(cell));
        }
    }
    return columns;
}

// The value of a column at frequency f, interpolated along log frequency.
double at(const std::vector<double>& hz, const std::vector<double>& values, double f) {
    for (size_t i = 1; i < hz.size(); ++i)
        if (hz[i] >= f) {
            const double t = std::log(f / hz[i - 1]) / std::log(hz[i] / hz[i - 1]);
            return values[i - 1] + (values[i] - values[i - 1]) * t;
        }
    return values.back();
}

// Velmor's design: the all-pass quality for a bandwidth in octaves, and the
// cookbook section it builds at the centre frequency.
std::complex<double> velmorSection(double centre, double octaves, double f) {
    const double w0 = 2 * std::numbers::pi * centre / kRate;
    const double x = std::numbers::ln2 / 2 * std::sqrt((std::cos(w0) + 1) * 0.5) * octaves * w0 / std::sin(w0);
    const double q = 1 / (2 * std::sinh(x));
    const double alpha = std::sin(w0) / (2 * q);
    const double b0 = (1 - alpha) / (1 + alpha);
    const double b1 = -2 * std::cos(w0) / (1 + alpha);
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * f / kRate);
    return (b0 + b1 * z1 + z1 * z1) / (1.0 + b1 * z1 + b0 * z1 * z1);
}

// The cascade's phase at f in degrees, followed up from 0 Hz.
double velmorPhase(double centre, double octaves, int sections, double f) {
    double phase = 0;
    std::complex<double> previous = velmorSection(centre, octaves, 0);
    const int steps = 4000;
    for (int i = 1; i <= steps; ++i) {
        const std::complex<double> h = velmorSection(centre, octaves, f * i / steps);
        phase += std::arg(h / previous);
        previous = h;
    }
    return sections * phase * 180 / std::numbers::pi;
}

class Response : public itest::ToolTest {
protected:
    // The CSV of `response BUNDLE` with the settings, checked to have run
    // cleanly and to have drawn its plot.
    std::map<std::string, std::vector<double>> Measure(const char* bundle, const std::vector<std::string>& sets) {
        std::vector<std::string> args = {"response", bundle, (dir_ / "plot.png").string(), "--csv",
                                         (dir_ / "curves.csv").string()};
        for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
        const HostRun run = Host(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(fs::exists(dir_ / "plot.png"));
        return readCsv(dir_ / "curves.csv");
    }
};

struct VelmorCase {
    const char* name;
    const char* order;
    const char* bandwidth;
    double octaves;
    int sections;
};

TEST_F(Response, VelmorIsTheAllpassCascadeOfItsDesign) {
    const VelmorCase cases[] = {
        {"2nd order", "2", "1.4", 1.4, 1}, {"4th order", "4", "1.4", 1.4, 2}, {"6th order", "6", "1.4", 1.4, 3},
        {"8th order", "8", "1.4", 1.4, 4}, {"narrow", "4", "0.2", 0.2, 2},    {"wide", "4", "6", 6, 2},
    };
    for (const VelmorCase& c : cases) {
        auto csv = Measure(VELMOR_BUNDLE, {"Frequency=text:200", std::string("Order=text:") + c.order,
                                           std::string("Bandwidth=text:") + c.bandwidth});
        const std::vector<double>& hz = csv["frequency_hz"];
        ASSERT_FALSE(hz.empty()) << c.name;
        EXPECT_EQ(hz.front(), 10) << c.name;
        EXPECT_EQ(hz.back(), kRate / 2) << c.name;
        for (const char* ch : {"ch0", "ch1"}) {
            const std::string prefix = ch;
            const std::vector<double>& magnitude = csv[prefix + "_magnitude_db"];
            const std::vector<double>& phase = csv[prefix + "_phase_deg"];
            ASSERT_EQ(magnitude.size(), hz.size()) << c.name;
            EXPECT_NEAR(at(hz, phase, 200), -180.0 * c.sections, 0.5) << c.name << " " << ch;
            for (size_t i = 0; i < hz.size(); ++i) {
                ASSERT_NEAR(magnitude[i], 0, 0.01) << c.name << " " << ch << " at " << hz[i];
                ASSERT_NEAR(phase[i], velmorPhase(200, c.octaves, c.sections, hz[i]), 0.5)
                    << c.name << " " << ch << " at " << hz[i];
            }
        }
    }
}

TEST_F(Response, VelmorAtOrderZeroLeavesPhaseAndTimeAlone) {
    auto csv = Measure(VELMOR_BUNDLE, {"Order=text:0"});
    for (const char* column : {"ch0_phase_deg", "ch1_phase_deg", "ch0_group_delay_ms", "ch1_group_delay_ms",
                               "ch0_magnitude_db", "ch1_magnitude_db"}) {
        ASSERT_FALSE(csv[column].empty()) << column;
        for (double v : csv[column]) ASSERT_NEAR(v, 0, 1e-9) << column;
    }
}

// With crossfeed too: each channel is measured from its own input alone.
TEST_F(Response, PlainDelayHasLinearPhaseAndItsDelayAsGroupDelay) {
    struct Case {
        int delay;
        const char* crossfeed;
    };
    for (const Case c : {Case{0, "0"}, Case{96, "0"}, Case{480, "0"}, Case{96, "0.5"}}) {
        const int delay = c.delay;
        auto csv = Measure(PLAINDELAY_BUNDLE,
                           {"Delay=text:" + std::to_string(delay), std::string("Crossfeed=") + c.crossfeed});
        const std::vector<double>& hz = csv["frequency_hz"];
        ASSERT_FALSE(hz.empty());
        for (const char* ch : {"ch0", "ch1"}) {
            const std::string prefix = ch;
            for (size_t i = 0; i < hz.size(); ++i) {
                ASSERT_NEAR(csv[prefix + "_magnitude_db"][i], 0, 1e-6) << delay << " at " << hz[i];
                ASSERT_NEAR(csv[prefix + "_phase_deg"][i], -360 * hz[i] * delay / kRate, 1e-3)
                    << delay << " at " << hz[i];
                ASSERT_NEAR(csv[prefix + "_group_delay_ms"][i], delay * 1000 / kRate, 1e-6)
                    << delay << " at " << hz[i];
            }
        }
    }
}

// The plot is a PNG of the size asked for; the command names its settings.
TEST_F(Response, DrawsAPlotOfTheAskedSizeCaptionedWithTheSettings) {
    const fs::path png = dir_ / "sized.png";
    const HostRun run = Host({"response", VELMOR_BUNDLE, png.string(), "--size", "640x480", "--set", "Order=text:6",
                          "--rate", "44100"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Velmor   Frequency 200 Hz   Order 6   Bandwidth 1.4 Oct   at 44100 Hz"),
              std::string::npos)
        << run.out;
    const std::string bytes = ReadText(png);
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 480u);
}

TEST_F(Response, RefusesWhatItCannotMeasureOrDraw) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string png = (dir_ / "x.png").string();
    const Case cases[] = {
        {{"response", VELMOR_BUNDLE}, "response expects BUNDLE OUT.png"},
        {{"response", VELMOR_BUNDLE, png, "--size", "wide"}, "--size expects WIDTHxHEIGHT"},
        {{"response", VELMOR_BUNDLE, png, "--size", "100x100"}, "--size must be at least"},
        {{"response", VELMOR_BUNDLE, png, "--csv"}, "--csv needs a value"},
        {{"response", VELMOR_BUNDLE, png, "--rate", "768000"}, "up to 384000 Hz"},
        {{"response", VELMOR_BUNDLE, png, "--set", "Colour=0.5"}, "Colour"},
        {{"response", (dir_ / "missing.vst3").string(), png}, "missing.vst3"},
    };
    for (const Case& c : cases) {
        const HostRun run = Host(c.args);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(png)) << c.message;
    }
}

}  // namespace
