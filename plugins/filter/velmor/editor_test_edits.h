// A recording stand-in for the host's side of parameter edits: it keeps every
// call in order, notes whether one arrived inside another, and can run a
// reaction from inside a call, as a host that calls back into the editor does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvax/base/error.h"
#include "plugins/filter/velmor/editor_controls.h"

namespace velmor::testing {

struct editCall {
  enum Kind { Begin, Perform, End } kind;
  uint32_t id;
  double value = 0;  // Perform only
  bool operator==(const editCall&) const = default;
};

inline std::string describe(const editCall& c) {
  const char* names[] = {"begin", "perform", "end"};
  std::string text = names[c.kind];
  text.append(" ").append(std::to_string(c.id));
  if (c.kind == editCall::Perform) text.append(" ").append(std::to_string(c.value));
  return text;
}

// Performed values are stored in the parameters, as the component does.
class recordingEdits final : public parameterEdits {
 public:
  explicit recordingEdits(korvax::param::Registry& parameters) : parameters_(parameters) {}

  std::vector<editCall> calls;
  int nested = 0;  // calls that arrived while another was running
  // Run from inside the next call of that kind, once.
  std::map<editCall::Kind, std::function<void()>> during;
  // Refused as the framework refuses: the host never hears of the call.
  std::map<editCall::Kind, korvax::Error> fail;

  korvax::Status BeginEdit(uint32_t id) override { return record({editCall::Begin, id}); }
  korvax::Status PerformEdit(uint32_t id, double normalized) override {
    if (auto it = fail.find(editCall::Perform); it != fail.end()) return it->second;
    parameters_.Get(id)->SetNormalized(normalized);
    return record({editCall::Perform, id, normalized});
  }
  korvax::Status EndEdit(uint32_t id) override { return record({editCall::End, id}); }

 private:
  korvax::Status record(editCall call) {
    if (auto it = fail.find(call.kind); it != fail.end()) return it->second;
    if (depth_ > 0) ++nested;
    calls.push_back(call);
    ++depth_;
    if (auto it = during.find(call.kind); it != during.end()) {
      std::function<void()> reaction = std::move(it->second);
      during.erase(it);
      reaction();
    }
    --depth_;
    return std::nullopt;
  }
  korvax::param::Registry& parameters_;
  int depth_ = 0;
};

// Every begin is matched by exactly one end of the same column before the
// next begin, and nothing else is sent outside a gesture.
inline ::testing::AssertionResult balanced(const std::vector<editCall>& calls) {
  int open = -1;
  for (size_t i = 0; i < calls.size(); ++i) {
    const editCall& c = calls[i];
    const bool ok = c.kind == editCall::Begin ? open < 0
                    : c.kind == editCall::End ? open == static_cast<int>(c.id)
                                              : open == static_cast<int>(c.id);
    if (!ok) return ::testing::AssertionFailure() << "call " << i << " (" << describe(c) << ") out of place";
    if (c.kind == editCall::Begin) open = static_cast<int>(c.id);
    if (c.kind == editCall::End) open = -1;
  }
  if (open >= 0) return ::testing::AssertionFailure() << "edit of " << open << " left open";
  return ::testing::AssertionSuccess();
}

}  // namespace velmor::testing
