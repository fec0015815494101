#include "plugins/filter/velmor/processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/filter/design/design.h"
#include "korvax/base/format.h"

namespace velmor {
namespace {

using korvax::param::Parameter;
using korvax::process::Channel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<float> Noise(size_t n, float gain = 1) {
  std::vector<float> v(n);
  uint32_t s = 777;
  for (float& x : v) {
    s = s * 1664525u + 1013904223u;
    x = gain * (static_cast<float>(s >> 8) / (1 << 24) * 2 - 1);
  }
  return v;
}

std::vector<float> Impulse(size_t n) {
  std::vector<float> v(n, 0.0f);
  v[0] = 1;
  return v;
}

// One ProcessAudio call over the given channel views, as the framework makes it.
void RunBlock(processor& p, std::vector<Channel> in, std::vector<Channel> out, size_t n) {
  korvax::process::Context ctx;
  ctx.Input = in;
  ctx.Output = out;
  ctx.SetNumSamples(static_cast<int32_t>(n));
  p.ProcessAudio(ctx);
}

struct Stereo {
  std::vector<float> left, right;
};

Stereo Process(processor& p, std::vector<float> left, std::vector<float> right) {
  Stereo out{std::vector<float>(left.size()), std::vector<float>(right.size())};
  RunBlock(p, {left, right}, {out.left, out.right}, left.size());
  return out;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A change as the framework applies it: stored, then reacted to. A value
// that is not finite, or an ID with no parameter, is neither.
void ApplyChange(processor& p, const korvax::process::ParameterChange& c) {
  Parameter* param = p.GetParameters()->Find(c.ParamID);
  if (param == nullptr || !std::isfinite(c.Value)) return;
  param->SetNormalized(c.Value);
  p.AutomationParameterChanged(c.ParamID, std::clamp(c.Value, 0.0, 1.0));
}

// A block of the input's length as the framework cuts it at the sorted
// changes: a chunk up to each one's offset (within the block), then that
// change applied.
Stereo ProcessCutAtChanges(processor& p, const std::vector<float>& in,
                           const std::vector<korvax::process::ParameterChange>& changes) {
  const size_t frames = in.size();
  Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
  std::vector<float> inL = in, inR = in;
  size_t last = 0;
  const auto chunk = [&](size_t end) {
    RunBlock(p, {Channel(inL.data() + last, end - last), Channel(inR.data() + last, end - last)},
             {Channel(out.left.data() + last, end - last), Channel(out.right.data() + last, end - last)},
             end - last);
    last = end;
  };
  for (const korvax::process::ParameterChange& c : changes) {
    const size_t offset = std::min(static_cast<size_t>(std::max(c.SampleOffset, 0)), frames);
    if (offset > last) chunk(offset);
    ApplyChange(p, c);
  }
  if (last < frames) chunk(frames);
  return out;
}

// Frequency response of a finite impulse response at one frequency.
std::complex<double> Dft(const std::vector<float>& h, double freq, double rate) {
  std::complex<double> sum = 0;
  const double w = 2 * std::numbers::pi * freq / rate;
  for (size_t n = 0; n < h.size(); ++n) {
    sum += static_cast<double>(h[n]) * std::polar(1.0, -w * static_cast<double>(n));
  }
  return sum;
}

double Energy(const float* h, size_t n) {
  double e = 0;
  for (size_t i = 0; i < n; ++i) {
    e += static_cast<double>(h[i]) * h[i];
  }
  return e;
}

class ProcessorTest : public testing::Test {
 protected:
  Parameter& Param(uint32_t id) { return *p.GetParameters()->Get(id); }
  // A host change as the framework delivers it: stored first, then reported.
  void Change(uint32_t id, double normalized) {
    Param(id).SetNormalized(normalized);
    p.AutomationParameterChanged(id, normalized);
  }
  void Init(double rate) { ASSERT_FALSE(p.Initialize(rate, 512).has_value()); }
  // Runs a short silent block so that parameter changes take effect.
  void Settle() { Process(p, std::vector<float>(4), std::vector<float>(4)); }
  void SetSections(int stages) { Param(kOrderID).SetNormalized(stages / 4.0); }

  processor p;
};

TEST_F(ProcessorTest, InitializeRejectsUnusableRatesAndChangesNothing) {
  Init(48000);
  const processor::DesignState before = p.Design();
  struct Case {
    double rate;
    const char* text;
  };
  for (const Case& k : {Case{0, "0"}, Case{-1, "-1"}, Case{kNaN, "nan"}, Case{kInf, "inf"},
                        Case{-kInf, "-inf"}, Case{1e300, "1e+300"}}) {
    const korvax::Status err = p.Initialize(k.rate, 512);
    ASSERT_TRUE(err.has_value()) << k.text;
    EXPECT_EQ(err->Text(), std::string("Velmor: invalid sample rate ") + k.text);
  }
  EXPECT_EQ(p.Design().designs, before.designs);
  EXPECT_EQ(p.Design().coefficients.B1, before.coefficients.B1);
}

// After each Initialize the sound is that of the new rate at once, exactly
// as a fresh instance at that rate sounds, though no parameter changed to
// trigger a new design.
TEST_F(ProcessorTest, EveryInitializeDesignsForItsRate) {
  EXPECT_EQ(p.Design().coefficients.B0, 0.0);  // no design before the first Initialize

  auto freshAt = [](double rate) {
    auto q = std::make_unique<processor>();
    EXPECT_FALSE(q->Initialize(rate, 512).has_value());
    return Process(*q, Impulse(512), Impulse(512));
  };
  const Stereo at44 = freshAt(44100), at96 = freshAt(96000);
  EXPECT_FALSE(SameBits(at44.left, Impulse(512))) << "the cascade filters";
  EXPECT_FALSE(SameBits(at44.left, at96.left)) << "the rate shapes the sound";

  Init(44100);
  const uint64_t designs = p.Design().designs;
  Init(44100);
  EXPECT_EQ(p.Design().designs, designs + 1);
  EXPECT_TRUE(SameBits(Process(p, Impulse(512), Impulse(512)).left, at44.left));
  Init(96000);
  ASSERT_FALSE(p.SetActive(true).has_value());  // the 44.1 kHz run left the filters ringing
  const Stereo moved = Process(p, Impulse(512), Impulse(512));
  EXPECT_TRUE(SameBits(moved.left, at96.left));
  EXPECT_TRUE(SameBits(moved.right, at96.right));
}

TEST_F(ProcessorTest, OrderZeroPassesInputBitForBit) {
  Param(kOrderID).SetNormalized(0);
  Init(48000);
  std::vector<float> left = Noise(256);
  left[3] = -0.0f;
  left[4] = std::numeric_limits<float>::denorm_min();
  left[5] = std::bit_cast<float>(0x7fa00001u);  // signalling NaN with a payload
  left[6] = std::numeric_limits<float>::infinity();
  const std::vector<float> right = Noise(256, 1e-30f);
  const Stereo out = Process(p, left, right);
  EXPECT_TRUE(SameBits(out.left, left));
  EXPECT_TRUE(SameBits(out.right, right));
}

// Energy of the impulse response is 1 and the response at the centre is
// -180 degrees per section: (-1)^sections with unit magnitude.
TEST_F(ProcessorTest, CascadeIsAllPassWithMinus180DegreesPerSectionAtCentre) {
  struct Case {
    double freq;
    int sections;
    double octaves;
    double rate;
  };
  const Case cases[] = {{200, 1, 1.4, 48000}, {1000, 4, 0.5, 48000}, {5000, 2, 3, 44100},
                        {12000, 3, 0.2, 96000}, {60, 4, 2, 48000},  {19000, 1, 8, 48000}};
  constexpr size_t kLength = 1 << 16;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.freq << " Hz, " << k.sections << " sections, "
                                    << k.octaves << " oct at " << k.rate);
    processor q;
    q.GetParameters()->Get(kFrequencyID)->SetPlain(k.freq);
    q.GetParameters()->Get(kOrderID)->SetNormalized(k.sections / 4.0);
    q.GetParameters()->Get(kBandwidthID)->SetPlain(k.octaves);
    ASSERT_FALSE(q.Initialize(k.rate, 512).has_value());
    ASSERT_FALSE(q.SetActive(true).has_value());
    const Stereo h = Process(q, Impulse(kLength), Impulse(kLength));
    EXPECT_TRUE(SameBits(h.left, h.right));

    EXPECT_LT(Energy(h.left.data() + kLength - 1000, 1000), 1e-15);  // decayed
    EXPECT_NEAR(Energy(h.left.data(), kLength), 1.0, 1e-6);
    const std::complex<double> centre = Dft(h.left, k.freq, k.rate);
    EXPECT_NEAR(centre.real(), k.sections % 2 == 1 ? -1.0 : 1.0, 1e-4);
    EXPECT_NEAR(centre.imag(), 0.0, 1e-4);
  }
}

// The band edges: one section turns the phase by -90 and -270 degrees at
// the frequencies half the bandwidth below and above the centre (exactly so
// in the analogue prototype, closely at low frequencies).
TEST_F(ProcessorTest, BandwidthSpansTheQuarterTurnPoints) {
  struct Case {
    double freq, octaves;
  };
  for (const Case& k : {Case{200, 1.4}, Case{100, 3}, Case{300, 0.3}}) {
    SCOPED_TRACE(k.octaves);
    processor q;
    q.GetParameters()->Get(kFrequencyID)->SetPlain(k.freq);
    q.GetParameters()->Get(kOrderID)->SetNormalized(0.25);
    q.GetParameters()->Get(kBandwidthID)->SetPlain(k.octaves);
    ASSERT_FALSE(q.Initialize(48000, 512).has_value());
    const std::vector<float> h = Process(q, Impulse(1 << 17), {}).left;
    const double below = k.freq * std::exp2(-k.octaves / 2);
    const double above = k.freq * std::exp2(k.octaves / 2);
    constexpr double kDegrees = 180 / std::numbers::pi;
    EXPECT_NEAR(std::arg(Dft(h, below, 48000)) * kDegrees, -90, 0.1);
    EXPECT_NEAR(std::arg(Dft(h, above, 48000)) * kDegrees, 90, 0.1);  // -270
  }
}

TEST_F(ProcessorTest, CentreFrequencyIsLimitedBelowNyquist) {
  struct Case {
    double rate, expectedCentre;
  };
  for (const Case& k : {Case{32000, 0.4999 * 32000}, Case{48000, 20000}}) {
    SCOPED_TRACE(k.rate);
    processor q;
    q.GetParameters()->Get(kFrequencyID)->SetPlain(20000);
    q.GetParameters()->Get(kOrderID)->SetNormalized(0.25);
    ASSERT_FALSE(q.Initialize(k.rate, 512).has_value());
    EXPECT_EQ(q.Design().frequency, 20000.0);
    const std::vector<float> h = Process(q, Impulse(1 << 15), {}).left;
    const std::complex<double> centre = Dft(h, k.expectedCentre, k.rate);
    EXPECT_NEAR(centre.real(), -1.0, 1e-4);
    EXPECT_NEAR(centre.imag(), 0.0, 1e-4);
  }
}

// The design's frequency and bandwidth are single-precision values; an
// optimiser that drops a rounding shows here.
TEST_F(ProcessorTest, DesignFrequencyAndBandwidthAreSinglePrecision) {
  Init(48000);
  for (double n : {0.1, 0.337, 0.5, 0.9}) {
    SCOPED_TRACE(n);
    Param(kFrequencyID).SetNormalized(n);
    Param(kBandwidthID).SetNormalized(1 - n);
    Settle();
    const processor::DesignState d = p.Design();
    EXPECT_EQ(d.frequency, static_cast<double>(static_cast<float>(d.frequency)));
    EXPECT_EQ(d.bandwidth, static_cast<double>(static_cast<float>(d.bandwidth)));
    EXPECT_EQ(d.frequency, static_cast<double>(releaseFrequency(n)));
  }
}

TEST_F(ProcessorTest, Controller70SetsFrequencyUntilTheHostAutomatesIt) {
  Init(48000);
  Change(kCC70ID, 1.0);
  EXPECT_EQ(Param(kFrequencyID).GetNormalized(), 1.0);
  Settle();
  EXPECT_EQ(p.Design().frequency, 20000.0);

  Change(kFrequencyID, 0.5);
  Settle();
  EXPECT_EQ(p.Design().frequency, static_cast<double>(releaseFrequency(0.5)));
  EXPECT_NEAR(p.Design().frequency, 632, 1);

  // A mid value is used as the controller computed it, not re-derived from
  // the normalised Frequency.
  Change(kCC70ID, 64 / 127.0);
  Settle();
  EXPECT_EQ(p.Design().frequency, static_cast<double>(midiFrequency(64 / 127.0)));
  EXPECT_NEAR(p.Design().frequency, 650, 1);
}

TEST_F(ProcessorTest, Controller71SetsOrderInMidiSteps) {
  Init(48000);
  Change(kCC71ID, 64 / 127.0);
  EXPECT_EQ(Param(kOrderID).GetNormalized(), static_cast<double>(static_cast<float>(64 / 127.0)));
  Settle();
  EXPECT_EQ(p.Design().stages, 2);
  EXPECT_EQ(Param(kOrderID).FormatValue(Param(kOrderID).GetNormalized()), "4");
}

TEST_F(ProcessorTest, Controller72SetsBandwidthExponentially) {
  Init(48000);
  struct Case {
    double controller, low, high;
  };
  for (const Case& k : {Case{0, 0.1f - 1e-6, 0.1f + 1e-6}, Case{64, 1.0, 1.1}, Case{127, 10, 10}}) {
    SCOPED_TRACE(k.controller);
    Change(kCC72ID, k.controller / 127);
    Settle();
    EXPECT_GE(p.Design().bandwidth, k.low);
    EXPECT_LE(p.Design().bandwidth, k.high);
  }
}

// Only the three controllers steer other parameters: a change of a visible
// parameter, or of an id the effect does not have, on either reaction path,
// leaves every other parameter where it was.
TEST_F(ProcessorTest, OnlyTheControllersMoveOtherParameters) {
  enum class Path { Automation, Controller };
  const struct {
    uint32_t id;
    double value;
  } changes[] = {{kFrequencyID, 0.9}, {kOrderID, 1}, {kBandwidthID, 0}, {99, 0.5}};
  const uint32_t ids[] = {kFrequencyID, kOrderID, kBandwidthID, kCC70ID, kCC71ID, kCC72ID};
  for (Path path : {Path::Automation, Path::Controller}) {
    for (const auto& change : changes) {
      SCOPED_TRACE(testing::Message() << (path == Path::Automation ? "automation" : "controller") << ", id "
                                      << change.id);
      processor q;
      ASSERT_FALSE(q.Initialize(48000, 512).has_value());
      korvax::param::Registry& registry = *q.GetParameters();
      for (uint32_t id : {kCC70ID, kCC71ID, kCC72ID}) registry.Get(id)->SetNormalized(0.25);
      std::vector<double> before;
      for (uint32_t id : ids) before.push_back(registry.Get(id)->GetNormalized());
      if (Parameter* target = registry.Get(change.id)) target->SetNormalized(change.value);
      if (path == Path::Automation) {
        q.AutomationParameterChanged(change.id, change.value);
      } else {
        q.ControllerParameterChanged(change.id, change.value);
      }
      for (size_t i = 0; i < std::size(ids); ++i) {
        if (ids[i] != change.id) {
          EXPECT_EQ(registry.Get(ids[i])->GetNormalized(), before[i]) << "id " << ids[i];
        }
      }
    }
  }
}

TEST_F(ProcessorTest, ControllerThreadChangesReactLikeAutomation) {
  Param(kCC71ID).SetNormalized(1.0);
  p.ControllerParameterChanged(kCC71ID, 1.0);
  EXPECT_EQ(Param(kOrderID).GetNormalized(), 1.0);
}

TEST_F(ProcessorTest, MidiControllerAssignment) {
  struct Case {
    int32_t bus;
    int16_t channel, controller;
    bool found;
    uint32_t id;
  };
  const Case cases[] = {
      {0, 0, 70, true, kCC70ID}, {0, 7, 71, true, kCC71ID}, {0, 15, 72, true, kCC72ID},
      {1, 0, 70, false, 0},      {0, 16, 70, false, 0},     {0, -1, 70, false, 0},
      {0, 0, 69, false, 0},      {0, 0, 73, false, 0},      {-1, 0, 72, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.bus << "/" << k.channel << "/" << k.controller);
    const korvax::plugin::MIDIAssignment a = p.MIDIControllerAssignment(k.bus, k.channel, k.controller);
    EXPECT_EQ(a.found, k.found);
    if (k.found) {
      EXPECT_EQ(a.id, k.id);
    }
  }
}

TEST_F(ProcessorTest, ExtraOutputChannelsAreZeroedForTheBlockOnly) {
  Init(48000);
  constexpr size_t n = 64;
  std::vector<float> in0 = Noise(n), in1 = Noise(n), out0(n), out1(n);
  std::vector<float> out2(n + 8, 5.0f), out3(n, 7.0f);
  RunBlock(p, {in0, in1}, {out0, out1, out2, out3}, n);
  for (size_t j = 0; j < n; ++j) {
    ASSERT_EQ(out2[j], 0.0f);
    ASSERT_EQ(out3[j], 0.0f);
  }
  EXPECT_EQ(out2[n], 5.0f);
  EXPECT_EQ(Energy(out0.data(), n) > 0, true);
}

TEST_F(ProcessorTest, MissingOrShortInputIsSilenceAndTheFiltersRingOn) {
  Init(48000);
  processor reference;
  ASSERT_FALSE(reference.Initialize(48000, 512).has_value());
  constexpr size_t n = 128;
  // Loud first block so that the right filters ring into the next one.
  Process(p, Noise(n), Noise(n));
  Process(reference, Noise(n), Noise(n));

  std::vector<float> left = Noise(n / 2), out0(n), out1(n);
  RunBlock(p, {left}, {out0, out1}, n);  // one input channel, and a short one

  std::vector<float> padded = left;
  padded.resize(n, 0.0f);
  const Stereo expected = Process(reference, padded, std::vector<float>(n, 0.0f));
  EXPECT_TRUE(SameBits(out0, expected.left));
  EXPECT_TRUE(SameBits(out1, expected.right));
  EXPECT_GT(Energy(out1.data(), n), 0.0);
}

TEST_F(ProcessorTest, ShortOutputChannelIsWrittenOnlyToItsLength) {
  Init(48000);
  constexpr size_t n = 64;
  std::vector<float> in0 = Noise(n), in1 = Noise(n), out0(n), backing(n, 9.0f);
  RunBlock(p, {in0, in1}, {out0, Channel(backing.data(), n / 2)}, n);
  EXPECT_NE(backing[0], 9.0f);
  for (size_t j = n / 2; j < n; ++j) {
    ASSERT_EQ(backing[j], 9.0f);
  }
}

// Hosts may hand the same memory in and out, or let one channel's output
// overwrite the other channel's input; channels are processed in order.
TEST_F(ProcessorTest, AliasedBuffersGiveTheChannelByChannelResult) {
  constexpr size_t n = 96;
  const std::vector<float> a = Noise(n), b = Noise(n, 0.5f);
  auto fresh = [] {
    auto q = std::make_unique<processor>();
    EXPECT_FALSE(q->Initialize(48000, 512).has_value());
    return q;
  };

  // In place.
  std::vector<float> l = a, r = b;
  RunBlock(*fresh(), {l, r}, {l, r}, n);
  const Stereo apart = Process(*fresh(), a, b);
  EXPECT_TRUE(SameBits(l, apart.left));
  EXPECT_TRUE(SameBits(r, apart.right));

  // Output 0 is input 1: the right channel filters the left's result.
  std::vector<float> in0 = a, shared = b, out1(n);
  RunBlock(*fresh(), {in0, shared}, {shared, out1}, n);
  const std::vector<float> leftResult = Process(*fresh(), a, {}).left;
  const std::vector<float> rightResult = Process(*fresh(), std::vector<float>(n), leftResult).right;
  EXPECT_TRUE(SameBits(shared, leftResult));
  EXPECT_TRUE(SameBits(out1, rightResult));
}

// A group may be applied without cutting the block only when what the sound
// is made of stays: the same Frequency, controller 70 and Bandwidth values
// and the same number of sections, as the stored values (not the last
// chunk's) give them. A value a host sends again, directly or through a
// controller, leaves them.
TEST_F(ProcessorTest, OnlyChangesThatLeaveTheSoundsInputsAreInaudible) {
  using korvax::process::ParameterChange;
  Init(48000);
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, double>> before;  // stored and reacted to first
    std::vector<ParameterChange> group;
    bool audible;
  };
  const std::vector<Case> cases = {
      {"Order, same count", {{kOrderID, 1.0}}, {{kOrderID, 0.95, 10}}, false},
      {"Order, another count", {{kOrderID, 1.0}}, {{kOrderID, 0.85, 10}}, true},
      {"Order away and back within the group", {{kOrderID, 1.0}}, {{kOrderID, 0.5, 10}, {kOrderID, 1.0, 10}}, false},
      {"non-finite value is not stored", {{kOrderID, 0.5}}, {{kOrderID, kNaN, 10}, {kFrequencyID, kInf, 10}}, false},
      {"beyond the range, as clamped", {{kOrderID, 1.0}}, {{kOrderID, 7.0, 10}}, false},
      {"half rounds to even", {{kOrderID, 0.625}}, {{kOrderID, 0.5, 10}}, false},
      {"stored count, not the last chunk's", {{kOrderID, 0.5}}, {{kOrderID, 1.0, 10}}, true},
      {"Frequency, new value", {{kFrequencyID, 0.4}}, {{kFrequencyID, 0.3, 10}}, true},
      {"Frequency, the stored value again", {{kFrequencyID, 0.4}}, {{kFrequencyID, 0.4, 10}}, false},
      {"Frequency away and back within the group", {{kFrequencyID, 0.4}},
       {{kFrequencyID, 0.9, 10}, {kFrequencyID, 0.4, 10}}, false},
      {"Bandwidth, the stored value again", {{kBandwidthID, 0.2}}, {{kBandwidthID, 0.2, 10}}, false},
      {"Bandwidth after an inaudible Order", {{kOrderID, 1.0}}, {{kOrderID, 0.95, 10}, {kBandwidthID, 0.2, 10}}, true},
      {"all three again at once", {{kFrequencyID, 0.4}, {kOrderID, 0.75}, {kBandwidthID, 0.2}},
       {{kBandwidthID, 0.2, 10}, {kFrequencyID, 0.4, 10}, {kOrderID, 0.75, 10}}, false},
      {"controller 71 to the stored count", {{kOrderID, 1.0}}, {{kCC71ID, 1.0, 10}}, false},
      {"controller 71 to another count", {{kOrderID, 1.0}}, {{kCC71ID, 0.5, 10}}, true},
      {"controller 70 again, Frequency where it put it", {{kCC70ID, 0.6}}, {{kCC70ID, 0.6, 10}}, false},
      {"controller 70 again after Frequency moved", {{kCC70ID, 0.6}, {kFrequencyID, 0.2}}, {{kCC70ID, 0.6, 10}}, true},
      {"controller 70, new value", {{kCC70ID, 0.6}}, {{kCC70ID, 0.7, 10}}, true},
      {"controller 72 again", {{kCC72ID, 0.3}}, {{kCC72ID, 0.3, 10}}, false},
      {"controller 72 again after Bandwidth moved", {{kCC72ID, 0.3}, {kBandwidthID, 0.9}}, {{kCC72ID, 0.3, 10}}, true},
      {"unknown id", {}, {{99, 0.5, 10}}, true},
  };
  for (const Case& c : cases) {
    for (uint32_t id : {kFrequencyID, kOrderID, kBandwidthID, kCC70ID, kCC71ID, kCC72ID}) {
      Param(id).SetNormalized(Param(id).DefaultValue);
    }
    SetSections(4);
    Settle();  // the last chunk ran on four sections
    for (const auto& [id, value] : c.before) Change(id, value);
    EXPECT_EQ(p.ChangesSound(c.group), c.audible) << c.name;
  }
}

