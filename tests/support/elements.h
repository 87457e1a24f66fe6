// EXPECT_ELEMENTS(list, e0, e1, ...): the list (a fake's call records, a vector, any range with
// size() and operator[]) holds exactly these elements in this order, each compared with ==.
// EXPECT_ELEMENTS_ARRAY(list, expected): the same, with the elements of another such list.
//
//   EXPECT_ELEMENTS(drive.calls, std::make_tuple(0x02), std::make_tuple(0x20));
//   EXPECT_ELEMENTS(m.trace, "Fade_Init", "Fade_Update");
//   EXPECT_ELEMENTS_ARRAY(m.trace, expected_steps);
//
// What gmock's EXPECT_THAT(list, ElementsAre(...)) checks, and its failure says as much: the list
// as it is, what was expected, and the first element that differs (or the count). ElementsAre
// builds a matcher for every element and one for the list, each an instantiation of gmock's
// matcher classes for its types, thousands of functions in a program that checks many records;
// here only the comparisons and the printing of each type are instantiated, and the message is
// put together by one function compiled once.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// The failure of a list check (compiled once): `first` is the index of the first element that
// differs, or the length of the shorter list when they differ in length only.
::testing::AssertionResult elements_differ(const char* list_text, const std::vector<std::string>& actual,
                                           const std::vector<std::string>& expected, size_t first);

// An element and the value it is compared with may differ in signedness (a record's u32 against a
// literal), as they may with gmock's Eq, whose header is a system header that warns of nothing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"

template <typename List, typename... E>
::testing::AssertionResult elements_are(const char* list_text, const List& list, const E&... expected) {
  const size_t size = list.size();
  size_t i = 0;
  // A braced list evaluates its elements in order: i counts the elements compared so far.
  const std::array<bool, sizeof...(E)> same = {(i < size && list[i++] == expected)...};
  size_t first = 0;
  while (first < same.size() && same[first]) ++first;
  if (first == same.size() && size == same.size()) return ::testing::AssertionSuccess();
  std::vector<std::string> actual_text;
  actual_text.reserve(size);
  for (size_t k = 0; k < size; ++k) actual_text.push_back(::testing::PrintToString(list[k]));
  return elements_differ(list_text, actual_text, {::testing::PrintToString(expected)...}, first);
}

template <typename List, typename Expected>
::testing::AssertionResult elements_are_array(const char* list_text, const List& list, const Expected& expected) {
  const size_t size = list.size();
  size_t first = 0;
  while (first < size && first < expected.size() && list[first] == expected[first]) ++first;
  if (first == size && size == expected.size()) return ::testing::AssertionSuccess();
  std::vector<std::string> actual_text, expected_text;
  for (size_t k = 0; k < size; ++k) actual_text.push_back(::testing::PrintToString(list[k]));
  for (size_t k = 0; k < expected.size(); ++k) expected_text.push_back(::testing::PrintToString(expected[k]));
  return elements_differ(list_text, actual_text, expected_text, first);
}

#pragma GCC diagnostic pop

#define EXPECT_ELEMENTS(list, ...) GTEST_ASSERT_(::elements_are(#list, list, __VA_ARGS__), GTEST_NONFATAL_FAILURE_)
#define EXPECT_ELEMENTS_ARRAY(list, ...) \
  GTEST_ASSERT_(::elements_are_array(#list, list, (__VA_ARGS__)), GTEST_NONFATAL_FAILURE_)
