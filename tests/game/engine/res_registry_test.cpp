// The resource registry through the table: registration into the heap, look-ups by name, id
// and data, the level stack, the registration callback's kinds, the region index, and the
// limits of the entry table, the heap and the id map.
#include "tests/game/engine/resources_fixture.h"

namespace {

using Callback = s32(CdiEntryP, s8, Ptr<s16>);

class Registry : public Resources {
 protected:
  void SetUp() override { init_registry(); }
};

TEST_F(Registry, RegistrationFillsEntriesFromTheHeapTop) {
  EXPECT_EQ(add("first", 100), 32);
  EXPECT_EQ(add("second", 128), 33);
  EXPECT_EQ(add("a_name_longer_than_fifteen", 1), 34);
  EXPECT_EQ(CDI_GetEntryCount(g(), reg()), 35);
  EXPECT_EQ(entry(32)->data, kResHeap);
  EXPECT_EQ(entry(32)->size, 100u);
  EXPECT_EQ(entry(33)->data, kResHeap + 128);  // the top rounds up to 64
  EXPECT_EQ(entry(34)->data, kResHeap + 256);  // 128 is a multiple already
  EXPECT_EQ(header()->top, kResHeap + 320);
  EXPECT_EQ(name_of(32), "first");
  EXPECT_EQ(name_of(34), "a_name_longer_t");  // cut to the entry's 16 bytes
  EXPECT_EQ(entry(33).addr(), reg().addr() + 16 + 24 * 33);

  // A named block without a load: no duplicate check, no callback.
  EXPECT_EQ(CDI_AllocEntry(g(), reg(), str("first"), 10), 35);
  EXPECT_EQ(entry(35)->data, kResHeap + 320);
  EXPECT_EQ(header()->top, kResHeap + 384);

  EXPECT_EQ(CDI_HeapOp(g(), reg(), 0, 0), kResHeap);
  EXPECT_EQ(CDI_HeapOp(g(), reg(), 2, 0), kResHeap + 0x100000);
  EXPECT_EQ(CDI_HeapOp(g(), reg(), 7, 0), 0u);
  EXPECT_EQ(CDI_FreeBytes(g(), reg()), 0x100000 - 384);
  EXPECT_EQ(CDI_HeapOp(g(), reg(), 1, 0), kResHeap + 384);
  EXPECT_EQ(CDI_HeapOp(g(), reg(), 1, 5), kResHeap + 384);  // advanced without rounding
  EXPECT_EQ(header()->top, kResHeap + 389);
  EXPECT_EQ(CDI_ReturnZero(g(), reg()), 0);
}

TEST_F(Registry, NameLookupsIgnoreCaseAndTheFirstRegisteredWins) {
  add("Alpha", 16);
  add("beta", 16);
  add("ALPHA", 32, 0);  // a second live entry of the name, registered without the check
  EXPECT_EQ(by_name("alpha"), kResHeap);
  EXPECT_EQ(by_name("BETA"), kResHeap + 64);
  EXPECT_EQ(CDI_FindFolderIndex(g(), reg(), str("aLpHa")), 32);
  EXPECT_EQ(CDI_FindByName(g(), reg(), str("beta")), entry(33));
  EXPECT_EQ(Res_GetByName(g(), Ptr<const char>{}), 0u);
  EXPECT_EQ(by_name("gamma"), 0u);
  EXPECT_EQ(by_name("alph"), 0u);
  EXPECT_EQ(CDI_FindFolderIndex(g(), reg(), str("gamma")), -1);
  EXPECT_FALSE(CDI_FindByName(g(), reg(), str("gamma")));
  // A duplicate with the unique flag is refused and not counted.
  EXPECT_EQ(add("BETA", 8), -1);
  EXPECT_EQ(CDI_GetEntryCount(g(), reg()), 35);

  EXPECT_EQ(CDI_FindIndexByData(g(), reg(), kResHeap + 64), entry(33));
  EXPECT_FALSE(CDI_FindIndexByData(g(), reg(), kResHeap + 1));
}

TEST_F(Registry, IdsAnswerThroughTheMap) {
  add("one", 4);
  map_id(9, 32);
  EXPECT_EQ(Res_GetById(g(), 9), kResHeap);
  EXPECT_EQ(Res_GetById(g(), 10), 0u);  // never mapped: entry 0, never registered
  EXPECT_EQ(CDI_EntryById(g(), reg(), 10), entry(0));
  // Outside the map, or a map entry outside the entry table: entry 0.
  map_id(11, 5000);
  map_id(12, -3);
  for (s32 id : {-1, 16384, 70000, 11, 12}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(CDI_EntryById(g(), reg(), id), entry(0));
  }
  map_id(kCdiMaxResourceId, 32);
  EXPECT_EQ(Res_GetById(g(), kCdiMaxResourceId), kResHeap);
}

TEST_F(Registry, RestoringALevelDropsWhatCameAfterItsSave) {
  add("kept", 100);
  CDI_SaveLevel(g(), reg(), 3);
  EXPECT_EQ(reg()->level, 4);
  const CdiLevelHeader saved = *header();
  header()->slots[0] = 40;  // as the callback advances them
  add("dropped", 300);
  map_id(77, 33);
  EXPECT_EQ(CDI_RestoreLevel(g(), reg(), 3), 0);
  EXPECT_EQ(header()->top, saved.top);
  EXPECT_EQ(header()->count, saved.count);
  EXPECT_EQ(header()->slots[0], 32);
  EXPECT_EQ(header()->slots[1], 32);
  EXPECT_EQ(header()->slots[2], 32);
  EXPECT_EQ(by_name("dropped"), 0u);
  EXPECT_EQ(by_name("kept"), kResHeap);
  EXPECT_EQ((*g_CDI_IdTable)[77], 33);                          // the map keeps its old index
  EXPECT_EQ(header(), reg().at(&CdiRegistry::levels).begin());  // the current header stays slot 0

  // Back to the state right after set-up.
  CDI_RestoreLevel(g(), reg(), 0);
  EXPECT_EQ(reg()->level, 1);
  EXPECT_EQ(CDI_GetEntryCount(g(), reg()), 32);
  EXPECT_EQ(header()->top, kResHeap);

  // Levels outside 0..14 would reach past the table: nothing is saved or restored.
  add("x", 8);
  const u32 callback_word = reg()->callback.addr();
  CDI_SaveLevel(g(), reg(), 15);
  CDI_SaveLevel(g(), reg(), -1);
  EXPECT_EQ(reg()->callback.addr(), callback_word);
  EXPECT_EQ(CDI_RestoreLevel(g(), reg(), 15), 0);
  EXPECT_EQ(CDI_GetEntryCount(g(), reg()), 33);
  EXPECT_EQ(reg()->level, 1);

  // A level never saved holds no state: restoring it changes nothing, and the first such
  // restore says so, once.
  const CdiLevelHeader now = *header();
  const s32 level = reg()->level;
  std::string said;
  for (s32 unsaved : {9, 12}) {
    said += capture_stdout([&] { EXPECT_EQ(CDI_RestoreLevel(g(), reg(), unsaved), 0); });
    EXPECT_EQ(header()->top, now.top);
    EXPECT_EQ(header()->count, now.count);
    EXPECT_EQ(reg()->level, level);
    EXPECT_EQ(by_name("x"), kResHeap);
  }
  EXPECT_EQ(said, "[game] resource level 9 was never saved: restoring it leaves the registry as it is\n");

  CDI_InitLevelHeader(g(), reg(), 0x1234, 40, Ptr<const s32>{});
  EXPECT_EQ(header()->top, 0x1234u);
  EXPECT_EQ(header()->count, 40);
  EXPECT_EQ(header()->slots[0], 1);
  EXPECT_EQ(header()->slots[2], 1);
  CDI_InitLevelHeader(g(), reg(), 0, 33, counters(0x10007, 8, -1));
  EXPECT_EQ(header()->slots[0], 7);  // the low halves
  EXPECT_EQ(header()->slots[2], -1);
}

TEST_F(Registry, TheCallbackLearnsEachResourcesKind) {
  plant_fragments();
  struct Seen {
    std::string name;
    s8 kind;
    u32 counters;
    u32 count;
  };
  std::vector<Seen> seen;
  // A callback like the game's: models and textures get the next slot of their counter.
  const u32 cb = m.function<Callback>("callback", [&](Game, CdiEntryP e, s8 kind, Ptr<s16> slots) -> s32 {
    seen.push_back({m.peek_str(e.addr(), 16), kind, slots.addr(), static_cast<u32>(header()->count)});
    if (kind >= 0) {
      e->size = e->data;
      e->data = static_cast<u32>(slots[kind]);
      slots[kind] = static_cast<s16>(slots[kind] + 1);
    }
    return 0;
  });
  CDI_SetRegisterCallback(g(), reg(), CdiRegisterCallback(cb));
  EXPECT_EQ(reg()->callback.addr(), cb);

  const struct {
    const char* name;
    s8 kind;
  } cases[] = {
      {"PARAM", -1}, {"JET_M", 0},   {"JET.mdz", 0},
      {"SKY_T", 1},  {"SKY.tim", 1}, {"SEA.TIM", -1},  // fragments are matched with case
      {"A_T_MX", 0},                                   // "_M", "_T" and "_MX" all occur: the last one tried wins
      {"B_M_T", 1},
  };
  for (const auto& c : cases) add(c.name, 64);
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(seen[i].name, cases[i].name);
    EXPECT_EQ(seen[i].kind, cases[i].kind);
    EXPECT_EQ(seen[i].counters, header().addr() + 6);
    EXPECT_EQ(seen[i].count, 33 + i);  // called after the count advanced
  }
  // Models and textures answer with their slot numbers, their data address in the size word.
  EXPECT_EQ(by_name("jet_m"), 32u);
  EXPECT_EQ(by_name("JET.mdz"), 33u);
  EXPECT_EQ(by_name("SKY_T"), 32u);
  EXPECT_EQ(CDI_FindByName(g(), reg(), str("sky.tim"))->size, kResHeap + 64 * 4);
  EXPECT_EQ(by_name("PARAM"), kResHeap);
  EXPECT_EQ(header()->slots[0], 35);
  EXPECT_EQ(header()->slots[1], 35);
  EXPECT_EQ(header()->slots[2], 32);

