// The slot dialog: its states, cursor wraps and sounds, the questions by mode and slot, the
// slots' texts, and its opening frame through the software GE.
#include <algorithm>
#include <string>
#include <vector>

#include "game/engine/input/input.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/frame/list_slots.h"
#include "game/menu/window/window.h"
#include "tests/game/save/save_fixture.h"

namespace {

constexpr u32 kMachine = 0x09100000;
constexpr u32 kPad = 0x09110000;
constexpr u32 kVram = 0x04000000;

// Drives SaveDlg_Run on a bare step machine in guest memory. Tests plant its words directly and
// read them back: result at 4, message at 8, mode at 20, state at 24, cursor at 28.
class SaveDialog : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    for (u32 i = 0; i < 64; i += 4) m.poke<u32>(kMachine + i, 0);
    // A zeroed progress image has no bit set in used_slots, so slots are empty until a test calls
    // used().
    for (u32 i = 0; i < kSaveImageBytes; i += 4) m.poke<u32>(kSaveProgress + i, 0);
    *g_SaveDlgProgress = kSaveProgress;
    // The pad word is written again on every call, so a test can change pad between updates.
    m.fake(Input_GetPadRecord, [this](Game, InputStateP, s32, s32, PadRecordP) -> PadRecordP {
      m.poke<u32>(kPad + 4, pad);
      return PadRecordP(kPad);
    });
    m.fake(Input_GetMask, [](Game, InputStateP) -> u32 { return 0xFFFFFFFF; });
  }
  StepMachineP mc() const { return StepMachineP(kMachine); }
  s32 word(u32 offset) const { return m.peek<s32>(kMachine + offset); }
  s32 result() const { return word(4); }
  s32 message() const { return word(8); }
  s32 state() const { return word(24); }
  s32 cursor() const { return word(28); }
  // Leaves the result and message words as they were. A test that checks them after several cases
  // has to reset them itself.
  void open(s32 mode, s32 state, s32 cursor = 0) {
    m.poke<s32>(kMachine + 20, mode);
    m.poke<s32>(kMachine + 24, state);
    m.poke<s32>(kMachine + 28, cursor);
  }
  void update() { SaveDlg_Run(g(), mc(), 0); }
  void draw() { SaveDlg_Run(g(), mc(), 1); }
  // Bit n stands for slot n, so 0b010 marks only the middle slot as used.
  void used(u8 mask) { SaveImageP(kSaveProgress)->used_slots = mask; }

  u32 pad = 0;
};

TEST_F(SaveDialog, OpensWithItsSoundAndClosesWithResult2) {
  open(kDlgModeSave, kDlgStart);
  *g_SaveDlgOpen = 0.7f;
  // The start state only resets the leftover 0.7 to 0 and moves on. Growth begins with the next
  // update, which is why the 8 frames are counted from here.
  update();
  EXPECT_EQ(*g_SaveDlgOpen, 0.0f);
  EXPECT_EQ(state(), kDlgOpening);
  s32 frames = 0;
  while (state() == kDlgOpening && frames < 100) update(), ++frames;
  EXPECT_EQ(frames, 8);
  EXPECT_EQ(*g_SaveDlgOpen, kSaveDlgOpenMax);
  EXPECT_EQ(menu_sounds, std::vector<u32>{0x04000005});

  // Only the state word is changed, so the result is still 0 and the loop can wait for it to be
  // set. The limit of 100 keeps a stuck dialog from hanging the test.
  m.poke<s32>(kMachine + 24, kDlgClosing);
  frames = 0;
  while (result() == 0 && frames < 100) update(), ++frames;
  EXPECT_EQ(frames, 8);
  EXPECT_EQ(result(), kDlgResultClosed);
  EXPECT_EQ(menu_sounds, (std::vector<u32>{0x04000005, 0x04000006}));
}

TEST_F(SaveDialog, CursorWrapsWithItsSound) {
  struct Case {
    s32 from;
    u32 pad;
    s32 to;
  };
  // Up from slot 0 wraps to 2 and down from 2 wraps to 0. With both pressed the two moves cancel
  // and slot 1 stays chosen.
  const Case cases[] = {{0, PAD_UP, 2}, {2, PAD_DOWN, 0}, {1, PAD_UP, 0}, {1, PAD_DOWN, 2}, {1, PAD_UP | PAD_DOWN, 1}};
  for (const Case& c : cases) {
    sfx.clear();
    open(kDlgModeSave, kDlgChoosing, c.from);
    pad = c.pad;
    update();
    EXPECT_EQ(cursor(), c.to) << c.from << " " << c.pad;
    // One sound for each direction pressed, so up and down together give two although the cursor
    // ends where it began.
    EXPECT_EQ(sfx.size(), static_cast<size_t>(__builtin_popcount(c.pad)));
    EXPECT_TRUE(std::all_of(sfx.begin(), sfx.end(), [](u32 id) { return id == 0x04000001; }));
    EXPECT_EQ(message(), 5518);
  }
}

