#include "korvax/base/utf.h"

#include <cstring>

namespace korvax {
namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

DecodedChar DecodeUTF8(std::string_view text) {
  constexpr DecodedChar kInvalid{kReplacementChar, 1, false};
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return {b0, 1, true};

  size_t size;
  char32_t value;
  // The bounds of the second byte exclude overlong forms, surrogates and
  // values beyond U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return kInvalid;
  }
  if (text.size() < size) return kInvalid;
  const auto b1 = static_cast<unsigned char>(text[1]);
  if (b1 < lo || b1 > hi) return kInvalid;
  value = value << 6 | (b1 & 0x3F);
  for (size_t i = 2; i < size; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!isContinuation(b)) return kInvalid;
    value = value << 6 | (b & 0x3F);
  }
  return {value, size, true};
}

void AppendUTF8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

void PutUTF16(char16_t* dst, size_t n, std::string_view text) {
  if (dst == nullptr || n == 0) return;
  const size_t limit = n - 1;
  size_t used = 0;
  while (!text.empty()) {
    const DecodedChar d = DecodeUTF8(text);
    text.remove_prefix(d.size);
    if (d.value < 0x10000) {
      if (used + 1 > limit) break;
      dst[used++] = char16_t(d.value);
    } else {
      // A pair that does not fit whole is left out whole.
      if (used + 2 > limit) break;
      const char32_t v = d.value - 0x10000;
      dst[used++] = char16_t(0xD800 + (v >> 10));
      dst[used++] = char16_t(0xDC00 + (v & 0x3FF));
    }
  }
  dst[used] = 0;
}

std::string TakeUTF16(const char16_t* src, size_t n) {
  std::string out;
  if (src == nullptr) return out;
  size_t len = 0;
  while (len < n && src[len] != 0) ++len;
  for (size_t i = 0; i < len; ++i) {
    const char32_t u = src[i];
    if (isHighSurrogate(u) && i + 1 < len && isLowSurrogate(src[i + 1])) {
      AppendUTF8(out, 0x10000 + ((u - 0xD800) << 10) + (char32_t(src[i + 1]) - 0xDC00));
      ++i;
    } else {
      AppendUTF8(out, u);  // an unpaired surrogate comes out as U+FFFD
    }
  }
  return out;
}

void CopyBounded(char* dst, size_t n, std::string_view text) {
  if (dst == nullptr || n == 0) return;
  size_t cut = text.size();
  if (cut > n - 1) {
    cut = n - 1;
    while (cut > 0 && isContinuation(static_cast<unsigned char>(text[cut]))) --cut;
  }
  if (cut > 0) std::memcpy(dst, text.data(), cut);
  std::memset(dst + cut, 0, n - cut);
}

}  // namespace korvax
