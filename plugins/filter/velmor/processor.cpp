#include "plugins/filter/velmor/processor.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dsp/filter/design/design.h"
#include "korvax/base/format.h"
#include "plugins/filter/velmor/editor_draw.h"
#include "plugins/filter/velmor/editor_x11_linux.h"
#include "plugins/filter/velmor/tail.h"

namespace velmor {

namespace {

using korvax::param::Builder;
using korvax::param::Parameter;
using korvax::process::Channel;

constexpr float kLn1000 = 6.907755374908447f;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfLn2 = 0.34657359027997264;
constexpr double kLn2 = 0.6931471805599453;
// Bandwidth's limits: 0.01 rounded to single precision, and 10.
constexpr double kMinBandwidth = 0.009999999776482582;
constexpr double kMaxBandwidth = 10;
// Keeps the design frequency below Nyquist at low sample rates.
constexpr double kNyquistLimit = 0.4999;
// The longest ring-out reported: beyond it hosts may cut the tail.
constexpr double kMaxTailSeconds = 10;
// Controllers 70, 71 and 72 steer the hidden parameters from kCC70ID on, in order.
constexpr int16_t kFirstController = 70;
constexpr int16_t kLastController = 72;

std::string formatOrder(double plain) {
  // Displayed as the filter order: two per section.
  const long long order = static_cast<long long>(plain) * 2;
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, order).ptr;
  return std::string(buf, end);
}

korvax::Result<double> parseOrder(const std::string& text) {
  const korvax::Result<double> order = korvax::ParseFloat(text);
  if (!order) {
    return order;
  }
  return *order * 0.5;
}

std::vector<std::unique_ptr<Parameter>> buildControls() {
  std::vector<std::unique_ptr<Parameter>> controls;
  controls.push_back(Builder::New(kFrequencyID, "Frequency")
                         .Unit("Hz")
                         .Range(20, 20000)
                         .Default(200)
                         .Logarithmic(1000)
                         .Formatter([](double plain) { return korvax::FormatG(plain, 5); }, nullptr)
                         .MustBuild());
  controls.push_back(Builder::New(kOrderID, "Order")
                         .Range(0, kMaxStages)
                         .Default(2)
                         .Steps(kMaxStages)
                         .Formatter(formatOrder, parseOrder)
                         .MustBuild());
  controls.push_back(Builder::New(kBandwidthID, "Bandwidth")
                         .Unit("Oct")
                         .Range(kMinBandwidth, kMaxBandwidth)
                         .Default(static_cast<double>(1.4f))
                         .Formatter([](double plain) { return korvax::FormatG(plain, 2); }, nullptr)
                         .MustBuild());
  return controls;
}

// New's 0..1 range and default 0 are what a controller value needs.
std::unique_ptr<Parameter> buildMidiControl(uint32_t id, const char* name) {
  return Builder::New(id, name).Hidden().MustBuild();
}

void throwIfFailed(const korvax::Status& err) {
  if (err) {
    throw std::runtime_error(err->Text());
  }
}

// Halves round to even here (as nearbyint does in the default rounding
// mode), while the display rounds them away from zero: at 0.125 and 0.625
// the sound has one section less than the display shows. Stored projects
// rely on that sound. Compared step by step rather than with a call, for a
// stored value (0 to 1): every group of changes asks.
constexpr int stagesFor(double orderNormalized) {
  const float steps = kMaxStages * static_cast<float>(orderNormalized);
  return (steps > 0.5f) + (steps >= 1.5f) + (steps > 2.5f) + (steps >= 3.5f);
}

// The least normalised Order with more than k sections, for k = 0 to 3,
// found from stagesFor itself by bisection over the bit patterns (which
// order non-negative doubles as their values).
constexpr std::array<double, kMaxStages> sectionThresholds() {
  std::array<double, kMaxStages> thresholds{};
  for (int k = 0; k < kMaxStages; ++k) {
    uint64_t below = 0, at = std::bit_cast<uint64_t>(1.0);
    while (at - below > 1) {
      const uint64_t middle = below + (at - below) / 2;
      (stagesFor(std::bit_cast<double>(middle)) > k ? at : below) = middle;
    }
    thresholds[static_cast<size_t>(k)] = std::bit_cast<double>(at);
  }
  return thresholds;
}
constexpr std::array<double, kMaxStages> kSectionThresholds = sectionThresholds();

bool overlap(const float* a, const float* b, size_t frames) {
  const auto x = reinterpret_cast<uintptr_t>(a);
  const auto y = reinterpret_cast<uintptr_t>(b);
  const uintptr_t bytes = frames * sizeof(float);
  return x < y + bytes && y < x + bytes;
}

// An output that starts inside its own input, past its start, would make
// the pipelined loop read samples the plain order had already overwritten.
bool overlapsAtOffset(const float* in, const float* out, size_t frames) {
  return in != out && overlap(in, out, frames);
}

// Frames [from, to) of a channel, as far as it reaches.
Channel slice(Channel c, size_t from, size_t to) {
  const size_t first = std::min(from, c.size());
  return c.subspan(first, std::min(to, c.size()) - first);
}

// Both channels' buffers over frames [from, to) of the context.
struct PairBuffers {
  const float* inL;
  const float* inR;
  float* outL;
  float* outR;
  size_t frames;
};

// Whether both channels can run in one loop: their buffers are independent.
bool pairBuffers(const korvax::process::Context& ctx, size_t from, size_t to, PairBuffers& pair) {
  if (ctx.Output.size() < 2 || ctx.Input.size() < 2) {
    return false;
  }
  const size_t n = to - from;
  const Channel inL = slice(ctx.Input[0], from, to), inR = slice(ctx.Input[1], from, to);
  const Channel outL = slice(ctx.Output[0], from, to), outR = slice(ctx.Output[1], from, to);
  const size_t frames = std::min(n, outL.size());
  // A buffer shared across the channels makes the channel order audible
  // (the right channel may read what the left one wrote): that case keeps
  // the channel-by-channel loop.
  if (std::min(n, outR.size()) != frames || inL.size() < frames || inR.size() < frames ||
      overlap(outL.data(), inR.data(), frames) || overlap(outR.data(), inL.data(), frames) ||
      overlap(outL.data(), outR.data(), frames) ||
      overlapsAtOffset(inL.data(), outL.data(), frames) ||
      overlapsAtOffset(inR.data(), outR.data(), frames)) {
    return false;
  }
  pair = {inL.data(), inR.data(), outL.data(), outR.data(), frames};
  return true;
}

// Both channels in one loop when their buffers are independent; false
// leaves them to the channel-by-channel loop. refresh gives all eight
// sections the same coefficients, as the pair loop needs.
bool filterPair(const cascade::Kernels& kernels,
                std::array<std::array<dsp::biquad::Section, kMaxStages>, 2>& channels, int stages,
                const korvax::process::Context& ctx, size_t from, size_t to) {
  PairBuffers b;
  if (stages == 0 || !pairBuffers(ctx, from, to, b)) {
    return false;
  }
  kernels.pair(channels[0].data(), channels[1].data(), stages, b.inL, b.inR, b.outL, b.outR, b.frames);
  return true;
}

// (float)(0.001f · expm1(y)), to the bit: the release curve's costly step.
float thousandthOfExpm1(double y) {
  constexpr double kThousandth = static_cast<double>(0.001f);
  // exp is about twice as fast as expm1. From y = ln 2 on, exp(y) − 1 is at
  // least exp(y) / 2, so this product and expm1's both lie within a few
  // double ulps of the exact one (each function is within 1 ulp, plus the
  // roundings): where no float's rounding boundary lies within kMargin ulps
  // of it, both round to the same float, on any libm. Elsewhere expm1 decides.
  constexpr uint64_t kMargin = 16;
  if (y >= kLn2) {
    const uint64_t bits = std::bit_cast<uint64_t>(kThousandth * (std::exp(y) - 1));
    const float low = static_cast<float>(std::bit_cast<double>(bits - kMargin));
    const float high = static_cast<float>(std::bit_cast<double>(bits + kMargin));
    if (low == high) {
      return low;
    }
  }
  return static_cast<float>(kThousandth * std::expm1(y));
}

}  // namespace

