// Replay event playback, one event entry at a time over a planted object: the effects each kind
// spawns, links between objects, the sounds by camera mode, model changes and the forced view.
#include <cstring>
#include <tuple>
#include <vector>

#include "game/effects/effects.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/player/player_sounds.h"
#include "game/replay/engine_sound.h"
#include "game/replay/replay_playback.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "tests/support/game_machine.h"

namespace {

// Encodes a single event entry in guest memory, lets the real cursor and Replay_PlayEvent consume
// it, then checks the spawn calls, the planted object, the sound channels or the camera state.
// Fakes resolve every id to one object and place spawned effects at predictable addresses, so
// links can be compared as plain numbers. Most tests go through play, which makes the record long
// enough for its entry; the last one builds its own record to end inside the entry. State carries
// over between play calls in a test, and several tests rely on that.
constexpr u32 kEventsObject = 0x08910000;
constexpr u32 kEventsSpawned = 0x08920000;  // spawned effects, 0x200 apart
constexpr u32 kEventsEntry = 0x08940000;

// One recorded spawn request. The defaulted comparison lets a whole expected call be checked at
// once, with owner and user word as plain guest values.
struct SpawnCall {
  s32 cls, subtype;
  u32 owner, user_word;
  bool operator==(const SpawnCall&) const = default;
};

class ReplayEvents : public GameTest {
 protected:
  Game g() { return m.game(); }
  void SetUp() override {
    std::memset(&*o(), 0, sizeof(GameObject));
    o()->state = 1;
    m.fake(Replay_GetObjectForId, [](Game, s32) { return ObjectP(kEventsObject); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP x) { return x.addr(); });
    // The zero check comes first so that an empty link never leads to a read of guest address 0.
    m.fake(Obj_FromHandle,
           [](Game, ObjMgrP, u32 h) { return h != 0 && ObjectP(h)->state != 0 ? ObjectP(h) : ObjectP(); });
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16 subtype, Ptr<Vec4>, Ptr<Vec4>, ObjectP owner, u32 user) {
      spawns.push_back({cls, subtype, owner.addr(), user});
      // The call is recorded before the address is computed, so the first effect lies at 0x200
      // past the base and the second at 0x400. Clearing spawns makes the next effect reuse the
      // first place.
      const ObjectP fx(kEventsSpawned + 0x200 * static_cast<u32>(spawns.size()));
      std::memset(&*fx, 0, sizeof(GameObject));
      fx->state = 1;
      return fx;
    });
    // Requested state 2 is stored as 0 at once, so an ended effect stops resolving through its
    // handle without any object update having to run.
    m.fake(Obj_SetState, [](Game, ObjectP x, u8 state) { x->state = state == 2 ? 0 : state; });
    m.fake(Model_SetParamB);
    m.fake(Replay_ResetSounds);
    mode = 0;
    m.fake(ReplayCam_GetMode, [this](Game) { return mode; });
    std::memset(&*g_ReplayCam, 0, sizeof(ReplayCamState));
  }
  static ObjectP o() { return ObjectP(kEventsObject); }
  // Plays one entry of the kind with the payload; the cursor's end.
  u32 play(u8 kind, const std::vector<u8>& payload) {
    std::vector<u8> entry = {0x01, 0x02, kind};
    entry.insert(entry.end(), payload.begin(), payload.end());
    // Pads a short payload with zeros to the size the kind requires, after the three leading
    // bytes. A payload longer than that size is cut.
    entry.resize(replay_event_bytes(kind) + 3, 0);
    m.poke_bytes(kEventsEntry, entry.data(), entry.size());
    // 64 bytes leave room for the largest payload used here, 40 bytes plus the three before it, so
    // the end check does not interfere.
    g_ReplayPlay->record_end = kEventsEntry + 64;
    g_ReplayPlay->record_bad = 0;
    GuestFrame frame(g());
    const ReplayCursorP c = frame.alloc<ReplayCursor>();
    ReplayCursor_Init(g(), c, kEventsEntry);
    Replay_PlayEvent(g(), c);
    return c->position;
  }
  // Builds a zero-filled payload and writes 32-bit words at the given byte offsets. Each offset
  // needs four bytes inside size, since nothing checks it.
  static std::vector<u8> bytes(std::initializer_list<std::pair<size_t, u32>> words, size_t size) {
    std::vector<u8> b(size, 0);
    for (const auto& [at, v] : words) std::memcpy(&b[at], &v, 4);
    return b;
  }
  std::vector<SpawnCall> spawns;
  s32 mode = 0;
};

