#include "korvax/base/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace korvax {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const double kSamples[] = {
    0.0,     -0.0,     0.5,         1.0,    200.0,   1.4,       10.0,     0.1,    1.0 / 3,  2.0 / 3,
    -2.5,    0.125,    0.0001,      1e-5,   123456,  999999.5,  1e6,      1e15,   1e21,     1.5e300,
    5e-324,  2.5,      0.05,        9.995,  1e100,   -1234.5678, 632.455532033676, 1.7976931348623157e308,
    2.2250738585072014e-308,       0.000123456789, 99999.95, kInf, -kInf,
};

std::string printfFormat(const char* fmt, int precision, double value) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, precision, value);
  return buf;
}

TEST(Format, FixedAndGeneralMatchPrintfInTheCLocale) {
  for (double v : kSamples) {
    for (int p : {0, 1, 2, 3, 6, 17}) {
      EXPECT_EQ(FormatFixed(v, p), printfFormat("%.*f", p, v)) << v << " precision " << p;
      EXPECT_EQ(FormatG(v, p), printfFormat("%.*g", p, v)) << v << " precision " << p;
    }
    char plain[64];
    std::snprintf(plain, sizeof plain, "%g", v);
    EXPECT_EQ(FormatG(v), plain) << v;
  }
}

TEST(Format, GeneralFormSpellings) {
  EXPECT_EQ(FormatG(200, 5), "200");
  EXPECT_EQ(FormatG(1.4, 5), "1.4");
  EXPECT_EQ(FormatG(1e21), "1e+21");
  EXPECT_EQ(FormatG(1e-5), "1e-05");
  EXPECT_EQ(FormatG(1e100), "1e+100");
  EXPECT_EQ(FormatFixed(0.5, 2), "0.50");
  EXPECT_EQ(FormatFixed(2, 0), "2");
}

TEST(Format, ShortestExactDecimal) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {0.25, "0.25"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {20000, "20000"},
      {123456789, "123456789"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {0.0001, "0.0001"},
      {1e-5, "1e-05"},
      {1e-7, "1e-07"},
      {-2.5e-10, "-2.5e-10"},
      {5e-324, "5e-324"},
      {kNaN, "NaN"},
      {kInf, "+Inf"},
      {-kInf, "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatShortest(c.value), c.text);
}

TEST(Format, ShortestReadsBackExactly) {
  for (double v : kSamples) {
    if (std::isinf(v)) continue;
    auto back = ParseFloat(FormatShortest(v));
    ASSERT_TRUE(back.has_value()) << FormatShortest(v);
    EXPECT_EQ(*back, v);
    EXPECT_EQ(std::signbit(*back), std::signbit(v));
  }
}

TEST(Format, QuoteEscapes) {
  const struct {
    std::string text;
    const char* quoted;
  } cases[] = {
      {"Frequency", R"("Frequency")"},
      {"", R"("")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x01\x1f\x7f", 3), R"("\x01\x1f\x7f")"},
      {std::string("nul\0end", 7), R"("nul\x00end")"},
      {"Fr\xC3\xA9quence \xE2\x86\x92 \xF0\x9F\x98\x80", "\"Fr\xC3\xA9quence \xE2\x86\x92 \xF0\x9F\x98\x80\""},
      {"bad\xFF\xC3", R"("bad\xff\xc3")"},
      {"\xC2\x85", R"("\u0085")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.text), c.quoted);
}

TEST(Format, Hex8) {
  EXPECT_EQ(FormatHex8(0), "00000000");
  EXPECT_EQ(FormatHex8(0xABCDEF), "00ABCDEF");
  EXPECT_EQ(FormatHex8(0xFFFFFFFF), "FFFFFFFF");
}

TEST(ParseFloat, AcceptsStrictDecimalsAndSpecialWords) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0", 0},        {"3", 3},           {"-2.5", -2.5},   {"+7", 7},       {".5", 0.5},
      {"5.", 5},       {"-.25", -0.25},    {"1e3", 1000},    {"1E+3", 1000},  {"2.5e-3", 0.0025},
      {"007", 7},      {"632.4555", 632.4555}, {"1e-400", 0}, {"inf", kInf},   {"+Inf", kInf},
      {"-infinity", -kInf}, {"INFINITY", kInf}, {"4.9e-324", 5e-324},
      {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (const auto& c : cases) {
    auto r = ParseFloat(c.text);
    ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error().Text();
    EXPECT_EQ(*r, c.value) << c.text;
  }
  EXPECT_TRUE(std::signbit(*ParseFloat("-0")));
  for (const char* nan : {"nan", "NaN", "NAN"}) {
    auto r = ParseFloat(nan);
    ASSERT_TRUE(r.has_value()) << nan;
    EXPECT_TRUE(std::isnan(*r));
  }
}

TEST(ParseFloat, RejectsEverythingElse) {
  for (const char* text : {"", " 2", "2 ", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", "0x10", "0x1p3", "1,5",
                           "2Hz", "--1", "+-1", "infin", "infinityx", "+nan", "-nan", "nan1", "1_000", "\xE2\x88\x9E"}) {
    auto r = ParseFloat(text);
    ASSERT_FALSE(r.has_value()) << '"' << text << '"';
    EXPECT_TRUE(Is(r.error(), kInvalidSyntax)) << text;
  }
  auto r = ParseFloat(" 2");
  EXPECT_EQ(r.error().Text(), "parse number \" 2\": invalid syntax");
}

TEST(ParseFloat, OverflowIsOutOfRange) {
  for (const char* text : {"1e309", "-1e309", "1.8e308", "123456789e999999999999"}) {
    auto r = ParseFloat(text);
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_TRUE(Is(r.error(), kOutOfRange)) << text;
    EXPECT_FALSE(Is(r.error(), kInvalidSyntax));
  }
  EXPECT_EQ(ParseFloat("1e309").error().Text(), "parse number \"1e309\": value out of range");
}

// Hosts switch LC_NUMERIC to their user's locale; nothing here may follow it.
TEST(Format, IndependentOfTheNumericLocale) {
  const char* found = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "ru_RU.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      found = name;
      break;
    }
  }
  if (found == nullptr) GTEST_SKIP() << "no comma-decimal locale installed (install and generate de_DE.UTF-8)";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.2f", 0.5);
  const std::string localized = probe;

  const std::string fixed = FormatFixed(0.5, 2);
  const std::string general = FormatG(1.25, 6);
  const std::string shortest = FormatShortest(632.5);
  auto parsed = ParseFloat("0.75");
  auto comma = ParseFloat("0,75");
  std::setlocale(LC_NUMERIC, "C");

  EXPECT_EQ(localized, "0,50") << found << " is not a comma-decimal locale";
  EXPECT_EQ(fixed, "0.50");
  EXPECT_EQ(general, "1.25");
  EXPECT_EQ(shortest, "632.5");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, 0.75);
  EXPECT_FALSE(comma.has_value());
}

}  // namespace
}  // namespace korvax
