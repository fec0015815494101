// Locale-independent number and text formatting: hosts change LC_NUMERIC, and
// "0.50" must never come out as "0,50".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "korvax/base/error.h"

namespace korvax {

// printf "%.<decimals>f".
std::string FormatFixed(double value, int decimals);
// printf "%.<precision>g" (precision 0 counts as 1), e.g. FormatG(200, 5) = "200".
std::string FormatG(double value, int precision);
// Plain "%g": FormatG(value, 6).
std::string FormatG(double value);
// The shortest decimal that reads back as exactly `value` (%v), in exponent
// form when the decimal exponent is below -4 or at least 21: 0.25 -> "0.25",
// 123456789 -> "123456789", 1e21 -> "1e+21", 1e-7 -> "1e-07"; "NaN", "+Inf",
// "-Inf".
std::string FormatShortest(double value);
// %q: the text in double quotes, with backslash escapes for quotes,
// backslashes and control characters (\a \b \f \n \r \t \v, other C0
// controls and DEL as \xNN, C1 controls as \u00NN); each byte of invalid
// UTF-8 becomes \xNN; other characters are kept.
std::string Quote(std::string_view text);
// %08X.
std::string FormatHex8(uint32_t value);

// Error kinds of ParseFloat failures ("invalid syntax", "value out of range").
extern const ErrorKind kInvalidSyntax;
extern const ErrorKind kOutOfRange;
// Strict number parser: optional sign, digits with an optional fraction
// (".5" and "5." included) and exponent, or the words "inf"/"infinity" (with
// an optional sign) and "nan" in any case. No surrounding spaces, no
// suffixes, no hexadecimal. Errors read `parse number "2 Hz": invalid syntax`
// (or ": value out of range" for magnitudes beyond double), wrapping the
// kind; magnitudes below the smallest subnormal read as zero.
Result<double> ParseFloat(std::string_view text);

}  // namespace korvax
