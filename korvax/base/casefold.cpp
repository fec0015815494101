#include "korvax/base/casefold.h"

#include "korvax/base/utf.h"

namespace korvax {
namespace {

// Blocks where upper and lower case alternate: the even code point is the
// upper case one when `evenUpper`.
char32_t foldAlternating(char32_t c, bool evenUpper) {
  const bool isEven = c % 2 == 0;
  return isEven == evenUpper ? c + 1 : c;
}

bool isSpace(char32_t c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

char32_t SimpleFold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  // Latin-1 Supplement.
  if (c == 0xB5) return 0x3BC;  // micro sign folds to Greek mu
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  // Latin Extended-A; the dotted and dotless i and kra have no simple fold.
  if (c >= 0x100 && c <= 0x12F) return foldAlternating(c, true);
  if (c >= 0x132 && c <= 0x137) return foldAlternating(c, true);
  if (c >= 0x139 && c <= 0x148) return foldAlternating(c, false);
  if (c >= 0x14A && c <= 0x177) return foldAlternating(c, true);
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return foldAlternating(c, false);
  if (c == 0x17F) return 's';  // long s
  // Greek.
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c == 0x3C2) return 0x3C3;  // final sigma
  // Cyrillic.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x460 && c <= 0x481) return foldAlternating(c, true);
  if (c >= 0x48A && c <= 0x4BF) return foldAlternating(c, true);
  if (c == 0x4C0) return 0x4CF;
  if (c >= 0x4C1 && c <= 0x4CE) return foldAlternating(c, false);
  if (c >= 0x4D0 && c <= 0x52F) return foldAlternating(c, true);
  // Letterlike symbols.
  if (c == 0x212A) return 'k';
  if (c == 0x212B) return 0xE5;
  return c;
}

bool EqualFold(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    const DecodedChar ca = DecodeUTF8(a);
    const DecodedChar cb = DecodeUTF8(b);
    if (!ca.valid || !cb.valid) {
      if (ca.valid != cb.valid || a[0] != b[0]) return false;
    } else if (SimpleFold(ca.value) != SimpleFold(cb.value)) {
      return false;
    }
    a.remove_prefix(ca.size);
    b.remove_prefix(cb.size);
  }
  return a.empty() && b.empty();
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty()) {
    const DecodedChar d = DecodeUTF8(text);
    if (!d.valid || !isSpace(d.value)) break;
    text.remove_prefix(d.size);
  }
  // Step back over the last character: find its first byte.
  while (!text.empty()) {
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && text.size() - start < 4) --start;
    const DecodedChar d = DecodeUTF8(text.substr(start));
    if (!d.valid || d.size != text.size() - start || !isSpace(d.value)) break;
    text.remove_suffix(d.size);
  }
  return text;
}

}  // namespace korvax