// The quiet range a single change is checked against must say exactly what
// ChangesSound says: a value just outside it changes the sound, every value
// inside it (its ends too) does not. Controllers steer others and have none.
TEST_F(ProcessorTest, QuietRangesAgreeWithChangesSoundToTheLastBit) {
  using korvax::process::ParameterChange;
  Init(48000);
  const auto audible = [this](uint32_t id, double value) {
    const ParameterChange change{id, value, 10};
    return p.ChangesSound(std::span(&change, 1));
  };
  const auto below = [](double v) { return std::nextafter(v, -1.0); };
  const auto above = [](double v) { return std::nextafter(v, 2.0); };
  // Each stored Order value's range: all five counts, the halves that round
  // to even and the ends of the range.
  for (const double stored : {0.0, 0.1, 0.125, 0.3, 0.375, 0.5, 0.625, 0.8, 0.875, 1.0}) {
    Param(kOrderID).SetNormalized(stored);
    const auto range = p.QuietValues(kOrderID);
    ASSERT_TRUE(range.Known()) << stored;
    EXPECT_TRUE(range.Low <= stored && stored <= range.High) << stored;
    for (const double v : {range.Low, range.High, (range.Low + range.High) / 2}) {
      EXPECT_FALSE(audible(kOrderID, v)) << stored << " keeps at " << v;
    }
    if (range.Low > 0) {
      EXPECT_TRUE(audible(kOrderID, below(range.Low))) << stored;
    }
    if (range.High < 1) {
      EXPECT_TRUE(audible(kOrderID, above(range.High))) << stored;
    }
  }
  for (const uint32_t id : {kFrequencyID, kBandwidthID}) {
    Param(id).SetNormalized(0.4);
    const auto range = p.QuietValues(id);
    EXPECT_EQ(range.Low, 0.4);
    EXPECT_EQ(range.High, 0.4);
    EXPECT_FALSE(audible(id, 0.4));
    EXPECT_TRUE(audible(id, above(0.4)));
    EXPECT_FALSE(p.ReactsTo(id)) << "a visible parameter steers nothing";
  }
  for (const uint32_t id : {kCC70ID, kCC71ID, kCC72ID, 99u}) {
    EXPECT_FALSE(p.QuietValues(id).Known()) << id;
  }
  for (const uint32_t id : {kCC70ID, kCC71ID, kCC72ID}) EXPECT_TRUE(p.ReactsTo(id)) << id;
}

