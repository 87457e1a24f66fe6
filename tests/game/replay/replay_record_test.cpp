// Replay recording over planted objects: the frame record, the object layouts, the half-rate
// objects, the sticky events, the paused world, the sound channels and the save header.
#include <cstring>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/sound/sources/sources.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/replay/replay_record.h"
#include "game/replay/replay_save.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/units/targets/targets.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Each test plants guest objects in memory, drives the recorder frame by frame and reads back the
// bytes it wrote. The fixture starts a recording over a fresh stream; a test then adds objects,
// records events or sounds, and calls Replay_FrameUpdate, which gathers both into one record. The
// checks walk a copy of the stream to its last record and compare offsets by hand, so a change in
// an entry's layout shows up here as shifted numbers. Events collect in their own scratch block
// until a frame takes them, which is why several tests look at that block before and after an
// update.
constexpr u32 kRegion = 0x09400000;
constexpr u32 kObjects = 0x08910000;
constexpr u32 kNames = 0x08920000;
constexpr u32 kParts = 0x08921000;
constexpr u32 kReplayRecordRow = 0x08922000;
constexpr u32 kData = 0x08923000;

// The planted world: the object walk, the run mode and the handles come from fakes over this
// class's fields, so a test changes what the recorder sees by changing `objects` or `run_mode`.
class Recorder : public GameTest {
 protected:
  Game g() { return m.game(); }
  std::vector<ObjectP> objects;
  s32 run_mode = 0;

  void SetUp() override {
    Replay_InitBuffers(g(), kRegion, kReplayRegionBytes);
    // The handle of an object is simply its address here, so two planted objects can't share one.
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    m.fake(Obj_GetRunMode, [this](Game) { return run_mode; });
    // Obj_First and Obj_Next walk `objects` in insertion order. An empty list gives a null object
    // at once, and so does the step after the last one, which ends the recorder's loop.
    m.fake(Obj_First, [this](Game, ObjMgrP) { return objects.empty() ? ObjectP() : objects[0]; });
    m.fake(Obj_Next, [this](Game, ObjMgrP, ObjectP o) {
      for (size_t i = 0; i + 1 < objects.size(); ++i)
        if (objects[i] == o) return objects[i + 1];
      return ObjectP();
    });
    m.fake(Mission_GetRadioFlags, [](Game) { return 0x3u; });
    *g_ft_delta_60HzTicks = 1.0f;
    *g_PlayerTransform = ObjectP();
    // Recording begins last, once the buffers exist and the fakes answer, with no player set.
    Replay_BeginRecording(g());
  }
  // Objects lie back to back from kObjects, so the address follows from the count before the push.
  // The memory is zeroed first, and a test sets just the fields its layout reads.
  ObjectP add(u8 kind, Vec4 pos = {1.0f, 2.0f, 3.0f, 0.0f}) {
    const ObjectP o(kObjects + static_cast<u32>(objects.size()) * sizeof(GameObject));
    std::memset(&*o, 0, sizeof(GameObject));
    o->replay_kind = kind;
    o->pos = pos;
    objects.push_back(o);
    return o;
  }
  // The last frame record's payload and its size.
  std::pair<u32, u32> last_record() {
    GuestFrame frame(g());
    const Ptr<u32> size = frame.alloc<u32>();
    // The walk runs on a copy rewound to the base, so the live stream's tail stays where it is and
    // the helper can be called between frames.
    ReplayStream copy = *g_ReplayStream;
    copy.tail = copy.base;
    const ReplayStreamP s(kData + 0xF00);
    *s = copy;
    u32 payload = 0, n = 0;
    // One step per recorded frame leaves the last payload and size in hand. With a counter of 0
    // the loop doesn't run and the result is {0, 0}, so body() needs at least one recorded frame.
    for (u32 i = 0; i < g_ReplayStream->counter; ++i) {
      payload = ReplayStream_Next(g(), s, Ptr<u32>(), size);
      n = *size;
    }
    return {payload, n};
  }
  // The entry bytes after the frame's position and delta (payload + 20).
  std::vector<u8> body() {
    // The 20 bytes skipped are 16 of position and 4 of delta. What remains is the object entries,
    // a -1 terminator, the events and a second -1.
    const auto [p, n] = last_record();
    const u8* b = static_cast<const u8*>(guest_ptr(p + 20));
    return std::vector<u8>(b, b + (n - 20));
  }
  // Overwrites the sticky bits in the object's slot entry directly, which lets a test set up a
  // combination without recording the events that lead to it.
  void entry_sticky(ObjectP o, u16 bits) {
    GuestFrame frame(g());
    const Ptr<u32> e = frame.alloc<u32>();
    Replay_GetSlot(g(), Ptr<u32>(), e, o->model_byte132);
    ReplaySlotEntryP(*e)->sticky = bits;
  }
  // Builds the value from two bytes, low byte first, because events can start at offsets where the
  // vector gives no alignment promise. The cast back to s16 turns 0xFFFF into the terminator -1.
  static s16 i16(const std::vector<u8>& b, size_t at) { return static_cast<s16>(b[at] | (b[at + 1] << 8)); }
};

