// The radio object in a test machine: its speakers by play mode, special kind and radio flag
// word; the pre-roll and a higher message meanwhile; the voice and the subtitle of a message
// and event scenes; the draw pass and its quiet counter; the line events of the mission; the
// replay sound, the end bit and destruction. Resources and banks are planted by name; the
// passive objects, the text service, the weapons and the replay are fakes.
#include <cstring>
#include <map>
#include <string>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/mission/radio/radio_object.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/units/entity.h"
#include "game/units/focus_entity.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/weapons/projectile.h"
#include "tests/game/mission/mission_fixture.h"

namespace {

namespace radio_object_mem {
inline constexpr u32 kObject = mission_mem::kScratch + 0x8000;  // the radio object
inline constexpr u32 kStores = kObject + 0x400;                 // two passive objects, 0x200 apart
inline constexpr u32 kUnits = mission_mem::kScratch + 0xE000;
}  // namespace radio_object_mem
namespace rm = radio_object_mem;

struct Sound {
  s32 bank, entry;
};

class RadioObject : public MissionTest {
 protected:
  RadioObject() { own_radio = true; }
  void SetUp() override {
    MissionTest::SetUp();
    guest_fill(work(), 0, sizeof(MissionWork));
    guest_fill(object(), 0, sizeof(GameObject));
    guest_fill(g_EntitySlots.ptr(), 0, sizeof(EntitySlot) * kEntitySlots);
    *g_RadioState = RadioStateP{};
    m.plant(k_NpcRatioScale, 1.0f);
    resources.clear();
    banks.clear();
    // Speaker 0's list holds these ids; the others hold one id each.
    resource("RADIOMES_HQ", {13, 500, 1149, 857, 2953, 617, 1617, 1242});
    for (const char* name :
         {"RADIONAME", "RADIOMES_WING_A", "RADIOMES_WING_B", "RADIOMES_VS", "RADIOMES_SP1", "RADIOMES_SP2",
          "RADIOMES_SP3", "RADIOMES_SP4", "RADIOMES_SP5", "RADIOMES_TWR", "RADIOMES_M05"})
      resource(name, {1});
    banks = {{"RADIO_HQ", 10},  {"RADIO_WING_A", 11}, {"RADIO_WING_B", 12}, {"RADIO_M05", 13},
             {"RADIO_TWR", 14}, {"RADIO_VS", 15},     {"RADIO_SP3", 16}};
    g_Config->mission = 5;

    m.fake(Obj_SetSubtype);
    m.fake(Obj_SetModelKind);
    stores_made = 0;
    m.fake(Obj_CreatePassive, [this](Game, ObjectP) {
      if (stores_made >= stores_available) return ObjectP{};
      return ObjectP(rm::kStores + 0x200 * static_cast<u32>(stores_made++));
    });
    destroyed = &m.fake(Obj_DestroyPassive);
    m.fake(Obj_GetRunMode, [this](Game) { return run_mode; });
    m.fake(Mission_GetRadioFlags, [this](Game) { return radio_flags; });
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) {
      const auto it = resources.find(m.peek_str(name.addr(), 64));
      return it == resources.end() ? 0u : it->second;
    });
    m.fake(Snd_LoadBank, [this](Game, SndManagerP, Ptr<const char> name, u32) {
      const auto it = banks.find(m.peek_str(name.addr(), 64));
      return it == banks.end() ? kSndNoBankSlot : it->second;
    });
    sounds.clear();
    m.fake(Snd_PlaySeEx, [this](Game, SndManagerP, SndBank<s32> bank, SndEntry<s32> entry, s32) {
      sounds.push_back({static_cast<s32>(bank), static_cast<s32>(entry)});
      return 77;
    });
    stops = &m.fake(Snd_StopSe);
    // The text service: a new subtitle shows for 200 frames; the tests end it by its state.
    typed = &m.fake(Mes_DrawTyped, [](Game, MesColourPairP, TypedMessageP t) {
      if (t->state == kTypedNew) {
        t->state = kTypedShowing;
        t->timer = 200.0f;
      }
    });
    m.fake(VLM_Timer_DecByDeltaRounded);
    blasts.clear();
    launches.clear();
    m.fake(Wpn_ExplodeTracked, [this](Game, Vec4P p) { blasts.push_back(*p); });
    m.fake(Wpn_LaunchAt, [this](Game, ObjectP owner, Vec4P from, Vec4P to, s16 frames, s8 weapon, u8 vanish) {
      EXPECT_FALSE(owner);
      EXPECT_EQ(frames, 70);
      EXPECT_EQ(weapon, 98);
      EXPECT_EQ(vanish, 1);
      launches.push_back({*from, *to});
    });
    m.fake(Entity_FocusByte31, [this](Game) { return focus; });
    replay_sounds = &m.fake(Replay_PlaySound);
    m.trace.clear();
  }

  // A speaker's list registered as the disc's resources are: its count at +4, the ids from +8.
  void resource(const std::string& name, std::initializer_list<s16> ids) {
    std::vector<u8> bytes(8 + 2 * ids.size(), 0);
    const u32 count = static_cast<u32>(ids.size());
    std::memcpy(&bytes[4], &count, 4);
    size_t i = 0;
    for (s16 id : ids) std::memcpy(&bytes[8 + 2 * i++], &id, 2);
    resources[name] = builder.resource(name, bytes);
  }
  ObjectP object() { return ObjectP(rm::kObject); }
  RadioStateP state() { return RadioStateP(object().at(&GameObject::work).addr()); }
  TypedMessageP subtitle() { return g_RadioSubtitle.ptr(); }
  void create() { Radio_Handler(g(), object(), MSG_CREATE, 0); }
  void update(s32 n = 1) {
    for (s32 i = 0; i < n; ++i) Radio_Handler(g(), object(), MSG_UPDATE, 0);
  }
  void draw() { Radio_Handler(g(), object(), MSG_RADIO_DRAW, 0); }
  void queue(s32 id, u8 priority = 5, s8 speaker = 0) {
    Radio_Queue(g(), id, speaker, priority, 0, 150, 240, 21, 95, 1);
  }
  s32 current() { return state()->current ? state()->current->id : -1; }
  // Starts a message and shows its subtitle with the line timer at t.
  void show(s32 id, f32 t) {
    queue(id);
    update();
    ASSERT_EQ(current(), id);
    draw();
    subtitle()->timer = t;
  }
  void finish() {
    subtitle()->state = kTypedFinished;
    update();
  }

  std::map<std::string, u32> resources;
  std::map<std::string, u16> banks;
  s32 stores_made = 0;
  s32 stores_available = 2;
  s32 run_mode = 0;
  u32 radio_flags = 0;
  s32 focus = 255;
  std::vector<Sound> sounds;
  std::vector<Vec4> blasts;
  std::vector<std::pair<Vec4, Vec4>> launches;
  FakeCalls<ObjectP>* destroyed = nullptr;
  FakeCalls<SndManagerP, s32>* stops = nullptr;
  FakeCalls<MesColourPairP, TypedMessageP>* typed = nullptr;
  FakeCalls<u32, Vec4P, Vec4P, Vec4P, s8, f32, f32>* replay_sounds = nullptr;
};

