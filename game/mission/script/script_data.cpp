// The script engine's tables in guest memory, written before the game starts and at each
// test-machine reset: the hazard rows (chosen, script_values.h), and the dispatcher's depth.
#include <array>

#include "game/mission/script/script.h"
#include "game/mission/script/script_values.h"

namespace {

constexpr auto hazard_rows() {
  std::array<MissionHazardRow, kHazardRows> rows{};
  for (s32 i = 0; i < kHazardRows; ++i) {
    rows[i].delay = script_values::kHazardRows[i].delay;
    rows[i].damage = script_values::kHazardRows[i].damage;
    rows[i].altitude = script_values::kHazardRows[i].altitude;
  }
  return rows;
}

}  // namespace

PROVISIONAL_VALUE(g_MissionHazardTable, hazard_rows());
PROVISIONAL_VALUE(g_MissionActionDepth, u32{0});
