// The mission track recorder: frames and delta records over planted objects, vanished objects,
// the group tallies, the ring's wrap with its base tables, and the paused or disabled recorder.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/replay/track_recorder.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kMemory = 0x09000000;
constexpr u32 kTrackRecorderObjects = 0x08910000;
constexpr u32 kTrackRecorderNames = 0x08920000;

// The tests drive the recorder over a planted object list: the faked object services walk objects
// in order, passing over those marked in gone, and use an object's address as its handle.
class TrackRecorder : public GameTest {
 protected:
  Game g() { return m.game(); }
  const TrackRecP s = g_TrackRec.ptr();
  std::vector<ObjectP> objects;
  // One flag per entry of objects. A vanished object keeps its place in both vectors, since
  // index() works from addresses and later entries must not move.
  std::vector<bool> gone;
  s32 run_mode = 0;

  void SetUp() override {
    m.plant(k_TrackCentre, 0.0f);
    m.plant(k_TrackScale, 0.1f);
    m.plant(k_TrackHeadingOffset, 3.14159265f);
    m.plant(k_TrackHeadingScale, 256.0f / 6.28318531f);
    m.plant(k_TrackHeadingAdd, 0.5f);
    m.plant(k_TrackUnsignedLimit, 2147483648.0f);
    m.plant(k_TrackHeadingStep, 6.28318531f / 256.0f);
    m.plant(k_TrackHeadingDecodeOffset, 3.14159265f);
    m.fake(TrackRec_BuildGridVertices);
    m.fake(Obj_GetRunMode, [this](Game) { return run_mode; });
    m.fake(Obj_First, [this](Game, ObjMgrP) { return next_live(0); });
    m.fake(Obj_Next, [this](Game, ObjMgrP, ObjectP o) { return next_live(index(o) + 1); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      // The bounds test has to come before gone[i], because a handle of 0 gives an index far past
      // the vectors.
      const size_t i = index(ObjectP(h));
      return i < objects.size() && !gone[i] ? objects[i] : ObjectP();
    });
    *g_PlayerTransform = ObjectP();
    // The start is rounded up to 16 bytes: kMemory + 4 becomes kMemory + 16, and 1075200 bytes are
    // taken from there.
    EXPECT_EQ(TrackRec_InitBuffers(g(), s.addr(), kMemory + 4), kMemory + 16 + 1075200);
    TrackRec_SetFlag7384(g(), s);
  }
  static size_t index(ObjectP o) { return (o.addr() - kTrackRecorderObjects) / sizeof(GameObject); }
  ObjectP next_live(size_t from) {
    for (size_t i = from; i < objects.size(); ++i)
      if (!gone[i]) return objects[i];
    return ObjectP();
  }
  // Objects are laid end to end in the order they are added, so the address alone gives the index
  // back. The default flags2 is that of an object that is up; tests set 0x8000 to put one down.
  ObjectP add(s16 slot, Vec4 pos, u32 flags2 = 0x2) {
    const ObjectP o(kTrackRecorderObjects + static_cast<u32>(objects.size()) * sizeof(GameObject));
    std::memset(&*o, 0, sizeof(GameObject));
    o->list = 1;
    o->subtype = 3;
    o->flags = 0x8000000;
    o->frame_flags = flags2;
    o->entity_slot = slot;
    o->pos = pos;
    objects.push_back(o);
    gone.push_back(false);
    return o;
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) TrackRec_RecordTick(g(), s.addr());
  }
  // The frame ticks are 0, 6, 12...: one frame.
  u32 frame() {
    // Six ticks in a row hold exactly one frame tick, whatever the phase. After a single tick(),
    // these are ticks 1 to 6 and tick 6 writes the frame; from a fresh start, tick 0 does.
    tick(kTrackFrameTicks);
    return s->frame;
  }
};

