// The HUD object: created once per flight, it binds its layout and textures, and in draw pass 24
// draws the status labels, updates its state from the player, the camera and the configuration,
// and draws every element in a fixed order. The accessors other code calls live here too.
#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/view/view.h"
#include "game/hud/hud_draw.h"
#include "game/layer/guest_frame.h"
#include "game/libc/libc.h"
#include "game/multiplayer/net_sync.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"

namespace {

using namespace hud_k;

constexpr s8 kHudObjectPlayModeMultiplayer = 2;
constexpr s8 kViewCockpitless = 2;  // view mode 2: the instruments are not drawn
constexpr u8 kRequestMap = 0x10;    // flight block +17: the player asked for the map
// Includes bit 0x8, the one behind label 36, so the HUD shakes while that warning's bit is set.
constexpr u32 kStatusShake = 0x8 | 0x8000000;
constexpr u32 kStatusNoReticles = 0x4000000;
constexpr u32 kRulesTeamBattle = 1;  // match rules byte 1
constexpr s32 kObjectListUnits = 1;
constexpr s32 kSubtypeLockable[] = {3, 5};
constexpr s32 kFrameCycle = 32;

ConfigP config() { return hud_config(); }
s8 view_mode(Game g) { return Config_GetByte322(g, config()); }
ObjectP hud_object_object_of(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }

// A texture's number, or no texture when it is not registered.
s16 texture_or_none(u32 registered) {
  const s16 n = static_cast<s16>(registered & 0xFFFF);
  return n == 0 ? kHudNoTexture : n;
}

// The HUD's state for one pass of the sprite batches: material, colour, sheet, wrap and filter.
void begin_sprites(Game g, HudWorkP work) {
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMaterial, kDepthMode);
  *g_HudColour = work->colour;
  GeList_SetColor(g, ge_current_list(), work->colour);
  Gfx_BindTexture(g, g_Gfx.ptr(), work->sheet_texture, 0);
}

// Clamps the draw so that the result stays within -amplitude to amplitude, whatever the random
// service does at its bounds.
s32 shake(Game g, s32 amplitude) {
  s32 v = Rand_Range(g, -amplitude, amplitude);
  return v < -amplitude ? -amplitude : v > amplitude ? amplitude : v;
}

}  // namespace

// ---- accessors ------------------------------------------------------------------------------

GAME_BODY(Hud_SetLabelVariant, void, u8 value) { *g_HudLabelVariant = static_cast<s8>(value); }
GAME_BODY(Hud_SetMeterValue, void, f32 value) { *g_HudMeter = value; }
GAME_BODY(Hud_GetMeterValue, f32) { return *g_HudMeter; }

// The handle is looked up on each call, and without a live HUD object the call does nothing. The
// setting lasts until Hud_ShowTargetMarkers or a new Hud_Init, which zeroes it.
GAME_BODY(Hud_HideTargetMarkers, void) {
  const ObjectP hud = hud_object_object_of(g, *g_HudHandle);
  if (hud) hud_work(hud)->markers_hidden = 1;
}

GAME_BODY(Hud_ShowTargetMarkers, void) {
  const ObjectP hud = hud_object_object_of(g, *g_HudHandle);
  if (hud) hud_work(hud)->markers_hidden = 0;
}

// ---- the object -----------------------------------------------------------------------------

GAME_BODY(Hud_Handler, void, ObjectP object, u8 msg, u32 arg) {
  (void)arg;
  if (msg == MSG_CREATE) {
    Hud_Init(g, object);
    return;
  }
  if (msg != kHudDrawPass) return;
  const HudWorkP work = hud_work(object);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMaterial, kDepthMode);
  *g_HudColour = work->colour;
  GeList_SetColor(g, ge_current_list(), work->colour);
  Gfx_BindTexture(g, g_Gfx.ptr(), work->sheet_texture, 0);
  // HudSpriteBatch writes no vertex type of its own, so every batch of the pass relies on this
  // word. Code that switches the type must put it back, as draw_red_box does.
  GeList_PutWord(g, ge_current_list(), kHudVertexType);
  Hud_ForceColour(g, work->colour);
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 1);
  Gfx_SetTexFilter(g, g_Gfx.ptr(), 0);

  // The labels come before Hud_Update, so they use the colour of the previous pass. They also
  // appear when Hud_Update or Hud_Draw decides to draw nothing.
  Hud_DrawFlashes(g, work);
  Hud_DrawRespawnNotice(g, work);
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 0);
  Gfx_SetTexFilter(g, g_Gfx.ptr(), 1);

  // Hud_Update has to run first: the offsets, colour, altitude, speed and map mode that Hud_Draw
  // uses are set there.
  if (Hud_Update(g, work) == 0) Hud_Draw(g, work);

  // Lock counts are cleared after the elements have been drawn, and also on passes where the HUD
  // itself was skipped.
  for (ObjectP o = Obj_First(g, g_ObjectTable.ptr()); o; o = Obj_Next(g, g_ObjectTable.ptr(), o)) {
    if (o->list != kObjectListUnits) continue;
    const s32 subtype = Obj_GetSubtype(g, o);
    if (subtype == kSubtypeLockable[0] || subtype == kSubtypeLockable[1]) Hud_ClearLockCount(g, o);
  }
}
GAME_REACHED_BY_ADDRESS(Hud_Handler);

