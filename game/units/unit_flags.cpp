// The unit flag word, replay kind and sound kind of a unit, from its placement, instance
// record and class, with the per-mission exceptions of the image's jump tables.
#include <algorithm>
#include <initializer_list>

#include "game/units/unit_library.h"

namespace {

bool one_of(s32 c, std::initializer_list<s32> ids) { return std::find(ids.begin(), ids.end(), c) != ids.end(); }

s32 unit_flags_class_id(RecordP r) { return r->class_record->class_id; }

// The mission index as an index of the per-mission tables: negative indices lie outside them.
u32 unit_flags_mission_index() { return static_cast<u32>(static_cast<s32>(g_MissionWork->mission_index)); }

}  // namespace

// Builds the word on top of what the unit already holds, placement rules first and mission rules
// last. The variant bits of a stage target have to be settled before the mission pass, which tests
// one of them.
GAME_BODY(Entity_InitUnitFlags, void, UnitP o, RecordP r) {
  const Ptr<MissionPlacement> p = r->placement;
  u32 f = o->unit_flags;
  // Only these bits start afresh. Any other bit carries over from the previous word unless a rule
  // below changes it.
  f &= ~(UNITF_OUT_OF_PLAY | UNITF_DOWN | UNITF_DESTROYED | UNITF_PLAYER_KILL | UNITF_HIT | UNITF_DAMAGED | 0xFu);
  switch (p->side & kPlacementSideMask) {
    case 0: f |= UNITF_SIDE0; break;
    case 1: f |= UNITF_SIDE1; break;
    default: f |= UNITF_SIDE2; break;
  }
  if (p->side & 0x80) f |= UNITF_PLACEMENT_FLAG;
  if (p->type == PLACE_AIRCRAFT || p->type == 7) f |= UNITF_AIRBORNE;
  if (p->type == 6) f |= UNITF_TYPE6;
  // The four variant bits are tested independently and can combine. For example, 0x6 clears
  // UNITF_RULE_400000, sets UNITF_RULE_200000 and also marks the record hit-proof; that last mark
  // goes into the record's flags, not into the unit word.
  if (p->type == PLACE_STAGE_TARGET) {
    const u8 bits = r->instance.load<u8>(kInstanceTargetBits);
    if (bits & 0x1) f &= ~UNITF_RULE_400000;
    if (bits & 0x2) f = (f & ~UNITF_RULE_400000) | UNITF_RULE_200000;
    if (bits & 0x4) r->flags |= RECF_HIT_PROOF;
    if (bits & 0x8) f &= ~UNITF_OUT_OF_PLAY;
  }
  // Stored before the call because the mission pass reads the word from the unit again and writes
  // back its own result.
  o->unit_flags = f;
  Entity_ApplyMissionUnitFlags(g, o, r);
}

// Every rule here only adds bits, so running it again with the same class and mission leaves the
// word as it is.
GAME_BODY(Entity_ApplyMissionUnitFlags, void, UnitP o, RecordP r) {
  constexpr u32 kTables = 30;
  const u32 m = unit_flags_mission_index();
  const s32 c = unit_flags_class_id(r);
  u32 f = o->unit_flags;
  // The index is unsigned, so a mission index of -1 becomes 4294967295 and skips the table instead
  // of reading in front of it.
  if (m < kTables) {
    // The result is the position in this list of the address found in the table, so the case
    // numbers below depend on the order of the list.
    const int block = jump_case(g, g_UnitMissionFlagTable, m,
                                {0x088d27bc, 0x088d2824, 0x088d288c, 0x088d28f0, 0x088d2954, 0x088d2988, 0x088d29bc,
                                 0x088d29f0, 0x088d2a44, 0x088d2a74});
    switch (block) {
      case 0:
      case 1:
        if (one_of(c, {14, 15, 147})) f |= UNITF_AIRBORNE;
        break;
      case 2:
        if (one_of(c, {14, 15, 147})) f |= UNITF_AIRBORNE;
        [[fallthrough]];  // the block goes on into the next one's rule
      case 3:
        if (c == 193) f |= UNITF_NO_GRID_QUERY;
        if (c == 109) f |= UNITF_RULE_200000;
        break;
      case 4:
        if (c == 207) f |= UNITF_NO_GRID_QUERY;
        break;
      case 5:
        if (c == 165) f |= UNITF_RULE_200000;
        break;
      case 6:
        if (c == 351) f |= UNITF_RULE_200000;
        break;
      case 7:
        if (c == 309 || c == 314) f |= UNITF_RULE_200000;
        break;
      case 8:
        if (c == 195) f |= UNITF_RULE_200000;
        break;
      default: break;
    }
  }
  // From here the class rules hold for every mission index, including those outside the table.
  if (one_of(c, {14, 15, 85, 147, 181, 246})) f |= UNITF_AIRBORNE;
  if (c == 173 || c == 215) f |= UNITF_CLASS_1000000 | UNITF_CLASS_2000000;
  if (c == 63) f |= UNITF_CLASS_4000000;
  // Has to follow the first table, since it tests UNITF_RULE_200000, which may come from the stage
  // target's variant bits or from a class rule above. A class 165 unit in a block 5 mission gains
  // that bit first and can then be taken out of play here.
  if (m < kTables) {
    // Missions whose variant units leave play at once.
    if (jump_case(g, g_UnitMissionOutTable, m, {0x088d2bfc, 0x088d2c2c}) == 0 && (f & UNITF_RULE_200000))
      f |= UNITF_OUT_OF_PLAY;
  }
  o->unit_flags = f;
  Entity_Noop(g, o.addr(), r.addr());
}

