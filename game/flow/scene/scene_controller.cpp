// The event scene's owner: starting a scene from its number, entering and leaving it, the frame
// step with its stream wait, START skip and abort watch, the two screen overlays, the voice
// stream, and the module's static construction.
#include <algorithm>
#include <array>

#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/scene/scene.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/view/view.h"
#include "game/libc/libc.h"
#include "game/mission/flow/flow.h"
#include "game/mission/radio/radio_queue.h"
#include "game/player/camera.h"
#include "game/replay/engine_sound.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/manager/stream_control.h"

// ---- the scene's game data (chosen) ------------------------------------------------------------

namespace {
// Sixteen named scenes, then numbered ones up to the mission system's scene count (its
// per-scene file table: scenes 0 to 18 load at one registry level, the later ones at the next).
constexpr u32 kNamedScenes = 16;
constexpr std::array<const char*, kNamedScenes> kNames = {
    "ev_open.scr",    "ev_brief1.scr", "ev_brief2.scr", "ev_strike.scr",  "ev_escort.scr", "ev_storm.scr",
    "ev_carrier.scr", "ev_launch.scr", "ev_hangar.scr", "ev_recover.scr", "ev_ambush.scr", "ev_fleet.scr",
    "ev_tower.scr",   "ev_finale.scr", "ev_ending.scr", "ev_credits.scr"};
constexpr std::array<s32, kNamedScenes> kKinds = {0, 1, 1, 3, 3, 4, 6, 2, 2, 5, 3, 4, 3, 5, 1, 0};
constexpr s32 kNumberedSceneKind = 3;  // an in-flight scene
static_assert(static_cast<s32>(kSceneNames) == kEventScenes, "every scene number the mission system plays names a row");

constexpr std::array<std::array<char, kSceneNameBytes>, kSceneNames> name_texts() {
  std::array<std::array<char, kSceneNameBytes>, kSceneNames> out{};
  for (u32 i = 0; i < kSceneNames; ++i) {
    if (i < kNamedScenes) {
      for (u32 k = 0; kNames[i][k] != 0 && k + 1 < kSceneNameBytes; ++k) out[i][k] = kNames[i][k];
      continue;
    }
    const char numbered[] = "ev_scene00.scr";
    for (u32 k = 0; k < sizeof(numbered); ++k) out[i][k] = numbered[k];
    out[i][8] = static_cast<char>('0' + i / 10);
    out[i][9] = static_cast<char>('0' + i % 10);
  }
  return out;
}

constexpr std::array<SceneNameRow, kSceneNames> name_rows() {
  std::array<SceneNameRow, kSceneNames> rows{};
  for (u32 i = 0; i < kSceneNames; ++i)
    rows[i] =
        SceneNameRow{g_SceneNameTexts.addr + i * kSceneNameBytes, i < kNamedScenes ? kKinds[i] : kNumberedSceneKind};
  return rows;
}
}  // namespace

PROVISIONAL_VALUE(g_SceneNameTexts, name_texts());
PROVISIONAL_VALUE(g_SceneNameTable, name_rows());
// The five scenes that open with the engine sound, and the sixth with the deck sound.
PROVISIONAL_VALUE(g_SceneSoundSceneNames,
                  scene_text_rows<kSceneSoundScenes, kSceneNameBytes>({"ev_launch.scr", "ev_strike.scr",
                                                                       "ev_escort.scr", "ev_ambush.scr", "ev_tower.scr",
                                                                       "ev_carrier.scr"}));
PROVISIONAL_STRING(k_SceneStreamSuffix, ".vsd");
PROVISIONAL_STRING(k_SceneStreamPathFormat, "disc0:/sce_lbn0x%x_size0x%x");

// ---- helpers -------------------------------------------------------------------------------------

