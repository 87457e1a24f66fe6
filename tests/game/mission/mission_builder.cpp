/*
 * Turns host-side mission records into the resource blocks that the game's own loaders read from
 * guest memory. Records become sections, sections are packed into a container behind a table of
 * counts and word offsets, and the container is registered under the name the loader searches for.
 * The builder's methods share the registry and a cursor for name strings. Register the script and
 * the placements of a variant before binding it, and reset before registering a changed copy under
 * the same name.
 */
#include "tests/game/mission/mission_builder.h"

#include "game/engine/resources/res_registry.h"

MissionGoal goal(s16 kind, s16 counter, s32 target, s32 t1, s32 t2, s32 t3) {
  MissionGoal r{};
  r.kind = kind;
  r.counter = counter;
  r.target[0] = target;
  r.target[1] = t1;
  r.target[2] = t2;
  r.target[3] = t3;
  return r;
}

// Unlike goal(), which takes its four targets one by one, this puts the same value in all four.
MissionEndCondition end_condition(s16 kind, s16 counter, s32 target, s16 end_delay) {
  MissionEndCondition r{};
  r.kind = kind;
  r.counter = counter;
  for (s32 d = 0; d < 4; ++d) r.target[d] = target;
  r.end_delay = end_delay;
  return r;
}

MissionBuilder::MissionBuilder(GameMachine& m) : m_(m) { reset(); }

// Clears the registry and sets it up again over the same heap, so data addresses returned earlier
// no longer belong to a registered entry. The name cursor is not moved back, so strings handed out
// before keep their bytes.
void MissionBuilder::reset() {
  const CdiRegistryP r = g_CDI_Registry.ptr();
  guest_fill(r, 0, sizeof(CdiRegistry));
  r->heap_base = kMissionHeap;
  r->heap_size = kMissionHeapBytes;
  r->header = r.at(&CdiRegistry::levels).begin();
  CDI_InitLevelHeader(m_.game(), r, kMissionHeap, kCdiFirstEntry, Ptr<const s32>{});
}

Ptr<const char> MissionBuilder::str(const std::string& s) {
  const u32 at = names_;
  m_.poke_str(at, s);
  // Rounds up to 16 bytes with room for the terminator: 15 characters take 16 bytes, 16 characters
  // take 32.
  names_ += (static_cast<u32>(s.size()) + 16) & ~15u;
  return Ptr<const char>(at);
}

u32 MissionBuilder::resource(const std::string& name, const std::vector<u8>& bytes) {
  const CdiRegistryP r = g_CDI_Registry.ptr();
  const s32 i = CDI_AllocEntry(m_.game(), r, str(name), static_cast<u32>(bytes.size()));
  EXPECT_GE(i, 0) << name;
  const u32 data = CDI_EntryAt(m_.game(), r, i)->data;
  if (!bytes.empty()) m_.poke_bytes(data, bytes.data(), bytes.size());
  return data;
}

u32 MissionBuilder::container(const std::string& name, const std::vector<OmdSpec>& sections, u32 extra) {
  const size_t n = sections.size();
  // One 4-byte slot per section after a leading slot that stays zero, because sections are
  // numbered from 1.
  std::vector<u8> bytes(4 + 4 * n, 0);
  for (size_t k = 1; k <= n; ++k) {
    const OmdSpec& s = sections[k - 1];
    while (bytes.size() % 4) bytes.push_back(0);
    // Offsets count 4-byte words from the container's start, hence the padding above. With two
    // sections, the first of 6 bytes, the header is 12 bytes: section 1 is at word 3, ends at byte
    // 18 and is padded to 20, so section 2 is at word 5. A given word_offset changes the stored
    // number only; the bytes still go here.
    const s16 offset = s.word_offset ? *s.word_offset : static_cast<s16>(bytes.size() / 4);
    std::memcpy(&bytes[4 * k], &s.count, 2);
    std::memcpy(&bytes[4 * k + 2], &offset, 2);
    bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
  }
  bytes.resize(bytes.size() + extra, 0);
  return resource(name, bytes);
}

