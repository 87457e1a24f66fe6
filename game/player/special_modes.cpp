// The special flight modes of the player object's second per-frame pass, and the guide
// geometry of the rendezvous (mode 1).
#include "game/player/special_modes.h"

#include <algorithm>
#include <cmath>

#include "game/engine/model/model_objects.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/player/flight_model.h"
#include "game/player/player_sounds.h"
#include "game/replay/replay.h"
#include "game/units/npc.h"

namespace {

// The stage bodies of mode 1 and of modes 3 and 5, in code order.
constexpr u32 kRendezvousBodies[10] = {0x088687b4, 0x08868804, 0x08868854, 0x088688a4, 0x088688fc,
                                       0x08868b3c, 0x08868c74, 0x08869000, 0x08869130, 0x08869218};
// A body's position in this array is the case number it selects in approach, so the order here and
// the case labels must change together. Six table indices, 0 to 5, share these four bodies.
constexpr u32 kApproachBodies[4] = {0x08869b64, 0x08869c24, 0x08869cc0, 0x08869d1c};

constexpr u32 kNameBuffer = 32;  // room of the partner's locator name (chosen)
constexpr u32 kDockSound = 0x31000041;
constexpr s32 kUrgent = 300;
constexpr s32 kDistanceCall = -1;

AircraftP special_modes_block() { return g_PlayerAircraft.ptr(); }
f32 img(u32 addr) { return ::load<f32>(addr); }

// The cooldown goes in by address, so the prompts of these modes all work against the one
// radio_cooldown of the player work.
void radio(Game g, PlayerWorkP w, s32 id, s32 urgency) {
  Player_Radio(g, id, w.at(&PlayerWork::radio_cooldown), urgency);
}

// The world position of a locator of the object's model, or the object's own position when
// the model has no such locator.
void locator_or_position(Game g, ObjectP o, Ptr<const char> name, MtxP scratch, Vec4P out) {
  // A negative result means the model lacks the locator. Otherwise the point is the translation in
  // row 3 of the matrix: three rows of 16 bytes put it at byte 48.
  if (Model_LocatorWorldByName(g, o, name, scratch) >= 0) {
    *out = Ptr<Vec4>(scratch.addr() + 48)[0];
  } else {
    *out = o->pos;
  }
}

// The guide geometry: P the partner's point, Q the player's, dist |P - Q|, R the difference
// projected to the screen, scaled, offset and clamped, G the scaled offset before that.
void guide_geometry(Game g, ObjectP player, ObjectP partner, Vec4P p, Vec4P q, Vec4P r, Vec4P offset, Ptr<f32> dist,
                    const GuideConsts& k) {
  GuestFrame frame(g);
  Ptr<char> name = frame.alloc<char>(kNameBuffer);
  MtxP scratch = frame.alloc<Mtx>();
  Vec4P diff = frame.alloc<Vec4>();
  // mount_mode is sign extended on its way to the format, so a byte of 255 arrives as -1.
  libc::snprintf(g, name, kNameBuffer, k_PartnerLocatorFormat,
                 static_cast<s32>(static_cast<s8>(g_PlayerAircraft->live_row.mount_mode)));
  // Both lookups share one scratch matrix. That works because each copies its point out before the
  // next call fills the matrix again.
  locator_or_position(g, partner, name, scratch, p);
  locator_or_position(g, player, k_PlayerLocatorName, scratch, q);
  *diff = Vec4{p->x - q->x, p->y - q->y, p->z - q->z, p->w - q->w};
  *dist = Vec4_Length(g, diff);

  *r = Vec4{p->x - q->x, p->y - q->y, p->z - q->z, img(k.w)};
  // The transform is done in place. Only x and y are reworked below; z keeps the transform's
  // result, which the hold test of rendezvous reads.
  Mtx_TransformVec4(g, r, r, g_ViewProjMatrix.ptr());
  r->x *= img(k.scale);
  r->y *= img(k.scale);
  *offset = Vec4{r->x, r->y, 0.0f, 0.0f};
  // offset was saved just before this, so its length measures how far the guide is from its
  // centre, free of the screen shift and the clamping. The y axis is flipped here: with a base of
  // 100, a scaled y of 30 would land at 70.
  r->x += img(k.x_offset);
  r->y = img(k.y_base) - r->y;
  if (r->x < img(k.x_lo)) r->x = img(k.x_lo);
  if (r->x > img(k.x_hi)) r->x = img(k.x_hi);
  if (r->y < img(k.y_lo)) r->y = img(k.y_lo);
  if (r->y > img(k.y_hi)) r->y = img(k.y_hi);
}

// Moves value toward target by at most step (taking it at once from 0).
f32 follow(f32 value, f32 target, f32 step) {
  if (value == 0.0f) return target;
  // The min and max stop the step from overshooting. With a step of 8, 100 moves to 108 for a
  // target of 200, but to 105 for a target of 105.
  if (value < target) return std::min(value + step, target);
  if (value > target) return std::max(value - step, target);
  return value;
}

// The clamp keeps the grade inside a block of five consecutive radio messages. In mode 1, 8408 + 4
// = 8412 is the last graded message and 8413 is already the closing one; the blocks at 8470 and
// 8530 are bounded the same way.
s16 grade(Game g, s32 mode) { return static_cast<s16>(std::clamp(Campaign_PickTimedValue(g, mode), 0, 4)); }

void end_mission_state() { g_MissionWork->state = MISSION_RESULT; }

// ---- mode 1: rendezvous ---------------------------------------------------------------------
void rendezvous(Game g, ObjectP o, PlayerWorkP w) {
  AircraftP b = special_modes_block();
  // Without a partner the whole step is skipped: stage, timer and reticle keep their values until
  // the handle resolves again.
  const ObjectP partner = Obj_FromHandle(g, g_ObjectTable.ptr(), b->target_handle);
  if (!partner) return;
  // The partner's pace is derived from the player's speed on each frame, less a fixed offset and
  // scaled by the frame time.
  Npc_HoldSpeed(g, partner, (b->speed_settle - k_RendezvousPaceOffset) * *g_ft_delta_60HzTicks);

  GuestFrame frame(g);
  Vec4P p = frame.alloc<Vec4>();
  Vec4P q = frame.alloc<Vec4>();
  Vec4P r = frame.alloc<Vec4>();
  Vec4P offset = frame.alloc<Vec4>();
  Ptr<f32> dist = frame.alloc<f32>();
  guide_geometry(g, o, partner, p, q, r, offset, dist, kRendezvousGuide);
  const f32 d = static_cast<f32>(std::fabs(static_cast<f64>(*dist / k_RendezvousDistanceScale)));
  // v is the move that puts the player's locator on the partner's point, since shifting the object
  // shifts its locator equally. It is taken before any stage moves the player and is not refreshed
  // within the frame.
  const Vec4 v{p->x - q->x, p->y - q->y, p->z - q->z, p->w - q->w};
  // The other mode steps use this same byte as their timer. It wraps after 255, so a frame limit
  // must stay below that; the largest one here is 241.
  u8& timer = b->lock_hold_frames[0];
  const auto move_by_v = [&] {
    o->pos.x += v.x;
    o->pos.y += v.y;
    o->pos.z += v.z;
  };

  // The stage indexes the image's table, so it must be checked before the lookup.
  if (w->mode_stage <= 9) {
    switch (jump_case(g, g_PlayerRendezvousStages.addr, w->mode_stage, kRendezvousBodies)) {
      case 0:
        // The distance stages fall through, so one frame can pass several thresholds, each with
        // its own call. A stage already passed is entered further down and does not repeat its
        // call. All of them also reach the hold test of stage 4.
        if (d < k_RendezvousStage0) {
          w->mode_stage = 1;
          radio(g, w, kRadioRendezvousNear[0], kDistanceCall);
        }
        [[fallthrough]];
      case 1:
        if (d < k_RendezvousStage1) {
          w->mode_stage = 2;
          radio(g, w, kRadioRendezvousNear[1], kDistanceCall);
        }
        [[fallthrough]];
      case 2:
        if (d < k_RendezvousStage2) {
          w->mode_stage = 3;
          radio(g, w, kRadioRendezvousNear[2], kDistanceCall);
        }
        [[fallthrough]];
      case 3:
        if (d < k_RendezvousStage3) {
          w->mode_stage = 4;
          radio(g, w, kRadioRendezvousNear[3], kDistanceCall);
          // Frames held before this last threshold do not count towards the hold.
          timer = 0;
        }
        [[fallthrough]];
      case 4:  // hold position for 60 frames
        // All three tests must pass on consecutive frames, because a single miss sets the timer
        // back to 0. The count is raised before it is compared, so the 61st good frame completes
        // the hold.
        if (Vec4_Length(g, offset) < k_HoldGuideLimit && std::fabs(static_cast<f64>(r->z)) < k_HoldDepthLimit &&
            std::fabs(static_cast<f64>(o->rot2.y)) < k_HoldYawLimit) {
          ++timer;
          // The flag outlives this stage: stages 7 and 9 wait for it and clear it as they end the
          // mission state, which makes that a single event.
          b->ability_flags |= PLA_POSITION_HELD;
          if (timer >= 61) {
            radio(g, w, kRadioHoldDone, kUrgent);
            w->mode_stage = 5;
            timer = 0;
            // The grade is picked before the frame counter is stopped and stored, because the
            // message that uses it comes only on docking in stage 6.
            w->rendezvous_grade = grade(g, kModeRendezvous);
            Mission_StopFrameCounter(g);
          }
        } else {
          radio(g, w, Player_ChoosePositionCallB(g, q, p, b, w), kUrgent);
          b->ability_flags &= ~PLA_POSITION_HELD;
          timer = 0;
        }
        break;
      case 5:  // level the aircraft
        Aircraft_LevelAttitude(g, o, b);
        // Only rotation about x and z has to settle; y was checked during the hold.
        if (std::fabs(static_cast<f64>(o->rot2.x)) * k_LevelScale <= k_LevelLimit &&
            std::fabs(static_cast<f64>(o->rot2.z)) * k_LevelScale <= k_LevelLimit) {
          w->mode_stage = 6;
        }
        break;
      case 6: {  // move onto the partner's point by capped steps
        Aircraft_LevelAttitude(g, o, b);
        const f32 step = k_DockStep;
        const f32 low = k_DockLowBound;
        // Each axis is capped by itself. With a step of 0.5 and a low bound of -0.5, a gap of 1.2
        // to a still partner closes by 0.5, 0.5 and then the remaining 0.2, landing exactly on the
        // point.
        const auto toward = [&](f32 p, f32 vc) {
          if (vc > step) return p + step;
          if (vc < low) return p - step;
          return p + vc;
        };
        o->pos.x = toward(o->pos.x, v.x);
        o->pos.y = toward(o->pos.y, v.y);
        o->pos.z = toward(o->pos.z, v.z);
        const f64 lim = k_DockedLimit;
        // This tests the gap measured before the move above, and every axis must be within the
        // limit.
        if (std::fabs(static_cast<f64>(v.x)) < lim && std::fabs(static_cast<f64>(v.y)) < lim &&
            std::fabs(static_cast<f64>(v.z)) < lim) {
          radio(g, w, kRadioDocked + w->rendezvous_grade, kUrgent);
          w->mode_stage = 7;
        }
        break;
      }
      case 7:
        Aircraft_LevelAttitude(g, o, b);
        // From here on the full gap is closed on each frame without a cap, so the player stays
        // fixed to the moving partner.
        move_by_v();
        Mission_RequestEnd(g);
        ++timer;
        if (timer >= 121) radio(g, w, kRadioRendezvousEnd, kUrgent);
        // A nonzero mount_mode ends the mission state right here and goes straight to stage 9.
        // With mount_mode 0 the ending is left to stage 9, after the 241 frames of stage 8.
        if (b->live_row.mount_mode != 0) {
          if ((b->ability_flags & PLA_POSITION_HELD) != 0) {
            b->ability_flags &= ~PLA_POSITION_HELD;
            w->mode_stage = 9;
            end_mission_state();
            timer = 120;
          }
        } else {
          w->mode_stage = 8;
          // Stage 8 clears this bit again when its count runs out, so the two calls must stay
          // paired.
          Mission_SetSlotUnitBit800(g);
          timer = 0;
        }
        break;
      case 8:
        move_by_v();
        ++timer;
        // The equality makes the sound play once, on frame 100 of the stage.
        if (timer == 100) {
          Replay_PlaySound(g, kDockSound, o.at(&GameObject::pos), Vec4P(0), o.at(&GameObject::rot2),
                           Config_GetByte322(g, g_Config.ptr()), 0.0f, 0.0f);
        }
        if (timer >= 241) {
          w->mode_stage = 9;
          Mission_ClearSlotUnitBit800(g);
          timer = 0;
        }
        break;
      case 9:
        move_by_v();
        ++timer;
        // After the direct route from stage 7 the flag is already clear, so the state is not ended
        // twice.
        if (timer >= 61 && (b->ability_flags & PLA_POSITION_HELD) != 0) {
          b->ability_flags &= ~PLA_POSITION_HELD;
          end_mission_state();
        }
        break;
    }
  }

  // The stages may have moved the player, so the points and the guide are computed again, with the
  // second set of constants, before the reticle follows them.
  Player_UpdateGuide(g, o, partner, p, q, r, offset, dist);
  // In this mode reticle_pitch holds the guide's screen x and reticle_yaw its screen y.
  b->reticle_pitch[0] = follow(b->reticle_pitch[0], r->x, k_GuideSmoothStep);
  b->reticle_yaw[0] = follow(b->reticle_yaw[0], r->y, k_GuideSmoothStep);
}

// Holds the translation of the node the modes keep in place at 0 (after the animation step).
u32 held_node_transform(Game g, ObjectP o) {
  return Model_GetAnimNodeTransform(g, o, Model_FindNode(g, o, k_HeldNodeName));
}
// xf is the address of the node's transform block, with x, y and z of the translation as floats at
// bytes 32, 36 and 40.
void clear_translation(u32 xf) {
  // A node the model lacks gives no transform block: nothing to hold.
  if (xf == 0) return;
  ::store<f32>(xf + 32, 0.0f);
  ::store<f32>(xf + 36, 0.0f);
  ::store<f32>(xf + 40, 0.0f);
}

// ---- modes 2 and 4: climb-out ----------------------------------------------------------------
void climb(Game g, ObjectP o, PlayerWorkP w, s32 mode) {
  AircraftP b = special_modes_block();
  if (o->pos.y >= k_ClimbEndAltitude) {
    end_mission_state();
    Mission_RequestEnd(g);
  } else {
    b->lock_hold_frames[0] = 0;
    // Prompts are considered only without throttle; with throttle applied the stage keeps its last
    // value.
    if (b->throttle_input <= 0.0f) {
      // The second within the minute of the game clock: prompts come at 10 s and then every 20 s.
      const u32 s = (Config_GetTimeMicros(g, g_Config.ptr()) / 1000000u) % 60u;
      const bool slow = b->airspeed <= k_ClimbPromptSpeed;
      if (s == 10 && slow) {
        // mode_stage serves as a latch here. The matching second spans many frames, and only the
        // first of them finds 0 and speaks; a frame that does not match clears it for the next
        // prompt.
        if (w->mode_stage == 0) radio(g, w, mode == kModeClimb ? 8433 : 8492, kUrgent);
        w->mode_stage = 1;
      } else if (s >= 11 && s % 20 == 0 && slow) {
        if (w->mode_stage == 0) radio(g, w, mode == kModeClimb ? 8434 : 8493, kUrgent);
        w->mode_stage = 1;
      } else {
        w->mode_stage = 0;
      }
    }
  }
  clear_translation(held_node_transform(g, o));
}

// ---- modes 3 and 5: approach and stop ----------------------------------------------------------
void approach(Game g, ObjectP o, PlayerWorkP w, s32 mode) {
  AircraftP b = special_modes_block();
  const bool partner_mode = mode == kModeApproachPartner;
  u8& timer = b->lock_hold_frames[0];
  // Stages 254 and 255 both have bit 0x80 set, so the stop is graded and announced once. An
  // aircraft without hit points does not count as stopped.
  if (b->airspeed <= 0.0f && o->hit_points > 0 && (w->mode_stage & 0x80) == 0) {
    radio(g, w, (partner_mode ? 8530 : 8470) + grade(g, mode), kUrgent);
    Mission_StopFrameCounter(g);
    timer = 0;
    w->mode_stage = 255;
  }
  if (partner_mode) {
    const s32 node = Model_FindNode(g, o, k_DrivenNodeName);
    if (node >= 0) Anim_DriveNode(g, o.addr() + 80, node, k_DrivenNodeTime, k_DrivenNodeTime);
  }
  const u32 xf = held_node_transform(g, o);

  GuestFrame frame(g);
  Vec4P target = frame.alloc<Vec4>();
  f32 reference;
  bool have_target = true;
  if (partner_mode) {
    // A partner that no longer resolves gives no target this frame.
    const ObjectP partner = Obj_FromHandle(g, g_ObjectTable.ptr(), b->target_handle);
    have_target = static_cast<bool>(partner);
    if (partner) *target = partner->pos;
    reference = k_ApproachPartnerReference;
  } else {
    const f32 base = k_ApproachTargetBase;
    *target = Vec4{base + k_ApproachTargetX, 0.0f, base - k_ApproachTargetZ, 0.0f};
    reference = k_ApproachReference;
  }

  // The sum wraps as a byte: stage 255 becomes index 0, and stages 0 to 4 become 1 to 5. Stage 254
  // becomes 255 and runs no body, which keeps the closing message from repeating.
  const u8 index = static_cast<u8>(w->mode_stage + 1);  // stages 255 and 0..4
  if (index <= 5) {
    const auto body = jump_case(g, g_PlayerApproachStages.addr, index, kApproachBodies);
    // Only the bodies that steer toward the target need it: without a partner this frame they
    // wait, while a flight that has stopped counts down to the mission's end regardless.
    if (have_target || body == 3) {
      // Only the x axis counts, and the sign is kept: once the player is beyond the target in x, e
      // turns negative if the scale is positive, and so lies below the limits tested here.
      const f32 e = have_target ? (target->x - o->pos.x) * k_ApproachScale : 0.0f;
      const bool grounded = (b->state_flags & PLS_ON_GROUND) != 0;
      switch (body) {
        case 0: {
          const s32 s = w->mode_stage;
          // For s of 0, 1 and 2 the limits are 4800, 3200 and 1600. The message number uses s as
          // it was before the stage is raised.
          if (e < static_cast<f32>((3 - s) * 1600)) {
            radio(g, w, (partner_mode ? 8521 : 8461) + s, kDistanceCall);
            ++w->mode_stage;
          }
          [[fallthrough]];
        }
        case 1:
          if (e < reference && !grounded) {
            radio(g, w, partner_mode ? 8536 : 8476, kUrgent);
            ++w->mode_stage;
          }
          [[fallthrough]];
        case 2:
          if (!grounded) radio(g, w, Player_ChoosePositionCallA(g, o.at(&GameObject::pos), target, b, w), kUrgent);
          break;
        case 3:  // stopped: the mission ends 90 frames later
          ++timer;
          // The timer was set to 0 at the stop, so this is reached once, and stage 254 then ends
          // the counting.
          if (timer == 90) {
            Mission_RequestEnd(g);
            radio(g, w, partner_mode ? 8535 : 8475, kUrgent);
            w->mode_stage = 254;
          }
          break;
      }
    }
  }
  // This runs at every stage, even when the partner is gone, so the node stays in place throughout
  // the mode.
  clear_translation(xf);
}

s32 flight_mode(Game g) { return Config_GetByte340(g, g_Config.ptr()); }

}  // namespace

// At most one step runs per call. The two climb modes differ only in their radio messages, while
// the two approach modes also differ in target, reference and driven node.
void player_special_modes(Game g, ObjectP o, PlayerWorkP w) {
  if (flight_mode(g) == kModeRendezvous) {
    rendezvous(g, o, w);
  } else if (flight_mode(g) == kModeClimb) {
    climb(g, o, w, kModeClimb);
  } else if (flight_mode(g) == kModeClimbAlt) {
    climb(g, o, w, kModeClimbAlt);
  } else if (flight_mode(g) == kModeApproachPartner) {
    approach(g, o, w, kModeApproachPartner);
  } else if (flight_mode(g) == kModeApproach) {
    approach(g, o, w, kModeApproach);
  }
}

// The four vectors and the distance are outputs and are overwritten, so a caller that needs the
// earlier geometry must copy it first, as rendezvous does with v and d.
GAME_BODY(Player_UpdateGuide, void, ObjectP player, ObjectP partner, Vec4P partner_point, Vec4P player_point,
          Vec4P guide, Vec4P offset, Ptr<f32> distance) {
  guide_geometry(g, player, partner, partner_point, player_point, guide, offset, distance, kUpdateGuide);
}