GAME_BODY(Hud_Init, void, ObjectP object) {
  const HudWorkP work = hud_work(object);
  // Must precede the other writes to the work block. The zeroes also serve as defaults: markers
  // visible, and no team mates outside a team battle.
  libc::memset(g, work, 0, sizeof(HudWork));
  Obj_SetSubtype(g, object, kHudSubtype);
  Hud_ResetFlashes(g);
  // hud_record and hud_group_count look their records up in this pack, so it must be bound before
  // any layout element is drawn.
  ResTable_Bind(g, g_HudLayoutPack.ptr(), Res_GetById(g, kHudLayoutResource));
  Hud_SetupAircraft(g);
  work->sheet_texture = texture_or_none(Res_GetById(g, kHudSheetResource));

  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(32);
  const s32 set = Config_GetByte327(g, config());
  const s32 mission = Config_GetMissionId(g, config());
  // Set 1 and mission 5 give "hudm1_05a". The buffer is reused for the second name, so each lookup
  // comes before the next print.
  libc::snprintf(g, name, 32, k_HudMissionTextureFormat1.ptr(), set, mission);
  work->mission_texture1 = texture_or_none(Res_GetByName(g, name));
  libc::snprintf(g, name, 32, k_HudMissionTextureFormat2.ptr(), set, mission);
  work->mission_texture2 = texture_or_none(Res_GetByName(g, name));

  const bool multiplayer = Config_GetPlayMode(g, config()) == kHudObjectPlayModeMultiplayer;
  // Mode 4 makes a multiplayer flight run through the steps 5, 6 and 7 on its first updates; other
  // flights start with the plain radar frame.
  work->map_mode = multiplayer ? 4 : 0;
  if (multiplayer && Ptr<u8>(NetRules_Get(g))[1] == kRulesTeamBattle) {
    const s32 team = Net_GetLocalTeam(g);
    const s32 players = Net_GetPlayerCount(g);
    u8 mates = 0;
    // The local player's own slot is not skipped, so the count takes in the player as well.
    for (s32 i = 0; i < players; ++i)
      if (Net_GetPlayerTeam(g, i) == team) ++mates;
    work->team_mates = mates;
  }
  Hud_ClearSlotWords(g);
  *g_HudLabelVariant = 0;
  *g_HudHandle = Obj_ToHandle(g, g_ObjectTable.ptr(), object);
}