TEST_F(ReplayEvents, EachKindSpawnsItsEffect) {
  struct Case {
    u8 kind;
    std::vector<u8> payload;
    SpawnCall spawn;
  };
  const u32 self = kEventsObject, entry_payload = kEventsEntry + 3;
  (void)entry_payload;
  // Kind 6 picks the class from its code: 0x2005 gives class 82 with subtype 5 + 1024 = 1029,
  // while 0x9077 gives class 2 with 0x77 + 1024. Kind 8 adds the same 1024, 3 becoming 1027, and
  // is the one case spawned without an owner.
  const Case cases[] = {
      {1, {}, {74, 0, self, 0}},
      {13, {}, {74, 0, self, 5}},
      {3, bytes({{8, 2}}, 28), {75, 0, self, 0}},  // the user word is the payload's copy
      {6, bytes({{24, 0x2005}}, 28), {82, 1029, self, 0}},
      {6, bytes({{24, 0x9077}}, 28), {2, 0x77 + 1024, self, 0}},
      {8, bytes({{36, 3}}, 40), {2, 1027, 0, 0}},
      {9, bytes({{24, 7}}, 28), {88, 0, self, 7}},
      {11, {}, {88, 0, self, 5}},
  };
  for (const Case& c : cases) {
    spawns.clear();
    *Ptr<u32>(kEventsObject + 224 + 8) = 0;  // no linked effect
    // The link word was zeroed just before, because a live linked effect from an earlier case
    // would be moved instead of a new one being spawned.
    const u32 end = play(c.kind, c.payload);
    ASSERT_EQ(spawns.size(), 1u) << int{c.kind};
    SpawnCall want = c.spawn;
    // The user word is the guest address of a copy, which the test cannot predict, so it only has
    // to be nonzero before it is taken over into the expected call.
    if (c.kind == 3) {
      EXPECT_NE(spawns[0].user_word, 0u);
      want.user_word = spawns[0].user_word;
    }
    EXPECT_EQ(spawns[0], want) << int{c.kind};
    // The cursor is rounded up to an even address: a 28-byte payload ends at offset 31 of the
    // entry, so the next entry starts at 32.
    EXPECT_EQ(end, (entry_payload + replay_event_bytes(c.kind) + 1) & ~1u) << int{c.kind};
  }
  // The ballistic piece moves by its own handler.
  spawns.clear();
  play(8, bytes({{36, 3}}, 40));
  EXPECT_EQ(ObjectP(kEventsSpawned + 0x200)->handler.addr(), GAME_FN_TYPE(ReplayFx_BallisticHandler)::addr);
}

TEST_F(ReplayEvents, LinkedEffectsAreMadeOnceEndedAndMadeAgain) {
  play(9, bytes({{0, 0x3F800000}, {24, 4}}, 28));  // x = 1
  ASSERT_EQ(spawns.size(), 1u);
  const ObjectP fx(kEventsSpawned + 0x200);
  EXPECT_EQ(fx->pos.x, 1.0f);
  play(9, bytes({{0, 0x40000000}}, 28));  // alive: moved, not made again
  EXPECT_EQ(spawns.size(), 1u);
  EXPECT_EQ(fx->pos.x, 2.0f);
  // Ending sets the effect's state to 0 through the fake. The old link then no longer resolves, so
  // the next kind 9 event spawns a second effect with user word 9.
  play(7, {});  // ends it
  EXPECT_EQ(fx->state, 0);
  play(9, bytes({{24, 9}}, 28));
  ASSERT_EQ(spawns.size(), 2u);
  EXPECT_EQ(spawns[1].user_word, 9u);
  // Code 77 links the effect it makes.
  play(6, bytes({{24, 77}}, 28));
  // The second effect was still alive, yet code 77 spawned a third and the link word now names
  // that one.
  EXPECT_EQ(*Ptr<u32>(kEventsObject + 224 + 8), kEventsSpawned + 0x200 * 3);
}

