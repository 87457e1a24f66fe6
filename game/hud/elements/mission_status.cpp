// The mission-status elements: the mission label, the meter icon and bar, the mission counter
// (the score text in multiplayer) and the clock.
#include "game/engine/resources/res_registry.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/layer/guest_frame.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/net_sync.h"

namespace {

using namespace hud_elements_k;

constexpr s8 kMissionStatusPlayModeMultiplayer = 2;
constexpr s32 kGroupCounter = 20;
constexpr s32 kGroupClock = 22;
constexpr s32 kGroupMeterIcon = 69;
constexpr s32 kGroupMeterBar = 70;
constexpr s32 kIconResource = 33;
constexpr u32 kTextBytes = 256;
constexpr u32 kPartBytes = 32;
constexpr s32 kPrimStrip = 4;
constexpr u32 kVertexS16 = 0x00800100;

// An id of -1 means there is no label. The meter icon and the meter bar test it too, so all three
// elements appear and disappear together.
s16 label_id(Game g) { return Hud_SelectLabelId(g, Config_GetMissionId(g, hud_config()), *g_HudLabelVariant); }
bool mission_status_multiplayer(Game g) {
  return Config_GetPlayMode(g, hud_config()) == kMissionStatusPlayModeMultiplayer;
}
Ptr<u8> mission_status_rules(Game g) { return Ptr<u8>(NetRules_Get(g)); }

}  // namespace

GAME_BODY(Hud_DrawMissionLabel, void, HudWorkP work) {
  const s16 id = label_id(g);
  if (id != -1) Text_DrawLocalized(g, g_FontSvc.addr, id, work->colour);
}

// Without the icon table nothing is drawn.
GAME_BODY(Hud_DrawMeterIcon, void, HudWorkP work) {
  if (label_id(g) == -1) return;
  const u32 table = Res_GetById(g, kIconResource);
  const HudSpriteP rec = hud_record(g, kGroupMeterIcon, 0);
  // The texture is bound before the check below, so the binding changes even when no icon is
  // drawn.
  Gfx_BindTexture(g, g_Gfx.ptr(), work->mission_texture2, 0);
  if (!table || !rec) return;
  // Entries are 4 bytes each after a 4-byte header, and the mission flag picks entry 0 or 1. Entry
  // 1 starts at table + 8, so its u is read from table + 9 and its v from table + 10.
  const u32 entry = table + 4 + 4 * ((g_MissionWork->flags & MISSIONF_HUD_LABEL_B) ? 1u : 0u);
  const s32 u = load<u8>(entry + 1), v = load<u8>(entry + 2);
  Hud_SetColour(g, work->colour);
  HudSpriteBatch batch(g, 1);
  // A 64 x 64 texel area is fitted to the rectangle between the record's opposite corners 0 and 2,
  // whatever its size.
  batch.add(u, v, hud_trunc(rec->corner[0].x), hud_trunc(rec->corner[0].y), u + 64, v + 64, hud_trunc(rec->corner[2].x),
            hud_trunc(rec->corner[2].y));
  batch.draw();
}

// The bar grows from the left edge of its layout record: the meter is a fraction of the full
// width, so a width of 80 at 0.5 fills 40.
GAME_BODY(Hud_DrawMeterBar, void, HudWorkP work) {
  (void)work;
  if (label_id(g) == -1) return;
  const HudSpriteP rec = hud_record(g, kGroupMeterBar, 0);
  if (!rec) return;
  const f32 meter = *g_HudMeter;
  const s32 w = hud_trunc(rec->corner[2].x - rec->corner[0].x);
  const s32 filled = hud_trunc(static_cast<f32>(w) * meter);
  // Both comparisons are strict, so a meter exactly on a threshold already takes the colour of the
  // next band.
  Hud_SetColour(g, meter < kMeterLow ? 0xBF609000 : meter < kMeterHigh ? 0xBF009090 : 0xBF000090);
  const s32 x0 = hud_trunc(rec->corner[0].x), y0 = hud_trunc(rec->corner[0].y), y2 = hud_trunc(rec->corner[2].y);
  // Four vertices of three s16 each, which makes 6 bytes per vertex with no texture coordinates.
  const Ptr<s16> v(FrameMem_Alloc(g, 4 * 6, 16));
  // Strip order: top left, top right, bottom left, bottom right. Going round the outline instead
  // would make the two triangles overlap and leave a gap.
  const s32 xy[4][2] = {{x0, y0}, {x0 + filled, y0}, {x0, y2}, {x0 + filled, y2}};
  for (s32 i = 0; i < 4; ++i) {
    v[3 * i] = static_cast<s16>(xy[i][0]);
    v[3 * i + 1] = static_cast<s16>(xy[i][1]);
    v[3 * i + 2] = 0;
  }
  const GeListP list = ge_current_list();
  GeList_DrawArrayWrap(g, list, kPrimStrip, kVertexS16, 4, 0, v.addr());
  // The vertex type stays in force in the list, so the HUD's own is put back; otherwise later
  // sprites could be read with the 6-byte layout.
  GeList_PutWord(g, list, kHudVertexType);
}