float midiValue(double normalized) {
  const double steps = std::round(normalized * 127);
  return static_cast<float>(steps / 127);
}

float midiFrequency(double normalized) {
  const float t = midiValue(normalized);
  const float f = static_cast<float>(20 * std::exp(static_cast<double>(kLn1000 * t)));
  return std::min(f, 20000.0f);
}

float releaseFrequency(double normalized) {
  const float s = static_cast<float>(normalized);
  const float u = thousandthOfExpm1(std::log1p(1000.0) * s);
  return static_cast<float>(20 + 19980.0 * u);
}

processor::processor(cascade::Isa isa)
    : kernels(&cascade::KernelsFor(isa)),
      buses(korvax::bus::NewBuilder()
                .WithAudioInput("Stereo Input", 2)
                .WithAudioOutput("Stereo Output", 2)
                .WithEventInput("MIDI In")
                .MustBuild()) {
  std::vector<std::unique_ptr<Parameter>> visible = buildControls();
  for (size_t i = 0; i < controls.size(); ++i) {
    controls[i] = visible[i].get();
  }
  throwIfFailed(parameters.Add(std::move(visible)));

  const std::pair<uint32_t, const char*> hidden[] = {
      {kCC70ID, "MIDI CC 70"}, {kCC71ID, "MIDI CC 71"}, {kCC72ID, "MIDI CC 72"}};
  for (size_t i = 0; i < midiControls.size(); ++i) {
    std::unique_ptr<Parameter> p = buildMidiControl(hidden[i].first, hidden[i].second);
    midiControls[i] = p.get();
    throwIfFailed(parameters.Add(std::move(p)));
  }
}