TEST_F(Recorder, AnEmptyFrameIsA32ByteRecord) {
  EXPECT_EQ(Replay_IsRecording(g()), 1);
  Replay_FrameUpdate(g());
  EXPECT_EQ(g_ReplayStream->counter, 1u);
  // 32 bytes are 8 of record header (size, then frame number), 20 of position and delta, and 4 for
  // the two terminators. The delta therefore sits at 8 + 16 from the base.
  EXPECT_EQ(load<u32>(g_ReplayStream->base), 32u);
  EXPECT_EQ(load<u32>(g_ReplayStream->base + 4), 1u);
  const std::vector<u8> b = body();
  EXPECT_EQ(i16(b, 0), -1);  // no objects
  EXPECT_EQ(i16(b, 2), -1);  // no events
  EXPECT_EQ(load<f32>(g_ReplayStream->base + 8 + 16), 1.0f);
  EXPECT_EQ(*g_ReplayMissionFlags, 3u);
}

TEST_F(Recorder, ThePlayerLayoutCarriesItsAxesBlendsAndViewFlag) {
  const ObjectP p = add(kReplayKindPlayer, {10.0f, 20.0f, 30.0f, 0.0f});
  *g_PlayerTransform = p;
  // Three distinct values, so a swapped component would show: y is checked at offset 16, after the
  // id (2), the position (12) and x (2).
  p->rot2 = Vec4{0.5f, -0.25f, 1.0f, 0.0f};
  PlayerAircraft& a = *g_PlayerAircraft;
  // The axes run from -1 to 1 and are stored as (axis + 1) * 50: 0 gives 50, 1 gives 100 and -1
  // gives 0.
  a.pitch_input = 0.0f;
  a.yaw_input = 1.0f;
  a.roll_input = -1.0f;
  a.throttle = 1.0f;
  a.pitch_vel = 2.0f;
  *g_PlayerFlightRow = PlRowP(kReplayRecordRow);
  // The effort byte compares each velocity with its rate: pitch 2 / 4 = 0.5, roll 0.25 / 1 = 0.25
  // by magnitude. The larger share, 0.5, is what gets stored.
  PlRowP(kReplayRecordRow)->pitch_rate = 4.0f;
  PlRowP(kReplayRecordRow)->roll_rate = 1.0f;
  a.roll_vel = -0.25f;
  *g_PlayerSfxVoices[kVoiceGun] = 3;
  Replay_FrameUpdate(g());
  const std::vector<u8> b = body();
  EXPECT_EQ(i16(b, 0), 0x201);
  f32 x;
  std::memcpy(&x, &b[2], 4);
  EXPECT_EQ(x, 10.0f);
  // Bit 0 of the first packed rotation word carries the flag, so that component is not compared
  // exactly; the gun voice of 3 sets the bit and -1 clears it.
  EXPECT_EQ(i16(b, 14) & 1, 1);  // the view engine layer plays
  EXPECT_EQ(i16(b, 16), static_cast<s16>(-0.25f * kReplayFineScale));
  EXPECT_EQ(b[22], 50);                                          // pitch axis 0 at 50
  EXPECT_EQ(b[23], 100);                                         // yaw
  EXPECT_EQ(b[24], 0);                                           // roll
  EXPECT_EQ(b[28], 255);                                         // throttle, the last blend
  EXPECT_EQ(b[29], static_cast<u8>(0.5f * kReplayEffortScale));  // the larger rate share
  EXPECT_EQ(i16(b, 30), -1);                                     // 2 + 28 bytes, aligned

  // Flag clear: bit 0 is 0; no flight row: no effort.
  *g_PlayerSfxVoices[kVoiceGun] = -1;
  *g_PlayerFlightRow = PlRowP();
  // A second frame over the same object; body() now reads the new record, since it always goes to
  // the last one.
  Replay_FrameUpdate(g());
  EXPECT_EQ(i16(body(), 14) & 1, 0);
  EXPECT_EQ(body()[29], 0);
}

