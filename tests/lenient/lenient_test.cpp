// velmor-host on the Lenient bundles, run as a user runs it: declined
// optional calls, mono and stereo files against effects of the other kind,
// and bench's per-bundle settings and the order of its rounds as the
// bundles saw them.
#include "host/plugin.h"
#include "tests/tool_run.h"

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Channels = std::vector<std::vector<float>>;

using HostRun = itest::ToolRun;
using itest::ReadText;

// Each test gets its own temporary directory, which holds the audio files it writes, the files the
// tool writes and the log of the plug-in's calls. The helpers run the tool there as a separate
// program, so the tests judge it by its exit status, its two output streams, the files it leaves
// and the log.
class LenientHost : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "lenient-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable
        // string, and afterwards that same string is the directory's name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        log_ = dir_ / "calls.log";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // velmor-host with `args`, LENIENT_LOG set to log_ and LENIENT_REFUSE to
    // `refuse`.
    HostRun Host(const std::vector<std::string>& args, const std::string& refuse = "") const {
        return itest::RunTool(VELMOR_HOST, args, dir_, {{"LENIENT_LOG", log_.string()}, {"LENIENT_REFUSE", refuse}});
    }

    // Takes one vector per channel and returns the path of the file. There must be at least one
    // channel and each must be as long as the first, because the first one's length bounds the
    // loop over all of them.
    std::string Write(const std::string& name, const Channels& audio) const {
        const fs::path path = dir_ / name;
        SF_INFO info{};
        info.channels = static_cast<int>(audio.size());
        info.samplerate = 48000;
        // Float samples are stored as they are, with no rounding to integers, which the exact
        // comparisons in these tests depend on.
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        // Only an EXPECT is possible in a function that returns a value, so a failed open is
        // recorded here and the writing below is guarded separately.
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        std::vector<float> interleaved;
        for (size_t i = 0; i < audio[0].size(); ++i)
            for (const auto& ch : audio) interleaved.push_back(ch[i]);
        if (f) {
            // The count is in frames, not in floats: a stereo file of 1500 frames passes 1500
            // here, with 3000 floats in the buffer.
            sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(audio[0].size()));
            sf_close(f);
        }
        return path.string();
    }

    static Channels Read(const std::string& path) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        // A file that can't be opened gives no channels at all, so a missing output shows up as a
        // failed comparison with the expected audio.
        if (!f) return {};
        std::vector<float> interleaved(static_cast<size_t>(info.frames * info.channels));
        sf_readf_float(f, interleaved.data(), info.frames);
        sf_close(f);
        Channels audio(static_cast<size_t>(info.channels), std::vector<float>(static_cast<size_t>(info.frames)));
        // Undoes the interleaving: the remainder picks the channel and the quotient the frame. In
        // a stereo file, float 5 is channel 1, frame 2.
        for (size_t i = 0; i < interleaved.size(); ++i)
            audio[i % audio.size()][i / audio.size()] = interleaved[i];
        return audio;
    }

    std::string Log() const { return ReadText(log_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    fs::path log_;
};

// Two seconds' worth would do as well; a few blocks keep the runs short.
const std::vector<float> kLeft = [] {
    // A ramp from -0.5 up to just under 0.49 that repeats every 97 samples. The right channel
    // repeats every 13 over a different range, so swapped, merged or shifted channels can't pass
    // for the right ones.
    std::vector<float> v(1500);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
    return v;
}();
const std::vector<float> kRight = [] {
    // Takes its length from kLeft, which is set up first because it is defined earlier in the same
    // file. Keep the two in this order.
    std::vector<float> v(kLeft.size());
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i % 13) / 26.0f;
    return v;
}();

// Results are compared for exact equality. The gains used with it are 1, 0.5 and 0.25, powers of
// two, so multiplying these samples by them adds no rounding error.
std::vector<float> scaled(const std::vector<float>& v, float gain) {
    std::vector<float> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = v[i] * gain;
    return out;
}

