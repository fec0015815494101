// The component registry (handle numbers across the C boundary), the
// registered plug-in classes and the factory information.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "korvax/base/error.h"
#include "korvax/plugin/component.h"
#include "korvax/plugin/processor.h"
#include "vst3/vst3_c_api.h"

namespace korvax::plugin {

// One live instance.
struct componentWrapper {
  std::unique_ptr<componentImpl> component;
  void* object = nullptr;  // the host-facing C object made for this handle

  // The host's component handler, never held locked while the host is called.
  void setComponentHandler(Vst3IComponentHandler* handler);
  void releaseComponentHandler();
  Vst3IComponentHandler* retainComponentHandler();

  void notifyParamBeginEdit(uint32_t id);
  void notifyParamPerformEdit(uint32_t id, double value);
  void notifyParamEndEdit(uint32_t id);
  void notifyLatencyChanged();
  Status markEditorDirty();

 private:
  Vst3IComponentHandler* componentHandler_ = nullptr;
  std::shared_mutex handlerMu_;
};

// Handles are 1, 2, 3, … and never reused within one load of the library.
uintptr_t registerComponent(componentWrapper* wrapper);
componentWrapper* unregisterComponent(uintptr_t handle);
// Lock-free; null for 0, unknown and released handles.
componentWrapper* lookupComponent(uintptr_t handle);

struct FactoryInfo {
  std::string Vendor;
  std::string URL;
  std::string Email;
  bool operator==(const FactoryInfo&) const = default;
};

struct factoryClass {
  std::shared_ptr<Plugin> plugin;
  std::array<uint8_t, 16> cid{};
  std::string name;
};

const FactoryInfo& globalFactoryInfo();
// Replaces the factory information as a whole (load-time registration only).
void setGlobalFactoryInfo(FactoryInfo info);
// The published class list; empty before registration.
const std::vector<factoryClass>& factoryClasses();

Status RegisterClasses(const std::vector<std::shared_ptr<Plugin>>& plugins);

}  // namespace korvax::plugin