std::shared_ptr<korvax::bus::Configuration> processor::GetBuses() { return buses; }

int32_t processor::GetLatencySamples() { return 0; }

korvax::param::Registry* processor::GetParameters() { return &parameters; }

int32_t processor::GetTailSamples() {
  // From the parameters rather than the audio thread's last design, so a
  // host that asks after a change, before the next block, hears the new
  // length; the few ulps the controller path can differ by do not matter to
  // a bound.
  const int sections = stagesFor(controls[1]->GetNormalized());
  if (!(rate > 0) || sections == 0) return 0;
  const double fc = std::min(controls[0]->Denormalize(controls[0]->GetNormalized()), kNyquistLimit * rate);
  const double bw = controls[2]->Denormalize(controls[2]->GetNormalized());
  const dsp::design::AngularFrequency w = dsp::design::normalizedW0(fc, rate);
  if (!w.OK) return 0;
  const double x = kHalfLn2 * std::sqrt((std::cos(w.W0) + 1) * 0.5) * bw * w.W0 / std::sin(w.W0);
  const dsp::biquad::Coefficients c = dsp::design::Allpass(fc, 1 / (2 * std::sinh(x)), rate);
  const auto cap = static_cast<int64_t>(std::ceil(kMaxTailSeconds * rate));
  return static_cast<int32_t>(std::min<int64_t>(tailBound(c, sections, cap), std::numeric_limits<int32_t>::max()));
}

korvax::Status processor::Initialize(double sampleRate, int32_t /*maxBlockSize*/) {
  // The rate is kept in single precision: a rate beyond its range is as
  // unusable as an infinite one.
  if (!(sampleRate > 0) || !(sampleRate <= std::numeric_limits<float>::max())) {
    return korvax::Error::Message("Velmor: invalid sample rate " + korvax::FormatG(sampleRate));
  }
  rate = static_cast<float>(sampleRate);
  plan.count = 0;
  followed.pending = false;
  refresh(true);
  return std::nullopt;
}

korvax::Status processor::SetActive(bool active) {
  if (active) {
    for (Sections& sections : channels) {
      for (dsp::biquad::Section& s : sections) {
        s.Reset();
      }
    }
  }
  return std::nullopt;
}

void processor::AutomationParameterChanged(uint32_t id, double normalized) {
  reactToChange(id, normalized);
}

bool processor::ReactsTo(uint32_t id) { return steer(id, 0).target != nullptr; }

