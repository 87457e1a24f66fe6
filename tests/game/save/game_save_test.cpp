// The game save over the runtime's save-data utility: the screen's request arguments handed on,
// the save found under the remembered or a numbered name and rewritten there, the slot chosen in
// the dialog recorded, a failed write undone, the profile sub-task without a profile, and the
// multiplayer front end's task.
#include <deque>
#include <string>
#include <vector>

#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/libc/libc.h"
#include "game/save/game_save.h"
#include "game/save/profile_flow.h"
#include "tests/game/save/save_fixture.h"

namespace {

constexpr u32 kGsObject = 0x09120000, kGsRequest = 0x09121000, kGsPad = 0x09122000, kGsSubTask = 0x09123000,
              kGsDetail = 0x09124000;
constexpr u8 kGsOurs = 0x40, kGsOther = 0x70;
constexpr u64 kGsOurTick = 0x0000001200003400ull;

struct GsSentRequest {
  s8 screen;
  bool has_args;
  u8 presence;
  s8 b, c, d;
  bool operator==(const GsSentRequest&) const = default;
};

class GameSave : public MemstickSaveTest {
 protected:
  void SetUp() override {
    MemstickSaveTest::SetUp();
    for (u32 i = 0; i < 320; i += 4) m.poke<u32>(kGsObject + i, 0);
    m.fake(Input_GetPadRecord,
           [](Game, InputStateP, s32, s32, PadRecordP) -> PadRecordP { return PadRecordP(kGsPad); });
    m.fake(Input_GetMask, [](Game, InputStateP) -> u32 { return 0xFFFFFFFF; });
    m.fake(Nav_GetHistory, [](Game, u32, s32) -> s8 { return 9; });
    m.fake(Nav_Request, [this](Game, u32, s8 screen, NavRequestP r) -> s32 {
      sent.push_back(r ? GsSentRequest{screen, true, r->presence, r->arg_b, r->arg_c, r->arg_d}
                       : GsSentRequest{screen, false, 0, 0, 0, 0});
      return 1;
    });
    // The live progress: our identity, slot 1 current, slot 0 used, recognisable slot records.
    const SaveImageP block = progress();
    for (u32 i = 0; i < kSaveImageBytes; ++i) m.poke<u8>(block.addr() + i, static_cast<u8>(i * 7));
    for (u32 i = 0; i < 6; ++i) block->console_address[i] = static_cast<u8>(kGsOurs + i);
    block->_10[0] = block->_10[1] = 0;
    block->creation_tick = kGsOurTick;
    block->used_slots = 1;
    block->current_slot = 1;
    block->play_frames = 30 * (3600 + 2 * 60 + 3);
    for (u32 i = 0; i < 96; ++i) m.poke<u8>(g_Config.addr + 472 + i, static_cast<u8>(0xA0 + i));
    before.assign(kSaveImageBytes, 0);
    for (u32 i = 0; i < kSaveImageBytes; ++i) before[i] = m.peek<u8>(block.addr() + i);
  }

  static SaveImageP progress() { return SaveImageP(g_Config.addr + kConfigProgressStart); }
  void know_profile(const std::string& name) {
    m.poke_str(g_ProfileIdentity.addr, name);
    g_ProfileIdentity->tick = kGsOurTick;
  }
  // A save of ours (identity and tick of the live block) or another profile's, with its detail
  // text, which a read of it hands back.
  void save_as(const std::string& name, bool ours, const std::string& detail = {}) {
    make_image(ours ? kGsOurs : kGsOther, ours ? kGsOurTick : 77, ours ? 1 : 2);
    m.poke_str(kGsDetail, detail);
    SaveReq_SetTexts(g(), g_SaveReq.ptr(), 0, detail.empty() ? 0 : kGsDetail);
    write_save(name);
    SaveReq_SetTexts(g(), g_SaveReq.ptr(), 0, 0);
  }
  void enter(u8 presence, s8 a, s8 b, s8 c, s8 d) {
    for (u32 i = 0; i < 8; ++i) m.poke<u8>(kGsRequest + i, 0);
    const NavRequestP r(kGsRequest);
    r->presence = presence;
    r->arg_a = a, r->arg_b = b, r->arg_c = c, r->arg_d = d;
    ObjectP(kGsObject)->user_word = presence == 0 ? 0 : kGsRequest;
  }
  std::vector<s32> run_screen(std::deque<Answer> answers) {
    const ObjectP o(kGsObject);
    Save_GameFlowRun(g(), o, MSG_CREATE, 0);
    return run([&](u8 msg) { Save_GameFlowRun(g(), o, msg, 0); }, std::move(answers), [&] { return !sent.empty(); });
  }
  bool slots_as_before() const {
    const SaveImageP block = progress();
    for (u32 i = 0; i < 3 * 96; ++i)
      if (m.peek<u8>(block.at(&SaveImage::slots).addr() + i) != before[6344 + i]) return false;
    return block->used_slots == before[52];
  }
  // The live block's first word is the checksum of the rest, and the save holds the block.
  void expect_written(const std::string& name) {
    const u32 at = progress().addr();
    EXPECT_EQ(m.peek<u32>(at), SaveReq_SumSizes(g(), g_SaveReq.addr, Ptr<const u8>(at + 4), kSaveImageBytes - 4));
    const std::string file = saved_file(name);
    ASSERT_EQ(file.size(), kSaveImageBytes);
    for (u32 i = 0; i < kSaveImageBytes; ++i) ASSERT_EQ(static_cast<u8>(file[i]), m.peek<u8>(at + i)) << i;
  }