TEST_F(RadioObject, CreationLoadsTheSpeakersOfThePlayMode) {
  struct Case {
    const char* what;
    u8 play_mode;
    u8 special;
    u32 radio_flags;
    u32 mask;
    std::array<s32, 6> slots;  // speakers 0, 1, 4, 2 and 3, 5, 6
  };
  const Case cases[] = {
      {"campaign", 0, 0, 0x100, 0x17, {10, 11, 14, 13, -1, -1}},
      {"campaign, wingman B", 1, 0, 0x200, 0x17, {10, 12, 14, 13, -1, -1}},
      {"campaign, no wingman", 0, 0, 0, 0x15, {10, -1, 14, 13, -1, -1}},
      {"multiplayer", 2, 0, 0x300, 0x23, {10, 11, -1, -1, 15, -1}},
      {"special mission 3", 0, 3, 0, 0x41, {10, -1, -1, -1, -1, 16}},
      {"special mission 6", 0, 6, 0, 0x01, {10, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SetUp();
    g_Config->play_mode = c.play_mode;
    g_Config->flight_mode = c.special;
    radio_flags = c.radio_flags;
    create();
    EXPECT_EQ(state()->speaker_mask, c.mask) << c.what;
    for (s32 k = 0; k < 6; ++k) EXPECT_EQ(state()->slot_banks[k], c.slots[static_cast<size_t>(k)]) << c.what << k;
    // Speaker 3's list serves the names, never a voice.
    EXPECT_EQ(state()->speakers[3].resource, resources["RADIONAME"]) << c.what;
  }

  // A mission without its own speaker-2 list loads neither it nor its bank.
  SetUp();
  g_Config->mission = 6;
  banks["RADIO_M06"] = 20;
  create();
  EXPECT_EQ(state()->speaker_mask, 0x11u);
  EXPECT_EQ(state()->slot_banks[3], -1);
  EXPECT_EQ(state()->speakers[2].resource, 0u);

  // The stores, the queue's start and the subtitle.
  SetUp();
  create();
  const RadioStateP s = state();
  EXPECT_EQ(*g_RadioState, s);
  EXPECT_EQ(s->entry_store, rm::kStores);
  EXPECT_EQ(s->entries.addr(), rm::kStores + 32);
  EXPECT_EQ(s->speakers.addr(), rm::kStores + 0x200 + 32);
  EXPECT_EQ(Radio_CountQueued(g()), 0);
  for (s32 k = 0; k < kRadioRecent; ++k) EXPECT_EQ(s->recent[k], -1);
  EXPECT_EQ(s->speakers[0].ids.addr(), resources["RADIOMES_HQ"] + 8);
  EXPECT_EQ(s->bank, -1);
  EXPECT_EQ(s->voice, -1);
  EXPECT_EQ(s->scene_number, 255);
  EXPECT_EQ(s->delayed_id, -1);
  EXPECT_EQ(m.peek_str(subtitle().at(&TypedMessage::file).addr(), 16), "RADIOTEXT");
  EXPECT_EQ(m.peek_str(subtitle().at(&TypedMessage::speakerFile).addr(), 18), "RADIONAME");
  EXPECT_EQ(subtitle()->speakerTable, resources["RADIONAME"] + 8);

  // A label format longer than its room is cut to 17 characters and its end.
  SetUp();
  m.poke_str(k_RadioLabelFormat.addr, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  create();
  EXPECT_EQ(m.peek_str(subtitle().at(&TypedMessage::speakerFile).addr(), 32), "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(subtitle()->speakerTable, resources["RADIONAME"] + 8);

  // Without its two stores there is no radio, and its messages do nothing.
  SetUp();
  stores_available = 1;
  create();
  EXPECT_FALSE(*g_RadioState);
  EXPECT_EQ(destroyed->count(), 1u);
  update();
  draw();
  Radio_Handler(g(), object(), MSG_DESTROY, 0);
  EXPECT_EQ(destroyed->count(), 1u);
}

TEST_F(RadioObject, PreRollAndAHigherMessageMeanwhile) {
  create();
  queue(13);  // 45 frames
  update();
  EXPECT_EQ(current(), -1);
  update(44);
  EXPECT_EQ(current(), -1);
  update();
  EXPECT_EQ(current(), 13);
  finish();
  EXPECT_EQ(current(), -1);
  EXPECT_EQ(Radio_CountQueued(g()), 0);
  // The same id again: it waited already.
  queue(13);
  update();
  EXPECT_EQ(current(), 13);
  finish();

  // A priority-7 message without pre-roll goes first; the delayed one then starts at once.
  queue(2823);  // 45 frames
  update(10);
  queue(500, 7);
  update();
  EXPECT_EQ(current(), 500);
  finish();
  update();
  EXPECT_EQ(current(), 2823);
}

// The voice's entry is searched within the list the resource holds: a count from the disc that
// runs past the resource (here far past it) neither finds an id beyond it nor walks on.
TEST_F(RadioObject, TheVoiceSearchStaysInsideTheResource) {
  const u32 list = resources["RADIOMES_HQ"];
  m.poke<u32>(list + 4, 0x7FFFFFFF);
  m.poke<s16>(list + 8 + 2 * 8, 999);  // the first bytes past the registered block
  create();
  queue(999);
  update();
  queue(1242);
  finish();
  update();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].entry, -1);
  EXPECT_EQ(sounds[1].entry, 7);  // the list's last id is still found
}

TEST_F(RadioObject, VoiceSubtitleAndEventScenes) {
  create();
  queue(1149);
  update();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].bank, 10);
  EXPECT_EQ(sounds[0].entry, 2);  // the id's place in speaker 0's list
  EXPECT_EQ(state()->voice, 77);
  EXPECT_EQ(state()->bank, 10);
  const TypedMessage t = *subtitle();
  EXPECT_EQ(t.record, 1149);
  EXPECT_EQ(t.x, 240);
  EXPECT_EQ(t.y, 21);
  EXPECT_FLOAT_EQ(t.scale, 0.95f);
  EXPECT_EQ(t.align, 1);
  EXPECT_EQ(t.state, kTypedNew);
  EXPECT_EQ(t.mode, 0);
  EXPECT_EQ(t.linger, 15);
  finish();

  // An id missing from the list, or one past the list's count, plays entry -1.
  queue(999);
  update();
  finish();
  m.poke<u32>(resources["RADIOMES_HQ"] + 4, 2);
  queue(857);
  update();
  finish();
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[1].entry, -1);
  EXPECT_EQ(sounds[2].entry, -1);

  // During an event scene the radio runs only once the scene has stopped it; scenes up to 18
  // keep their own voices.
  sounds.clear();
  run_mode = 1;
  queue(500);
  update();
  EXPECT_EQ(current(), -1);
  Radio_StopForScene(g());
  Radio_SetSceneNumber(g(), 5);
  queue(500);
  update();
  EXPECT_EQ(current(), 500);
  EXPECT_TRUE(sounds.empty());
  finish();
  Radio_SetSceneNumber(g(), 20);
  queue(501);
  update();
  EXPECT_EQ(current(), 501);
  EXPECT_EQ(sounds.size(), 1u);
  finish();
  run_mode = 0;
  update();
  EXPECT_EQ(state()->scene_flag, 0);

  // A speaker without a bank gives subtitles alone.
  sounds.clear();
  state()->slot_banks[0] = -1;
  queue(500);
  update();
  EXPECT_EQ(current(), 500);
  EXPECT_TRUE(sounds.empty());
  finish();

  // A disabled speaker's message leaves the subtitle as it was.
  RadioEntryP e = Radio_FindFreeEntry(g());
  e->speaker = 3;
  e->id = 42;
  Radio_PlayVoice(g(), subtitle(), state(), e);
  EXPECT_EQ(subtitle()->record, 500);
}

