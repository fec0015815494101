// Velmor's LV2 edition driven through its descriptor, as an LV2 host drives
// it, against the VST3 edition driven through host/: the same controllers at
// the same offsets give the same bits; control ports and MIDI combine as the
// README says; state carries what the ports do not; and careless hosts
// (no urid:map, unconnected ports, run(0), long runs, repeated activation,
// hostile atoms, damaged states) get sound behaviour.
#include "tests/fixture.h"
#include "tests/lv2/lv2_host.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using lv2test::Features;
using lv2test::Instance;
using lv2test::Library;

constexpr const char* kURI = "https://morlaproject.org/plugins/velmor";
constexpr size_t kFrames = 4096;
constexpr size_t kBlock = 512;

struct CC {
  int64_t frame;
  uint8_t controller;
  uint8_t value;
  uint8_t channel = 0;
};

// The VST3 host's mapping of each controller: its hidden parameter at value / 127.
std::vector<itest::Point> mapped(std::span<const CC> ccs) {
  std::vector<itest::Point> points;
  for (const CC& c : ccs) {
    points.push_back({static_cast<Vst3ParamID>(itest::kCC70 + (c.controller - 70)), c.frame, c.value / 127.0});
  }
  return points;
}

itest::Stereo vst3Render(const itest::Stereo& in, int32_t block, std::vector<itest::Point> points,
                         double rate = 48000, int32_t maxBlock = 1024) {
  auto inst = itest::Instance::Start({.sampleRate = rate, .maxBlockSize = maxBlock});
  EXPECT_TRUE(inst) << inst.error();
  if (!inst) return {};
  auto out = (*inst)->Run(in, block, points);
  EXPECT_TRUE(out) << out.error();
  return out ? *out : itest::Stereo{};
}

class LV2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    library_ = Library::Open(VELMOR_LV2_BUNDLE, error);
    ASSERT_TRUE(library_) << error;
  }

  // Instantiated, every port connected (buffers of `frames`), activated.
  std::unique_ptr<Instance> start(Features& features, double rate = 48000, size_t frames = kFrames) {
    std::unique_ptr<Instance> i = Instance::Create(*library_, rate, features);
    EXPECT_TRUE(i) << "instantiate returned NULL";
    if (i) {
      i->ConnectAll(frames);
      i->Activate();
    }
    return i;
  }

  // `in` through the instance in blocks of `block`; each controller goes into
  // the block that holds its frame; `beforeBlock` may move control ports.
  static itest::Stereo render(Instance& lv2, const itest::Stereo& in, size_t block, std::span<const CC> ccs = {},
                              const std::function<void(size_t)>& beforeBlock = {}) {
    const size_t frames = in.left.size();
    itest::Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t start = 0; start < frames; start += block) {
      const size_t n = std::min(block, frames - start);
      if (beforeBlock) beforeBlock(start);
      lv2.ClearMIDI();
      for (const CC& c : ccs) {
        if (c.frame >= static_cast<int64_t>(start) && c.frame < static_cast<int64_t>(start + n)) {
          lv2.AddController(c.frame - static_cast<int64_t>(start), c.channel, c.controller, c.value);
        }
      }
      std::copy_n(in.left.begin() + static_cast<ptrdiff_t>(start), n, lv2.Audio(lv2test::kInL).begin());
      std::copy_n(in.right.begin() + static_cast<ptrdiff_t>(start), n, lv2.Audio(lv2test::kInR).begin());
      lv2.Run(static_cast<uint32_t>(n));
      std::copy_n(lv2.Audio(lv2test::kOutL).begin(), n, out.left.begin() + static_cast<ptrdiff_t>(start));
      std::copy_n(lv2.Audio(lv2test::kOutR).begin(), n, out.right.begin() + static_cast<ptrdiff_t>(start));
    }
    return out;
  }

  std::unique_ptr<Library> library_;
};

