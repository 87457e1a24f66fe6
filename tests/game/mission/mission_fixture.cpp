/*
 * Puts the test machine in a known state before each test: config and player object zeroed, the
 * map scale planted, and fakes laid over calls the mission core makes. Each own_ flag leaves one
 * group of functions unfaked, so a derived class has to set it before SetUp runs. The fakes that
 * answer from a fixture field read it at the time of the call, so a test can change an answer
 * halfway through.
 */
#include "tests/game/mission/mission_fixture.h"

#include "game/effects/placement.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/front_end.h"
#include "game/flow/music/music.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/radio.h"
#include "game/player/player.h"

void MissionTest::SetUp() {
  guest_fill(g_Config.ptr(), 0, sizeof(GameConfig));
  guest_fill(player(), 0, sizeof(GameObject));
  *g_PlayerTransform = player();
  g_PlayerAircraft->last_attacker_slot = 0;
  m.plant(k_FxMapScale, 2.0f);  // map units to world units, as the goals and the area margin scale

  if (!own_campaign) {
    m.fake(Campaign_FindMission, [this](Game, s32) { return campaign_index; });
    m.fake(Campaign_GetMissionBgm, [this](Game, s32, s32) { return bgm_track; });
  }
  m.fake(Nav_GetScreen, [this](Game, u32) { return screen; });
  m.fake(VLM_LoadingScreen_Loop_60Hz,
         [this](Game, Ptr<const char> name) { loaded.push_back(m.peek_str(name.addr(), 256)); });
  m.fake(Bgm_PlayByName);
  m.fake(Bgm_Stop);
  if (!own_radio) m.fake(Radio_StopAll);
  if (!own_exit) {
    m.fake(Mission_PhaseTransition, [this](Game) { return transition_done; });
    m.fake(Mission_ClearSequence, [this](Game) { return sequence_running; });
    m.fake(Mission_EndSequence, [this](Game) { return sequence_running; });
  }
  if (!own_scripts) {
    m.fake(Mission_SpawnInitial);
    m.fake(Mission_RestartPlacements);
    m.fake(Mission_TickCounterTimers);
    m.fake(Mission_UpdateHazard);
    m.fake(Mission_RunTimeTriggers);
    m.fake(Mission_RunTriggers);
    m.fake(Mission_RunAreaTriggers);
    m.fake(Mission_RunProximityTriggers);
    m.fake(Mission_RunPositionTriggers);
    m.fake(Mission_RunFlagTriggers);
    m.fake(Mission_RunPairAllTriggers);
    m.fake(Mission_RunPairAnyTriggers);
    m.fake(Mission_RunValueTriggers);
    m.fake(Mission_RunHealthTriggers);
    m.fake(Mission_RunConfigTriggers);
    m.fake(Mission_UpdateHudMeter);
    m.fake(Mission_UpdateClock);
  }
  // Emptied last, so that a test's trace starts with its own calls and holds nothing recorded
  // during SetUp.
  m.trace.clear();
}
