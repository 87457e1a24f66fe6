// The aircraft engine sound outside live flight (declarations; written with the replay code):
// an engine sound set plays an aircraft's layered engine, view and cockpit voices from its own
// sound bank, for replay playback and for the event scenes.
#pragma once
#include "game/engine/math/vector.h"
#include "game/layer/provisional/replay_recording.h"

inline constexpr u32 kEngineSoundLayers = 4;
inline constexpr u32 kEngineSoundVoices = 8;
inline constexpr s32 kEngineViewVoice = 4;
inline constexpr s32 kEngineCockpitVoice = 5;

// An engine sound set: the voices of the four engine layers (+0), the view layer (+16), the
// cockpit layer (+20) and two more (+24), -1 when none; the layers' pitches, the aircraft's
// sound bank, the view class the view layer started with, and the fade-in counter (0 to 30).
struct GUEST_RECORD EngineSoundSet {
  s32 voices[kEngineSoundVoices];  // +0
  s16 pitch[kEngineSoundLayers];   // +32
  u8 _40[8];
  s16 bank;        // +48
  s16 view_class;  // +50
  s16 fade_in;     // +52
  u8 _54[2];
};
GUEST_LAYOUT(EngineSoundSet, 56, (voices, 0), (pitch, 32), (bank, 48), (view_class, 50), (fade_in, 52));
using EngineSoundSetP = Ptr<EngineSoundSet>;

// Clears the set, loads the current aircraft's bank into it; every voice none.
GAME_FN(provisional::Replay_LoadSounds, Replay_LoadSounds, void, EngineSoundSetP set);
// Stops the set's voices, then loads it again.
GAME_FN(provisional::Replay_ResetSounds, Replay_ResetSounds, void, EngineSoundSetP set);
// One update of every layer at the position, moving along `vector`; the two blends give the
// engine level, `view_layer` non-zero plays the view layer.
GAME_FN(provisional::Replay_UpdateAircraftSound, Replay_UpdateAircraftSound, void, EngineSoundSetP set, Vec4P position,
        Vec4P vector, f32 blend_a, f32 blend_b, s32 view_layer);
// The replay's own set (the event scenes keep theirs), and the effort level of the replayed
// player record (0 to 1) that Replay_GetEngineLevel gives a visual effect.
GUEST_VAR(provisional::g_ReplayEngineSound, EngineSoundSet, g_ReplayEngineSound);
GUEST_VAR(provisional::g_ReplayEngineLevel, f32, g_ReplayEngineLevel);
// The aircraft bank's name, formatted from the current aircraft's number.
GUEST_VAR(provisional::k_ReplayEngineBankFormat, char[16], k_ReplayEngineBankFormat);
