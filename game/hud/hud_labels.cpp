// The HUD's status labels: the five label slots of a frame (warnings, notices, the flashes other
// code starts), the red box behind a slot label, the blink phase that turns the HUD red, and the
// mission label chosen for the mission-status elements.
#include "game/hud/hud_draw.h"
#include "game/mission/mission.h"

namespace {

using namespace hud_k;

// Player status word (+540) and word +536 bits the labels read.
constexpr u32 kStatusAlarm = 0x40;
constexpr u32 kStatusDown = 0x20;
constexpr u32 kStatusShaken = 0x8;
constexpr u32 kStatusNotice1 = 0x100000;
constexpr u32 kStatusNotice2 = 0x200000;
constexpr u32 kStatusNotice3 = 0x1000000;
constexpr u32 kStatusWarning35 = 0x800000;
constexpr u32 kStatusWarning34 = 0x80000;
constexpr u32 kStatusHazard = 0x400000;
constexpr u32 kStatusNoSpecial = 0x4000000;
constexpr u32 kAbilityLabel17 = 0x40000000;
// Read from the player object's frame_flags, not from the status word: it brings up label 37 and
// holds Hud_BlinkPhase at 1 without blinking.
constexpr u32 kObjectRed = 0x80000;
constexpr u32 kObjectLabel33 = 0x40000;
constexpr s8 kHudLabelsPlayModeMultiplayer = 2;

// Shows a flash this frame and ages it: its timer runs down, then the label goes.
s32 take_flash(Ptr<u8> label, Ptr<u8> timer) {
  // The label is read before it is aged, so a timer of 2 shows it for three frames: 2 to 1, 1 to
  // 0, then a last one that clears the label.
  const s32 shown = *label;
  if (*timer != 0)
    *timer = static_cast<u8>(*timer - 1);
  else
    *label = kNoLabel;
  return shown;
}

// A new flash clears the slots after its own but leaves the earlier ones, which Hud_DrawFlashes
// prefers. Slot 1 started while slot 0 runs keeps its full timer until slot 0 empties.
void start_slot(s32 label, s32 slot, u8 frames) {
  if (slot < 0 || slot > 2) return;  // there are three slots
  *g_HudSlotFlash[slot] = static_cast<u8>(label);
  *g_HudSlotFlashTimer[slot] = frames;
  for (s32 s = slot + 1; s < 3; ++s) {
    if (*g_HudSlotFlash[s] == kNoLabel) continue;
    *g_HudSlotFlash[s] = kNoLabel;
    *g_HudSlotFlashTimer[s] = 0;
  }
}

// The red box behind a slot label: one sprite of coloured vertices, in the HUD sheet.
void draw_red_box(Game g) {
  // The two vertices are opposite corners: 32 x 16 texels from (32, 192) land on 32 x 16 pixels at
  // (224, 98), so the box is not scaled.
  const Ptr<HudColourVertex> v(FrameMem_Alloc(g, 2 * sizeof(HudColourVertex), 16));
  v[0].u = 32;
  v[0].v = 192;
  v[0].colour = 0xFF0000FF;
  v[0].x = 224;
  v[0].y = 98;
  v[1].u = 64;
  v[1].v = 208;
  v[1].colour = 0xFF0000FF;
  v[1].x = 256;
  v[1].y = 114;
  const GeListP list = ge_current_list();
  GeList_DrawArrayWrap(g, list, kHudPrimSprites, kHudColourVertexFormat, 2, 0, v.addr());
  GeList_PutWord(g, list, kHudVertexType);  // the sprite batches' vertex type again
}

}  // namespace

GAME_BODY(Hud_StartFireFlash, void, s32 element) {
  *g_HudFireFlash[0] = static_cast<u8>(element);
  *g_HudFireFlashTimer[0] = kFlashFrames;
}

// A slot outside 0 .. 2 starts nothing.
GAME_BODY(Hud_StartSlotFlash, void, s32 label, s32 slot) { start_slot(label, slot, kFlashFrames); }
GAME_BODY(Hud_StartSlotFlashLong, void, s32 label, s32 slot) { start_slot(label, slot, kFlashFramesLong); }

GAME_BODY(Hud_ResetFlashes, void) {
  for (s32 i = 0; i < 2; ++i) {
    *g_HudFireFlash[i] = kNoLabel;
    *g_HudFireFlashTimer[i] = 0;
  }
  for (s32 i = 0; i < 3; ++i) {
    *g_HudSlotFlash[i] = kNoLabel;
    *g_HudSlotFlashTimer[i] = 0;
  }
}

// With the alarm bit set, successive calls return 0, 1, 1, 0 and repeat. Each call moves the
// counter, so a second caller in the same frame would speed up the blink. Without the alarm the
// counter restarts at 0.
GAME_BODY(Hud_BlinkPhase, s32) {
  if (g_PlayerAircraft->state_flags & kStatusAlarm) {
    const u32 phase = *g_HudBlinkCounter;
    *g_HudBlinkCounter = (phase + 1) & 3;
    return phase == 1 || phase == 2 ? 1 : 0;
  }
  *g_HudBlinkCounter = 0;
  return ((*g_PlayerTransform)->frame_flags & kObjectRed) ? 1 : 0;
}

