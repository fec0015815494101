// The component's state as the host stores it for projects and presets.
#pragma once

#include "host/plugin.h"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace velmorhost {

// IComponent::getState into a memory stream.
std::expected<std::vector<uint8_t>, std::string> SaveComponentState(host::Plugin& plugin);

// IComponent::setState, then the same bytes to a separate controller's
// setComponentState so its parameters follow; a controller that declines
// them gets a note on standard error.
std::expected<void, std::string> LoadComponentState(host::Plugin& plugin, const std::vector<uint8_t>& bytes);

}  // namespace velmorhost
