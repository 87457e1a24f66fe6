// Its set-up, compiled once here instead of in every test source that uses the fixture.
#include "tests/game/units/npc/npc_fixture.h"

// The base set-up comes first because everything here is planted in the machine it prepares. The
// constants come from namespace npc, so a test can work out its expectations from the same names.
void NpcTest::SetUp() {
  UnitLifeTest::SetUp();
  m.plant(k_NpcRatioScale, npc::kRatioScale);
  m.plant(k_NpcAxisScale, npc::kAxisScale);
  m.plant(k_NpcObstacleACentreX, npc::kObstacleACentreX);
  m.plant(k_NpcObstacleACentreZ, npc::kObstacleACentreZ);
  m.plant(k_NpcObstacleAHalf, npc::kObstacleAHalf);
  m.plant(k_NpcObstacleAHeight, npc::kObstacleAHeight);
  m.plant(k_NpcObstacleBCentre, npc::kObstacleBCentre);
  m.plant(k_NpcObstacleBHalf, npc::kObstacleBHalf);
  m.plant(k_NpcObstacleBHeight, npc::kObstacleBHeight);
  m.plant(k_NpcObstacleMargin, npc::kObstacleMargin);
  m.plant(k_NpcPredictTime, npc::kPredictTime);
  m.plant(k_NpcAttackDistance, npc::kAttackDistance);
  m.plant(k_NpcConeSlope, npc::kConeSlope);
  m.plant(k_NpcPitchAuthority, npc::kPitchAuthority);
  m.plant(k_NpcAuthorityDivisor0, npc::kAuthorityDivisor0);
  m.plant(k_NpcAuthorityDivisor1, npc::kAuthorityDivisor1);
  m.plant(k_NpcAuthorityLoss, npc::kAuthorityLoss);
  m.plant(k_NpcRateDamping, npc::kRateDamping);
  m.plant(k_NpcSpeedOffsetDivisor, npc::kSpeedOffsetDivisor);
  m.plant(k_NpcPlayerSpeedMargin, npc::kPlayerSpeedMargin);
  m.plant(k_NpcAimRaise, npc::kAimRaise);
  m.plant(k_NpcChaseDistance, npc::kChaseDistance);
  // Every message first gets the default block; the five with a block of their own are overwritten
  // next, so this loop has to stay ahead of them.
  for (s32 i = 0; i < 28; ++i) *g_NpcMessageTable[i] = npc::kMessageBlocks[5];
  *g_NpcMessageTable[MSG_CREATE] = npc::kMessageBlocks[0];
  *g_NpcMessageTable[MSG_UPDATE] = npc::kMessageBlocks[1];
  *g_NpcMessageTable[MSG_DESTROY] = npc::kMessageBlocks[2];
  *g_NpcMessageTable[npc::kDrawMessage] = npc::kMessageBlocks[3];
  *g_NpcMessageTable[MSG_HIT] = npc::kMessageBlocks[4];
  for (s32 i = 0; i < 6; ++i) {
    *g_NpcAiModeTable[i] = npc::kModeBlocks[i];
    *g_NpcSpeedModeTable[i] = npc::kSpeedBlocks[i];
  }

  // Read only here, so a derived fixture must clear the flag before it calls this set-up; clearing
  // it later leaves the fakes installed.
  if (fake_ai_modes) {
    m.fake(Npc_RunManeuver);
    m.fake(Npc_ModeAltitude);
    m.fake(Npc_ModeReturnToArea);
    m.fake(Npc_ModeAttack);
    m.fake(Npc_ModeEvade);
    m.fake(Npc_ModeHeadOnPass);
  }
  m.fake(Npc_Class180LiftStep);
  m.fake(Npc_Class180Attitude);
  m.fake(Npc_DrawClass228);
  m.fake(Npc_PoseClass228Nodes);
  m.fake(Unit_LaunchAtSlots);
  m.fake(Unit_TickMarkTimer);
  m.fake(Entity_MissionEventUpdate);
  m.fake(Hud_CreatePeerOverlay);
  // This fake and those below that capture `this` read the fixture's fields when called, so a test
  // may change an answer at any time.
  m.fake(Mission_IsPlayerMountMode0, [this](Game) { return mount_mode0; });
  m.fake(NetStats_CreditGroundKill);
  m.fake(Terrain_GetHeight, [this](Game, Ptr<const Vec4>) { return ground; });
  m.fake(Player_GetMatrix, [](Game) { return MtxP(npc::kPlayerMatrix); });
  m.fake(Aircraft_ExtractEuler, [this](Game, Vec4P a, Vec4P b, MtxP) {
    *a = player_angles;
    *b = player_angles;
  });
  // Only kLockHandle, given to the player's aircraft just below, finds lock_target; other handles
  // find no object.
  m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 handle) { return handle == kLockHandle ? lock_target : ObjectP{}; });
  g_PlayerAircraft->target_handle = kLockHandle;
  m.fake(Entity_FocusClaimSlot, [this](Game) { return claim_slot; });
  // Writes the field that the claim getter answers from, so a claim made by the code under test is
  // seen by its later queries.
  m.fake(Entity_FocusSetClaimSlot, [this](Game, s32 s) { claim_slot = s; });
  m.fake(Entity_FocusTokenSlot, [this](Game) { return token_slot; });
  m.fake(Entity_FocusSideCount, [this](Game) { return side_count; });
  m.fake(Entity_FocusNearestMarkedSlot, [this](Game) { return nearest_slot; });
  m.fake(Entity_FocusAheadPoint, [this](Game, Vec4P out) { *out = ahead; });
  // Drops what the set-up itself may have logged, so calls() starts from an empty trace.
  m.trace.clear();
}