TEST_F(LenientHost, RendersWhateverOptionalCallIsDeclined) {
    struct Case {
        const char* refuse;
        // The word STATE in this list is a marker, replaced in the loop by the path of the saved
        // state.
        std::vector<std::string> extra;  // after BUNDLE IN OUT
        float gain;                      // what the output must be scaled by
        const char* noted;               // on standard error, or null for silence there
    };
    // Without a controller there is no parameter to set, so that case keeps
    // the default gain of 1.
    const Case cases[] = {
        {"setComponentHandler", {"--set", "Gain=0.5"}, 0.5f, nullptr},
        {"getControllerClassId", {}, 1.0f, nullptr},
        {"connect", {"--set", "Gain=0.5"}, 0.5f, nullptr},
        {"getState", {"--set", "Gain=0.5"}, 0.5f, nullptr},
        {"setComponentState", {"--set", "Gain=0.5"}, 0.5f, nullptr},
        {"setComponentState", {"--state", "STATE"}, 0.25f, "controller did not take the state (kNotImplemented (3))"},
        {"getBusArrangement", {"--set", "Gain=0.5"}, 0.5f, nullptr},
        {"setBusArrangements", {"--set", "Gain=0.5"}, 0.5f, nullptr},
        {"activateBus", {"--set", "Gain=0.5"}, 0.5f, nullptr},
        {"activateBus=1", {"--set", "Gain=0.5"}, 0.5f, nullptr},
        {"setProcessing", {"--set", "Gain=0.5"}, 0.5f, nullptr},
    };
    const std::string in = Write("in.wav", {kLeft, kRight});
    const std::string out = Path("out.wav");
    // Saved once, before the loop and with nothing refused. The case that loads it expects a gain
    // of 0.25, so the state has to take effect in the audio even though the controller declines
    // it.
    const HostRun saved = Host({"state", "save", LENIENT_BUNDLE, Path("quarter.state"), "--set", "Gain=0.25"});
    ASSERT_EQ(saved.status, 0) << saved.err;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.refuse);
        // The log and the output of the previous case must go, or a refusal logged earlier, or
        // audio rendered earlier, could satisfy the checks of a case that produced neither.
        fs::remove(log_);
        fs::remove(out);
        std::vector<std::string> args = {"render", LENIENT_BUNDLE, in, out};
        for (const std::string& a : c.extra) args.push_back(a == "STATE" ? Path("quarter.state") : a);

        const HostRun run = Host(args, c.refuse);
        ASSERT_EQ(run.status, 0) << run.err;
        // Drops the result code, so "activateBus=1" becomes "activateBus". Without an equals sign
        // find returns npos, and substr then keeps the whole name.
        const std::string call = std::string(c.refuse).substr(0, std::string(c.refuse).find('='));
        // Proves that the host did make the call and was turned down. Without this check a case
        // could pass although its refusal never happened.
        EXPECT_NE(Log().find("refused " + call + " with"), std::string::npos) << Log();
        if (c.noted)
            EXPECT_NE(run.err.find(c.noted), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, "");
        EXPECT_EQ(Read(out), (Channels{scaled(kLeft, c.gain), scaled(kRight, c.gain)}));
    }
}

// host::Plugin stays strict unless asked: tests of a plug-in see every refusal.
TEST(LenientPlugin, DeclinedOptionalCallsFailOnlyAStrictHost) {
    struct Case {
        const char* refuse;
        const char* error;
    };
    const Case cases[] = {
        {"setComponentHandler", "IEditController::setComponentHandler failed with kNotImplemented (3)"},
        {"activateBus", "IComponent::activateBus failed with kNotImplemented (3)"},
        {"setProcessing", "IAudioProcessor::setProcessing failed with kNotImplemented (3)"},
        {"getControllerClassId", "the component has no edit controller (getControllerClassId answered "
                                 "kNotImplemented (3))"},
    };
    for (const Case& c : cases) {
        // The same refusal is played to both kinds of host, so each case shows that the call is
        // declined and that only the lenient setting gets past it.
        for (bool lenient : {false, true}) {
            SCOPED_TRACE(std::string(c.refuse) + (lenient ? " lenient" : " strict"));
            setenv("LENIENT_REFUSE", c.refuse, 1);  // read when the factory is handed out
            auto plugin = host::Plugin::Load(LENIENT_BUNDLE);
            // Cleared straight after loading, so the refusal doesn't carry over into later loads
            // or tests in this process.
            unsetenv("LENIENT_REFUSE");
            ASSERT_TRUE(plugin) << plugin.error();
            host::Plugin& p = **plugin;
            // Set before Initialize, so that it covers every step of the start-up below.
            if (lenient) p.AcceptOptionalRefusals();
            // Each step runs only if the one before it succeeded, so the status ends up holding
            // the first failure, and that is the message the strict case compares.
            host::Status s = p.Initialize();
            if (s) s = p.ActivateBuses();
            if (s) s = p.SetupProcessing(48000, 512);
            if (s) s = p.SetActive(true);
            if (s) s = p.SetProcessing(true);
            if (lenient) {
                EXPECT_TRUE(s) << s.error();
            } else {
                ASSERT_FALSE(s);
                EXPECT_EQ(s.error(), c.error);
            }
        }
    }
}

