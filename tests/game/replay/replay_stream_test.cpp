// The replay's memory: the region's carving, the ring stream, the object table's ids and
// entries, the weapon shot slots' reuse, the release list, the sound placement.
#include <cstring>

#include "game/engine/objects/object_manager.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/game_boot.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/replay/replay_stream.h"
#include "game/units/targets/targets.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kReplayStreamRegion = 0x09400000;
constexpr u32 kSmallStream = 0x08900000;
constexpr u32 kBuffer = 0x08900100;
constexpr u32 kObject = 0x08910000;
constexpr u32 kReplayStreamNames = 0x08920000;

class ReplayStreamTest : public GameTest {
 protected:
  Game g() { return m.game(); }
  const ReplayStreamP s{kSmallStream};
  u32 seq(u32 payload) const { return load<u32>(payload - 4); }
};

TEST_F(ReplayStreamTest, TheRegionIsCarvedInOrderAndTheRestIsTheStream) {
  // An unaligned cursor: the blocks start at the next multiple of 16, the region ends where
  // the cursor's 512 KiB end.
  const u32 end = Replay_InitBuffers(g(), kReplayStreamRegion + 4, kReplayRegionBytes);
  EXPECT_EQ(end, kReplayStreamRegion + 4 + kReplayRegionBytes);
  const u32 base = kReplayStreamRegion + 16;
  EXPECT_EQ(*g_ReplayFrameScratch, base);
  EXPECT_EQ(*g_ReplayEventScratch, base + 4096);
  EXPECT_EQ(g_ReplayEvents->position, base + 4096);
  EXPECT_EQ(Replay_GetSaveImage(g()), base + 8192);
  EXPECT_EQ(Replay_GetSaveImageSize(g()), end - (base + 8192));
  EXPECT_EQ(g_ReplaySlots->addr(), base + 8704);
  EXPECT_EQ(*g_ReplayPartPoses, base + 47624);
  EXPECT_EQ(g_ReplayStream->base, base + 64008);
  EXPECT_EQ(g_ReplayStream->capacity, end - (base + 64008) - 16);
  EXPECT_EQ(g_ReplayStream->head, g_ReplayStream->base);

  // With an aligned cursor the sizes are the file format's.
  Replay_InitBuffers(g(), kReplayStreamRegion, kReplayRegionBytes);
  EXPECT_EQ(g_ReplayStream->capacity, 460264u);
  EXPECT_EQ(Replay_GetSaveImageSize(g()), kReplaySaveImageBytes);
}

TEST_F(ReplayStreamTest, AppendWrapsDropsFromTheBaseAndNextPassesTheMarker) {
  std::memset(guest_ptr(kBuffer), 0xAB, 128);
  ReplayStream_Init(g(), s, kBuffer, 128);                          // capacity 112: three 32-byte records fit
  EXPECT_EQ(*reinterpret_cast<u32*>(guest_ptr(kBuffer + 64)), 0u);  // cleared
  const u32 first = ReplayStream_Append(g(), s, 24);
  EXPECT_EQ(first, kBuffer + 8);
  EXPECT_EQ(seq(first), 1u);
  EXPECT_EQ(load<u32>(kBuffer), 32u);
  ReplayStream_Append(g(), s, 24);
  ReplayStream_Append(g(), s, 24);
  EXPECT_EQ(s->wraps, 0u);
  EXPECT_EQ(s->tail, kBuffer);  // nothing dropped before the first wrap

  // 16 bytes left at the end: the marker goes there, the record to the base, and the record
  // that stood at the base is dropped.
  const u32 fourth = ReplayStream_Append(g(), s, 24);
  EXPECT_EQ(fourth, kBuffer + 8);
  EXPECT_EQ(s->wraps, 1u);
  EXPECT_EQ(load<u32>(kBuffer + 96), 0u);
  EXPECT_EQ(load<u32>(kBuffer + 100), 0u);
  EXPECT_EQ(s->tail, kBuffer + 32);
  EXPECT_EQ(s->counter, 4u);

  // The reader sees 2, 3, then passes the marker to 4: the sequence runs without a gap.
  std::vector<u32> seen;
  GuestFrame frame(g());
  const Ptr<u32> sq = frame.alloc<u32>();
  const Ptr<u32> size = frame.alloc<u32>();
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(ReplayStream_Next(g(), s, sq, size), 0u);
    seen.push_back(*sq);
    EXPECT_EQ(*size, 24u);
  }
  EXPECT_EQ(seen, (std::vector<u32>{2, 3, 4}));

  // The next append in the second lap drops the record ahead of it.
  s->tail = kBuffer + 32;
  ReplayStream_Append(g(), s, 24);
  EXPECT_EQ(s->tail, kBuffer + 64);

  // A record that could never fit is refused and changes nothing.
  const ReplayStream before = *s;
  EXPECT_EQ(ReplayStream_Append(g(), s, 105), 0u);
  EXPECT_EQ(ReplayStream_Append(g(), s, 0xFFFFFFF8u), 0u);
  EXPECT_EQ(std::memcmp(&before, &*s, sizeof(before)), 0);

  // A record larger than half the buffer wraps onto its own marker: everything is dropped.
  ReplayStream_Reset(g(), s);
  ReplayStream_Append(g(), s, 40);
  const u32 big = ReplayStream_Append(g(), s, 80);
  EXPECT_EQ(big, kBuffer + 8);
  EXPECT_EQ(s->tail, kBuffer);
  EXPECT_EQ(seq(big), 2u);
}