void processor::ControllerParameterChanged(uint32_t id, double normalized) {
  reactToChange(id, normalized);
}

bool processor::ChangesSound(std::span<const korvax::process::ParameterChange> group) {
  // The usual group: one value of a visible parameter, checked against its
  // stored value alone (as the parameter would store it).
  if (group.size() == 1 && group[0].ParamID <= kBandwidthID && std::isfinite(group[0].Value)) {
    const double value = std::clamp(group[0].Value, 0.0, 1.0);
    static_assert(kFrequencyID == 0 && kOrderID == 1 && kBandwidthID == 2, "controls is indexed by ID");
    const double stored = controls[group[0].ParamID]->GetNormalized();
    return group[0].ParamID == kOrderID ? stagesFor(value) != stagesFor(stored) : value != stored;
  }
  // What refresh would read after the group, against what it reads now.
  const refreshInputs before = current();
  refreshInputs after = before;
  for (const korvax::process::ParameterChange& change : group) {
    if (!follow(change, after)) {
      return true;
    }
  }
  // Order alone can move without a change of sound: between values that
  // keep the number of sections. A value a host sends again changes nothing.
  return after.frequency != before.frequency || after.cc70 != before.cc70 ||
         after.bandwidth != before.bandwidth || stagesFor(after.order) != stagesFor(before.order);
}

bool processor::PlanChanges(std::span<const korvax::process::ParameterChange> changes) {
  plan.count = 0;
  plan.next = 0;
  followed.count = 0;
  followed.pending = false;
  // Before the first Initialize there is no rate to design at; changes of
  // Order alone need no design, and their cuts are few and cheap.
  if (!(rate > 0) || std::all_of(changes.begin(), changes.end(), [](const korvax::process::ParameterChange& c) {
        return c.ParamID == kOrderID;
      })) {
    return false;
  }
  // The block's groups applied in turn to a copy of refresh's inputs, as the
  // framework will apply them. Each group's result is what a chunk from its
  // offset would find; the chunks' audio is then one call's, provided every
  // change is one follow knows and the points fit.
  refreshInputs shadow = current();
  followed.start = shadow;
  refreshInputs heard = shadow;
  bool followable = true;
  refreshInputs tuned = inputs;
  for (size_t i = 0; i < changes.size();) {
    const int32_t offset = changes[i].SampleOffset;
    for (; i < changes.size() && changes[i].SampleOffset == offset; ++i) {
      followable &= follow(changes[i], shadow);
    }
    if (shadow.frequency != heard.frequency || shadow.cc70 != heard.cc70 || shadow.bandwidth != heard.bandwidth ||
        (shadow.order != heard.order && stagesFor(shadow.order) != stagesFor(heard.order))) {
      followable &= followed.count < followedChanges::kCapacity;
      if (followable) followed.points[followed.count++] = {offset, shadow};
      heard = shadow;
    }
    if (plan.count == designPlan::kCapacity ||
        (shadow.frequency == tuned.frequency && shadow.cc70 == tuned.cc70 && shadow.bandwidth == tuned.bandwidth)) {
      continue;
    }
    tuned = shadow;
    plan.entries[plan.count++].key = shadow;
  }
  // Each step for every design before the next, so that the calls of one
  // step, independent, run side by side: the release curve first, dropping
  // the inputs that tune to the design before them.
  frequencyMemo m = memo;
  tuning last{frequency, bandwidth};
  size_t kept = 0;
  for (size_t k = 0; k < plan.count; ++k) {
    const tuning t = tune(plan.entries[k].key, m);
    if (t.frequency == last.frequency && t.bandwidth == last.bandwidth) {
      continue;
    }
    last = t;
    if (kept != k) plan.entries[kept].key = plan.entries[k].key;
    plan.entries[kept++].tuned = t;
  }
  plan.count = kept;
  angleMemo a = angle;
  for (size_t k = 0; k < plan.count; ++k) {
    aim(plan.entries[k].tuned, a);
    plan.entries[k].angle = a;
  }
  std::array<double, designPlan::kCapacity> qualities;
  for (size_t k = 0; k < plan.count; ++k) {
    qualities[k] = qualityFor(plan.entries[k].angle, plan.entries[k].tuned.bandwidth);
  }
  for (size_t k = 0; k < plan.count; ++k) {
    plan.entries[k].coefficients = coefficientsFor(plan.entries[k].angle, qualities[k]);
  }
  designs += plan.count;
  followed.pending = followable;
  return followable;
}

