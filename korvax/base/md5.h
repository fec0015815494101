// RFC 1321 message digest, used to derive class identifiers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace korvax {

std::array<uint8_t, 16> MD5(std::string_view data);

}  // namespace korvax
