/*
 * Puts together the failure text of a list check from elements already turned into strings: both
 * lists with their counts, then the first difference.
 */
#include "tests/support/elements.h"

#include <sstream>

namespace {

// An empty list gives "{ }", since the opening already ends in a space.
std::string listed(const std::vector<std::string>& elements) {
  std::string s = "{ ";
  for (size_t i = 0; i < elements.size(); ++i) s += (i ? ", " : "") + elements[i];
  return s + (elements.empty() ? "}" : " }");
}

}  // namespace

::testing::AssertionResult elements_differ(const char* list_text, const std::vector<std::string>& actual,
                                           const std::vector<std::string>& expected, size_t first) {
  std::ostringstream out;
  out << "Value of: " << list_text << "\nExpected: " << listed(expected) << " (" << expected.size()
      << (expected.size() == 1 ? " element)" : " elements)") << "\n  Actual: " << listed(actual) << " ("
      << actual.size() << (actual.size() == 1 ? " element)" : " elements)");
  // With actual {1, 2} and expected {1, 2, 3}, first is 2, past the end of actual, so only the
  // count is reported.
  if (first < actual.size() && first < expected.size()) {
    out << ", whose element #" << first << " is " << actual[first] << ", not " << expected[first];
  } else {
    out << ", which has " << (actual.size() < expected.size() ? "too few elements" : "too many elements");
  }
  return ::testing::AssertionFailure() << out.str();
}
