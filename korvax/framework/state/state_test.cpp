#include "korvax/framework/state/state.h"

#include <gtest/gtest.h>

namespace korvax::state {
namespace {

TEST(StateManager, Placeholder) {}

}  // namespace
}  // namespace korvax::state
