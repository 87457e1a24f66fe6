// The scene select and the sound test: the cursor, row 0's group cycle and the value rows with
// their wraps, the action of each row, the pages' text, the bank load, and the sound test's
// buttons with the bank and number wraps.
#include <string>
#include <tuple>
#include <vector>

#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/frame_driver.h"
#include "game/flow/movie/movie.h"
#include "game/flow/music/music.h"
#include "game/flow/sequence/debug_screens.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/menu/font/font_service.h"
#include "game/menu/text/text.h"
#include "game/sound/lib/library.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Address in the test machine's memory that the pad fake returns. The helpers write the pressed
// buttons at +4 and the repeating ones at +8.
constexpr u32 kSceneSelectPad = 0x09600000;

// The fixture replaces input, file loading, music, sound, texture and text functions with fakes
// that write one line each into a shared list. Because all of them append to the same list, a test
// can compare the order of calls across different functions, not just their arguments. The
// screens' own cursor, values and sequence state stay in the machine's memory, where the tests set
// and read them directly.
class SceneSelect : public GameTest {
 protected:
  void SetUp() override {
    m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kSceneSelectPad); });
    // All bits set, so no button is masked out before the screens see it.
    m.fake(Input_GetMask, [](Game, InputStateP) -> u32 { return 0xFFFFFFFF; });
    // The later lambdas copy this one, but each copy holds the same fixture pointer, so every
    // entry lands in the one list.
    const auto note = [this](std::string s) { calls.push_back(std::move(s)); };
    m.fake(CDI_RestoreLevel, [note](Game, CdiRegistryP, s32 level) {
      note("restore " + std::to_string(level));
      return 0;
    });
    m.fake(CDI_SaveLevel, [note](Game, CdiRegistryP, s32 level) { note("save " + std::to_string(level)); });
    m.fake(VLM_LoadingScreen_Loop_60Hz,
           [note](Game, Ptr<const char> name) { note("load " + std::string(name.host())); });
    m.fake(Bgm_PlayByName,
           [note](Game, s32 track, s32 p) { note("play " + std::to_string(track) + " " + std::to_string(p)); });
    m.fake(Bgm_Stop, [note](Game, s32 frames) { note("stop " + std::to_string(frames)); });
    // The added 0x100 keeps the returned value different from the id that was asked for, so a log
    // entry shows which of the two was handed on.
    m.fake(Res_GetById, [](Game, s32 id) -> u32 { return 0x100 + static_cast<u32>(id); });
    m.fake(Gfx_BindTexture, [note](Game, GfxStateP, s32 id, s32) { note("texture " + std::to_string(id)); });
    // Font and colour are checked here for every string drawn, so the tests compare only position
    // and text. The slot is read at the moment of the call, which shows a switch that is undone
    // before the page returns.
    m.fake(Text_DrawString, [note](Game, u32, u8 font, Ptr<const char> text, s8, s16 x, s16 y, u8, u8, u32 colour) {
      EXPECT_EQ(font, 1);
      EXPECT_EQ(colour, 0xC8120800u);
      note(std::to_string(x) + "," + std::to_string(y) + " " + text.host() + " slot " + std::to_string(*g_gfxCtxSlot));
    });
    m.fake(Snd_StopAll, [note](Game, SndManagerP, s32 all) {
      note("stop all " + std::to_string(all));
      return 0;
    });
    // The three vector arguments must be one and the same address. The floats at +0, +4 and +8
    // behind it must add up to 0.
    m.fake(Snd_PlaySeAtObject, [this, note](Game, SndManagerP, SndBank<s32> bank, SndEntry<s32> entry, SndVecP p,
                                            SndVecP v, SndVecP t, s32 slot) {
      EXPECT_TRUE(p == v && v == t);
      EXPECT_EQ(m.peek<f32>(p.addr()) + m.peek<f32>(p.addr() + 4) + m.peek<f32>(p.addr() + 8), 0.0f);
      note("at object " + std::to_string(s32(bank)) + " " + std::to_string(s32(entry)) + " " + std::to_string(slot));
      return 0;
    });
    // std::to_string prints a float with six decimals, which is why a volume of 1 appears as
    // "1.000000" in the expected list.
    m.fake(Snd_PlaySeParam, [note](Game, SndManagerP, SndBank<s32> bank, SndEntry<s32> entry, f32 volume,
                                   SndPan<s32> pan, SndPitch<s32> pitch, s32 slot) {
      note("param " + std::to_string(s32(bank)) + " " + std::to_string(s32(entry)) + " " + std::to_string(volume) +
           " " + std::to_string(s32(pan)) + " " + std::to_string(s32(pitch)) + " " + std::to_string(slot));
      return 0;
    });
    m.fake(Snd_QueryBank, [note](Game, SndManagerP, u16 bank) -> u16 {
      note("query " + std::to_string(bank));
      return 0;
    });
    m.fake(SndLib_SetQueueFrozen, [note](Game, u32 frozen) {
      note("frozen " + std::to_string(frozen));
      return 0;
    });
    m.fake(Snd_PopBanks, [note](Game, SndManagerP, u32 to, s32 depth) {
      note("pop " + std::to_string(to) + " " + std::to_string(depth));
      return 0;
    });
    m.fake(Snd_LoadBank, [note](Game, SndManagerP, Ptr<const char> name, u32 mode) -> u16 {
      note("bank " + std::string(name.host()) + " " + std::to_string(mode));
      return 0;
    });
  }
  // One update with these buttons pressed and repeating.
  void select(u32 pressed, u32 repeat) {
    // Both words are written on every call, so no button is carried over from the previous update.
    // The 0 passed to the screen asks for an update; the page test passes 1 to draw.
    m.poke<u32>(kSceneSelectPad + 4, pressed);
    m.poke<u32>(kSceneSelectPad + 8, repeat);
    Seq_DebugSceneSelect(m.game(), 0);
  }
  void sound(u32 pressed, u32 repeat) {
    m.poke<u32>(kSceneSelectPad + 4, pressed);
    m.poke<u32>(kSceneSelectPad + 8, repeat);
    Seq_SoundTestState(m.game(), 0);
  }
  // The index is that of the value, not of the row: row 8 edits value 6 and row 9 edits value 7,
  // since rows 6 and 7 have none.
  s32 value(s32 i) { return *g_DebugSelectValues[i]; }
  std::vector<std::string> calls;
};

