// The registry of provisional addresses: each area's lines lie in the ranges its header gives,
// and no two areas' ranges meet, so that areas written side by side never take one address
// twice. (Within an area, order and room are checked where its header is compiled.)
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/layer/provisional/base.h"
#include "game/layer/provisional/boot.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

struct Range {
  unsigned long lo, hi;  // [lo, hi)
  std::string area;
};

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value of the header's #define ..._<suffix> 0x... (the names' prefix is left out here so that
// the list of the program's switches does not take them for one).
unsigned long define_of(const std::string& header, const std::string& suffix, unsigned long dflt) {
  std::smatch m;
  const std::regex re("#define \\w+_" + suffix + " 0x([0-9A-Fa-f]+)\\b");
  return std::regex_search(header, m, re) ? std::stoul(m[1], nullptr, 16) : dflt;
}

TEST(Provisional, EveryAreasLinesLieInItsRangesAndNoRangesMeet) {
  const fs::path dir = fs::path(source_dir()) / "game/layer/provisional";
  std::vector<Range> ranges;
  int areas = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".h") continue;
    ++areas;
    const std::string area = e.path().stem().string();
    const std::string header = read(e.path());
    const unsigned long f = define_of(header, "AREA_FUNCTIONS", 0);
    const unsigned long d = define_of(header, "AREA_DATA", 0);
    const unsigned long dsize = define_of(header, "AREA_DATA_SIZE", 0x10000);
    ASSERT_NE(f, 0u) << area << ": no function range";
    ASSERT_NE(d, 0u) << area << ": no data range";
    EXPECT_NE(header.find("provisional/" + area + ".inc"), std::string::npos) << area << ": lists another area's lines";
    ranges.push_back({f, f + 0x2000, area});
    ranges.push_back({d, d + dsize, area});

    std::ifstream in(dir / (area + ".inc"));
    ASSERT_TRUE(in) << area << ": no list of lines";
    const std::regex entry(R"(^\w+_PROVISIONAL(_DATA)?\((\w+), 0x([0-9A-Fa-f]{8})\))");
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
      ++lineno;
      std::smatch m;
      if (!std::regex_search(line, m, entry)) continue;
      const unsigned long addr = std::stoul(m[3], nullptr, 16);
      const unsigned long lo = m[1].matched ? d : f, hi = m[1].matched ? d + dsize : f + 0x2000;
      EXPECT_TRUE(addr >= lo && addr < hi)
          << area << ".inc line " << lineno << ": " << m[2] << " at " << m[3] << " lies outside the area's range";
    }
  }
  EXPECT_GT(areas, 1);
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.lo < b.lo; });
  for (size_t i = 1; i < ranges.size(); ++i)
    EXPECT_LE(ranges[i - 1].hi, ranges[i].lo) << ranges[i - 1].area << " and " << ranges[i].area << " share addresses";
  for (const Range& r : ranges) {
    EXPECT_GE(r.lo, kProvisionalBase) << r.area;
    EXPECT_LE(r.hi, kProvisionalEnd) << r.area;
  }
}

TEST(Provisional, AGlobalFitsOnlyAtItsOwnLineWithinTheRoomToTheNext) {
  using provisional::area_of;
  using provisional::data_fits;
  // Outside the ranges every address fits; in the function ranges none does.
  static_assert(data_fits<area_of(0x08A00000)>(0x08A00000, 4));
  static_assert(!data_fits<area_of(provisional::VLM_ExitCallback)>(provisional::VLM_ExitCallback, 4));
  // g_bootThreadId has 16 bytes before the next line; an address between lines is no line.
  static_assert(data_fits<area_of(provisional::g_bootThreadId)>(provisional::g_bootThreadId, 16));
  static_assert(!data_fits<area_of(provisional::g_bootThreadId)>(provisional::g_bootThreadId, 17));
  static_assert(!data_fits<area_of(provisional::g_bootThreadId + 4)>(provisional::g_bootThreadId + 4, 4));
  // The base area runs eight data ranges long.
  static_assert(area_of(provisional::k_WpnAssertExpression) == kProvisionalDataBase);
  SUCCEED();
}

}  // namespace