TEST_F(LV2Test, ControllersAtTheirOffsetsSoundAsTheVST3EditionsMappedChanges) {
  std::vector<CC> many;
  for (int64_t f = 5; f < static_cast<int64_t>(kFrames); f += 37) {
    many.push_back({f, static_cast<uint8_t>(70 + f % 3), static_cast<uint8_t>(f % 128)});
  }
  const struct {
    const char* label;
    std::vector<CC> ccs;
  } cases[] = {
      {"frequency at the first frame", {{0, 70, 64}}},
      {"inside blocks", {{300, 70, 10}, {700, 72, 127}, {1500, 71, 40}}},
      {"three at one offset", {{1000, 70, 100}, {1000, 71, 0}, {1000, 72, 30}}},
      {"at a block's edge and the last frame", {{512, 71, 127}, {1023, 72, 1}, {4095, 70, 5}}},
      {"any channel", {{64, 72, 0, 9}, {2000, 70, 127, 15}}},
      {"the same controller twice at one offset", {{800, 70, 20}, {800, 70, 90}}},
      {"one every 37 frames", many},
  };
  const itest::Stereo in = itest::Noise(kFrames, 7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Features features;
    auto lv2 = start(features);
    ASSERT_TRUE(lv2);
    EXPECT_TRUE(itest::SameBits(render(*lv2, in, kBlock, c.ccs), vst3Render(in, kBlock, mapped(c.ccs))));
  }
}

// Controllers other than 70-72, and MIDI that is no controller, change nothing.
TEST_F(LV2Test, OtherMIDIChangesNothing) {
  Features features;
  auto lv2 = start(features);
  ASSERT_TRUE(lv2);
  const itest::Stereo in = itest::Noise(kFrames, 3);
  const LV2_URID midi = lv2->URIDs().Map(LV2_MIDI__MidiEvent);
  const itest::Stereo out = render(*lv2, in, kBlock, {{{10, 1, 99}, {20, 73, 5}, {30, 69, 127}}}, [&](size_t start) {
    if (start != 0) return;
    lv2->AddEvent(40, midi, {0x90, 60, 100});  // note on
    lv2->AddEvent(50, midi, {0xE0, 0, 64});   // pitch bend
  });
  EXPECT_TRUE(itest::SameBits(out, vst3Render(in, kBlock, {})));
}

TEST_F(LV2Test, OutputPortsShowTheValuesInEffectAndThePortsNextChangeWins) {
  Features features;
  auto lv2 = start(features);
  ASSERT_TRUE(lv2);
  const itest::Stereo in = itest::Noise(kFrames, 11);
  // Block 1: controller 70 at its top moves Frequency to 20 kHz; block 3:
  // the host moves the port; block 5: the port is unchanged, controller 72 moves Bandwidth.
  std::vector<float> frequencyOut, bandwidthOut;
  const std::vector<CC> ccs = {{kBlock + 100, 70, 127}, {5 * kBlock, 72, 0}};
  const itest::Stereo out = render(*lv2, in, kBlock, ccs, [&](size_t start) {
    if (start > 0) {
      frequencyOut.push_back(lv2->Control(lv2test::kFrequencyOut));
      bandwidthOut.push_back(lv2->Control(lv2test::kBandwidthOut));
    }
    if (start == 3 * kBlock) lv2->Control(lv2test::kFrequency) = 1000;
  });
  frequencyOut.push_back(lv2->Control(lv2test::kFrequencyOut));
  bandwidthOut.push_back(lv2->Control(lv2test::kBandwidthOut));
  ASSERT_EQ(frequencyOut.size(), 8u);
  EXPECT_FLOAT_EQ(frequencyOut[0], 200);    // after block 0
  EXPECT_FLOAT_EQ(frequencyOut[1], 20000);  // the controller's value, which the port does not know
  EXPECT_FLOAT_EQ(frequencyOut[2], 20000);  // an unchanged port leaves it
  EXPECT_FLOAT_EQ(frequencyOut[3], 1000);   // the port's change wins
  EXPECT_FLOAT_EQ(frequencyOut[7], 1000);
  EXPECT_FLOAT_EQ(bandwidthOut[4], 1.4f);
  EXPECT_NEAR(bandwidthOut[5], 0.1, 1e-6);  // controller 72 at 0: a tenth of an octave

  auto ref = itest::Instance::Start();
  ASSERT_TRUE(ref) << ref.error();
  std::vector<itest::Point> points = mapped(ccs);
  points.push_back({itest::kFrequency, 3 * kBlock, (*ref)->ToNormalized(itest::kFrequency, 1000)});
  EXPECT_TRUE(itest::SameBits(out, vst3Render(in, kBlock, points)));
}