GAME_BODY(Hud_SelectLabelId, s16, s32 mission, s8 variant) {
  if (Config_GetPlayMode(g, hud_config()) == kHudLabelsPlayModeMultiplayer) {
    if (variant != 0) return -1;
    switch (mission) {
      case 0: return 162;
      case 6: return 164;
      case 7: return 166;
      case 8: return 160;
      default: return -1;
    }
  }
  const u32 flags = g_MissionWork->flags;
  if (!(flags & (MISSIONF_HUD_LABEL_A | MISSIONF_HUD_LABEL_B))) return -1;
  // Set B wins when both flags are set. With the table's values, mission 5 and variant 1 in set B
  // give 172 + 20 + 1 = 193.
  const s32 column = (flags & MISSIONF_HUD_LABEL_B) ? 1 : 0;
  if (variant == -1) return -1;
  if (mission < 0 || mission >= kHudLabelMissions) return -1;  // no label set beyond the table
  const s16 base = g_HudLabelBases[mission][column];
  // Mission 0 and missions above 30 lie inside the table but hold -1, so they end here rather than
  // at the range test.
  if (base == -1) return -1;
  return static_cast<s16>(base + variant);
}

GAME_BODY(Hud_DrawFlashes, void, HudWorkP work) {
  s32 label[5];
  for (s32 i = 0; i < 5; ++i) label[i] = *g_HudInitialLabels[i];
  bool alert = false;
  const u32 object_flags = (*g_PlayerTransform)->frame_flags;
  const u32 status = g_PlayerAircraft->state_flags;
  const bool result_state = g_MissionWork->state == MISSION_RESULT;
  const s8 special = Config_GetByte340(g, hud_config());
  // In the result state with a zero special byte, only labels 5, 7 and 19 pass. A label held back
  // here has still been aged by take_flash.
  const auto shown = [&](s32 n) { return n == 5 || n == 7 || n == 19 || !result_state || special != 0; };

  if (object_flags & kObjectRed)
    label[0] = 37;
  else if (object_flags & kObjectLabel33)
    label[0] = 33;

  s32 slot = 0;
  while (slot < 3 && *g_HudSlotFlash[slot] == kNoLabel) ++slot;
  if (slot < 3) {
    // A running flash takes the place of the notices below, even when their status bits are set.
    label[1] = take_flash(g_HudSlotFlash[slot], g_HudSlotFlashTimer[slot]);
  } else if ((status & kStatusDown) && Config_GetPlayMode(g, hud_config()) == kHudLabelsPlayModeMultiplayer) {
    // A downed player in multiplayer gets 18 or nothing; the three notices are not tried in that
    // case.
    label[1] = NetStats_IsOut(g, Net_GetLocalSlot(g)) ? 18 : -1;
  } else if (status & kStatusNotice2) {
    label[1] = 2;
  } else if (status & kStatusNotice1) {
    label[1] = 1;
  } else if (status & kStatusNotice3) {
    label[1] = 3;
  }

  // The order of the tests is the priority, as one label fits this slot. Only 35, 36 and 34 raise
  // the alert that can bring up text 32 further down.
  if (status & kStatusAlarm) {
    label[2] = 40;
  } else if (status & kStatusWarning35) {
    label[2] = 35;
    alert = true;
  } else if (status & kStatusShaken) {
    label[2] = 36;
    alert = true;
  } else if (status & kStatusWarning34) {
    label[2] = 34;
    alert = true;
  } else if ((status & kStatusHazard) && !(g_MissionWork->flags & MISSIONF_CLEARED)) {
    label[2] = 8;
  } else if (g_PlayerAircraft->ability_flags & kAbilityLabel17) {
    label[2] = 17;
  }

  if (*g_HudFireFlash[0] != kNoLabel) label[3] = take_flash(g_HudFireFlash[0], g_HudFireFlashTimer[0]);

  // The box goes on the list before the label texts, so the label lies on top of it. Text 32 needs
  // an empty slot 1: a label that is set but held back brings up neither.
  if (label[1] >= 0 && shown(label[1])) {
    draw_red_box(g);
  } else if (label[1] < 0 && alert && !result_state) {
    Text_DrawLocalized(g, g_FontSvc.addr, 32, 0);
  }

  if (status & kStatusNoSpecial) label[4] = 44;

  for (s32 n : label) {
    if (n < 0 || !shown(n)) continue;
    Gfx_BindTexture(g, g_Gfx.ptr(), work->sheet_texture, 0);
    Text_DrawLocalized(g, g_FontSvc.addr, n, 0);
  }
  // The test is above zero here, while the filter takes any non-zero value: a negative byte lets
  // labels through in the result state but never draws 39.
  if (special > 0 && !result_state) {
    Gfx_BindTexture(g, g_Gfx.ptr(), work->sheet_texture, 0);
    Text_DrawLocalized(g, g_FontSvc.addr, 39, 0);
  }
}
