// The process call as a host sees it: what comes out of the output buffers
// for given input, automation, buffer layout and bus state.
#include "tests/fixture.h"

#include "host/process_block.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace itest {
namespace {

// What a host's buffer holds before the call; any sample still equal to it
// was not written.
constexpr float kSentinel = 7.25f;

// Output buffers are filled with kSentinel so that an unwritten sample can be told from a written
// zero; 0 is used for silence, or where the output is not examined.
std::vector<float> Filled(size_t n, float v) { return std::vector<float>(n, v); }

TEST(ProcessTest, OrderZeroPassesInputBitForBit) {
    auto inst = Instance::Start();
    ASSERT_TRUE(inst) << inst.error();
    // Order counts in quarters of the four sections, so 0.0 leaves no section in the path and the
    // output has to be the input itself.
    ASSERT_EQ((*inst)->SetParam(kOrder, 0.0), VST3_kResultOk);

    // The length is deliberately no multiple of the 256-sample block: eleven whole blocks cover
    // 2816 samples and 184 remain for the end.
    Stereo in = Noise(3000, 1);
    // Values a conversion or arithmetic would disturb: signed zero,
    // subnormals, infinities, NaNs with payloads (quiet and signalling).
    const uint32_t special[] = {0x80000000u, 0x00000001u, 0x807fffffu, 0x7f800000u,
                                0xff800000u, 0x7fc12345u, 0x7fa00001u, 0x7f7fffffu};
    // The patterns sit at different places in the two channels, 100 to 107 on the left (first
    // block) and 2000 to 2007 on the right (eighth block), so swapped or doubled channels would
    // also fail the comparison.
    for (size_t i = 0; i < std::size(special); ++i) {
        // bit_cast keeps the exact pattern. Converting the integer instead would give its numeric
        // value, so 0x80000000 would become 2147483648.0 rather than negative zero.
        in.left[100 + i] = std::bit_cast<float>(special[i]);
        in.right[2000 + i] = std::bit_cast<float>(special[i]);
    }
    auto out = (*inst)->Run(in, 256);
    ASSERT_TRUE(out) << out.error();
    // The comparison has to be on bits: with ==, negative zero would pass for positive zero and a
    // NaN would not even equal itself.
    EXPECT_TRUE(SameBits(*out, in));
}

// The impulse response of the cascade: all-pass (unit energy) and, at the
// centre frequency, -180 degrees per section.
TEST(ProcessTest, ImpulseResponseIsAllPassWithHalfTurnPerSectionAtCentre) {
    // One filter setting: the sample rate and centre in Hz, the bandwidth in octaves and the
    // number of sections from 1 to 4.
    struct Case {
        double rate;
        double hz;
        double octaves;
        int sections;
    };
    const Case cases[] = {
        {44100, 200, 1.4, 1},  {48000, 1000, 0.5, 2}, {96000, 5000, 3, 3},   {48000, 2000, 10, 4},
        {44100, 15000, 0.1, 4}, {96000, 20, 1, 2},    {44100, 20000, 2, 1},  {48000, 440, 0.25, 3},
        {96000, 12000, 6, 4},
    };
    // The sums below stand for infinite ones, so the response must have died away within these
    // 65536 samples, even for low centres and narrow bands. A new case with a longer ring needs a
    // larger value here.
    constexpr size_t kLength = 1 << 16;
    constexpr size_t kTail = 4096;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, centre " << c.hz << " Hz, " << c.octaves
                                          << " octaves, " << c.sections << " sections");
        // The rate is part of the setup, so each case starts its own instance, which also gives it
        // filters with no history.
        auto inst = Instance::Start({.sampleRate = c.rate});
        ASSERT_TRUE(inst) << inst.error();
        Instance& p = **inst;
        const double fn = p.ToNormalized(kFrequency, c.hz);
        ASSERT_EQ(p.SetParam(kFrequency, fn), VST3_kResultOk);
        ASSERT_EQ(p.SetParam(kBandwidth, p.ToNormalized(kBandwidth, c.octaves)), VST3_kResultOk);
        // The number of sections maps to a normalized value in quarters: one section is 0.25,
        // three are 0.75, four are 1.0.
        ASSERT_EQ(p.SetParam(kOrder, c.sections / 4.0), VST3_kResultOk);
        // The centre is read back from the normalized value that was sent, not taken from c.hz.
        // The round trip may shift it slightly, and in a narrow band the phase turns so fast
        // around the centre that a small shift would show in the 0.01 degree limit.
        const double centre = p.ToPlain(kFrequency, fn);

