// UTF-16 text of the VST3 structures to and from UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// Reads up to `capacity` units, stopping at the first NUL. Unpaired
// surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, size_t capacity);
// Invalid UTF-8 bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Copies into a fixed field, cut to leave room for the NUL.
void CopyToString128(std::string_view text, char16_t (&field)[128]);

}  // namespace host