TEST_F(Recorder, HalfRateObjectsAndInactiveEntries) {
  add(4);  // half rate, generic coarse
  const ObjectP shot = add(kReplayKindShot);
  // With this flag the shot's entry is its id and position, 2 + 12 = 14 bytes, so the terminator
  // is expected at offset 14.
  shot->frame_flags = 0x00800000;  // no layout: the position only
  std::vector<size_t> sizes;
  for (int i = 0; i < 4; ++i) {
    Replay_FrameUpdate(g());
    sizes.push_back(last_record().second);
  }
  // Frames with odd sequence numbers carry the kind-4 entry (2 + 12 + 3, aligned: 18 bytes).
  EXPECT_EQ(sizes[0], sizes[2]);
  EXPECT_EQ(sizes[1], sizes[3]);
  // Worked out: without the kind-4 entry a record holds 20 + 14 + 4 = 38 bytes, padded to 40; with
  // it 38 + 18 = 56, which needs no padding. The difference is 16 and not 18.
  EXPECT_EQ(sizes[0] - sizes[1], 16u);  // 18 bytes, less the record's pad to 4
  const std::vector<u8> b = body();     // frame 4: the shot only
  EXPECT_EQ(i16(b, 0), 0x101);
  EXPECT_EQ(i16(b, 14), -1);
}

TEST_F(Recorder, TheTargetLayoutCarriesItsParts) {
  // The target's entry goes from its id straight to a state byte and a part count; the parts
  // follow from offset 4, 30 bytes each.
  const ObjectP t = add(kReplayKindTarget);
  m.fake(Target_CountParts, [](Game, ObjectP) { return 2; });
  m.fake(Target_ExtraStateAddr, [](Game, ObjectP) { return Ptr<u8>(kData); });
  // The planted strides must match the offsets used below: parts are 64 bytes apart, and their
  // 12-byte states start at kParts + 0x200. Part 1 is the one filled in, so a recorder that read
  // part 0 twice would fail.
  m.fake(Target_PartPos, [](Game, ObjectP, s32 i) { return TargetPartP(kParts + 64 * static_cast<u32>(i)); });
  m.fake(Target_PartStateAddr, [](Game, ObjectP, s32 i) { return Vec4P(kParts + 0x200 + 12 * static_cast<u32>(i)); });
  store<s8>(kData, -5);
  store<f32>(kParts + 64 + 16 + 4, 0.5f);  // part 1's first rotation, y
  std::memset(guest_ptr(kParts + 0x200 + 12), 0x77, 12);
  Replay_FrameUpdate(g());
  const std::vector<u8> b = body();
  EXPECT_EQ(i16(b, 0), 0x201);
  EXPECT_EQ(static_cast<s8>(b[2]), -5);
  EXPECT_EQ(b[3], 2);
  // Part 1 starts after the 4 leading bytes and one 30-byte part, at 34. Its first rotation's y
  // lies 8 bytes in and its 12 state bytes begin 18 bytes in, ending the part at 30.
  const size_t part1 = 4 + 30;
  EXPECT_EQ(i16(b, part1 + 8), static_cast<s16>(0.5f * kReplayFineScale));
  EXPECT_EQ(b[part1 + 18], 0x77);
  EXPECT_EQ(i16(b, 4 + 60), -1);
  (void)t;
}

