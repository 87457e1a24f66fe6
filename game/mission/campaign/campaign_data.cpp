// The campaign's tables. The image's contents are not known: every table here is chosen, and
// laid in guest memory before the game's entry runs (and at every test-machine reset), where
// the look-ups read it as they would read the image's.
#include <array>

#include "game/mission/campaign/campaign.h"

namespace {

// Chosen: mission id = campaign index; four groups of eight (the last of seven); attributes
// 0..5 in turn; the opening and clear scenes numbered by index; three missions enter special
// missions; each mission leads to the next, the last to none.
constexpr std::array<CampaignMission, kCampaignMissions> campaign_table() {
  std::array<CampaignMission, kCampaignMissions> t{};
  for (s32 i = 0; i < kCampaignMissions; ++i) {
    CampaignMission& r = t[static_cast<size_t>(i)];
    r.title_text = static_cast<s16>(100 + 4 * i);
    r.title_message = static_cast<s16>(500 + i);
    r.mission_id = static_cast<s8>(i);
    r.attr = static_cast<s8>(i % 6);
    r.group = static_cast<s8>(i / 8);
    r.scenes[0] = static_cast<s8>(i);
    r.scenes[1] = -1;
    r.scenes[2] = static_cast<s8>(40 + i);
    r.scenes[3] = -1;
    r.special[0] = i == 5 ? 0 : i == 20 ? 2 : -1;
    r.special[1] = i == 12 ? 1 : i == 20 ? 3 : -1;
    const s8 next = i + 1 < kCampaignMissions ? static_cast<s8>(i + 1) : -1;
    r.next[0] = next;
    r.next[1] = next;
  }
  return t;
}

// Chosen: node n links to n + 1 and n + 2 on the map.
constexpr std::array<CampaignMapNode, kCampaignMapNodes> map_nodes() {
  std::array<CampaignMapNode, kCampaignMapNodes> t{};
  for (s32 n = 0; n < kCampaignMapNodes; ++n) {
    CampaignMapNode& r = t[static_cast<size_t>(n)];
    r.links[0] = n + 1 < kCampaignMapNodes ? static_cast<s8>(n + 1) : -1;
    r.links[1] = n + 2 < kCampaignMapNodes ? static_cast<s8>(n + 2) : -1;
    r.links[2] = -1;
    r.links[3] = -1;
    r.word = static_cast<s16>(10 * n);
    r.byte6 = static_cast<s8>(n);
    r.byte7 = static_cast<s8>(-n);
    for (s32 k = 0; k < 4; ++k) r.values[k] = static_cast<s8>(n + 16 * k);
  }
  return t;
}

// Chosen: area a has a % 5 + 1 slots filled.
constexpr std::array<CampaignArea, kCampaignAreas> areas() {
  std::array<CampaignArea, kCampaignAreas> t{};
  for (s32 a = 0; a < kCampaignAreas; ++a) {
    CampaignArea& r = t[static_cast<size_t>(a)];
    for (s32 k = 0; k < 5; ++k) r.slots[k] = k <= a % 5 ? static_cast<s8>(4 * a + k) : -1;
    for (s32 k = 0; k < 11; ++k) r.bytes[k] = static_cast<s8>(10 * a + k);
  }
  return t;
}

// Chosen: twelve tracks in turn for phase 1; missions whose index is a multiple of four have a
// phase-2 track too.
constexpr std::array<s8, 2 * kCampaignMissions> bgm_table() {
  std::array<s8, 2 * kCampaignMissions> t{};
  for (s32 i = 0; i < kCampaignMissions; ++i) {
    t[static_cast<size_t>(2 * i)] = static_cast<s8>(i % 12);
    t[static_cast<size_t>(2 * i + 1)] = i % 4 == 0 ? static_cast<s8>(i % 12 + 1) : -1;
  }
  return t;
}

// Chosen: special mission k is kind k % 6 (kinds 0 enter nothing) in both halves, the second
// half another mission id.
constexpr std::array<SpecialMission, kSpecialMissions> special_missions() {
  std::array<SpecialMission, kSpecialMissions> t{};
  for (s32 k = 0; k < kSpecialMissions; ++k) {
    for (s32 h = 0; h < 2; ++h) {
      SpecialMissionHalf& r = t[static_cast<size_t>(k)].halves[h];
      r.mode_byte = static_cast<s8>(1 + h);
      r.mission_id = static_cast<s8>(40 + 20 * h + k);
      r.kind = static_cast<s8>(k % kSpecialKinds);
      r.scenes[0] = static_cast<s8>(k + 12 * h);
      r.scenes[1] = -1;
    }
  }
  return t;
}

}  // namespace

PROVISIONAL_VALUE(g_CampaignTable, campaign_table());
PROVISIONAL_VALUE(g_CampaignMapNodes, map_nodes());
PROVISIONAL_VALUE(g_CampaignAreaTable, areas());
PROVISIONAL_VALUE(g_CampaignBgmTable, bgm_table());
// Chosen: HUD flash numbers 10 + kind at the start, 20 + kind at the clear, 30 + kind at the
// failure.
PROVISIONAL_VALUE(g_SpecialFlashTable, std::array<s16, 3 * kSpecialKinds>{10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23,
                                                                          33, 14, 24, 34, 15, 25, 35});
PROVISIONAL_VALUE(g_SpecialMissionTable, special_missions());
// Chosen: rows of limits (frames) for special kinds 1, 3 and 5, and the points of each band.
PROVISIONAL_VALUE(g_TimeBandTable, std::array<s16, 4 * kTimeBands>{600,  900,  1200, 1000,  //
                                                                   1200, 1800, 2400, 700,   //
                                                                   1800, 2700, 3600, 400,   //
                                                                   2400, 3600, 4800, 200,   //
                                                                   0,    0,    0,    0});
// Chosen: the award rules S0..S7 in turn by campaign index.
PROVISIONAL_VALUE(g_CampaignAwardRules,
                  std::array<s8, kCampaignMissions>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,
                                                    0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6});
