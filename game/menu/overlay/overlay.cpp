// The screen overlay: its object, the mode step with the fades, and its three layers.
#include "game/menu/overlay/overlay.h"

#include <array>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/window/window.h"
#include "game/menu/text/sprite_text.h"
#include "game/mission/mission.h"

// Modes 0 and 1 fade in and out, 2 and 5 are steady, 3 off and 4 dimmed.
PROVISIONAL_VALUE(k_OverlayModes, std::array<u8, kOverlayModes>{kOverlayFadeIn, kOverlayFadeOut, kOverlaySteady,
                                                                kOverlayOff, kOverlayDimmed, kOverlaySteady});
// The layers' depths are view-space z, which the depth-sorted pass orders only below 0 (every z
// from 0 up sorts as one depth, in the order the sort leaves its ties): the backdrop and the
// marker behind everything else (in mode 5 they join the first 3-D pass's far layer, behind the
// models), the top layer in front of them, all three behind the windows and the loading text.
PROVISIONAL_VALUE(k_OverlayShape, OverlayShape{30.0f, 255.0f, 120.0f, 0.5f, 0.5f, -0.5f, 8.0f, 480.0f, 2.0f, 1.0f,
                                               -75000.0f, -74000.0f, -40.0f});
// A texture resource: its name carries the texture kind fragment ("_T") the registry files it by.
PROVISIONAL_STRING(k_OverlayTextureName, "OVERLAY_T");

namespace {

inline constexpr u32 kRgbBackdrop = 0x7F7F7F, kRgbAlternate = 0x7C7C7C, kRgbTopShade = 0x404040,
                     kRgbTopLight = 0xFFFFFF;
inline constexpr s16 kMarkerX = -16, kMarkerY = -8;
inline constexpr s32 kAllParts = -1;

ObjectP overlay() { return ObjectP(*g_MenuOverlay); }

// A mode outside the table is off.
u8 behaviour(u8 mode) { return mode < kOverlayModes ? *k_OverlayModes[mode] : static_cast<u8>(kOverlayOff); }

u32 colour(u8 alpha, u32 rgb) { return (static_cast<u32>(alpha) << 24) | rgb; }

void sprite_setup(Game g, s32 material) {
  GeList_PutWord(g, ge_current_list(), kGeVtype | kVtypeSprite);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), material, 6);
}

void overlay_set_colour(Game g, u32 c) { GeList_SetColor(g, ge_current_list(), c); }

// Runs the fade timer down by the frame; true while it was still running.
bool run_fade(OverlayWorkP w) {
  if (w->fade <= 0.0f) {
    w->fade = 0.0f;
    return false;
  }
  w->fade = w->fade - *g_ft_delta_60HzTicks;
  if (w->fade < 0.0f) w->fade = 0.0f;
  return true;
}

void mode_step(OverlayWorkP w) {
  const OverlayShape k = *k_OverlayShape;
  switch (behaviour(w->mode)) {
    case kOverlayFadeIn:
      run_fade(w);
      w->alpha = static_cast<u8>(static_cast<u32>(k.full_alpha - (w->fade / k.fade_ticks) * k.full_alpha));
      break;
    case kOverlayFadeOut:
      if (!run_fade(w)) w->mode = kOverlayModeOff;
      w->alpha = static_cast<u8>(static_cast<u32>((w->fade / k.fade_ticks) * k.full_alpha));
      break;
    case kOverlayDimmed: w->alpha = kOverlayDimmedAlpha; break;
    case kOverlaySteady: w->alpha = kOverlaySteadyAlpha; break;
    default: w->alpha = 0; break;
  }
}