// A host that sends the values it sent before, block after block and at
// several offsets, gets no new design and exactly the sound of blocks
// without those points.
TEST_F(ProcessorTest, RepeatedValuesRedesignNothingAndKeepTheBits) {
  using korvax::process::ParameterChange;
  Init(48000);
  Change(kCC70ID, 0.6);
  Change(kBandwidthID, 0.3);
  SetSections(3);
  Settle();
  processor reference;
  ASSERT_FALSE(reference.Initialize(48000, 512).has_value());
  for (uint32_t id : {kFrequencyID, kOrderID, kBandwidthID, kCC70ID}) {
    reference.GetParameters()->Get(id)->SetNormalized(Param(id).GetNormalized());
  }
  Process(reference, std::vector<float>(4), std::vector<float>(4));
  const uint64_t designs = p.Design().designs;
  for (int block = 0; block < 3; ++block) {
    const std::vector<ParameterChange> repeats = {
        {kFrequencyID, Param(kFrequencyID).GetNormalized(), 0},
        {kCC70ID, 0.6, 0},
        {kBandwidthID, 0.3, 0},
        {kOrderID, 0.75, 0}};
    ASSERT_FALSE(p.ChangesSound(repeats)) << "block " << block;
    for (const ParameterChange& c : repeats) Change(c.ParamID, c.Value);
    const std::vector<float> in = Noise(256, 1.0f + static_cast<float>(block));
    const Stereo got = Process(p, in, in), want = Process(reference, in, in);
    EXPECT_TRUE(SameBits(got.left, want.left)) << "block " << block;
    EXPECT_TRUE(SameBits(got.right, want.right)) << "block " << block;
  }
  EXPECT_EQ(p.Design().designs, designs);
}