std::vector<OmdSpec> MissionBuilder::script_sections(const Script& s) {
  std::vector<OmdSpec> out(kScriptSections);
  // The kSec constants are section numbers from 1 and the vector counts from 0, hence the - 1
  // throughout.
  out[kSecHeader1 - 1] = section_of({s.header1});
  out[kSecHeader2 - 1] = section_of({s.header2});
  for (s32 p = 0; p < 2; ++p) {
    OmdSpec& goals = out[kSecGoals1 + p - 1];
    goals.count = static_cast<s16>(s.goals[p].size());
    for (const MissionGoal& r : s.goals[p]) {
      const auto b = record_bytes({r});
      goals.bytes.insert(goals.bytes.end(), b.begin(), b.end());
    }
    OmdSpec& ends = out[kSecEnds1 + p - 1];
    ends.count = static_cast<s16>(s.ends[p].size());
    for (const MissionEndCondition& r : s.ends[p]) {
      const auto b = record_bytes({r});
      ends.bytes.insert(ends.bytes.end(), b.begin(), b.end());
    }
  }
  OmdSpec& meters = out[kSecMeters - 1];
  meters.count = static_cast<s16>(s.meters.size());
  for (const MissionMeterDef& r : s.meters) {
    const auto b = record_bytes({r});
    meters.bytes.insert(meters.bytes.end(), b.begin(), b.end());
  }
  out[kSecRadio - 1] = section_of({s.radio_word});
  out[kSecRatings - 1] = section_of({s.ratings});
  if (!s.grade_rule.empty()) out[kSecGradeRule - 1] = OmdSpec{1, s.grade_rule, std::nullopt};
  OmdSpec& bonus = out[kSecScoreBonus - 1];
  bonus.count = static_cast<s16>(s.score_bonus.size());
  for (s16 v : s.score_bonus) {
    const auto b = record_bytes({v});
    bonus.bytes.insert(bonus.bytes.end(), b.begin(), b.end());
  }
  for (s32 t = 0; t < kTriggerTables; ++t) {
    // The count is taken as given, not worked out from the bytes, so a test can state one that
    // differs from what is stored.
    out[kSecTriggers + t - 1] = OmdSpec{s.trigger_counts[t], s.triggers[t], std::nullopt};
  }
  for (s32 op = 0; op < kScriptOpcodes; ++op) {
    out[kSecOpcodes + op - 1] = OmdSpec{s.param_counts[op], s.params[op], std::nullopt};
  }
  return out;
}

u32 MissionBuilder::script(const Script& s, s32 variant) {
  // The name is read from the game's own string, so the block is registered under exactly what the
  // loader asks for.
  return container(m_.peek_str((variant ? k_MissionScriptNameC : k_MissionScriptName).addr, 32), script_sections(s));
}

u32 MissionBuilder::objects(const std::vector<MissionPlacement>& placements, s32 variant,
                            const std::vector<std::vector<u8>>& type_records, const std::vector<StepProgram>& routes) {
  // Index 0 holds the placements, 1 to 9 the type records, 10 stays empty and 11 holds the routes.
  std::vector<OmdSpec> sections(12);
  sections[0].count = static_cast<s16>(placements.size());
  for (const MissionPlacement& p : placements) {
    const auto b = record_bytes({p});
    sections[0].bytes.insert(sections[0].bytes.end(), b.begin(), b.end());
  }
  for (size_t t = 0; t < type_records.size() && t < 9; ++t) {
    // Whole records only: leftover bytes are stored but not counted.
    sections[t + 1].count = static_cast<s16>(type_records[t].size() / kTypeRecordSize);
    sections[t + 1].bytes = type_records[t];
  }
  sections[11].count = static_cast<s16>(routes.size());
  for (const StepProgram& r : routes) {
    const auto b = record_bytes({r});
    sections[11].bytes.insert(sections[11].bytes.end(), b.begin(), b.end());
  }
  return container(m_.peek_str((variant ? k_MissionObjNameC : k_MissionObjName).addr, 32), sections);
}

void MissionBuilder::bind(s32 variant) {
  EXPECT_EQ(Mission_BindTables(m_.game(), variant), 1);
  EXPECT_EQ(Mission_BindObjTables(m_.game(), variant), 1);
}
