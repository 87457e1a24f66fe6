// The action dispatcher and the actions that do not act on units: radio messages, counters and
// timers, branches, re-arming, music, the label mode, and the dispatcher's bounds.
#include <tuple>

#include "game/flow/music/music.h"
#include "tests/game/mission/script_fixture.h"

namespace {

// Shared steps for the action tests. A test first adds its parameter records, then calls bind,
// then runs actions by opcode and record index. A record added after bind is not in the bound
// container until the next bind.
class ScriptActions : public ScriptTest {
 protected:
  template <typename T>
  u8 param(s32 opcode, const T& record) {
    // add_param gives the record's index within its opcode's section. It is narrowed to a byte
    // because exec takes the index as u8, so an opcode can have at most 256 records reachable this
    // way.
    return static_cast<u8>(script.add_param(opcode, record));
  }
  // Reduces the recorded Radio_Queue calls to their first argument, the message id, in call order.
  std::vector<s32> queued() {
    std::vector<s32> ids;
    for (const auto& c : radio->calls) ids.push_back(std::get<0>(c));
    return ids;
  }
  ScriptRadioListParam list(std::initializer_list<u8> ids, u8 clear = 0) {
    ScriptRadioListParam p{};
    p.speaker = 2;
    p.priority = 3;
    p.clear = clear;
    // 255 marks an unused place, so the whole list is filled with it before the given ids are
    // written from the front. list({4, 9}) thus holds 4, 9 and then 255 to the end. The ids are
    // not checked against the array's length, so the caller must pass no more than fit.
    for (u8& id : p.ids) id = 255;
    s32 i = 0;
    for (u8 id : ids) p.ids[i++] = id;
    return p;
  }
};

TEST_F(ScriptActions, OpcodesAbove32ReadNothing) {
  bind();
  // Every parameter section poisoned: an ignored opcode must not look at any.
  for (s32 k = 0; k < kScriptOpcodes; ++k) g_MissionScript->opcode_params[k] = 0xDEAD0000;
  // 33 is the first number past the last opcode, 32, and 255 is the largest a byte can hold.
  for (u32 op : {33u, 34u, 200u, 255u}) exec(static_cast<u8>(op), 7);
  EXPECT_TRUE(m.trace.empty());
  EXPECT_EQ(*g_MissionActionDepth, 0u);
}

TEST_F(ScriptActions, RadioMessagesQueueInOrderWithTheFixedArguments) {
  ScriptRadioParam one{7, 2, 3, 1};
  const u8 single = param(0, one);
  // An empty list with the clear flag set: the queue must still be cleared although no message
  // follows.
  const u8 empty_list = param(1, list({}, 1));
  const u8 two = param(1, list({4, 9}));
  // The range runs from 5 down to 3 and must queue nothing, while the next one, from 4 to 4, must
  // queue message 4 once. Both ends therefore belong to the range.
  ScriptRadioRangeParam backwards{2, 3, 5, 3, 0, {}};
  ScriptRadioRangeParam same{2, 3, 4, 4, 0, {}};
  const u8 none = param(2, backwards);
  const u8 once = param(2, same);
  ScriptRadioPickParam pick{};
  pick.speaker = 2;
  pick.priority = 3;
  for (u8& id : pick.ids) id = 255;
  pick.ids[0] = 10, pick.ids[1] = 11, pick.ids[2] = 12;
  pick.pick_count = 3;
  const u8 three = param(3, pick);
  pick.pick_count = 5;  // more than the list holds: stops when none is left
  const u8 five = param(3, pick);
  bind();
  // Together with the empty rand_values, which makes Rand_Next answer 0, a fixed frame counter
  // keeps the random picks repeatable.
  work()->frame_counter = 7;

  struct Case {
    u8 opcode, index;
    std::vector<s32> ids;
    size_t clears;
  };
  // Each row gives the action, the ids expected in order and the number of queue clears. The two
  // pick rows expect the same 11, 10, 12: asking for five from a list of three gives each id once
  // and no repeats.
  const Case cases[] = {{0, single, {7}, 1}, {1, empty_list, {}, 1},      {1, two, {4, 9}, 0},       {2, none, {}, 0},
                        {2, once, {4}, 0},   {3, three, {11, 10, 12}, 0}, {3, five, {11, 10, 12}, 0}};
  for (const Case& c : cases) {
    // Both recorders are emptied for each case, so the ids and the clear count belong to that case
    // alone.
    radio->calls.clear();
    clears->calls.clear();
    exec(c.opcode, c.index);
    EXPECT_EQ(queued(), c.ids) << int(c.opcode) << "/" << int(c.index);
    EXPECT_EQ(clears->count(), c.clears) << int(c.opcode) << "/" << int(c.index);
  }
  exec(0, single);
  // The id 7, speaker 2 and priority 3 come from the record. The values from 150 onward appear
  // nowhere in it and are the arguments the action supplies itself.
  EXPECT_EQ(radio->calls.back(), std::make_tuple(7, s8{2}, u8{3}, u8{1}, 150, s16{240}, s16{21}, u8{95}, u8{1}));
  // The clear comes before the message.
  m.trace.clear();
  exec(0, single);
  EXPECT_EQ(m.trace, (std::vector<std::string>{"Radio_ClearQueue", "Radio_Queue"}));
}

TEST_F(ScriptActions, CountersAndTimerBits) {
  const u8 add = param(11, ScriptAmountParam{0, 0, 1});
  const u8 set = param(12, ScriptAmountParam{3, 0, -5});
  // 37 is past the 32 bits of the timer word, and the test expects bit 5, which is 37 modulo 32.
  // The next record clears that same bit by its plain number.
  const u8 bit37 = param(13, ScriptByteParam{37, {}});
  const u8 clear5 = param(14, ScriptByteParam{5, {}});
  const u8 reset3 = param(15, ScriptByteParam{3, {}});
  const u8 tally = param(11, ScriptAmountParam{24, 0, 1});       // counter 24: the target tally
  const u8 set_meter = param(12, ScriptAmountParam{23, 0, 40});  // counter 23: the meter
  bind();
  // The largest value of a signed 16-bit counter: adding 1 must wrap to -32768, not stop at the
  // top.
  work()->counters[0] = 32767;
  exec(11, add);
  EXPECT_EQ(work()->counters[0], -32768);
  exec(12, set);
  EXPECT_EQ(work()->counters[3], -5);
  exec(13, bit37);
  EXPECT_EQ(work()->timer_bits, 1u << 5);
  exec(14, clear5);
  EXPECT_EQ(work()->timer_bits, 0u);
  // Counter 3 still holds -5 from the set action. With its timer bit set as well, the reset has to
  // clear both the value and the bit.
  work()->timer_bits = 1u << 3;
  exec(15, reset3);
  EXPECT_EQ(work()->counters[3], 0);
  EXPECT_EQ(work()->timer_bits, 0u);
  // Writes stop at the meter, counter 23; the tally after it is not a counter.
  exec(12, set_meter);
  EXPECT_EQ(work()->meter_value, 40);
  work()->target_tally = 2;
  exec(11, tally);
  EXPECT_EQ(work()->target_tally, 2);
}

TEST_F(ScriptActions, BranchesChooseByComparison) {
  // mark adds records to the script, so these calls have to come before bind. Each outcome sets
  // its own timer bit: 1 for greater, 2 for equal, 3 for less.
  const MissionAction gt = mark(1), eq = mark(2), lt = mark(3);
  const auto value_param = [&](s16 ref) { return param(16, ScriptCompareValueParam{ref, gt, eq, lt}); };
  const u8 ref5 = value_param(5), ref_minus1 = value_param(-1), ref9 = value_param(9);
  ScriptCompareParam counter{};
  counter.target = 2;
  counter.reference = 4;
  counter.greater = gt, counter.equal = eq, counter.less = lt;
  const u8 counter2 = param(17, counter);
  counter.target = 200;  // past the work block: reads 0
  counter.reference = 0;
  const u8 far = param(17, counter);
  ScriptRandomParam random{};
  random.actions[0] = gt, random.actions[1] = eq, random.actions[2] = lt, random.actions[3] = mark(4);
  const u8 four = param(19, random);
  random.actions[1] = {kActionEmpty, 0};
  const u8 only_first = param(19, random);
  bind();
  // The value that opcode 16 compares with its reference. Against 5 it is equal, against -1
  // greater and against 9 less, which gives bits 2, 1 and 3 in the cases below.
  g_Config->kill_value_total = 5;

  struct Case {
    u8 opcode, index;
    std::deque<s32> rand;
    u32 bits;
  };
  work()->counters[2] = 4;
  // Counter 2 holds 4 and its reference is 4, so it takes the equal branch; the far counter reads
  // 0 against 0 and does the same. With four actions, a random 6 picks the third (6 modulo 4 is
  // 2), which sets bit 3, and 7 picks the fourth, which sets bit 4.
  const Case cases[] = {{16, ref5, {}, 1u << 2},     {16, ref_minus1, {}, 1u << 1}, {16, ref9, {}, 1u << 3},
                        {17, counter2, {}, 1u << 2}, {17, far, {}, 1u << 2},        {19, four, {6}, 1u << 3},
                        {19, four, {7}, 1u << 4},    {19, only_first, {3}, 1u << 1}};
  for (const Case& c : cases) {
    // Cleared for each case so that the exact comparison also catches a second branch having run.
    work()->timer_bits = 0;
    rand_values = c.rand;
    exec(c.opcode, c.index);
    EXPECT_EQ(work()->timer_bits, c.bits) << int(c.opcode) << "/" << int(c.index);
  }
}

TEST_F(ScriptActions, ASelfBranchingActionEndsWithTheDepthBack) {
  // Every branch of record 0 runs record 0 again.
  param(16, ScriptCompareValueParam{0, {16, 0}, {16, 0}, {16, 0}});
  bind();
  // Whatever the comparison gives, the next action is this one again, so the call returns only if
  // the dispatcher limits the nesting. The depth must also unwind to 0, or later actions would
  // start part of the way to the limit.
  exec(16, 0);
  EXPECT_EQ(*g_MissionActionDepth, 0u);
}

TEST_F(ScriptActions, AnActionOutsideTheScriptDoesNothing) {
  param(13, ScriptByteParam{1, {}});
  bind();
  // Runs the valid record first: bit 1 gives the value 2. This shows that the later zero comes
  // from the rejected index and section and not from a record that never worked.
  exec(13, 0);
  EXPECT_EQ(work()->timer_bits, 2u);
  work()->timer_bits = 0;
  exec(13, 200);                                    // far past the container's end
  g_MissionScript->opcode_params[13] = 0x00001000;  // a section outside the container
  exec(13, 0);
  EXPECT_EQ(work()->timer_bits, 0u);
}

TEST_F(ScriptActions, RearmRequests) {
  auto& rearms = m.fake(Mission_RearmTriggerIn);
  ScriptRearmParam list{};
  list.requests[0] = {2, 0, 1};
  list.requests[1] = {5, 3, 0};
  list.requests[2] = {kRearmListEnd, 0, 0};
  // Stands behind the end marker, so it must not be requested: two calls are expected from the
  // four entries.
  list.requests[3] = {1, 1, 1};
  const u8 two = param(29, list);
  const u8 both = param(30, ScriptRearmIfParam{3, 2, {}, 1, 4, 2, 0});
  const u8 neither = param(30, ScriptRearmIfParam{4, 1, {}, 1, 4, 2, 0});
  bind();
  exec(29, two);
  EXPECT_EQ(rearms.calls, (std::vector<std::tuple<s32, s32, s32>>{{2, 0, 1}, {5, 3, 0}}));
  rearms.calls.clear();
  work()->variant = 3;
  g_Config->difficulty = 2;
  exec(30, both);
  exec(30, neither);
  // The expected list covers both runs together, two equal requests in all. The work block's
  // variant 3 and the config's difficulty 2 match the first two values of one record and neither
  // of the other's.
  EXPECT_EQ(rearms.calls, (std::vector<std::tuple<s32, s32, s32>>{{4, 1, 2}, {4, 1, 2}}));
}

TEST_F(ScriptActions, MusicOnlyInTheSinglePlayerModes) {
  const u8 play = param(31, ScriptMusicParam{0, 0, 12});
  const u8 stop = param(31, ScriptMusicParam{1, 0, 0});
  const u8 fade = param(31, ScriptMusicParam{2, 0, 0});
  const u8 other = param(31, ScriptMusicParam{3, 0, 0});
  bind();
  auto& plays = m.fake(Bgm_PlayByName);
  auto& stops = m.fake(Bgm_Stop);
  for (u8 i : {play, stop, fade, other}) exec(31, i);
  EXPECT_EQ(plays.calls, (std::vector<std::tuple<s32, s32>>{{12, -1}}));
  // The second music mode stops with argument 0 and the third with 60. The fourth record's mode,
  // 3, must add no call to either recorder.
  EXPECT_EQ(stops.calls, (std::vector<std::tuple<s32>>{{0}, {60}}));
  g_Config->play_mode = 2;
  for (u8 i : {play, stop, fade}) exec(31, i);
  // The recorders were not emptied, so unchanged totals show that play mode 2 let none of the
  // three actions through.
  EXPECT_EQ(plays.count(), 1u);
  EXPECT_EQ(stops.count(), 2u);
}

TEST_F(ScriptActions, LabelModes) {
  const u8 clear = param(32, ScriptFlagModeParam{-1, {}});
  const u8 a = param(32, ScriptFlagModeParam{0, {}});
  const u8 b = param(32, ScriptFlagModeParam{1, {}});
  const u8 other = param(32, ScriptFlagModeParam{2, {}});
  bind();
  exec(32, b);
  exec(32, a);
  // The mask covers bits 16 and 17. Mode 1 followed by mode 0 leaves both set, so the second does
  // not undo the first; mode 2 changes neither, and only -1 clears them.
  EXPECT_EQ(work()->flags & 0x30000, 0x30000u);
  exec(32, other);
  EXPECT_EQ(work()->flags & 0x30000, 0x30000u);
  exec(32, clear);
  EXPECT_EQ(work()->flags & 0x30000, 0u);
}

}  // namespace
