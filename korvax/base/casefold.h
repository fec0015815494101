// Case-insensitive text comparison for option names typed by users.
#pragma once

#include <string_view>

namespace korvax {

// Simple Unicode case folding (one code point to one code point) for:
// ASCII, Latin-1 Supplement, Latin Extended-A, Greek (basic letters, tonos
// forms, final sigma), Cyrillic (U+0400..U+052F) and the Kelvin and Angstrom
// signs. Other characters compare exactly.
char32_t SimpleFold(char32_t c);
// True when both texts have the same characters after SimpleFold. Invalid
// UTF-8 bytes match only the same byte.
bool EqualFold(std::string_view a, std::string_view b);
// The text without leading and trailing Unicode white space.
std::string_view TrimSpace(std::string_view text);

}  // namespace korvax
