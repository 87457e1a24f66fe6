// The radio's answer to unit events: one candidate line of the event's kind at random, its
// speaker by voice kind, the rules a line sets for the event's record, then the chatter gates.
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/mission/radio/radio_queue.h"
#include "game/layer/provisional/radio.h"

namespace {

// Chosen: the measure thresholds of the line rules (the image's values are not known). The
// measure is the reporting aircraft's speed (its record's +180), in world units (0.2 m) an
// update (a 30th of a second): 1.0 is 21.6 km/h. The lines that ask for speed come from a fast
// aircraft: above 900 km/h, and above 1500 km/h for the faster line.
constexpr f32 kKmhPerSpeedUnit = 21.6f;
constexpr f32 kMeasureM1 = 900.0f / kKmhPerSpeedUnit;
constexpr f32 kMeasureM2 = 1500.0f / kKmhPerSpeedUnit;

constexpr s32 kNoRadioIndex = 30;  // the campaign index without unit-event chatter
constexpr u8 kUnitEventPriority = 3;
constexpr u32 kRadioSpeaker1A = 0x200;
constexpr u32 kRadioSpeaker1B = 0x100;

// Chosen: the unit-event lines. Kinds 0..3, 9 and 25 carry the lines with rules; every other
// kind but 34 has one plain line of its own; kind 34 has none.
struct Line {
  s16 id;
  s8 voice_kind;
};
struct Kind {
  s32 count;
  Line lines[4];
};
constexpr std::array<Kind, kUnitEventKinds> kind_lines() {
  std::array<Kind, kUnitEventKinds> t{};
  for (s32 k = 0; k < kUnitEventKinds - 1; ++k) t[static_cast<size_t>(k)] = Kind{1, {{static_cast<s16>(3300 + k), 0}}};
  t[0] = Kind{3, {{3330, 0}, {3395, 0}, {3396, 0}}};
  t[1] = Kind{2, {{3379, 0}, {3398, 0}}};
  t[2] = Kind{3, {{8012, 0}, {8207, 0}, {8208, 0}}};
  t[3] = Kind{3, {{8209, 0}, {8210, 0}, {8212, 3}}};
  t[9] = Kind{2, {{3393, 0}, {3394, 2}}};
  t[25] = Kind{2, {{3400, 0}, {3412, 1}}};
  t[34] = Kind{0, {}};
  return t;
}

struct Tables {
  UnitEventRadioList lists[kUnitEventKinds];
};
struct Lines {
  UnitEventRadioLine lines[kUnitEventKinds * kUnitEventLineRoom];
};
constexpr Tables list_table() {
  Tables t{};
  const auto kinds = kind_lines();
  for (s32 k = 0; k < kUnitEventKinds; ++k) {
    t.lists[k].count = kinds[static_cast<size_t>(k)].count;
    t.lists[k].lines = Ptr<UnitEventRadioLine>(provisional::g_UnitEventRadioLines +
                                               static_cast<u32>(k * kUnitEventLineRoom) * sizeof(UnitEventRadioLine));
  }
  return t;
}
constexpr Lines line_table() {
  Lines t{};
  const auto kinds = kind_lines();
  for (s32 k = 0; k < kUnitEventKinds; ++k)
    for (s32 i = 0; i < kinds[static_cast<size_t>(k)].count; ++i) {
      UnitEventRadioLine& l = t.lines[k * kUnitEventLineRoom + i];
      l.id = kinds[static_cast<size_t>(k)].lines[i].id;
      l.voice_kind = kinds[static_cast<size_t>(k)].lines[i].voice_kind;
    }
  return t;
}

// Chosen: ids 3393..3418 take type rule A, B or C.
enum class TypeRule { A, B, C };
constexpr TypeRule type_rule(s32 id) {
  if (id <= 3401) return TypeRule::A;
  if (id <= 3410) return TypeRule::B;
  return TypeRule::C;
}

bool one_of(s32 v, std::initializer_list<s32> set) {
  for (s32 s : set)
    if (s == v) return true;
  return false;
}

// The speaker of a voice kind, or -1 when the line is refused.
s32 speaker_of(Game g, s8 voice_kind) {
  switch (voice_kind) {
    case 0: return 0;
    case 1: return Mission_GetRadioFlags(g) & kRadioSpeaker1A ? 1 : -1;
    case 2: return Mission_GetRadioFlags(g) & kRadioSpeaker1B ? 1 : -1;
    case 3: return Config_GetPlayMode(g, g_Config.ptr()) == 0 ? 4 : -1;
    default: return -1;
  }
}

// The rules a message sets for the event's record (null: every rule that reads it refuses).
bool fields_allow(s32 id, Ptr<RadioUnitEvent> r) {
  const auto measure_at_least = [&](f32 m) { return r->speed >= m; };
  if (id == 3329) return false;
  if (id == 3330 || (id >= 3400 && id <= 3406) || (id >= 3412 && id <= 3418)) return r && measure_at_least(kMeasureM1);
  if (id >= 3379 && id <= 3381) return r && (r->flags & 0x4);
  if (id == 3395) return r && r->counter >= 150 && measure_at_least(kMeasureM1);
  if (id == 3396 || id == 3397 || id == 3399) return r && (r->flags & 0x1);
  if (id == 3398) return r && r->counter >= 300 && measure_at_least(kMeasureM1);
  if (id == 8012) return r && measure_at_least(kMeasureM2);
  if (id == 8207) return r && !(r->flags & 0x2) && measure_at_least(kMeasureM1);
  if (id == 8208) return r && (r->flags & 0x2) && (r->class_id == 12 || r->class_id == 13);
  if (id == 8209) return r && one_of(r->class_id, {70, 145, 259, 295, 296});
  if (id == 8210) return r && one_of(r->class_id, {69, 142, 238, 291, 292, 297});
  if (id == 8212) return r && r->class_id == 22;
  return true;
}

bool type_allows(s32 id, Ptr<RadioUnitEvent> r) {
  if (id < 3393 || id > 3418) return true;
  switch (type_rule(id)) {
    case TypeRule::A:
      return r &&
             !one_of(r->class_id, {2, 12, 13, 17, 19, 29, 30, 62, 65, 137, 148, 150, 171, 173, 230, 231, 289, 290});
    case TypeRule::B: return r && !one_of(r->class_id, {2, 12, 13, 17, 29, 30, 62, 65, 137, 148, 150, 173, 289});
    default: return true;
  }
}

}  // namespace