const processor::plannedDesign* processor::designPlan::find(const refreshInputs& in) {
  const auto same = [&in](const plannedDesign& d) {
    return std::bit_cast<uint64_t>(d.key.frequency) == std::bit_cast<uint64_t>(in.frequency) &&
           std::bit_cast<uint64_t>(d.key.cc70) == std::bit_cast<uint64_t>(in.cc70) &&
           std::bit_cast<uint64_t>(d.key.bandwidth) == std::bit_cast<uint64_t>(in.bandwidth);
  };
  // The chunks ask in the order the walk planned them: the next entry first.
  if (next < count && same(entries[next])) {
    return &entries[next++];
  }
  for (size_t i = 0; i < count; ++i) {
    if (same(entries[i])) {
      next = i + 1;
      return &entries[i];
    }
  }
  return nullptr;
}

bool processor::follow(const korvax::process::ParameterChange& change, refreshInputs& in) const {
  // A non-finite value is not stored, and runs no reaction.
  if (!std::isfinite(change.Value)) {
    return true;
  }
  // As the parameter stores it.
  const double value = std::clamp(change.Value, 0.0, 1.0);
  switch (change.ParamID) {
    case kFrequencyID:
      in.frequency = value;
      return true;
    case kOrderID:
      in.order = value;
      return true;
    case kBandwidthID:
      in.bandwidth = value;
      return true;
    case kCC70ID:
    case kCC71ID:
    case kCC72ID:
      steerInputs(change.ParamID, value, in);
      return true;
    default:
      return false;
  }
}

korvax::plugin::ChangeAudibilityProcessor::QuietRange processor::QuietValues(uint32_t id) {
  switch (id) {
    case kFrequencyID:
    case kBandwidthID: {
      // Only the value stored: every other one reaches the design.
      const double stored = controls[id]->GetNormalized();
      return {stored, stored};
    }
    case kOrderID: {
      // The values that keep the number of sections.
      const auto s = static_cast<size_t>(stagesFor(controls[kOrderID]->GetNormalized()));
      const double low = s == 0 ? 0.0 : kSectionThresholds[s - 1];
      const double high =
          s == kMaxStages ? 1.0 : std::bit_cast<double>(std::bit_cast<uint64_t>(kSectionThresholds[s]) - 1);
      return {low, high};
    }
    default:
      // Controller values steer others: ChangesSound follows their reaction.
      return {};
  }
}

void processor::steerInputs(uint32_t id, double normalized, refreshInputs& inputs) const {
  const double steered = steer(id, normalized).normalized;
  switch (id) {
    case kCC70ID:
      inputs.cc70 = normalized;
      inputs.frequency = steered;
      break;
    case kCC71ID:
      inputs.order = steered;
      break;
    default:
      inputs.bandwidth = steered;
      break;
  }
}

korvax::plugin::MIDIAssignment processor::MIDIControllerAssignment(int32_t busIndex,
                                                                   int16_t channel,
                                                                   int16_t controller) {
  if (busIndex != 0 || channel < 0 || channel > 15 || controller < kFirstController ||
      controller > kLastController) {
    return {};
  }
  return {kCC70ID + static_cast<uint32_t>(controller - kFirstController), true};
}

std::unique_ptr<korvax::plugin::EditorView> processor::CreateEditor(korvax::plugin::EditorContext context) {
  // A damaged dial strip or atlas has been logged; the plug-in then works
  // without an editor rather than with a broken one.
  if (!velmorArtAvailable()) return nullptr;
  return newVelmorX11(std::move(context), controls);
}

processor::DesignState processor::Design() const {
  return {frequency, bandwidth, stages, design, designs};
}