// Designs computed ahead for a block's changes sound exactly as designs made
// chunk by chunk, and are made once each. A plan the block then leaves
// (other values arrive than were planned, or none were) costs only time.
TEST_F(ProcessorTest, PlannedDesignsSoundAsDesignsMadeInPlace) {
  using korvax::process::ParameterChange;
  const std::vector<ParameterChange> block = {
      {kFrequencyID, 0.3, 0},   {kBandwidthID, 0.6, 0}, {kOrderID, 0.9, 40},    {kFrequencyID, 0.7, 40},
      {kBandwidthID, 0.25, 90}, {kCC70ID, 0.55, 130},   {kFrequencyID, kNaN, 170}, {99, 0.5, 170},
      {kCC72ID, 0.8, 200},      {kBandwidthID, 0.25, 230}, {kFrequencyID, 0.3, 260}, {kCC71ID, 0.2, 300},
      {kFrequencyID, 2.0, 310}};
  // Plans that differ from the block in one input each: every key must match whole.
  const auto otherValuesOf = [&block](uint32_t id) {
    std::vector<ParameterChange> plan = block;
    for (ParameterChange& c : plan) c.Value *= c.ParamID == id ? 0.9 : 1.0;
    return plan;
  };
  const std::vector<ParameterChange> otherFrequencies = otherValuesOf(kFrequencyID),
                                     otherBandwidths = otherValuesOf(kBandwidthID),
                                     otherController70 = otherValuesOf(kCC70ID);
  constexpr size_t kFrames = 320;
  const std::vector<float> in = Noise(kFrames, 0.5f);
  const auto run = [&](processor& x, const std::vector<ParameterChange>* plan) {
    EXPECT_FALSE(x.Initialize(48000, 512).has_value());
    const uint64_t before = x.Design().designs;
    if (plan != nullptr) x.PlanChanges(*plan);
    const Stereo out = ProcessCutAtChanges(x, in, block);
    return std::pair{out, x.Design().designs - before};
  };
  processor inPlace;
  const auto [want, designsInPlace] = run(inPlace, nullptr);
  struct Case {
    const char* name;
    const std::vector<ParameterChange>* plan;
    bool sameDesigns;
  };
  for (const Case& k : {Case{"as applied", &block, true}, Case{"other frequencies", &otherFrequencies, false},
                        Case{"other bandwidths", &otherBandwidths, false},
                        Case{"other controller 70", &otherController70, false}, Case{"nothing", nullptr, true}}) {
    processor planned;
    const auto [got, designs] = run(planned, k.plan);
    EXPECT_TRUE(SameBits(got.left, want.left)) << k.name;
    EXPECT_TRUE(SameBits(got.right, want.right)) << k.name;
    if (k.sameDesigns) {
      EXPECT_EQ(designs, designsInPlace) << k.name;
    }
  }
  EXPECT_GE(designsInPlace, 7u);
}

