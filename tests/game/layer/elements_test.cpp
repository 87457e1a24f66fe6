#include "tests/support/elements.h"

#include <gtest/gtest-spi.h>

#include <tuple>

#include "tests/support/game_machine.h"

namespace {

// EXPECT_ELEMENTS passes on the same elements in the same order, and otherwise names the list,
// shows both lists and the first element that differs, or says which list is longer.
TEST(Elements, ComparesInOrderAndNamesTheFirstDifference) {
  CallList<std::tuple<u32, s32>> calls;
  calls.emplace_back(2u, -1);
  calls.emplace_back(0x20u, 5);
  EXPECT_ELEMENTS(calls, std::make_tuple(2u, -1), std::make_tuple(0x20u, 5));
  EXPECT_ELEMENTS(std::vector<std::string>{"a", "b"}, "a", "b");

  EXPECT_NONFATAL_FAILURE(EXPECT_ELEMENTS(calls, std::make_tuple(2u, -1), std::make_tuple(0x20u, 6)),
                          "Value of: calls\nExpected: { (2, -1), (32, 6) } (2 elements)\n"
                          "  Actual: { (2, -1), (32, 5) } (2 elements), whose element #1 is (32, 5), not (32, 6)");
  EXPECT_NONFATAL_FAILURE(EXPECT_ELEMENTS(calls, std::make_tuple(2u, -1)), "(2 elements), which has too many elements");
  EXPECT_NONFATAL_FAILURE(
      EXPECT_ELEMENTS(calls, std::make_tuple(2u, -1), std::make_tuple(0x20u, 5), std::make_tuple(0u, 0)),
      "(2 elements), which has too few elements");
  // The order counts.
  EXPECT_NONFATAL_FAILURE(EXPECT_ELEMENTS(calls, std::make_tuple(0x20u, 5), std::make_tuple(2u, -1)),
                          "whose element #0 is (2, -1), not (32, 5)");
  const std::vector<int> none;
  EXPECT_NONFATAL_FAILURE(EXPECT_ELEMENTS(none, 1), "Actual: { } (0 elements), which has too few elements");
}

}  // namespace