// A positive mission goal gives "counter/goal" in every mode that gets this far. Without one,
// single player shows the bare counter, and multiplayer builds its text from two parts, the score
// and a second value chosen by the rules.
GAME_BODY(Hud_DrawMissionCounter, void, HudWorkP work) {
  const bool mp = mission_status_multiplayer(g);
  if (mp && mission_status_rules(g)[1] == 1) return;  // team battles show their own panels
  GuestFrame f(g);
  const Ptr<char> text = f.alloc<char>(kTextBytes);
  const s32 counter = Config_GetWord280(g, hud_config());
  const s32 goal = Mission_GetScoreTarget(g);
  if (goal > 0) {
    libc::snprintf(g, text, kTextBytes, k_HudCounterFormat.ptr(), counter, goal);
    Hud_DrawString(g, kGroupCounter, text, work->colour, 0, 0, {}, 0);
    return;
  }
  if (!mp) {
    Hud_DrawNumber(g, kGroupCounter, counter, work->colour, 0, 0, {});
    return;
  }
  const Ptr<char> s1 = f.alloc<char>(kPartBytes);
  const Ptr<char> s2 = f.alloc<char>(kPartBytes);
  const Ptr<s16> offset = f.alloc<s16>(2);
  offset[0] = 0;
  offset[1] = 0;
  const s32 score = NetStats_GetScore(g, Net_GetLocalPlayer(g));
  // The goal is shown only when this rules byte is below 5; from 5 up the score stands alone.
  if (mission_status_rules(g)[3] < 5)
    libc::snprintf(g, s1, kPartBytes, k_HudScoreGoalFormat.ptr(), score, NetRules_GetValue3(g));
  else
    libc::snprintf(g, s1, kPartBytes, k_HudScoreFormat.ptr(), score);
  const u8 mode = mission_status_rules(g)[14];
  // Emptied first, because modes other than 1 and 4 write nothing here and the combine step below
  // still reads it. With both parts the text looks like "3/10  2/5", the gap coming from the
  // second format.
  s2[0] = 0;
  if (mode == 1)
    libc::snprintf(g, s2, kPartBytes, k_HudSecondPartFormat.ptr(), NetStats_GetKills(g, Net_GetLocalSlot(g)),
                   NetRules_GetValue12(g));
  else if (mode == 4)
    libc::snprintf(g, s2, kPartBytes, k_HudSecondPartFormat.ptr(), NetMatch_GetPlayerFlagByte(g, Net_GetLocalSlot(g)),
                   NetRules_GetValue11(g));
  // At the end of a free-for-all the won part blinks: hidden 3 frames in 8, the other in place.
  if (mission_status_rules(g)[1] == 0 && !NetMatch_IsRunning(g)) {
    const u32 result = NetMatch_GetResultByte(g);
    const s32 local = Net_GetLocalSlot(g);
    if (local >= 0 && local < 8 && (result & (1u << local)) && work->counter8 >= 5) {
      if (result & 0x20) {
        // The width must be measured before s1 is emptied: it becomes the x offset that keeps the
        // second part where it was. Hiding the second part needs no offset, as nothing follows it.
        offset[0] = static_cast<s16>(Hud_MeasureText(g, kGroupCounter, 0, s1));
        s1[0] = 0;
      } else if (result & 0x40) {
        s2[0] = 0;
      }
    }
  }
  libc::snprintf(g, text, kTextBytes, k_HudCombineFormat.ptr(), s1, s2);
  Hud_DrawString(g, kGroupCounter, text, work->colour, 0, 0, offset, 0);
}

// Multiplayer counts down to an end time in microseconds, single player from the remaining frames;
// both end up as minutes, seconds and hundredths, with the minutes wrapping at 60.
GAME_BODY(Hud_DrawClock, void, HudWorkP work) {
  GuestFrame f(g);
  const Ptr<char> text = f.alloc<char>(kTextBytes);
  if (mission_status_multiplayer(g)) {
    const s32 end = Config_GetWord272(g, hud_config());
    if (end == -1) {
      libc::snprintf(g, text, kTextBytes, k_HudNoLimitText.ptr());
    } else {
      const s32 left = end - static_cast<s32>(Config_GetTimeMicros(g, hud_config()));
      // Once the end time has passed the clock stays at 00:00.00 instead of going negative.
      const s32 t = left > 0 ? left : 0;
      // For t = 83456789 the minutes are 1, the seconds 83 % 60 = 23 and the hundredths 8345 -
      // 8300 = 45, shown as 01:23.45.
      libc::snprintf(g, text, kTextBytes, k_HudClockFormat.ptr(), t / 60000000 % 60, t / 1000000 % 60,
                     t / 10000 - 100 * (t / 1000000));
    }
  } else {
    const f32 hundredths = static_cast<f32>(Mission_GetRemainingFrames(g)) * kHundredthsPerFrame;
    const u32 c = alx_trunc_wu_s(hundredths);
    // Here c is already in hundredths: 8345 gives 1 minute, 83 % 60 = 23 seconds and 45, again
    // 01:23.45.
    libc::snprintf(g, text, kTextBytes, k_HudClockFormat.ptr(), c / 6000 % 60, c / 100 % 60, c % 100);
  }
  Hud_DrawString(g, kGroupClock, text, work->colour, 0, 0, {}, 0);
}
