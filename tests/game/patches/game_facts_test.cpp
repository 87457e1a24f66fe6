// The game facts the host acts on, read from the game's globals.
#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/sequence.h"
#include "game/frontend/briefing/briefing.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/patches/game_facts.h"
#include "game/player/player.h"
#include "tests/game/patches/patch_fixture.h"

namespace {

TEST_F(PatchTest, FlightFactsFromTheGamesGlobals) {
  EXPECT_EQ(game_input_state(nullptr).flying, 0);
  const struct {
    u32 player;
    u8 screen;
    u32 run_mode;
    u8 view;
    s32 in_flight, flying, has_player, cockpit;
  } cases[] = {
      {0x08900000, 12, 0, 0, 1, 1, 1, 0}, {0x08900000, 22, 0, 1, 1, 1, 1, 1}, {0x08900000, 22, 3, 1, 1, 0, 1, 1},
      {0x08900000, 21, 0, 0, 0, 0, 1, 0}, {0, 12, 0, 1, 0, 0, 0, 1},          {0x09FFF000, 12, 0, 2, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.player << " " << int(c.screen));
    *g_PlayerTransform = ObjectP(c.player);
    m.poke<u8>(kNavScreen, c.screen);
    *g_ObjRunMode = static_cast<s32>(c.run_mode);
    g_Config->view_mode = c.view;
    const InputGameState g = game_input_state(m.ram);
    EXPECT_EQ(g.in_flight_screen, c.in_flight);
    EXPECT_EQ(g.flying, c.flying);
    EXPECT_EQ(g.screen, c.screen);
    EXPECT_EQ(g.player, c.has_player);
    EXPECT_EQ(g.cockpit_view, c.cockpit);
  }
}

// The briefing waits for START alone while the player browses its markers (state 3): the
// current screen's object is found from the navigation's handle, a stale handle names none.
TEST_F(PatchTest, TheBriefingWaitsForStartAloneWhileTheMarkersAreBrowsed) {
  constexpr u32 kPool = 0x09400000;
  constexpr s32 kSlot = 2, kSerial = 77;
  g_ObjectTable->stride = sizeof(GameObject);
  g_ObjectTable->capacity = 4;
  g_ObjectTable->pool = ObjectP(kPool);
  const ObjectP briefing(kPool + kSlot * sizeof(GameObject));
  briefing->serial = kSerial;
  *g_PlayerTransform = ObjectP(0);
  const struct {
    u8 screen, state, change;
    u32 handle;
    s32 start_only;
  } cases[] = {
      {10, kBriefBrowse, 0, kSerial << 12 | kSlot, 1},
      {10, kBriefNarration, 0, kSerial << 12 | kSlot, 0},  // confirm steps through the narration
      {10, kBriefCommand, 0, kSerial << 12 | kSlot, 0},
      {10, kBriefBrowse, 1, kSerial << 12 | kSlot, 0},        // the screen is being changed
      {10, kBriefBrowse, 0, (kSerial + 1) << 12 | kSlot, 0},  // a stale handle
      {10, kBriefBrowse, 0, kSerial << 12 | 9, 0},            // a slot past the pool
      {11, kBriefBrowse, 0, kSerial << 12 | kSlot, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.screen) << " state " << int(c.state) << " handle " << std::hex
                                    << c.handle);
    m.poke<u8>(kNavScreen, c.screen);
    g_Nav->change = c.change;
    g_Nav->screen_handle = c.handle;
    object_work<BriefWork>(briefing)->state = c.state;
    EXPECT_EQ(game_input_state(m.ram).start_only, c.start_only);
  }
}

