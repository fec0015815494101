#include "plugins/filter/velmor/editor_controls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmor {

namespace {

constexpr double kDialCentreY = 50;
constexpr double kArcDegrees = 270;
// 400 panel pixels of vertical travel cover the whole dial.
constexpr double kDragTravel = 400;
constexpr double kFineFactor = 0.1;

// Halves go to the even neighbour, whatever the rounding mode.
double roundHalfEven(double x) { return x - std::remainder(x, 1.0); }

// Restores the flag even if a host call throws.
class notifyingScope {
 public:
  explicit notifyingScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~notifyingScope() { flag_ = false; }
  notifyingScope(const notifyingScope&) = delete;
  notifyingScope& operator=(const notifyingScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

int dialAt(panelPoint p) {
  for (int id = 0; id < kColumns; ++id) {
    const panelRect dial{{kDialLeft[id], kDialTop}, {kDialLeft[id] + kDialSize, kDialTop + kDialSize}};
    if (dial.Contains(p)) return id;
  }
  return -1;
}

int textAt(panelPoint p) {
  if (const int id = dialAt(p); id >= 0) return id;
  for (int id = 0; id < kColumns; ++id) {
    if (kValueBounds[id].Contains(p)) return id;
  }
  return -1;
}

dialSpan dialRange(int id) {
  switch (id) {
    case kFrequencyColumn:
      // The curve's exponent is 2 to the power of -1.4 in single precision.
      return {20, 20000, std::exp2(static_cast<double>(-1.4f))};
    case kOrderColumn:
      return {0, 4, 1};
    default:
      return {static_cast<double>(0.1f), 10, std::exp2(-1.5)};
  }
}

double dialPosition(int id, double plain) {
  const dialSpan r = dialRange(id);
  const double t = std::clamp((plain - r.lo) / (r.hi - r.lo), 0.0, 1.0);
  return std::pow(t, r.exponent);
}

double plainAtPosition(int id, double position) {
  const dialSpan r = dialRange(id);
  const double p = std::clamp(position, 0.0, 1.0);
  return std::pow(p, 1 / r.exponent) * (r.hi - r.lo) + r.lo;
}

std::optional<double> circularPlain(int id, double x, double y) {
  const double centreX = kDialLeft[std::clamp(id, 0, kColumns - 1)] + kDialSize / 2.0;
  // 0 straight up, clockwise positive; then 0 at the arc's lower-left start.
  const double up = std::atan2(x - centreX, kDialCentreY - y) * 180 / std::numbers::pi;
  const double angle = std::fmod(up - 225 + 720, 360);
  if (angle > kArcDegrees) return std::nullopt;  // the gap at the bottom
  return plainAtPosition(id, angle / kArcDegrees);
}

velmorControls::velmorControls(parameterEdits& edits,
                               std::array<korvax::param::Parameter*, kColumns> controls)
    : edits_(edits), controls_(controls) {}

std::array<double, kColumns> velmorControls::currentValues() const {
  const double order = static_cast<float>(controls_[kOrderColumn]->GetNormalized());
  return {
      controls_[kFrequencyColumn]->Denormalize(controls_[kFrequencyColumn]->GetNormalized()),
      order * 4,
      controls_[kBandwidthColumn]->Denormalize(controls_[kBandwidthColumn]->GetNormalized()),
  };
}

template <class Call>
korvax::Status velmorControls::notify(Call call) {
  notifyingScope scope(notifying_);
  return call();
}

bool velmorControls::startDial(int id, double y) {
  if (dragID_ >= 0 || notifying_) return false;
  lastY_ = y;
  position_ = dialPosition(id, currentValues()[id]);
  return beginEdit(id);
}

void velmorControls::moveDial(double x, double y, bool right, bool fine) {
  if (dragID_ < 0 || notifying_) return;
  const int id = dragID_;
  if (right) {
    if (const std::optional<double> plain = circularPlain(id, x, y)) perform(id, *plain);
    return;
  }
  double amount = (lastY_ - y) / kDragTravel;
  lastY_ = y;
  if (fine) amount *= kFineFactor;
  position_ = std::clamp(position_ + amount, 0.0, 1.0);
  const uint64_t generation = generation_;
  // Order moves in whole sections: after each step the dial snaps to the
  // count, so the next step needs a fresh half-step of travel.
  if (perform(id, plainAtPosition(id, position_)) && id == kOrderColumn &&
      generation == generation_) {
    position_ = dialPosition(kOrderColumn, currentValues()[kOrderColumn]);
  }
}

bool velmorControls::beginEdit(int id) {
  if (!attached_ || notifying_ || dragID_ >= 0) return false;
  const uint64_t generation = generation_;
  if (notify([&] { return edits_.BeginEdit(static_cast<uint32_t>(id)); })) return false;
  if (attached_ && generation == generation_) {
    dragID_ = id;
    return true;
  }
  // The host detached us or ended the gesture from inside its beginEdit: it
  // must still see the begin matched.
  notifyEnd(id);
  return false;
}

bool velmorControls::perform(int id, double plain) {
  if (notifying_ || id != dragID_) return false;
  if (id == kOrderColumn) plain = roundHalfEven(plain);
  const korvax::param::Parameter& parameter = *controls_[id];
  const double normalized = parameter.Normalize(plain);
  if (normalized == parameter.GetNormalized()) return false;
  // A refused value does not end the gesture; its end still follows.
  (void)notify([&] { return edits_.PerformEdit(parameter.ID, normalized); });
  if (pendingEnd_ >= 0) {
    const int pending = pendingEnd_;
    pendingEnd_ = -1;
    notifyEnd(pending);
  }
  return true;
}

void velmorControls::endEdit() {
  ++generation_;
  if (dragID_ < 0) return;
  const int id = dragID_;
  dragID_ = -1;
  if (notifying_) {
    pendingEnd_ = id;  // sent by perform once the running notification returns
  } else {
    notifyEnd(id);
  }
}

void velmorControls::change(int id, double plain) {
  const uint64_t generation = generation_;
  endEdit();
  if (generation_ == generation + 1 && beginEdit(id)) {
    perform(id, plain);
    endEdit();
  }
}

void velmorControls::detachControls() {
  attached_ = false;
  endEdit();
}

void velmorControls::notifyEnd(int id) {
  (void)notify([&] { return edits_.EndEdit(static_cast<uint32_t>(id)); });
}

}  // namespace velmor
