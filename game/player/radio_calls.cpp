// The player's radio calls: twelve latched events about the aircraft's own situation, each
// spoken once per occurrence and then held back for its cooldown, the queued call of the
// scripted flights, and the two choosers that pick a guidance message from two positions.
#include "game/player/player_sounds.h"

#include <cmath>

#include "game/engine/math/vector.h"
#include "game/mission/mission.h"
#include "game/mission/radio.h"
#include "game/player/player_combat.h"
#include "runtime/core/alx.h"

namespace {

constexpr s16 kRadioCooldown = 300;
constexpr s16 kMeterCooldown = 1500;
constexpr s32 kRadioClassPlayer = 4;
constexpr s32 kMeterMessage = 1243;
// Flight mode whose messages are 60 numbers lower.
constexpr s32 kModeShifted = 3;
constexpr s32 kModeShift = 60;

}  // namespace

// Each slot owns one latch bit and one cooldown. An event is queued when its condition begins, the
// latch holds it silent while the condition lasts, and the cooldown starts when the condition
// ends.
GAME_BODY(Player_CheckRadioEvents, void, ObjectP o, AircraftP b, PlRowP r, PlayerWorkP w) {
  // The special weapon's low mark: 1 when the selected slot carries 2 rounds or fewer.
  const s32 slot = Config_GetByte333(g, g_Config.ptr());
  const s8 carried = ::load<s8>(b->live_row_ptr.addr() + static_cast<u32>(offsetof(PlParamRow, slots)) + 1u +
                                8u * static_cast<u32>(slot));
  const s32 low = carried <= 2 ? 1 : 2;
  const u32 state = b->state_flags;

  for (s32 k = 0; k < kRadioSlots; ++k) {
    const Ptr<s16> cooldown = g_PlayerRadioCooldowns[k];
    // Cooldowns are counted in calls, and a cooling slot is skipped entirely: a condition that
    // begins meanwhile is noticed once the count is over, if it still holds.
    if (*cooldown > 0) {
      --*cooldown;
      continue;
    }
    if (*cooldown < 0) *cooldown = 0;
    // The bit belongs to the slot number, not to the event the table assigns to that slot.
    const u16 bit = static_cast<u16>(1u << k);
    const bool latched = (w->radio_latch & bit) != 0;
    s32 event = -1;
    // An event is reported once while its condition holds and released when it ends.
    const auto follow = [&](s32 e, bool report, bool release, s16 hold = kRadioCooldown) {
      // When neither report nor release holds, the latch stays as it is; several events below rely
      // on this gap.
      if (report && !latched) {
        w->radio_latch |= bit;
        event = e;
      } else if (release && latched) {
        w->radio_latch &= static_cast<u16>(~bit);
        *cooldown = hold;
      }
    };
    const u8 standard = b->weapon_ammo[0];
    const u8 special = b->weapon_ammo[1];
    switch (jump_block(g, g_PlayerRadioSlotTable, static_cast<u32>(k), kRadioSlots)) {
      case 0: follow(0, state & 0x10000, !(state & 0x10000)); break;
      case 1: follow(1, state & 0x40000, !(state & 0x40000)); break;
      case 2: follow(2, state & 0x20000, !(state & 0x20000)); break;
      case 3: follow(3, state & PLS_LOW_AUTHORITY, !(state & PLS_LOW_AUTHORITY)); break;
      case 4:
        // The call needs both the flash and a hit event in sound_events, but the release waits for
        // the flash alone, so further hits during one flash stay silent.
        follow(4, (state & PLS_HIT_FLASH) && (b->sound_events & (PLE_HIT_OTHER | PLE_HIT)), !(state & PLS_HIT_FLASH));
        break;
      case 5: follow(5, o->pos.y >= r->alt_ceiling, o->pos.y / k_RadioCeilingRelease < r->alt_ceiling); break;
      case 6: follow(6, state & PLS_OUTSIDE_INNER, !(state & PLS_OUTSIDE_INNER)); break;
      // Zero missiles neither reports nor releases. Dropping from 3 to 0 keeps this latch set,
      // leaving the empty call to event 8.
      case 7: follow(7, standard >= 1 && standard <= 6, standard > 6); break;
      case 8: follow(8, standard == 0, standard != 0); break;
      // With 2 or fewer rounds carried, the low call comes at 1; with 8 carried, it comes at 2.
      case 9: follow(9, special >= 1 && special <= low, special > low); break;
      case 10: follow(10, special == 0, special != 0); break;
      case 11:
        if (b->special_weapon_row == kMeterWeaponRow) {
          const bool over = w->meter > k_RadioMeterLevel;
          // This case queues its message itself and leaves event at -1, so the common call after
          // the switch does not queue a second one. Its cooldown is 1500 in place of 300.
          if (over && !latched) {
            w->radio_latch |= bit;
            Radio_QueuePlayerEventB(g, kMeterMessage);
          } else if (!over && latched) {
            w->radio_latch &= static_cast<u16>(~bit);
            *cooldown = kMeterCooldown;
          }
        }
        break;
    }
    if (event >= 0) Radio_QueuePlayerEventA(g, event, kRadioClassPlayer);
  }
}