// Returns 1 for views above 2, which tells Hud_Handler to draw no elements. The counters, gun
// sight and countdown come before that test and so keep running in those views.
GAME_BODY(Hud_Update, s32, HudWorkP work) {
  const ObjectP player = *g_PlayerTransform;
  const Ptr<PlayerAircraft> flight = g_PlayerAircraft.ptr();
  const s8 view = view_mode(g);
  const MtxP matrix = Player_GetMatrix(g);

  work->flags &= ~kHudInstrumentsHidden;
  // The third row of the player's matrix. Its dot product with the view target decides afresh on
  // each pass whether the instruments are hidden; view 2 never sets the flag.
  const Vec4P forward(matrix.addr() + 2 * sizeof(Vec4));
  if (Vec3_Dot(g, forward, g_ViewTarget.ptr()) > 0.0f && view != kViewCockpitless) work->flags |= kHudInstrumentsHidden;

  work->counter8 = static_cast<u8>((work->counter8 + 1) & 7);
  work->counter64 = static_cast<u8>((work->counter64 + 1) & 63);

  Hud_UpdateGunSight(g, work, hud_object_object_of(g, flight->target_handle));

  // The last step can carry the value below zero, as it is not clamped, so readers should test for
  // above zero rather than for equality.
  if (work->countdown > 0.0f) work->countdown = work->countdown - *g_ft_delta_60HzTicks * kCountdownRate;

  if (view > 2) return 1;

  // A point ahead of the aircraft is projected to the screen and its scaled position becomes the
  // HUD's offset. The drawers subtract that offset from their layout positions.
  if (((view == 0 || view == 1) && Camera_GetShort22(g) != 0) || Camera_IsFreeLook(g)) {
    GuestFrame f(g);
    const Vec4P p = f.alloc<Vec4>();
    *p = Vec4{0.0f, 0.0f, kOne, kOne};
    Mtx_TransformVec4(g, p, p, matrix);
    Overlay_WorldToScreen(g, p);  // the in-front result is not used
    work->offset_x = hud_trunc16(p->x * kOffsetScaleX);
    work->offset_y = hud_trunc16(p->y * kOffsetScaleY);
  } else {
    work->offset_x = 0;
    work->offset_y = 0;
    // Shaking applies only when the view has set no offset of its own. Each axis gets its own
    // random value, so the two move independently.
    if (flight->state_flags & kStatusShake) {
      const s32 a = flight->stall_margin_ramp < kOne ? kShakeStrong : kShakeWeak;
      work->offset_x = static_cast<s16>(shake(g, a));
      work->offset_y = static_cast<s16>(shake(g, a));
    }
  }

  // The one call per update that Hud_BlinkPhase's counter expects. Hud_Draw picks the new colour
  // up in this same pass.
  work->colour = Hud_BlinkPhase(g) ? kHudColourWarning : kHudColourNormal;

  const bool imperial = Config_GetByte7054(g, config()) == 0;
  const f32 metres = player->pos.y * kUnits;
  work->altitude = hud_trunc(imperial ? metres * kUnitsAltitude : metres);
  f32 speed = flight->airspeed * kUnits;
  if (imperial) speed = speed * kUnitsSpeed;
  // The unit factors are applied in floating point and the value is truncated once at the end, so
  // no fraction is lost between the steps.
  work->speed = hud_trunc16(speed * kSpeedTicks * kSpeedHour / kSpeedKilo);

  // The request bit is cleared as it is read, so one request changes the mode once.
  if (flight->action_flags & kRequestMap) {
    flight->action_flags = static_cast<u8>(flight->action_flags & ~kRequestMap);
    // A request in mode 0 sets 1, which the next line raises to 2 in the same pass; the pass after
    // reaches 3 and stays. From 3 a request sets 4, drawn as 5, then 6 and 7, where it rests until
    // another request returns it to 0. A request in the middle of a run starts again at 1.
    work->map_mode = work->map_mode == 3 ? 4 : work->map_mode == 7 ? 0 : 1;
  }
  if (work->map_mode == 1 || work->map_mode == 2) ++work->map_mode;
  if (work->map_mode >= 4 && work->map_mode <= 6) ++work->map_mode;

  work->slot_shown = (player.load<u8>(240) & 0x2) ? 0 : 1;
  return 0;
}

