// The load-game screen with a scripted save-data utility: the save searched under the remembered
// and the numbered names by its profile, the slot chosen or skipped, the loaded block applied,
// and the requests after a load, a cancel and a failure.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/frontend/load_game.h"
#include "game/libc/libc.h"
#include "game/save/save.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

// Runs the load-game screen frame by frame against fakes that replace the save dialogs and keep
// the saves in a map. A list or read request queues its outcome in results, and the screen
// collects it later through SysDlg_SaveGetResult; a read also writes the block that the screen
// compares and applies. Tests script saves, slot, list_result and known ahead of the step that
// uses them, advance with update() or run_until_request(), then check the step reached, the names
// read, the config bytes and the screen requested. The loaded block starts 4096 bytes into the
// work buffer.
constexpr u32 kLoadWork = 0x09740000, kLoadName = 0x0974F000, kLoadArgs = 0x096F3200;
// Returned while no outcome is queued, so a poll then sees an operation still running.
constexpr s32 kLoadBusyResult = -1;
// The flow treats the two differently: a not-found result still lets a matching block be accepted,
// as the SYSTEM02 test shows, while a no-data result rejects the block even when its profile is
// ours.
constexpr s32 kLoadNoDataResult = static_cast<s32>(0x80110326), kLoadNotFoundResult = static_cast<s32>(0x80110327);

class LoadGame : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    m.fake(Save_InitWorkArea);
    m.fake(SaveReq_GetWorkBuffer, [](Game, SaveReqP) { return kLoadWork; });
    // With 0 here the save list is still requested, but no read follows it.
    m.fake(MsgText_Reset, [this](Game) { return known ? 1 : 0; });
    m.fake(SysDlg_SaveList, [this](Game, SaveReqP, s32, Ptr<const char> pattern) -> s32 {
      listed = pattern.host();
      // The call returns 0 even when list_result is an error, because the screen learns the
      // outcome from the queue afterwards.
      results.push_back(list_result);
      return 0;
    });
    m.fake(SysDlg_SaveReadDataSecure, [this](Game, SaveReqP, s32, Ptr<const char> name, Ptr<const char> file) -> s32 {
      reads.push_back(name.host());
      EXPECT_STREQ(file.host(), "DATA.BIN");
      // Keeps the last name asked for, which SaveReq_GetSaveName hands back when a save is
      // accepted.
      m.poke_str(kLoadName, name.host());
      const auto it = saves.find(name.host());
      if (it == saves.end()) {
        results.push_back(kLoadNotFoundResult);
        return 0;
      }
      // The profile id is 16 rising bytes at block +4. Seed 0x40 gives 0x40 to 0x4F, the same id
      // SetUp plants in g_Config.
      for (u32 i = 0; i < 16; ++i) m.poke<u8>(kLoadWork + 4096 + 4 + i, static_cast<u8>(it->second.first + i));
      // Marks the first byte of each 96-byte slot record, at block +6344, +6440 and +6536. Slot 2
      // gets 0xC2, so a restored record shows which slot it came from.
      for (u32 s = 0; s < 3; ++s) m.poke<u8>(kLoadWork + 4096 + 6344 + 96 * s, static_cast<u8>(0xC0 + s));
      results.push_back(it->second.second);
      return 0;
    });
    m.fake(SysDlg_SaveGetResult, [this](Game, SaveReqP) -> s32 {
      if (results.empty()) return kLoadBusyResult;
      const s32 r = results.front();
      results.pop_front();
      return r;
    });
    m.fake(SaveReq_GetSaveName, [](Game, SaveReqP) { return Ptr<char>(kLoadName); });
    // The slot dialog: confirms the scripted slot once opened, closes at once when asked to.
    m.fake(SaveDlg_Run, [this](Game, StepMachineP machine, u32 pass) {
      if (pass != 0) return;
      // Here a[0] is the dialog mode, a[1] its state and a[2] the slot cursor, which brings in the
      // slot in use and takes back the choice.
      const Ptr<s32> a(machine.at(&StepMachine::flow_a).addr());
      const Ptr<s32> result(machine.at(&StepMachine::step_words).addr());
      if (a[1] == kDlgStart && a[0] == kDlgModeLoad) {
        dialog_cursors.push_back(a[2]);
        if (slot < 0) {
          *result = kDlgResultClosed;
        } else {
          a[2] = slot;
          *result = kDlgResultConfirmed;
        }
        // Leaving the start state keeps later frames from recording the cursor and answering
        // again.
        a[1] = kDlgChoosing;
      } else if (a[1] == kDlgClosing) {
        *result = kDlgResultClosed;
      }
    });
    applied = &m.fake(Save_ApplyLoadedData, [](Game g, u32) {
      libc::memcpy(g, Ptr<void>(g_Config.addr + kConfigProgressStart), Ptr<const void>(kLoadWork + 4096),
                   kSaveImageBytes);
    });
    // Our profile: GameConfig +772..+787 = 0x40, 0x41, ...; slot 1 in use.
    for (u32 i = 0; i < 16; ++i) m.poke<u8>(g_Config.addr + 772 + i, static_cast<u8>(kOurs + i));
    m.poke<u8>(g_Config.addr + 821, 1);
    m.poke_str(g_ProfileIdentity.addr, "MYSAVE");
    history({13});
  }

  // Plants args as bytes, or passes a zero user word when there are none. Byte 3 is the mode, byte
  // 4 the screen requested after a load and byte 7 the one requested when leaving without it.
  ObjectP open(std::initializer_list<u8> args = {}) {
    u32 user = 0;
    if (args.size() != 0) {
      u32 i = 0;
      for (u8 b : args) m.poke<u8>(kLoadArgs + i++, b);
      user = kLoadArgs;
    }
    return spawn(kLoadGameScreenId, user);
  }
  // Updates until the screen requests a screen (at most n).
  void run_until_request(s32 n = 40) {
    for (s32 i = 0; i < n && requests.empty(); ++i) update();
  }
  void draw(ObjectP o) { VLM_Obj_SendMessage(g(), mgr, o, MSG_FRONT_DRAW, 0); }
  u32 step() const { return g_LoadFlow->step; }
  void campaign_fill(u8 v) {
    for (u32 i = 0; i < 96; ++i) m.poke<u8>(g_Config.addr + 472 + i, v);
  }

  // The two 16-byte ids share no byte: 0x40 to 0x4F against 0x70 to 0x7F.
  static constexpr u8 kOurs = 0x40, kOther = 0x70;
  bool known = true;
  s32 list_result = 0, slot = 2;
  std::string listed;
  std::vector<std::string> reads;
  std::deque<s32> results;
  std::map<std::string, std::pair<u8, s32>> saves;  // by name: profile id seed, read result
  std::vector<s32> dialog_cursors;
  FakeCalls<u32>* applied = nullptr;
};

