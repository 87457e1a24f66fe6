// The global camera shake and the shake emitter.
#include "game/effects/camera_shake.h"

#include "game/effects/effects.h"
#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/player.h"
#include "game/replay/replay.h"

namespace {

// Shakes the view by adding random offsets to its look-at target, from one global level or from an
// emitter's own. A request is only a number left in a global; the next update moves the level
// towards it and clears it. Each update then asks for a post-update, where the offsets are added,
// and the global shake also draws a flash in its render pass.
constexpr u8 kMsgDrawFlash = MSG_DRAW10 + 2;  // the second 3-D render pass
constexpr s32 kViewModeNoShake = 2;
constexpr s32 kCameraShakeRunModePaused = 1;
constexpr s8 kMissionEmitterScale = 27;
constexpr u32 kReplayShake = 22;  // the replay plays it back by requesting a shake again
constexpr s32 kFlashMaterial = 3;
constexpr s32 kFlashDepthMode = 6;
constexpr s32 kCameraShakeTexturingOff = 512;

// Adds r × level × scale to x, y and z of the look-at target, r drawn afresh per axis.
void shake_target(Game g, f32 level, f32 scale, f32 lo, f32 hi) {
  // The offsets go on top of the current target and are not taken back here, so they pile up
  // unless the target is set anew between calls. Several shakes in one frame add together.
  const Vec4P t = g_ViewTarget.ptr();
  t->x = t->x + Rand_FloatRange(g, lo, hi) * level * scale;
  t->y = t->y + Rand_FloatRange(g, lo, hi) * level * scale;
  t->z = t->z + Rand_FloatRange(g, lo, hi) * level * scale;
}

// The screen-wide flash, its colour proportional to the level.
void draw_flash(Game g, f32 level) {
  const GfxStateP gfx = g_Gfx.ptr();
  Gfx_BeginObject(g, gfx, 0.0f);
  GuestFrame f(g);
  const Vec4P colour = f.alloc<Vec4>();
  *colour = Vec4{level * k_ShakeFlashRed, level * k_ShakeFlashGreen, level * k_ShakeFlashBlue, k_ShakeCeiling};
  const Ptr<f32> rect = f.alloc<f32>(4);
  rect[0] = 0.0f;
  rect[1] = 0.0f;
  rect[2] = k_ShakeFlashRight;
  rect[3] = k_ShakeFlashBottom;
  Gfx_ApplyMaterial(g, gfx, kFlashMaterial, kFlashDepthMode);
  Gfx_BindTexture(g, gfx, kCameraShakeTexturingOff, 0);
  Sprite_DrawRect(g, gfx, rect, colour, Ptr<const f32>{});
  Gfx_EndObject(g, gfx);
}

}  // namespace

// Calls made before the next update do not stack, as each stores the same value. The request is
// cleared by that update, so one call lifts the level by at most one step; a lasting shake needs a
// call per update.
GAME_BODY(Fx_StartCameraShake, void) {
  *g_CameraShakeRequest = k_ShakeRequest;
  if (const ObjectP player = *g_PlayerTransform) Replay_RecordEvent(g, player, kReplayShake, 0, 0);
}

GAME_BODY(Fx_CameraShakeHandler, void, ObjectP o, u8 msg, u32) {
  switch (msg) {
    case MSG_CREATE:
      *g_CameraShakeRequest = 0.0f;
      *g_CameraShakeLevel = 0.0f;
      break;
    case MSG_UPDATE: {
      const f32 step = *g_ft_delta_60HzTicks * k_ShakeRate;
      const f32 request = *g_CameraShakeRequest;
      f32 level = *g_CameraShakeLevel;
      // Both tests run: a step that carries the level past the request is taken back.
      if (level < request) level = level + step;
      if (request < level) level = level - step;
      // The negated tests also catch a NaN level, which becomes the ceiling. With no request, a
      // last step below 0 ends at exactly 0, which switches off shake and flash.
      if (!(level < k_ShakeCeiling)) level = k_ShakeCeiling;
      if (!(level > 0.0f)) level = 0.0f;
      *g_CameraShakeLevel = level;
      *g_CameraShakeRequest = 0.0f;
      Obj_RequestPostUpdate(g, o);
      break;
    }
    case MSG_POST_UPDATE: {
      const f32 level = *g_CameraShakeLevel;
      if (level > 0.0f && View_GetMode(g) != kViewModeNoShake && Obj_GetRunMode(g) != kCameraShakeRunModePaused)
        shake_target(g, level, k_ShakeScale, k_ShakeRandomLow, k_ShakeCeiling);
      break;
    }
    case kMsgDrawFlash: {
      const f32 level = *g_CameraShakeLevel;
      // Unlike the offsets, the flash does not depend on the run mode.
      if (level > 0.0f && View_GetMode(g) != kViewModeNoShake) draw_flash(g, level);
      break;
    }
    default: break;
  }
}

GAME_BODY(Fx_ShakeEmitterHandler, void, ObjectP o, u8 msg, u32) {
  switch (msg) {
    case MSG_CREATE: o.store<f32>(kShakeEmitterLevel, k_EmitterLevel); break;
    case MSG_UPDATE: {
      // Nothing here raises the level again: from 1 with a loss of 0.25 per update, it would reach
      // 0 after four updates and stay there.
      f32 level = o.load<f32>(kShakeEmitterLevel) - *g_ft_delta_60HzTicks * k_EmitterDecay;
      if (!(level > 0.0f)) level = 0.0f;
      o.store<f32>(kShakeEmitterLevel, level);
      Obj_RequestPostUpdate(g, o);
      break;
    }
    case MSG_POST_UPDATE: {
      const f32 level = o.load<f32>(kShakeEmitterLevel);
      if (Obj_GetRunMode(g) == kCameraShakeRunModePaused || !(level > 0.0f)) break;
      const f32 scale =
          Config_GetMissionId(g, g_Config.ptr()) == kMissionEmitterScale ? k_EmitterScaleM27 : k_EmitterScale;
      shake_target(g, level, scale, k_EmitterRandomLow, k_EmitterLevel);
      break;
    }
    default: break;
  }
}