// Each case sets one row and one start value, runs a single update and reads the value back.
// Together the row 0 cases show the cycle 0, 1, 2, 9 and back to 0, while the other rows run from
// 0 to a maximum of their own.
TEST_F(SceneSelect, RowZeroCyclesThroughTheGroupsAndTheOtherRowsWrap) {
  struct Case {
    s32 row, value_index, start;
    u32 pressed, repeat;
    s32 expected;
  };
  // On row 1 the maximum is 33. L takes 5 to -5, which becomes 33, and R takes 30 past 33, which
  // becomes 0. With L and RIGHT together the result is still 33: if L had wrapped to 33 before
  // RIGHT added its step, 34 would have wrapped on to 0.
  for (const Case c : {
           Case{0, 0, 2, 0, PAD_RIGHT, 9},
           Case{0, 0, 9, 0, PAD_RIGHT, 0},
           Case{0, 0, 0, 0, PAD_LEFT, 9},
           Case{0, 0, 9, 0, PAD_LEFT, 2},
           Case{0, 0, 2, 0, PAD_LEFT | PAD_RIGHT, 1},  // both held: a step back
           Case{0, 0, 1, PAD_L | PAD_R, 0, 1},         // L and R leave the group
           Case{1, 1, 33, 0, PAD_RIGHT, 0},
           Case{1, 1, 5, PAD_L, 0, 33},  // -5 becomes the maximum
           Case{1, 1, 30, PAD_R, 0, 0},
           Case{1, 1, 5, PAD_L, PAD_RIGHT, 33},
           Case{3, 3, 40, 0, PAD_RIGHT, 0},
           Case{5, 5, 0, 0, PAD_LEFT, 2},
           Case{8, 6, 0, 0, PAD_LEFT, 39},
           Case{9, 7, 8, 0, PAD_RIGHT, 0},
       }) {
    *g_DebugSelectRow = c.row;
    *g_DebugSelectValues[c.value_index] = c.start;
    select(c.pressed, c.repeat);
    EXPECT_EQ(value(c.value_index), c.expected) << "row " << c.row << " from " << c.start;
  }
  // Rows without a value edit nothing.
  *g_DebugSelectRow = 7;
  select(PAD_R, PAD_RIGHT);
  for (s32 i = 0; i < kSceneSelectValues; ++i) EXPECT_GE(value(i), 0);
}