TEST_F(RadioObject, DrawPassAndQuietCounter) {
  create();
  draw();
  draw();
  EXPECT_EQ(state()->quiet, 2);
  EXPECT_EQ(typed->count(), 0u);
  // The count stops at 32767 instead of turning negative.
  state()->quiet = 32766;
  draw();
  draw();
  EXPECT_EQ(state()->quiet, 32767);
  queue(500);
  update();
  draw();
  EXPECT_EQ(state()->quiet, 0);
  ASSERT_EQ(typed->count(), 1u);
  EXPECT_EQ(std::get<1>((*typed)[0]), subtitle());
  EXPECT_EQ(subtitle()->state, kTypedShowing);
  // Not during an event scene that has not stopped the radio.
  run_mode = 1;
  draw();
  EXPECT_EQ(typed->count(), 1u);
}

TEST_F(RadioObject, ReplaySoundEndBitAndDestruction) {
  create();
  work()->mission_index = 20;
  queue(1617);
  update();
  update();  // the subtitle has not been drawn yet: still the starting update's state
  ASSERT_EQ(replay_sounds->count(), 2u);
  EXPECT_EQ(std::get<0>((*replay_sounds)[0]), 0x0600000Au);
  EXPECT_EQ(std::get<1>((*replay_sounds)[0]), player().at(&GameObject::pos));
  EXPECT_EQ(std::get<4>((*replay_sounds)[0]), -1);
  draw();
  update();
  EXPECT_EQ(replay_sounds->count(), 2u);
  finish();

  work()->mission_index = 4;
  queue(1242);
  update();
  draw();
  update();
  EXPECT_FALSE(work()->flags & MISSIONF_METER_CUT_OFF);
  finish();
  EXPECT_TRUE(work()->flags & MISSIONF_METER_CUT_OFF);
  EXPECT_EQ(current(), -1);

  // Destroying frees both stores and leaves the voice playing.
  queue(500);
  update();
  Radio_Handler(g(), object(), MSG_DESTROY, 0);
  ASSERT_EQ(destroyed->count(), 2u);
  EXPECT_EQ(std::get<0>((*destroyed)[0]).addr(), rm::kStores);
  EXPECT_EQ(std::get<0>((*destroyed)[1]).addr(), rm::kStores + 0x200);
  EXPECT_FALSE(*g_RadioState);
  EXPECT_EQ(stops->count(), 0u);
}

