#include "korvax/base/format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "korvax/base/utf.h"

namespace korvax {

const ErrorKind kInvalidSyntax{"invalid syntax"};
const ErrorKind kOutOfRange{"value out of range"};

namespace {

// Enough for any double in fixed notation (309 integer digits), its sign and
// point, plus the requested digits.
std::string toChars(double value, std::chars_format fmt, int precision) {
  std::string out(320 + size_t(precision), '\0');
  auto res = std::to_chars(out.data(), out.data() + out.size(), value, fmt, precision);
  out.resize(size_t(res.ptr - out.data()));
  return out;
}

std::string toCharsShortest(double value, std::chars_format fmt) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, fmt);
  return std::string(buf, res.ptr);
}

// A negative precision means "none given" in printf: 6.
int printfPrecision(int precision) { return precision < 0 ? 6 : precision; }

}  // namespace

std::string FormatFixed(double value, int decimals) {
  return toChars(value, std::chars_format::fixed, printfPrecision(decimals));
}

std::string FormatG(double value, int precision) {
  precision = printfPrecision(precision);
  return toChars(value, std::chars_format::general, precision == 0 ? 1 : precision);
}

std::string FormatG(double value) { return FormatG(value, 6); }

std::string FormatShortest(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // The scientific form carries the decimal exponent of the shortest digits.
  std::string sci = toCharsShortest(value, std::chars_format::scientific);
  const size_t e = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
  if (exponent < -4 || exponent >= 21) return sci;
  return toCharsShortest(value, std::chars_format::fixed);
}

std::string Quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  auto hexByte = [&](unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  while (!text.empty()) {
    const DecodedChar d = DecodeUTF8(text);
    const auto first = static_cast<unsigned char>(text[0]);
    if (!d.valid) {
      hexByte(first);
    } else if (d.value >= 0x80 && d.value < 0xA0) {
      // C1 control characters are valid UTF-8 but not printable.
      out += "\\u00";
      out += kHex[d.value >> 4];
      out += kHex[d.value & 15];
    } else if (d.value >= 0x80) {
      out.append(text.substr(0, d.size));
    } else {
      switch (first) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (first < 0x20 || first == 0x7F) {
            hexByte(first);
          } else {
            out += char(first);
          }
      }
    }
    text.remove_prefix(d.size);
  }
  out += '"';
  return out;
}

std::string FormatHex8(uint32_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) out[size_t(i)] = kHex[value & 15];
  return out;
}

namespace {

bool equalsIgnoreCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != lowerWord[i]) return false;
  }
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal shape "digits[.digits][e[sign]digits]" (either digit run of the
// mantissa may be empty, not both). On success `order` is the decimal
// exponent of the leading non-zero digit (only meaningful for non-zero
// values), used to tell overflow from underflow.
bool scanDecimal(std::string_view s, long long& order, bool& zero) {
  size_t i = 0;
  long long intDigits = 0, leadingFracZeros = 0;
  bool seenNonZero = false, anyDigit = false;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    anyDigit = true;
    if (s[i] != '0') seenNonZero = true;
    if (seenNonZero) ++intDigits;
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && isDigit(s[i]); ++i) {
      anyDigit = true;
      if (s[i] != '0') seenNonZero = true;
      if (!seenNonZero) ++leadingFracZeros;
    }
  }
  if (!anyDigit) return false;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return false;
    for (; i < s.size() && isDigit(s[i]); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  if (i != s.size()) return false;
  zero = !seenNonZero;
  order = (intDigits > 0 ? intDigits - 1 : -(leadingFracZeros + 1)) + exponent;
  return true;
}

Error parseError(std::string_view text, const ErrorKind& kind) {
  return Error::Wrap("parse number " + Quote(text), Error(kind));
}

}  // namespace

Result<double> ParseFloat(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (equalsIgnoreCase(body, "inf") || equalsIgnoreCase(body, "infinity")) return negative ? -kInf : kInf;
  // Not-a-number has no sign.
  if (body.size() == text.size() && equalsIgnoreCase(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

  long long order = 0;
  bool zero = false;
  if (!scanDecimal(body, order, zero)) return Fail(parseError(text, kInvalidSyntax));
  double value = 0;
  const auto res = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    if (!zero && order > 0) return Fail(parseError(text, kOutOfRange));
    value = 0;  // below the smallest subnormal: rounds to zero
  } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
    return Fail(parseError(text, kInvalidSyntax));
  }
  return negative ? -value : value;
}

}  // namespace korvax