TEST_F(SceneSelect, TheCursorStaysOnThePageAndSelectLeavesForTheFrontEnd) {
  *g_SeqState = 14;
  select(0, PAD_UP);
  EXPECT_EQ(*g_DebugSelectRow, 0);
  select(0, PAD_DOWN);
  EXPECT_EQ(*g_DebugSelectRow, 1);
  *g_DebugSelectRow = 11;
  // Row 11 is the last of the twelve, so DOWN holds the cursor there instead of wrapping to row 0.
  select(0, PAD_DOWN);
  EXPECT_EQ(*g_DebugSelectRow, 11);
  *g_DebugSelectRow = 40;  // a row outside the page edits and does nothing
  // Three buttons are given at once, so the edit and the action both have their chance to act on
  // row 40. The unchanged state and the empty list show that neither did.
  select(PAD_CIRCLE | PAD_R, PAD_RIGHT);
  EXPECT_EQ(*g_SeqState, 14);
  EXPECT_TRUE(calls.empty());
  *g_DebugSelectRow = 0;
  *g_DebugSelectValues[0] = 2;
  // SELECT takes precedence. RIGHT would have turned group 2 into 9, and CIRCLE on row 0 would
  // have copied the 2 into the scene record, yet the value stays 2 and the record stays 0. The
  // cursor is left on row 6, the front end's row.
  select(PAD_SELECT | PAD_CIRCLE, PAD_RIGHT);  // nothing else this update
  EXPECT_EQ(*g_DebugSelectRow, 6);
  EXPECT_EQ(*g_SeqState, 15);
  EXPECT_EQ(value(0), 2);
  EXPECT_EQ(*g_DebugSceneRecord[0], 0);
}

TEST_F(SceneSelect, CircleRunsTheActionOfTheRow) {
  // Groups 0 to 2 and row 5's range of 0 to 2 admit these values, so the edit that runs before the
  // action leaves them as they are.
  const std::vector<s32> selection = {1, 7, 2, 30, 3, 1};
  for (s32 i = 0; i < 6; ++i) *g_DebugSelectValues[i] = selection[i];
  struct Case {
    s32 row, state;
  };
  // Rows 0 and 5 stand for the value rows that start the chosen scene through state 2. The others
  // lead to a state of their own.
  for (const Case c : {Case{0, 2}, Case{5, 2}, Case{6, 15}, Case{7, 18}, Case{10, 8}, Case{11, 12}}) {
    *g_SeqState = 14;
    // The record is cleared for every case, so a copy left by an earlier row can't pass for this
    // one's.
    for (s32 i = 0; i < 6; ++i) *g_DebugSceneRecord[i] = 0;
    *g_DebugSelectRow = c.row;
    select(PAD_CIRCLE, 0);
    EXPECT_EQ(*g_SeqState, c.state) << c.row;
    if (c.state == 2) {
      for (s32 i = 0; i < 6; ++i) EXPECT_EQ(*g_DebugSceneRecord[i], selection[i]);
    }
  }

  *g_SeqState = 14;
  *g_DebugSelectRow = 8;
  select(PAD_CIRCLE, 0);  // stream 0: nothing
  *g_DebugSelectValues[6] = 5;
  // With stream 5 chosen, CIRCLE logs "play 5 -1", and CROSS on the same row then logs "stop 300".
  select(PAD_CIRCLE, 0);
  select(PAD_CROSS, 0);
  *g_DebugSelectRow = 7;
  select(PAD_CROSS, 0);  // CROSS stops the music on the stream's row only
  *g_SeqState = 14;
  *g_DebugSelectRow = 9;
  *g_DebugSelectValues[7] = 3;
  // Starting a movie loads its file between a restore to level 1 and a save of level 2, stores the
  // index, and leaves Seq_StartMovie as the call to make after the flip. The sequence state isn't
  // touched, so it is still 14 at the end.
  select(PAD_CIRCLE, 0);
  EXPECT_EQ(*g_SeqMovieIndex, 3);
  EXPECT_EQ(g_Gfx->postFlipCall, GAME_FN_TYPE(Seq_StartMovie)::addr);
  *g_DebugSelectValues[7] = 20;  // past the last movie: the edit wraps it to 0 before the action
  select(PAD_CIRCLE, 0);
  // The list is compared whole, so it also proves that CIRCLE with stream 0 and CROSS on row 7
  // logged nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"play 5 -1", "stop 300", "restore 1", "load demo2.pak", "save 2",
                                             "restore 1", "load op.pak", "save 2"}));
  EXPECT_EQ(*g_SeqState, 14);
}