TEST_F(ReplayEvents, ASoundOfTheViewPlaysByCameraMode) {
  std::vector<u32> ids;
  m.fake(Sfx_Trigger, [&ids](Game, SndManagerP, u32 id, Ptr<const Vec4>, u32, u32) -> s32 {
    ids.push_back(id);
    return 40;
  });
  // The id's top bit marks a sound that depends on the view. It is not passed on: 0x80000100 plays
  // as 0x100, 0x101 or 0x102 for camera modes 1, 6 and 3.
  for (const auto& [cam_mode, offset] : {std::pair{1, 0u}, std::pair{6, 1u}, std::pair{3, 2u}}) {
    mode = cam_mode;
    play(19, bytes({{28, 0x80000100}, {32, 5}}, 36));
    EXPECT_EQ(ids.back(), 0x100u + offset) << cam_mode;
  }
  // The word at offset 32 is the channel, which now holds the voice 40 returned by the trigger
  // fake; the stop event further down relies on it.
  EXPECT_EQ(ReplaySnd_GetChannel(g(), 5), 40);
  // Near and far distances given: the distance-scaled sound.
  auto& distance = m.fake(Player_PlayDistanceSe);
  play(19, bytes({{24, 0x00200010}, {28, 0x33}, {32, 255}}, 36));
  EXPECT_EQ(distance.count(), 1u);
  // A channel past the table stops nothing.
  auto& stops = m.fake(Snd_StopSe);
  play(21, {200});
  EXPECT_EQ(stops.count(), 0u);
  play(21, {5});
  EXPECT_EQ(stops.count(), 1u);
  // Stopping also empties the channel, so -1 replaces the voice 40.
  EXPECT_EQ(ReplaySnd_GetChannel(g(), 5), -1);
}

TEST_F(ReplayEvents, AModelChangeOfTheShownModelDoesNothing) {
  auto& starts = m.fake(Model_StartAnimByName);
  auto& releases = m.fake(Model_ReleaseAnim);
  // Slots are compared by the low half of the result: 0x10005 matches the shown model slot 5 and 6
  // matches the texture slot. Any other name gives 9, which counts as a different model.
  m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char> name) -> u32 {
    return std::string(name.host()) == "plm07a" ? 0x10005u : std::string(name.host()) == "tx07___2" ? 6u : 9u;
  });
  o()->replay_kind = kReplayKindPlayer;
  o()->base_model_slot = 5, o()->base_texture_slot = 6;
  // Two 16-byte name fields, model first and texture second. The zero fill terminates both names.
  std::vector<u8> names(32, 0);
  std::memcpy(&names[0], "plm07a", 6);
  std::memcpy(&names[16], "tx07___2", 8);
  play(24, names);
  EXPECT_EQ(starts.count(), 0u);
  // Another model: the playback aircraft and colour follow the names.
  std::memcpy(&names[0], "plm12a", 6);
  play(24, names);
  ASSERT_EQ(starts.count(), 1u);
  EXPECT_EQ(releases.count(), 1u);
  EXPECT_EQ(std::string(std::get<3>(starts[0]).host()), "plm12a_anm");
  // The 12 comes from the digits in "plm12a" and the colour 2 from the last character of
  // "tx07___2"; the 07 in the texture name has no influence.
  EXPECT_EQ(g_ReplayPlay->aircraft[0], 12);
  EXPECT_EQ(g_ReplayPlay->aircraft[1], 2);
  // A name that decodes to no aircraft (not digits, 40 and above) or no colour (above 3)
  // changes nothing.
  for (const auto& [model, texture] :
       {std::pair{"plmZZa", "tx07___2"}, {"plm40a", "tx07___2"}, {"plm12a", "tx07___4"}}) {
    std::memcpy(&names[0], model, 6);
    std::memcpy(&names[16], texture, 8);
    play(24, names);
    EXPECT_EQ(starts.count(), 1u) << model << " " << texture;
    EXPECT_EQ(g_ReplayPlay->aircraft[0], 12);
    EXPECT_EQ(g_ReplayPlay->aircraft[1], 2);
  }
}