  std::vector<GsSentRequest> sent;
  std::vector<u8> before;
};

TEST_F(GameSave, TheRequestArgumentsAreHandedOn) {
  struct Case {
    u8 presence;
    s8 a, b, c, d;
    GsSentRequest expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, {9, false, 0, 0, 0, 0}},       // back to the screen it came from
      {6, 0, 10, 3, 0, {21, true, 6, 10, 3, 0}},     // on to screen 21 with the same
      {8, 0, 0, 0, 4, {9, true, 8, 0, 0, 4}},        // argument D back to the return screen
      {2 | 8, 0, 11, 0, 5, {11, true, 8, 0, 0, 5}},  // another return screen
      {2, 0, 12, 0, 0, {12, false, 0, 0, 0, 0}},     // a return screen alone: no arguments
  };
  // Without a profile: 5523, back to the quit prompt, confirm: the flow closes.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.presence));
    sent.clear();
    enter(c.presence, c.a, c.b, c.c, c.d);
    EXPECT_EQ(run_screen({{5523, false, true}, {5522, true, false}}), (std::vector<s32>{5523, 5522}));
    EXPECT_EQ(sent, std::vector<GsSentRequest>{c.expected});
    // Repeated on every later update.
    Save_GameFlowRun(g(), ObjectP(kGsObject), MSG_UPDATE, 0);
    EXPECT_EQ(sent.size(), 2u);
  }
  EXPECT_TRUE(slots_as_before());
}

TEST_F(GameSave, SaveModeOneWritesWithoutTheDialogOrTheSlots) {
  know_profile("SYSTEM00");
  // The detail as the profile save composed it: the play time before the last separator.
  save_as("SYSTEM00", true, "ACE / A , Time    0:00:00, ");
  enter(1, 1, 0, 0, 0);
  EXPECT_EQ(run_screen({{5521, true, false}}), (std::vector<s32>{5517, 5520, 5521}));
  EXPECT_TRUE(slots_as_before());
  EXPECT_EQ(progress()->current_slot, 1);
  expect_written("SYSTEM00");
  // The detail's play time is brought up to date in place.
  EXPECT_NE(saved_file("SYSTEM00", "PARAM.SFO").find("ACE / A , Time    1:02:03, "), std::string::npos);
}

TEST_F(GameSave, ASaveFoundUnderNumberedName3IsRewrittenThere) {
  // The remembered name and names 0..2 hold other profiles' saves.
  know_profile("SYSTEM09");
  for (const char* name : {"SYSTEM09", "SYSTEM00", "SYSTEM01", "SYSTEM02"}) save_as(name, false);
  save_as("SYSTEM03", true, "SHORT");
  const std::string other = saved_file("SYSTEM01");
  enter(1, 1, 0, 0, 0);
  EXPECT_EQ(run_screen({{5521, true, false}}), (std::vector<s32>{5517, 5520, 5521}));
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr), "SYSTEM03");
  expect_written("SYSTEM03");
  EXPECT_EQ(saved_file("SYSTEM01"), other);
  // A detail too short for a play-time field keeps its text.
  EXPECT_NE(saved_file("SYSTEM03", "PARAM.SFO").find("SHORT"), std::string::npos);
}