TEST_F(LoadGame, WithNoKnownSaveTheFlowSaysSoAndLeavesOnBack) {
  known = false;
  const ObjectP o = open({18, 0, 0, 0, 9, 0, 0, 8});
  update(3);
  EXPECT_EQ(listed, "SYSTEM*");
  EXPECT_EQ(step(), GAME_FN_TYPE(LoadGame_StepNothing)::addr);
  EXPECT_TRUE(reads.empty());
  draw(o);
  EXPECT_EQ(help.back(), (std::pair<std::string, s32>{"savemes.mes", 5547}));
  update(3);
  EXPECT_TRUE(requests.empty());
  back = true;
  run_until_request();
  EXPECT_EQ(requests, (std::vector<SeenRequest>{{8, std::array<u8, 8>{8, 0, 0, 0, 0, 0, 0, 0}}}));
  EXPECT_EQ(applied->count(), 0u);
}

// No candidate passes both checks: MYSAVE and SYSTEM03 read well but belong to another profile,
// SYSTEM01 is ours but reports no data, and the other three names are missing.
TEST_F(LoadGame, ASaveOfAnotherProfileIsSoughtUnderTheFiveNumberedNamesThenGivenUp) {
  saves["MYSAVE"] = {kOther, 0};
  saves["SYSTEM01"] = {kOurs, kLoadNoDataResult};  // our identity, but the read found no data
  saves["SYSTEM03"] = {kOther, 0};
  const ObjectP o = open();
  update(20);
  EXPECT_EQ(reads, (std::vector<std::string>{"MYSAVE", "SYSTEM00", "SYSTEM01", "SYSTEM02", "SYSTEM03", "SYSTEM04"}));
  EXPECT_EQ(step(), GAME_FN_TYPE(LoadGame_StepNotFound)::addr);
  draw(o);
  EXPECT_EQ(help.back().second, 5546);
  confirm = true;
  update();
  EXPECT_EQ(step(), GAME_FN_TYPE(LoadGame_StepFailed)::addr);
  draw(o);
  EXPECT_EQ(help.back().second, 5537);
  // Back starts again from the list; confirm gives up.
  back = true;
  update(2);
  EXPECT_EQ(step(), GAME_FN_TYPE(LoadGame_StepList)::addr);
  update(20);
  EXPECT_EQ(step(), GAME_FN_TYPE(LoadGame_StepNotFound)::addr);
  confirm = true;
  update();
  // The first confirm only moved from not-found to failed; leaving takes a second one.
  confirm = true;
  run_until_request();
  // Without arguments both screens are the newest of the history.
  EXPECT_EQ(requests, (std::vector<SeenRequest>{{13, std::array<u8, 8>{8, 0, 0, 0, 0, 0, 0, 0}}}));
  EXPECT_EQ(applied->count(), 0u);
}