TEST_F(ReplayEvents, AChannelPastTheTableNamesNoVoice) {
  m.fake(Sfx_Trigger, [](Game, SndManagerP, u32, Ptr<const Vec4>, u32, u32) -> s32 { return 40; });
  auto& moves = m.fake(Snd_SetSePosition);
  auto& updates = m.fake(Snd_UpdateSe3D);
  // The words after the 128-entry table stay as they were.
  const u32 past = g_ReplaySndChannels.addr + 4 * kReplaySoundChannels;
  // Marks the word that index 200 would reach, 72 entries past the end of the 128-entry table. An
  // unchecked store would replace the mark with the voice 40.
  m.poke<u32>(past + 4 * (200 - kReplaySoundChannels), 0x5A5A5A5A);
  play(19, bytes({{28, 0x100}, {32, 200}}, 36));
  EXPECT_EQ(m.peek<u32>(past + 4 * (200 - kReplaySoundChannels)), 0x5A5A5A5Au);
  play(20, bytes({{24, 0xFF}, {28, 200}}, 32));
  EXPECT_EQ(moves.count() + updates.count(), 0u);
}

TEST_F(ReplayEvents, EventsDriveTheForcedViewAndTheNewestShot) {
  // The payload word at offset 8 is 1 here and starts the view with variant 0, while 2 is refused
  // further down.
  play(3, bytes({{8, 1}}, 28));
  EXPECT_EQ(g_ReplayCam->forced_count, 1);
  EXPECT_EQ(g_ReplayCam->forced_variant, 0);
  play(17, {});
  EXPECT_EQ(g_ReplayCam->forced_end_countdown, kReplayForcedEndFrames);
  play(26, {});
  EXPECT_EQ(g_ReplayCam->forced_variant, 1);
  // Kind 26 switches the variant and also cancels the countdown that kind 17 had just started, so
  // the forced view goes on.
  EXPECT_EQ(g_ReplayCam->forced_end_countdown, 0);
  // A variant above 1 does not start it.
  std::memset(&*g_ReplayCam, 0, sizeof(ReplayCamState));
  play(3, bytes({{8, 2}}, 28));
  EXPECT_EQ(g_ReplayCam->forced_count, 0);
  // The newest shot, unless a live one is followed.
  play(2, {});
  EXPECT_EQ(g_ReplayCam->newest_shot, kEventsObject);
  g_ReplayCam->newest_shot = 0;
  // The planted object has state 1, so its handle resolves and it counts as a live followed shot;
  // newest_shot therefore keeps the 0 set above.
  g_ReplayCam->followed_shot = kEventsObject;
  play(2, {});
  EXPECT_EQ(g_ReplayCam->newest_shot, 0u);
}

TEST_F(ReplayEvents, AnEventPastTheRecordsEndIsNotPlayed) {
  m.poke_bytes(kEventsEntry, "\x01\x02\x01", 3);
  // The record ends after two bytes, leaving the kind byte outside it. The play helper cannot be
  // used because it sets a longer end. Kind 1 spawns an effect when played, so an empty list shows
  // the event was dropped.
  g_ReplayPlay->record_end = kEventsEntry + 2;
  g_ReplayPlay->record_bad = 0;
  GuestFrame frame(g());
  const ReplayCursorP c = frame.alloc<ReplayCursor>();
  ReplayCursor_Init(g(), c, kEventsEntry);
  Replay_PlayEvent(g(), c);
  EXPECT_EQ(g_ReplayPlay->record_bad, 1u);
  EXPECT_TRUE(spawns.empty());
}

}  // namespace