// Each layer in a sub-list of its own.
template <typename F>
void layer(Game g, f32 depth, F draw) {
  Gfx_BeginObject(g, g_Gfx.ptr(), depth);
  draw();
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace

GAME_BODY(Menu_OverlayCreate, void) {
  if (*g_MenuOverlay != 0) return;
  *g_MenuOverlay = Obj_SpawnClass(g, kOverlayClass, 0, Ptr<Vec4>(), Ptr<Vec4>(), ObjectP(), 0).addr();
}

GAME_BODY(Menu_OverlayDestroy, void) {
  if (*g_MenuOverlay == 0) return;
  Obj_SetState(g, overlay(), OBJ_DYING);
  *g_MenuOverlay = 0;
}

GAME_BODY(Menu_OverlayGet, u32) { return *g_MenuOverlay; }

GAME_BODY(Menu_OverlaySetMode, void, u8 mode) {
  if (*g_MenuOverlay == 0) return;
  const OverlayWorkP w = overlay_work(overlay());
  w->mode = mode;
  if (mode == 0 || mode == 1) w->fade = k_OverlayShape->fade_ticks;
}

GAME_BODY(Menu_OverlayGetMode, u8) { return *g_MenuOverlay != 0 ? overlay_work(overlay())->mode : kOverlayModeOff; }

GAME_BODY(Menu_OverlaySetVisible, void, u32 on) {
  if (*g_MenuOverlay == 0) return;
  const OverlayWorkP w = overlay_work(overlay());
  w->flags = (w->flags & ~kOverlayMarker) | (on != 0 ? kOverlayMarker : 0);
}

GAME_BODY(Menu_OverlayInit, void, OverlayWorkP w) {
  ResTable_Bind(g, w.at(&OverlayWork::pack), Res_GetById(g, kOverlayPackResource));
  w->texture = static_cast<s16>(Res_GetByName(g, k_OverlayTextureName.ptr()));
  w->phase = 0.0f;
  w->speed = k_OverlayShape->start_speed;
  w->loop = 0.0f;
  w->fade = 0.0f;
  w->mode = kOverlayModeFresh;
  w->flags = 0;
}

GAME_BODY(Menu_OverlayDrawBackdrop, void, OverlayWorkP w) {
  mode_step(w);
  if (w->alpha == 0) return;
  const OverlayShape k = *k_OverlayShape;
  if (w->mode != kOverlayModeFrozen) {
    w->phase = w->phase + w->speed * *g_ft_delta_60HzTicks;
    if (k.phase_max <= w->phase) {
      w->speed = k.down_speed;
      w->phase = k.phase_max;
    } else if (w->phase < 0.0f) {
      w->speed = k.up_speed;
      w->phase = 0.0f;
    }
  }
  const ResPackViewP pack = w.at(&OverlayWork::pack);
  sprite_setup(g, 2);
  overlay_set_colour(g, colour(w->alpha, kRgbBackdrop));
  Gfx_BindTexture(g, g_Gfx.ptr(), w->texture, 0);
  Text_SpriteDrawDefault(g, pack, 0, kAllParts);
  SpriteAnim_Draw(g, pack, 2 * static_cast<s32>(w->phase), 1);
  sprite_setup(g, 3);
  if ((static_cast<s32>(w->loop / k.colour_period) & 2) != 0) overlay_set_colour(g, colour(w->alpha, kRgbAlternate));
  Text_SpriteDrawDefault(g, pack, 2, kAllParts);
}

GAME_BODY(Menu_OverlayDrawMarker, void) {
  if (*g_MenuOverlay == 0) return;
  const OverlayWorkP w = overlay_work(overlay());
  if (w->alpha == 0) return;
  GeList_PutWord(g, ge_current_list(), kGeVtype | kVtypeSprite);
  Gfx_BindTexture(g, g_Gfx.ptr(), w->texture, 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  overlay_set_colour(g, colour(w->alpha, kRgbBackdrop));
  if ((w->flags & kOverlayMarker) != 0)
    Text_SpriteDraw(g, w.at(&OverlayWork::pack), 5, kMarkerX, kMarkerY, kAllParts, k_OverlayShape->marker_scale, 0);
}

GAME_BODY(Menu_OverlayDrawTop, void, OverlayWorkP w) {
  if (w->alpha == 0) return;
  const OverlayShape k = *k_OverlayShape;
  w->loop = w->loop + *g_ft_delta_60HzTicks;
  if (k.loop_wrap <= w->loop) w->loop = 0.0f;
  const ResPackViewP pack = w.at(&OverlayWork::pack);
  GeList_PutWord(g, ge_current_list(), kGeVtype | kVtypeSprite);
  Gfx_BindTexture(g, g_Gfx.ptr(), w->texture, 0);
  overlay_set_colour(g, colour(w->alpha, kRgbTopShade));
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 4, 6);
  Text_SpriteDrawDefault(g, pack, 4, kAllParts);
  overlay_set_colour(g, colour(w->alpha, kRgbTopLight));
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 3, 6);
  Text_SpriteDrawDefault(g, pack, 3, kAllParts);
  Hud_SetFlagBits(g, pack.addr(), kPackFlagKeyTransform | kPackFlagFixedColours, 1);
  SpriteAnim_Draw(g, pack, static_cast<s32>(w->loop / k.loop_scale), 6);
  Hud_SetFlagBits(g, pack.addr(), kPackFlagKeyTransform | kPackFlagFixedColours, 0);
}

GAME_BODY(Menu_OverlayHandler, void, ObjectP o, u8 msg, u32) {
  const OverlayWorkP w = overlay_work(o);
  const OverlayShape k = *k_OverlayShape;
  const auto backdrop_and_marker = [&] {
    layer(g, k.backdrop_depth, [&] { Menu_OverlayDrawBackdrop(g, w); });
    layer(g, k.marker_depth, [&] { Menu_OverlayDrawMarker(g); });
  };
  switch (msg) {
    case MSG_CREATE: Menu_OverlayInit(g, w); break;
    case MSG_DRAW10:
      if (w->mode == kOverlayModeDeep) backdrop_and_marker();
      break;
    case MSG_DRAW25:
      if (w->mode != kOverlayModeDeep) backdrop_and_marker();
      layer(g, k.top_depth, [&] { Menu_OverlayDrawTop(g, w); });
      break;
    default: break;
  }
}
GAME_BODY_AT_WORD(Menu_OverlayHandler, g_ObjClassTable[kOverlayClass].at(&ObjClassRecord::handler).addr());