TEST_F(Recorder, StickyEventsAreReEmittedEachPeriodStrongestFirst) {
  const ObjectP o = add(4);
  std::strcpy(reinterpret_cast<char*>(guest_ptr(kNames)), "MDL");
  std::strcpy(reinterpret_cast<char*>(guest_ptr(kNames + 32)), "TEX");
  g_Gfx->models[5].model_entry = kNames;  // registry entries: each begins with its name
  g_Gfx->models[6].texture_entry = kNames + 32;
  o->base_model_slot = 5;
  o->base_texture_slot = 6;
  // The weaker event is recorded first, so the result below can't come from the order of the
  // calls. Both leave just a mark on the object's slot entry, and the event itself is built when a
  // frame emits it.
  Replay_RecordEvent(g(), o, kReplayEventHandlerSwap, 0, 0);
  Replay_RecordEvent(g(), o, kReplayEventModel, 0, 0);
  EXPECT_EQ(g_ReplayEvents->position, g_ReplayEvents->base);  // sticky: nothing written

  // Events of the frames in which the counter is a multiple of 32.
  auto events_of_frame = [&] {
    // Returns the events of one new frame. The kind-4 object is half rate, so the loop skips one
    // 18-byte entry on some frames and none on others; the + 2 then steps over the objects'
    // terminator.
    Replay_FrameUpdate(g());
    const std::vector<u8> b = body();
    size_t at = 0;
    while (i16(b, at) != -1) at += 18;  // the kind-4 entry
    return std::vector<u8>(b.begin() + static_cast<long>(at) + 2, b.end());
  };
  std::vector<u8> e = events_of_frame();  // counter 0
  // The event is an id (2), a kind (1) and two 16-byte names, so the model name starts at 3 and
  // the texture name at 19.
  EXPECT_EQ(e[2], kReplayEventModel);
  EXPECT_STREQ(reinterpret_cast<const char*>(&e[3]), "MDL");
  EXPECT_STREQ(reinterpret_cast<const char*>(&e[19]), "TEX");
  // The mark stays but is emitted once in 32 frames: counters 1 to 31 must give an event list that
  // is just its terminator.
  for (int i = 1; i < 32; ++i) EXPECT_EQ(i16(events_of_frame(), 0), -1) << i;
  Replay_RecordEvent(g(), o, kReplayEventForcedView, 0, 0);
  e = events_of_frame();  // counter 32
  EXPECT_EQ(e[2], kReplayEventForcedView);
  // This event has no payload: its 3 bytes are padded to 4, where the terminator stands. Had the
  // model event been emitted as well, an id would be here.
  EXPECT_EQ(i16(e, 4), -1);

  // A missing name keeps 23 when 24 cannot be written.
  entry_sticky(o, 0x03);
  g_Gfx->models[6].texture_entry = 0;
  // The last frame had counter 32; 31 more bring the counter to 64, the next multiple.
  for (int i = 0; i < 31; ++i) events_of_frame();
  e = events_of_frame();  // counter 64
  EXPECT_EQ(e[2], kReplayEventHandlerSwap);
}