        auto out = p.Run(Impulse(kLength), 1024);
        ASSERT_TRUE(out) << out.error();
        for (const std::vector<float>* h : {&out->left, &out->right}) {
            // Three sums are gathered in one pass over the response: its total energy, the energy
            // of its last 4096 samples, and its spectrum at a single frequency.
            double energy = 0, tail = 0;
            std::complex<double> atCentre = 0;
            // The centre as an angle per sample: 1000 Hz at 48000 Hz gives 2 * pi / 48, about
            // 0.131 radians.
            const double w = 2 * std::numbers::pi * centre / c.rate;
            for (size_t n = 0; n < kLength; ++n) {
                const double v = (*h)[n];
                energy += v * v;
                if (n >= kLength - kTail) tail += v * v;
                // One term of the discrete-time Fourier transform. Over the whole response the sum
                // is the complex gain of the cascade at the centre: its magnitude is the gain, its
                // argument the phase shift.
                atCentre += v * std::polar(1.0, -w * static_cast<double>(n));
            }
            // This guard comes first because a truncated response would lack energy and phase, and
            // the checks below would then fail for a reason that has nothing to do with the
            // filter.
            ASSERT_LT(tail, 1e-14) << "the response has not decayed within " << kLength << " samples";
            // By Parseval's theorem the energy of the response equals the mean squared gain over
            // all frequencies, which is 1 for an all-pass of unit gain.
            EXPECT_NEAR(energy, 1.0, 1e-6);
            EXPECT_NEAR(std::abs(atCentre), 1.0, 1e-5);
            const double degrees = std::arg(atCentre) * 180 / std::numbers::pi;
            // std::arg gives the phase only within half a turn either way, so the expected -180
            // degrees per section is compared modulo 360. With three sections arg may report 180
            // or -180; adding 540 gives 720 or 360, and both leave 0. std::remainder rounds to the
            // nearest multiple, so 359.995 counts as -0.005 and not as a large error.
            EXPECT_NEAR(std::remainder(degrees + 180.0 * c.sections, 360.0), 0.0, 0.01) << "phase " << degrees;
        }
    }
}