TEST_F(SaveDialog, ChoosingConfirmLeadsOnBackLeavesAndBackWinsBoth) {
  struct Case {
    bool confirm, back;
    s32 state;
  };
  for (const Case& c :
       {Case{true, false, kDlgConfirming}, Case{false, true, kDlgLeaving}, Case{true, true, kDlgLeaving}}) {
    open(kDlgModeLoad, kDlgChoosing);
    confirm = c.confirm, back = c.back;
    update();
    EXPECT_EQ(state(), c.state);
    EXPECT_EQ(message(), 5533);
  }
}

TEST_F(SaveDialog, ConfirmingBySlotAndMode) {
  used(0b010);
  struct Case {
    s32 mode, cursor;
    bool confirm, back;
    s32 result, state, message;
  };
  // An empty slot needs no input in save mode: the result is 1 at once. In load mode it sends the
  // dialog back to choosing even with confirm pressed.
  const Case cases[] = {
      {kDlgModeSave, 0, false, false, 1, kDlgConfirming, 0},     // empty: at once, no question
      {kDlgModeSave, 1, false, false, 0, kDlgConfirming, 5519},  // used: overwrite?
      {kDlgModeSave, 1, true, false, 1, kDlgConfirming, 5519},
      {kDlgModeSave, 1, false, true, 0, kDlgChoosing, 5519},
      {kDlgModeLoad, 0, true, false, 0, kDlgChoosing, 0},        // empty: back to choosing, silent
      {kDlgModeLoad, 1, false, false, 0, kDlgConfirming, 5535},  // 5534 + slot
      {kDlgModeLoad, 1, true, false, 1, kDlgConfirming, 5535},
      {3, 1, true, false, 0, kDlgConfirming, 0},  // other modes: nothing
  };
  for (const Case& c : cases) {
    // Clears the words at 4 to 16, among them the result and message, so that no case passes on
    // what the one before it left.
    for (u32 i = 4; i < 20; i += 4) m.poke<u32>(kMachine + i, 0);
    open(c.mode, kDlgConfirming, c.cursor);
    confirm = c.confirm, back = c.back;
    update();
    EXPECT_EQ(result(), c.result) << c.mode << " " << c.cursor;
    EXPECT_EQ(state(), c.state) << c.mode << " " << c.cursor;
    EXPECT_EQ(message(), c.message) << c.mode << " " << c.cursor;
  }
  for (const s32 slot : {0, 2}) {
    // Slots 0 and 2 must be marked used here. As empty slots they would return to choosing without
    // a question.
    used(0b111);
    open(kDlgModeLoad, kDlgConfirming, slot);
    // The last case above left confirm pressed, and the question is to be read without an answer
    // to it.
    confirm = back = false;
    update();
    EXPECT_EQ(message(), 5534 + slot);
  }
}

TEST_F(SaveDialog, LeavePromptByMode) {
  struct Case {
    s32 mode;
    bool confirm, back;
    s32 state, message;
  };
  const Case cases[] = {{kDlgModeSave, false, false, kDlgLeaving, 5522},
                        {kDlgModeLoad, true, false, kDlgClosing, 5537},
                        {kDlgModeLoad, false, true, kDlgChoosing, 5537},
                        {3, false, false, kDlgLeaving, 77}};
  for (const Case& c : cases) {
    // 77 is planted so that mode 3 can be seen to leave the message word alone, while save and
    // load overwrite it with their own prompts.
    m.poke<s32>(kMachine + 8, 77);
    open(c.mode, kDlgLeaving);
    confirm = c.confirm, back = c.back;
    update();
    EXPECT_EQ(state(), c.state);
    EXPECT_EQ(message(), c.message);
  }
}