TEST_F(TrackRecorder, ResetAndOneTickWriteOneFrame) {
  const ObjectP o = add(0x105, {10.0f, 0.0f, 30.0f, 0.0f});
  o->rot2.y = 0.0f;
  tick();
  EXPECT_EQ(s->ticks, 1);
  EXPECT_EQ(s->frames, 1);
  const u32 f = s->stream;
  // Header, the first record (x and z: y is 0; heading and status always), the end marker.
  EXPECT_EQ(load<u16>(f), 14 + 8);
  EXPECT_EQ(load<u8>(f + 2), 1);
  EXPECT_EQ(load<u8>(f + 3), 0);
  EXPECT_EQ(load<u8>(f + 14), 5);  // the entity slot's low byte
  // The mask tells which fields follow: 0x10 for heading and status, the other two bits for x and
  // z. Positions are scaled by 0.1, so 10 and 30 are stored as 1 and 3.
  EXPECT_EQ(load<u8>(f + 15), 0x15);
  EXPECT_EQ(load<s16>(f + 16), 1);
  EXPECT_EQ(load<s16>(f + 18), 3);
  // With the planted constants, (0 + 3.14159) * 256 / 6.28318 + 0.5 is 128.5, which is cut to 128.
  EXPECT_EQ(load<u8>(f + 20), 128);  // yaw 0 in the middle of the byte
  EXPECT_EQ(load<u8>(f + 21), kTrackInUse | kTrackFirst | 1);
  EXPECT_EQ(load<u32>(f + 22), 0xFFFFFFFFu);
  // The write pointer stays on the end marker, so the next frame replaces it.
  EXPECT_EQ(s->write, f + 22);
  EXPECT_EQ(s->status[5], kTrackInUse | 1);  // first and gone bits cleared after the frame
  TrackState first{};
  // The result is the number of record bytes used up, which lets a reader step to the next record.
  EXPECT_EQ(TrackRec_ApplyDelta(g(), TrackStateP(kTrackRecorderNames), Ptr<const u8>(f + 14)), 8u);
  std::memcpy(&first, &*TrackStateP(kTrackRecorderNames), 8);
  EXPECT_EQ(first.z, 3);
}

TEST_F(TrackRecorder, StillObjectsAddNothingAndAHeadingChangeIsFourBytes) {
  const ObjectP o = add(7, {10.0f, 20.0f, 30.0f, 0.0f});
  tick();
  frame();  // the first bit cleared: heading from the roll now
  // The frame before took up the change of heading source, so this one has nothing to report and
  // is the header alone.
  const u32 still = frame();
  EXPECT_EQ(load<u16>(still), 14);
  o->rot2.z = 1.0f;
  const u32 turned = frame();
  EXPECT_EQ(load<u16>(turned), 14 + 4);
  EXPECT_EQ(load<u8>(turned + 15), 0x10);
  // The heading is byte 6 of a TrackState, and in this record it is at 14 + 2 = 16, so the pointer
  // is set to turned + 10 to make the two meet. A roll of 1.0 is stored as 169 and decodes to
  // about 1.006; one step is about 0.025, hence the tolerance.
  EXPECT_NEAR(TrackRec_DecodeHeading(g(), TrackStateP(turned + 6 + 8 + 2 - 6)), 1.0f, 0.03f);
}

TEST_F(TrackRecorder, AVanishedObjectGetsAFinalRecord) {
  const ObjectP o = add(9, {10.0f, 20.0f, 30.0f, 0.0f});
  tick();
  // All three positions are nonzero here, so six bytes of them stand between the slot and mask
  // bytes and the heading.
  const u8 heading = load<u8>(s->stream + 14 + 8);
  gone[0] = true;
  const u32 f = frame();
  EXPECT_EQ(load<u16>(f), 14 + 4);
  EXPECT_EQ(load<u8>(f + 14), 9);
  EXPECT_EQ(load<u8>(f + 15), 0x10);
  EXPECT_EQ(load<u8>(f + 16), heading);
  // The final record repeats the heading and status of the last one written and adds the gone bit,
  // which is why the first bit is still set here.
  EXPECT_EQ(load<u8>(f + 17), kTrackInUse | kTrackFirst | 1 | kTrackGone);
  EXPECT_EQ(s->handles[9], 0u);
  (void)o;

  // One seen down is not tracked after its frame: no final record when it goes.
  const ObjectP d = add(11, {10.0f, 0.0f, 0.0f, 0.0f});
  frame();
  d->frame_flags |= 0x8000;
  frame();
  gone[1] = true;
  EXPECT_EQ(load<u16>(frame()), 14);
}