  // An entry without a name is of no kind; AllocEntry calls no callback.
  CDI_RegisterResource_entry24(g(), reg(), Ptr<const char>{}, Ptr<const char>{}, 8, 1);
  CDI_AllocEntry(g(), reg(), str("C_M"), 8);
  ASSERT_EQ(seen.size(), std::size(cases) + 1);
  EXPECT_EQ(seen.back().kind, -1);
  EXPECT_EQ(seen.back().name, "");
}

TEST_F(Registry, RegistrationByPathReadsTheWholeFileToTheTop) {
  u32 answer = 3000;
  auto& reads = m.fake(CDI_ReadFile, [&](Game, CdiRegistryP, Ptr<const char>, u32, u32, u32, s32) { return answer; });
  EXPECT_EQ(CDI_RegisterResource_entry24(g(), reg(), str("dir/file.bin"), str("file"), 0, 1), 32);
  ASSERT_EQ(reads.count(), 1u);
  EXPECT_EQ(m.peek_str(std::get<1>(reads[0]).addr()), "dir/file.bin");
  EXPECT_EQ(std::get<2>(reads[0]), kResHeap);
  EXPECT_EQ(std::get<3>(reads[0]), 0u);  // from the start
  EXPECT_EQ(std::get<4>(reads[0]), 0u);  // the whole file
  EXPECT_EQ(std::get<5>(reads[0]), 1);   // unpacked
  EXPECT_EQ(entry(32)->size, 3000u);
  // A given size is not read; a file that cannot be read is not registered.
  EXPECT_EQ(CDI_RegisterResource_entry24(g(), reg(), str("dir/x"), str("sized"), 40, 1), 33);
  answer = 0;
  EXPECT_EQ(CDI_RegisterResource_entry24(g(), reg(), str("dir/y"), str("gone"), 0, 1), -1);
  EXPECT_EQ(reads.count(), 2u);
  EXPECT_EQ(CDI_GetEntryCount(g(), reg()), 34);
}