// The mission's result as its work publishes it; the named moments of a scripted run.
TEST_F(PatchTest, MissionOutcomeAndMomentsFromTheGamesGlobals) {
  EXPECT_EQ(game_mission_outcome(nullptr), MissionOutcome::kNone);
  const struct {
    u8 result;
    u32 flags;
    MissionOutcome outcome;
  } results[] = {
      {MISSION_RESULT_NONE, MISSIONF_CLEARED, MissionOutcome::kNone},  // not published yet
      {MISSION_RESULT_CLEARED, MISSIONF_CLEARED | MISSIONF_PLAY_MODE1, MissionOutcome::kWon},
      {MISSION_RESULT_ENDED, MISSIONF_LOST, MissionOutcome::kLost},
      {MISSION_RESULT_ENDED, MISSIONF_OUT_OF_AREA, MissionOutcome::kLost},
      {MISSION_RESULT_ENDED, MISSIONF_PLAY_MODE1, MissionOutcome::kNone},  // no result bit
  };
  for (const auto& c : results) {
    g_MissionWork->result = c.result;
    g_MissionWork->flags = c.flags;
    EXPECT_EQ(game_mission_outcome(m.ram), c.outcome) << int(c.result) << " " << std::hex << c.flags;
  }

  const struct {
    s32 seq_state;
    u8 screen;
    u32 player;
    const char* moment;
  } moments[] = {
      {1, 6, 0, "loading"},   {16, 6, 0, "title"},    {16, 10, 0, "briefing"},
      {16, 11, 0, "hangar"},  {16, 27, 0, "results"}, {16, 12, 0x08900000, "flight"},
      {16, 19, 0, "results"}, {16, 12, 0, nullptr},   {16, 4, 0, nullptr},
  };
  *g_ObjRunMode = 0;
  for (const auto& c : moments) {
    *g_SeqState = c.seq_state;
    m.poke<u8>(kNavScreen, c.screen);
    *g_PlayerTransform = ObjectP(c.player);
    const GameMoment got = game_moment(m.ram);
    EXPECT_STREQ(got.name, c.moment) << c.seq_state << " " << int(c.screen);
    if (c.moment) {
      const std::string name = c.moment;
      EXPECT_EQ(got.settle, name == "flight" || name == "briefing" ? 60u : 30u);
    }
  }
  EXPECT_EQ(game_moment(nullptr).name, nullptr);

  // A screen is at its moment only once its change is over and the screen fade has run; the
  // flight is not held back by either.
  m.poke<u8>(kNavScreen, 11);
  *g_PlayerTransform = ObjectP(0);
  g_Nav->change = 1;
  EXPECT_EQ(game_moment(m.ram).name, nullptr);
  g_Nav->change = 0;
  g_Fader->flags = kFadeRunning;
  EXPECT_EQ(game_moment(m.ram).name, nullptr);
  g_Fader->flags = kFadeShown;
  EXPECT_STREQ(game_moment(m.ram).name, "hangar");
  m.poke<u8>(kNavScreen, 12);
  *g_PlayerTransform = ObjectP(0x08900000);
  g_Fader->flags = kFadeRunning;
  g_Nav->change = 1;
  EXPECT_STREQ(game_moment(m.ram).name, "flight");

  // Flying on after a target is destroyed is the explosion's moment (its destruction has just
  // exploded), to the flight's end; the won mission's results are the results.
  g_MissionWork->target_tally = 1;
  EXPECT_STREQ(game_moment(m.ram).name, "explosion");
  EXPECT_EQ(game_moment(m.ram).settle, 16u);
  *g_ObjRunMode = 1;  // the world frozen: no longer flying
  EXPECT_EQ(game_moment(m.ram).name, nullptr);
  *g_ObjRunMode = 0;
  g_Nav->change = 0;
  g_Fader->flags = kFadeShown;
  m.poke<u8>(kNavScreen, 19);
  EXPECT_STREQ(game_moment(m.ram).name, "results");
}

