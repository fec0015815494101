// Component state files: the bytes of IComponent::getState, stored as they are.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace velmorhost {

std::expected<std::vector<uint8_t>, std::string> ReadStateFile(const std::string& path);
std::expected<void, std::string> WriteStateFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace velmorhost
