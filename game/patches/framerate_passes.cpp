// The 60 FPS wrappers over what runs at every tick outside the object updates and counts or moves
// by 30 Hz frames: the sound engine's tick, and the draw passes and late updates (the model draw)
// that move or count what they draw (a unit's hatch and launch mark, a puff column's puffs, the
// hangar's aircraft animation). Each runs in every picture; what it moves by a step a drawn frame
// moves by the tick's share of a 30 Hz frame instead, and what it counts counts 30 Hz steps.
#include "game/effects/puff_effects.h"
#include "game/hangar/presentation/presentation.h"
#include "game/engine/objects/object_manager.h"
#include "game/flow/scene/scene.h"
#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"
#include "game/sound/manager/manager.h"
#include "game/units/special_units.h"
#include "game/units/unit_model.h"

// The sound engine's tick runs the library's clocks by the milliseconds since the last tick and
// counts in ticks the delays of delayed requests (given in 30 Hz frames), the release of ended
// voices and the positioned sounds' Doppler (a velocity per tick's milliseconds): it runs once per
// 30 Hz step, its milliseconds those of the step.
void sound_30(GuestContext* ctx, u8* ram) { framerate_legacy_step(g_fps_slots.sound, ctx, ram, false, 0); }

// A unit's pose in its draw pass drives its hatch node by a time step a pass.
void hatch_60(GuestContext* ctx, u8* ram) {
  const f32 delta = fps_scaling_delta();
  if (delta == 0.0f) {
    g_fps_slots.hatch(ctx, ram);
    return;
  }
  const FpsScaledConst step(fps_const(k_UnitHatchStep), fps_step_of_tick(k_UnitHatchStep, delta));
  g_fps_slots.hatch(ctx, ram);
}

// A puff column's draw pass moves its drawn puffs apart and up by a step a pass.
void column_60(GuestContext* ctx, u8* ram) {
  const f32 delta = fps_scaling_delta();
  if (ctx->a1() == MSG_UPDATE || delta == 0.0f) {
    g_fps_slots.column(ctx, ram);
    return;
  }
  const FpsScaledConst drift(fps_const(k_FxColumnDrift), fps_step_of_tick(k_FxColumnDrift, delta));
  const FpsScaledConst rise(fps_const(k_FxColumnRise), fps_step_of_tick(k_FxColumnRise, delta));
  g_fps_slots.column(ctx, ram);
}

// A unit's launch mark counts its 120 frames in its draw pass (and its update launches at 119):
// once per 30 Hz step.
void mark_30(GuestContext* ctx, u8* ram) { framerate_legacy_step(g_fps_slots.mark, ctx, ram, false, 0); }

// The hangar's aircraft plays its animation in its late update, where it is drawn: one rate step
// of its time a frame, to the animation's end. It is drawn in every picture; its time moves once
// per 30 Hz step.
void hangar_model_60(GuestContext* ctx, u8* ram) {
  const HangarModelWorkP w = model_work(ObjectP(ctx->a0()));
  if (ctx->a1() != MSG_LATE_UPDATE || !fps_counting() || !patch_in_user_ram(w.addr())) {
    g_fps_slots.hangar_model(ctx, ram);
    return;
  }
  const f32 before = w->animTime;
  g_fps_slots.hangar_model(ctx, ram);
  if (w->animTime != before + kHangarAnimRate) return;
  f32 t = before;
  for (u32 i = 0; i < g_fps.legacy_steps && t < kHangarAnimEnd; ++i) t += kHangarAnimRate;
  w->animTime = t;
}

// An event scene's object measures, in its draw request, its motion since the previous draw (the
// rates and the speed its next update drives the model's controls and its sound by), fades in or
// out by a step a draw, and lifts a parked aircraft by its clearance. Its update is a 30 Hz step:
// in a tick with no step the draw request runs (it draws the object) and then what it measured,
// faded and lifted is put back, so that the update sees one 30 Hz frame's motion and the fade
// takes as many 30 Hz frames as at 30 FPS.
void scene_object_60(GuestContext* ctx, u8* ram) {
  const ObjectP o(ctx->a0());
  const SceneObjWorkP w = scene_work(o);
  if (ctx->a1() != kSceneObjDrawRequest || !fps_counting() || g_fps.legacy_steps != 0 || !patch_in_user_ram(o.addr())) {
    g_fps_slots.scene_object(ctx, ram);
    return;
  }
  const SceneObjWork work = *w;
  const Vec4 pos = o->pos, rot2 = o->rot2;
  const u8 strength = o->effect_strength;
  g_fps_slots.scene_object(ctx, ram);
  w->previous = work.previous;
  for (s32 k = 0; k < 3; ++k) w->rates[k] = work.rates[k];
  w->speed = work.speed;
  w->flags = (w->flags & ~(kSceneObjFadeIn | kSceneObjFadeOut)) | (work.flags & (kSceneObjFadeIn | kSceneObjFadeOut));
  o->effect_strength = strength;
  o->pos = pos;
  o->rot2 = rot2;
}
