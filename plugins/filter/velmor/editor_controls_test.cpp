#include "plugins/filter/velmor/editor_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "plugins/filter/velmor/editor_click.h"
#include "plugins/filter/velmor/editor_test_edits.h"
#include "plugins/filter/velmor/processor.h"

namespace velmor {
namespace {

using testing::balanced;
using testing::editCall;
using testing::recordingEdits;

std::array<korvax::param::Parameter*, kColumns> columns(processor& p) {
  korvax::param::Registry& r = *p.GetParameters();
  return {r.Get(kFrequencyID), r.Get(kOrderID), r.Get(kBandwidthID)};
}

struct ControlsTest : ::testing::Test {
  processor p;
  recordingEdits edits{*p.GetParameters()};
  velmorControls controls{edits, columns(p)};

  ControlsTest() { controls.attachControls(); }
  korvax::param::Parameter& param(int id) { return *columns(p)[id]; }
};

TEST(DialGeometry, HitTests) {
  struct Case {
    panelPoint point;
    int dial, text;
  } cases[] = {
      {{51, 40}, 0, 0},   {{52, 40}, -1, -1}, {{16, 32}, 0, 0},   {{15, 32}, -1, -1},
      {{34, 31}, -1, -1}, {{34, 67}, 0, 0},   {{34, 68}, -1, 0},  {{100, 70}, -1, 1},
      {{70, 70}, -1, -1}, {{111, 85}, -1, 1}, {{112, 85}, -1, -1}, {{171, 67}, 2, 2},
      {{185, 85}, -1, 2}, {{186, 85}, -1, -1}, {{0, 66}, -1, 0},  {{65, 86}, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dialAt(c.point), c.dial) << c.point.X << "," << c.point.Y;
    EXPECT_EQ(textAt(c.point), c.text) << c.point.X << "," << c.point.Y;
  }
}

TEST(DialGeometry, CurvesGiveTheLowEndMoreOfTheDial) {
  EXPECT_NEAR(dialPosition(kFrequencyColumn, 200), 0.17, 0.005);
  EXPECT_NEAR(plainAtPosition(kFrequencyColumn, 0.5), 3230, 10);
  EXPECT_LT(dialPosition(kBandwidthColumn, 1.4), 0.49);
  EXPECT_GT(dialPosition(kBandwidthColumn, 1.4), 0.48);
  EXPECT_NEAR(plainAtPosition(kBandwidthColumn, 0.5), 1.49, 0.005);
  EXPECT_EQ(dialPosition(kOrderColumn, 3), 0.75);
  for (int id = 0; id < kColumns; ++id) {
    const dialSpan r = dialRange(id);
    EXPECT_EQ(dialPosition(id, r.lo - 1), 0);
    EXPECT_EQ(dialPosition(id, r.hi * 2), 1);
    EXPECT_EQ(plainAtPosition(id, -0.5), r.lo);
    EXPECT_EQ(plainAtPosition(id, 1.5), r.hi);
    for (double position : {0.1, 0.37, 0.5, 0.93}) {
      EXPECT_NEAR(dialPosition(id, plainAtPosition(id, position)), position, 1e-12);
    }
  }
  // Columns beyond Order share Bandwidth's dial.
  EXPECT_EQ(dialRange(7).hi, dialRange(kBandwidthColumn).hi);
  EXPECT_EQ(dialRange(kBandwidthColumn).lo, static_cast<double>(0.1f));
}

// The pointer's angle picks the dial position along the dial's own curve, so
// the value under the pointer is the value the dial shows there.
TEST(DialGeometry, CircularPlainFollowsTheDialsCurve) {
  constexpr double kR = 10;
  const double d = kR / std::sqrt(2.0);
  struct Case {
    int id;
    double dx, dy;  // from the dial's centre, y down
    std::optional<double> position;
  } cases[] = {
      {kFrequencyColumn, 0, -kR, 0.5},          // straight up
      {kFrequencyColumn, -kR, 0, 45.0 / 270},   // left
      {kFrequencyColumn, kR, 0, 225.0 / 270},   // right
      {kFrequencyColumn, d, d - 1e-9, 1.0},     // the lower-right end
      {kFrequencyColumn, 0, kR, std::nullopt},  // the gap at the bottom
      {kFrequencyColumn, 1, kR, std::nullopt},
      {kOrderColumn, 0, -kR, 0.5},
      {kOrderColumn, kR, 0, 225.0 / 270},
      {kBandwidthColumn, 0, -kR, 0.5},
      {kBandwidthColumn, -1, kR, std::nullopt},
  };
  for (const Case& c : cases) {
    const double cx = kDialLeft[c.id] + 18;
    const std::optional<double> plain = circularPlain(c.id, cx + c.dx, 50 + c.dy);
    ASSERT_EQ(plain.has_value(), c.position.has_value()) << c.id << " " << c.dx << "," << c.dy;
    if (plain) {
      EXPECT_NEAR(dialPosition(c.id, *plain), *c.position, 1e-9) << c.id << " " << c.dx << "," << c.dy;
    }
  }
  // Just clockwise of the lower-left start is the bottom of the range, not its top.
  const std::optional<double> start = circularPlain(kFrequencyColumn, 34 - d, 50 + d - 0.01);
  ASSERT_TRUE(start);
  EXPECT_LT(*start, 21);
  EXPECT_NEAR(*circularPlain(kFrequencyColumn, 34, 40), 3230, 10);
}

TEST_F(ControlsTest, CurrentValuesReadTheParameters) {
  param(kOrderID).SetNormalized(0.625);
  const std::array<double, kColumns> v = controls.currentValues();
  EXPECT_EQ(v[0], 200);
  EXPECT_EQ(v[1], 2.5);  // the section count, not rounded
  EXPECT_DOUBLE_EQ(v[2], static_cast<double>(1.4f));
}

TEST_F(ControlsTest, VerticalDragCoversTheRangeIn400Pixels) {
  ASSERT_TRUE(controls.startDial(kFrequencyColumn, 500));
  controls.moveDial(34, 300, false, false);
  controls.moveDial(34, 100, false, false);
  EXPECT_EQ(param(kFrequencyID).GetNormalized(), 1);
  const size_t sent = edits.calls.size();
  controls.moveDial(34, 0, false, false);  // already at the top: nothing new to send
  EXPECT_EQ(edits.calls.size(), sent);
  controls.moveDial(34, 40, false, false);
  EXPECT_NEAR(controls.currentValues()[0], plainAtPosition(kFrequencyColumn, 0.9), 1e-6);
  controls.endEdit();
  EXPECT_TRUE(balanced(edits.calls));
  EXPECT_EQ(edits.nested, 0);
}

TEST_F(ControlsTest, FineDragMovesATenth) {
  const double start = dialPosition(kFrequencyColumn, 200);
  ASSERT_TRUE(controls.startDial(kFrequencyColumn, 400));
  controls.moveDial(34, 0, false, true);
  EXPECT_NEAR(dialPosition(kFrequencyColumn, controls.currentValues()[0]), start + 0.1, 1e-9);
  controls.moveDial(34, 800, false, true);
  EXPECT_NEAR(dialPosition(kFrequencyColumn, controls.currentValues()[0]), start - 0.1, 1e-9);
  controls.endEdit();
}

TEST_F(ControlsTest, OrderDragStepsInWholeSectionsAndSnaps) {
  ASSERT_TRUE(controls.startDial(kOrderColumn, 1000));
  std::vector<int> changedAt;
  for (int step = 1; step <= 300; ++step) {
    const size_t before = edits.calls.size();
    controls.moveDial(94, 1000 - step, false, false);
    if (edits.calls.size() != before) changedAt.push_back(step);
  }
  controls.endEdit();
  ASSERT_EQ(changedAt.size(), 2u);  // 2 -> 3 -> 4 sections, then the top
  EXPECT_EQ(edits.calls[1], (editCall{editCall::Perform, kOrderID, 0.75}));
  EXPECT_EQ(edits.calls[2], (editCall{editCall::Perform, kOrderID, 1.0}));
  // After the snap to 3 sections the next one needs a fresh half-step (50
  // pixels), not what was left over from the first.
  EXPECT_NEAR(changedAt[1] - changedAt[0], changedAt[0], 1);
  EXPECT_NEAR(changedAt[0], 50, 1);
  EXPECT_TRUE(balanced(edits.calls));
}

TEST_F(ControlsTest, CircularDragRoundsOrderAndIgnoresTheGap) {
  ASSERT_TRUE(controls.startDial(kOrderColumn, 50));
  controls.moveDial(104, 50, true, false);  // right of the centre: 3.33 sections
  EXPECT_EQ(param(kOrderID).GetNormalized(), 0.75);
  controls.moveDial(94, 60, true, false);  // below the centre: the gap
  EXPECT_EQ(param(kOrderID).GetNormalized(), 0.75);
  controls.moveDial(84, 50, true, false);  // left: 0.67 sections
  EXPECT_EQ(param(kOrderID).GetNormalized(), 0.25);
  controls.endEdit();
  EXPECT_EQ(edits.calls.size(), 4u);
  EXPECT_TRUE(balanced(edits.calls));
}

TEST_F(ControlsTest, OnlyOneEditAtATimeAndOnlyWhileAttached) {
  ASSERT_TRUE(controls.startDial(kFrequencyColumn, 50));
  EXPECT_FALSE(controls.startDial(kBandwidthColumn, 50));
  EXPECT_FALSE(controls.perform(kBandwidthColumn, 5));
  controls.endEdit();
  controls.endEdit();  // a second end sends nothing
  controls.detachControls();
  EXPECT_FALSE(controls.startDial(kFrequencyColumn, 50));
  controls.change(kFrequencyColumn, 1000);
  EXPECT_EQ(edits.calls, (std::vector<editCall>{{editCall::Begin, 0}, {editCall::End, 0}}));
}

TEST_F(ControlsTest, HostErrors) {
  // A refused begin leaves the controls idle and the host saw nothing to end.
  edits.fail.emplace(editCall::Begin, korvax::Error::Message("invalid argument"));
  EXPECT_FALSE(controls.startDial(kFrequencyColumn, 50));
  EXPECT_EQ(controls.dragID(), -1);
  edits.fail.clear();
  // A refused value does not end the gesture.
  edits.fail.emplace(editCall::Perform, korvax::Error::Message("invalid argument"));
  ASSERT_TRUE(controls.startDial(kFrequencyColumn, 50));
  controls.moveDial(34, 0, false, false);
  controls.moveDial(34, -10, false, false);
  EXPECT_EQ(controls.dragID(), kFrequencyColumn);
  controls.endEdit();
  EXPECT_EQ(edits.calls, (std::vector<editCall>{{editCall::Begin, 0}, {editCall::End, 0}}));
}

// A host may call back into the editor from inside any of its notifications;
// whatever it does there, every begin it sees is followed by exactly one end
// and no notification arrives inside another.
TEST_F(ControlsTest, ReentryFromInsideHostCalls) {
  struct Case {
    const char* name;
    editCall::Kind inside;
    bool detach;  // the host removes the view; otherwise it ends the gesture
    bool started;
  } cases[] = {
      {"removed inside beginEdit", editCall::Begin, true, false},
      {"gesture ended inside beginEdit", editCall::Begin, false, false},
      {"removed inside performEdit", editCall::Perform, true, true},
      {"gesture ended inside performEdit", editCall::Perform, false, true},
      {"removed inside endEdit", editCall::End, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    processor fresh;
    recordingEdits host(*fresh.GetParameters());
    velmorControls ctl(host, columns(fresh));
    ctl.attachControls();
    bool notifyingInside = false;
    host.during[c.inside] = [&] {
      notifyingInside = ctl.notifying();
      // The editor's own reactions while the host holds the call: none may
      // send anything.
      ctl.moveDial(34, -100, false, false);
      EXPECT_FALSE(ctl.startDial(kBandwidthColumn, 0));
      c.detach ? ctl.detachControls() : ctl.endEdit();
    };
    EXPECT_EQ(ctl.startDial(kFrequencyColumn, 50), c.started);
    ctl.moveDial(34, 0, false, false);
    ctl.moveDial(34, -20, false, false);
    ctl.endEdit();
    EXPECT_TRUE(notifyingInside);
    EXPECT_EQ(host.nested, 0);
    EXPECT_TRUE(balanced(host.calls));
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front().kind, editCall::Begin);
    // The end follows the call it interrupted at once.
    if (c.inside == editCall::Perform) {
      ASSERT_GE(host.calls.size(), 3u);
      EXPECT_EQ(host.calls[2].kind, editCall::End);
    }
    EXPECT_EQ(ctl.dragID(), -1);
  }
}

TEST_F(ControlsTest, ChangeEndsAnOpenEditFirst) {
  ASSERT_TRUE(controls.startDial(kFrequencyColumn, 50));
  controls.change(kBandwidthColumn, 5);
  EXPECT_EQ(edits.calls, (std::vector<editCall>{
                             {editCall::Begin, 0},
                             {editCall::End, 0},
                             {editCall::Begin, 2},
                             {editCall::Perform, 2, param(kBandwidthID).Normalize(5)},
                             {editCall::End, 2},
                         }));
}

TEST_F(ControlsTest, ChangeInsideANotificationSendsNothingNested) {
  ASSERT_TRUE(controls.startDial(kFrequencyColumn, 50));
  edits.during[editCall::End] = [&] { controls.change(kBandwidthColumn, 5); };
  controls.endEdit();
  EXPECT_EQ(edits.nested, 0);
  EXPECT_TRUE(balanced(edits.calls));
  // Unchanged values still make a complete, empty gesture.
  controls.change(kBandwidthColumn, controls.currentValues()[kBandwidthColumn]);
  EXPECT_EQ(edits.calls.back(), (editCall{editCall::End, 2}));
  EXPECT_EQ(edits.calls[edits.calls.size() - 2], (editCall{editCall::Begin, 2}));
}

TEST(DoubleClick, TimeDistanceAndColumn) {
  const clickClock::time_point t0{};
  const velmorClick first{{94, 50}, t0};
  struct Case {
    panelPoint second;
    int id;
    int ms;
    bool doubled;
  } cases[] = {
      {{97, 50}, 1, 300, true},   {{94, 50}, 1, 500, true},   {{94, 50}, 1, 501, false},
      {{94, 50}, 1, 600, false},  {{99, 50}, 1, 100, false},  {{94, 46}, 1, 100, true},
      {{94, 45}, 1, 100, false},  {{94, 50}, 2, 100, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isDoubleClick(first, c.second, c.id, t0 + std::chrono::milliseconds(c.ms)), c.doubled)
        << c.second.X << "," << c.second.Y << " after " << c.ms << " ms";
  }
  EXPECT_FALSE(isDoubleClick(std::nullopt, {94, 50}, 1, t0));
}

}  // namespace
}  // namespace velmor
