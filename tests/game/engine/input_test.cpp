// Controller input from scripted pad samples: edges, auto-repeat, the stick, and the menus'
// confirm and back tests with their sounds.
#include <cstring>
#include <deque>
#include <functional>

#include "game/engine/input/input.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "tests/support/game_machine.h"

namespace {

// Plays scripted pad samples through a faked controller read and checks the pad record that
// VLM_Input_SampleAndProcess makes of them. frame() queues one sample, processes it and returns a
// copy of the record, so a run of calls is a run of frames, and the edge and repeat results depend
// on the frames before. The menu tests then ask the confirm and back functions about the latest
// frame and watch a faked Sfx_Trigger for the sound.
struct Sample {
  u32 buttons = 0;
  // 128 is the stick at rest, so a default Sample is a fully released pad; the tests write it as
  // frame({}).
  u8 x = 128;
  u8 y = 128;
};

class Input : public GameTest {
 protected:
  void SetUp() override {
    m.plant(k_InputStickDivisor, 79.0f);  // the live range 0..79 ...
    m.plant(k_InputStickFactor, 127.0f);  // ... to 0..127
    reads = &m.fake(os::sceCtrlReadBufferPositive, [this](Game, u32 buf, s32 count) -> s32 {
      // With nothing queued the read returns 0 and leaves the buffer alone, which is the no-sample
      // case.
      if (script.empty()) return 0;
      const Sample s = script.front();
      script.pop_front();
      // Every record of one read: the first is the current state; the rest differ, and must
      // not be used.
      for (s32 i = 0; i < count; ++i) {
        const u32 rec = buf + 16 * static_cast<u32>(i);
        m.poke<u32>(rec, 1000u + static_cast<u32>(i));
        m.poke<u32>(rec + 4, i ? 0xFFFFFFFF : s.buttons);
        m.poke<u8>(rec + 8, i ? 0 : s.x);
        m.poke<u8>(rec + 9, i ? 0 : s.y);
      }
      return count;
    });
    sounds = &m.fake(Sfx_Trigger);
    m.fake(os::sceCtrlSetSamplingMode);
    m.fake(os::sceCtrlSetIdleCancelThreshold);
    // Comes last because Init calls the two sampling functions faked just above.
    VLM_Input_Init(g(), in, 0);
  }
  Game g() { return m.game(); }
  // One frame with this sample; the record after it.
  PadRecord frame(Sample s) {
    script.push_back(s);
    EXPECT_EQ(VLM_Input_SampleAndProcess(g(), in), 1);
    return *pad();
  }
  // A null last argument asks only for the record's address; a non-null one also receives a copy.
  PadRecordP pad() { return Input_GetPadRecord(g(), in, 0, 0, PadRecordP{}); }