namespace {

constexpr s32 kStaticInitialise = 1;
constexpr s32 kStaticDestroy = 0;
constexpr s32 kStreamPlaying = 3;
constexpr u32 kNameBuffer = 32;
constexpr u32 kPathBuffer = 256;
constexpr u32 kSceneControllerAircraftHandles = 6;
constexpr u32 kHandleIndexMask = 0xFFF;

// The overlay rectangle over the whole screen in black at `alpha`, drawn as the global fade is.
void draw_black(Game g, f32 alpha) {
  GuestFrame frame(g);
  const Vec4P rect = frame.alloc<Vec4>();
  const Vec4P colour = frame.alloc<Vec4>();
  Vec4_Set(g, rect, 0.0f, 0.0f, kSceneScreenWidth, kSceneScreenHeight);
  Vec4_Set(g, colour, 0.0f, 0.0f, 0.0f, alpha);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  Gfx_BindTexture(g, g_Gfx.ptr(), 512, 0);
  Sprite_DrawRect(g, g_Gfx.ptr(), Ptr<const f32>(rect.addr()), colour, Ptr<const f32>{});
}

// The text's end for the parser: the script's registry entry ends it when `script` is that
// entry's data; a script from elsewhere is read for at most kSceneScriptMaxBytes.
u32 script_end(Game g, u32 script, u32 name) {
  const CdiEntryP e = CDI_FindByName(g, g_CDI_Registry.ptr(), Ptr<const char>(name));
  const u32 room = script < kGuestRamSize ? kGuestRamSize - script : 0;
  if (e && e->data == script) return script + std::min(e->size, room);
  return script + std::min(kSceneScriptMaxBytes, room);
}

}  // namespace

// ---- start, enter, exit ------------------------------------------------------------------------------

GAME_BODY(Scene_StartNamed, void, s32 number) {
  // Numbers past the table name no scene.
  if (number < 0 || static_cast<u32>(number) >= kSceneNames) return;
  const SceneNameRow row = *g_SceneNameTable[number];
  const CdiEntryP e = CDI_FindByName(g, g_CDI_Registry.ptr(), Ptr<const char>(row.name));
  if (!e) return;
  Obj_SetRunMode(g, 2);
  Scene_Enter(g, e->data, row.name, row.kind);
}

GAME_BODY(Scene_Enter, void, u32 script, u32 name, s32 kind) {
  if (*g_SceneActive != 0) return;
  *g_SceneActive = 1;
  *g_SceneRecordCount = 0;
  *g_SceneTime = 0.0f;
  *g_SceneSavedCamera = *g_ActiveCamera;
  *g_SceneName = name;
  *g_SceneKind = kind;
  *g_SceneEnding = 0;
  *g_SceneHasStream = 0;
  *g_ScenePowerCount = 0;
  *g_SceneFadeAlpha = 0.0f;
  *g_ActiveCamera = ObjectP(g_SceneCamera.addr);
  *g_SceneSavedRangeNear = kSceneUnchangedRange;
  *g_SceneSavedRangeFar = kSceneUnchangedRange;

  libc::memset(g, g_SceneCommands.ptr(), 0, sizeof(SceneCommand) * kSceneCommands);
  libc::memset(g, g_SceneRecords.ptr(), 0, sizeof(SceneRecord) * kSceneRecords);
  libc::memset(g, g_SceneSoundHandles.ptr(), 0xFF, sizeof(s32) * kSceneSoundHandles);
  Mtx_Identity(g, g_SceneBaseMatrix.ptr());

  *g_SceneTextEnd = script_end(g, script, name);
  Scene_ParseHeader(g, script);

  Radio_StopForScene(g);
  Snd_StopAll(g, g_SoundManager.ptr(), 1);
  *g_ft_maxDeltaClamp = kSceneDeltaClamp;

  // The scene's own copy of the flight block: no rack counts down and no weapon object is
  // found through it (a handle's serial is dropped, leaving a null handle).
  libc::memcpy(g, g_SceneAircraft.ptr(), g_PlayerAircraft.ptr(), sizeof(PlayerAircraft));
  for (u32 i = 0; i < kSceneControllerAircraftHandles; ++i) {
    g_SceneAircraft->weapon_handles[i] &= kHandleIndexMask;
    g_SceneAircraft->weapon_obj_state[i] = 0;
  }
  if (kind >= 2) Replay_LoadSounds(g, g_SceneAircraftSound.ptr());

  for (u32 i = 0; i < kSceneSoundScenes; ++i) {
    if (libc::strcasecmp(g, Ptr<const char>(name), g_SceneSoundSceneNames[i]) != 0) continue;
    const u32 id = i + 1 < kSceneSoundScenes ? kSceneStartSound : kSceneStartSoundSixth;
    *g_SceneSoundHandles[0] = Sfx_Trigger(g, g_SoundManager.ptr(), id, Ptr<const Vec4>{}, 0, 0);
    break;
  }

  // The stream descriptor is named after the scene, its suffix from the last "." on (a name
  // without one gets the suffix appended); the name is cut to fit the buffer.
  GuestFrame frame(g);
  const Ptr<char> buffer = frame.alloc<char>(kNameBuffer);
  guest_copy_str(buffer.addr(), name, kNameBuffer);
  u32 dot = 0;
  bool found = false;
  for (u32 i = 0; buffer[i] != 0; ++i)
    if (buffer[i] == '.') dot = i, found = true;
  if (!found) dot = libc::strlen(g, buffer);
  guest_copy_str(buffer.addr() + dot, k_SceneStreamSuffix.addr, kNameBuffer - dot);
  Scene_PlayStream(g, buffer);

  if (*g_SceneHasStream == 1) {
    Snd_SetSuppress(g, g_SoundManager.ptr(), 1);
    Snd_SuspendSlots(g, g_SoundManager.ptr());
  }
}