TEST_F(Recorder, APausedWorldKeepsItsEventsForTheNextFrame) {
  const ObjectP p = add(kReplayKindPlayer);
  *g_PlayerTransform = p;
  Replay_FrameUpdate(g());
  // From here the update must neither add a record nor empty the event scratch.
  run_mode = 1;
  GuestFrame frame(g());
  const Ptr<u8> payload = frame.alloc<u8>(28);
  std::memset(&*payload, 0x42, 28);
  // The payload is 28 bytes of 0x42, so the event takes 2 + 1 + 28 = 31 bytes and is padded to 32.
  Replay_RecordEvent(g(), p, 6, payload.addr(), 28);
  Replay_FrameUpdate(g());
  EXPECT_EQ(g_ReplayStream->counter, 1u);
  run_mode = 0;
  Replay_FrameUpdate(g());
  const std::vector<u8> b = body();
  // The player entry (30 bytes), its terminator, then the event: id, kind 6, 28 bytes.
  EXPECT_EQ(i16(b, 32), 0x201);
  EXPECT_EQ(b[34], 6);
  EXPECT_EQ(b[35], 0x42);
  EXPECT_EQ(i16(b, 64), -1);
  // Once a frame has taken the events, the scratch is rewound to its base.
  EXPECT_EQ(g_ReplayEvents->position, g_ReplayEvents->base);
}

TEST_F(Recorder, ARemovedShotIsReleasedAfterItsFrame) {
  const ObjectP shot = add(kReplayKindShot);
  Replay_FrameUpdate(g());
  // The release is queued rather than done at once, because the frame still has to record the
  // removal under the shot's id. The next update empties the queue.
  Replay_RecordEvent(g(), shot, kReplayEventRemoved, 0, 0);
  EXPECT_EQ(*g_ReplayReleaseCount, 1u);
  Replay_FrameUpdate(g());
  EXPECT_EQ(*g_ReplayReleaseCount, 0u);
  EXPECT_EQ(Replay_IsSlotReusable(g(), 1), 0);  // released in this wrap: not yet
  // Ending the recording fixes the range to play: two frames were recorded, and the first record
  // is at the stream's base.
  Replay_EndRecording(g());
  Replay_RecordEvent(g(), shot, 6, 0, 0);  // not recording: nothing
  EXPECT_EQ(g_ReplayEvents->position, g_ReplayEvents->base);
  EXPECT_EQ(*g_ReplayLastFrame, 2u);
  EXPECT_EQ(*g_ReplayFirstRecord, g_ReplayStream->base);
}

TEST_F(Recorder, TheScratchBlocksAreBounded) {
  // More events than the event scratch holds, more objects than the frame scratch holds.
  const ObjectP p = add(kReplayKindPlayer);
  *g_PlayerTransform = p;
  GuestFrame frame(g());
  const Ptr<u8> payload = frame.alloc<u8>(40);
  // Each event needs 2 + 1 + 40 bytes, padded to 44, so 200 of them ask for 8,800 bytes. The
  // position must stop within the block whatever is left over.
  for (int i = 0; i < 200; ++i) Replay_RecordEvent(g(), p, 8, payload.addr(), 40);
  EXPECT_LE(g_ReplayEvents->position - g_ReplayEvents->base, kReplayScratchBytes);
  for (int i = 0; i < 250; ++i) add(kReplayKindFine);
  Replay_FrameUpdate(g());
  // The record stayed inside the frame scratch; it ends with its two terminators.
  const auto [rec, n] = last_record();
  EXPECT_LE(n, kReplayScratchBytes + 4);
  // The lower bound shows that the frame was still filled with entries; an empty record would pass
  // the upper bound too.
  EXPECT_GT(n, 3000u);
}

// ---- the sound channels --------------------------------------------------------------------

class ReplaySounds : public Recorder {
 protected:
  s32 next_voice = 0x1000;  // the sound engine's handles lie above the channel numbers
  void SetUp() override {
    // The base set-up has to run first: it clears g_PlayerTransform, which would undo the player
    // planted on the next line.
    Recorder::SetUp();
    *g_PlayerTransform = add(kReplayKindPlayer);
    m.fake(Snd_GetSeFlags, [](Game, SndManagerP, u32 id) { return id == 0x10 ? kSndLoopFlag : 0u; });
    m.fake(Sfx_Trigger, [this](Game, SndManagerP, u32, Ptr<const Vec4>, u32, u32) { return next_voice++; });
    m.fake(Player_PlayDistanceSe, [this](Game, u32, Ptr<const Vec4>, u32, u32, f32, f32) { return next_voice++; });
  }
  Vec4P pos() { return (*g_PlayerTransform).at(&GameObject::pos); }
};