processor::Steering processor::steer(uint32_t id, double normalized) const {
  // Each value as the parameter stores it.
  const auto to = [](korvax::param::Parameter* target, double value) {
    return Steering{target, std::clamp(value, 0.0, 1.0)};
  };
  switch (id) {
    case kCC70ID:
      return to(controls[0], controls[0]->Normalize(midiFrequency(normalized)));
    case kCC71ID:
      return to(controls[1], midiValue(normalized));
    case kCC72ID: {
      // 0.1 to 10 octaves on an exponential scale.
      const double octaves = 0.1 * std::pow(10.0, 2.0 * midiValue(normalized));
      return to(controls[2], controls[2]->Normalize(static_cast<float>(octaves)));
    }
    default:
      // The visible parameters steer nothing; refresh reads them.
      return {};
  }
}

void processor::reactToChange(uint32_t id, double normalized) {
  const Steering s = steer(id, normalized);
  if (s.target != nullptr) {
    s.target->SetNormalized(s.normalized);
  }
}

processor::refreshInputs processor::current() const {
  return {controls[0]->GetNormalized(), midiControls[0]->GetNormalized(),
          controls[1]->GetNormalized(), controls[2]->GetNormalized()};
}

processor::tuning processor::tune(const refreshInputs& in, frequencyMemo& m) const {
  if (in.cc70 != m.cc70) {
    m.cc70 = in.cc70;
    m.cc70Frequency = midiFrequency(in.cc70);
    m.cc70Normalized = controls[0]->Normalize(m.cc70Frequency);
  }
  if (in.frequency != m.normalized) {
    m.normalized = in.frequency;
    m.released = releaseFrequency(in.frequency);
  }
  // When the last frequency change came from controller 70, use its frequency
  // as computed rather than re-deriving it from the normalised value.
  const double f = m.cc70Normalized == in.frequency ? m.cc70Frequency : m.released;
  const float bn = static_cast<float>(in.bandwidth);
  const double bw =
      static_cast<float>(kMinBandwidth + (kMaxBandwidth - kMinBandwidth) * static_cast<double>(bn));
  return {f, bw};
}

void processor::aim(const tuning& t, angleMemo& a) const {
  const double fc = std::min(t.frequency, kNyquistLimit * rate);
  if (fc == a.fc && rate == a.rate) {
    return;
  }
  // A bandwidth change keeps the angle: its sine and cosine are reused.
  // The angle is fc · 2π / rate, which is 2π · fc / rate to the bit; where
  // it is unusable the design is the identity and its terms go unread.
  const dsp::design::AngularFrequency w = dsp::design::normalizedW0(fc, rate);
  const double cosW0 = std::cos(w.W0);
  const double sinW0 = std::sin(w.W0);
  a = {fc, rate, w.W0, cosW0, sinW0, kHalfLn2 * std::sqrt((cosW0 + 1) * 0.5), w.OK};
}

double processor::qualityFor(const angleMemo& a, double bandwidth) {
  // x = ln 2 / 2 · √((cos w0 + 1) / 2) · bw · w0 / sin w0, left to right.
  const double x = a.scale * bandwidth * a.w0 / a.sinW0;
  return 1 / (2 * std::sinh(x));
}

dsp::biquad::Coefficients processor::coefficientsFor(const angleMemo& a, double q) {
  // Allpass(fc, q, rate), computed here so that Q and the design share one cos and sin of w0.
  return a.valid ? dsp::design::AllpassAt(a.cosW0, a.sinW0, q) : dsp::biquad::kIdentity;
}

dsp::biquad::Coefficients processor::designFor(const tuning& t, angleMemo& a) const {
  aim(t, a);
  return coefficientsFor(a, qualityFor(a, t.bandwidth));
}

void processor::refresh(bool force) { refreshFrom(current(), force); }

