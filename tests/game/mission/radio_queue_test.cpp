// The radio's message queue: admission over its rules, eviction, the pick order, clearing and
// stopping, the gated chatter, the producers and the pre-roll table.
#include <algorithm>
#include <functional>

#include "game/engine/math/random.h"
#include "game/mission/radio/radio_queue.h"
#include "game/sound/manager/requests.h"
#include "tests/game/mission/mission_fixture.h"

namespace {

namespace radio_mem {
inline constexpr u32 kState = mission_mem::kScratch + 0x4000;
inline constexpr u32 kEntries = kState + 0x100;
inline constexpr u32 kTables = kState + 0x300;
}  // namespace radio_mem

class RadioQueue : public MissionTest {
 protected:
  RadioQueue() { own_radio = true; }
  void SetUp() override {
    MissionTest::SetUp();
    const RadioStateP s(radio_mem::kState);
    guest_fill(s, 0, sizeof(RadioState));
    s->entries = Ptr<RadioQueueEntry>(radio_mem::kEntries);
    s->speakers = Ptr<RadioSpeakerTable>(radio_mem::kTables);
    guest_fill(s->speakers, 0, 7 * sizeof(RadioSpeakerTable));
    for (s32 i = 0; i < kRadioEntries; ++i) Radio_FreeEntry(g(), s->entries + i);
    for (s32 k = 0; k < kRadioRecent; ++k) s->recent[k] = -1;
    s->speaker_mask = 0x77;  // speakers 0, 1, 2, 4, 5, 6
    s->voice = -1;
    s->quiet = 100;
    // Speaker 0's list, registered as the disc's resources are: four ids, 100 + i.
    resource = builder.resource("RADIOMES_HQ", {0, 0, 0, 0, 4, 0, 0, 0, 100, 0, 101, 0, 102, 0, 103, 0});
    s->speakers->resource = resource;
    s->speakers->ids = Ptr<s16>(resource + 8);
    *g_RadioState = s;
    stops = &m.fake(Snd_StopSe);
    guest_fill(work(), 0, sizeof(MissionWork));
    work()->frame_counter = 1000;
  }
  RadioStateP state() { return RadioStateP(radio_mem::kState); }
  RadioEntryP entry(s32 i) { return state()->entries + i; }
  void queue(s32 id, u8 priority, s8 speaker = 2, u8 remap = 0) {
    Radio_Queue(g(), id, speaker, priority, remap, 150, 240, 21, 95, 1);
  }
  // The queued ids in array order.
  std::vector<s32> ids() {
    std::vector<s32> out;
    for (s32 i = 0; i < kRadioEntries; ++i)
      if (entry(i)->speaker != -1) out.push_back(entry(i)->id);
    return out;
  }
  bool queued(s32 id) { return std::ranges::count(ids(), id) > 0; }
  FakeCalls<SndManagerP, s32>* stops = nullptr;
  u32 resource = 0;
};

TEST_F(RadioQueue, Admission) {
  struct Case {
    const char* what;
    std::function<void()> before;
    s32 id;
    u8 priority;
    bool admitted;
  };
  const Case cases[] = {
      {"low", [] {}, 500, 3, true},
      {"low duplicate", [this] { queue(500, 5); }, 500, 3, false},
      {"high duplicate", [this] { queue(500, 5); }, 500, 4, true},
      {"low recent", [this] { state()->recent[0] = 500; }, 500, 0, false},
      {"high recent", [this] { state()->recent[0] = 500; }, 500, 4, true},
      {"one-shot spent", [this] { state()->one_shot = 0x10; }, 8231, 2, false},
      {"one-shot at high priority", [this] { state()->one_shot = 0x10; }, 8231, 6, true},
      {"1222 before 1219", [] {}, 1222, 5, false},
      {"1222 after 1219", [this] { queue(1219, 5); }, 1222, 5, true},
      {"2423 after 2422", [this] { queue(2422, 5); }, 2423, 5, true},
      {"2423 alone", [] {}, 2423, 5, false},
      {"result state, 5", [this] { work()->state = MISSION_RESULT; }, 500, 5, false},
      {"result state, 7", [this] { work()->state = MISSION_RESULT; }, 500, 7, true},
      {"speaker 3", [] {}, 500, 5, false},
  };
  for (const Case& c : cases) {
    SetUp();
    c.before();
    const s8 speaker = std::string(c.what) == "speaker 3" ? 3 : 2;
    const s32 before = std::ranges::count(ids(), c.id);
    queue(c.id, c.priority, speaker);
    EXPECT_EQ(std::ranges::count(ids(), c.id) > before, c.admitted) << c.what;
  }
  // A one-shot id consumed at low priority stays spent after its message has gone.
  SetUp();
  queue(8231, 1);
  Radio_ClearQueue(g());
  state()->recent[7] = -1;
  queue(8231, 1);
  EXPECT_TRUE(ids().empty());
  // 1222 sets the flag that ends the missile-warning pairs; a rejected low message keeps its
  // recent entry.
  SetUp();
  queue(1219, 5);
  queue(1222, 5);
  EXPECT_TRUE(state()->flags & RADIO_1222_QUEUED);
  SetUp();
  queue(1222, 2);
  EXPECT_FALSE(queued(1222));
  EXPECT_EQ(state()->recent[7], 1222);
}

TEST_F(RadioQueue, EntriesAndRemapping) {
  queue(2, 5, 0, 1);  // speaker 0's element 2
  ASSERT_EQ(ids(), std::vector<s32>{102});
  const RadioQueueEntry e = *entry(0);
  EXPECT_EQ(e.speaker, 0);
  EXPECT_EQ(e.priority, 5);
  EXPECT_EQ(e.x, 240);
  EXPECT_EQ(e.y, 21);
  EXPECT_EQ(e.scale, 95);
  EXPECT_EQ(e.alignment, 1);
  EXPECT_EQ(e.sequence, 0);
  EXPECT_EQ(state()->sequence, 1);
  // An index outside the list, a negative one, or a speaker without a resource: dropped.
  queue(4, 5, 0, 1);
  queue(-1, 5, 0, 1);
  queue(0, 5, 2, 1);
  EXPECT_EQ(ids(), std::vector<s32>{102});
  // A count from the disc past the resource reads no id beyond it.
  m.poke<u32>(resource + 4, 0x7FFFFFFF);
  m.poke<s16>(resource + 16, 555);  // the first bytes past the registered block
  queue(4, 5, 0, 1);
  EXPECT_EQ(ids(), std::vector<s32>{102});
  // The counter wraps at 16 bits.
  state()->sequence = 0xFFFF;
  queue(7, 5);
  queue(8, 5);
  EXPECT_EQ(entry(1)->sequence, -1);
  EXPECT_EQ(entry(2)->sequence, 0);
}

TEST_F(RadioQueue, EvictionAndThePickOrder) {
  for (s32 i = 0; i < kRadioEntries; ++i) queue(600 + i, static_cast<u8>(4 + i % 5));
  queue(700, 9);
  EXPECT_FALSE(queued(700));  // nothing below 4 to evict
  SetUp();
  for (s32 i = 0; i < 14; ++i) queue(600 + i, 5);
  queue(650, 2);
  work()->frame_counter = 1000;
  queue(651, 0);  // low: the recent list and the one-shot rules pass
  EXPECT_EQ(ids().size(), 16u);
  queue(3, 1);  // a full queue drops low priorities
  EXPECT_FALSE(queued(3));
  queue(700, 9);
  EXPECT_TRUE(queued(700));
  EXPECT_FALSE(queued(651));  // the priority-0 entry made room
  EXPECT_TRUE(queued(650));

  // The pick: highest priority, then the earlier queued.
  SetUp();
  queue(801, 4);
  queue(802, 4);
  EXPECT_EQ(Radio_PickNext(g())->id, 801);
  queue(803, 5);
  EXPECT_EQ(Radio_PickNext(g())->id, 803);
  state()->current = Radio_PickNext(g());
  EXPECT_EQ(Radio_PickNext(g())->id, 801);
  // Clearing keeps the current message.
  Radio_ClearQueue(g());
  EXPECT_EQ(ids(), std::vector<s32>{803});
  EXPECT_EQ(Radio_CountQueued(g()), 1);
  EXPECT_FALSE(Radio_PickNext(g()));
  // Stopping frees it too and stops its voice.
  state()->voice = 12;
  Radio_StopAll(g());
  EXPECT_TRUE(ids().empty());
  EXPECT_FALSE(state()->current);
  ASSERT_EQ(stops->count(), 1u);
  EXPECT_EQ(std::get<1>((*stops)[0]), 12);
  EXPECT_EQ(state()->voice, 12);
}

TEST_F(RadioQueue, ChatterGates) {
  struct Case {
    const char* what;
    u32 frames;
    u8 state;
    s32 phase2;
    s16 quiet;
    u8 special;
    s32 roll;
    bool queued_before;
    u8 priority;
    bool admitted;
  };
  const Case cases[] = {
      {"open", 900, MISSION_PHASE1, 0, 30, 0, 49, false, 2, true},
      {"frame 899", 899, MISSION_PHASE1, 0, 30, 0, 0, false, 2, false},
      {"phase 2 early", 5000, MISSION_PHASE2, 899, 30, 0, 0, false, 2, false},
      {"phase 2", 5000, MISSION_PHASE2, 900, 30, 0, 0, false, 2, true},
      {"result", 5000, MISSION_RESULT, 0, 30, 0, 0, false, 9, false},
      {"quiet 29", 900, MISSION_PHASE1, 0, 29, 0, 0, false, 2, false},
      {"quiet 29, high", 900, MISSION_PHASE1, 0, 29, 0, 0, false, 4, true},
      {"chance 50, roll 50", 900, MISSION_PHASE1, 0, 30, 0, 150, false, 4, false},
      {"busy queue, low", 900, MISSION_PHASE1, 0, 30, 0, 0, true, 2, false},
      {"busy queue, high", 900, MISSION_PHASE1, 0, 30, 0, 0, true, 4, true},
      {"special mission", 0, MISSION_PHASE1, 0, 0, 3, 99, false, 2, true},
  };
  MissionBuilder::Script s;
  s.header1.radio_byte = 50;  // the mission's chatter chance
  builder.script(s);
  builder.objects({});
  builder.bind(0);
  for (const Case& c : cases) {
    SetUp();
    work()->frame_counter = c.frames;
    work()->state = c.state;
    work()->phase2_counter = c.phase2;
    state()->quiet = c.quiet;
    g_Config->flight_mode = c.special;
    const s32 roll = c.roll;
    m.fake(Rand_Next, [roll](Game) { return roll; });
    if (c.queued_before) queue(900, 5);
    Radio_QueueChatter(g(), 901, 2, c.priority, 0);
    EXPECT_EQ(queued(901), c.admitted) << c.what;
  }
}

TEST_F(RadioQueue, Producers) {
  // Without a radio object nothing happens.
  *g_RadioState = RadioStateP{};
  Radio_QueueMatchMessage(g(), 1);
  Radio_StopAll(g());
  EXPECT_EQ(Radio_QueueMissileWarning(g()), 0);
  *g_RadioState = state();

  Radio_QueueMatchMessage(g(), 10);
  EXPECT_EQ(entry(0)->speaker, 5);
  Radio_QueuePlayerEventB(g(), 11);
  EXPECT_EQ(entry(1)->speaker, 2);
  EXPECT_EQ(entry(1)->priority, 5);
  Radio_QueuePlayerEventC(g(), 12, 1);  // forced: the queue is cleared first
  EXPECT_EQ(ids(), std::vector<s32>{12});
  EXPECT_EQ(entry(0)->priority, 7);
  Radio_QueuePlayerEventC(g(), 13, 0);  // chatter for speaker 6 at priority 1: the queue is busy
  EXPECT_EQ(ids(), std::vector<s32>{12});
  Radio_QueuePlayerEventA(g(), 1, 4);  // remapped through speaker 0's list
  EXPECT_TRUE(queued(101));
  // The scene message stops everything, then queues at priority 9 for speaker 2 (6 in a
  // special mission).
  state()->speakers[2].resource = resource;
  state()->speakers[2].ids = Ptr<s16>(resource + 8);
  Radio_QueueSceneMessage(g(), 3, 77);
  EXPECT_EQ(ids(), std::vector<s32>{103});
  EXPECT_EQ(entry(0)->priority, 9);
  Radio_StopForScene(g());
  EXPECT_EQ(state()->scene_flag, 1);
  Radio_SetSceneNumber(g(), 18);
  EXPECT_EQ(state()->scene_number, 18);

  // The missile-warning pair: mission 12 only, not in multiplayer, once 1222 went in.
  Radio_ClearQueue(g());
  g_Config->mission = 11;
  EXPECT_EQ(Radio_QueueMissileWarning(g()), 0);
  g_Config->mission = 12;
  EXPECT_EQ(Radio_QueueMissileWarning(g()), 1);  // 1222 before 1219: only 1223 goes in
  EXPECT_EQ(ids(), std::vector<s32>{1223});
  queue(1219, 5);
  EXPECT_EQ(Radio_QueueMissileWarning(g()), 1);
  EXPECT_TRUE(queued(1222));
  EXPECT_EQ(Radio_QueueMissileWarning(g()), 0);
}

TEST_F(RadioQueue, PreRollClasses) {
  struct Case {
    s32 id;
    s32 frames;
  };
  for (const Case& c :
       {Case{2822, 30}, Case{3328, 30}, Case{3333, 30}, Case{3334, 0}, Case{8031, 30}, Case{13, 45}, Case{15, 0},
        Case{8343, 45}, Case{2422, 45}, Case{113, 60}, Case{8023, 0}, Case{8024, 60}, Case{2973, 90}, Case{618, 150},
        Case{619, 0}, Case{-13, 0}, Case{0, 0}, Case{65536 + 618, 150}}) {
    EXPECT_EQ(Radio_TimingClass(g(), c.id), c.frames) << c.id;
  }
  EXPECT_EQ(Radio_OneShotBit(g(), 3351), 0x8000u);
  EXPECT_EQ(Radio_OneShotBit(g(), 3353), 0u);
  EXPECT_EQ(Radio_RequiredPredecessor(g(), 1222), 1219);
  EXPECT_EQ(Radio_RequiredPredecessor(g(), 1219), -1);
}

}  // namespace