TEST_F(ReplaySounds, OneShotsGive255LoopsAChannelAndTheEventIsRecorded) {
  // Sound 0x20 has no loop flag. It takes voice 0x1000 but no channel, since nothing has to
  // address it later.
  EXPECT_EQ(Replay_PlaySound(g(), 0x20, pos(), Vec4P(), Vec4P(), 1, 10.0f, 200.0f), kReplayNoChannel);
  // The loop takes voice 0x1001 and channel 0. The caller gets the channel, and the table maps it
  // back to the voice.
  EXPECT_EQ(Replay_PlaySound(g(), 0x10, pos(), Vec4P(), Vec4P(), -1, 0.0f, 0.0f), 0);
  EXPECT_EQ(*g_ReplaySndChannels[0], 0x1001);
  // The event: id 0x201, kind 19, placement, near 10, far 200, id with bit 31, channel 255.
  const u32 ev = g_ReplayEvents->base;
  EXPECT_EQ(load<u8>(ev + 2), kReplayEventSoundStart);
  EXPECT_EQ(load<u16>(ev + 3 + 24), 10);
  EXPECT_EQ(load<u16>(ev + 3 + 26), 200);
  EXPECT_EQ(load<u32>(ev + 3 + 28), 0x80000020u);
  EXPECT_EQ(load<u8>(ev + 3 + 32), 255);

  // Not recording: the voice itself, which stops.
  Replay_EndRecording(g());
  const s32 voice = Replay_PlaySound(g(), 0x20, pos(), Vec4P(), Vec4P(), -1, 0.0f, 0.0f);
  EXPECT_EQ(voice, 0x1002);
  auto& stops = m.fake(Snd_StopSe);
  // A handle is read by its size: 0x1002 is a voice and is stopped directly, 0 is looked up in the
  // table. 200 lies past the 128 channels and 255 means no channel, so two stops are expected from
  // four calls.
  Replay_StopSound(g(), voice);
  Replay_StopSound(g(), 0);    // a channel: its voice stops and the channel frees
  Replay_StopSound(g(), 200);  // no channel of the table
  Replay_StopSound(g(), kReplayNoChannel);
  ASSERT_EQ(stops.count(), 2u);
  EXPECT_EQ(std::get<1>(stops[0]), 0x1002);
  EXPECT_EQ(std::get<1>(stops[1]), 0x1001);
  EXPECT_EQ(*g_ReplaySndChannels[0], -1);

  // During playback nothing plays.
  *g_ReplayPlaying = 1;
  EXPECT_EQ(Replay_PlaySound(g(), 0x20, pos(), Vec4P(), Vec4P(), -1, 0.0f, 0.0f), -1);
  *g_ReplayPlaying = 0;

  // A full table gives 255 to a loop.
  Replay_ResumeRecording(g());
  for (s32 i = 0; i < 128; ++i) ReplaySnd_SetChannel(g(), i, i);
  EXPECT_EQ(Replay_PlaySound(g(), 0x10, pos(), Vec4P(), Vec4P(), -1, 0.0f, 0.0f), kReplayNoChannel);
}

TEST_F(ReplaySounds, TheRareSoundsPlayOneTimeInThree) {
  // The same seed is set twice: first to note the draws, then to play. The two runs stay in step
  // only if every request takes exactly one draw, including the ones that are refused.
  libc::srand(g(), 7);
  std::vector<s32> draws;
  for (int i = 0; i < 30; ++i) draws.push_back(Rand_Next(g()));
  libc::srand(g(), 7);
  int played = 0;
  for (int i = 0; i < 30; ++i) {
    const s32 h = Replay_PlaySound(g(), i % 2 ? 0x30000095 : 0x30000098, pos(), Vec4P(), Vec4P(), -1, 0.0f, 0.0f);
    // While recording, a one-shot that plays gives 255 and a refused one -1, so -1 alone marks the
    // refusal.
    EXPECT_EQ(h != -1, draws[static_cast<size_t>(i)] % 3 == 0) << i;
    played += h != -1;
  }
  EXPECT_GT(played, 0);
  EXPECT_LT(played, 30);
}