TEST_F(SaveDialog, SlotTexts) {
  used(0b011);
  // The slot records start at 6344 in the progress image and are 96 bytes apart.
  const u32 rec0 = kSaveProgress + 6344, rec1 = rec0 + 96;
  // At 30 frames a second an hour is 108000 frames and a minute 1800, so this total of 111690
  // reads 1:02:03.
  m.poke<u32>(rec0, 108000 + 1800 * 2 + 30 * 3);  // 1:02:03
  // The byte at 6 picks the text of record 7: the value 4 gives label 36, while -100 in the second
  // slot gives no text.
  m.poke<s8>(rec0 + 6, 4);
  // The list at 8 ends at a negative value. Here it is empty, which shows as label 737; the full
  // list below is read up to its 20th value, giving 727 + 20.
  m.poke<s8>(rec0 + 8, -1);  // no stage yet
  m.poke<u32>(rec1, 0);
  m.poke<s8>(rec1 + 6, -100);                                                     // no label: not drawn
  for (u32 i = 0; i < 20; ++i) m.poke<s8>(rec1 + 8 + i, static_cast<s8>(i + 1));  // 20 values, no end
  open(kDlgModeSave, kDlgChoosing, 1);
  // Only the draw runs in this test, so the message an update would have set is put in by hand.
  m.poke<s32>(kMachine + 8, 5518);
  draw();

  auto at = [&](const std::string& t, s16 y) {
    return std::count_if(texts.begin(), texts.end(), [&](const DrawnSaveText& d) { return d.text == t && d.y == y; });
  };
  // Records 1..7 sit at (100 + record, 40 + record); rows 57 apart.
  EXPECT_EQ(at("L737", 43), 1);
  EXPECT_EQ(at("   1:02:03", 45), 1);
  EXPECT_EQ(at("L36", 47), 1);
  EXPECT_EQ(at("L747", 43 + 57), 1);  // 727 + the 20th value
  EXPECT_EQ(at("   0:00:00", 45 + 57), 1);
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const DrawnSaveText& d) { return d.y == 47 + 57; }), 0);
  // The empty slot: its name again with label 722 after it, and 611 in records 3, 5 and 7.
  const auto empty = std::find_if(texts.begin(), texts.end(), [](const DrawnSaveText& d) { return d.text == "L722"; });
  ASSERT_NE(empty, texts.end());
  // Record 1 is at x 101, the four-letter name before it measures 5 units a letter, and 8 more
  // separate the two.
  EXPECT_EQ(empty->x, 101 + 5 * 4 + 8);
  EXPECT_EQ(empty->colour, 0xc8120800u);
  EXPECT_EQ(at("L611", 43 + 114) + at("L611", 45 + 114) + at("L611", 47 + 114), 3);
  // The cursor's row name in the highlight colour, the others in the panel's.
  for (const DrawnSaveText& d : texts) {
    // Label 719 names the middle slot, where the cursor was opened, so it alone takes the
    // highlight colour.
    if (d.text.starts_with("L71") || d.text == "L720") {
      EXPECT_EQ(d.colour, d.text == "L719" ? 0xff7f7f7fu : 0xc8120800u) << d.text;
    }
  }
  EXPECT_EQ(sprites, std::vector<s32>{0});
  EXPECT_EQ(shown, std::vector<s32>{5518});
}

TEST_F(SaveDialog, ModeZeroDrawsNothingButRuns) {
  open(kDlgModeHidden, kDlgStart);
  // Taken before the update as well as the draw, so words added to the list by either would show.
  const u32 from = mark();
  update();
  draw();
  EXPECT_EQ(state(), kDlgOpening);
  EXPECT_TRUE(list_words(from).empty());
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(textures.empty());
}

TEST_F(SaveDialog, TheOpeningFrameGrowsFromTheCentre) {
  m.use_software_ge();
  for (u32 a = 0; a < 512 * 272 * 2; a += 4) m.poke<u32>(kVram + a, 0);
  const GeListP list = ge_current_list();
  GeList_DrawBuffer(g(), list, 1, 0, 512);
  // These two words set the GE's scissor to the whole screen, from (0, 0) to (479, 271), so that
  // clipping cannot hide or shrink the frame.
  GeList_PutWord(g(), list, 0xD4000000);
  GeList_PutWord(g(), list, 0xD5000000 | (271 << 10) | 479);

  open(kDlgModeSave, kDlgOpening);
  *g_SaveDlgOpen = 0.5f;
  // Draws without an update, since an update would move the ratio on from 0.5.
  draw();
  GeList_EmitFinish(g(), list, 0);
  m.run_ge_list(list->start);
  // (16, 42)-(463, 213) at half size about its centre: x 128..349, y 85..168.
  auto drawn = [&](s32 x, s32 y) { return (m.pixel16(kVram, x, y) & 0x7FFF) != 0; };
  // Opposite corners and the centre must be painted, and the pixels just beyond each side must not
  // be. The corner of the full-size frame at (16, 42) has to stay bare too.
  EXPECT_TRUE(drawn(128, 85));
  EXPECT_TRUE(drawn(349, 168));
  EXPECT_TRUE(drawn(239, 127));
  EXPECT_FALSE(drawn(127, 127));
  EXPECT_FALSE(drawn(350, 127));
  EXPECT_FALSE(drawn(239, 84));
  EXPECT_FALSE(drawn(239, 169));
  EXPECT_FALSE(drawn(16, 42));
  EXPECT_TRUE(texts.empty());
}

}  // namespace