  InputStateP in = g_Input.ptr();
  std::deque<Sample> script;
  FakeCalls<u32, s32>* reads = nullptr;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, u32, u32>* sounds = nullptr;
};

TEST_F(Input, InitSetsTheSamplingAndEnablesTheMenus) {
  // Faked again after SetUp's own Init, so the counts of 1 below belong to the second Init alone.
  auto& mode = m.fake(os::sceCtrlSetSamplingMode);
  auto& idle = m.fake(os::sceCtrlSetIdleCancelThreshold);
  in->enableMask = 0;
  in->enableByte = 0;
  EXPECT_EQ(VLM_Input_Init(g(), in, 0x08a00000), 1);
  ASSERT_EQ(mode.count(), 1u);
  EXPECT_EQ(std::get<0>(mode[0]), 1);
  ASSERT_EQ(idle.count(), 1u);
  EXPECT_EQ(idle[0], std::make_tuple(64, 64));
  EXPECT_EQ(Input_GetMask(g(), in), 0xFFFFFFFFu);
  EXPECT_EQ(in->enableByte, 0xFF);
  Input_DisableAll(g(), in);
  EXPECT_EQ(Input_GetMask(g(), in), 0u);
  EXPECT_EQ(in->enableByte, 0);
}

TEST_F(Input, CrossHeldPressesOnceAndRepeatsAfter24ThenEvery9Frames) {
  frame({});  // released: the counters start at 24
  std::vector<s32> pressed, repeated;
  for (s32 f = 1; f <= 60; ++f) {
    const PadRecord r = frame({PAD_CROSS});
    EXPECT_EQ(r.held, PAD_CROSS);
    if (r.pressed & PAD_CROSS) pressed.push_back(f);
    if (r.repeat & PAD_CROSS) repeated.push_back(f);
    EXPECT_EQ(r.pressed & ~PAD_CROSS, 0u);
    EXPECT_EQ(r.repeat & ~PAD_CROSS, 0u);
  }
  EXPECT_EQ(pressed, (std::vector<s32>{1}));
  // A press repeats at once. The counter of 24 then falls below 0 on the 25th held frame, and
  // further repeats follow 9 frames apart: 34, 43, 52. The next would be 61, past the end of the
  // loop.
  EXPECT_EQ(repeated, (std::vector<s32>{1, 25, 34, 43, 52}));
  // One read per frame, 1 released and 60 held, and each asks for 8 records.
  EXPECT_EQ(reads->count(), 61u);
  EXPECT_EQ(std::get<1>((*reads)[0]), 8);

  // A one-frame release: both start over.
  frame({});
  pressed.clear();
  repeated.clear();
  for (s32 f = 1; f <= 25; ++f) {
    const PadRecord r = frame({PAD_CROSS});
    if (r.pressed) pressed.push_back(f);
    if (r.repeat) repeated.push_back(f);
  }
  EXPECT_EQ(pressed, (std::vector<s32>{1}));
  EXPECT_EQ(repeated, (std::vector<s32>{1, 25}));
}

TEST_F(Input, AButtonHeldFromTheStartRepeatsOnceItsCounterRunsBelowZero) {
  // Counters of zero (never set by a released frame): the first held frame runs below 0.
  std::vector<s32> repeated;
  for (s32 f = 1; f <= 20; ++f)
    if (frame({PAD_SQUARE}).repeat) repeated.push_back(f);
  // The long first wait is loaded by a released frame. Without one, only the interval of 9
  // applies: 1, 10, 19.
  EXPECT_EQ(repeated, (std::vector<s32>{1, 10, 19}));
}

TEST_F(Input, StickDeadZoneScaleAndDirections) {
  struct Case {
    u8 x, y;
    s8 sx, sy;
    u32 bits;
  };
  // The distance from 128 loses 48 before scaling, and the result is cut towards zero: 216 is 88
  // away, 88 - 48 = 40, which scales to 64.3 and is stored as 64.
  const Case cases[] = {
      {128, 128, 0, 0, 0},
      {175, 81, 0, 0, 0},     // 128 ± 47: dead
      {176, 80, 0, 0, 0},     // ± 48: the live range starts at 0
      {216, 40, 64, -64, 0},  // 40 / 79 × 127 = 64.3
      {255, 128, 127, 0, PAD_RIGHT | PAD_STICK_RIGHT},
      {0, 0, -128, -128, PAD_LEFT | PAD_STICK_LEFT | PAD_UP | PAD_STICK_UP},  // -80 / 79 × 127 = -128.6
      {128, 246, 0, 112, 0},                                                  // 70 / 79 × 127 = 112.5: short of 113
      {128, 247, 0, 114, PAD_DOWN | PAD_STICK_DOWN},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int{k.x} << "," << int{k.y});
    const PadRecord r = frame({0, k.x, k.y});
    EXPECT_EQ(r.stick[0], 0);
    EXPECT_EQ(r.stick[1], 0);
    // The sample's stick goes to the second pair; the first pair stays 0.
    EXPECT_EQ(r.stick[2], k.sx);
    EXPECT_EQ(r.stick[3], k.sy);
    // A far enough push sets two bits, the plain direction and its stick form, so code testing
    // PAD_RIGHT answers to stick and d-pad alike.
    EXPECT_EQ(r.held, k.bits);
  }
}

TEST_F(Input, HoldZeroesTheStickAndDpadKeepsItsOwnBits) {
  // Without hold this stick position would set the right and up bits; the buttons still get
  // through.
  PadRecord r = frame({PAD_HOLD | PAD_CROSS, 255, 0});
  EXPECT_EQ(r.held, PAD_HOLD | PAD_CROSS);
  EXPECT_EQ(r.stick[2], 0);
  EXPECT_EQ(r.stick[3], 0);

  r = frame({PAD_UP | PAD_LEFT | PAD_SELECT, 128, 255});
  // Up comes from the d-pad and down from the stick, so opposite directions can be held in the
  // same frame.
  EXPECT_EQ(r.held, PAD_UP | PAD_DPAD_UP | PAD_LEFT | PAD_DPAD_LEFT | PAD_SELECT | PAD_DOWN | PAD_STICK_DOWN);
  r = frame({PAD_RIGHT | PAD_DOWN});
  EXPECT_EQ(r.held, PAD_RIGHT | PAD_DPAD_RIGHT | PAD_DOWN | PAD_DPAD_DOWN);
  // Bits the sample gives beyond the named ones pass through.
  r = frame({0x00040000});
  EXPECT_EQ(r.held, 0x00040000u);
}

TEST_F(Input, AReadOfNoSampleKeepsLastFramesWords) {
  frame({});
  const PadRecord before = frame({PAD_CIRCLE, 255, 128});
  // Must be nonzero for the comparison to mean anything: working out the edges again from
  // unchanged buttons would clear it.
  ASSERT_NE(before.pressed, 0u);
  EXPECT_EQ(VLM_Input_SampleAndProcess(g(), in), 1);  // the script is empty: no sample
  const PadRecord after = *pad();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(PadRecord)), 0);
}