TEST_F(LenientHost, RefusalsThatStopNameTheCallAndTheResult) {
    struct Case {
        const char* refuse;
        const char* error;
    };
    // The number after the equals sign selects the result the plug-in answers with; without one,
    // the cases above get kNotImplemented (3). Tolerance depends on the call as well as the
    // result: activateBus=1 still renders in the test above, while setProcessing=1 stops the run
    // here.
    const Case cases[] = {
        {"setProcessing=1", "velmor-host: IAudioProcessor::setProcessing failed with kResultFalse (1)\n"},
        {"setProcessing=2", "velmor-host: IAudioProcessor::setProcessing failed with kInvalidArgument (2)\n"},
        {"activateBus=2", "velmor-host: IComponent::activateBus failed with kInvalidArgument (2)\n"},
        {"setComponentHandler=2", "velmor-host: IEditController::setComponentHandler failed with kInvalidArgument (2)\n"},
    };
    const std::string in = Write("in.wav", {kLeft, kRight});
    for (const Case& c : cases) {
        const HostRun run = Host({"render", LENIENT_BUNDLE, in, Path("out.wav")}, c.refuse);
        EXPECT_EQ(run.status, 1) << c.refuse;
        // Compares the whole of standard error, so the run must print this one line and nothing
        // else.
        EXPECT_EQ(run.err, c.error);
    }
}

TEST_F(LenientHost, MonoAndStereoFilesMeetEffectsOfTheOtherKind) {
    struct Case {
        const char* bundle;
        Channels input;
        const char* refuse;
        Channels expected;  // at Gain/Trim 0.5
        const char* noted;  // on standard error, or null for silence there
    };
    // The expected mono mix. For sample 0 the left is -0.5 and the right 0, so the mix is -0.25,
    // and -0.125 once the 0.5 setting is applied.
    const std::vector<float> mixed = [] {
        std::vector<float> v(kLeft.size());
        for (size_t i = 0; i < v.size(); ++i) v[i] = 0.5f * (kLeft[i] + kRight[i]);
        return v;
    }();
    // The number of expected channels matters as much as their content: a mono file gives a mono
    // result where the stereo effect accepts that arrangement, and two equal channels where it
    // refuses.
    const Case cases[] = {
        // The stereo effect takes a mono arrangement when asked.
        {LENIENT_BUNDLE, {kLeft}, "", {scaled(kLeft, 0.5f)}, nullptr},
        // ... and when it refuses, both inputs get the mono channel.
        {LENIENT_BUNDLE, {kLeft}, "setBusArrangements", {scaled(kLeft, 0.5f), scaled(kLeft, 0.5f)},
         "is mono and the plug-in's main input is stereo"},
        {LENIENT_BUNDLE, {kLeft, kRight}, "", {scaled(kLeft, 0.5f), scaled(kRight, 0.5f)}, nullptr},
        {LENIENT_MONO_BUNDLE, {kLeft}, "", {scaled(kLeft, 0.5f)}, nullptr},
        {LENIENT_MONO_BUNDLE, {kLeft, kRight}, "", {scaled(mixed, 0.5f)}, "mixed down to (L + R) / 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundle) + " with " + std::to_string(c.input.size()) + " channel(s) " + c.refuse);
        const std::string in = Write("in.wav", c.input);
        // The two bundles name their parameter differently. Converting one side to std::string
        // makes this a comparison of text, not of pointers.
        const std::string param = c.bundle == std::string(LENIENT_BUNDLE) ? "Gain=0.5" : "Trim=0.5";
        const HostRun run = Host({"render", c.bundle, in, Path("out.wav"), "--set", param}, c.refuse);
        ASSERT_EQ(run.status, 0) << run.err;
        if (c.noted)
            EXPECT_NE(run.err.find(c.noted), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, "");
        EXPECT_EQ(Read(Path("out.wav")), c.expected);
    }

    // Only mono and stereo are adapted to each other; three channels end the run with an error
    // that names both counts.
    const HostRun three = Host({"render", LENIENT_BUNDLE, Write("three.wav", {kLeft, kLeft, kLeft}), Path("out.wav")});
    EXPECT_EQ(three.status, 1);
    EXPECT_EQ(three.err, "velmor-host: channel-count mismatch: " + Path("three.wav") +
                             " has 3 channel(s), the plug-in's main input has 2\n");
}

// The process calls the instances recorded, in the order they ran (the
// order holds within one module: each module counts its own calls).
struct ProcessCall {
    std::string instance;
    int samples;
    double value;
};

// Picks the process lines out of the log and returns them sorted by sequence number. Calls from
// two modules can carry the same number, so a multimap is needed: a map would drop one of them.
std::vector<ProcessCall> processCalls(const std::string& log) {
    std::multimap<unsigned long, ProcessCall> bySequence;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        char instance[64];
        unsigned long seq = 0;
        int samples = 0;
        double value = 0;
        // Requires all four fields. A line such as "Lenient#1 setupProcessing rate=..." matches
        // only the instance name, so it counts 1 and is skipped. The width of 63 leaves room for
        // the terminator in the 64-byte buffer.
        if (std::sscanf(line.c_str(), "%63s process seq=%lu samples=%d value=%lf", instance, &seq, &samples,
                        &value) == 4)
            bySequence.insert({seq, {instance, samples, value}});
    }
    std::vector<ProcessCall> calls;
    for (const auto& [seq, call] : bySequence) calls.push_back(call);
    return calls;
}

