#include "korvax/base/casefold.h"

#include <gtest/gtest.h>

namespace korvax {
namespace {

TEST(EqualFold, MatchesAcrossCoveredScripts) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"On", "oN", true},
      {"on", "on ", false},
      {"", "", true},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},            // Été / éTÉ
      {"\xC3\x97", "\xC3\xB7", false},                              // × and ÷ are not a pair
      {"\xC5\xB8", "\xC3\xBF", true},                               // Ÿ / ÿ
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x82\xC3\x93" "D\xC5\xB9", true},  // Łódź / łÓDŹ
      {"\xC4\xB0", "i", false},                                     // dotted capital I has no simple fold
      {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x82", true},               // ΣΣ / σς
      {"\xCE\x86", "\xCE\xAC", true},                               // Ά / ά
      {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80", true},  // МИР / мир
      {"\xD0\x81", "\xD1\x91", true},                               // Ё / ё
      {"\xE2\x84\xAA", "k", true},                                  // Kelvin sign
      {"\xC5\xBF", "S", true},                                      // long s
      {"a\xFF", "A\xFF", true},
      {"a\xFF", "a\xFE", false},
      {"abc", "ab", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EqualFold(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(TrimSpace, RemovesUnicodeWhiteSpaceOnBothEnds) {
  EXPECT_EQ(TrimSpace("  Yes\t\n"), "Yes");
  EXPECT_EQ(TrimSpace("\xC2\xA0" "a b" "\xE3\x80\x80"), "a b");
  EXPECT_EQ(TrimSpace(" \t "), "");
  EXPECT_EQ(TrimSpace(""), "");
  EXPECT_EQ(TrimSpace("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(TrimSpace("x\x80"), "x\x80");
}

}  // namespace
}  // namespace korvax