// Out of range is clamped, NaN keeps the last good value; both as the VST3
// edition sounds with the value in effect.
TEST_F(LV2Test, ControlInputsAreClampedAndNaNKeepsTheLastGoodValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* label;
    lv2test::Port port;
    std::vector<float> values;  // one per block from the first
    Vst3ParamID id;
    double effectNormalized;    // what the last block runs on
    float effectPlain;
  } cases[] = {
      {"frequency above the range", lv2test::kFrequency, {1e9f}, itest::kFrequency, 1.0, 20000},
      {"order below the range", lv2test::kOrder, {-3}, itest::kOrder, 0.0, 0},
      {"bandwidth infinite", lv2test::kBandwidth, {inf}, itest::kBandwidth, 1.0, 10},
      {"bandwidth NaN after 2 octaves", lv2test::kBandwidth, {2, nan, nan}, itest::kBandwidth, -1, 2},
  };
  const itest::Stereo in = itest::Noise(3 * kBlock, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Features features;
    auto lv2 = start(features);
    ASSERT_TRUE(lv2);
    const itest::Stereo out = render(*lv2, in, kBlock, {}, [&](size_t start) {
      const size_t block = start / kBlock;
      if (block < c.values.size()) lv2->Control(c.port) = c.values[block];
    });
    EXPECT_FLOAT_EQ(lv2->Control(static_cast<lv2test::Port>(c.port + 4)), c.effectPlain);
    auto ref = itest::Instance::Start();
    ASSERT_TRUE(ref) << ref.error();
    const double normalized = c.effectNormalized >= 0 ? c.effectNormalized : (*ref)->ToNormalized(c.id, c.effectPlain);
    EXPECT_TRUE(itest::SameBits(out, vst3Render(in, kBlock, {{c.id, 0, normalized}})));
  }
}

TEST_F(LV2Test, InstantiateNeedsURIDMap) {
  Features none{.map = false, .log = true};
  EXPECT_EQ(Instance::Create(*library_, 48000, none), nullptr);
  const LV2_Descriptor* d = library_->Descriptor(0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->URI, kURI);
  EXPECT_EQ(library_->Descriptor(1), nullptr);
  EXPECT_EQ(d->instantiate(d, 48000, "", nullptr), nullptr);
  Features map;
  EXPECT_EQ(Instance::Create(*library_, 0, map), nullptr) << "a rate of 0";
  EXPECT_EQ(Instance::Create(*library_, std::nan(""), map), nullptr) << "a NaN rate";
}

TEST_F(LV2Test, UnconnectedPortsReadSilenceAndRunsOfAnyLengthWork) {
  Features features;
  std::unique_ptr<Instance> lv2 = Instance::Create(*library_, 48000, features);
  ASSERT_TRUE(lv2);
  lv2->Activate();
  lv2->Run(512);  // nothing connected
  lv2->Run(0);
  // Outputs only: silent inputs give silence.
  std::vector<float> outL(512, 1.0f), outR(512, 1.0f);
  lv2->Descriptor().connect_port(lv2->Handle(), lv2test::kOutL, outL.data());
  lv2->Descriptor().connect_port(lv2->Handle(), lv2test::kOutR, outR.data());
  lv2->Run(512);
  EXPECT_TRUE(itest::SameBits(outL, std::vector<float>(512))) << "left";
  EXPECT_TRUE(itest::SameBits(outR, std::vector<float>(512))) << "right";
  lv2->Descriptor().connect_port(lv2->Handle(), 99, outL.data());  // no such port
  lv2->Deactivate();
}

