// The editor's handle on parameter edits: each edit changes the component's
// value and tells the host (begin, perform, end of a gesture).
#pragma once

#include <cstdint>

#include "korvax/base/error.h"
#include "korvax/framework/param/param.h"

namespace korvax::plugin {

struct componentWrapper;

class EditorParameters {
 public:
  explicit EditorParameters(componentWrapper* wrapper) : wrapper_(wrapper) {}

  Status BeginEdit(uint32_t id);
  // Clamps to [0, 1], sets the value with the controller's reaction, then
  // notifies the host; NaN and infinities are rejected.
  Status PerformEdit(uint32_t id, double normalized);
  Status EndEdit(uint32_t id);
  // The parameter with that ID, or null.
  param::Parameter* parameter(uint32_t id) const;

 private:
  componentWrapper* wrapper_;
};

}  // namespace korvax::plugin
