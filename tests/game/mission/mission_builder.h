// Missions for the mission system's tests: OMD containers built from records and registered
// as resources in g_CDI_Registry (over a heap of its own), so that the loaders find them by
// name and the section counts are bounded by the registered blocks, as on the disc.
//
//   MissionBuilder b(m);
//   MissionBuilder::Script s;
//   s.goals[0] = {goal(GOAL_TALLY, 0, 3)};
//   b.script(s);                 // the variant-0 script container, registered
//   b.objects({place(1, 0)});    // the variant-0 placement container
//   b.bind(0);                   // Mission_BindTables + Mission_BindObjTables
//
// A section is its record count, its bytes and, when given, its word offset as stored (the
// container lays the sections out one after the other otherwise).
#pragma once
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "game/mission/campaign/campaign.h"
#include "tests/support/game_machine.h"

// Guest memory of the builder: the registry's heap (clear of the object pool and the unit
// fixture's records).
inline constexpr u32 kMissionHeap = 0x09400000;
inline constexpr u32 kMissionHeapBytes = 0x00100000;
inline constexpr u32 kMissionNames = 0x09500000;  // name strings the tests pass

struct OmdSpec {
  s16 count = 0;
  std::vector<u8> bytes;
  std::optional<s16> word_offset;  // as stored; unset: where the builder lays the section
};

// The bytes of host records laid out as the guest holds them.
template <typename T>
std::vector<u8> record_bytes(std::initializer_list<T> records) {
  std::vector<u8> out(records.size() * sizeof(T));
  size_t at = 0;
  for (const T& r : records) {
    std::memcpy(out.data() + at, &r, sizeof(T));
    at += sizeof(T);
  }
  return out;
}
template <typename T>
OmdSpec section_of(std::initializer_list<T> records) {
  return OmdSpec{static_cast<s16>(records.size()), record_bytes(records), std::nullopt};
}

MissionGoal goal(s16 kind, s16 counter, s32 target, s32 t1 = 0, s32 t2 = 0, s32 t3 = 0);
MissionEndCondition end_condition(s16 kind, s16 counter = 0, s32 target = 0, s16 end_delay = 0);

class MissionBuilder {
 public:
  // Sets g_CDI_Registry up over the builder's heap, empty.
  explicit MissionBuilder(GameMachine& m);
  // Empties the registry again (a resource registered twice is found under its first copy).
  void reset();

  // Registers bytes under name (the registry's data address), or a block of size bytes.
  u32 resource(const std::string& name, const std::vector<u8>& bytes);
  // Registers an OMD container of sections.size() sections under name; its data address.
  // extra bytes follow the last section inside the registered block.
  u32 container(const std::string& name, const std::vector<OmdSpec>& sections, u32 extra = 0);

  // The mission script. Sections left empty have count 0.
  struct Script {
    MissionHeader header1{};
    MissionHeader header2{};
    std::vector<MissionGoal> goals[2];
    std::vector<MissionEndCondition> ends[2];
    std::vector<MissionMeterDef> meters;
    u32 radio_word = 0;
    MissionRatings ratings{};
    std::vector<u8> grade_rule;    // section 7 (one record; empty: none)
    std::vector<s16> score_bonus;  // section 12
    // Records of the trigger tables (sections 46..57): raw bytes, count records each.
    std::vector<u8> triggers[kTriggerTables];
    s16 trigger_counts[kTriggerTables] = {};
    // Parameter tables of the opcodes (sections 13..45): raw bytes, count records each.
    std::vector<u8> params[kScriptOpcodes];
    s16 param_counts[kScriptOpcodes] = {};

    // Appends a record to a trigger table or an opcode's parameter table; its index.
    template <typename T>
    s32 add_trigger(s32 table, const T& record) {
      const auto b = record_bytes({record});
      triggers[table].insert(triggers[table].end(), b.begin(), b.end());
      return trigger_counts[table]++;
    }
    template <typename T>
    s32 add_param(s32 opcode, const T& record) {
      const auto b = record_bytes({record});
      params[opcode].insert(params[opcode].end(), b.begin(), b.end());
      return param_counts[opcode]++;
    }
  };
  // The sections of a script, for tests that change one before registering.
  static std::vector<OmdSpec> script_sections(const Script& s);
  u32 script(const Script& s, s32 variant = 0);
  // The placement container: 44-byte placements, and per-type records of types 1..9.
  // routes are the step programs of section 12.
  u32 objects(const std::vector<MissionPlacement>& placements, s32 variant = 0,
              const std::vector<std::vector<u8>>& type_records = {}, const std::vector<StepProgram>& routes = {});
  // Binds as the load entries do: the script, NPC and unit tables, then the placements.
  void bind(s32 variant);

  // A guest copy of s.
  Ptr<const char> str(const std::string& s);

 private:
  GameMachine& m_;
  u32 names_ = kMissionNames;
};