// run(0) applies the ports and controllers it carries; a run longer than
// the largest block the host named, or than any before, sounds as the VST3
// edition's one block of that length.
TEST_F(LV2Test, RunZeroAndRunsLongerThanAnyBlock) {
  {
    Features features;
    auto lv2 = start(features);
    ASSERT_TRUE(lv2);
    lv2->Control(lv2test::kOrder) = 4;
    lv2->AddController(0, 0, 70, 127);
    lv2->Run(0);
    EXPECT_FLOAT_EQ(lv2->Control(lv2test::kOrderOut), 4);
    EXPECT_FLOAT_EQ(lv2->Control(lv2test::kFrequencyOut), 20000);
  }
  const std::vector<CC> ccs = {{100, 70, 30}, {300, 71, 127}, {700, 72, 64}, {4999, 70, 90}};
  const struct {
    const char* label;
    int32_t maxBlockLength;  // 0: none named
    size_t frames;
  } cases[] = {{"the host named 256", 256, 5000}, {"none named", 0, 20000}, {"a billion named", 1 << 30, 70000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Features features{.maxBlockLength = c.maxBlockLength};
    auto lv2 = start(features, 48000, c.frames);
    ASSERT_TRUE(lv2);
    const itest::Stereo in = itest::Noise(c.frames, 9);
    EXPECT_TRUE(itest::SameBits(render(*lv2, in, c.frames, ccs),
                                vst3Render(in, static_cast<int32_t>(c.frames), mapped(ccs), 48000,
                                           static_cast<int32_t>(c.frames))));
  }
}

TEST_F(LV2Test, ActivationResetsTheFiltersAndInactiveRunsAreSilent) {
  Features features;
  auto lv2 = start(features);
  ASSERT_TRUE(lv2);
  const itest::Stereo impulse = itest::Impulse(kBlock);
  const itest::Stereo fresh = render(*lv2, impulse, kBlock);
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    render(*lv2, itest::Noise(kBlock, 13), kBlock);
    lv2->Deactivate();
    std::fill(lv2->Audio(lv2test::kOutL).begin(), lv2->Audio(lv2test::kOutL).end(), 1.0f);
    lv2->Run(kBlock);
    EXPECT_TRUE(itest::SameBits(std::span(lv2->Audio(lv2test::kOutL)).first(kBlock), std::vector<float>(kBlock)))
        << "inactive";
    lv2->Activate();
    lv2->Activate();  // twice: still one reset
    EXPECT_TRUE(itest::SameBits(render(*lv2, impulse, kBlock), fresh));
  }
}

// Atoms Velmor does not know, and events whose sizes lie, are stepped over or
// end the walk; the controllers among them still apply.
TEST_F(LV2Test, HostileAtomsAreSkipped) {
  Features features;
  auto lv2 = start(features);
  ASSERT_TRUE(lv2);
  const itest::Stereo in = itest::Noise(kBlock, 17);
  lv2test::URIDMap& urids = lv2->URIDs();
  const LV2_URID midi = urids.Map(LV2_MIDI__MidiEvent);
  std::copy_n(in.left.begin(), kBlock, lv2->Audio(lv2test::kInL).begin());
  std::copy_n(in.right.begin(), kBlock, lv2->Audio(lv2test::kInR).begin());
  lv2->AddEvent(0, urids.Map("urn:example:unknown"), {1, 2, 3, 4, 5});
  lv2->AddEvent(1, midi, {0xB0, 70});  // two bytes only
  lv2->AddController(10, 0, 70, 100);
  lv2->AddEvent(20, urids.Map(LV2_ATOM__Float), {0, 0, 0, 0});
  lv2->AddEvent(-50, midi, {0xB0, 72, 30});  // before the run: at its start
  lv2->AddController(200, 0, 71, 127);
  // A last event that claims more bytes than the sequence holds.
  lv2->AddController(300, 0, 70, 1);
  auto* last = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&lv2->Sequence().body) +
                                                 lv2->Sequence().atom.size - sizeof(LV2_Atom_Event) - 3);
  last->body.size = 1 << 20;
  lv2->Run(kBlock);
  const itest::Stereo expected = vst3Render(in, kBlock, mapped(std::vector<CC>{{0, 72, 30}, {10, 70, 100}, {200, 71, 127}}));
  EXPECT_TRUE(itest::SameBits(std::span(lv2->Audio(lv2test::kOutL)).first(kBlock), expected.left));
  EXPECT_TRUE(itest::SameBits(std::span(lv2->Audio(lv2test::kOutR)).first(kBlock), expected.right));

  // A sequence in beats, and an atom that is no sequence, carry nothing Velmor can place.
  const float frequency = lv2->Control(lv2test::kFrequencyOut);
  for (const char* label : {"beats", "not a sequence"}) {
    SCOPED_TRACE(label);
    lv2->ClearMIDI();
    lv2->AddController(0, 0, 70, 0);
    if (std::strcmp(label, "beats") == 0) {
      lv2->Sequence().body.unit = urids.Map(LV2_ATOM__beatTime);
    } else {
      lv2->Sequence().atom.type = urids.Map(LV2_ATOM__Chunk);
    }
    lv2->Run(kBlock);
    EXPECT_EQ(lv2->Control(lv2test::kFrequencyOut), frequency);
  }
}