GAME_BODY(Player_Radio, void, s32 id, Ptr<s16> cooldown, s32 urgency) {
  const ObjectP player = *g_PlayerTransform;
  // A refused call also leaves the cooldown untouched.
  if (id < 0 || !player || player->hit_points <= 0) return;
  *cooldown = kRadioCooldown;
  Radio_QueuePlayerEventC(g, id, urgency > 0 ? 1 : 0);
}

GAME_BODY(Player_ChoosePositionCallA, s32, Vec4P a, Vec4P b, AircraftP block, PlayerWorkP w) {
  if (w->radio_cooldown > 0) {
    --w->radio_cooldown;
    return -1;
  }
  const f32 dz = (b->z - a->z) * k_RadioAUnit;
  // Subtracted the other way round from dz, so a positive height means that a is above b.
  const f32 dy = (a->y - b->y) * k_RadioAUnit;
  const s32 depth = alx_trunc_w_s(dz / k_RadioAIntDivisor);
  const s32 height = alx_trunc_w_s(dy / k_RadioAIntDivisor);
  const s32 speed =
      alx_trunc_w_s(block->airspeed * k_RadioAUnit * k_RadioASpeedA * k_RadioASpeedB / k_RadioASpeedDivisor);
  // Below stage 3 just the two depth limits can produce a message. The first match wins, so at
  // stage 3 a height of 20 with a speed of 450 gives 8527, not 8526.
  const bool late = w->mode_stage >= 3;
  s32 message = -1;
  if (dz > k_RadioADepthFar)
    message = 8524;
  else if (dz < k_RadioADepthNear)
    message = 8525;
  else if (late && height >= 17)
    message = 8527;
  else if (late && height <= -17)
    message = 8528;
  else if (late && speed >= 401)
    message = 8526;
  else if (late && depth >= -15 && depth <= 15 && height >= -15 && height <= 15)
    message = 8529;
  // In mode 3, message 8524 becomes 8464. The check for a negative value keeps -1 meaning no
  // message.
  if (message >= 0 && Config_GetByte340(g, g_Config.ptr()) == kModeShifted) message -= kModeShift;
  return message;
}

GAME_BODY(Player_ChoosePositionCallB, s32, Vec4P a, Vec4P b, AircraftP block, PlayerWorkP w) {
  GuestFrame f(g);
  const Vec4P d = f.alloc<Vec4>();
  Vec4_Subtract(g, d, b, a);
  const f32 dx = (b->x - a->x) * k_RadioBUnit;
  const f32 dy = (b->y - a->y) * k_RadioBUnit;
  const f32 dist = Vec4_Length(g, d) * k_RadioBUnit;
  const s32 speed =
      alx_trunc_w_s(block->airspeed * k_RadioBUnit * k_RadioBSpeedA * k_RadioBSpeedB / k_RadioBSpeedDivisor);
  const s32 t = guest_div(
      g, alx_trunc_w_s(static_cast<f32>(static_cast<s32>(g_MissionWork->frame_counter)) * k_RadioBTimeScale), 100);

  // From 171 on the function is silent and no longer counts the cooldown down.
  if (t >= 171) return -1;
  // These two calls come ahead of the countdown and need the time value to be exactly 90 or 120
  // with no cooldown running.
  if (dist > k_RadioBFarCall && w->radio_cooldown == 0) {
    if (t == 90) return 8414;
    if (t == 120) return 8415;
  }
  if (w->radio_cooldown > 0) {
    --w->radio_cooldown;
    return -1;
  }
  if (dist >= k_RadioBNear) {
    if (speed >= 801) return 8407;
    if (dx > k_RadioBFarRight) return 8405;
    if (dx < k_RadioBFarLeft) return 8406;
    return -1;
  }
  // Near b, speed is judged before position: 651 or more gives 8423, below 550 gives 8422, and the
  // offsets matter only from 550 to 650.
  if (speed >= 651) return 8423;
  if (speed < 550) return 8422;
  // The axis with the larger offset picks the call, with ties going to dy. If that offset is
  // within its limits, the result is -1.
  if (std::fabs(dx) > std::fabs(dy)) {
    if (dx > k_RadioBSideHigh) return 8426;
    if (dx < k_RadioBSideLow) return 8427;
  } else {
    if (dy > k_RadioBSideHigh) return 8420;
    if (dy < k_RadioBSideLow) return 8421;
  }
  return -1;
}
