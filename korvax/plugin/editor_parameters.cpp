/*
 * Checks parameter IDs against the component's registry before an editor gesture reaches the host.
 */
#include "korvax/plugin/editor_parameters.h"

#include <algorithm>
#include <cmath>

#include "korvax/plugin/registry.h"
#include "korvax/vst3/error.h"

namespace korvax::plugin {

param::Parameter* EditorParameters::parameter(uint32_t id) const {
  // A non-null result therefore also proves that wrapper_ and its component exist, which the edit
  // methods rely on.
  if (wrapper_ == nullptr || !wrapper_->component) return nullptr;
  auto registry = wrapper_->component->parameterRegistry();
  return registry ? (*registry)->GetOK(id).first : nullptr;
}

Status EditorParameters::BeginEdit(uint32_t id) {
  if (parameter(id) == nullptr) return Error(vst3::kInvalidArgument);
  wrapper_->notifyParamBeginEdit(id);
  return std::nullopt;
}

Status EditorParameters::PerformEdit(uint32_t id, double normalized) {
  // Must precede the clamp, which would let NaN through.
  if (parameter(id) == nullptr || !std::isfinite(normalized)) return Error(vst3::kInvalidArgument);
  double value = std::clamp(normalized, 0.0, 1.0);
  // The component takes the value first, so a refusal returns before the host hears of the edit.
  if (Status err = wrapper_->component->SetParamNormalized(id, value)) return err;
  wrapper_->notifyParamPerformEdit(id, value);
  return std::nullopt;
}

Status EditorParameters::EndEdit(uint32_t id) {
  if (parameter(id) == nullptr) return Error(vst3::kInvalidArgument);
  wrapper_->notifyParamEndEdit(id);
  return std::nullopt;
}

}  // namespace korvax::plugin