TEST_F(Registry, AFullTableOrHeapRefusesTheRegistration) {
  const u32 cb = m.function<Callback>("callback");
  CDI_SetRegisterCallback(g(), reg(), CdiRegisterCallback(cb));
  // The last entry of the table, then nothing more.
  header()->count = kCdiEntries - 1;
  EXPECT_EQ(add("last", 8), kCdiEntries - 1);
  const u32 after_table = reg().at(&CdiRegistry::levels).addr();
  const std::vector<u8> levels_before(m.ram + after_table, m.ram + after_table + 24);
  EXPECT_EQ(add("past", 8), -1);
  EXPECT_EQ(CDI_AllocEntry(g(), reg(), str("past"), 8), -1);
  EXPECT_EQ(std::vector<u8>(m.ram + after_table, m.ram + after_table + 24), levels_before);
  EXPECT_EQ(CDI_GetEntryCount(g(), reg()), kCdiEntries);
  EXPECT_EQ(m.calls<Callback>(cb).count(), 1u);

  // The heap: a resource that ends exactly at its end fits, one byte more does not.
  CDI_RestoreLevel(g(), reg(), 0);
  EXPECT_EQ(add("big", 0x100000 - 64), 32);
  EXPECT_EQ(add("over", 65), -1);
  EXPECT_EQ(CDI_AllocEntry(g(), reg(), str("over"), 65), -1);
  EXPECT_EQ(add("exact", 64), 33);
  EXPECT_EQ(CDI_FreeBytes(g(), reg()), 0);
  EXPECT_EQ(add("empty", 0), 34);
  EXPECT_EQ(CDI_GetEntryCount(g(), reg()), 35);
}