GAME_BODY(Scene_PlayStream, void, Ptr<const char> name) {
  const Ptr<SceneStreamDesc> d(Res_GetByName(g, name));
  if (!d) return;
  const s32 sector = guest_div(g, static_cast<s32>(CDI_GetDataOffset(g, g_CDI_Registry.ptr()) + d->offset), 2048);
  GuestFrame frame(g);
  const Ptr<char> path = frame.alloc<char>(kPathBuffer);
  libc::snprintf(g, path, kPathBuffer, k_SceneStreamPathFormat.begin(), sector, d->size);
  Snd_StreamPlay(g, g_SndStreamCtl.ptr(), 0, path);
  *g_SceneHasStream = 1;
}

GAME_BODY(Scene_FindScript, u32, Ptr<const char> name) {
  const CdiEntryP e = CDI_FindByName(g, g_CDI_Registry.ptr(), name);
  return e ? e->data : 0;
}

GAME_BODY(Scene_Exit, void) {
  const u32 count = std::min(*g_SceneRecordCount, kSceneRecords);
  for (u32 i = 0; i < count; ++i) {
    const SceneRecordP r = g_SceneRecords[i];
    if (r->anim.node_count != 0) Anim_Release(g, r.at(&SceneRecord::anim));
  }
  *g_ft_maxDeltaClamp = k_FtMaxDeltaClamp;  // the clamp the engine start set
  Obj_KillList(g, 1);
  if (*g_SceneSavedRangeNear != kSceneUnchangedRange) g_Gfx->fogNear = *g_SceneSavedRangeNear;
  if (*g_SceneSavedRangeFar != kSceneUnchangedRange) g_Gfx->fogFar = *g_SceneSavedRangeFar;
  *g_SceneActive = 0;
  *g_ActiveCamera = *g_SceneSavedCamera;
  Replay_ResetSounds(g, g_SceneAircraftSound.ptr());
  for (u32 i = 0; i < kSceneSoundHandles; ++i) {
    const Ptr<s32> handle = g_SceneSoundHandles[i];
    if (*handle < 0) continue;
    Snd_StopSe(g, g_SoundManager.ptr(), *handle);
    *handle = -1;
  }
  Snd_StreamStop(g, g_SndStreamCtl.ptr(), 0);
  if (*g_SceneHasStream == 1) {
    Snd_SetSuppress(g, g_SoundManager.ptr(), 0);
    Snd_ResumeSlots(g, g_SoundManager.ptr());
  } else {
    Snd_StopAll(g, g_SoundManager.ptr(), 1);
  }
}

// ---- the frame step ------------------------------------------------------------------------------

GAME_BODY(Scene_Begin, s32) {
  const s32 result = Scene_Controller(g);
  if (result == 2) Obj_SetRunMode(g, 0);
  return result;
}