TEST_F(ReplaySounds, UpdatesOnlyOnEvenCounters) {
  auto& moves = m.fake(Snd_UpdateSe3D);
  auto& places = m.fake(Snd_SetSePosition);
  const s32 h = Replay_PlaySound(g(), 0x10, pos(), Vec4P(), Vec4P(), -1, 0.0f, 0.0f);
  // The start of the loop already wrote an event, so the move is looked for from this position and
  // not from the base.
  const u32 before = g_ReplayEvents->position;
  Replay_UpdateSound(g(), h, pos(), 0, 0, 5, 100, 0.5f);
  EXPECT_EQ(moves.count(), 1u);
  EXPECT_EQ(load<u8>(before + 2), kReplayEventSoundMove);
  EXPECT_EQ(load<u8>(before + 3 + 24), static_cast<u8>(0.5f * kReplaySoundVolumeScale));
  EXPECT_EQ(load<u8>(before + 3 + 28), h);
  Replay_UpdateSound(g(), h, pos(), 0, 0, 5, 100, 0.0f);  // silent: only moved
  EXPECT_EQ(places.count(), 1u);
  Replay_FrameUpdate(g());  // counter 1: odd
  // Taken after the update, because the frame rewinds the scratch; the position from before it
  // would not compare.
  const u32 at = g_ReplayEvents->position;
  Replay_UpdateSound(g(), h, pos(), 0, 0, 5, 100, 0.5f);
  EXPECT_EQ(moves.count(), 1u);
  EXPECT_EQ(g_ReplayEvents->position, at);
  Replay_UpdateSound(g(), -1, pos(), 0, 0, 5, 100, 0.5f);
}

// ---- the save header -----------------------------------------------------------------------

TEST_F(Recorder, TheSaveHeaderSumsTheImageAndCarriesTheMatchBlock) {
  Replay_FrameUpdate(g());
  Replay_EndRecording(g());
  // Play mode 2 makes the header carry the match block. The three fill values differ, so a block
  // copied to the wrong place shows at its first byte.
  m.fake(Config_GetPlayMode, [](Game, ConfigP) { return s8{2}; });
  std::memset(&*g_NetMatchResData, 0x11, 24);
  std::memset(&*g_NetMatchResSlots, 0x22, 168);
  std::memset(&*g_NetMatchResNames, 0x33, 32);
  ReplaySave_WriteHeader(g());
  const Ptr<ReplaySaveHeader> h(*g_ReplaySaveImage);
  EXPECT_EQ(std::memcmp(h->match, "USE.", 4), 0);
  // The block is laid out as a 4-byte tag, 24 bytes of data, 168 of slots and 32 of names: 4, 28,
  // 196 and an end at 228.
  EXPECT_EQ(h->match[4], 0x11);
  EXPECT_EQ(h->match[28], 0x22);
  EXPECT_EQ(h->match[196], 0x33);
  EXPECT_EQ(h->match[228], 0);
  EXPECT_EQ(h->end_marker, '#');
  EXPECT_EQ(h->last_frame, 1u);
  // The header keeps the first record as an offset from the image, which Replay_ApplyLoadedSave
  // turns back into an address below.
  EXPECT_EQ(h->first_record, g_ReplayStream->base - *g_ReplaySaveImage);
  EXPECT_EQ(ReplaySave_ImageValid(g()), 1);
  store<u8>(g_ReplayStream->base + 1000, 1);  // one byte after +3 changes the sum
  EXPECT_EQ(ReplaySave_ImageValid(g()), 0);

  // Loading it back: without the tag the match data becomes 0xFF; the settings go back.
  auto& aircraft = m.fake(Config_SetAircraft);
  m.fake(Config_SetByte340);
  h->match[0] = 'X';
  h->aircraft = 7;
  Replay_ApplyLoadedSave(g());
  EXPECT_EQ(*g_NetMatchResSlots[0], 0xFF);
  EXPECT_EQ(std::get<1>(aircraft[0]), 7);
  EXPECT_EQ(*g_ReplayAircraft[0], 7);
  EXPECT_EQ(*g_ReplayFirstRecord, g_ReplayStream->base);
}