TEST_F(ReplayStreamTest, NextRefusesARecordThatIsNotWellFormed) {
  ReplayStream_Init(g(), s, kBuffer, 128);
  ReplayStream_Append(g(), s, 24);
  for (u32 bad : {4u, 200u, 0x7FFFFFFFu}) {
    store<u32>(kBuffer, bad);
    s->tail = kBuffer;
    EXPECT_EQ(ReplayStream_Next(g(), s, Ptr<u32>(), Ptr<u32>()), 0u) << bad;
    EXPECT_EQ(s->tail, kBuffer);
  }
  s->tail = kBuffer + 0x1000;  // outside the buffer
  EXPECT_EQ(ReplayStream_Next(g(), s, Ptr<u32>(), Ptr<u32>()), 0u);
  // Two markers in a row (an empty buffer behind a marker) are no record either.
  store<u32>(kBuffer, 0);
  s->tail = kBuffer;
  EXPECT_EQ(ReplayStream_Next(g(), s, Ptr<u32>(), Ptr<u32>()), 0u);
}

TEST_F(ReplayStreamTest, TheCursorWritesReadsAndAligns) {
  GuestFrame frame(g());
  const ReplayCursorP c = frame.alloc<ReplayCursor>();
  ReplayCursor_Init(g(), c, kBuffer);
  ReplayCursor_WriteI16(g(), c, -2);
  ReplayCursor_WriteU8(g(), c, 7);
  ReplayCursor_Align(g(), c, 2);
  EXPECT_EQ(ReplayCursor_GetSize(g(), c), 4u);
  ReplayCursor_Align(g(), c, 2);
  EXPECT_EQ(ReplayCursor_GetSize(g(), c), 4u);  // already aligned
  ReplayCursor_WriteF32(g(), c, 1.5f);
  ReplayCursor_WriteS8(g(), c, -3);
  ReplayCursor_Skip(g(), c, 3);
  EXPECT_EQ(ReplayCursor_GetPos(g(), c), kBuffer + 12);

  ReplayCursor_Rewind(g(), c);
  const Ptr<s16> i16 = frame.alloc<s16>();
  const Ptr<u8> u = frame.alloc<u8>();
  const Ptr<u32> w = frame.alloc<u32>();
  const Ptr<s8> s8v = frame.alloc<s8>();
  ReplayCursor_ReadI16(g(), c, i16);
  ReplayCursor_ReadU8(g(), c, u);
  ReplayCursor_Align(g(), c, 2);
  ReplayCursor_ReadU32(g(), c, w);
  ReplayCursor_ReadS8(g(), c, s8v);
  EXPECT_EQ(*i16, -2);
  EXPECT_EQ(*u, 7);
  f32 f;
  std::memcpy(&f, &*w, 4);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(*s8v, -3);
}

class ReplayObjectTable : public ReplayStreamTest {
 protected:
  void SetUp() override {
    Replay_InitBuffers(g(), kReplayStreamRegion, kReplayRegionBytes);
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return (7u << 12) | (o.addr() & 0xFFF); });
  }
  ObjectP object(u32 n, u8 kind) {
    const ObjectP o(kObject + n * sizeof(GameObject));
    std::memset(&*o, 0, sizeof(GameObject));
    o->replay_kind = kind;
    o->pos = Vec4{1.0f, 2.0f, 3.0f, 0.0f};
    return o;
  }
  ReplaySlotEntryP entry(s32 id) {
    GuestFrame frame(g());
    const Ptr<u32> e = frame.alloc<u32>();
    Replay_GetSlot(g(), Ptr<u32>(), e, id);
    return ReplaySlotEntryP(*e);
  }
  u8 shot_state(u32 index) {
    return ReplaySlotEntryP(entry(0x100 | static_cast<s32>(index))).load<u8>(kReplayShotState);
  }
};

