#include "korvax/base/error.h"

#include <gtest/gtest.h>

namespace korvax {
namespace {

const ErrorKind kFirst{"first failure"};
const ErrorKind kSecond{"second failure"};
const ErrorKind kSameText{"first failure"};

TEST(Error, KindIsMatchedByIdentityNotByText) {
  const Error err(kFirst);
  EXPECT_EQ(err.Text(), "first failure");
  EXPECT_TRUE(Is(err, kFirst));
  EXPECT_FALSE(Is(err, kSameText));
  EXPECT_FALSE(Is(Error::Message("first failure"), kFirst));
}

TEST(Error, WrappingKeepsTheKindBehindEveryPrefix) {
  const Error err = Error::Wrap("outer", Error::Wrap("inner", Error(kFirst)));
  EXPECT_EQ(err.Text(), "outer: inner: first failure");
  EXPECT_TRUE(Is(err, kFirst));
  EXPECT_FALSE(Is(err, kSecond));

  const Error formatted = Error::Formatted("first failure: index=3", Error(kFirst));
  EXPECT_EQ(formatted.Text(), "first failure: index=3");
  EXPECT_TRUE(Is(formatted, kFirst));
}

TEST(Error, JoinedErrorAnswersForEachKindLineByLine) {
  const Error joined = Error::Join({Error(kFirst), Error::Message("plain"), Error::Wrap("ctx", Error(kSecond))});
  EXPECT_EQ(joined.Text(), "first failure\nplain\nctx: second failure");
  EXPECT_TRUE(Is(joined, kFirst));
  EXPECT_TRUE(Is(joined, kSecond));
  EXPECT_TRUE(Is(Error::Wrap("builder errors", joined), kSecond));
}

TEST(Error, JoinKeepsEmptyTextsAsTheirOwnLines) {
  const Error joined = Error::Join({Error::Message(""), Error(kFirst)});
  EXPECT_EQ(joined.Text(), "\nfirst failure");
}

}  // namespace
}  // namespace korvax