// Later rules override earlier ones. A placement type that matches no block keeps the kind the
// unit already had, unless a model row or record flag rule replaces it.
GAME_BODY(Entity_SetReplayKind, void, UnitP o, RecordP r) {
  constexpr u8 kModelRowAlt1 = 129, kModelRowAlt2 = 130, kModelRowGround = 134;
  const u8 type = r->placement->type;
  const s32 c = unit_flags_class_id(r);
  u8 k = o->replay_kind;
  if (type < kPlacementTypes) {
    const int block = jump_case(g, g_UnitReplayKindTable, type,
                                {0x088d2d14, 0x088d2d24, 0x088d2d34, 0x088d2d44, 0x088d2d54, 0x088d2d64, 0x088d2d74,
                                 0x088d2d84, 0x088d2d94, 0x088d2e30});
    // Indexed by block number, not by placement type: block 3 gives kind 6, and blocks 0 and 6
    // both give 2.
    constexpr u8 kKinds[] = {2, 7, 8, 6, 5, 6, 2, 11};
    if (block < 8) {
      k = kKinds[block];
    } else if (block == 8) {
      // Stage units: the key units of the mission are kind 9, the others 10; no model rule.
      k = 10;
      if (Entity_IsScriptedClass(g, o, r) || one_of(c, {240, 241, 167})) k = 9;
      o->replay_kind = k;
      return;
    }
  }
  const u8 row = r->class_record->model_row;
  // The two alternative rows win over everything else. Otherwise the row test comes last and beats
  // the record flag: with RECF_REPLAY_16 set, row 134 and type 3, the kind becomes 16 and then 11,
  // while type 9 would stay at 16.
  if (row == kModelRowAlt1 || row == kModelRowAlt2) {
    k = 15;
  } else {
    if (r->flags & RECF_REPLAY_16) k = 16;
    if (type != 9 && row >= kModelRowGround) k = 11;
  }
  o->replay_kind = k;
}

// Tries the per-mission class table first. A mission outside it, or a class that does not match,
// still goes on to the configuration rule at the end.
GAME_BODY(Entity_IsScriptedClass, s32, UnitP o, RecordP r) {
  constexpr u32 kTables = 18;
  const u32 m = unit_flags_mission_index();
  const s32 c = unit_flags_class_id(r);
  if (m < kTables) {
    const int block = jump_case(g, g_UnitScriptedClassTable, m,
                                {0x088d4494, 0x088d44b8, 0x088d44dc, 0x088d4500, 0x088d4548, 0x088d456c, 0x088d4644});
    bool key = false;
    switch (block) {
      case 0:
      case 1: key = c == 157; break;
      case 2: key = c == 245; break;
      case 3: key = c == 196 || c == 309; break;
      case 4: key = c == 205; break;
      case 5: key = c >= 188 && c <= 193; break;
      default: break;
    }
    if (key) return 1;
  }
  // This rule goes by the configuration's mission id, not the mission index used above, and covers
  // classes 208 to 213 inclusive.
  return Config_GetByte327(g, g_Config.ptr()) == 1 && Config_GetMissionId(g, g_Config.ptr()) == 8 && c >= 208 &&
                 c <= 213
             ? 1
             : 0;
}

// The placement type gives a first value and the class lists then overwrite it, so a class 109
// unit of type 7 ends with 9, not 7. No class is in two lists, so the order among the lists does
// not matter.
GAME_BODY(Entity_SetSoundKind, void, UnitP o, RecordP r) {
  const u8 type = r->placement->type;
  const s32 c = unit_flags_class_id(r);
  u8 s = 0;
  if (type == PLACE_AIRCRAFT) s = 1;
  if (type == 5) s = 11;
  if (type == 7) s = 7;
  if (one_of(c, {10, 97, 215, 247})) s = 1;
  if (one_of(c, {19, 230, 231, 290})) s = 3;
  if (one_of(c, {12, 13, 29, 78, 170, 171, 228})) s = 5;
  if (one_of(c, {109, 214, 312})) s = 9;
  if (one_of(c, {1, 11, 16, 23, 201, 226})) s = 10;
  // An explicit 0 is needed because the type may already have set a kind: class 313 with type 5
  // has 11 up to this point.
  if (one_of(c, {313, 328})) s = 0;
  o->sound_kind = s;
}
