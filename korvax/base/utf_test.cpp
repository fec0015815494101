#include "korvax/base/utf.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace korvax {
namespace {

constexpr size_t kField = 128;
constexpr char16_t kUntouched = 0x5A5A;

std::array<char16_t, kField> filledField() {
  std::array<char16_t, kField> field;
  field.fill(kUntouched);
  return field;
}

size_t unitsBeforeTerminator(const std::array<char16_t, kField>& field) {
  size_t n = 0;
  while (n < kField && field[n] != 0) ++n;
  return n;
}

TEST(PutUTF16, LongTextKeepsRoomForTheTerminator) {
  auto field = filledField();
  PutUTF16(field.data(), field.size(), std::string(200, 'x'));
  EXPECT_EQ(unitsBeforeTerminator(field), 127u);
  EXPECT_EQ(field[126], u'x');
  EXPECT_EQ(field[127], 0);
}

TEST(PutUTF16, SurrogatePairIsNeverSplitAtTheCut) {
  // 126 ASCII units, then U+1F600 whose high half would be unit 127.
  auto field = filledField();
  PutUTF16(field.data(), field.size(), std::string(126, 'x') + "\xF0\x9F\x98\x80" + "tail");
  EXPECT_EQ(unitsBeforeTerminator(field), 126u);
  EXPECT_EQ(field[127], kUntouched);

  // With one unit less before it, the pair fits whole.
  field = filledField();
  PutUTF16(field.data(), field.size(), std::string(125, 'x') + "\xF0\x9F\x98\x80");
  EXPECT_EQ(unitsBeforeTerminator(field), 127u);
  EXPECT_EQ(field[125], 0xD83D);
  EXPECT_EQ(field[126], 0xDE00);
}

TEST(PutUTF16, EmptyTextWritesOnlyTheTerminator) {
  auto field = filledField();
  PutUTF16(field.data(), field.size(), "");
  EXPECT_EQ(field[0], 0);
  EXPECT_EQ(field[1], kUntouched);

  PutUTF16(field.data(), 0, "abc");  // no room at all: nothing written
  EXPECT_EQ(field[0], 0);
  EXPECT_EQ(field[1], kUntouched);
}

TEST(PutUTF16, InvalidUTF8BecomesReplacementCharacters) {
  auto field = filledField();
  // A lone continuation byte, a truncated sequence, an encoded surrogate and
  // an overlong slash: every offending byte gives one U+FFFD.
  PutUTF16(field.data(), field.size(), "a\x80" "b\xE2\x82" "c\xED\xA0\x80" "\xC0\xAF");
  const std::u16string expected = u"a\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD";
  EXPECT_EQ(std::u16string(field.data(), unitsBeforeTerminator(field)), expected);
}

TEST(TakeUTF16, ReadsUpToTerminatorOrFieldEnd) {
  std::array<char16_t, kField> field;
  field.fill(u'y');
  EXPECT_EQ(TakeUTF16(field.data(), field.size()), std::string(128, 'y'));

  field[3] = 0;
  EXPECT_EQ(TakeUTF16(field.data(), field.size()), "yyy");
}

TEST(TakeUTF16, DecodesPairsAndReplacesUnpairedSurrogates) {
  const char16_t pair[] = {u'G', 0xD83D, 0xDE00, u'\u00E9', 0};
  EXPECT_EQ(TakeUTF16(pair, kField), "G\xF0\x9F\x98\x80\xC3\xA9");

  const char16_t lone[] = {0xDE00, u'a', 0xD83D, u'b', 0xD83D, 0};
  EXPECT_EQ(TakeUTF16(lone, kField), "\xEF\xBF\xBD" "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");

  // A high half as the last unit of a full field has no partner.
  std::array<char16_t, kField> field;
  field.fill(u'z');
  field[kField - 1] = 0xD83D;
  EXPECT_EQ(TakeUTF16(field.data(), field.size()), std::string(127, 'z') + "\xEF\xBF\xBD");
}

TEST(UTF16, RoundTripOfValidText) {
  const std::string text = "Fr\xC3\xA9quence \xE2\x86\x92 \xF0\x9D\x84\x9E";
  auto field = filledField();
  PutUTF16(field.data(), field.size(), text);
  EXPECT_EQ(TakeUTF16(field.data(), field.size()), text);
}

TEST(CopyBounded, CutsWithoutSplittingMultiByteCharactersAndZeroFills) {
  char buf[8];
  std::memset(buf, 'Q', sizeof buf);
  // "abcde" + "é" (2 bytes) + "x": the cut at 7 falls after é.
  CopyBounded(buf, sizeof buf, "abcde\xC3\xA9x");
  EXPECT_EQ(std::string(buf, 8), std::string("abcde\xC3\xA9\0", 8));

  // "abcdef" + "é": the second byte of é would be byte 7, so é goes whole.
  std::memset(buf, 'Q', sizeof buf);
  CopyBounded(buf, sizeof buf, "abcdef\xC3\xA9");
  EXPECT_EQ(std::string(buf, 8), std::string("abcdef\0\0", 8));

  // A 4-byte character starting at byte 5 goes whole too.
  std::memset(buf, 'Q', sizeof buf);
  CopyBounded(buf, sizeof buf, "abcde\xF0\x9F\x98\x80");
  EXPECT_EQ(std::string(buf, 8), std::string("abcde\0\0\0", 8));

  std::memset(buf, 'Q', sizeof buf);
  CopyBounded(buf, sizeof buf, "hi");
  EXPECT_EQ(std::string(buf, 8), std::string("hi\0\0\0\0\0\0", 8));

  CopyBounded(nullptr, 8, "ignored");
}

TEST(CopyBounded, FactoryFieldSizes) {
  for (size_t n : {32u, 64u, 128u, 256u}) {
    std::string buf(n, 'Q');
    // Two-byte characters after one ASCII byte: an odd cut would split one.
    std::string text = "a";
    while (text.size() < n + 10) text += "\xC3\xA9";
    CopyBounded(buf.data(), n, text);
    const size_t len = std::string(buf.c_str()).size();
    EXPECT_LE(len, n - 1);
    EXPECT_EQ(len % 2, 1u) << n;  // ends after a whole é
    EXPECT_EQ(buf.substr(len), std::string(n - len, '\0'));
  }
}

}  // namespace
}  // namespace korvax
