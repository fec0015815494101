// UTF-8 <-> UTF-16 transfer for the host's fixed-size text fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvax {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// One decoded UTF-8 character. An invalid sequence decodes as
// {kReplacementChar, 1, false}: each offending byte stands alone.
struct DecodedChar {
  char32_t value;
  size_t size;
  bool valid;
};
// Decodes the character at the start of a non-empty text.
DecodedChar DecodeUTF8(std::string_view text);
// Appends the UTF-8 encoding of a code point (surrogates and values beyond
// U+10FFFF as U+FFFD).
void AppendUTF8(std::string& out, char32_t c);

// Decodes UTF-8 (invalid sequences become U+FFFD), encodes as UTF-16 into
// dst[0..n), keeping at most n-1 units and never splitting a surrogate pair,
// then writes one 0 unit. Units after the terminator are left as they were.
// n == 0 writes nothing.
void PutUTF16(char16_t* dst, size_t n, std::string_view text);
// Reads units up to the first 0 unit or n units; unpaired surrogates become
// U+FFFD. Returns UTF-8.
std::string TakeUTF16(const char16_t* src, size_t n);

// Bounded copy into a fixed 8-bit buffer of capacity n: at most n-1 bytes,
// never splitting a UTF-8 character, zero-filled to the end. Null dst: nothing.
void CopyBounded(char* dst, size_t n, std::string_view text);

}  // namespace korvax