TEST_F(SceneSelect, ThePagesAreTextOnThePersistentSlot) {
  *g_gfxCtxSlot = 1;
  *g_DebugSelectRow = 3;
  *g_DebugSelectValues[3] = 12;
  *g_DebugSelectValues[7] = 4;
  // The slot is 1 on entry, every string must be drawn with slot 2, and the page must put 1 back
  // before it returns.
  Seq_DebugSceneSelect(m.game(), 1);
  // One texture bind, twelve rows and the cursor. Row n is therefore entry n + 1, and the cursor
  // is entry 13.
  ASSERT_EQ(calls.size(), 1u + 12 + 1);
  EXPECT_EQ(calls[0], "texture 326");
  // Rows are 18 apart from y 25: row 3 is at 25 + 3 * 18 = 79 and row 9 at 187. The cursor shares
  // the y of its row, 12 to the left.
  EXPECT_EQ(calls[1], "200,25 GROUP     0 slot 2");
  EXPECT_EQ(calls[4], "200,79 AIRCRAFT  12 slot 2");
  EXPECT_EQ(calls[7], "200,133 FRONT END slot 2");
  EXPECT_EQ(calls[10], "200,187 MOVIE     4 slot 2");
  EXPECT_EQ(calls[13], "188,79 > slot 2");
  EXPECT_EQ(*g_gfxCtxSlot, 1);

  calls.clear();
  *g_SoundTestBank = 4;
  *g_SoundTestNumber = 17;
  Seq_SoundTestState(m.game(), 1);
  // One entry comes before the bank line, the number line and five lines of help. Of the help only
  // the positions of the first and last lines are compared, as the first seven characters hold
  // just x and y.
  ASSERT_EQ(calls.size(), 1u + 2 + 5);
  EXPECT_EQ(calls[1], "200,80 BANK   se_wpn slot 2");
  EXPECT_EQ(calls[2], "200,110 NUMBER 17 slot 2");
  EXPECT_EQ(calls[3].substr(0, 7), "200,150");
  EXPECT_EQ(calls[7].substr(0, 7), "200,230");
}

TEST_F(SceneSelect, TheBankLoadLoadsTheSevenLaterBanksFromTheirFiles) {
  *g_DebugSelectRow = 9;
  *g_SoundTestBank = 5;
  *g_SoundTestNumber = 5;
  Seq_LoadCommonBanksState(m.game(), 0);
  // The old banks are popped and the level restored before anything is loaded. The first three
  // banks need no file load here; each of the other seven has its file loaded just before the bank
  // itself. Level 2 is saved last, once everything is in place.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "pop 1 0",       "restore 1",       "bank se_sys 0",     "bank se_menu 0",  "bank se_voice 0",
                       "load se_plane", "bank se_plane 1", "load se_wpn",       "bank se_wpn 1",   "load se_exp",
                       "bank se_exp 1", "load se_env",     "bank se_env 1",     "load se_radio",   "bank se_radio 0",
                       "load se_event", "bank se_event 0", "load se_extra.pak", "bank se_extra 0", "save 2"}));
  EXPECT_EQ(*g_SeqState, 13);
  // All three started away from 0, so the reset on the way to the sound test is visible.
  EXPECT_EQ(std::make_tuple(*g_DebugSelectRow, *g_SoundTestBank, *g_SoundTestNumber), std::make_tuple(0, 0, 0));
}