TEST_F(ReplayObjectTable, IdsCarryTheActiveMarkAndRegisterOnce) {
  const ObjectP a = object(0, 5);
  a->model_byte135 = 9;
  const s32 id = Replay_GetObjectId(g(), a);
  EXPECT_EQ(id, 0x201);
  EXPECT_EQ(a->model_byte132, 1);
  EXPECT_EQ(Replay_GetObjectId(g(), a), 0x201);  // registered once
  EXPECT_EQ((*g_ReplaySlots)->allocation, 1u);
  const ReplaySlotEntryP e = entry(id);
  EXPECT_EQ(e->kind, 5);
  EXPECT_EQ(e->byte135, 9);
  EXPECT_EQ(e->pos[2], 3.0f);
  EXPECT_EQ((*g_ReplaySlots)->record_handles[1], (7u << 12) | (a.addr() & 0xFFF));

  // Without the mark: the second flag word's 0x800000.
  const ObjectP b = object(1, 5);
  b->frame_flags = 0x00800000;
  b->flags = 0x00800000;
  EXPECT_EQ(Replay_GetObjectId(g(), b), 0x002);
  EXPECT_EQ(entry(2)->flags & kReplaySlotRecordsByte200, kReplaySlotRecordsByte200);

  // Half rate for all but kinds 1, 2, 3, 12 and 15; every second one alternates.
  struct Case {
    u8 kind;
    u8 flags;
  };
  *g_ReplayAlternation = 0;
  const Case cases[] = {{1, 0}, {2, 0}, {12, 0}, {15, 0}, {4, 0x02}, {16, 0x06}, {7, 0x02}, {9, 0x06}};
  u32 n = 10;
  for (const Case& c : cases) {
    const ObjectP o = object(n++, c.kind);
    const s32 oid = Replay_GetObjectId(g(), o);
    EXPECT_EQ(entry(oid)->flags, c.flags) << int(c.kind);
  }
}

TEST_F(ReplayObjectTable, EntriesTakeTheModelNamesAndTargetsTheirParts) {
  // A model and its texture set filed by the registry's callback, as a disc's resources are:
  // the model into model slot 3 (its record's first word then the model file, which begins with
  // its format's tag) and the texture into texture slot 4 (model slot 4 holds no model). The
  // entry takes the registry's names, by which playback finds both again.
  const u32 file = kReplayStreamNames + 0x200;
  std::memset(guest_ptr(file), 0, 128);
  store<u32>(file, kModelMagicMdz2);
  store<u32>(file + 48, 64);  // the sub-header, with no tables
  const CdiEntryP model(kReplayStreamNames), texture(kReplayStreamNames + 32);
  std::strcpy(reinterpret_cast<char*>(guest_ptr(model.addr())), "PL05_M");
  std::strcpy(reinterpret_cast<char*>(guest_ptr(texture.addr())), "PL05_0_T");
  model->data = file;
  texture->data = kReplayStreamNames + 0x300;
  GuestFrame frame(g());
  const Ptr<s16> counters = frame.alloc<s16>(3);
  counters[0] = 3, counters[1] = 4;
  CDI_OnResourceRegistered(g(), model, 0, counters);
  CDI_OnResourceRegistered(g(), texture, 1, counters);
  // The animation data's registry entry.
  std::strcpy(reinterpret_cast<char*>(guest_ptr(kReplayStreamNames + 128)), "f22_anim");
  m.fake(CDI_FindIndexByData,
         [](Game, CdiRegistryP, u32 data) { return CdiEntryP(data == 0x1234 ? kReplayStreamNames + 128 : 0); });
  const ObjectP o = object(0, 5);
  o->base_model_slot = 3;
  o->base_texture_slot = 4;
  o->anim_data = 0x1234;
  const ReplaySlotEntryP e = entry(Replay_GetObjectId(g(), o));
  EXPECT_STREQ(e->model_name, "PL05_M");
  EXPECT_STREQ(e->texture_name, "PL05_0_T");
  EXPECT_STREQ(e->anim_name, "f22_anim");

  // A model slot outside the table names nothing.
  const ObjectP far = object(1, 5);
  far->base_model_slot = 600;
  far->base_texture_slot = 4;
  EXPECT_STREQ(entry(Replay_GetObjectId(g(), far))->texture_name, "");

  // A kind-9 target: no names, its state word and part count, the parts' poses.
  m.fake(Target_CountParts, [](Game, ObjectP) { return 7; });  // bounded to 4
  m.fake(Target_PartPos,
         [](Game, ObjectP, s32 i) { return TargetPartP(kReplayStreamNames + 0x400 + 0x40 * static_cast<u32>(i)); });
  for (u32 i = 0; i < 256; ++i) store<u8>(kReplayStreamNames + 0x400 + i, static_cast<u8>(i));
  const ObjectP t = object(2, 9);
  t->base_model_slot = 3;
  t->base_texture_slot = 4;
  t->work[32] = 17;
  const s32 tid = Replay_GetObjectId(g(), t);
  const ReplaySlotEntryP te = entry(tid);
  EXPECT_STREQ(te->model_name, "");
  EXPECT_EQ(te.load<u8>(32), 17);
  EXPECT_EQ(te.load<u8>(33), 4);
  // The poses stand under the target's table index (17), where playback looks for them when it
  // re-creates the target, not under its replay index.
  ASSERT_NE(tid & 0xFF, 17);
  const u32 poses = *g_ReplayPartPoses + 17 * 256;
  EXPECT_EQ(std::memcmp(guest_ptr(poses), guest_ptr(kReplayStreamNames + 0x400), 256), 0);
  const u32 by_replay_index = *g_ReplayPartPoses + static_cast<u32>(tid & 0xFF) * 256;
  EXPECT_EQ(load<u32>(by_replay_index), 0u);

  // A target whose table index lies past the 64 pose records records no poses.
  const ObjectP late = object(3, 9);
  late->work[32] = 70;
  const s32 late_id = Replay_GetObjectId(g(), late);
  EXPECT_EQ(entry(late_id).load<u8>(32), 70);
  EXPECT_EQ(entry(late_id).load<u8>(33), 4);
  for (u32 k = 0; k < 64 * 256; k += 4) {
    if (k / 256 == 17) continue;
    ASSERT_EQ(load<u32>(*g_ReplayPartPoses + k), 0u) << k;
  }
}

