// The aircraft engine sound outside live flight: an engine sound set plays the aircraft's four
// layered engine voices, a view layer and a cockpit layer from its own sound bank, for replay
// playback and for the event scenes. The level that picks each layer's pitch and volume comes
// from two blend values.
#include <algorithm>
#include <array>

#include "game/engine/config/config.h"
#include "game/libc/libc.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/replay/engine_sound.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "runtime/core/alx.h"

// The replay's bank of the aircraft's engine sounds, by the aircraft's number: the name and a
// bank's resource suffix ("_3H", "_B") within an archive resource's 13 characters.
PROVISIONAL_STRING(k_ReplayEngineBankFormat, "se_pl%02d");

namespace {

constexpr u32 kEngineSoundNameBytes = 32;
constexpr u16 kFadeInUpdates = 30;
constexpr u32 kOptionalLayer = 0x08000006;
constexpr u32 kViewLayerBase = 0x07000000;
constexpr u32 kCockpitLayer = 0x08000009;
constexpr s32 kCockpitView = 1;
constexpr s32 kPan = 64;

// Chosen values of the game's data: the four layers' entries of the aircraft bank, the level
// factors F1 to F3, the fade-in divisor F4, the pitch approach F5 and the volume divisor F6.
constexpr std::array<u32, kEngineSoundLayers> kLayerIds = {0x08000005, 0x08000004, 0x08000003, kOptionalLayer};
constexpr f32 kLevelBoost = 1.0f;       // F1: weight of blend B
constexpr f32 kLevelDivisor = 2.0f;     // F2
constexpr f32 kLevelScale = 20.0f;      // F3
constexpr f32 kFadeDivisor = 30.0f;     // F4
constexpr f32 kPitchApproach = 0.25f;   // F5
constexpr f32 kVolumeDivisor = 100.0f;  // F6

// Each layer's target pitch and volume (percent) at the 21 levels (chosen).
constexpr s32 target_pitch(u32 layer, u32 level) {
  return static_cast<s32>(level) * 48 * static_cast<s32>(layer + 1) - 256;
}
constexpr s32 volume(u32 layer, u32 level) { return 30 + static_cast<s32>(level) * (layer == 3 ? 2 : 3); }

// The engine level of the blends: 0 to 20 (a level outside, or no number, is held to the table).
s32 engine_level(f32 blend_a, f32 blend_b) {
  const s32 level = alx_trunc_w_s((blend_b * kLevelBoost + blend_a) / kLevelDivisor * kLevelScale);
  return std::clamp(level, 0, kEngineLevels - 1);
}

}  // namespace

GAME_BODY(Replay_LoadSounds, void, EngineSoundSetP set) {
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char>(kEngineSoundNameBytes);
  libc::snprintf(g, name, kEngineSoundNameBytes, k_ReplayEngineBankFormat.begin(),
                 Config_CurrentAircraft(g, g_Config.ptr()));
  libc::memset(g, set, 0, sizeof(EngineSoundSet));
  for (u32 i = 0; i < kEngineSoundVoices; ++i) set->voices[i] = -1;
  set->bank = static_cast<s16>(Snd_LoadBank(g, g_SoundManager.ptr(), name, 1));
  set->view_class = 0;
  set->fade_in = 0;
}

GAME_BODY(Replay_ResetSounds, void, EngineSoundSetP set) {
  for (u32 i = 0; i < kEngineSoundVoices; ++i)
    if (set->voices[i] >= 0) Snd_StopSe(g, g_SoundManager.ptr(), set->voices[i]);
  Replay_LoadSounds(g, set);
}

GAME_BODY(Replay_UpdateAircraftSound, void, EngineSoundSetP set, Vec4P position, Vec4P vector, f32 blend_a, f32 blend_b,
          s32 view_layer) {
  const SndManagerP mgr = g_SoundManager.ptr();
  GuestFrame frame(g);
  const Vec4P zero = frame.alloc<Vec4>();
  *zero = Vec4{};
  const u32 level = static_cast<u32>(engine_level(blend_a, blend_b));
  const f32 fade = static_cast<f32>(set->fade_in) / kFadeDivisor;
  if (set->fade_in < kFadeInUpdates) set->fade_in += 1;

  const PlRowP row = *g_PlayerFlightRow;
  for (u32 t = 0; t < kEngineSoundLayers; ++t) {
    if (kLayerIds[t] == kOptionalLayer && (!row || row->gun_effects == 0)) continue;
    const Ptr<s32> voice = set.at(&EngineSoundSet::voices).begin() + static_cast<s32>(t);
    if (Snd_IsSePlaying(g, mgr, *voice)) {
      const s16 pitch = set->pitch[t];
      set->pitch[t] =
          static_cast<s16>(pitch - alx_trunc_w_s(static_cast<f32>(pitch - target_pitch(t, level)) * kPitchApproach));
      const f32 vol = static_cast<f32>(volume(t, level)) / kVolumeDivisor * fade;
      Snd_UpdateSe3D(g, mgr, *voice, position, vector, zero, vol, SndPan<s32>(kPan), SndPitch<s32>(set->pitch[t]));
    } else {
      Snd_StopSe(g, mgr, *voice);
      *voice = Player_PlaySeIfLoaded(g, set->bank, kLayerIds[t], position, zero, vector);
    }
  }

  // The view layer: its sound depends on the view class, so a class change restarts it.
  const Ptr<s32> view = set.at(&EngineSoundSet::voices).begin() + kEngineViewVoice;
  if (view_layer) {
    if (*view < 0) {
      const s32 mode = View_GetMode(g);
      *view = Player_PlaySeIfLoaded(g, set->bank, kViewLayerBase + static_cast<u32>(mode), position, zero, vector);
      set->view_class = static_cast<s16>(mode);
    } else {
      Snd_SetSePosition(g, mgr, *view, position, zero, vector);
      if (View_GetMode(g) != set->view_class) {
        Snd_StopSe(g, mgr, *view);
        *view = -1;
      }
    }
  } else if (*view > 0) {
    Snd_StopSe(g, mgr, *view);
    *view = -1;
  }

  const Ptr<s32> cockpit = set.at(&EngineSoundSet::voices).begin() + kEngineCockpitVoice;
  if (View_GetMode(g) == kCockpitView) {
    if (*cockpit < 0) {
      *cockpit = Player_PlaySeIfLoaded(g, set->bank, kCockpitLayer, position, zero, vector);
    } else {
      Snd_SetSePosition(g, mgr, *cockpit, position, zero, vector);
    }
  } else if (*cockpit > 0) {
    Snd_StopSe(g, mgr, *cockpit);
    *cockpit = -1;
  }
}

GAME_BODY(Replay_GetEngineLevel, f32) { return *g_ReplayEngineLevel; }