GAME_BODY(Scene_Controller, s32) {
  if (*g_SceneActive == 0) return 0;

  // Abort watch: a power event, or a drive found not ready, starts a count that ends the scene.
  if (*g_SceneEnding == 0) {
    if (*g_ScenePowerCount == 0 && !(static_cast<u32>(os::sceUmdGetDriveStat(g)) & kSceneDriveReady))
      *g_ScenePowerCount = 1;
    if (*g_ScenePowerCount != 0) {
      *g_ScenePowerCount += 1;
      if (*g_ScenePowerCount >= kScenePowerAbort) {
        Scene_Exit(g);
        return 2;
      }
    }
  }

  // A scene with a voice stream stands still until the stream plays.
  if (*g_SceneHasStream == 1 && *g_SceneActive == 1) {
    if (Snd_StreamIsBusy(g, g_SndStreamCtl.ptr(), 0) != kStreamPlaying) return 1;
    *g_SceneActive = 2;
  }

  if (*g_SceneEnding == 1) {
    *g_SceneFadeAlpha += *g_ft_delta_60HzTicks * kSceneEndingRate;
    if (kSceneEndingLimit <= *g_SceneFadeAlpha) {
      Scene_Exit(g);
      return 2;
    }
  } else if (kSceneSkipGrace < *g_SceneTime) {
    const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
    if (Input_GetMask(g, g_Input.ptr()) & pad->pressed & kScenePadStart) {
      Snd_StreamStop(g, g_SndStreamCtl.ptr(), kSceneSkipStreamFade);
      *g_SceneEnding = 1;
    }
  }

  // The window (t0, t1]; in the first step t0 lies below 0 so that commands at time 0 fire.
  f32 t0 = *g_SceneTime;
  const f32 t1 = *g_SceneTime + *g_ft_delta_60HzTicks;
  if (*g_SceneTime == 0.0f) t0 = kSceneFirstFrameBound;
  *g_SceneTime = t1;
  if (scene_walk_timeline(g, t0, t1) == 2) return 2;

  scene_update_records(g);

  // The view becomes relative to the camera's position.
  const ViewStateP view = g_ViewState.ptr();
  g_SceneCamera->pos = view->eye;
  const Vec4P pos = g_SceneCamera.ptr().at(&SceneWork::pos);
  Vec4_Subtract(g, view.at(&ViewState::eye), view.at(&ViewState::eye), pos);
  Vec4_Subtract(g, view.at(&ViewState::target), view.at(&ViewState::target), pos);

  os::sceKernelPowerTick(g, 0);
  return 1;
}

// ---- state asked by other code ---------------------------------------------------------------------

GAME_BODY(Scene_IsActive, s32) { return static_cast<s32>(*g_SceneActive); }
GAME_BODY(Scene_GetState, u32) { return *g_SceneName; }
GAME_BODY(Scene_OnPowerEvent, void) {
  if (*g_SceneActive != 0) *g_ScenePowerCount = 1;
}

GAME_BODY(Scene_DrawOverlay, void) {
  if (*g_SceneHasStream == 1 && *g_SceneActive == 1) draw_black(g, kSceneWaitAlpha);
  if (*g_SceneActive != 0 && *g_SceneEnding == 1 && 0.0f < *g_SceneFadeAlpha) draw_black(g, *g_SceneFadeAlpha);
}

// ---- static construction ---------------------------------------------------------------------------

GAME_BODY(SceneRecord_Construct, void, SceneRecordP r) {
  Mtx_Construct(g, r.at(&SceneRecord::world));
  AnimInstance_Construct(g, r.at(&SceneRecord::anim));
}
GAME_BODY(SceneRecord_Destruct, void, SceneRecordP r) { AnimInstance_Destruct(g, r.at(&SceneRecord::anim)); }

GAME_BODY(SceneWorkPart_Construct, void, SceneWorkP w) {}
GAME_BODY(SceneWork_Construct, void, SceneWorkP w) {
  SceneWorkPart_Construct(g, w);
  Vec4_Construct(g, w.at(&SceneWork::pos));
  Vec4_Construct(g, w.at(&SceneWork::v48));
  Vec4_Construct(g, w.at(&SceneWork::v64));
  AnimInstance_Construct(g, w.at(&SceneWork::anim));
  Vec4_Construct(g, w.at(&SceneWork::v112));
}
GAME_BODY(SceneWork_Destruct, void, SceneWorkP w) { AnimInstance_Destruct(g, w.at(&SceneWork::anim)); }

GAME_BODY(Scene_StaticInit, void, s32 initialise, s32 priority) {
  if (priority != static_cast<s32>(kSceneStaticPriority)) return;
  if (initialise == kStaticInitialise) {
    for (u32 i = 0; i < kSceneRecords; ++i) SceneRecord_Construct(g, g_SceneRecords[i]);
    PlayerAircraft_Ctor(g, g_SceneAircraft.ptr());
    Mtx_Construct(g, g_SceneBaseMatrix.ptr());
    SceneWork_Construct(g, g_SceneCamera.ptr());
  } else if (initialise == kStaticDestroy) {
    SceneWork_Destruct(g, g_SceneCamera.ptr());
    for (u32 i = kSceneRecords; i-- > 0;) SceneRecord_Destruct(g, g_SceneRecords[i]);
  }
}

GAME_BODY(Scene_GlobalCtor, void) { Scene_StaticInit(g, kStaticInitialise, static_cast<s32>(kSceneStaticPriority)); }
GAME_BODY(Scene_GlobalDtor, void) { Scene_StaticInit(g, kStaticDestroy, static_cast<s32>(kSceneStaticPriority)); }