TEST_F(ReplayObjectTable, AReleasedShotSlotIsReusedOnlyOnceItsRecordsAreGone) {
  const ObjectP shot = object(0, 3);
  shot->work[85] = 27;  // a weapon kind re-created without names
  const s32 id = Replay_GetObjectId(g(), shot);
  EXPECT_EQ(id, 0x301);
  EXPECT_EQ(shot_state(1), kReplayShotInUse);
  EXPECT_EQ(entry(id).load<u8>(kReplayShotWeapon), 27);
  EXPECT_EQ(Replay_IsSlotReusable(g(), 1), 0);

  // Released in wrap 2 at head h.
  g_ReplayStream->wraps = 2;
  const u32 h = g_ReplayStream->base + 0x100;
  g_ReplayStream->head = h;
  Replay_QueueRelease(g(), 1);
  Replay_ApplyReleases(g());
  EXPECT_EQ(shot_state(1), kReplayShotReleased);
  EXPECT_EQ(*g_ReplayReleaseCount, 0u);
  struct Case {
    u32 wraps;
    u32 head;
    s32 reusable;
  };
  for (const Case& c : {Case{2, h + 0x1000, 0}, Case{3, h - 4, 0}, Case{3, h, 1}, Case{4, 0, 1}}) {
    g_ReplayStream->wraps = c.wraps;
    g_ReplayStream->head = c.head;
    EXPECT_EQ(Replay_IsSlotReusable(g(), 1), c.reusable) << c.wraps << " " << c.head;
  }

  // A new shot takes the lowest reusable index.
  EXPECT_EQ(Replay_GetObjectId(g(), object(1, 3)), 0x301);
  EXPECT_EQ((*g_ReplaySlots + 1)->allocation, 1u);
  EXPECT_EQ(Replay_IsSlotReusable(g(), 256), 0);
}

TEST_F(ReplayObjectTable, ShotsBeyondTheBankAreNeverRecordedAndTheReleaseListIsBounded) {
  for (u32 i = 1; i <= kReplayShotIndices; ++i)
    store<u8>(entry(0x100 | static_cast<s32>(i)).addr() + kReplayShotState, 2);
  const ObjectP shot = object(0, 3);
  shot->frame_flags = 0x00800000;
  EXPECT_EQ(Replay_GetObjectId(g(), shot), -1);
  EXPECT_EQ(shot->replay_kind, 0);

  for (u32 i = 0; i < 300; ++i) Replay_QueueRelease(g(), 1 + i % 200);
  EXPECT_EQ(*g_ReplayReleaseCount, kReplayReleaseListBytes);
  Replay_ClearReleaseList(g());
  EXPECT_EQ(*g_ReplayReleaseCount, 0u);
}