namespace {

// Unit events: the line drawn for a kind, its speaker and the rules it sets for the record.
class UnitEvents : public RadioQueue {
 protected:
  void SetUp() override {
    RadioQueue::SetUp();
    draws = {5};
    draw_count = 0;
    m.fake(Rand_Next, [this](Game) {
      const s32 v = draws.empty() ? 0 : draws.front();
      if (!draws.empty()) draws.erase(draws.begin());
      ++draw_count;
      return v;
    });
    guest_fill(event(), 0, sizeof(RadioUnitEvent));
  }
  // Kind 5 holds exactly these lines.
  void lines(std::initializer_list<std::pair<s16, s8>> l) {
    g_UnitEventRadioTable[5]->count = static_cast<s32>(l.size());
    s32 i = 0;
    for (auto [id, voice] : l) {
      const Ptr<UnitEventRadioLine> line = g_UnitEventRadioTable[5]->lines + i++;
      line->id = id;
      line->voice_kind = voice;
    }
  }
  Ptr<RadioUnitEvent> event() { return Ptr<RadioUnitEvent>(mission_mem::kScratch + 0x6000); }
  bool fires(s32 kind = 5, bool with_record = true) {
    Radio_ClearQueue(g());
    Radio_OnUnitEvent(g(), kind, with_record ? event().addr() : 0);
    return Radio_CountQueued(g()) != 0;
  }
  std::vector<s32> draws;
  s32 draw_count = 0;
};

TEST_F(UnitEvents, LineRules) {
  struct Case {
    s16 id;
    bool record;
    u32 flags;
    s16 count;
    s16 type;
    f32 measure;
    bool queued;
  };
  // The measure is the aircraft's speed in world units (0.2 m) an update (30 a second): a
  // fighter flies between a few hundred and some 2500 km/h.
  const auto kmh = [](f32 v) { return v / 21.6f; };
  const f32 slow = kmh(400.0f), fast = kmh(2000.0f);
  const Case cases[] = {
      {3300, false, 0, 0, 0, 0, true},     // no rule: a null record will do
      {3329, true, 0, 0, 0, fast, false},  // never
      {3330, false, 0, 0, 0, 0, false},    // needs a record
      {3330, true, 0, 0, 0, slow, false},
      {3330, true, 0, 0, 0, fast, true},
      {3330, true, 0, 0, 0, kmh(900.0f), true},  // equal to M1 passes
      {3395, true, 0, 149, 40, fast, false},
      {3395, true, 0, 150, 40, fast, true},
      {3398, true, 0, 299, 40, fast, false},
      {3380, true, 0x4, 0, 0, 0, true},
      {3380, true, 0x1, 0, 0, 0, false},
      {3397, true, 0x1, 0, 40, 0, true},
      {8012, true, 0, 0, 0, kmh(1200.0f), false},  // M2 asks for more than M1
      {8012, true, 0, 0, 0, fast, true},
      {8207, true, 0x2, 0, 0, fast, false},
      {8208, true, 0x2, 0, 13, 0, true},
      {8208, true, 0x2, 0, 14, 0, false},
      {8209, true, 0, 0, 259, 0, true},
      {8210, true, 0, 0, 70, 0, false},
      {8212, true, 0, 0, 22, 0, true},
      // Type rules of 3393..3418: A and B refuse some types and a null record; C takes any.
      {3393, true, 0, 0, 19, 0, false},  // A refuses 19
      {3393, true, 0, 0, 40, 0, true},
      {3393, false, 0, 0, 0, 0, false},
      {3407, true, 0, 0, 19, 0, true},  // B takes 19
      {3407, true, 0, 0, 12, 0, false},
      {3411, false, 0, 0, 0, 0, true},  // C
  };
  for (const Case& c : cases) {
    SetUp();
    lines({{c.id, 0}});
    event()->flags = c.flags;
    event()->counter = c.count;
    event()->class_id = c.type;
    event()->speed = c.measure;
    EXPECT_EQ(fires(5, c.record), c.queued) << c.id << " record " << c.record;
  }
}

TEST_F(UnitEvents, SpeakersRefusalsAndTheDrawOrder) {
  MissionBuilder::Script s;
  s.radio_word = 0x100;  // speaker 1 by voice kind 2 only
  s.header1.radio_byte = 50;
  builder.script(s);
  builder.objects({});
  builder.bind(0);
  struct Case {
    s8 voice;
    u8 play_mode;
    s8 index;
    bool queued;
  };
  for (const Case& c : {Case{0, 0, 5, true}, Case{1, 0, 5, false}, Case{2, 0, 5, true}, Case{3, 0, 5, true},
                        Case{3, 1, 5, false}, Case{4, 0, 5, false}, Case{0, 2, 5, false}, Case{0, 0, 30, false}}) {
    SetUp();
    lines({{3300, c.voice}});
    g_Config->play_mode = c.play_mode;
    work()->mission_index = c.index;
    draws = {5, 0, 10};
    EXPECT_EQ(fires(), c.queued) << int{c.voice} << " " << int{c.play_mode} << " " << int{c.index};
    if (c.queued) {
      EXPECT_EQ(state()->entries[0].speaker, c.voice == 0 ? 0 : c.voice == 3 ? 4 : 1);
      EXPECT_EQ(state()->entries[0].priority, 3);
    }
  }
  // The event roll, the line and the chatter chance, in that order.
  SetUp();
  lines({{3300, 0}, {3301, 0}, {3302, 0}});
  draws = {1, 0, 0};  // the roll refuses (1 < 2)
  EXPECT_FALSE(fires());
  EXPECT_EQ(draw_count, 1);
  draw_count = 0;
  draws = {2, 4, 49};  // roll 2 goes on, line 4 mod 3 = 1, chance 49 < 50
  EXPECT_TRUE(fires());
  EXPECT_EQ(state()->entries[0].id, 3301);
  EXPECT_EQ(draw_count, 3);
  draws = {2, 4, 50};
  EXPECT_FALSE(fires());
  // Kinds outside the table and kinds without lines do nothing.
  draws = {5, 0, 0, 5, 0, 0, 5, 0, 0};
  EXPECT_FALSE(fires(35));
  EXPECT_FALSE(fires(-1));
  EXPECT_FALSE(fires(34));
}

TEST_F(UnitEvents, ClearAndPick) {
  guest_fill(event(), 0xAB, sizeof(RadioUnitEvent));
  Radio_ClearUnitEvent(g(), event());
  EXPECT_EQ(event()->flags | static_cast<u32>(event()->counter), 0u);
  EXPECT_EQ(event()->speed, 0.0f);
  const Ptr<s8> values(mission_mem::kScratch + 0x7000);
  for (s32 i = 0; i < 8; ++i) values[i] = static_cast<s8>(i == 3 ? -1 : 10 + i);
  draws = {5};  // 5 mod 3
  EXPECT_EQ(Radio_PickRandomOf8(g(), values), 12);
  values[0] = -1;
  EXPECT_EQ(Radio_PickRandomOf8(g(), values), -1);
}

}  // namespace