// The events a pad script waits on: the screen, the player's aircraft on a flight screen, the
// mission's result; a name the game does not raise is unknown, with RAM or without.
TEST_F(PatchTest, ScriptEventsFromTheGamesGlobals) {
  for (const char* known : {"screen 0", "screen 12", "screen 255", "aircraft", "mission won", "mission lost"})
    EXPECT_EQ(game_script_event(nullptr, known), CtrlEvent::kNotYet) << known;
  for (const char* unknown : {"", "screen", "screen ", "screen 256", "screen 1x", "screen -1", "screen 0012",
                              "Aircraft", "mission", "won", "screen 12 "}) {
    EXPECT_EQ(game_script_event(nullptr, unknown), CtrlEvent::kUnknown) << unknown;
    EXPECT_EQ(game_script_event(m.ram, unknown), CtrlEvent::kUnknown) << unknown;
  }
  m.poke<u8>(kNavScreen, 12);
  *g_PlayerTransform = ObjectP(0);
  g_MissionWork->result = MISSION_RESULT_NONE;
  const auto come = [&](const char* name) { return game_script_event(m.ram, name) == CtrlEvent::kCome; };
  EXPECT_TRUE(come("screen 12"));
  EXPECT_FALSE(come("screen 1"));
  EXPECT_FALSE(come("aircraft"));
  *g_PlayerTransform = ObjectP(0x08900000);
  EXPECT_TRUE(come("aircraft"));
  m.poke<u8>(kNavScreen, 21);  // the aircraft is not flown on this screen
  EXPECT_FALSE(come("aircraft"));
  EXPECT_FALSE(come("mission won"));
  g_MissionWork->result = MISSION_RESULT_CLEARED;
  g_MissionWork->flags = MISSIONF_CLEARED;
  EXPECT_TRUE(come("mission won"));
  EXPECT_FALSE(come("mission lost"));
  g_MissionWork->result = MISSION_RESULT_ENDED;
  g_MissionWork->flags = MISSIONF_LOST;
  EXPECT_TRUE(come("mission lost"));
}

// The heap's free total walks its blocks and stops at a header that is not one.
TEST_F(PatchTest, HeapFreeTotalWalksTheBlocks) {
  using libc::g_LibcHeap, libc::HeapBlock, libc::kHeapCheck, libc::kHeapReady, libc::kHeapSettingUp;
  constexpr u32 kBase = 0x08900000;
  const u32 sizes[] = {0x100, 0x40, 0x200, 0x80};
  const u32 used[] = {1, 0, 0, 1};
  u32 at = kBase;
  for (int i = 0; i < 4; ++i) {
    const Ptr<HeapBlock> b(at);
    b->size = sizes[i];
    b->prev_size = i ? sizes[i - 1] : 0;
    b->used = used[i];
    b->check = at ^ kHeapCheck;
    at += sizes[i];
  }
  g_LibcHeap->base = kBase;
  g_LibcHeap->end = at;
  g_LibcHeap->state = kHeapSettingUp;
  EXPECT_EQ(game_heap_free(m.ram), 0u);
  g_LibcHeap->state = kHeapReady;
  EXPECT_EQ(game_heap_free(m.ram), 0x240u);
  char note[64];
  game_moment_note(m.ram, note, sizeof note);
  EXPECT_STREQ(note, "guest heap free 576 bytes");
  // While a mission's result is published the note names it.
  g_MissionWork->result = MISSION_RESULT_CLEARED;
  g_MissionWork->flags = MISSIONF_CLEARED;
  game_moment_note(m.ram, note, sizeof note);
  EXPECT_STREQ(note, "guest heap free 576 bytes, mission won");
  g_MissionWork->result = MISSION_RESULT_ENDED;
  g_MissionWork->flags = MISSIONF_LOST;
  game_moment_note(m.ram, note, sizeof note);
  EXPECT_STREQ(note, "guest heap free 576 bytes, mission lost");
  // A header written over ends the walk: the blocks before it count.
  Ptr<HeapBlock>(kBase + 0x140)->check = 0;
  EXPECT_EQ(game_heap_free(m.ram), 0x40u);
  // A size running past the end as well.
  Ptr<HeapBlock>(kBase + 0x140)->check = (kBase + 0x140) ^ kHeapCheck;
  Ptr<HeapBlock>(kBase + 0x140)->size = 0x10000;
  EXPECT_EQ(game_heap_free(m.ram), 0x40u);
}

}  // namespace