TEST_F(Recorder, ALoadedFirstRecordOutsideTheStreamPlaysNothing) {
  m.fake(Config_SetByte340);
  Replay_FrameUpdate(g());
  const Ptr<ReplaySaveHeader> h(*g_ReplaySaveImage);
  // The offsets are the header itself, a misaligned one within it, one that wraps around 32 bits
  // to 16 bytes before the image, and one inside the stream but 2 bytes off a record.
  for (u32 bad : {0u, 2u, 0xFFFFFFF0u, g_ReplayStream->base - *g_ReplaySaveImage + 2}) {
    h->first_record = bad;
    Replay_ApplyLoadedSave(g());
    EXPECT_EQ(*g_ReplayFirstRecord, g_ReplayStream->base) << bad;
    // The bad offset falls back to the base, and reading from there must still find no payload.
    // The read uses a copy, so the live stream isn't advanced between cases.
    ReplayStream s = *g_ReplayStream;
    s.tail = *g_ReplayFirstRecord;
    *ReplayStreamP(kData) = s;
    EXPECT_EQ(ReplayStream_Next(g(), ReplayStreamP(kData), Ptr<u32>(), Ptr<u32>()), 0u) << bad;
  }
}

TEST_F(Recorder, FunctionsAndDataAreRegistered) {
  expect_functions_at({FUNCTION_AT(Replay_BeginRecording),      FUNCTION_AT(Replay_EndRecording),
                       FUNCTION_AT(Replay_ResumeRecording),     FUNCTION_AT(Replay_GetFrameCounter),
                       FUNCTION_AT(Replay_FrameUpdate),         FUNCTION_AT(Replay_RecordObject),
                       FUNCTION_AT(Replay_RecordEvent),         FUNCTION_AT(Replay_MarkStickyEvent),
                       FUNCTION_AT(Replay_EmitStickyEvents),    FUNCTION_AT(Replay_ApplyLoadedSave),
                       FUNCTION_AT(ReplaySnd_ClearChannels),    FUNCTION_AT(ReplaySnd_AllocChannel),
                       FUNCTION_AT(ReplaySnd_FreeChannel),      FUNCTION_AT(ReplaySnd_SetChannel),
                       FUNCTION_AT(ReplaySnd_GetChannel),       FUNCTION_AT(ReplaySnd_StopAllChannels),
                       FUNCTION_AT(Replay_PlaySound),           FUNCTION_AT(Replay_UpdateSound),
                       FUNCTION_AT(Replay_StopSound),           FUNCTION_AT(ReplaySave_DialogActive),
                       FUNCTION_AT(ReplaySave_WriteMatchBlock), FUNCTION_AT(ReplaySave_ReadMatchBlock),
                       FUNCTION_AT(ReplaySave_WriteHeader),     FUNCTION_AT(ReplaySave_ByteSum),
                       FUNCTION_AT(ReplaySave_ImageValid)});
  expect_data_at({{0x08a88b34, "g_ReplayPlaying", 4},
                  {0x08aa9974, "g_NetMatchResData", 24},
                  {g_ReplaySndChannels.addr, "g_ReplaySndChannels", 512},
                  {g_ReplayAircraft.addr, "g_ReplayAircraft", 6}});
  expect_second_names({{GAME_FN_TYPE(Replay_GetFrameCounter)::addr, "Replay_GetStreamStart"}});
}

}  // namespace