TEST_F(TrackRecorder, KillsGoToGroupsByPointerThenByText) {
  std::strcpy(reinterpret_cast<char*>(guest_ptr(kTrackRecorderNames)), "ALPHA");
  std::strcpy(reinterpret_cast<char*>(guest_ptr(kTrackRecorderNames + 32)), "ALPHA");
  std::strcpy(reinterpret_cast<char*>(guest_ptr(kTrackRecorderNames + 64)), "BRAVO");
  // Sets up one tracked entry by hand and counts it, without going through a tick. The status is
  // rewritten on each call, so an id can be used again, as the loop below does with 10.
  auto kill = [&](s32 id, u32 name, s16 score) {
    s->status[id] = kTrackInUse | kTrackMarked | 1;
    s->group_of[id] = name;
    s->score_value[id] = score;
    TrackRec_CountKill(g(), s, id);
  };
  kill(1, kTrackRecorderNames, 10);
  kill(2, kTrackRecorderNames + 32, 5);  // same text elsewhere: group 0
  kill(3, kTrackRecorderNames + 64, 7);
  kill(4, 0xFFFFFFFFu, 3);         // no name: group 9
  s->status[5] = kTrackInUse | 2;  // allegiance 2: not counted
  TrackRec_CountKill(g(), s, 5);
  EXPECT_EQ(s->named_groups, 2);
  EXPECT_EQ(s->frame_kills[0], 2);
  EXPECT_EQ(s->frame_score[0], 15);
  EXPECT_EQ(s->frame_kills[1], 1);
  EXPECT_EQ(s->frame_kills[9], 1);
  EXPECT_EQ(s->frame_score[9], 3);
  const Ptr<u8> out(kTrackRecorderNames + 0x100);
  // Only groups with a kill are written, here 0, 1 and 9, at four bytes each. The third entry
  // therefore starts at byte 8, with the group number first and the score at byte 10.
  EXPECT_EQ(TrackRec_WriteGroupTallies(g(), s, out), 3u);
  EXPECT_EQ(out[8], 9);
  EXPECT_EQ(out.load<s16>(10), 3);

  // Nine names taken: a tenth counts nowhere.
  for (u32 i = 2; i < 9; ++i) {
    std::snprintf(reinterpret_cast<char*>(guest_ptr(kTrackRecorderNames + 0x200 + 16 * i)), 16, "G%u", i);
    kill(10, kTrackRecorderNames + 0x200 + 16 * i, 1);
  }
  EXPECT_EQ(s->named_groups, 9);
  std::strcpy(reinterpret_cast<char*>(guest_ptr(kTrackRecorderNames + 0x400)), "TENTH");
  u8 before[kTrackGroups];
  std::memcpy(before, s->frame_kills, sizeof(before));
  kill(11, kTrackRecorderNames + 0x400, 1);
  EXPECT_EQ(std::memcmp(before, s->frame_kills, sizeof(before)), 0);
  EXPECT_EQ(s->named_groups, 9);
}

TEST_F(TrackRecorder, AKillIsCountedOnceInItsFrameAndTotalled) {
  const ObjectP o = add(3, {10.0f, 0.0f, 0.0f, 0.0f}, 0x2 | 0x8000000);
  tick();
  o->frame_flags |= 0x8000;
  const u32 f = frame();
  EXPECT_EQ(load<u8>(f + 3), 1);
  EXPECT_EQ(s->total_kills[9], 1);
  // The object is still present and still down in this frame, yet the total must not rise again.
  frame();
  EXPECT_EQ(s->total_kills[9], 1);
}

TEST_F(TrackRecorder, PausedOrDisabledChangesNothing) {
  add(1, {10.0f, 0.0f, 0.0f, 0.0f});
  // Tick 0 is a frame tick, so a recorder that ran at all would have written a frame at once. The
  // count stays at 0, so the same holds for the disabled case below.
  run_mode = 1;
  tick(3);
  EXPECT_EQ(s->ticks, 0);
  EXPECT_EQ(s->write, s->stream);
  run_mode = 0;
  s->enabled = 0;
  tick(3);
  EXPECT_EQ(s->ticks, 0);
  EXPECT_EQ(s->frames, 0);
}

TEST_F(TrackRecorder, AFullRingWrapsKeepsTheNewestAndFoldsTheDropped) {
  for (s16 i = 0; i < 200; ++i) add(i, {10.0f * i, 0.0f, 0.0f, 0.0f});
  *g_PlayerTransform = objects[0];
  int frames = 0;
  // Every object moves every frame: 4-byte records, 814-byte frames.
  auto step = [&] {
    // A step of 10 is 1 after scaling, so y changes in each frame and is the only field written.
    // The bound of 2000 is ample: 1075200 bytes hold about 1320 frames of 814 bytes.
    for (ObjectP o : objects) o->pos.y += 10.0f;
    frame();
    ++frames;
  };
  while (s->dropped_ticks == 0 && frames < 2000) step();
  ASSERT_NE(s->dropped_ticks, 0u);
  // Goes on past the first drop, so that the counts are checked while old frames keep making way
  // for new ones.
  for (int i = 0; i < 50; ++i) step();
  // Every frame is either held or dropped; six ticks per dropped frame.
  const s32 dropped = static_cast<s32>(s->dropped_ticks / kTrackFrameTicks);
  EXPECT_EQ(s->frames + dropped, frames);
  EXPECT_GT(s->frames, 100);
  // Reading from the oldest frame, past the move marker to the start, reaches the write
  // pointer after exactly the frames held; the base state is the oldest frame's predecessor.
  u32 at = s->oldest;
  s32 read = 0;
  // The write pointer must be tested before the marker is read: the end marker there has the same
  // value as the move marker and would send the walk back to the start.
  while (at != s->write) {
    if (load<u32>(at) == 0xFFFFFFFFu) {
      at = s->stream;
      continue;
    }
    // A length below the header size would stall the walk, so this has to end the test, as does
    // the count check below.
    ASSERT_GE(load<u16>(at), 14);
    at += load<u16>(at);
    ++read;
    ASSERT_LE(read, s->frames);
  }
  EXPECT_EQ(read, s->frames);
  // The base starts without a y for this object; the value comes from dropped frames being applied
  // to it.
  EXPECT_NE(s->base[50].y, 0);
  EXPECT_EQ(s->base[kTrackPlayer].status & kTrackInUse, kTrackInUse);
  EXPECT_LE(s->write + 4, s->end);
}

