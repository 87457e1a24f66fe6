// The engine sound sets: loading the bank, the layers' fade-in and pitch approach, the view and
// cockpit layers, the level's bounds.
#include <vector>

#include "game/engine/config/config.h"
#include "game/flow/scene/scene.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/replay/engine_sound.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kSet = 0x08900000;
constexpr u32 kPos = 0x08900100;
constexpr u32 kVec = 0x08900110;
constexpr u32 kRow = 0x08900200;

class EngineSound : public GameTest {
 protected:
  Game g() { return m.game(); }
  const EngineSoundSetP set{kSet};
  s32 view_mode = 0;
  s32 next_voice = 100;
  std::vector<std::string> names;
  FakeCalls<SndManagerP, s32, SndVecP, SndVecP, SndVecP, f32, SndPan<s32>, SndPitch<s32>>* moves = nullptr;
  FakeCalls<s32, u32, Ptr<const Vec4>, Ptr<const Vec4>, Ptr<const Vec4>>* starts = nullptr;
  FakeCalls<SndManagerP, s32>* stops = nullptr;

  void SetUp() override {
    m.fake(Config_CurrentAircraft, [](Game, ConfigP) { return s8{4}; });
    m.fake(Snd_LoadBank, [this](Game, SndManagerP, Ptr<const char> name, u32) {
      char buf[32];
      guest_strcpy(g_ram, name.addr(), buf, sizeof(buf));
      names.push_back(buf);
      return u16{9};
    });
    m.fake(Snd_IsSePlaying, [](Game, SndManagerP, s32 h) { return h >= 0 ? 1 : 0; });
    moves = &m.fake(Snd_UpdateSe3D);
    m.fake(Snd_SetSePosition);
    stops = &m.fake(Snd_StopSe);
    starts = &m.fake(Player_PlaySeIfLoaded, [this](Game, s32, u32, Ptr<const Vec4>, Ptr<const Vec4>, Ptr<const Vec4>) {
      return next_voice++;
    });
    m.fake(View_GetMode, [this](Game) { return view_mode; });
    *g_PlayerFlightRow = PlRowP(kRow);
    PlRowP(kRow)->gun_effects = 1;
    Replay_LoadSounds(g(), set);
  }
  void update(f32 a = 0.5f, f32 b = 0.5f, s32 view_layer = 0) {
    Replay_UpdateAircraftSound(g(), set, Vec4P(kPos), Vec4P(kVec), a, b, view_layer);
  }
  // The volume and pitch of layer 0's last move.
  std::pair<f32, s32> last_move() const {
    for (size_t i = moves->count(); i-- > 0;)
      if (std::get<1>((*moves)[i]) == 100)
        return {std::get<5>((*moves)[i]), static_cast<s32>(std::get<7>((*moves)[i]))};
    return {-1.0f, -1};
  }
};

TEST_F(EngineSound, ALoadClearsTheSetAndLoadsTheAircraftsBank) {
  EXPECT_EQ(names, std::vector<std::string>{"se_pl04"});
  for (u32 i = 0; i < kEngineSoundVoices; ++i) EXPECT_EQ(set->voices[i], -1);
  EXPECT_EQ(set->bank, 9);
  EXPECT_EQ(set->fade_in, 0);

  // A reset stops the voices that play and loads again.
  set->voices[0] = 5;
  set->voices[7] = 0;
  Replay_ResetSounds(g(), set);
  ASSERT_EQ(stops->count(), 2u);
  EXPECT_EQ(std::get<1>((*stops)[0]), 5);
  EXPECT_EQ(std::get<1>((*stops)[1]), 0);
  EXPECT_EQ(set->voices[0], -1);
  EXPECT_EQ(names.size(), 2u);
}

