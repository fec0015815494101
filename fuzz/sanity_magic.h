// A planted four-byte comparison chain, only for checking that the coverage
// shim guides libFuzzer. It lives in its own file so that the harness's own
// code cannot shortcut it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

bool MatchesMagic(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