TEST_F(TrackRecorder, StaticConstructionBuildsTheShapesAndStopsTheRecorder) {
  // The values differ so that each checked component points to one constant, such as 5 for T and 4
  // for R.
  m.plant(k_TrackShapeA, 1.0f);
  m.plant(k_TrackShapeB, -1.0f);
  m.plant(k_TrackShapeP, 2.0f);
  m.plant(k_TrackShapeQ, 3.0f);
  m.plant(k_TrackShapeR, 4.0f);
  m.plant(k_TrackShapeT, 5.0f);
  TrackRec_StaticInit(g(), 1, 0x1234);  // another priority: nothing
  // Still enabled, which shows that the call above did not run the constructor, since the
  // constructor clears this.
  EXPECT_EQ(s->enabled, 1u);
  TrackRec_GlobalCtor(g());
  EXPECT_EQ(s->enabled, 0u);
  EXPECT_EQ(s->stream, 0u);
  EXPECT_EQ(g_TrackRecCross[1]->y, -1.0f);
  EXPECT_EQ(g_TrackRecCross[1]->w, 1.0f);
  EXPECT_EQ(g_TrackRecPyramidHigh[0]->z, 5.0f);
  EXPECT_EQ(g_TrackRecPyramidLow[3]->y, 4.0f);
  EXPECT_EQ(g_TrackRecPyramidLow[3]->w, 2.0f);
  EXPECT_EQ(g_TrackRecPyramidLow[5]->w, g_TrackRecPyramidLow[1]->w);
  TrackRec_GlobalDtor(g());
}

TEST_F(TrackRecorder, AReservationLargerThanTheRingStopsWhenNothingIsLeftToDrop) {
  tick(kTrackFrameTicks);  // one frame held
  TrackRec_Reserve(g(), s, kTrackRingBytes + 64);
  EXPECT_EQ(s->frames, 0);  // the held frame was dropped, then nothing more
  EXPECT_EQ(s->write, s->stream + s->frame_bytes);
  EXPECT_GE(s->free, 0);
}

TEST_F(TrackRecorder, FunctionsAndDataAreRegistered) {
  expect_functions_at({FUNCTION_AT(TrackRec_InitBuffers),
                       FUNCTION_AT(TrackRec_RecordTick),
                       FUNCTION_AT(TrackRec_Reset),
                       FUNCTION_AT(TrackRec_SetFlag7384),
                       FUNCTION_AT(TrackRec_TrackObject),
                       FUNCTION_AT(TrackRec_CountKill),
                       FUNCTION_AT(TrackRec_EncodePlayerStatus),
                       FUNCTION_AT(TrackRec_EncodePosition),
                       FUNCTION_AT(TrackRec_EncodeHeading),
                       FUNCTION_AT(TrackRec_DecodeHeading),
                       FUNCTION_AT(TrackRec_AppendRecord),
                       FUNCTION_AT(TrackRec_EncodeDelta),
                       FUNCTION_AT(TrackRec_WriteGroupTallies),
                       FUNCTION_AT(TrackRec_Reserve),
                       FUNCTION_AT(TrackRec_DropOldestFrame),
                       FUNCTION_AT(TrackRec_ApplyDelta),
                       FUNCTION_AT(TrackRec_Ctor),
                       FUNCTION_AT(TrackRec_CtorBase),
                       FUNCTION_AT(TrackRec_Dtor),
                       FUNCTION_AT(TrackRec_DtorBase)});
  // Each entry is address, name and size in bytes. The pyramids are six 16-byte vectors each and
  // lie back to back: 0x08a8b880 + 96 is 0x08a8b8e0.
  expect_data_at({{0x08a89720, "g_TrackRec", 7392},
                  {0x08a42fe8, "k_TrackCentre", 4},
                  {0x08a43004, "k_TrackHeadingDecodeOffset", 4},
                  {0x08a8b830, "g_TrackRecCross", 64},
                  {0x08a8b880, "g_TrackRecPyramidLow", 96},
                  {0x08a8b8e0, "g_TrackRecPyramidHigh", 96},
                  {0x08a42fd8, "k_TrackShapeT", 4}});
}

}  // namespace