void processor::refreshFrom(const refreshInputs& now, bool force) {
  // Every chunk asks; many find the values of the last one, and all that
  // follows from them already in place.
  if (!force && now.frequency == inputs.frequency && now.cc70 == inputs.cc70 && now.order == inputs.order &&
      now.bandwidth == inputs.bandwidth) {
    return;
  }
  stages = stagesFor(now.order);
  // Order alone moved: the tuning, and so the design, are those of the
  // inputs already in place.
  if (!force && now.frequency == inputs.frequency && now.cc70 == inputs.cc70 && now.bandwidth == inputs.bandwidth) {
    inputs.order = now.order;
    return;
  }
  inputs = now;
  // A new rate (force) makes every planned design stale.
  const plannedDesign* planned = force ? nullptr : plan.find(now);
  const tuning t = planned != nullptr ? planned->tuned : tune(now, memo);
  if (!force && t.frequency == frequency && t.bandwidth == bandwidth) {
    return;
  }
  frequency = t.frequency;
  bandwidth = t.bandwidth;
  if (planned != nullptr) {
    design = planned->coefficients;
  } else {
    design = designFor(t, angle);
    ++designs;
  }
  sectionsCarryDesign = false;
}

void processor::installDesign() {
  if (sectionsCarryDesign) return;
  for (Sections& sections : channels) {
    for (dsp::biquad::Section& s : sections) {
      s.Coeffs = design;
    }
  }
  sectionsCarryDesign = true;
}

void processor::ProcessAudio(korvax::process::Context& ctx) {
  const size_t n = static_cast<size_t>(std::max(ctx.NumSamples(), 0));
  if (!followed.pending) {
    refresh(false);
    render(ctx, 0, n);
    return;
  }
  // The whole block, with its changes already applied: each stretch between
  // the planned points through what a chunk cut there would refresh to.
  // Stretches with the same number of sections run as one, switching the
  // coefficients where a stretch starts, when both channels can share the
  // loop over the whole block.
  followed.pending = false;
  PairBuffers block;
  const bool paired = pairBuffers(ctx, 0, n, block) && block.frames == n;
  std::array<cascade::CoefficientsFrom, followedChanges::kCapacity + 1>& sets = runSets;
  size_t count = 0, runFrom = 0;
  int runStages = 0;
  const auto flush = [&](size_t to) {
    if (count == 0) return;
    kernels->switching(channels[0].data(), channels[1].data(), runStages, sets.data(), count, block.inL + runFrom,
                       block.inR + runFrom, block.outL + runFrom, block.outR + runFrom, to - runFrom);
    for (size_t c = channels.size(); c < ctx.Output.size(); ++c) {
      const Channel out = slice(ctx.Output[c], runFrom, to);
      std::fill_n(out.data(), out.size(), 0.0f);
    }
    count = 0;
  };
  const auto stretch = [&](const refreshInputs& key, size_t from, size_t to) {
    refreshFrom(key, false);
    if (count > 0 && stages != runStages) flush(from);
    if (!paired || stages == 0) {
      render(ctx, from, to);
      return;
    }
    if (count == 0) runFrom = from, runStages = stages;
    sets[count++] = {from - runFrom, design};
  };
  const refreshInputs* next = &followed.start;
  size_t from = 0;
  for (size_t k = 0; k < followed.count; ++k) {
    const changePoint& p = followed.points[k];
    if (p.offset > 0 && static_cast<size_t>(p.offset) >= n) break;
    if (p.offset > 0) {
      stretch(*next, from, static_cast<size_t>(p.offset));
      from = static_cast<size_t>(p.offset);
    }
    next = &p.inputs;
  }
  stretch(*next, from, n);
  flush(n);
  installDesign();
}

void processor::render(const korvax::process::Context& ctx, size_t from, size_t to) {
  installDesign();
  const size_t n = to - from;
  const size_t first = filterPair(*kernels, channels, stages, ctx, from, to) ? 2 : 0;
  for (size_t c = first; c < ctx.Output.size(); ++c) {
    const Channel out = slice(ctx.Output[c], from, to);
    const size_t frames = std::min(n, out.size());
    if (c >= channels.size()) {
      std::fill_n(out.data(), frames, 0.0f);
      continue;
    }
    // A missing input channel is silence; the filters ring on into it.
    const Channel in = c < ctx.Input.size() ? slice(ctx.Input[c], from, to) : Channel{};
    kernels->channel(channels[c].data(), stages, in.data(), std::min(in.size(), frames), out.data(),
                     frames);
  }
}

}  // namespace velmor