TEST_F(SceneSelect, TheSoundTestPlaysStopsAndWrapsBankAndNumber) {
  *g_SeqState = 13;
  *g_SoundTestBank = 3;  // played at a position
  *g_SoundTestNumber = 7;
  sound(PAD_CIRCLE, 0);
  *g_SoundTestBank = 0;  // played plainly
  sound(PAD_CIRCLE, 0);
  sound(PAD_CROSS | PAD_SQUARE, 0);
  sound(PAD_START, 0);
  sound(PAD_SELECT, 0);
  // CIRCLE silences everything before it plays, so each sound is heard alone. CROSS and SQUARE
  // held together both act in the one update, giving a stop and a query. START freezes the queue
  // and SELECT releases it.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"stop all 1", "at object 3 7 -1", "stop all 1", "param 0 7 1.000000 10 10 -1",
                                      "stop all 1", "query 0", "frozen 1", "frozen 0"}));
  calls.clear();
  // R would have moved bank 0 to 1, so the bank still being 0 shows that leaving skips the edit.
  sound(PAD_TRIANGLE, PAD_R);  // back to the scene select, nothing else
  EXPECT_EQ(calls, std::vector<std::string>{"stop all 1"});
  EXPECT_EQ(*g_SeqState, 14);
  EXPECT_EQ(*g_SoundTestBank, 0);

  struct Case {
    s32 bank, number;
    u32 repeat;
    s32 bank_after, number_after;
  };
  // Banks run from 0 to 9 and wrap at both ends. In bank 6 the highest number is 24: RIGHT from 20
  // goes past it and gives 0, and LEFT from 3 falls below 0 and gives 24, so both move by more
  // than one.
  for (const Case c : {Case{9, 0, PAD_R, 0, 0}, Case{0, 0, PAD_L, 9, 0}, Case{6, 20, PAD_RIGHT, 6, 0},
                       Case{6, 3, PAD_LEFT, 6, 24}, Case{6, 24, PAD_UP, 6, 0}, Case{6, 0, PAD_DOWN, 6, 24}}) {
    *g_SoundTestBank = c.bank;
    *g_SoundTestNumber = c.number;
    sound(0, c.repeat);
    EXPECT_EQ(std::make_tuple(*g_SoundTestBank, *g_SoundTestNumber), std::make_tuple(c.bank_after, c.number_after))
        << c.bank << " " << c.number;
  }
  // A bank without sounds keeps number 0.
  *k_SoundTestCounts[2] = 0;
  // DOWN is the delicate case: wrapping to the count less one would give -1 for an empty bank.
  for (const u32 repeat : {PAD_UP, PAD_DOWN, PAD_RIGHT}) {
    *g_SoundTestBank = 2;
    *g_SoundTestNumber = 0;
    sound(0, repeat);
    EXPECT_EQ(*g_SoundTestNumber, 0);
  }
}

TEST_F(SceneSelect, EveryAddressIsRegistered) {
  expect_functions_at(
      {FUNCTION_AT(Seq_DebugSceneSelect), FUNCTION_AT(Seq_LoadCommonBanksState), FUNCTION_AT(Seq_SoundTestState)});
  // The last figure is the size in bytes: eight 4-byte values make 32, ten bank counts make 40,
  // and five help lines of 32 characters make 160.
  expect_data_at({
      {provisional::g_DebugSelectRow, "g_DebugSelectRow", 4},
      {provisional::g_DebugSelectValues, "g_DebugSelectValues", 32},
      {provisional::g_SceneSelectEditTable, "g_SceneSelectEditTable", 40},
      {provisional::g_SceneSelectActionTable, "g_SceneSelectActionTable", 48},
      {provisional::k_SceneSelectLines, "k_SceneSelectLines", 12 * 32},
      {provisional::k_SceneSelectCursor, "k_SceneSelectCursor", 4},
      {provisional::k_SceneSelectMovieFormat, "k_SceneSelectMovieFormat", 16},
      {provisional::g_SoundTestBank, "g_SoundTestBank", 4},
      {provisional::g_SoundTestNumber, "g_SoundTestNumber", 4},
      {provisional::k_SoundTestCounts, "k_SoundTestCounts", 40},
      {provisional::g_CommonBankNames, "g_CommonBankNames", 40},
      {provisional::g_CommonBankModes, "g_CommonBankModes", 10},
      {provisional::k_CommonBankNameBlock, "k_CommonBankNameBlock", 160},
      {provisional::k_CommonBankLastFile, "k_CommonBankLastFile", 32},
      {provisional::k_SoundTestLines, "k_SoundTestLines", 64},
      {provisional::k_SoundTestHelp, "k_SoundTestHelp", 160},
  });
}

}  // namespace
