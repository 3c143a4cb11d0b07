/*
 * Checks that a StateMap keeps one value per type, which get and try_get find. Its failures throw
 * Stopped with a message that names the type by its qualified name.
 */
#include <gtest/gtest.h>

#include "trellis/app/state_map.hpp"

namespace shell_test {
struct Table {
  int entries = 0;
};
struct Holder {};
}  // namespace shell_test

namespace {

TEST(StateMap, FindsOneValuePerType) {
  trellis::StateMap state;
  state.manage(shell_test::Table{3});
  EXPECT_EQ(state.get<shell_test::Table>().entries, 3);
  // try_get gives null for a type that was never managed, where get throws instead.
  EXPECT_EQ(state.try_get<shell_test::Holder>(), nullptr);
}

TEST(StateMap, MessagesNameTheType) {
  trellis::StateMap state;
  try {
    (void)state.get<shell_test::Holder>();
    FAIL();
  } catch (const trellis::Stopped& stopped) {
    EXPECT_EQ(stopped.message, "state() called before manage() for shell_test::Holder");
  }
  // From here on, the second manage of the same type is refused.
  state.manage(shell_test::Table{1});
  try {
    state.manage(shell_test::Table{2});
    FAIL();
  } catch (const trellis::Stopped& stopped) {
    EXPECT_EQ(stopped.message, "state for type 'shell_test::Table' is already being managed");
  }
  // The refused second manage leaves the first value, 1, in place.
  EXPECT_EQ(state.get<shell_test::Table>().entries, 1);
}

}  // namespace
