/*
 * Cuts two traces of the same play into stretches, pairs them by position and reports the values
 * that disagree between the 30 FPS and the 60 FPS run. For a pair, object words, object counts,
 * shot counts and block words each become a Series, which a Comparer judges at several lags; a
 * Verdict that passes the thresholds becomes an OracleDifference in the report. Objects is built
 * once for each whole trace, before any stretch is compared, so that an object keeps its identity
 * from one stretch to the next. The field tables serve only the wording of the report and have no
 * part in what is compared. The 30 FPS trace is the first argument throughout, and the comparison
 * is not symmetric: only its floats are tried at half their value.
 */
#include "tests/support/step_compare.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

#include "game/engine/objects/object_manager.h"
#include "game/flow/navigation/navigation.h"
#include "game/menu/message/message.h"
#include "game/mission/mission.h"
#include "game/player/player.h"

namespace {

// ---- field names -------------------------------------------------------------------------------

struct FieldName {
  // Both in bytes, counted from the start of the record or block that the table describes.
  u32 offset, size;
  const char* name;
};
// The reported name is the member's own spelling, so renaming a member changes the report's text
// and the strings that OracleReport::naming can find. It needs a member that offsetof and sizeof
// accept, which rules out bit-fields.
#define ORACLE_FIELD(T, f) \
  FieldName { static_cast<u32>(offsetof(T, f)), static_cast<u32>(sizeof(T::f)), #f }

// The object record's fields (offsets in the record; the trace keeps it from kTraceObjectFrom).
const FieldName k_object_fields[] = {
    ORACLE_FIELD(GameObject, list),
    ORACLE_FIELD(GameObject, state),
    ORACLE_FIELD(GameObject, subtype),
    ORACLE_FIELD(GameObject, pos),
    ORACLE_FIELD(GameObject, rot),
    ORACLE_FIELD(GameObject, rot2),
    ORACLE_FIELD(GameObject, anim_node_count),
    ORACLE_FIELD(GameObject, anim_chain),
    ORACLE_FIELD(GameObject, anim_key),
    ORACLE_FIELD(GameObject, anim_time),
    ORACLE_FIELD(GameObject, anim_fade),
    ORACLE_FIELD(GameObject, anim_data),
    ORACLE_FIELD(GameObject, cell_tile),
    ORACLE_FIELD(GameObject, cell_index),
    ORACLE_FIELD(GameObject, cell_bytes),
    ORACLE_FIELD(GameObject, model_word128),
    ORACLE_FIELD(GameObject, model_byte132),
    ORACLE_FIELD(GameObject, draw_level_a),
    ORACLE_FIELD(GameObject, draw_level_b),
    ORACLE_FIELD(GameObject, model_byte135),
    ORACLE_FIELD(GameObject, flags),
    ORACLE_FIELD(GameObject, frame_flags),
    ORACLE_FIELD(GameObject, anim_speed),
    ORACLE_FIELD(GameObject, grid_prev),
    ORACLE_FIELD(GameObject, grid_next),
    ORACLE_FIELD(GameObject, draw_record),
    ORACLE_FIELD(GameObject, model_slot),
    ORACLE_FIELD(GameObject, texture_slot),
    ORACLE_FIELD(GameObject, anim_id),
    ORACLE_FIELD(GameObject, hit_points),
    ORACLE_FIELD(GameObject, entity_slot),
    ORACLE_FIELD(GameObject, model_node_count),
    ORACLE_FIELD(GameObject, model_kind),
    ORACLE_FIELD(GameObject, kind_number),
    ORACLE_FIELD(GameObject, player_distance),
    ORACLE_FIELD(GameObject, aim_cos),
    ORACLE_FIELD(GameObject, coll_mesh),
    ORACLE_FIELD(GameObject, base_model_slot),
    ORACLE_FIELD(GameObject, base_texture_slot),
    ORACLE_FIELD(GameObject, effect_strength),
    ORACLE_FIELD(GameObject, replay_kind),
    ORACLE_FIELD(GameObject, render_mask),
    ORACLE_FIELD(GameObject, saved_render_mask),
    ORACLE_FIELD(GameObject, coll_radius),
    ORACLE_FIELD(GameObject, node_matrices),
    ORACLE_FIELD(GameObject, model_byte212),
    ORACLE_FIELD(GameObject, coll_shape),
    ORACLE_FIELD(GameObject, coll_test_radius),
};

// Used with offsets from the start of the recorded block, so the names are right only while the
// block has the layout of MissionWork. The same holds for the player, nav and subtitle tables
// below.
const FieldName k_mission_fields[] = {
    ORACLE_FIELD(MissionWork, state),
    ORACLE_FIELD(MissionWork, result),
    ORACLE_FIELD(MissionWork, mission_index),
    ORACLE_FIELD(MissionWork, retry_count),
    ORACLE_FIELD(MissionWork, flags),
    ORACLE_FIELD(MissionWork, frame_counter),
    ORACLE_FIELD(MissionWork, phase2_counter),
    ORACLE_FIELD(MissionWork, time_limit),
    ORACLE_FIELD(MissionWork, timer_bits),
    ORACLE_FIELD(MissionWork, counters),
    ORACLE_FIELD(MissionWork, meter_value),
    ORACLE_FIELD(MissionWork, target_tally),
    ORACLE_FIELD(MissionWork, sequence_counter),
    ORACLE_FIELD(MissionWork, meter_phase1),
    ORACLE_FIELD(MissionWork, meter_phase2),
    ORACLE_FIELD(MissionWork, goal_time1),
    ORACLE_FIELD(MissionWork, goal_time2),
    ORACLE_FIELD(MissionWork, clear_time),
    ORACLE_FIELD(MissionWork, progress),
    ORACLE_FIELD(MissionWork, stats),
    ORACLE_FIELD(MissionWork, variant),
    ORACLE_FIELD(MissionWork, start_lock),
    ORACLE_FIELD(MissionWork, spare),
    ORACLE_FIELD(MissionWork, transition_counter),
    ORACLE_FIELD(MissionWork, end_delay),
    ORACLE_FIELD(MissionWork, meter_rise_period),
    ORACLE_FIELD(MissionWork, meter_fall_period),
    ORACLE_FIELD(MissionWork, hazard_counter),
    ORACLE_FIELD(MissionWork, radar_mark),
    ORACLE_FIELD(MissionWork, marker_handle),
};

const FieldName k_player_fields[] = {
    ORACLE_FIELD(PlayerAircraft, std_weapon_row),
    ORACLE_FIELD(PlayerAircraft, special_weapon_row),
    ORACLE_FIELD(PlayerAircraft, saved_view_mode),
    ORACLE_FIELD(PlayerAircraft, gun_cooldown),
    ORACLE_FIELD(PlayerAircraft, lock_hold_frames),
    ORACLE_FIELD(PlayerAircraft, target_switch_hold),
    ORACLE_FIELD(PlayerAircraft, missile_hold),
    ORACLE_FIELD(PlayerAircraft, level_hold),
    ORACLE_FIELD(PlayerAircraft, contact_surface),
    ORACLE_FIELD(PlayerAircraft, best_stable_frames),
    ORACLE_FIELD(PlayerAircraft, action_flags),
    ORACLE_FIELD(PlayerAircraft, weapon_ammo),
    ORACLE_FIELD(PlayerAircraft, rack_cursor),
    ORACLE_FIELD(PlayerAircraft, spawn_state),
    ORACLE_FIELD(PlayerAircraft, landing_sound_timer),
    ORACLE_FIELD(PlayerAircraft, weapon_obj_state),
    ORACLE_FIELD(PlayerAircraft, respawn_countdown),
    ORACLE_FIELD(PlayerAircraft, last_attacker_slot),
    ORACLE_FIELD(PlayerAircraft, max_hp),
    ORACLE_FIELD(PlayerAircraft, target_range),
    ORACLE_FIELD(PlayerAircraft, best_candidate_handle),
    ORACLE_FIELD(PlayerAircraft, radar_handle),
    ORACLE_FIELD(PlayerAircraft, target_handle),
    ORACLE_FIELD(PlayerAircraft, lock_handles),
    ORACLE_FIELD(PlayerAircraft, weapon_handles),
    ORACLE_FIELD(PlayerAircraft, last_missile_handle),
    ORACLE_FIELD(PlayerAircraft, reticle_pitch),
    ORACLE_FIELD(PlayerAircraft, reticle_yaw),
    ORACLE_FIELD(PlayerAircraft, airspeed),
    ORACLE_FIELD(PlayerAircraft, speed_max),
    ORACLE_FIELD(PlayerAircraft, speed_stall),
    ORACLE_FIELD(PlayerAircraft, speed_settle),
    ORACLE_FIELD(PlayerAircraft, throttle_input),
    ORACLE_FIELD(PlayerAircraft, throttle),
    ORACLE_FIELD(PlayerAircraft, afterburner_blend),
    ORACLE_FIELD(PlayerAircraft, airbrake_blend),
    ORACLE_FIELD(PlayerAircraft, nozzle_anim),
    ORACLE_FIELD(PlayerAircraft, rudder_ramp),
    ORACLE_FIELD(PlayerAircraft, stall_margin_ramp),
    ORACLE_FIELD(PlayerAircraft, authority),
    ORACLE_FIELD(PlayerAircraft, authority_boosted),
    ORACLE_FIELD(PlayerAircraft, sink_step),
    ORACLE_FIELD(PlayerAircraft, pitch_vel),
    ORACLE_FIELD(PlayerAircraft, yaw_vel),
    ORACLE_FIELD(PlayerAircraft, roll_vel),
    ORACLE_FIELD(PlayerAircraft, bank_turn_vel),
    ORACLE_FIELD(PlayerAircraft, bank_climb_vel),
    ORACLE_FIELD(PlayerAircraft, aoa),
    ORACLE_FIELD(PlayerAircraft, sideslip),
    ORACLE_FIELD(PlayerAircraft, pitch_input),
    ORACLE_FIELD(PlayerAircraft, roll_input),
    ORACLE_FIELD(PlayerAircraft, yaw_input),
    ORACLE_FIELD(PlayerAircraft, ground_height),
    ORACLE_FIELD(PlayerAircraft, pitch_step),
    ORACLE_FIELD(PlayerAircraft, yaw_step),
    ORACLE_FIELD(PlayerAircraft, roll_step),
    ORACLE_FIELD(PlayerAircraft, velocity),
    ORACLE_FIELD(PlayerAircraft, respawn_pos),
    ORACLE_FIELD(PlayerAircraft, respawn_rot),
    ORACLE_FIELD(PlayerAircraft, attitude),
    ORACLE_FIELD(PlayerAircraft, gun_muzzle),
    ORACLE_FIELD(PlayerAircraft, prev_input_mask),
    ORACLE_FIELD(PlayerAircraft, ability_flags),
    ORACLE_FIELD(PlayerAircraft, state_flags),
    ORACLE_FIELD(PlayerAircraft, sound_events),
    ORACLE_FIELD(PlayerAircraft, gun_rounds),
    ORACLE_FIELD(PlayerAircraft, hit_flash),
    ORACLE_FIELD(PlayerAircraft, hit_notice_time),
    ORACLE_FIELD(PlayerAircraft, notice_timer_2),
    ORACLE_FIELD(PlayerAircraft, miss_notice_time),
    ORACLE_FIELD(PlayerAircraft, notice_timer_5),
    ORACLE_FIELD(PlayerAircraft, state_timer),
    ORACLE_FIELD(PlayerAircraft, reticle_progress),
    ORACLE_FIELD(PlayerAircraft, live_row),
};

const FieldName k_nav_fields[] = {
    ORACLE_FIELD(NavState, screen_handle), ORACLE_FIELD(NavState, screen),  ORACLE_FIELD(NavState, sub_state),
    ORACLE_FIELD(NavState, change),        ORACLE_FIELD(NavState, levels),  ORACLE_FIELD(NavState, history),
    ORACLE_FIELD(NavState, fade),          ORACLE_FIELD(NavState, request), ORACLE_FIELD(NavState, timer),
};

// The offsets follow TraceHud, but the sizes are written by hand: a member that changes its width
// needs its size changed here too, or its later bytes lose their name.
const FieldName k_hud_fields[] = {
    {offsetof(TraceHud, blink_counter), 4, "g_HudBlinkCounter"},
    {offsetof(TraceHud, radar_range), 4, "g_RadarRange"},
    {offsetof(TraceHud, radar_band), 4, "g_RadarRangeBand"},
    {offsetof(TraceHud, frame_cycle), 1, "g_HudFrameCycle"},
    {offsetof(TraceHud, slot_flash), 3, "g_HudSlotFlash"},
    {offsetof(TraceHud, slot_timer), 3, "g_HudSlotFlashTimer"},
    {offsetof(TraceHud, fire_flash), 2, "g_HudFireFlash"},
    {offsetof(TraceHud, fire_timer), 2, "g_HudFireFlashTimer"},
};

const FieldName k_subtitle_fields[] = {
    ORACLE_FIELD(TypedMessage, file),
    ORACLE_FIELD(TypedMessage, record),
    ORACLE_FIELD(TypedMessage, x),
    ORACLE_FIELD(TypedMessage, y),
    ORACLE_FIELD(TypedMessage, scale),
    ORACLE_FIELD(TypedMessage, align),
    ORACLE_FIELD(TypedMessage, state),
    ORACLE_FIELD(TypedMessage, mode),
    ORACLE_FIELD(TypedMessage, linger),
    ORACLE_FIELD(TypedMessage, speakerFile),
    ORACLE_FIELD(TypedMessage, speakerTable),
    ORACLE_FIELD(TypedMessage, timer),
    ORACLE_FIELD(TypedMessage, current),
    ORACLE_FIELD(TypedMessage, next),
};

// These offsets are plain numbers with no struct to check them against, so they must be kept in
// step with whatever fills the kConfigKills block. Bytes 6 and 7 belong to no entry.
const FieldName k_kill_fields[] = {
    {0, 4, "kill_value_total"}, {4, 2, "reward_bonus"}, {8, 2, "kills_air"},
    {10, 2, "kills_ground"},    {12, 2, "kills_type5"}, {14, 2, "kills_gun"},
};

const FieldName k_save_fields[] = {{0, 4, "state"}, {4, 4, "countdown"}};

// A view of one of the static tables above. It owns nothing, and a count of 0 stands for a block
// without names.
struct FieldTable {
  const FieldName* fields;
  size_t count;
};
// N is deduced from the array, so a row added to a table is counted without any other change.
template <size_t N>
constexpr FieldTable table(const FieldName (&f)[N]) {
  return {f, N};
}

// A new TraceBlock needs a case here to get field names; without one its words are still compared,
// but are reported by offset.
FieldTable block_fields(TraceBlock b) {
  switch (b) {
    case TraceBlock::kNav: return table(k_nav_fields);
    case TraceBlock::kMissionWork: return table(k_mission_fields);
    case TraceBlock::kPlayerAircraft: return table(k_player_fields);
    case TraceBlock::kConfigKills: return table(k_kill_fields);
    case TraceBlock::kHud: return table(k_hud_fields);
    case TraceBlock::kRadioSubtitle: return table(k_subtitle_fields);
    case TraceBlock::kSaveRequest: return table(k_save_fields);
    case TraceBlock::kCount: break;
  }
  // With no rows to search, field_name goes straight to its fallback text.
  return {nullptr, 0};
}

// The longest result, 0xffffffff, takes 10 characters and the terminator. Zero comes out as a bare
// 0, since the # flag adds no prefix to it.
std::string hex(u32 v) {
  char t[16];
  std::snprintf(t, sizeof t, "%#x", v);
  return t;
}

// The name of the field at `offset` of a table, with the element or byte within it.
std::string field_name(FieldTable t, u32 offset, const char* otherwise, u32 otherwise_base) {
  // The first row that covers the offset wins. Callers pass the offset of a 4-byte word, so the
  // word is named after the field that holds its first byte: in k_kill_fields the word at 8 is
  // called kills_air, though it also carries kills_ground.
  for (size_t i = 0; i < t.count; ++i) {
    const FieldName& f = t.fields[i];
    if (offset < f.offset || offset >= f.offset + f.size) continue;
    // The distance into a field is in decimal bytes, not elements: the second float of an array
    // reads as the name and +4. The fallback below uses hex.
    return offset == f.offset ? f.name : std::string(f.name) + " +" + std::to_string(offset - f.offset);
  }
  // Unsigned subtraction, so otherwise_base must not be above offset.
  return std::string(otherwise) + "+" + hex(offset - otherwise_base);
}

// The name of a word of an object record (its offset in the record).
std::string object_field(u32 offset, bool passive) {
  // Must come before the table lookup: from pos on, a passive object's words are reported as plain
  // data and not under GameObject's member names. Words before pos still get their names from the
  // table.
  if (passive && offset >= offsetof(GameObject, pos)) return "data +" + hex(offset - offsetof(GameObject, pos));
  // The work area is shown by its own offset, as its contents are not described by the table.
  if (offset >= offsetof(GameObject, work)) return "work +" + hex(offset - offsetof(GameObject, work));
  return field_name(table(k_object_fields), offset, "record ", 0);
}

// ---- the traces' stretches and objects ---------------------------------------------------------

struct Stretch {
  s32 screen;
  bool flying;
  size_t first, end;  // steps [first, end) of the trace
};

// The stretches are contiguous, never empty and cover the whole trace. Steps on screens 3, 3, 5, 3
// with no player give [0,2), [2,3) and [3,4): coming back to a screen opens a new stretch and does
// not extend the old one.
std::vector<Stretch> stretches_of(const Trace& t) {
  std::vector<Stretch> out;
  for (size_t i = 0; i < t.steps.size(); ++i) {
    const TraceStep& s = t.steps[i];
    const bool flying = s.player != 0;
    // A change of the player between zero and nonzero also cuts, even on the same screen. A change
    // from one nonzero player value to another does not.
    if (out.empty() || out.back().screen != s.screen || out.back().flying != flying)
      out.push_back(Stretch{s.screen, flying, i, i});
    // Runs for a stretch just opened as well, which turns its empty [i, i) into [i, i + 1).
    out.back().end = i + 1;
  }
  return out;
}

// An object's identity across the runs: its class handler and its place in the order in which
// the run made its class's objects.
using Identity = u64;
// The handler sits above the low 24 bits and the rank within them: handler 0x08801000 with rank 2
// gives 0x08801000000002. The rank must stay below 2^24, or it would run into the handler. Ordered
// maps keyed by this value go class by class, then by rank, which sets the order of the report.
Identity identity(u32 handler, u32 rank) { return (static_cast<u64>(handler) << 24) | rank; }
u32 identity_handler(Identity id) { return static_cast<u32>(id >> 24); }
u32 identity_rank(Identity id) { return static_cast<u32>(id & 0xFFFFFF); }

// A trace's objects by identity, and what its handles and pointers name, step by step.
class Objects {
 public:
  // An object's rank is the index of its serial among the distinct serials of its class in the
  // whole trace: serials 7, 7, 9 give 7 rank 0 and 9 rank 1. This matches creation order as long
  // as later objects get higher serials.
  explicit Objects(const Trace& t) : trace_(t) {
    std::map<u32, std::vector<u32>> serials;  // by handler
    for (const TraceStep& s : t.steps)
      for (const TraceObject& o : s.objects) serials[o.handler].push_back(o.serial);
    for (auto& [handler, list] : serials) {
      // An object is seen again on each step it lives through, so its serial is listed many times.
      // The sort has to come first because std::unique drops only neighbouring duplicates.
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
      // This key keeps 32 bits for the serial, unlike an Identity, which keeps 24 for the rank.
      // The lookup in id() must build it the same way.
      for (u32 i = 0; i < list.size(); ++i) rank_[(static_cast<u64>(handler) << 32) | list[i]] = i;
    }
  }
  Identity id(const TraceObject& o) const {
    // at() throws for an object whose handler and serial are not in the trace this was built from.
    return identity(o.handler, rank_.at((static_cast<u64>(o.handler) << 32) | o.serial));
  }

  // The objects of a step by identity.
  std::map<Identity, const TraceObject*> at(size_t step) const {
    // The pointers lead into the trace's own steps and stay valid only while the trace lives
    // unchanged.
    std::map<Identity, const TraceObject*> out;
    for (const TraceObject& o : trace_.steps[step].objects) out[id(o)] = &o;
    return out;
  }

  // What a word names at a step: 0 for 0, the class handler of a live object that a handle or a
  // pointer into its record names, 1 for any other pointer into guest memory, nothing for a
  // word that is neither.
  std::optional<u32> referent(size_t step, u32 v) const {
    // Null gets a value of its own, so a null on one side does not match a live reference on the
    // other.
    if (v == 0) return 0u;
    const std::vector<TraceObject>& objects = trace_.steps[step].objects;
    if (v >= kObjHandleMinimum && v < 0x08000000u) {
      // The low 12 bits are the slot and the rest the serial: 0x00123004 splits into serial 0x123
      // and slot 4. A handle whose serial is not among the step's objects ends as nothing, since
      // it lies below the pointer range tested next.
      const u32 serial = v >> 12, slot = v & 0xFFF;
      for (const TraceObject& o : objects)
        if (o.serial == serial && slot < 4096) return o.handler;
    }
    if (v >= 0x08800000u && v < 0x0A000000u) {
      // A pointer into the middle of a record counts too; 320 is the extent in bytes searched from
      // the record's address.
      for (const TraceObject& o : objects)
        if (v >= o.addr && v < o.addr + 320) return o.handler;
      // All pointers that miss the live objects share this one value, so same() takes any two of
      // them as equal.
      return 1u;
    }
    return std::nullopt;
  }

 private:
  // Held by reference, so the trace must outlive this object.
  const Trace& trace_;
  std::unordered_map<u64, u32> rank_;
};

// ---- series ----------------------------------------------------------------------------------------

bool close(f32 x, f32 y) {
  // The slack grows with the larger magnitude: 100 and 102 differ by 2 and are allowed 0.05 +
  // 2.04, so they are close, while 1 and 1.1 are allowed only 0.072 and are not.
  return std::fabs(x - y) <= kOracleFloatAbsolute + kOracleFloatRelative * std::max(std::fabs(x), std::fabs(y));
}

bool moved_close(f32 x, f32 y) {
  return std::fabs(x - y) <= kOracleMoveAbsolute + kOracleMoveRelative * std::max(std::fabs(x), std::fabs(y));
}

// A word that holds a float: zero, or a magnitude from 2^-100 to 2^40 (guest pointers, object
// handles and small counters are no such floats: their exponent bits are lower).
bool float_like(u32 v) {
  // The sign is masked off, so negative zero counts as zero. Because zero passes, a zero can be
  // held against a small float within the tolerance.
  if ((v & 0x7FFFFFFFu) == 0) return true;
  const u32 e = (v >> 23) & 0xFF;
  // The exponent is stored with 127 added, so the accepted range is 27 to 167. A pointer such as
  // 0x08800000 has 17 there and is left to the reference test.
  return e >= 127 - 100 && e <= 127 + 40;
}

// One word's values over a stretch's steps in both runs; absent where the object is not there.
struct Series {
  // Both vectors have the same length, one entry for each step the two stretches share, with index
  // 0 at the start of the stretch.
  std::vector<std::optional<u32>> a, b;
};

// The lag is added to a step of a to get the step of b. The field first means something only when
// differing is above 0.
struct Verdict {
  u32 differing = 0, compared = 0;
  s32 lag = 0;
  size_t first = 0;  // the first differing step of a at the best lag
};

// Bound to one pair of stretches. Series indices count from the start of the stretch, and first_a
// and first_b turn them back into trace steps, which referent() needs to see the objects live at
// that moment. Both Objects are held by reference and must outlive it.
class Comparer {
 public:
  Comparer(const Objects& oa, const Objects& ob, size_t first_a, size_t first_b)
      : oa_(oa), ob_(ob), first_a_(first_a), first_b_(first_b) {}

  // Whether the words stand for the same thing: equal, floats within the tolerance, or
  // references naming objects of one class (or both pointers elsewhere).
  bool same(size_t ia, u32 a, size_t ib, u32 b) const {
    // Settles integers, flags and identical bit patterns at once, including NaNs, which would fail
    // the float test.
    if (a == b) return true;
    if (float_like(a) && float_like(b)) {
      // A quantity of a frame (a distance moved in it) is half as much in a tick of half the
      // time: it is the same.
      const f32 x = std::bit_cast<f32>(a), y = std::bit_cast<f32>(b);
      // Only the 30 FPS value is halved: 8 against 4 is the same, 4 against 8 is not. Swapping the
      // runs would therefore change the result.
      return close(x, y) || close(0.5f * x, y);
    }
    // Reached only when at least one word does not look like a float. If either side names
    // nothing, the words differ, as two unequal counters do.
    const std::optional<u32> ra = oa_.referent(first_a_ + ia, a), rb = ob_.referent(first_b_ + ib, b);
    return ra && rb && *ra == *rb;
  }

  // Whether the words moved alike from the step before: by as much (floats within the
  // tolerance) in either direction (a phase left behind by an earlier difference may have a
  // back-and-forth run the other way), or both not at all.
  static bool moved_alike(u32 a0, u32 a, u32 b0, u32 b) {
    // Unsigned differences wrap, so falling values work as well: 5 to 6 gives 1, 9 to 8 gives
    // 0xFFFFFFFF, and 0 minus that is 1, which counts as alike.
    const u32 da = a - a0, db = b - b0;
    if (da == db || da == 0u - db) return true;
    // All four words must look like floats, since a difference of bit patterns says nothing about
    // how far a float moved.
    if (float_like(a) && float_like(b) && float_like(a0) && float_like(b0))
      return moved_close(std::fabs(std::bit_cast<f32>(a) - std::bit_cast<f32>(a0)),
                         std::fabs(std::bit_cast<f32>(b) - std::bit_cast<f32>(b0)));
    return false;
  }

  // The series at the lag that fits best: the steps on which their values differ and, of
  // those, the steps on which they also moved otherwise than the other's.
  Verdict judge(const Series& s, bool strict) const {
    Verdict best;
    bool have = false;
    const s32 n = static_cast<s32>(s.a.size());
    // Tried from no lag outwards. As a later lag replaces the best only with strictly fewer
    // differences, a tie keeps the smaller shift. Raising kOracleLag above 2 has no effect unless
    // this list grows too.
    for (s32 lag : {0, -1, 1, -2, 2}) {
      if (static_cast<u32>(std::abs(lag)) > kOracleLag) continue;
      Verdict v;
      v.lag = lag;
      bool first = true;
      for (s32 i = 0; i < n; ++i) {
        const s32 j = i + lag;
        // Steps pushed past either end or without a value on one side are not counted: 10 full
        // steps at lag 2 leave 8 compared.
        if (j < 0 || j >= n || !s.a[i] || !s.b[j]) continue;
        ++v.compared;
        if (same(static_cast<size_t>(i), *s.a[i], static_cast<size_t>(j), *s.b[j])) continue;
        // A value left behind by an earlier difference, moving as the other does, is no
        // difference of pace.
        if (!strict && i > 0 && j > 0 && s.a[i - 1] && s.b[j - 1] &&
            moved_alike(*s.a[i - 1], *s.a[i], *s.b[j - 1], *s.b[j]))
          continue;
        ++v.differing;
        if (first) v.first = static_cast<size_t>(i), first = false;
      }
      if (!have || v.differing < best.differing) best = v, have = true;
      if (best.differing == 0) break;
    }
    return best;
  }

 private:
  const Objects& oa_;
  const Objects& ob_;
  size_t first_a_, first_b_;
};

bool differs(const Verdict& v) {
  // Both limits must be passed. With 8 differing steps, 30 compared is a difference (above 6), 50
  // is not (below 10); 5 of 5 fails the minimum count. A series with nothing compared never
  // differs.
  return v.differing >= kOracleSteps && static_cast<f32>(v.differing) > kOracleShare * static_cast<f32>(v.compared);
}

// Gaps are bridged by keeping the last value present: 3, absent, 3, 4 counts one change.
u32 changes(const std::vector<std::optional<u32>>& s) {
  u32 n = 0;
  std::optional<u32> prev;
  for (const std::optional<u32>& v : s) {
    if (v && prev && *v != *prev) ++n;
    if (v) prev = v;
  }
  return n;
}

std::string value_text(u32 v) {
  char t[64];
  // Zero passes float_like but is printed as an integer, because its bits do not tell which it is.
  // Integers are shown signed, so 0xffffffff reads -1.
  if (float_like(v) && v != 0)
    std::snprintf(t, sizeof t, "%g (%#x)", static_cast<double>(std::bit_cast<f32>(v)), v);
  else
    std::snprintf(t, sizeof t, "%d (%#x)", static_cast<s32>(v), v);
  return t;
}

// Call only with a verdict that has differing steps: judge() sets first on a pair where both
// values exist, which is what makes the two dereferences below valid. The step passed for each run
// must be the one that first and the lag point to.
std::string how(const Series& s, const Verdict& v, const TraceStep& step_a, const TraceStep& step_b) {
  // Added as signed numbers because the lag may be negative; judge() has already checked that the
  // sum lies inside the series.
  const size_t j = static_cast<size_t>(static_cast<s32>(v.first) + v.lag);
  std::string text = "from step " + std::to_string(v.first) + " of the stretch (vblank " +
                     std::to_string(step_a.vblank) + " at 30 FPS, " + std::to_string(step_b.vblank) +
                     " at 60 FPS): 30 FPS " + value_text(*s.a[v.first]) + ", 60 FPS " + value_text(*s.b[j]);
  // Counted over each whole series, not just the steps compared, so a field at double pace shows
  // about twice the changes.
  text += "; it changes on " + std::to_string(changes(s.a)) + " steps at 30 FPS, " + std::to_string(changes(s.b)) +
          " at 60 FPS";
  if (v.lag > 0) text += " (60 FPS " + std::to_string(v.lag) + " steps later)";
  if (v.lag < 0) text += " (60 FPS " + std::to_string(-v.lag) + " steps earlier)";
  return text;
}

// A screen by its id and the class of that id, whose object it is.
std::string screen_name(s32 screen, const Trace& t) {
  // The first handler with this class number supplies the name; if there is none, the number
  // stands alone.
  std::string name = "screen " + std::to_string(screen);
  for (const TraceHandler& h : t.handlers)
    if (h.cls == screen) return name + " (" + h.name + ")";
  return name;
}

}  // namespace

std::string OracleDifference::line() const {
  return stretch + ": " + where + ": " + field + ": differs on " + std::to_string(differing) + " of " +
         std::to_string(compared) + " steps, " + how;
}

// Lines come in the order oracle_compare added them: by stretch, and within one the length, object
// counts, object words, shots and blocks.
std::string OracleReport::text() const {
  std::string out;
  for (const OracleDifference& d : differences) out += d.line() + "\n";
  return out;
}

// The pointers lead into differences, so they are good only while the report lives and that vector
// is not changed. The match is a case-sensitive substring.
std::vector<const OracleDifference*> OracleReport::naming(const std::string& name) const {
  std::vector<const OracleDifference*> out;
  for (const OracleDifference& d : differences)
    if (d.where.find(name) != std::string::npos || d.field.find(name) != std::string::npos) out.push_back(&d);
  return out;
}

OracleReport oracle_compare(const Trace& thirty, const Trace& sixty) {
  OracleReport report;
  const std::vector<Stretch> sa = stretches_of(thirty), sb = stretches_of(sixty);
  const Objects oa(thirty), ob(sixty);
  // Stretches beyond the shorter list have no partner and are not compared.
  const size_t pairs = std::min(sa.size(), sb.size());
  for (size_t p = 0; p < pairs; ++p) {
    const Stretch& a = sa[p];
    const Stretch& b = sb[p];
    const TraceStep& start_a = thirty.steps[a.first];
    std::string stretch = screen_name(a.screen, thirty) + (a.flying ? ", flying" : "");
    // Pairing goes by position alone, so after one mismatch the later pairs would set unrelated
    // screens against each other; the loop ends here.
    if (a.screen != b.screen || a.flying != b.flying) {
      OracleDifference d{stretch,
                         "the road",
                         "screens",
                         "at 30 FPS stretch " + std::to_string(p) + " is screen " + std::to_string(a.screen) +
                             (a.flying ? " flying" : "") + ", at 60 FPS screen " + std::to_string(b.screen) +
                             (b.flying ? " flying" : "") + "; the stretches after it are not compared",
                         1,
                         1};
      report.differences.push_back(d);
      break;
    }
    ++report.stretches;
    // Only the steps both runs have are compared; the tail of the longer stretch is left to the
    // length test below.
    const size_t la = a.end - a.first, lb = b.end - b.first, n = std::min(la, lb);
    report.steps += static_cast<u32>(n);
    // The last stretch of a run lasts until the run ends.
    const bool last = p + 1 == sa.size() || p + 1 == sb.size();
    const size_t longer = std::max(la, lb), shorter = n;
    // Both limits must be passed: 100 steps against 90 is reported, as 10 is above 3 and above 5,
    // while 400 against 390 is not, as 10 is below 20. The words are compared either way.
    if (!last && longer - shorter > kOracleLength &&
        static_cast<f32>(longer - shorter) > kOracleLengthShare * static_cast<f32>(longer)) {
      report.differences.push_back(OracleDifference{
          stretch, "the screen", "steps",
          "it lasts " + std::to_string(la) + " steps at 30 FPS (from vblank " + std::to_string(start_a.vblank) + "), " +
              std::to_string(lb) + " at 60 FPS (from vblank " + std::to_string(sixty.steps[b.first].vblank) + ")",
          static_cast<u32>(longer - shorter), static_cast<u32>(longer)});
    }

    const Comparer cmp(oa, ob, a.first, b.first);
    // Every series goes through here, so report.series also counts the ones that agree.
    const auto judge = [&](const std::string& where, const std::string& field, const Series& s, bool strict = false) {
      ++report.series;
      const Verdict v = cmp.judge(s, strict);
      if (!differs(v)) return;
      // The same shift as in how(), here used to fetch the 60 FPS step itself. Indices are
      // relative to the stretch, hence the added a.first and b.first.
      const size_t j = static_cast<size_t>(static_cast<s32>(v.first) + v.lag);
      report.differences.push_back(
          OracleDifference{stretch, where, field, how(s, v, thirty.steps[a.first + v.first], sixty.steps[b.first + j]),
                           v.differing, v.compared});
    };

    // The objects, by identity, step by step.
    std::vector<std::map<Identity, const TraceObject*>> ma(n), mb(n);
    // Holds the identities seen in either run, so an object that only one of them made still
    // enters the counts.
    std::map<Identity, bool> ids;  // and whether each is passive
    for (size_t i = 0; i < n; ++i) {
      ma[i] = oa.at(a.first + i);
      mb[i] = ob.at(b.first + i);
      for (const auto& [id, o] : ma[i]) ids[id] = false;
      for (const auto& [id, o] : mb[i]) ids[id] = false;
    }
    // The live objects of each class.
    std::map<u32, Series> counts;
    // The lookup is made for its side effect: it creates an empty Series for each class.
    for (const auto& [id, passive] : ids) counts[identity_handler(id)];
    for (auto& [handler, s] : counts) {
      // Filled with present zeros, because the counting below increments through the optionals and
      // needs each to hold a value.
      s.a.assign(n, 0u);
      s.b.assign(n, 0u);
    }
    for (size_t i = 0; i < n; ++i) {
      for (const auto& [id, o] : ma[i]) ++*counts[identity_handler(id)].a[i];
      for (const auto& [id, o] : mb[i]) ++*counts[identity_handler(id)].b[i];
    }
    // Counted where the class has objects in either mode.
    for (auto& [handler, s] : counts)
      for (size_t i = 0; i < n; ++i)
        if (*s.a[i] == 0 && *s.b[i] == 0) s.a[i].reset(), s.b[i].reset();
    // A count that stays apart is an object that lived longer, or one made more often.
    for (const auto& [handler, s] : counts) judge(thirty.handler_name(handler), "live objects", s, true);

    // Each object's words.
    for (const auto& [id, unused] : ids) {
      // Names come from the 30 FPS trace's handlers for both runs, also for an object only the 60
      // FPS run has.
      const std::string name = thirty.handler_name(identity_handler(id));
      const bool passive = name.find("Obj_PassiveHandler") != std::string::npos;
      const std::string where = name + " #" + std::to_string(identity_rank(id));
      for (u32 w = 0; w + 4 <= kTraceObjectBytes; w += 4) {
        Series s;
        s.a.resize(n);
        s.b.resize(n);
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
          const auto fa = ma[i].find(id), fb = mb[i].find(id);
          // emplace() makes the entry present and returns the word to fill. memcpy is used because
          // the record is a byte array with no promise of alignment.
          if (fa != ma[i].end()) std::memcpy(&s.a[i].emplace(), fa->second->bytes + w, 4);
          if (fb != mb[i].end()) std::memcpy(&s.b[i].emplace(), fb->second->bytes + w, 4);
          // An object with no step in common gives no word series; its absence shows in the live
          // object counts instead.
          any = any || (s.a[i] && s.b[i]);
        }
        // The recorded bytes start kTraceObjectFrom into the record, so that is added back to get
        // an offset the table knows.
        if (any) judge(where, object_field(kTraceObjectFrom + w, passive), s);
      }
    }

    // The live shots.
    Series shots;
    for (size_t i = 0; i < n; ++i) {
      shots.a.push_back(static_cast<u32>(thirty.steps[a.first + i].shots.size()));
      shots.b.push_back(static_cast<u32>(sixty.steps[b.first + i].shots.size()));
    }
    // Strict, like the object counts: a number that stays one apart moves alike on each step and
    // would otherwise be forgiven.
    judge("the gun's shots", "live shots", shots, true);

    // The blocks.
    for (u32 k = 0; k < static_cast<u32>(TraceBlock::kCount); ++k) {
      const TraceBlock block = static_cast<TraceBlock>(k);
      // The sizes at the first step of each stretch decide how many words are judged. A block
      // empty there on either side is skipped for the whole stretch.
      const size_t size = std::min(start_a.blocks[k].size(), sixty.steps[b.first].blocks[k].size());
      for (u32 w = 0; w + 4 <= size; w += 4) {
        Series s;
        for (size_t i = 0; i < n; ++i) {
          const std::vector<u8>& ba = thirty.steps[a.first + i].blocks[k];
          const std::vector<u8>& bb = sixty.steps[b.first + i].blocks[k];
          // A step whose block is too short for this word reads as 0, so both series keep one
          // entry for each step.
          u32 x = 0, y = 0;
          if (w + 4 <= ba.size()) std::memcpy(&x, ba.data() + w, 4);
          if (w + 4 <= bb.size()) std::memcpy(&y, bb.data() + w, 4);
          s.a.push_back(x);
          s.b.push_back(y);
        }
        judge(trace_block_name(block), field_name(block_fields(block), w, "", 0), s);
      }
    }
  }
  // Reached without differences only if all pairs agreed, so a surplus stretch in one run would
  // otherwise go unreported.
  if (sa.size() != sb.size() && report.differences.empty())
    report.differences.push_back(OracleDifference{
        "the road", "the road", "stretches",
        std::to_string(sa.size()) + " stretches at 30 FPS, " + std::to_string(sb.size()) + " at 60 FPS", 1, 1});
  return report;
}
