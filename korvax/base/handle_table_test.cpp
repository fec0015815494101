#include "korvax/base/handle_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace korvax {
namespace {

TEST(HandleTable, HandlesAreNonZeroAndNeverReused) {
  HandleTable table;
  const uintptr_t a = table.New(std::string("view"));
  const uintptr_t b = table.New(42);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(std::any_cast<std::string>(table.Value(a)), "view");
  EXPECT_EQ(std::any_cast<int>(table.Value(b)), 42);

  table.Delete(a);
  const uintptr_t c = table.New(7);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
}

TEST(HandleTable, UnknownHandlesRaise) {
  HandleTable table;
  const uintptr_t a = table.New(1);
  table.Delete(a);
  EXPECT_THROW(table.Value(a), std::out_of_range);
  EXPECT_THROW(table.Delete(a), std::out_of_range);
  EXPECT_THROW(table.Value(0), std::out_of_range);
}

}  // namespace
}  // namespace korvax