TEST_F(RadioObject, LineEvents) {
  const ObjectP unit(rm::kUnits);
  const Ptr<UnitRecord> record(rm::kUnits + 0x200);
  auto place_unit = [&](s32 slot) {
    guest_fill(unit, 0, sizeof(GameObject));
    unit->pos = Vec4{100.0f, 50.0f, 200.0f, 0.0f};
    g_EntitySlots[slot]->object = UnitP(unit.addr());
  };

  // Indices 3 and 16: a blast halfway to the special unit, 20 above it, inside the window.
  struct Window {
    s32 index;
    s32 id;
    f32 t;
    u8 mission_state;
    bool fires;
  };
  for (const Window& c : {Window{3, 1149, 29.0f, MISSION_PHASE1, true}, Window{16, 857, 1.0f, MISSION_PHASE2, true},
                          Window{3, 1149, 30.0f, MISSION_PHASE1, false}, Window{3, 1149, 0.0f, MISSION_PHASE1, false},
                          Window{3, 1149, 10.0f, MISSION_RESULT, false}, Window{5, 1149, 10.0f, MISSION_PHASE1, false},
                          Window{3, 857, 10.0f, MISSION_PHASE1, true}}) {
    SetUp();
    create();
    work()->mission_index = static_cast<s8>(c.index);
    player()->pos = Vec4{0.0f, 10.0f, 0.0f, 0.0f};
    place_unit(Mission_GetSpecialUnitSlot(g(), c.index) == 255 ? 3 : Mission_GetSpecialUnitSlot(g(), c.index));
    show(c.id, c.t);
    work()->state = c.mission_state;
    update();
    EXPECT_EQ(blasts.size(), c.fires ? 1u : 0u) << c.index << " " << c.t;
    EXPECT_EQ(bool(work()->flags & MISSIONF_HAZARD_REQUEST), c.fires);
    EXPECT_EQ(bool(state()->current->flags & RADIO_ENTRY_EVENT_FIRED), c.fires);
    if (c.fires) {
      EXPECT_EQ(blasts[0].x, 50.0f);
      EXPECT_EQ(blasts[0].y, 70.0f);
      EXPECT_EQ(blasts[0].z, 100.0f);
      update();
      EXPECT_EQ(blasts.size(), 1u);  // once per message
    }
  }
  // An empty slot is tried again while the window lasts.
  SetUp();
  create();
  work()->mission_index = 16;
  show(857, 20.0f);
  update();
  EXPECT_TRUE(blasts.empty());
  place_unit(4);
  update();
  EXPECT_EQ(blasts.size(), 1u);

  // Index 8: the focus unit's record is marked, when there is a focus unit with a record.
  SetUp();
  create();
  work()->mission_index = 8;
  show(2953, 59.0f);
  update();  // no focus unit
  focus = 7;
  update();  // no record in its slot
  EXPECT_FALSE(work()->flags & MISSIONF_HAZARD_REQUEST);
  guest_fill(record, 0, sizeof(UnitRecord));
  record->event_flags = 0x1;
  g_EntitySlots[7]->record = record;
  update();
  EXPECT_EQ(record->event_flags, 0x401u);
  EXPECT_TRUE(work()->flags & MISSIONF_HAZARD_REQUEST);
  EXPECT_TRUE(blasts.empty());

  // Index 14: the launch (once per message) before the blast, which keeps to 20 above ground.
  SetUp();
  create();
  work()->mission_index = 14;
  work()->flags = MISSIONF_RADIO_80000;  // left by an earlier message: cleared at the start
  player()->pos = Vec4{5.0f, -100.0f, 7.0f, 0.0f};
  show(617, 130.0f);
  EXPECT_FALSE(work()->flags & MISSIONF_RADIO_80000);
  update();
  EXPECT_TRUE(launches.empty());
  subtitle()->timer = 100.0f;
  update();
  update();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].first.x, 5.0f);
  EXPECT_EQ(launches[0].first.y, -80.0f);
  EXPECT_EQ(launches[0].second.y, -80.0f);
  EXPECT_EQ(launches[0].second.z, 507.0f);
  EXPECT_TRUE(blasts.empty());
  subtitle()->timer = 29.0f;
  update();
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_EQ(blasts[0].y, 20.0f);
  EXPECT_EQ(blasts[0].z, 507.0f);
  EXPECT_EQ(launches.size(), 1u);

  // Both rows in one update: the launch first.
  SetUp();
  create();
  work()->mission_index = 14;
  player()->pos = Vec4{0.0f, 100.0f, 0.0f, 0.0f};
  show(617, 10.0f);
  m.trace.clear();
  update();
  std::erase_if(m.trace, [](const std::string& name) { return !name.starts_with("Wpn_"); });
  EXPECT_EQ(m.trace, (std::vector<std::string>{"Wpn_LaunchAt", "Wpn_ExplodeTracked"}));
  EXPECT_EQ(blasts[0].y, 150.0f);
}

}  // namespace