GAME_BODY(Hud_Draw, void, HudWorkP work) {
  if (NetMatch_IsEnding(g) || Config_GetByte7053(g, config()) == 1 || Obj_GetRunMode(g) != 0) return;
  // Looked up once and handed to the drawers; it can be null when there is no target.
  const ObjectP target = hud_object_object_of(g, g_PlayerAircraft->target_handle);
  const bool multiplayer = Config_GetPlayMode(g, config()) == kHudObjectPlayModeMultiplayer;

  // Sets material, colour and sheet again, so the elements do not depend on what the flash labels
  // left behind.
  begin_sprites(g, work);
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 1);
  Gfx_SetTexFilter(g, g_Gfx.ptr(), 0);
  Hud_DrawElements(g, work, target);

  Hud_DrawMissionCounter(g, work);
  if (!multiplayer) Hud_DrawTargetInfo(g, work);
  // View 2 drops these values together with the tapes that Hud_DrawElements leaves out.
  if (view_mode(g) != kViewCockpitless) {
    Hud_DrawHeadingValue(g, work);
    Hud_DrawTapeLabels(g, work, work->altitude, 1, 0);
    Hud_DrawTapeLabels(g, work, work->speed, 0, 2);
  }
  Hud_DrawPitchLabels(g, work);
  Hud_DrawAltitudeValue(g, work);
  Hud_DrawSpeedValue(g, work);
  Hud_DrawClock(g, work);
  Hud_DrawWeaponCounters(g, work);
  Hud_DrawWeaponModeLabel(g, work);
  Hud_DrawMissionLabel(g, work);
  Hud_DrawTeamScores(g, work);
  Hud_DrawTeamPanels(g, work);

  // The text drawers above may have bound another texture, and the radar comes next.
  Gfx_BindTexture(g, g_Gfx.ptr(), work->sheet_texture, 0);
  // Runs 0 to 31 and back to 0, and moves only on passes where the HUD is really drawn.
  const s32 cycle = *g_HudFrameCycle + 1;
  *g_HudFrameCycle = static_cast<u8>(cycle == kFrameCycle ? 0 : cycle);
  if (work->map_mode == 0)
    Radar_DrawFrame(g, work);
  else
    Radar_DrawMap(g, work, static_cast<f32>(work->map_mode) + kMapModeBase);

  Hud_DrawLateElements(g, work, target);
  // Leaves wrap and filter at the same values Hud_Handler sets after the labels.
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 0);
  Gfx_SetTexFilter(g, g_Gfx.ptr(), 1);
}

// Later elements cover earlier ones, so the call order is also the layering.
GAME_BODY(Hud_DrawElements, void, HudWorkP work, ObjectP target) {
  const bool instruments = view_mode(g) != kViewCockpitless;
  if (instruments) {
    Hud_DrawInstrumentFrame(g, work);
    Hud_DrawThrottleBar(g, work);
    Hud_DrawHeadingTape(g, work);
    Hud_DrawSpeedTape(g, work);
    Hud_DrawAltitudeTape(g, work);
    Hud_DrawRangeGauge(g, work);
  }
  // Called in view 2 as well: the panel frame tests the hidden flag itself, and only for its first
  // two records.
  Hud_DrawPanelFrame(g, work);
  Hud_DrawFlightPathMarker(g, work);
  Hud_DrawAfterburnerLamp(g, work);
  Hud_DrawLockMarkers(g, work);
  Hud_DrawAlignIndicator(g, work);
  Hud_DrawCounterFrames(g, work);
  Hud_DrawLockAngleReadout(g, work);
  Hud_DrawDockingLamps(g, work);
  Hud_DrawObjectiveText(g, work);
  Hud_DrawPlayerList(g, work);
  Hud_DrawGunPipper(g, work, target);
  // The same status bit puts up label 44 in Hud_DrawFlashes, so the reticles vanish while that
  // label is up for drawing.
  if (!(g_PlayerAircraft->state_flags & kStatusNoReticles)) {
    Hud_DrawBombReticle(g, work);
    Hud_DrawDispenserReticle(g, work);
    Hud_DrawForwardReticle(g, work);
    Hud_DrawWideRing(g, work);
    Hud_DrawForwardMark(g, work);
    Hud_DrawApproachBars(g, work);
  }
  if (work->markers_hidden == 0) Hud_DrawTargetMarkers(g, work);
  if (instruments) Hud_DrawPitchLadder(g, work);
}

// Runs after the radar or map, so these elements lie on top of it.
GAME_BODY(Hud_DrawLateElements, void, HudWorkP work, ObjectP target) {
  Hud_DrawMeterIcon(g, work);
  if (Config_GetPlayMode(g, config()) != kHudObjectPlayModeMultiplayer) Hud_DrawTargetKindIcon(g, work);
  Hud_DrawLauncherIcons(g, work);
  Hud_DrawMatchRoster(g, work);
  // Unbinds the sheet for the drawers that follow. An icon that relies on the sheet being bound
  // has to go above this line.
  Gfx_BindTexture(g, g_Gfx.ptr(), kHudNoTexture, 0);
  Hud_DrawTeamBeacons(g, work);
  Hud_DrawFreeLookBoresight(g, work);
  // The position's address is formed from the target, so a null target must be kept out here.
  if (target)
    Hud_DrawDirectionArrow(g, work, target.at(&GameObject::pos), Hud_ContactColour(g, work->colour, target), 0);
  Hud_DrawMeterBar(g, work);
  Hud_DrawDockingGuide(g, work);
}