// A remembered name under which no save is left (deleted, or never written) is no error: the
// numbered names are tried as after another profile's save, and the save found is rewritten with
// its own detail brought up to date.
TEST_F(GameSave, AMissingRememberedSaveIsLookedForUnderTheNumberedNames) {
  know_profile("SYSTEM07");
  save_as("SYSTEM00", false);
  save_as("SYSTEM01", true, "ACE / A , Time    0:00:00, ");
  enter(1, 1, 0, 0, 0);
  EXPECT_EQ(run_screen({{5521, true, false}}), (std::vector<s32>{5517, 5520, 5521}));
  EXPECT_EQ(m.peek_str(g_ProfileIdentity.addr), "SYSTEM01");
  expect_written("SYSTEM01");
  EXPECT_NE(saved_file("SYSTEM01", "PARAM.SFO").find("ACE / A , Time    1:02:03, "), std::string::npos);
  EXPECT_EQ(saved_file("SYSTEM07"), "") << "nothing written under the missing name";
}

TEST_F(GameSave, NoSaveOfThisProfileOffersTheProfileFlow) {
  know_profile("SYSTEM00");
  save_as("SYSTEM00", false);
  for (const char* name : {"SYSTEM01", "SYSTEM02", "SYSTEM03", "SYSTEM04"}) save_as(name, false);
  auto& spawns = m.fake(Obj_SpawnClass);
  enter(1, 1, 0, 0, 0);
  // Six reads, then 5526; back goes to the quit prompt.
  EXPECT_EQ(run_screen({{5526, false, true}, {5522, true, false}}), (std::vector<s32>{5517, 5526, 5522}));
  EXPECT_EQ(spawns.count(), 0u);
  EXPECT_EQ(*g_GameSaveReason, 2);
}

TEST_F(GameSave, TheChosenSlotIsRecordedAndAFailedWriteRestoresIt) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    sent.clear();
    know_profile("SYSTEM00");
    save_as("SYSTEM00", true);
    progress()->current_slot = static_cast<s8>(fails ? 2 : 1);  // an empty slot each time
    after_update = [fails] {
      if (fails && g_SaveReq->param.mode == kSaveModeWriteDataSecure)
        g_SaveReq->param.base.result = static_cast<s32>(0x80110323);
    };
    enter(0, 0, 0, 0, 0);
    // The dialog: confirm on the empty slot 1 saves there at once.
    const std::deque<Answer> answers =
        fails ? std::deque<Answer>{{5518, true, false}, {5552, true, false}, {5522, true, false}}
              : std::deque<Answer>{{5518, true, false}, {5521, true, false}};
    const std::vector<s32> expected =
        fails ? std::vector<s32>{5517, 5518, 5520, 5552, 5522} : std::vector<s32>{5517, 5518, 5520, 5521};
    EXPECT_EQ(run_screen(answers), expected);
    if (fails) {
      EXPECT_TRUE(slots_as_before());
      EXPECT_EQ(progress()->current_slot, 2);  // not part of the backup
      EXPECT_EQ(*g_GameSaveBackupFlag, 0);
    } else {
      EXPECT_EQ(progress()->used_slots, 3);
      EXPECT_EQ(progress()->current_slot, 1);
      for (u32 i = 0; i < 96; ++i) ASSERT_EQ(m.peek<u8>(progress().at(&SaveImage::slots).addr() + 96 + i), 0xA0 + i);
      expect_written("SYSTEM00");
      // The next run starts from the new slot data.
      for (u32 i = 0; i < kSaveImageBytes; ++i) before[i] = m.peek<u8>(progress().addr() + i);
    }
  }
}

// The current slot comes from the save file: one outside the three slots opens the dialog on
// slot 0, so the set-up is recorded there and nothing outside the slot records is written.
TEST_F(GameSave, ACurrentSlotOutsideTheThreeOpensTheDialogOnSlotZero) {
  const u32 end = g_Config.addr + sizeof(GameConfig);
  for (const s8 slot : {s8{5}, s8{-1}, s8{3}}) {
    SCOPED_TRACE(slot);
    sent.clear();
    know_profile("SYSTEM00");
    save_as("SYSTEM00", true);
    const SaveImageP block = progress();
    for (u32 i = 0; i < kSaveImageBytes; ++i) m.poke<u8>(block.addr() + i, before[i]);
    block->current_slot = slot;
    for (u32 i = 0; i < 8 * 96; ++i) m.poke<u8>(end + i, 0x5A);
    enter(0, 0, 0, 0, 0);
    // Slot 0 is used: confirming it asks before overwriting.
    EXPECT_EQ(run_screen({{5518, true, false}, {5519, true, false}, {5521, true, false}}),
              (std::vector<s32>{5517, 5518, 5519, 5520, 5521}));
    EXPECT_EQ(block->used_slots, 1);
    EXPECT_EQ(block->current_slot, 0);
    for (u32 i = 0; i < 96; ++i) ASSERT_EQ(m.peek<u8>(block.at(&SaveImage::slots).addr() + i), 0xA0 + i);
    // The other slot records and the rest of the progress are as they were.
    for (u32 i = 64; i < 6344; ++i) ASSERT_EQ(m.peek<u8>(block.addr() + i), before[i]) << i;
    for (u32 i = 6344 + 96; i < kSaveImageBytes; ++i) ASSERT_EQ(m.peek<u8>(block.addr() + i), before[i]) << i;
    for (u32 i = 0; i < 8 * 96; ++i) ASSERT_EQ(m.peek<u8>(end + i), 0x5A) << i;
    expect_written("SYSTEM00");
  }
}