TEST_F(ReplayStreamTest, TheSoundPlacementPacksAndUnpacks) {
  GuestFrame frame(g());
  const Vec4P pos = frame.alloc<Vec4>(), vel = frame.alloc<Vec4>(), dir = frame.alloc<Vec4>();
  *pos = Vec4{100.5f, -2.0f, 3.25f, 9.0f};
  *vel = Vec4{-1.9f, 40.2f, 0.0f, 0.0f};
  *dir = Vec4{0.5f, -0.25f, 1.0f, 0.0f};
  ReplaySnd_PackPlacement(g(), kBuffer, pos, vel, dir);
  EXPECT_EQ(load<s16>(kBuffer + 12), -1);  // truncated toward zero
  EXPECT_EQ(load<s16>(kBuffer + 14), 40);
  const Vec4P p = frame.alloc<Vec4>(), v = frame.alloc<Vec4>(), d = frame.alloc<Vec4>();
  ReplaySnd_UnpackPlacement(g(), kBuffer, p, v, d);
  EXPECT_EQ(p->x, 100.5f);
  EXPECT_EQ(p->w, 0.0f);
  EXPECT_EQ(v->y, 40.0f);
  EXPECT_FLOAT_EQ(d->x, 0.5f);
  EXPECT_FLOAT_EQ(d->y, -0.25f);

  // Absent vectors pack as zero.
  std::memset(guest_ptr(kBuffer), 0xEE, 24);
  ReplaySnd_PackPlacement(g(), kBuffer, pos, Ptr<const Vec4>(), Ptr<const Vec4>());
  for (u32 i = 12; i < 24; ++i) EXPECT_EQ(load<u8>(kBuffer + i), 0) << i;
}

TEST_F(ReplayStreamTest, FunctionsAndDataAreRegistered) {
  expect_functions_at({FUNCTION_AT(Replay_InitBuffers),      FUNCTION_AT(Replay_IsRecording),
                       FUNCTION_AT(Replay_GetObjectId),      FUNCTION_AT(ReplayStream_Init),
                       FUNCTION_AT(ReplayStream_Reset),      FUNCTION_AT(ReplayStream_Append),
                       FUNCTION_AT(ReplayStream_Next),       FUNCTION_AT(ReplayStream_DropOldest),
                       FUNCTION_AT(ReplayStream_GetCounter), FUNCTION_AT(ReplayStream_GetWraps),
                       FUNCTION_AT(ReplayStream_GetHead),    FUNCTION_AT(ReplayStream_GetTail),
                       FUNCTION_AT(ReplayStream_SetTail),    FUNCTION_AT(ReplayStream_Copy),
                       FUNCTION_AT(ReplayCursor_Init),       FUNCTION_AT(ReplayCursor_Rewind),
                       FUNCTION_AT(ReplayCursor_Write),      FUNCTION_AT(ReplayCursor_Read),
                       FUNCTION_AT(ReplayCursor_WriteF32),   FUNCTION_AT(ReplayCursor_WriteI16),
                       FUNCTION_AT(ReplayCursor_WriteU8),    FUNCTION_AT(ReplayCursor_WriteS8),
                       FUNCTION_AT(ReplayCursor_ReadU32),    FUNCTION_AT(ReplayCursor_ReadI16),
                       FUNCTION_AT(ReplayCursor_ReadU8),     FUNCTION_AT(ReplayCursor_ReadS8),
                       FUNCTION_AT(ReplayCursor_Align),      FUNCTION_AT(ReplayCursor_Skip),
                       FUNCTION_AT(ReplayCursor_GetBase),    FUNCTION_AT(ReplayCursor_GetPos),
                       FUNCTION_AT(ReplayCursor_GetSize),    FUNCTION_AT(Replay_GetSaveImage),
                       FUNCTION_AT(Replay_GetSaveImageSize), FUNCTION_AT(Replay_GetSlot),
                       FUNCTION_AT(Replay_QueueRelease),     FUNCTION_AT(Replay_ApplyReleases),
                       FUNCTION_AT(Replay_ClearReleaseList), FUNCTION_AT(Replay_IsSlotReusable),
                       FUNCTION_AT(ReplaySnd_PackPlacement), FUNCTION_AT(ReplaySnd_UnpackPlacement)});
  expect_data_at({{g_ReplayStream.addr, "g_ReplayStream", 24},
                  {g_ReplayEvents.addr, "g_ReplayEvents", 8},
                  {g_ReplayReleaseList.addr, "g_ReplayReleaseList", 256},
                  {g_ReplaySlots.addr, "g_ReplaySlots", 4},
                  {g_ReplayRecording.addr, "g_ReplayRecording", 4}});
}

}  // namespace