// State carries what the ports do not: a project restored in either order
// (ports then state, state then ports, ports one per run around the state,
// written back once more) plays what it played; the same controllers at the
// first frame give the reference.
TEST_F(LV2Test, StateRestoresWhatThePortsDoNotKnowInAnyOrder) {
  const std::vector<CC> ccs = {{0, 70, 90}, {0, 72, 20}};
  const auto setPorts = [](Instance& i) {
    i.Control(lv2test::kOrder) = 3;
    i.Control(lv2test::kBandwidth) = 2.5f;
  };
  Features features;
  auto saved = start(features);
  ASSERT_TRUE(saved);
  setPorts(*saved);
  render(*saved, itest::Noise(kBlock, 19), kBlock, ccs);
  Instance::State state;
  ASSERT_EQ(saved->Save(state), LV2_STATE_SUCCESS);
  ASSERT_EQ(state.size(), 2u);

  const itest::Stereo in = itest::Noise(kFrames, 23);
  auto reference = start(features);
  ASSERT_TRUE(reference);
  setPorts(*reference);
  const itest::Stereo expected = render(*reference, in, kBlock, ccs);
  EXPECT_FLOAT_EQ(reference->Control(lv2test::kFrequencyOut), saved->Control(lv2test::kFrequencyOut));

  const struct {
    const char* label;
    bool portsFirst;
    bool oneByOne;
  } orders[] = {{"ports, then state", true, false}, {"state, then ports", false, false},
                {"one port per run, state, the ports written back one per run", false, true}};
  for (const auto& o : orders) {
    SCOPED_TRACE(o.label);
    auto restored = start(features);
    ASSERT_TRUE(restored);
    const auto onePerRun = [&] {
      restored->Control(lv2test::kOrder) = 3;
      restored->Run(0);
      restored->Control(lv2test::kBandwidth) = 2.5f;
      restored->Run(0);
    };
    if (o.portsFirst) setPorts(*restored);
    if (o.oneByOne) onePerRun();
    ASSERT_EQ(restored->Restore(state), LV2_STATE_SUCCESS);
    if (!o.portsFirst && !o.oneByOne) setPorts(*restored);
    if (o.oneByOne) onePerRun();
    EXPECT_TRUE(itest::SameBits(render(*restored, in, kBlock), expected));
    for (lv2test::Port p : {lv2test::kFrequencyOut, lv2test::kOrderOut, lv2test::kBandwidthOut}) {
      EXPECT_EQ(restored->Control(p), reference->Control(p)) << "port " << p;
    }
  }
}

