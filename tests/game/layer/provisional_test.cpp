// The registry of provisional addresses: every line lies in the range its area's section of
// provisional.inc gives, so that areas written side by side never take one address twice.
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/test_machine.h"

namespace {

TEST(Provisional, EveryLineLiesInItsSectionsRange) {
  std::ifstream in(source_dir() + "/game/layer/provisional.inc");
  ASSERT_TRUE(in) << "cannot read provisional.inc";
  const std::regex section(R"(^// (.*): 0x([0-9A-Fa-f]{8})-0x([0-9A-Fa-f]{8})$)");
  const std::regex entry(R"(^\w+_PROVISIONAL(_DATA)?\((\w+), 0x([0-9A-Fa-f]{8})\))");
  std::string line, area;
  unsigned long lo = 0, hi = ~0ul;
  int sections = 0, lineno = 0;
  while (std::getline(in, line)) {
    ++lineno;
    std::smatch m;
    if (std::regex_match(line, m, section)) {
      area = m[1];
      lo = std::stoul(m[2], nullptr, 16);
      hi = std::stoul(m[3], nullptr, 16);
      ++sections;
    } else if (line.empty() && sections > 0) {
      area.clear();  // a blank line ends a section
    } else if (std::regex_search(line, m, entry) && !area.empty()) {
      const unsigned long addr = std::stoul(m[3], nullptr, 16);
      EXPECT_TRUE(addr >= lo && addr <= hi) << "line " << lineno << ": " << m[2] << " at " << m[3]
                                            << " lies outside the range of its section, " << area;
    }
  }
  EXPECT_GT(sections, 0);
}

}  // namespace