TEST_F(LenientHost, BenchRoundsTakeTurnsEachAFullPassWithItsOwnSettings) {
    // The same bundle twice: one module, so one sequence counts both
    // instances' calls.
    const HostRun run = Host({"bench", LENIENT_BUNDLE, "--set", "Gain=0.25", LENIENT_BUNDLE, "--set", "Gain=text:0.75",
                          "--seconds", "0.05", "--block", "256", "--rate", "44100"});
    ASSERT_EQ(run.status, 0) << run.err;
    int block = 0, frames = 0, warmUp = 0, timed = 0;
    // The number of rounds is read from the tool's own report, so the test holds however many
    // rounds it runs.
    ASSERT_EQ(std::sscanf(run.out.c_str(), "block %d, %d frames at 44100 Hz; %d warm-up round, then %d timed rounds",
                          &block, &frames, &warmUp, &timed),
              4)
        << run.out;
    const auto rounds = static_cast<size_t>(warmUp + timed);
    EXPECT_EQ(block, 256);
    // 0.05 seconds at 44100 Hz is 2205 frames. That is more than eight blocks of 256, so a round
    // takes at least nine calls and the last can't be full.
    EXPECT_EQ(frames, 2205);

    const std::string log = Log();
    EXPECT_NE(log.find("Lenient#1 setupProcessing rate=44100.000000 block=256"), std::string::npos) << log;
    EXPECT_NE(log.find("Lenient#2 setupProcessing rate=44100.000000 block=256"), std::string::npos) << log;

    // Consecutive calls of one instance make up one round.
    struct Round {
        std::string instance;
        int frames = 0;
        std::vector<double> values;
    };
    std::vector<Round> order;
    for (const ProcessCall& call : processCalls(log)) {
        // A change of instance starts a new round. Two rounds in a row by one instance would merge
        // into one, which the checks on the number of rounds and their frames then catch.
        if (order.empty() || order.back().instance != call.instance) order.push_back({call.instance, 0, {}});
        EXPECT_LE(call.samples, 256);
        order.back().frames += call.samples;
        order.back().values.push_back(call.value);
    }
    // Two instances, each with the warm-up round and the timed ones, since warm-up calls are
    // logged too. It is an ASSERT because the loop relies on the order being complete.
    ASSERT_EQ(order.size(), 2 * rounds);
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        EXPECT_EQ(order[i].instance, i % 2 ? "Lenient#2" : "Lenient#1");
        EXPECT_EQ(order[i].frames, frames);
        // Checked on every call, so a setting that slipped to the other instance for even one
        // block would show. Both values are exact in binary, which allows plain equality.
        for (double v : order[i].values) EXPECT_EQ(v, i % 2 ? 0.75 : 0.25);
    }
}

TEST_F(LenientHost, BenchGivesEachSettingToTheBundleItFollows) {
    const HostRun run = Host({"bench", LENIENT_BUNDLE, "--set", "Gain=0.25", LENIENT_MONO_BUNDLE, "--set", "Trim=0.5",
                          "--seconds", "0.02"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(std::string(LENIENT_MONO_BUNDLE) + ": the test signal is stereo"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("ratio of medians 2 / 1: "), std::string::npos) << run.out;
    const std::vector<ProcessCall> calls = processCalls(Log());
    ASSERT_FALSE(calls.empty());
    // Two modules count separately here, so the merged order means nothing and only the pairing of
    // instance and value is checked.
    for (const ProcessCall& call : calls) {
        if (call.instance == "Lenient#1")
            EXPECT_EQ(call.value, 0.25);
        else
            EXPECT_EQ(call.value, 0.5) << call.instance;
    }

    // A setting that follows the other bundle is that bundle's, and not one of its parameters.
    const HostRun misplaced = Host({"bench", LENIENT_BUNDLE, "--set", "Trim=0.5", LENIENT_MONO_BUNDLE, "--seconds", "0.02"});
    EXPECT_EQ(misplaced.status, 1);
    EXPECT_EQ(misplaced.err, std::string("velmor-host: ") + LENIENT_BUNDLE + ": unknown parameter \"Trim\"\n");

    // Before any bundle a setting belongs to none.
    const HostRun first = Host({"bench", "--set", "Gain=0.5", LENIENT_BUNDLE});
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.err,
              "velmor-host: --set Gain comes before any BUNDLE; put each --set after the bundle it belongs to\n");
}

}  // namespace