TEST_F(EngineSound, LayersStartThenFadeInOverThirtyUpdatesAndApproachTheirPitch) {
  update();
  EXPECT_EQ(starts->count(), 4u);
  EXPECT_EQ(moves->count(), 0u);
  EXPECT_EQ(set->voices[0], 100);

  // Level trunc((0.5 + 0.5) / 2 x 20) = 10: layer 0's target pitch is 10 x 48 - 256 = 224,
  // approached by a quarter of the distance; its volume 60 % at full fade.
  std::vector<f32> volumes;
  std::vector<s32> pitches;
  for (int i = 0; i < 32; ++i) {
    update();
    volumes.push_back(last_move().first);
    pitches.push_back(last_move().second);
  }
  EXPECT_FLOAT_EQ(volumes[0], 0.6f * (1.0f / 30.0f));
  EXPECT_FLOAT_EQ(volumes[28], 0.6f * (29.0f / 30.0f));
  EXPECT_FLOAT_EQ(volumes[29], 0.6f);
  EXPECT_FLOAT_EQ(volumes[31], 0.6f);
  EXPECT_EQ(pitches[0], 56);  // 0 - trunc(-224 / 4)
  EXPECT_EQ(pitches[1], 98);  // 56 - trunc(-168 / 4)
  for (size_t i = 1; i < pitches.size(); ++i) EXPECT_GE(pitches[i], pitches[i - 1]);
  EXPECT_LE(224 - pitches[31], 3);  // a step below a quarter of 4 moves nothing
  EXPECT_EQ(set->fade_in, 30);
}

TEST_F(EngineSound, TheOptionalLayerNeedsItsRowAndTheLevelKeepsToTheTable) {
  PlRowP(kRow)->gun_effects = 0;
  update();
  EXPECT_EQ(starts->count(), 3u);
  // Far past the top, below the bottom, or no number: the level stays inside the 21 rows.
  for (auto [a, b] : {std::pair{1e9f, 1e9f}, {-5.0f, 0.0f}, {std::nanf(""), 0.0f}}) {
    update(a, b);
    EXPECT_GE(last_move().first, 0.0f);
  }
}

TEST_F(EngineSound, AClassChangeRestartsTheViewLayerAndTheCockpitPlaysInView1) {
  std::vector<u32> ids;
  auto started = [&] {
    std::vector<u32> out;
    for (size_t i = 0; i < starts->count(); ++i) out.push_back(std::get<1>((*starts)[i]));
    return out;
  };
  update(0.5f, 0.5f, 1);
  EXPECT_EQ(started().back(), 0x07000000u);
  const s32 voice = set->voices[kEngineViewVoice];
  view_mode = 2;
  update(0.5f, 0.5f, 1);
  EXPECT_EQ(set->voices[kEngineViewVoice], -1);
  EXPECT_EQ(std::get<1>((*stops)[stops->count() - 1]), voice);
  update(0.5f, 0.5f, 1);
  EXPECT_EQ(started().back(), 0x07000002u);

  view_mode = 1;
  update(0.5f, 0.5f, 1);
  EXPECT_EQ(started().back(), 0x08000009u);
  view_mode = 0;
  // With the view layer off, a voice word of exactly 0 is left alone.
  set->voices[kEngineViewVoice] = 0;
  const size_t before = stops->count();
  update();
  EXPECT_EQ(set->voices[kEngineViewVoice], 0);
  EXPECT_EQ(set->voices[kEngineCockpitVoice], -1);  // out of view 1: stopped
  EXPECT_EQ(stops->count(), before + 1);
}

TEST_F(EngineSound, FunctionsAndDataAreRegistered) {
  expect_functions_at({FUNCTION_AT(Replay_LoadSounds), FUNCTION_AT(Replay_ResetSounds),
                       FUNCTION_AT(Replay_UpdateAircraftSound), FUNCTION_AT(Replay_GetEngineLevel)});
  expect_data_at(
      {{g_ReplayEngineSound.addr, "g_ReplayEngineSound", 56}, {g_ReplayEngineLevel.addr, "g_ReplayEngineLevel", 4}});
  expect_second_names({{g_SceneAircraftSound.addr, "g_SceneEngineSound"}});
}

}  // namespace