TEST_F(Registry, RegionIndexLookups) {
  const Ptr<CdiIndexHeader> index = *g_CDI_RegionIndex;
  index->data_offset = 0x123000;
  index->region_count = 3;
  const auto region = [&](u32 i, const char* name, u32 offset) {
    const u32 rec = index.addr() + 32 + 48 * i;
    m.poke_str(rec, name);
    m.poke<u32>(rec + 40, offset);
    return Ptr<CdiRegionRecord>(rec);
  };
  region(0, "MENU", 0x20000);
  const auto second = region(1, "Mission01", 0x30000);
  region(2, "MISSION01", 0x40000);
  region(kCdiMaxRegions, "LAST", 0x50000);  // past the index's buffer

  GuestFrame frame(g());
  const CdiIndexReaderP reader = frame.alloc<CdiIndexReader>();
  CDI_IndexReaderInit(g(), reader, index);
  EXPECT_EQ(reader->index, index);
  EXPECT_EQ(reader->records.addr(), index.addr() + 32);
  EXPECT_EQ(CDI_IndexFindRegion(g(), reader, str("mission01")), second);
  EXPECT_FALSE(CDI_IndexFindRegion(g(), reader, str("MISSION0")));
  // A count larger than the buffer holds is taken as the 2730 records it holds.
  index->region_count = 100000;
  EXPECT_EQ(CDI_IndexFindRegion(g(), reader, str("MENU")).addr(), index.addr() + 32);
  EXPECT_FALSE(CDI_IndexFindRegion(g(), reader, str("LAST")));
  CDI_IndexReaderRelease(g(), reader);

  reg()->archive_start = 0x5F20 * 2048;
  EXPECT_EQ(CDI_GetDataOffset(g(), reg()), 0x123000u + 0x5F20 * 2048);
}

}  // namespace
