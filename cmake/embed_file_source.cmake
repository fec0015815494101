# Writes OUT, a C++ source holding the bytes of IN (see EmbedFile.cmake).
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the one long line every 16 bytes so compilers and diffs stay happy.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.
#include <cstdint>
#include <span>

namespace {
const std::uint8_t kBytes[${size} + 1] = {
${bytes}
};
}  // namespace

namespace ${NAMESPACE} {
std::span<const std::uint8_t> ${FUNCTION}() { return std::span<const std::uint8_t>(kBytes, ${size}); }
}  // namespace ${NAMESPACE}
")