TEST_F(Input, PadRecordsByPlayerAndSlot) {
  PadRecordP p13 = Input_GetPadRecord(g(), in, 1, 3, PadRecordP{});
  // Players are 512 bytes apart, a player's records start 112 bytes in, and each takes 28 bytes,
  // so slot 3 adds 3 × 28 = 84.
  EXPECT_EQ(p13.addr(), in.addr() + 512 + 112 + 84);
  for (u32 i = 0; i < 28; ++i) m.poke<u8>(p13.addr() + i, static_cast<u8>(i + 1));
  const PadRecordP out(0x09000000);
  // A guard word right after the 28 bytes, to show that the copy stops there.
  m.poke<u32>(out.addr() + 28, 0xEEEEEEEE);
  EXPECT_EQ(Input_GetPadRecord(g(), in, 1, 3, out), p13);
  for (u32 i = 0; i < 28; ++i) EXPECT_EQ(m.peek<u8>(out.addr() + i), i + 1);
  EXPECT_EQ(m.peek<u32>(out.addr() + 28), 0xEEEEEEEEu);
}

TEST_F(Input, ConfirmAndBackWithTheirSoundsAndTheMask) {
  struct Case {
    const char* name;
    std::function<s32(Game, s32)> test;
    u32 button;
    bool masked;
    u32 sound;
  };
  const Case cases[] = {
      {"confirm cross", [](Game g, s32 s) { return Input_IsConfirmPressed(g, s); }, PAD_CROSS, true, SFX_MENU_CONFIRM},
      {"confirm circle", [](Game g, s32 s) { return Input_IsConfirmPressed(g, s); }, PAD_CIRCLE, true,
       SFX_MENU_CONFIRM},
      {"back", [](Game g, s32 s) { return Input_IsBackPressed(g, s); }, PAD_TRIANGLE, true, SFX_MENU_BACK},
      {"raw confirm cross", [](Game g, s32 s) { return Input_IsConfirmPressedRaw(g, s); }, PAD_CROSS, false,
       SFX_MENU_CONFIRM},
      {"raw confirm circle", [](Game g, s32 s) { return Input_IsConfirmPressedRaw(g, s); }, PAD_CIRCLE, false,
       SFX_MENU_CONFIRM},
      {"raw back", [](Game g, s32 s) { return Input_IsBackPressedRaw(g, s); }, PAD_TRIANGLE, false, SFX_MENU_BACK},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The case before ended with everything disabled.
    Input_EnableAll(g(), in);
    frame({});
    EXPECT_EQ(k.test(g(), 1), 0);  // nothing went down
    // The extra button makes sure the functions test a bit and don't compare the whole word.
    frame({k.button | PAD_SQUARE});
    sounds->calls.clear();
    // Argument 0 asks silently. Asking doesn't use up the press, so the same question with sound
    // still gets 1.
    EXPECT_EQ(k.test(g(), 0), 1);
    EXPECT_EQ(sounds->count(), 0u);
    EXPECT_EQ(k.test(g(), 1), 1);
    ASSERT_EQ(sounds->count(), 1u);
    EXPECT_EQ((*sounds)[0], std::make_tuple(g_SoundManager.ptr(), k.sound, Ptr<const Vec4>{}, 0u, 0u));

    // Held, not going down: no.
    frame({k.button});
    EXPECT_EQ(k.test(g(), 1), 0);

    // With the menus disabled only the raw forms answer.
    frame({});
    frame({k.button});
    // Disabled only after the frame was processed, so the mask has to be consulted when the
    // question is asked.
    Input_DisableAll(g(), in);
    sounds->calls.clear();
    EXPECT_EQ(k.test(g(), 1), k.masked ? 0 : 1);
    EXPECT_EQ(sounds->count(), k.masked ? 0u : 1u);
  }
  // The enable byte is written only: the tests go by the mask.
  Input_EnableAll(g(), in);
  in->enableByte = 0;
  frame({});
  frame({PAD_TRIANGLE});
  EXPECT_EQ(Input_IsBackPressed(g(), 0), 1);
}

TEST_F(Input, TheEmptyMethods) {
  // Copies the whole state, so a write to any byte of it would show.
  auto bytes = [&] {
    std::vector<u8> v;
    for (u32 i = 0; i < sizeof(InputState); ++i) v.push_back(m.peek<u8>(g_Input.addr + i));
    return v;
  };
  const std::vector<u8> before = bytes();
  Input_StateCtor(g(), in);
  Input_StateDtor(g(), in);
  Input_EmptyMethod(g(), 1, 2, 3, 4, 5, 6, 7);
  EXPECT_EQ(Input_ReturnTrue(g(), in), 1);
  EXPECT_EQ(Input_ReturnTrue2(g(), in, 5, 6), 1);
  EXPECT_EQ(bytes(), before);
}

}  // namespace