// A block whose changes the processor takes on itself (PlanChanges says so)
// sounds in one call, with all of them applied first, exactly as cut into
// chunks at them; changes it cannot follow keep the cuts.
TEST_F(ProcessorTest, ChangesFollowedInOneCallSoundAsChunksCutAtThem) {
  using korvax::process::ParameterChange;
  constexpr size_t kFrames = 300;
  const std::vector<float> in = Noise(kFrames, 0.5f);
  const auto prepared = [](processor& x, double order) {
    EXPECT_FALSE(x.Initialize(48000, 512).has_value());
    x.GetParameters()->Find(kOrderID)->SetNormalized(order);
    // Ringing, so the states carry over.
    Process(x, Noise(64), Noise(64));
  };
  struct Case {
    const char* name;
    double order;  // before the block
    std::vector<ParameterChange> block;
  };
  const std::vector<Case> cases = {
      {"mixed, sections moving",
       0.9,
       {{kFrequencyID, 0.3, 0}, {kOrderID, 0.6, 0}, {kBandwidthID, 0.6, 17}, {kOrderID, 0.9, 40},
        {kFrequencyID, 0.7, 40}, {kOrderID, 0.3, 41}, {kCC70ID, 0.55, 90}, {kOrderID, 0.0, 130},
        {kBandwidthID, 0.2, 131}, {kOrderID, 0.5, 150}, {kFrequencyID, kNaN, 170}, {kCC72ID, 0.8, 200},
        {kCC71ID, 0.9, 201}, {kBandwidthID, 0.25, 230}, {kFrequencyID, 2.0, 298}, {kFrequencyID, 0.4, 299},
        {kBandwidthID, 0.9, 300}, {kFrequencyID, 0.1, 4000}}},
      {"first change late, values sent again", 0.5,
       {{kFrequencyID, 0.45, 3}, {kFrequencyID, 0.45, 60}, {kBandwidthID, 0.5, 61}, {kOrderID, 0.55, 62},
        {kFrequencyID, 0.2, 1}}},
      {"no sections", 0.0, {{kFrequencyID, 0.3, 10}, {kBandwidthID, 0.6, 20}}},
  };
  for (const Case& k : cases) {
    std::vector<ParameterChange> block = k.block;
    std::stable_sort(block.begin(), block.end(),
                     [](const ParameterChange& a, const ParameterChange& b) { return a.SampleOffset < b.SampleOffset; });
    processor chunked, whole;
    prepared(chunked, k.order);
    prepared(whole, k.order);
    const Stereo want = ProcessCutAtChanges(chunked, in, block);
    ASSERT_TRUE(whole.PlanChanges(block)) << k.name;
    for (const ParameterChange& c : block) ApplyChange(whole, c);
    Stereo got{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    std::vector<float> inL = in, inR = in;
    RunBlock(whole, {inL, inR}, {got.left, got.right}, kFrames);
    EXPECT_TRUE(SameBits(got.left, want.left)) << k.name;
    EXPECT_TRUE(SameBits(got.right, want.right)) << k.name;
    // And the block after it, from the state it left.
    const Stereo nextGot = Process(whole, in, in), nextWant = Process(chunked, in, in);
    EXPECT_TRUE(SameBits(nextGot.left, nextWant.left) && SameBits(nextGot.right, nextWant.right)) << k.name;
  }

  std::vector<ParameterChange> tooMany;
  for (int32_t i = 0; i < 65; ++i) tooMany.push_back({kFrequencyID, 0.2 + 0.005 * i, i});
  const std::vector<std::pair<const char*, std::vector<ParameterChange>>> cutOnes = {
      {"a parameter it does not know", {{kFrequencyID, 0.3, 0}, {99, 0.5, 10}}},
      {"Order alone", {{kOrderID, 0.3, 10}}},
      {"more points than it keeps", tooMany},
  };
  for (const auto& [name, block] : cutOnes) {
    processor x;
    prepared(x, 0.9);
    EXPECT_FALSE(x.PlanChanges(block)) << name;
  }
  processor uninitialised;
  EXPECT_FALSE(uninitialised.PlanChanges(cases[0].block));
}

TEST_F(ProcessorTest, UnchangedSettingsDoNotRedesign) {
  Init(48000);
  const processor::DesignState initial = p.Design();
  Settle();
  Settle();
  EXPECT_EQ(p.Design().designs, initial.designs);

  SetSections(4);
  Settle();
  EXPECT_EQ(p.Design().stages, 4);
  EXPECT_EQ(p.Design().designs, initial.designs);

  Param(kFrequencyID).SetPlain(1000);
  Settle();
  EXPECT_EQ(p.Design().designs, initial.designs + 1);
  Param(kBandwidthID).SetPlain(2);
  Settle();
  EXPECT_EQ(p.Design().designs, initial.designs + 2);
  EXPECT_NE(p.Design().coefficients.B1, initial.coefficients.B1);
}

// Whatever the processor keeps from one design for the next, a run of
// changes must end with the coefficients a fresh processor computes for the
// final settings.
TEST_F(ProcessorTest, ChangesInAnyOrderGiveTheFreshDesign) {
  struct Step {
    double frequency, bandwidth, rate;
  };
  const Step steps[] = {{0.5, 0.3, 48000}, {0.5, 0.7, 48000}, {0.2, 0.7, 48000}, {0.2, 0.1, 48000},
                        {0.2, 0.1, 44100}, {0.2, 0.9, 44100}, {1, 0.9, 32000},   {1, 0.4, 32000}};
  Init(48000);
  double rate = 48000;
  for (const Step& k : steps) {
    SCOPED_TRACE(testing::Message() << k.frequency << " " << k.bandwidth << " " << k.rate);
    Param(kFrequencyID).SetNormalized(k.frequency);
    Param(kBandwidthID).SetNormalized(k.bandwidth);
    if (k.rate != rate) {
      Init(k.rate);
      rate = k.rate;
    }
    Settle();
    processor fresh;
    fresh.GetParameters()->Get(kFrequencyID)->SetNormalized(k.frequency);
    fresh.GetParameters()->Get(kBandwidthID)->SetNormalized(k.bandwidth);
    ASSERT_FALSE(fresh.Initialize(k.rate, 512).has_value());
    const dsp::biquad::Coefficients a = p.Design().coefficients, b = fresh.Design().coefficients;
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  }
}

TEST_F(ProcessorTest, SetActiveClearsFilterStateButKeepsCoefficients) {
  SetSections(4);
  Init(48000);
  processor fresh;
  fresh.GetParameters()->Get(kOrderID)->SetNormalized(1);
  ASSERT_FALSE(fresh.Initialize(48000, 512).has_value());
  const Stereo expected = Process(fresh, Impulse(256), Impulse(256));

  Process(p, Noise(512, 100), Noise(512, 100));
  ASSERT_FALSE(p.SetActive(false).has_value());  // does nothing
  EXPECT_FALSE(SameBits(Process(p, Impulse(256), Impulse(256)).left, expected.left));

  Process(p, Noise(512, 100), Noise(512, 100));
  ASSERT_FALSE(p.SetActive(true).has_value());
  const Stereo after = Process(p, Impulse(256), Impulse(256));
  EXPECT_TRUE(SameBits(after.left, expected.left));
  EXPECT_TRUE(SameBits(after.right, expected.right));
}

TEST_F(ProcessorTest, OrderDisplayRoundsHalvesUpWhileTheSoundRoundsToEven) {
  Init(48000);
  struct Case {
    double normalized;
    int sections;
    const char* display;
  };
  const Case cases[] = {{0, 0, "0"},     {0.125, 0, "2"}, {0.25, 1, "2"},   {0.375, 2, "4"},
                        {0.5, 2, "4"},   {0.625, 2, "6"}, {0.75, 3, "6"},   {0.875, 4, "8"},
                        {1, 4, "8"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.normalized);
    Param(kOrderID).SetNormalized(k.normalized);
    Settle();
    EXPECT_EQ(p.Design().stages, k.sections);
    EXPECT_EQ(Param(kOrderID).FormatValue(k.normalized), k.display);
  }
}

TEST_F(ProcessorTest, ParameterTexts) {
  Parameter& frequency = Param(kFrequencyID);
  Parameter& bandwidth = Param(kBandwidthID);
  Parameter& order = Param(kOrderID);
  EXPECT_EQ(frequency.FormatValue(frequency.Normalize(200)), "200");
  EXPECT_EQ(frequency.FormatValue(frequency.Normalize(1234.56)), "1234.6");
  EXPECT_EQ(bandwidth.FormatValue(bandwidth.DefaultValue), "1.4");
  EXPECT_EQ(bandwidth.FormatValue(1), "10");
  EXPECT_EQ(bandwidth.FormatValue(0), "0.01");

  const korvax::Result<double> six = order.ParseValue("6");
  ASSERT_TRUE(six.has_value());
  EXPECT_EQ(*six, 0.75);
  const korvax::Result<double> bad = order.ParseValue("six");
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(Is(bad.error(), korvax::kInvalidSyntax));
  EXPECT_EQ(Param(kCC70ID).FormatValue(0.5), "0.50");
}

TEST_F(ProcessorTest, BusLayout) {
  const korvax::bus::Configuration& buses = *p.GetBuses();
  ASSERT_EQ(buses.AudioBuses().size(), 2u);
  ASSERT_EQ(buses.EventBuses().size(), 1u);
  const korvax::bus::Info& in = buses.AudioBuses()[0];
  const korvax::bus::Info& out = buses.AudioBuses()[1];
  const korvax::bus::Info& midi = buses.EventBuses()[0];
  EXPECT_EQ(in.Name, "Stereo Input");
  EXPECT_EQ(in.Direction, korvax::bus::Direction::Input);
  EXPECT_EQ(in.ChannelCount, 2);
  EXPECT_EQ(out.Name, "Stereo Output");
  EXPECT_EQ(out.Direction, korvax::bus::Direction::Output);
  EXPECT_EQ(out.ChannelCount, 2);
  EXPECT_EQ(midi.Name, "MIDI In");
  EXPECT_EQ(midi.Direction, korvax::bus::Direction::Input);
  EXPECT_EQ(midi.ChannelCount, 1);
  for (const korvax::bus::Info* b : {&in, &out, &midi}) {
    EXPECT_EQ(b->BusType, korvax::bus::Type::Main);
    EXPECT_TRUE(b->Active());
  }
  EXPECT_EQ(p.GetLatencySamples(), 0);
  EXPECT_EQ(p.GetTailSamples(), 0);
}

TEST(MidiCurvesTest, ControllerValuesAndFrequencyCurves) {
  EXPECT_EQ(midiValue(64 / 127.0), static_cast<float>(64 / 127.0));
  EXPECT_EQ(midiValue(0.3 / 127), 0.0f);
  EXPECT_EQ(midiValue(0.6 / 127), static_cast<float>(1 / 127.0));
  EXPECT_EQ(midiFrequency(0), 20.0f);
  EXPECT_EQ(midiFrequency(1), 20000.0f);  // unclamped it lies just above
  EXPECT_EQ(releaseFrequency(0), 20.0f);
  EXPECT_NEAR(releaseFrequency(1), 20000, 0.01);
}

// The release curve is the Frequency parameter's own curve, up to single
// precision.
TEST_F(ProcessorTest, ReleaseCurveFollowsTheFrequencyParameter) {
  const Parameter& frequency = Param(kFrequencyID);
  for (double n : {0.01, 0.1, 1 / 3.0, 0.5, 0.77, 0.99}) {
    const double plain = frequency.Denormalize(n);
    EXPECT_NEAR(releaseFrequency(n), plain, plain * 1e-6) << n;
  }
}

// The release curve takes exp where that rounds to expm1's float. Every
// 64th float from 1/32 to 1, and each one around where the exp path starts,
// must give the float of the expm1 form.
TEST(ReleaseCurveTest, GivesTheExpm1FormsBits) {
  const auto expm1Form = [](float s) {
    const double e = std::expm1(std::log1p(1000.0) * s);
    const float u = static_cast<float>(static_cast<double>(0.001f) * e);
    return static_cast<float>(20 + 19980.0 * u);
  };
  size_t checked = 0, mismatches = 0;
  float first = kNaN;
  const auto check = [&](uint32_t bits) {
    const float s = std::bit_cast<float>(bits);
    ++checked;
    if (std::bit_cast<uint32_t>(releaseFrequency(s)) != std::bit_cast<uint32_t>(expm1Form(s))) {
      if (mismatches++ == 0) first = s;
    }
  };
  for (uint32_t b = std::bit_cast<uint32_t>(1 / 32.0f); b <= std::bit_cast<uint32_t>(1.0f); b += 64) check(b);
  // exp(log1p(1000) · s) = 2.
  const uint32_t start = std::bit_cast<uint32_t>(static_cast<float>(std::log(2.0) / std::log1p(1000.0)));
  for (uint32_t b = start - 4096; b <= start + 4096; ++b) check(b);
  EXPECT_GT(checked, 500000u);
  EXPECT_EQ(mismatches, 0u) << "first at " << first;
}

// The loops run their own copies of the section's step (both channels in one
// register, pipelined, built per instruction set). Each must give exactly what
// a cascade of the library's Section gives, across block boundaries too.
TEST(CascadeTest, EveryLoopGivesTheLibrarySectionsResultBitForBit) {
  // Runs shorter than the pipeline, odd lengths and long ones, one after
  // another; 4 to 13 stop SSE2's written-out loop after each of its ten frames.
  const size_t blocks[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 64, 257};
  for (cascade::Isa isa : {cascade::Isa::Sse2, cascade::Isa::Avx}) {
    if (!cascade::Supported(isa)) continue;
    for (int stages = 1; stages <= kMaxStages; ++stages) {
      // Both channels given in full take the two-lane loop; a right input one
      // sample short sends both through the one-channel loop.
      for (bool twoLanes : {true, false}) {
        SCOPED_TRACE(testing::Message() << (isa == cascade::Isa::Avx ? "AVX" : "SSE2") << ", " << stages
                                        << " sections, " << (twoLanes ? "two lanes" : "one channel"));
        processor q(isa);
        q.GetParameters()->Get(kFrequencyID)->SetPlain(700);
        q.GetParameters()->Get(kOrderID)->SetNormalized(stages / 4.0);
        q.GetParameters()->Get(kBandwidthID)->SetPlain(0.8);
        ASSERT_FALSE(q.Initialize(44100, 512).has_value());
        ASSERT_EQ(q.Design().stages, stages);
        std::array<std::array<dsp::biquad::Section, kMaxStages>, 2> reference{};
        for (auto& channel : reference) {
          for (dsp::biquad::Section& s : channel) s.Coeffs = q.Design().coefficients;
        }
        float gain = 1;
        for (size_t n : blocks) {
          std::vector<float> left = Noise(n, gain), right = Noise(n, -gain / 2);
          gain *= 0.7f;
          std::vector<float> outL(n), outR(n);
          if (twoLanes) {
            RunBlock(q, {left, right}, {outL, outR}, n);
          } else {
            RunBlock(q, {left, Channel(right.data(), n - 1)}, {outL, outR}, n);
            right[n - 1] = 0;  // what the filters ring on into
          }
          std::vector<float> expected[2] = {std::vector<float>(n), std::vector<float>(n)};
          for (size_t c = 0; c < 2; ++c) {
            const std::vector<float>& in = c == 0 ? left : right;
            for (size_t j = 0; j < n; ++j) {
              double v = in[j];
              for (int k = 0; k < stages; ++k) v = reference[c][static_cast<size_t>(k)].ProcessSample(v);
              expected[c][j] = static_cast<float>(v);
            }
          }
          EXPECT_TRUE(SameBits(outL, expected[0])) << n << " samples";
          EXPECT_TRUE(SameBits(outR, expected[1])) << n << " samples";
        }
      }
    }
  }
}

// The switching loop changes the coefficients inside a run without cutting
// it: sections pass a switch one sample apart, so switches in the filling and
// the draining iterations, next to each other, and a set that is no all-pass
// are the places a fault would hide. Each must give the output and states of
// the two-lane loop run stretch by stretch.
TEST(CascadeTest, TheSwitchingLoopSoundsAsTheRunCutAtItsSwitches) {
  const auto allpass = [](double w, double q) { return dsp::design::AllpassAt(std::cos(w), std::sin(w), q); };
  const dsp::biquad::Coefficients a = allpass(0.3, 0.8), b = allpass(0.05, 2.5), c = allpass(1.9, 0.3),
                                  lowPass = {0.2, 0.4, 0.2, -0.5, 0.3};
  struct Case {
    const char* name;
    size_t frames;
    std::vector<cascade::CoefficientsFrom> sets;
  };
  // a, b and c in turn, over stretches of these lengths.
  const auto inTurn = [&](std::initializer_list<size_t> lengths) {
    const dsp::biquad::Coefficients turn[] = {a, b, c};
    std::vector<cascade::CoefficientsFrom> sets;
    size_t from = 0;
    for (size_t n : lengths) {
      sets.push_back({from, turn[sets.size() % 3]});
      from += n;
    }
    return sets;
  };
  const std::vector<Case> cases = {
      {"no switch", 100, {{0, a}}},
      {"at 1", 100, {{0, a}, {1, b}}},
      {"at 2", 100, {{0, a}, {2, b}}},
      {"at 3", 100, {{0, a}, {3, b}}},
      {"at 4", 100, {{0, a}, {4, b}}},
      {"three before the end", 100, {{0, a}, {97, b}}},
      {"two before the end", 100, {{0, a}, {98, b}}},
      {"at the last frame", 100, {{0, a}, {99, b}}},
      {"every frame", 7, {{0, a}, {1, b}, {2, c}, {3, a}, {4, b}, {5, c}, {6, a}}},
      {"spread, odd and even stretches", 257, {{0, a}, {10, b}, {12, c}, {50, a}, {51, b}, {250, c}}},
      {"one after another, 3 frames apart at the least", 100, {{0, a}, {20, b}, {23, c}, {60, a}, {64, b}}},
      {"a set that is no all-pass", 100, {{0, a}, {40, lowPass}, {41, b}}},
      {"shorter than the pipeline", 2, {{0, a}, {1, b}}},
      // SSE2's written-out loop runs in tens of frames: a switch after each
      // of the ten, and the loop left after each of them.
      {"a switch after each of ten frames", 121, inTurn({11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11})},
      {"left after each of ten frames", 95, inTurn({4, 1, 5, 1, 6, 1, 7, 1, 8, 1, 9, 1, 10, 1, 11, 1, 12, 1, 13, 1})},
      // AVX runs a switch's third iteration with the next stretch's first
      // steady one: stretches with none to five steady iterations after it.
      {"switches 3 to 8 frames apart", 52, inTurn({3, 4, 5, 6, 7, 8, 3, 9, 3, 4})},
  };
  for (cascade::Isa isa : {cascade::Isa::Sse2, cascade::Isa::Avx}) {
    if (!cascade::Supported(isa)) continue;
    const cascade::Kernels& kernels = cascade::KernelsFor(isa);
    for (const Case& k : cases) {
      for (int stages = 1; stages <= kMaxStages; ++stages) {
        for (bool inPlace : {false, true}) {
          SCOPED_TRACE(testing::Message() << (isa == cascade::Isa::Avx ? "AVX" : "SSE2") << ", " << k.name << ", "
                                          << stages << " sections" << (inPlace ? ", in place" : ""));
          // States that ring from an earlier run.
          std::array<dsp::biquad::Section, kMaxStages> left{}, right{};
          for (size_t s = 0; s < kMaxStages; ++s) {
            left[s] = {c, 0.1 * static_cast<double>(s + 1), -0.05};
            right[s] = {c, -0.2, 0.03 * static_cast<double>(s + 1)};
          }
          std::array<dsp::biquad::Section, kMaxStages> refLeft = left, refRight = right;
          const std::vector<float> inL = Noise(k.frames), inR = Noise(k.frames, -0.4f);
          std::vector<float> outL(k.frames), outR(k.frames), bufL = inL, bufR = inR;
          kernels.switching(left.data(), right.data(), stages, k.sets.data(), k.sets.size(),
                            inPlace ? bufL.data() : inL.data(), inPlace ? bufR.data() : inR.data(),
                            inPlace ? bufL.data() : outL.data(), inPlace ? bufR.data() : outR.data(), k.frames);
          if (inPlace) outL = bufL, outR = bufR;
          std::vector<float> wantL(k.frames), wantR(k.frames);
          for (size_t i = 0; i < k.sets.size(); ++i) {
            const size_t from = k.sets[i].frame, to = i + 1 < k.sets.size() ? k.sets[i + 1].frame : k.frames;
            for (size_t s = 0; s < kMaxStages; ++s) refLeft[s].Coeffs = refRight[s].Coeffs = k.sets[i].coefficients;
            kernels.pair(refLeft.data(), refRight.data(), stages, inL.data() + from, inR.data() + from,
                         wantL.data() + from, wantR.data() + from, to - from);
          }
          EXPECT_TRUE(SameBits(outL, wantL));
          EXPECT_TRUE(SameBits(outR, wantR));
          for (size_t s = 0; s < kMaxStages; ++s) {
            EXPECT_EQ(std::bit_cast<uint64_t>(left[s].d0), std::bit_cast<uint64_t>(refLeft[s].d0)) << s;
            EXPECT_EQ(std::bit_cast<uint64_t>(left[s].d1), std::bit_cast<uint64_t>(refLeft[s].d1)) << s;
            EXPECT_EQ(std::bit_cast<uint64_t>(right[s].d0), std::bit_cast<uint64_t>(refRight[s].d0)) << s;
            EXPECT_EQ(std::bit_cast<uint64_t>(right[s].d1), std::bit_cast<uint64_t>(refRight[s].d1)) << s;
            EXPECT_EQ(std::bit_cast<uint64_t>(left[s].Coeffs.B0), std::bit_cast<uint64_t>(c.B0)) << "left untouched";
          }
        }
      }
    }
  }
}

// The two-lane loop has a shorter form for the coefficients of an all-pass
// (B2 = 1, A1 = B1, A2 = B0). Coefficients one bit away from that, or of
// another filter, must still take the full form: each set, on each variant
// and at each order, gives exactly the output and the states (where a
// coefficient one bit off shows first) of the library's Section.
TEST(CascadeTest, TheTwoLaneLoopKeepsEveryCoefficientSetsBits) {
  const dsp::biquad::Coefficients allpass =
      dsp::design::AllpassAt(std::cos(0.3), std::sin(0.3), 0.8);
  const auto nudged = [](double v) { return std::nextafter(v, 2.0); };
  dsp::biquad::Coefficients b2Off = allpass, a1Off = allpass, a2Off = allpass, zeros = allpass;
  b2Off.B2 = nudged(1.0);
  a1Off.A1 = nudged(allpass.B1);
  a2Off.A2 = nudged(allpass.B0);
  zeros.B1 = 0.0;
  zeros.A1 = -0.0;  // equal to B1 but not the same bits
  const struct {
    const char* name;
    dsp::biquad::Coefficients left, right;
  } sets[] = {
      {"all-pass", allpass, allpass},
      {"B2 a bit above 1", b2Off, b2Off},
      {"A1 a bit off B1", a1Off, a1Off},
      {"A2 a bit off B0", a2Off, a2Off},
      {"A1 -0 against B1 +0", zeros, zeros},
      {"all-pass left, other right", allpass, a2Off},
      {"low-pass", {0.2, 0.4, 0.2, -0.5, 0.3}, {0.2, 0.4, 0.2, -0.5, 0.3}},
  };
  const size_t blocks[] = {1, 2, 3, 5, 64, 257};
  for (cascade::Isa isa : {cascade::Isa::Sse2, cascade::Isa::Avx}) {
    if (!cascade::Supported(isa)) continue;
    const cascade::Kernels& kernels = cascade::KernelsFor(isa);
    for (const auto& set : sets) {
      for (int stages = 1; stages <= kMaxStages; ++stages) {
        SCOPED_TRACE(testing::Message() << (isa == cascade::Isa::Avx ? "AVX" : "SSE2") << ", "
                                        << set.name << ", " << stages << " sections");
        std::array<dsp::biquad::Section, kMaxStages> left{}, right{}, refLeft{}, refRight{};
        for (size_t k = 0; k < kMaxStages; ++k) {
          left[k].Coeffs = refLeft[k].Coeffs = set.left;
          right[k].Coeffs = refRight[k].Coeffs = set.right;
        }
        float gain = 1;
        for (size_t n : blocks) {
          const std::vector<float> inL = Noise(n, gain), inR = Noise(n, -gain / 3);
          gain *= 0.8f;
          std::vector<float> outL(n), outR(n);
          kernels.pair(left.data(), right.data(), stages, inL.data(), inR.data(), outL.data(),
                       outR.data(), n);
          std::vector<float> expectedL(n), expectedR(n);
          for (size_t j = 0; j < n; ++j) {
            double l = inL[j], r = inR[j];
            for (size_t k = 0; k < static_cast<size_t>(stages); ++k) {
              l = refLeft[k].ProcessSample(l);
              r = refRight[k].ProcessSample(r);
            }
            expectedL[j] = static_cast<float>(l);
            expectedR[j] = static_cast<float>(r);
          }
          EXPECT_TRUE(SameBits(outL, expectedL)) << n << " samples";
          EXPECT_TRUE(SameBits(outR, expectedR)) << n << " samples";
          for (size_t k = 0; k < static_cast<size_t>(stages); ++k) {
            EXPECT_EQ(std::bit_cast<uint64_t>(left[k].d0), std::bit_cast<uint64_t>(refLeft[k].d0)) << k;
            EXPECT_EQ(std::bit_cast<uint64_t>(left[k].d1), std::bit_cast<uint64_t>(refLeft[k].d1)) << k;
            EXPECT_EQ(std::bit_cast<uint64_t>(right[k].d0), std::bit_cast<uint64_t>(refRight[k].d0)) << k;
            EXPECT_EQ(std::bit_cast<uint64_t>(right[k].d1), std::bit_cast<uint64_t>(refRight[k].d1)) << k;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmor

namespace velmor {
namespace {

// Channel views into one shared arena, so that a layout can make buffers
// alias exactly as a host may.
struct View {
  size_t offset;
  size_t length;
};
struct Layout {
  const char* name;
  size_t arena;
  std::vector<View> in, out;
};

std::vector<Channel> Views(std::vector<float>& arena, const std::vector<View>& views, size_t start,
                           size_t n) {
  std::vector<Channel> list;
  for (const View& v : views) {
    const size_t end = std::min(v.length, start + n);
    list.emplace_back(arena.data() + v.offset + std::min(start, end), end - std::min(start, end));
  }
  return list;
}

// The plain definition, sample after sample through Section::ProcessSample,
// channel after channel: what every code variant must give to the bit.
void ReferenceBlock(std::array<std::array<dsp::biquad::Section, kMaxStages>, 2>& sections,
                    int stages, const std::vector<Channel>& in, const std::vector<Channel>& out,
                    size_t n) {
  for (size_t c = 0; c < out.size(); ++c) {
    const size_t frames = std::min(n, out[c].size());
    for (size_t j = 0; j < frames; ++j) {
      const bool present = c < in.size() && j < in[c].size();
      double v = present ? static_cast<double>(in[c][j]) : 0.0;
      for (int k = 0; k < stages; ++k) {
        v = sections[c][static_cast<size_t>(k)].ProcessSample(v);
      }
      out[c][j] = stages == 0 && present ? in[c][j] : static_cast<float>(v);
    }
  }
}

// Both code variants and the plain definition over a run of blocks of
// awkward sizes (shorter than the pipeline, odd, long), every order and the
// buffer layouts hosts use, with the state carried from block to block.
TEST(CascadeVariantsTest, EveryVariantGivesThePlainDefinitionsBits) {
  constexpr size_t kBlock = 600;
  const size_t blocks[] = {1, 2, 3, 5, 64, 511, 7};
  const Layout layouts[] = {
      {"separate", 4 * kBlock, {{0, kBlock}, {kBlock, kBlock}}, {{2 * kBlock, kBlock}, {3 * kBlock, kBlock}}},
      {"in place", 2 * kBlock, {{0, kBlock}, {kBlock, kBlock}}, {{0, kBlock}, {kBlock, kBlock}}},
      {"left output is right input", 3 * kBlock, {{0, kBlock}, {kBlock, kBlock}},
       {{kBlock, kBlock}, {2 * kBlock, kBlock}}},
      {"one input channel", 3 * kBlock, {{0, kBlock}}, {{kBlock, kBlock}, {2 * kBlock, kBlock}}},
      {"short right input", 4 * kBlock, {{0, kBlock}, {kBlock, 40}}, {{2 * kBlock, kBlock}, {3 * kBlock, kBlock}}},
      {"output one sample into its input", 3 * kBlock + 1, {{0, kBlock}, {kBlock + 1, kBlock}},
       {{1, kBlock}, {2 * kBlock + 1, kBlock}}},
      {"short right output", 4 * kBlock, {{0, kBlock}, {kBlock, kBlock}}, {{2 * kBlock, kBlock}, {3 * kBlock, 100}}},
  };
  std::vector<cascade::Isa> variants = {cascade::Isa::Sse2};
  if (cascade::Supported(cascade::Isa::Avx)) {
    variants.push_back(cascade::Isa::Avx);
  }
  for (int stages = 0; stages <= kMaxStages; ++stages) {
    for (const Layout& layout : layouts) {
      SCOPED_TRACE(testing::Message() << layout.name << ", " << stages << " sections");
      std::vector<float> initial = Noise(layout.arena);
      initial[5] = std::numeric_limits<float>::denorm_min();
      initial[6] = -0.0f;
      std::vector<float> expected = initial;
      std::array<std::array<dsp::biquad::Section, kMaxStages>, 2> sections{};
      std::vector<std::vector<float>> results;
      for (cascade::Isa isa : variants) {
        processor p(isa);
        p.GetParameters()->Get(kFrequencyID)->SetNormalized(0.3);
        p.GetParameters()->Get(kBandwidthID)->SetNormalized(0.2);
        p.GetParameters()->Get(kOrderID)->SetNormalized(stages / 4.0);
        ASSERT_FALSE(p.Initialize(44100, 512).has_value());
        std::vector<float> arena = initial;
        size_t start = 0;
        for (size_t n : blocks) {
          RunBlock(p, Views(arena, layout.in, start, n), Views(arena, layout.out, start, n), n);
          start += n;
        }
        results.push_back(arena);
        for (auto& channel : sections) {
          for (auto& s : channel) {
            s.Coeffs = p.Design().coefficients;
          }
        }
      }
      size_t start = 0;
      for (size_t n : blocks) {
        ReferenceBlock(sections, stages, Views(expected, layout.in, start, n),
                       Views(expected, layout.out, start, n), n);
        start += n;
      }
      for (size_t v = 0; v < results.size(); ++v) {
        EXPECT_TRUE(SameBits(results[v], expected)) << (v == 0 ? "SSE2" : "AVX");
      }
    }
  }
}

// The effect designs with its own angle, cosine and sine (shared with Q)
// instead of calling the library's Allpass; both must give the same bits.
// Q comes from the bandwidth in octaves as the effect defines it.
TEST(DesignTest, TheEffectsDesignIsTheLibrarysAllpassBitForBit) {
  const struct {
    double frequency, octaves, rate;
  } cases[] = {{200, 1.4, 48000}, {20, 10, 44100}, {1234.5, 0.01, 96000}, {20000, 3, 44100}, {9000, 0.3, 8000}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.frequency << " Hz, " << k.octaves << " oct at " << k.rate);
    processor q;
    q.GetParameters()->Get(kFrequencyID)->SetPlain(k.frequency);
    q.GetParameters()->Get(kBandwidthID)->SetPlain(k.octaves);
    ASSERT_FALSE(q.Initialize(k.rate, 512).has_value());
    const processor::DesignState d = q.Design();
    const double fc = std::min(d.frequency, 0.4999 * k.rate);
    const double w0 = 6.283185307179586 * fc / k.rate;
    const double x = 0.34657359027997264 * std::sqrt((std::cos(w0) + 1) * 0.5) * d.bandwidth * w0 / std::sin(w0);
    const dsp::biquad::Coefficients expected = dsp::design::Allpass(fc, 1 / (2 * std::sinh(x)), k.rate);
    EXPECT_EQ(std::memcmp(&d.coefficients, &expected, sizeof expected), 0)
        << d.coefficients.B0 << " " << d.coefficients.B1 << " vs " << expected.B0 << " " << expected.B1;
  }
}

}  // namespace
}  // namespace velmor
