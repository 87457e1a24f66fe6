// The screen overlay: one long-lived object of class 98 that draws layers of pre-drawn sprites
// from sprite pack 27 over whatever screen is up: a backdrop (a still entry, an entry animated
// back and forth and one drawn in two alternating colours), an optional marker, and a top layer
// with a looping animation. Screens only switch its mode (fades, steady, dimmed, off) and its
// marker as they come and go.
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/flow/respack/respack.h"
#include "game/hud/hud_flags.h"
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"
#include "game/layer/provisional/front_end_road.h"

inline constexpr s32 kOverlayClass = 98;
inline constexpr s32 kOverlayPackResource = 27;

// The overlay's work area at object +224.
struct GUEST_RECORD OverlayWork {
  f32 phase;         // +0  the backdrop's animation phase, 0..maximum
  f32 speed;         // +4  phase change per 60 Hz tick
  f32 loop;          // +8  the top layer's animation time
  f32 fade;          // +12 fade timer in 60 Hz ticks
  u32 flags;         // +16 kOverlayMarker
  ResPackView pack;  // +20 the view of pack 27
  s16 texture;       // +56
  u8 mode;           // +58 0..5
  u8 alpha;          // +59 of every overlay sprite
};
GUEST_LAYOUT(OverlayWork, 60, (phase, 0), (speed, 4), (loop, 8), (fade, 12), (flags, 16), (pack, 20), (texture, 56),
             (mode, 58), (alpha, 59));
using OverlayWorkP = Ptr<OverlayWork>;

inline OverlayWorkP overlay_work(ObjectP o) { return OverlayWorkP(o.addr() + 224); }

inline constexpr u32 kOverlayMarker = 0x1;
inline constexpr u8 kOverlayModeOff = 3, kOverlayModeFresh = 2, kOverlayModeDeep = 5, kOverlayModeFrozen = 4;
inline constexpr s32 kOverlayModes = 6;

// What a mode does.
enum OverlayBehaviour : u8 {
  kOverlayOff = 0,
  kOverlayFadeIn = 1,
  kOverlayFadeOut = 2,
  kOverlaySteady = 3,
  kOverlayDimmed = 4,
};
inline constexpr u8 kOverlayDimmedAlpha = 96, kOverlaySteadyAlpha = 255;

// The overlay's constants.
struct GUEST_RECORD OverlayShape {
  f32 fade_ticks;      // +0  a fade's length
  f32 full_alpha;      // +4
  f32 phase_max;       // +8
  f32 start_speed;     // +12
  f32 up_speed;        // +16
  f32 down_speed;      // +20
  f32 colour_period;   // +24 entry 2's colour alternates every period
  f32 loop_wrap;       // +28
  f32 loop_scale;      // +32 the top animation's time = loop / scale
  f32 marker_scale;    // +36
  f32 backdrop_depth;  // +40
  f32 marker_depth;    // +44
  f32 top_depth;       // +48
};
GUEST_LAYOUT(OverlayShape, 52, (fade_ticks, 0), (full_alpha, 4), (phase_max, 8), (start_speed, 12), (up_speed, 16),
             (down_speed, 20), (colour_period, 24), (loop_wrap, 28), (loop_scale, 32), (marker_scale, 36),
             (backdrop_depth, 40), (marker_depth, 44), (top_depth, 48));

GUEST_VAR(provisional::g_MenuOverlay, u32, g_MenuOverlay);  // the overlay object; 0 none
// Chosen: the behaviour of each mode, the constants and the texture's resource name.
GUEST_VAR(provisional::k_OverlayModes, u8[kOverlayModes], k_OverlayModes);
GUEST_VAR(provisional::k_OverlayShape, OverlayShape, k_OverlayShape);
GUEST_VAR(provisional::k_OverlayTextureName, char[16], k_OverlayTextureName);

// Creates the overlay unless it exists.
GAME_FN(provisional::Menu_OverlayCreate, Menu_OverlayCreate, void);
GAME_FN(provisional::Menu_OverlayDestroy, Menu_OverlayDestroy, void);
GAME_FN(provisional::Menu_OverlayGet, Menu_OverlayGet, u32);
// Sets the overlay's mode when the overlay exists; modes 0 and 1 start their fade.
GAME_FN(provisional::Menu_OverlaySetMode, Menu_OverlaySetMode, void, u8 mode);
// 3 (off) without an overlay.
GAME_FN(provisional::Menu_OverlayGetMode, Menu_OverlayGetMode, u8);
// Shows or hides the marker.
GAME_FN(provisional::Menu_OverlaySetVisible, Menu_OverlaySetVisible, void, u32 on);
GAME_FN(provisional::Menu_OverlayInit, Menu_OverlayInit, void, OverlayWorkP w);
// Runs the mode step, then draws the backdrop when the overlay is seen.
GAME_FN(provisional::Menu_OverlayDrawBackdrop, Menu_OverlayDrawBackdrop, void, OverlayWorkP w);
GAME_FN(provisional::Menu_OverlayDrawMarker, Menu_OverlayDrawMarker, void);
GAME_FN(provisional::Menu_OverlayDrawTop, Menu_OverlayDrawTop, void, OverlayWorkP w);
GAME_FN(provisional::Menu_OverlayHandler, Menu_OverlayHandler, void, ObjectP o, u8 msg, u32 arg);

GAME_REACHED_BY_ADDRESS(Menu_OverlayHandler);  // class 98's handler