TEST_F(GameSave, WithoutAProfileTheProfileFlowRunsAsASubTask) {
  struct Case {
    s32 outcome;
    std::deque<Answer> answers;
    std::vector<s32> seen;
  };
  const Case cases[] = {
      {0, {{5523, true, false}, {5522, true, false}}, {5523, 5522}},  // nothing saved: the quit prompt
      {1, {{5523, true, false}}, {5523}},                             // started but not saved: the flow closes
      // Saved: the search starts again and finds the new save; back leaves the dialog.
      {2, {{5523, true, false}, {5518, false, true}, {5522, true, false}}, {5523, 5517, 5518, 5522}},
  };
  save_as("SYSTEM00", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    sent.clear();
    libc::memset(g(), g_ProfileIdentity.ptr(), 0, sizeof(ProfileIdentity));
    std::vector<std::pair<s32, u32>> spawned;
    s32 alive = 0;
    m.fake(Obj_SpawnClass, [&](Game, s32 id, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32 user) -> ObjectP {
      spawned.emplace_back(id, user);
      alive = 3;
      return ObjectP(kGsSubTask);
    });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o ? 0x5001 : 0; });
    m.fake(Obj_FromHandle, [&](Game, ObjMgrP, u32 handle) -> ObjectP {
      if (handle != 0x5001) return ObjectP{};
      if (alive > 0 && --alive == 0) {
        // The sub-task's last update: its outcome, and with a save the identity it made.
        *g_ProfileSaveResult = c.outcome;
        if (c.outcome == 2) know_profile("SYSTEM00");
        return ObjectP(kGsSubTask);
      }
      return alive > 0 ? ObjectP(kGsSubTask) : ObjectP{};
    });
    enter(0, 0, 0, 0, 0);
    EXPECT_EQ(run_screen(c.answers), c.seen);
    EXPECT_EQ(spawned, (std::vector<std::pair<s32, u32>>{{18, 1}}));
    EXPECT_EQ(sent.size(), 1u);
  }
}

TEST_F(GameSave, TheTaskAsksFirstAndDiesWhenItsFlowEnds) {
  u32 handler = 0;
  m.fake(Obj_CreateGlobal, [&](Game, u8 list, u16, ObjHandler h, ObjectP owner, u32 user) -> ObjectP {
    EXPECT_EQ(list, 1);
    EXPECT_FALSE(owner);
    EXPECT_EQ(user, 0u);
    handler = h.addr();
    return ObjectP(kGsObject);
  });
  EXPECT_EQ(Save_CreateSaveTask(g()).addr(), kGsObject);
  EXPECT_EQ(handler, GAME_FN_TYPE(Save_GameTaskRun)::addr);

  auto& states = m.fake(Obj_SetState);
  know_profile("SYSTEM00");
  save_as("SYSTEM00", true);
  const ObjectP o(kGsObject);
  Save_GameTaskRun(g(), o, MSG_CREATE, 0);
  const auto seen = run([&](u8 msg) { Save_GameTaskRun(g(), o, msg, 0); }, {{5553, true, false}, {5521, true, false}},
                        [&] { return states.count() > 0; });
  EXPECT_EQ(seen, (std::vector<s32>{5517, 5553, 5520, 5521}));
  ASSERT_EQ(states.count(), 1u);
  EXPECT_EQ(std::get<1>(states[0]), OBJ_DYING);
  EXPECT_TRUE(slots_as_before());
  expect_written("SYSTEM00");
  EXPECT_TRUE(sent.empty());
}

}  // namespace