TEST_F(LoadGame, ModeZeroRestoresTheChosenSlotsProgress) {
  saves["SYSTEM02"] = {kOurs, kLoadNotFoundResult};  // a finished read whose block matches
  // 0x11 differs from the record markers 0xC0 to 0xC2, so a restored record can be told from
  // progress left alone.
  campaign_fill(0x11);
  open({18, 0, 0, 0, 9, 0, 0, 8});
  update(9);
  EXPECT_EQ(step(), GAME_FN_TYPE(LoadGame_StepApply)::addr);
  EXPECT_EQ(dialog_cursors, std::vector<s32>{1});  // the dialog opens on the slot in use
  EXPECT_STREQ(g_ProfileIdentity.ptr().at(&ProfileIdentity::save_name).begin().host(), "SYSTEM02");
  ASSERT_EQ(applied->count(), 1u);
  EXPECT_EQ(std::get<0>((*applied)[0]), 0u);
  EXPECT_EQ(m.peek<u8>(g_Config.addr + 472), 0xC2);  // slot 2's record
  EXPECT_EQ(g_LoadFlow->flow_b[1], 1u);
  confirm = true;
  run_until_request();
  EXPECT_EQ(requests, (std::vector<SeenRequest>{{9, std::nullopt}}));
}

TEST_F(LoadGame, ModeOneSkipsTheSlotDialogAndKeepsTheProgress) {
  saves["MYSAVE"] = {kOurs, 0};
  campaign_fill(0x11);
  const ObjectP o = open({19, 0, 0, 1, 14, 0, 0, 10});
  update(4);
  EXPECT_EQ(step(), GAME_FN_TYPE(LoadGame_StepConfirm)::addr);
  draw(o);
  EXPECT_EQ(help.back().second, 5556);
  confirm = true;
  update(2);
  EXPECT_TRUE(dialog_cursors.empty());
  EXPECT_EQ(applied->count(), 1u);
  EXPECT_EQ(m.peek<u8>(g_Config.addr + 472), 0x11);
  confirm = true;
  run_until_request();
  EXPECT_EQ(requests, (std::vector<SeenRequest>{{14, std::nullopt}}));
}

TEST_F(LoadGame, CancelsAndErrorsLeaveWithByteZeroEight) {
  // The slot dialog closed without a choice.
  saves["MYSAVE"] = {kOurs, 0};
  slot = -1;
  open({18, 0, 0, 0, 9, 0, 0, 10});
  run_until_request();
  EXPECT_EQ(requests, (std::vector<SeenRequest>{{10, std::array<u8, 8>{8, 0, 0, 0, 0, 0, 0, 0}}}));
  EXPECT_EQ(applied->count(), 0u);
}

TEST_F(LoadGame, AFailedListShowsItsErrorAndReturnsToTheFailedStep) {
  list_result = static_cast<s32>(0x80110321);
  const ObjectP o = open();
  update(2);
  EXPECT_EQ(step(), GAME_FN_TYPE(SaveStep_ShowError)::addr);
  // While the error is shown, param holds the step to enter once it is confirmed.
  EXPECT_EQ(g_LoadFlow->param, GAME_FN_TYPE(LoadGame_StepFailed)::addr);
  confirm = true;
  update();
  EXPECT_EQ(step(), GAME_FN_TYPE(LoadGame_StepFailed)::addr);
  // A slot cursor outside 0..2 restores no progress record.
  saves["MYSAVE"] = {kOurs, 0};
  list_result = 0;
  slot = 5;
  campaign_fill(0x11);
  // Back on the failed step restarts from the list, which now succeeds, so the same screen object
  // goes on to load.
  back = true;
  update(8);
  ASSERT_EQ(applied->count(), 1u);
  EXPECT_EQ(m.peek<u8>(g_Config.addr + 472), 0x11);
  draw(o);
  EXPECT_EQ(help.back().second, 5539);
}

}  // namespace