PROVISIONAL_VALUE(g_UnitEventRadioTable, list_table());
PROVISIONAL_VALUE(g_UnitEventRadioLines, line_table());

GAME_BODY(Radio_OnUnitEvent, void, s32 kind, u32 record) {
  if (Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER) return;
  if (g_MissionWork->mission_index == kNoRadioIndex) return;
  if (Rand_Next(g) % 10 < 2) return;
  // The kind comes from the senders: one outside the table has no lines.
  if (kind < 0 || kind >= kUnitEventKinds) return;
  const Ptr<UnitEventRadioList> list = g_UnitEventRadioTable[kind];
  if (list->count <= 0) return;
  const UnitEventRadioLine line = list->lines[Rand_Next(g) % list->count];
  const s32 speaker = speaker_of(g, line.voice_kind);
  if (speaker < 0) return;
  const Ptr<RadioUnitEvent> r(record);
  if (!fields_allow(line.id, r) || !type_allows(line.id, r)) return;
  Radio_QueueChatter(g, line.id, static_cast<s8>(speaker), kUnitEventPriority, 0);
}

GAME_BODY(Radio_ClearUnitEvent, void, Ptr<UnitEventRecord> e) { guest_fill(e, 0, sizeof(UnitEventRecord)); }

GAME_BODY(Radio_PickRandomOf8, s32, Ptr<const s8> values) {
  s32 n = 0;
  while (n < 8 && values[n] != -1) ++n;
  if (n == 0) return -1;
  return static_cast<u8>(values[Rand_Next(g) % n]);
}