// A block cut by automation sounds exactly like the pieces played as
// separate blocks, with the changes made between them.
TEST(ProcessTest, AutomationCutsTheBlockLikeSeparateBlocks) {
    // A stretch of the expected sound: the changes in before are made first, then samples frames
    // are played as a block of their own. The offset inside these points is not used; the tables
    // write 0.
    struct Piece {
        std::vector<host::ParameterPoint> before;  // made through the controller
        int32_t samples;
    };
    // One scenario told twice: as blocks with automation inside, and as the uncut pieces that must
    // sound the same. The lengths of the pieces have to add up to blockSize times the number of
    // blocks.
    struct Case {
        const char* name;
        int32_t blockSize;
        std::vector<std::vector<host::ParameterPoint>> blocks;  // the host's changes, block by block
        std::vector<Piece> expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Piece lengths are the distances between effective cuts. Offsets 0, 64 and 200 in a block of
    // 256 give 64, 136 and 56. In the case with repeated values, the first real change after the
    // start is controller 70 at offset 10 of the third block: 2 * 256 + 10 = 522, and 1024 - 522 =
    // 502 samples remain. Points that must be ignored, such as a NaN or an unknown id, add no
    // piece. A point past the end takes effect at the start of the next block; the rest of its
    // offset is not carried over.
    const std::vector<Case> cases = {
        {"offsets 0, 64, 64 and 200: three pieces, same-offset points in arrival order",
         256,
         {{{kFrequency, 0, 0.2}, {kFrequency, 64, 0.7}, {kFrequency, 64, 0.45}, {kBandwidth, 200, 0.1}}},
         {{{{kFrequency, 0, 0.2}}, 64},
          {{{kFrequency, 0, 0.7}, {kFrequency, 0, 0.45}}, 136},
          {{{kBandwidth, 0, 0.1}}, 56}}},
        {"one offset, two queues: applied in queue order",
         256,
         {{{kCC70, 100, 1.0}, {kFrequency, 100, 0.3}}},
         {{{}, 100}, {{{kCC70, 0, 1.0}, {kFrequency, 0, 0.3}}, 156}}},
        {"one offset, several parameters",
         512,
         {{{kFrequency, 200, 0.7}, {kOrder, 200, 0.5}, {kBandwidth, 200, 0.3}}},
         {{{}, 200}, {{{kFrequency, 0, 0.7}, {kOrder, 0, 0.5}, {kBandwidth, 0, 0.3}}, 312}}},
        {"offsets at and beyond the block end: applied after the block",
         256,
         {{{kFrequency, 300, 0.7}, {kBandwidth, 256, 0.9}}, {}},
         {{{}, 256}, {{{kBandwidth, 0, 0.9}, {kFrequency, 0, 0.7}}, 256}}},
        {"negative offset: applied before the block",
         256,
         {{{kFrequency, -5, 0.7}}},
         {{{{kFrequency, 0, 0.7}}, 256}}},
        {"Order away from four sections and back: each piece keeps its own count",
         256,
         {{{kOrder, 64, 0.5}, {kOrder, 128, 1.0}}},
         {{{}, 64}, {{{kOrder, 0, 0.5}}, 64}, {{{kOrder, 0, 1.0}}, 128}}},
        {"Order within one section count, then out of it",
         256,
         {{{kOrder, 50, 0.95}, {kOrder, 100, 0.9}, {kOrder, 150, 0.85}, {kOrder, 200, nan}}},
         {{{}, 50}, {{{kOrder, 0, 0.95}}, 50}, {{{kOrder, 0, 0.9}}, 50}, {{{kOrder, 0, 0.85}}, 106}}},
        {"values sent again, directly and through controller 70, change nothing",
         256,
         {{{kFrequency, 0, 0.3}, {kBandwidth, 0, 0.6}},
          {{kFrequency, 0, 0.3}, {kBandwidth, 64, 0.6}, {kFrequency, 64, 0.3}, {kOrder, 128, 1.0}},
          {{kCC70, 10, 0.5}},
          {{kCC70, 0, 0.5}, {kCC70, 100, 0.5}, {kBandwidth, 200, 0.6}}},
         {{{{kFrequency, 0, 0.3}, {kBandwidth, 0, 0.6}}, 522}, {{{kCC70, 0, 0.5}}, 502}}},
        {"unknown id and non-finite value change nothing",
         256,
         {{{99, 100, 0.5}, {kFrequency, 150, nan}}},
         {{{}, 256}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two instances get the same noise: cut receives the blocks with automation in them,
        // pieces receives the same frames with the changes made between calls.
        auto cut = Instance::Start();
        auto pieces = Instance::Start();
        ASSERT_TRUE(cut) << cut.error();
        ASSERT_TRUE(pieces) << pieces.error();
        // Both start with four sections. With no section the input would pass unchanged, and a
        // change of Frequency or Bandwidth at the wrong sample could not be heard.
        for (Instance* p : {cut->get(), pieces->get()}) {
            ASSERT_EQ(p->SetParam(kOrder, 1.0), VST3_kResultOk);
        }

        const size_t frames = c.blocks.size() * static_cast<size_t>(c.blockSize);
        const Stereo in = Noise(frames, 7);
        Stereo got{Filled(frames, kSentinel), Filled(frames, kSentinel)};
        // Offsets in c.blocks[b] count from the start of block b, while at is the position of that
        // block in the whole signal.
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            const size_t at = b * static_cast<size_t>(c.blockSize);
            ASSERT_EQ((*cut)->ProcessStereo(&in.left[at], &in.right[at], &got.left[at], &got.right[at],
                                            c.blockSize, c.blocks[b]),
                      VST3_kResultOk);
        }
        Stereo want{Filled(frames, kSentinel), Filled(frames, kSentinel)};
        // From here on, at runs through the signal piece by piece and does not restart at block
        // borders, so one piece may span several host blocks, as the 522-sample one does.
        size_t at = 0;
        for (const Piece& piece : c.expected) {
            // The order of the points matters: the first case sets Frequency to 0.7 and then to
            // 0.45, and the later value must win.
            for (const host::ParameterPoint& change : piece.before)
                ASSERT_EQ((*pieces)->SetParam(change.id, change.value), VST3_kResultOk);
            ASSERT_EQ((*pieces)->ProcessStereo(&in.left[at], &in.right[at], &want.left[at], &want.right[at],
                                               piece.samples),
                      VST3_kResultOk);
            at += static_cast<size_t>(piece.samples);
        }
        // Checks the table itself: if the pieces fell short of the signal, the rest of want would
        // still hold the sentinel and the comparison would blame the plugin.
        ASSERT_EQ(at, frames);
        EXPECT_TRUE(SameBits(got, want));
    }
}

// Points that keep four sections sound alike, and only the block's last is
// stored; what the controller reads afterwards must be that one, clamped.
TEST(ProcessTest, AQuietRunLeavesItsLastValueStored) {
    auto inst = Instance::Start();
    ASSERT_TRUE(inst) << inst.error();
    ASSERT_EQ((*inst)->SetParam(kOrder, 1.0), VST3_kResultOk);
    // The cases share one instance and run in order, so the second begins with the 0.95 the first
    // has stored. Its last point, 7.0, lies outside the normalized range and must read back as
    // 1.0.
    const struct {
        std::vector<host::ParameterPoint> points;
        double stored;
    } cases[] = {
        {{{kOrder, 10, 1.0}, {kOrder, 20, 0.97}, {kOrder, 30, 0.95}}, 0.95},
        {{{kOrder, 5, 0.96}, {kOrder, 40, 7.0}}, 1.0},
    };
    const Stereo in = Noise(64, 3);
    Stereo out{Filled(64, 0), Filled(64, 0)};
    for (const auto& c : cases) {
        ASSERT_EQ((*inst)->ProcessStereo(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 64,
                                         c.points),
                  VST3_kResultOk);
        // Exact equality is intended: 0.95 has to come back as the double that was sent, since the
        // same value rounded to float would not compare equal.
        EXPECT_EQ((*inst)->Param(kOrder), c.stored);
    }
}

TEST(ProcessTest, OutputDoesNotDependOnBlockSize) {
    const Stereo in = Noise(4096, 3);
    std::vector<Stereo> outs;
    // 64 and 512 divide the 4096 frames evenly; 1000 does not and leaves 96 frames after four
    // blocks. Each size gets a fresh instance, so no filter state carries over from one run to the
    // next.
    for (int32_t blockSize : {64, 512, 1000}) {
        auto inst = Instance::Start();
        ASSERT_TRUE(inst) << inst.error();
        ASSERT_EQ((*inst)->SetParam(kOrder, 0.75), VST3_kResultOk);
        ASSERT_EQ((*inst)->SetParam(kFrequency, 0.6), VST3_kResultOk);
        auto out = (*inst)->Run(in, blockSize);
        ASSERT_TRUE(out) << out.error();
        outs.push_back(std::move(*out));
    }
    // outs follows the order of the sizes in the loop, so outs[0], made with blocks of 64, is the
    // yardstick for the other two.
    EXPECT_TRUE(SameBits(outs[1], outs[0])) << "512 vs 64";
    EXPECT_TRUE(SameBits(outs[2], outs[0])) << "1000 vs 64";
}

// A host sets up again between runs, often with the same values or back to
// earlier ones: the instance then sounds like a fresh one made with the new
// setup (filters cleared on activation, the new rate in effect), blocks of
// the new maximum included.
TEST(ProcessTest, SettingUpAgainSoundsLikeAFreshInstance) {
    // Noise is there to charge the filters of the used instance; the impulse is what gets
    // compared, as any leftover state would be added to its response.
    const Stereo noise = Noise(3000, 5);
    const Stereo impulse = Impulse(4096);
    // The used instance starts at 1024 and runs at 4096 before the setup under test.
    const Options cases[] = {{.sampleRate = 48000, .maxBlockSize = 4096},
                             {.sampleRate = 48000, .maxBlockSize = 1024},
                             {.sampleRate = 96000, .maxBlockSize = 1024},
                             {.sampleRate = 44100, .maxBlockSize = 256}};
    for (const Options& again : cases) {
        SCOPED_TRACE(testing::Message() << again.sampleRate << " Hz, " << again.maxBlockSize);
        auto fresh = Instance::Start(again);
        ASSERT_TRUE(fresh) << fresh.error();
        ASSERT_EQ((*fresh)->SetParam(kOrder, 0.75), VST3_kResultOk);
        // Blocks of the full permitted size are used, so the 4096 frames go through as a single
        // block in the first case and as sixteen blocks in the last.
        auto expected = (*fresh)->Run(impulse, again.maxBlockSize);
        ASSERT_TRUE(expected) << expected.error();

        auto used = Instance::Start();
        ASSERT_TRUE(used) << used.error();
        ASSERT_EQ((*used)->SetParam(kOrder, 0.75), VST3_kResultOk);
        host::Plugin& p = (*used)->Plugin();
        // Two setups follow each other on the same instance: first the fixed one with 4096, then
        // the one under test.
        for (const Options& setup : {Options{.sampleRate = 48000, .maxBlockSize = 4096}, again}) {
            // Played before each setup so that the filters are still ringing when the instance is
            // switched off. Without it, state that survived the new setup would go unnoticed.
            ASSERT_TRUE((*used)->Run(noise, 1024));
            // The order follows the VST3 life cycle: processing stops before deactivation, the
            // setup may change only while the component is inactive, and activation comes before
            // processing starts again.
            ASSERT_TRUE(p.SetProcessing(false));
            ASSERT_TRUE(p.SetActive(false));
            ASSERT_TRUE(p.SetupProcessing(setup.sampleRate, setup.maxBlockSize));
            ASSERT_TRUE(p.SetActive(true));
            ASSERT_TRUE(p.SetProcessing(true));
        }
        // Order is not sent again after the setups, so a match with the fresh instance also shows
        // that parameter values outlive them.
        auto out = (*used)->Run(impulse, again.maxBlockSize);
        ASSERT_TRUE(out) << out.error();
        EXPECT_TRUE(SameBits(*out, *expected));
    }
}

// Hosts may hand the same memory for inputs and outputs. Channels are
// processed in order, left first, and each output sample is written after
// its own input sample was read. So:
// - in place (out L = in L, out R = in R) gives the plain result;
// - out R = in L: the left input was consumed before the right output
//   overwrote it, so both channels give the plain result;
// - out L = in R: the left output overwrites the right input before the
//   right channel reads it, so the right channel filters the left result.
TEST(ProcessTest, SharedBuffersFollowChannelOrder) {
    constexpr int32_t kBlock = 256;
    constexpr size_t kFrames = 4 * kBlock;
    const Stereo in = Noise(kFrames, 11);

    auto plain = Instance::Start();
    ASSERT_TRUE(plain) << plain.error();
    auto filtered = (*plain)->Run(in, kBlock);
    ASSERT_TRUE(filtered) << filtered.error();
    // The right filter fed with the left result (both channels' filters are
    // alike, so either channel of a fresh instance gives it).
    auto twice = Instance::Start();
    ASSERT_TRUE(twice) << twice.error();
    // Uses the same block size as the shared-buffer run below. Only the right channel of this
    // result is used, as the expected right output when the left output overwrites the right
    // input.
    auto filteredTwice = (*twice)->Run({filtered->left, filtered->left}, kBlock);
    ASSERT_TRUE(filteredTwice) << filteredTwice.error();

    // Says which input buffer, if any, each output pointer shares. An output that shares nothing
    // goes to a buffer of its own.
    enum class Layout { InPlace, RightOutOnLeftIn, LeftOutOnRightIn };
    struct Case {
        const char* name;
        Layout layout;
        Stereo expected;
    };
    const Case cases[] = {
        {"in place", Layout::InPlace, *filtered},
        {"out R = in L", Layout::RightOutOnLeftIn, *filtered},
        {"out L = in R", Layout::LeftOutOnRightIn, {filtered->left, filteredTwice->right}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inst = Instance::Start();
        ASSERT_TRUE(inst) << inst.error();
        Stereo result{Filled(kFrames, kSentinel), Filled(kFrames, kSentinel)};
        // a and b are new copies for each block because the call may overwrite them, while in must
        // stay intact for the next case. The instance lives across all four blocks, so its filters
        // run on as they do in the plain run.
        for (size_t at = 0; at < kFrames; at += kBlock) {
            std::vector<float> a(in.left.begin() + static_cast<std::ptrdiff_t>(at),
                                 in.left.begin() + static_cast<std::ptrdiff_t>(at + kBlock));
            std::vector<float> b(in.right.begin() + static_cast<std::ptrdiff_t>(at),
                                 in.right.begin() + static_cast<std::ptrdiff_t>(at + kBlock));
            // Takes the output of the channel that has no shared memory in the two crossed
            // layouts; it is not used in place.
            std::vector<float> other = Filled(kBlock, kSentinel);
            float *outL = nullptr, *outR = nullptr;
            switch (c.layout) {
                case Layout::InPlace: outL = a.data(), outR = b.data(); break;
                case Layout::RightOutOnLeftIn: outL = other.data(), outR = a.data(); break;
                case Layout::LeftOutOnRightIn: outL = b.data(), outR = other.data(); break;
            }
            ASSERT_EQ((*inst)->ProcessStereo(a.data(), b.data(), outL, outR, kBlock), VST3_kResultOk);
            // outL and outR point into a, b or other, which end with this loop pass, so the block
            // has to be copied out now.
            std::copy(outL, outL + kBlock, result.left.begin() + static_cast<std::ptrdiff_t>(at));
            std::copy(outR, outR + kBlock, result.right.begin() + static_cast<std::ptrdiff_t>(at));
        }
        EXPECT_TRUE(SameBits(result, c.expected));
    }
}

// A stereo input bus given with one channel takes no part: the filters ring
// on into silence, exactly as if the host had sent zeros.
TEST(ProcessTest, MonoBufferOnStereoInputIsSilence) {
    constexpr int32_t kBlock = 512;
    const Stereo loud = Noise(kBlock, 5);
    const std::vector<float> zeros(kBlock, 0.0f);

    // The reference plays one loud block and then explicit zeros; the second output is the pure
    // ringing of the filters that the mono case must reproduce.
    auto reference = Instance::Start();
    ASSERT_TRUE(reference) << reference.error();
    Stereo ringing{Filled(kBlock, kSentinel), Filled(kBlock, kSentinel)};
    // Receives the output of the loud first blocks, which is of no interest; both instances write
    // to it in turn.
    Stereo scratch = ringing;
    ASSERT_EQ((*reference)->ProcessStereo(loud.left.data(), loud.right.data(), scratch.left.data(),
                                          scratch.right.data(), kBlock),
              VST3_kResultOk);
    ASSERT_EQ((*reference)->ProcessStereo(zeros.data(), zeros.data(), ringing.left.data(), ringing.right.data(),
                                          kBlock),
              VST3_kResultOk);
    // If the tail were zero, an instance that simply cleared its output would pass as well.
    ASSERT_NE(ringing.left[0], 0.0f) << "the reference does not ring; the case would prove nothing";

    auto inst = Instance::Start();
    ASSERT_TRUE(inst) << inst.error();
    // The same loud block as the reference had, so both instances enter the second block with
    // equal filter state.
    ASSERT_EQ((*inst)->ProcessStereo(loud.left.data(), loud.right.data(), scratch.left.data(),
                                     scratch.right.data(), kBlock),
              VST3_kResultOk);
    // The single channel carries loud data on purpose: if it were filtered into either output, the
    // result would differ from the ringing.
    std::vector<float> mono = loud.left;
    Stereo out{Filled(kBlock, kSentinel), Filled(kBlock, kSentinel)};
    // The lists give the channel count of each bus: one input bus with a single channel, one
    // output bus with two. ProcessStereo takes a pair of input channels, so this block is built by
    // hand.
    host::ProcessBlock block({1}, {2});
    block.SetInput(0, 0, mono.data());
    block.SetOutput(0, 0, out.left.data());
    block.SetOutput(0, 1, out.right.data());
    block.SetNumSamples(kBlock);
    ASSERT_EQ((*inst)->Plugin().Process(block.Data()), VST3_kResultOk);
    EXPECT_TRUE(SameBits(out, ringing));
}

TEST(ProcessTest, InactiveBuses) {
    constexpr int32_t kBlock = 256;
    const Stereo in = Noise(kBlock, 9);
    const std::vector<float> zeros(kBlock, 0.0f);
    const std::vector<float> untouched = Filled(kBlock, kSentinel);
    struct Case {
        const char* name;
        Options options;
        // A reference to one of the two vectors above, which must outlive the table.
        const std::vector<float>& expected;
    };
    const Case cases[] = {
        {"input bus off: silence is processed", {.inputBusActive = false}, zeros},
        {"output bus off: nothing is written", {.outputBusActive = false}, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inst = Instance::Start(c.options);
        ASSERT_TRUE(inst) << inst.error();
        // Prefilled with the sentinel so that the two cases stay distinct: processed silence
        // overwrites it with zeros, a disabled output leaves it standing.
        Stereo out{untouched, untouched};
        ASSERT_EQ((*inst)->ProcessStereo(in.left.data(), in.right.data(), out.left.data(), out.right.data(), kBlock),
                  VST3_kResultOk);
        EXPECT_TRUE(SameBits(out, Stereo{c.expected, c.expected}));
    }
}

TEST(ProcessTest, RefusedCallsWriteNothing) {
    constexpr int32_t kBlock = 256;
    const Stereo in = Noise(kBlock, 13);
    // What the host gets wrong or has switched off, and the result code for it. Processing
    // switched off still answers with kResultOk; an unsupported sample size answers with
    // kResultFalse.
    struct Case {
        const char* name;
        bool processing;
        int32_t sampleSize;
        Vst3TResult result;
    };
    const Case cases[] = {
        {"processing switched off", false, VST3_kSample32, VST3_kResultOk},
        {"64-bit samples", true, VST3_kSample64, VST3_kResultFalse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inst = Instance::Start();
        ASSERT_TRUE(inst) << inst.error();
        if (!c.processing) {
            ASSERT_TRUE((*inst)->Plugin().SetProcessing(false));
        }
        Stereo out{Filled(kBlock, kSentinel), Filled(kBlock, kSentinel)};
        // Writable copies of the constant input, which can be compared with it after the call.
        std::vector<float> l = in.left, r = in.right;
        host::ProcessBlock block({2}, {2});
        block.SetInput(0, 0, l.data());
        block.SetInput(0, 1, r.data());
        block.SetOutput(0, 0, out.left.data());
        block.SetOutput(0, 1, out.right.data());
        block.SetNumSamples(kBlock);
        // Only the declared sample size changes; the buffers stay 32-bit floats in both cases. The
        // call must therefore turn the block down without touching them.
        block.Data().symbolicSampleSize = c.sampleSize;
        // EXPECT rather than ASSERT, so the buffers are still examined when the result code is
        // wrong.
        EXPECT_EQ((*inst)->Plugin().Process(block.Data()), c.result);
        EXPECT_TRUE(SameBits(out, Stereo{Filled(kBlock, kSentinel), Filled(kBlock, kSentinel)}));
        EXPECT_TRUE(SameBits(Stereo{l, r}, in));
    }
}

// Whatever the host leaves out of ProcessData is taken as absent: a missing
// input is silence, a missing output is not written, missing queues, event
// lists and transport are simply not there.
TEST(ProcessTest, NullPointersInProcessDataAreAbsent) {
    constexpr int32_t kBlock = 256;
    const Stereo in = Noise(kBlock, 17);
    auto reference = Instance::Start();
    ASSERT_TRUE(reference) << reference.error();
    auto normal = (*reference)->Run(in, kBlock);
    ASSERT_TRUE(normal) << normal.error();

    // Silence means that zeros are written, Untouched that the sentinel remains in both channels,
    // and Normal that the output equals that of an undamaged block.
    enum class Expect { Silence, Untouched, Normal };
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // each works on the block it is handed.
        void (*damage)(host::ProcessBlock&);
        Expect expect;
    };
    // A bus counts as a whole: one null input channel silences both outputs, and one null output
    // channel leaves the other unwritten too.
    const Case cases[] = {
        {"inputs array null", [](host::ProcessBlock& b) { b.Data().inputs = nullptr; }, Expect::Silence},
        {"outputs array null", [](host::ProcessBlock& b) { b.Data().outputs = nullptr; }, Expect::Untouched},
        {"input channel pointer array null",
         [](host::ProcessBlock& b) { b.InputBus(0).channelBuffers32 = nullptr; }, Expect::Silence},
        {"output channel pointer array null",
         [](host::ProcessBlock& b) { b.OutputBus(0).channelBuffers32 = nullptr; }, Expect::Untouched},
        {"right input channel null", [](host::ProcessBlock& b) { b.SetInput(0, 1, nullptr); }, Expect::Silence},
        {"left input channel null", [](host::ProcessBlock& b) { b.SetInput(0, 0, nullptr); }, Expect::Silence},
        {"right output channel null", [](host::ProcessBlock& b) { b.SetOutput(0, 1, nullptr); },
         Expect::Untouched},
        {"queues, event lists and process context null",
         [](host::ProcessBlock& b) {
             b.SetInputParameterChanges(nullptr);
             b.SetOutputParameterChanges(nullptr);
             b.SetInputEvents(nullptr);
             b.SetOutputEvents(nullptr);
             b.SetContextEnabled(false);
         },
         Expect::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inst = Instance::Start();
        ASSERT_TRUE(inst) << inst.error();
        std::vector<float> l = in.left, r = in.right;
        Stereo out{Filled(kBlock, kSentinel), Filled(kBlock, kSentinel)};
        host::ProcessBlock block({2}, {2});
        block.SetInput(0, 0, l.data());
        block.SetInput(0, 1, r.data());
        block.SetOutput(0, 0, out.left.data());
        block.SetOutput(0, 1, out.right.data());
        block.SetNumSamples(kBlock);
        // Runs after the block is completely wired, so each case differs from a normal call in
        // just the one thing it removes.
        c.damage(block);
        ASSERT_EQ((*inst)->Plugin().Process(block.Data()), VST3_kResultOk);
        switch (c.expect) {
            case Expect::Silence:
                EXPECT_TRUE(SameBits(out, Stereo{Filled(kBlock, 0.0f), Filled(kBlock, 0.0f)}));
                break;
            case Expect::Untouched:
                EXPECT_TRUE(SameBits(out, Stereo{Filled(kBlock, kSentinel), Filled(kBlock, kSentinel)}));
                break;
            case Expect::Normal:
                EXPECT_TRUE(SameBits(out, *normal));
                break;
        }
        EXPECT_TRUE(SameBits(Stereo{l, r}, in)) << "the input was written";
    }
}

// A host may hand over other buffers, channel counts or bus lists in any
// block: the second block of each case gets new buffers, some of them
// taken away, and must use exactly those. Nothing may reach the first
// block's buffers, and what is missing is absent as in a first block.
TEST(ProcessTest, EachBlockTakesTheBuffersItIsGiven) {
    constexpr int32_t kBlock = 256;
    // Different seeds make the two inputs differ, so a second block that still read the first
    // block's buffers would be found out.
    const Stereo first = Noise(kBlock, 21), second = Noise(kBlock, 22);
    const Stereo sentinel{Filled(kBlock, kSentinel), Filled(kBlock, kSentinel)};
    enum class Expect { Second, Silence, Untouched };
    struct Case {
        const char* name;
        void (*change)(host::ProcessBlock&);
        Expect expect;
    };
    // Several cases lower a count and leave the pointers in place: with numChannels at 1 the
    // second channel pointer is still set, and with numInputs at 0 the array is still there. The
    // counts have to be obeyed, not just the pointers.
    const Case cases[] = {
        {"new buffers", [](host::ProcessBlock&) {}, Expect::Second},
        {"input bus with one channel", [](host::ProcessBlock& b) { b.InputBus(0).numChannels = 1; }, Expect::Silence},
        {"input channel pointer array null", [](host::ProcessBlock& b) { b.InputBus(0).channelBuffers32 = nullptr; },
         Expect::Silence},
        {"right input channel null", [](host::ProcessBlock& b) { b.SetInput(0, 1, nullptr); }, Expect::Silence},
        {"no input buses", [](host::ProcessBlock& b) { b.Data().numInputs = 0; }, Expect::Silence},
        {"output bus with one channel", [](host::ProcessBlock& b) { b.OutputBus(0).numChannels = 1; },
         Expect::Untouched},
        {"left output channel null", [](host::ProcessBlock& b) { b.SetOutput(0, 0, nullptr); }, Expect::Untouched},
        {"no output buses", [](host::ProcessBlock& b) { b.Data().numOutputs = 0; }, Expect::Untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the second block must put out: the filters run on from the
        // first block, into the second input or into silence.
        auto reference = Instance::Start();
        ASSERT_TRUE(reference) << reference.error();
        Stereo expected = sentinel, scratch = sentinel;
        const Stereo silence{Filled(kBlock, 0.0f), Filled(kBlock, 0.0f)};
        // For Untouched the choice of input does not matter, since the expected output is replaced
        // by the sentinel below.
        const Stereo& secondInput = c.expect == Expect::Second ? second : silence;
        ASSERT_EQ((*reference)->ProcessStereo(first.left.data(), first.right.data(), scratch.left.data(),
                                              scratch.right.data(), kBlock),
                  VST3_kResultOk);
        ASSERT_EQ((*reference)->ProcessStereo(secondInput.left.data(), secondInput.right.data(),
                                              expected.left.data(), expected.right.data(), kBlock),
                  VST3_kResultOk);
        if (c.expect == Expect::Untouched) expected = sentinel;

        auto inst = Instance::Start();
        ASSERT_TRUE(inst) << inst.error();
        Stereo in1 = first, out1 = sentinel, in2 = second, out2 = sentinel;
        // The same block object serves both calls, so the second one sees the pointers and counts
        // changed in place, as with a host that reuses its structures.
        host::ProcessBlock block({2}, {2});
        block.SetInput(0, 0, in1.left.data());
        block.SetInput(0, 1, in1.right.data());
        block.SetOutput(0, 0, out1.left.data());
        block.SetOutput(0, 1, out1.right.data());
        block.SetNumSamples(kBlock);
        ASSERT_EQ((*inst)->Plugin().Process(block.Data()), VST3_kResultOk);
        // A snapshot taken between the calls, against which a late write to the first output
        // buffers would show.
        const Stereo firstOut = out1;
        block.SetInput(0, 0, in2.left.data());
        block.SetInput(0, 1, in2.right.data());
        block.SetOutput(0, 0, out2.left.data());
        block.SetOutput(0, 1, out2.right.data());
        // Applied after the new buffers are set, since setting them afterwards could put back a
        // pointer that a case has removed.
        c.change(block);
        ASSERT_EQ((*inst)->Plugin().Process(block.Data()), VST3_kResultOk);
        EXPECT_TRUE(SameBits(out2, expected));
        EXPECT_TRUE(SameBits(out1, firstOut)) << "the first block's output was written again";
        EXPECT_TRUE(SameBits(Stereo{in1.left, in1.right}, first)) << "the first block's input was written";
    }
}

// Controllers 70, 71 and 72 arrive as automation of the hidden parameters
// and move the visible ones, with the controller's 7-bit resolution.
TEST(ProcessTest, MidiControllerParametersMoveVisibleOnes) {
    struct Case {
        const char* name;
        Vst3ParamID controller;
        double value;
        Vst3ParamID visible;
        double normalized;  // the visible parameter's value afterwards
    };
    // 64/127 is rounded to float and widened again because the checks below compare exactly, and
    // the stored value is expected at float precision. The unrounded double would not be equal.
    const double cc64 = static_cast<float>(64.0 / 127.0);
    // The value 0.5 lies between two controller steps: 0.5 * 127 = 63.5, which must become 64 and
    // so give the same result as 64/127 sent directly.
    const Case cases[] = {
        {"CC70 127: Frequency at its maximum", kCC70, 127.0 / 127.0, kFrequency, 1.0},
        {"CC70 0: Frequency at its minimum", kCC70, 0.0, kFrequency, 0.0},
        {"CC71 64", kCC71, 64.0 / 127.0, kOrder, cc64},
        {"CC71 at 0.5 quantises to 64", kCC71, 0.5, kOrder, cc64},
        {"CC72 127: Bandwidth at 10 octaves", kCC72, 1.0, kBandwidth, 1.0},
    };
    constexpr int32_t kBlock = 128;
    const Stereo in = Noise(kBlock, 19);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inst = Instance::Start();
        ASSERT_TRUE(inst) << inst.error();
        Stereo out{Filled(kBlock, 0), Filled(kBlock, 0)};
        // Offset 10 lies inside the 128-sample block, so the change arrives as automation in
        // mid-block and must be visible to the controller once the call returns.
        const host::ParameterPoint change{c.controller, 10, c.value};
        ASSERT_EQ((*inst)->ProcessStereo(in.left.data(), in.right.data(), out.left.data(), out.right.data(), kBlock,
                                         std::span(&change, 1)),
                  VST3_kResultOk);
        EXPECT_EQ((*inst)->Param(c.visible), c.normalized);
    }

    // The same path checked in plain units, with two controllers moved at one offset: the top of
    // Frequency is 20000 Hz and the bottom of Bandwidth is 0.1 octaves.
    auto inst = Instance::Start();
    ASSERT_TRUE(inst) << inst.error();
    const host::ParameterPoint changes[] = {{kCC70, 0, 1.0}, {kCC72, 0, 0.0}};
    Stereo out{Filled(kBlock, 0), Filled(kBlock, 0)};
    ASSERT_EQ((*inst)->ProcessStereo(in.left.data(), in.right.data(), out.left.data(), out.right.data(), kBlock,
                                     changes),
              VST3_kResultOk);
    EXPECT_EQ((*inst)->ToPlain(kFrequency, (*inst)->Param(kFrequency)), 20000.0);
    // The lower limit is compared with 0.1f widened to double, about 0.1000000015, and the
    // tolerance leaves room for rounding in the conversion to octaves.
    EXPECT_NEAR((*inst)->ToPlain(kBandwidth, (*inst)->Param(kBandwidth)), static_cast<double>(0.1f), 1e-7);
}

}  // namespace
}  // namespace itest