TEST_F(LV2Test, DamagedOrForeignStateChangesNothingAndLogsOneLine) {
  Features savingFeatures;
  auto saving = start(savingFeatures);
  ASSERT_TRUE(saving);
  Instance::State good;
  ASSERT_EQ(saving->Save(good), LV2_STATE_SUCCESS);
  const std::string stateKey = std::string(kURI) + "#state", portsKey = std::string(kURI) + "#ports";
  ASSERT_TRUE(good.count(stateKey) && good.count(portsKey));

  const auto without = [&](const std::string& key) {
    Instance::State s = good;
    s.erase(key);
    return s;
  };
  const auto changed = [&](const std::string& key, const std::function<void(Instance::Property&)>& change) {
    Instance::State s = good;
    change(s[key]);
    return s;
  };
  const struct {
    const char* label;
    Instance::State state;
  } cases[] = {
      {"another version's component state", changed(stateKey, [](auto& p) { p.value[6] ^= 0x40; })},
      {"no component state", without(stateKey)},
      {"no port values", without(portsKey)},
      {"component state of another type", changed(stateKey, [](auto& p) { p.type = LV2_ATOM__String; })},
      {"truncated component state", changed(stateKey, [](auto& p) { p.value.resize(p.value.size() / 2); })},
      {"garbage component state", changed(stateKey, [](auto& p) { std::fill(p.value.begin(), p.value.end(), 0xA5); })},
      {"one port value short", changed(portsKey, [](auto& p) { p.value.resize(p.value.size() - 4); })},
      {"port values of another type", changed(portsKey, [](auto& p) { p.value[4] ^= 0x7F; })},
      // The core lets its parameters through and reports the failure.
      {"custom data and no loader for it", changed(stateKey,
                                                   [](auto& p) {
                                                     // A marker, a 64-bit length and the data.
                                                     const uint8_t custom[] = {1, 0, 0, 0, 5, 0, 0, 0, 0,
                                                                               0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
                                                     p.value.resize(p.value.size() - 4);
                                                     p.value.insert(p.value.end(), std::begin(custom), std::end(custom));
                                                   })},
  };
  const itest::Stereo in = itest::Noise(kBlock, 29);
  const std::vector<CC> moved = {{0, 70, 33}, {0, 71, 127}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Features logged{.log = true};
    auto victim = start(logged);
    auto untouched = start(logged);
    ASSERT_TRUE(victim && untouched);
    render(*victim, in, kBlock, moved);
    render(*untouched, in, kBlock, moved);
    logged.logLines.clear();
    EXPECT_NE(victim->Restore(c.state), LV2_STATE_SUCCESS);
    ASSERT_EQ(logged.logLines.size(), 1u);
    EXPECT_EQ(logged.logLines[0].rfind("Velmor: state not restored: ", 0), 0u) << logged.logLines[0];
    EXPECT_EQ(logged.logLines[0].back(), '\n');
    EXPECT_TRUE(itest::SameBits(render(*victim, in, kBlock), render(*untouched, in, kBlock)));
  }
  Features quiet;  // no log feature: refused all the same
  auto victim = start(quiet);
  ASSERT_TRUE(victim);
  EXPECT_NE(victim->Restore(without(portsKey)), LV2_STATE_SUCCESS);
}

// A preset of port values only (hosts restore such states through the state
// interface too, as jalv does with the plug-in's defaults at start) carries
// nothing of Velmor's: accepted, nothing changes, nothing is logged.
TEST_F(LV2Test, AStateWithoutVelmorsPropertiesIsNothingToRestore) {
  Features logged{.log = true};
  auto lv2 = start(logged);
  auto untouched = start(logged);
  ASSERT_TRUE(lv2 && untouched);
  const itest::Stereo in = itest::Noise(kBlock, 41);
  render(*lv2, in, kBlock, {{{0, 70, 12}}});
  render(*untouched, in, kBlock, {{{0, 70, 12}}});
  Instance::State other;
  other["urn:example:another-plugin#gain"] = {{1, 2, 3, 4}, LV2_ATOM__Chunk, 0};
  EXPECT_EQ(lv2->Restore({}), LV2_STATE_SUCCESS);
  EXPECT_EQ(lv2->Restore(other), LV2_STATE_SUCCESS);
  EXPECT_TRUE(logged.logLines.empty()) << logged.logLines[0];
  EXPECT_TRUE(itest::SameBits(render(*lv2, in, kBlock), render(*untouched, in, kBlock)));
}

}  // namespace
