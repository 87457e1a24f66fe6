// The direct mission start: the selected scene's pack, then the mission configured from the
// selection record and loaded level by level, its standing objects and the player spawned.
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/frame_driver.h"
#include "game/flow/music/music.h"
#include "game/flow/sequence/debug_screens.h"
#include "game/libc/libc.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/mission.h"
#include "game/replay/replay.h"
#include "game/replay/track_recorder.h"
#include "game/weapons/gun.h"
#include "game/weapons/weapons.h"

PROVISIONAL_STRING(k_SeqScenePackFormat, "scene%d.pak");
PROVISIONAL_STRING(k_SeqAircraftFormat, "ac%02d.pak");
PROVISIONAL_STRING(k_SeqAircraftColourFormat, "ac%02d_%d.pak");
PROVISIONAL_STRING(k_SeqMissionFormatC, "m%d_%02d.pak");
PROVISIONAL_STRING(k_SeqMissionFormatD, "m%d_%02dmap.pak");
PROVISIONAL_STRING(k_SeqMissionTextFormat, "m%d_%02d_%s.pak");
PROVISIONAL_STRING(k_SeqMissionFormatF, "m%d_%02dobj.pak");
PROVISIONAL_STRING(k_SeqTextFormat, "text_%s.pak");
PROVISIONAL_STRING(k_SeqFixedTextFormat, "%s_%s");
PROVISIONAL_VALUE(k_SeqLanguageSuffixes,
                  std::array<char, kSeqLanguages * 4>{'j', 'p', 0,   0, 'e', 'n', 0,   0, 'f', 'r', 0,   0, 'd', 'e', 0,
                                                      0,   'i', 't', 0, 0,   'e', 's', 0, 0,   'k', 'o', 0, 0});
PROVISIONAL_STRING(k_SeqCommonFile, "common.pak");
PROVISIONAL_STRING(k_SeqExtraFileA, "extra_a");
PROVISIONAL_STRING(k_SeqExtraFileB, "extra_b");

namespace {

constexpr s32 kDirectStartPhaseUpdate = 0;
constexpr s32 kDirectStartStateLoadMission = 3;
constexpr s32 kStateMission = 4;
constexpr s32 kDirectStartStateSoundTest = 18;
constexpr s32 kSoundTestGroup = 2;  // group 2 with mission 0 selects the sound test

// The registry's levels: resident, scene pack, group packs, mission data, models and music,
// aircraft and weapons, texts and extras.
constexpr s32 kDirectStartLevelResident = 1, kDirectStartLevelScene = 2, kLevelGroup = 3, kLevelMission = 4,
              kLevelModels = 5, kLevelAircraft = 6, kLevelTexts = 7;
constexpr s32 kMissionMusic = 5;

// Chosen values of the game's data: the start position without mission data (k, h, k), the
// offset added to a mission's start (k, 0, k), and the fade-in's duration in 60 Hz ticks.
constexpr f32 kSeqStartOffset = 0.0f;
constexpr f32 kSeqStartHeight = 1000.0f;
constexpr f32 kSeqMissionFadeTicks = 30.0f;
constexpr u8 kDirectStartFadeUncover = 2;
constexpr u8 kOverlayMission = 3;
constexpr s16 kPlayerSubtype = 2;

// The mission's objects, in the order they are spawned: before the player, then after it.
constexpr s32 kClassWorld = 62, kClassPlayer = 38;
constexpr std::array<s32, 5> kClassesAfterPlayer = {39, 40, 42, 73, 104};
constexpr s32 kClassMission = 104;
constexpr std::array<s32, 2> kClassesLast = {105, 103};

void direct_start_set_state(s32 state) { *g_SeqState = state; }

s32 record(s32 word) { return *g_DebugSceneRecord[word]; }
u8 low_byte(s32 word) { return static_cast<u8>(record(word)); }

// The suffix of the configured language (the first for a language outside the table).
Ptr<const char> language_suffix(Game g) {
  s32 language = Config_Language(g, g_Config.ptr());
  if (language < 0 || language >= kSeqLanguages) language = 0;
  return Ptr<const char>(k_SeqLanguageSuffixes.addr + 4 * static_cast<u32>(language));
}

void direct_start_load(Game g, Ptr<const char> name) { VLM_LoadingScreen_Loop_60Hz(g, name); }

// Loading a level first releases everything above it.
template <typename F>
void at_level(Game g, s32 level, F&& body) {
  CDI_RestoreLevel(g, g_CDI_Registry.ptr(), level);
  body();
  CDI_SaveLevel(g, g_CDI_Registry.ptr(), level + 1);
}

// A fixed file and its language file.
void load_with_text(Game g, Ptr<char> name, Ptr<const char> file, Ptr<const char> suffix) {
  direct_start_load(g, file);
  libc::snprintf(g, name, kSeqFileNameRoom, k_SeqFixedTextFormat.ptr(), file, suffix);
  direct_start_load(g, name);
}

}  // namespace

GAME_BODY(Seq_SystemSetupState, void, s32 phase) {
  if (phase != kDirectStartPhaseUpdate) return;
  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(kSeqFileNameRoom);
  libc::snprintf(g, name, kSeqFileNameRoom, k_SeqScenePackFormat.ptr(), record(0));
  at_level(g, kDirectStartLevelResident, [&] { direct_start_load(g, name); });
  Config_InitFromSystem(g, g_Config.ptr());
  direct_start_set_state(record(0) == kSoundTestGroup && record(1) == 0 ? kDirectStartStateSoundTest
                                                                        : kDirectStartStateLoadMission);
}

GAME_BODY(Seq_LoadMission, void, s32 phase) {
  if (phase != kDirectStartPhaseUpdate) return;
  GuestFrame f(g);
  std::array<Ptr<char>, 8> names;
  for (Ptr<char>& n : names) n = f.alloc<char>(kSeqFileNameRoom);
  // Named copies, not a structured binding: the lambdas below capture them, which clang before
  // 16 refuses for bindings.
  const Ptr<char> a = names[0], b = names[1], c = names[2], d = names[3], e = names[4], fn = names[5], text = names[6],
                  extra = names[7];
  const Ptr<const char> suffix = language_suffix(g);
  libc::snprintf(g, a, kSeqFileNameRoom, k_SeqAircraftFormat.ptr(), record(3));
  libc::snprintf(g, b, kSeqFileNameRoom, k_SeqAircraftColourFormat.ptr(), record(3), record(4));
  libc::snprintf(g, c, kSeqFileNameRoom, k_SeqMissionFormatC.ptr(), record(0), record(1));
  libc::snprintf(g, d, kSeqFileNameRoom, k_SeqMissionFormatD.ptr(), record(0), record(1));
  libc::snprintf(g, e, kSeqFileNameRoom, k_SeqMissionTextFormat.ptr(), record(0), record(1), suffix);
  libc::snprintf(g, fn, kSeqFileNameRoom, k_SeqMissionFormatF.ptr(), record(0), record(1));
  libc::snprintf(g, text, kSeqFileNameRoom, k_SeqTextFormat.ptr(), suffix);

  const ConfigP cfg = g_Config.ptr();
  Config_SetDefaults(g, cfg);
  Config_SetPlayMode(g, cfg, 0);
  Config_SetByte327(g, cfg, low_byte(0));
  Config_SetMissionId(g, cfg, low_byte(1));
  Config_SetAircraft(g, cfg, low_byte(3));
  Config_SetColour(g, cfg, low_byte(4));
  Config_SetByte329(g, cfg, low_byte(2));
  Config_SetByte333(g, cfg, low_byte(5));
  Config_ClearSessionWord(g, cfg);
  Config_SetSessionWord(g, cfg, 1);

  at_level(g, kDirectStartLevelScene, [&] {
    direct_start_load(g, c);
    direct_start_load(g, d);
  });
  at_level(g, kLevelGroup, [&] { Mission_Load(g); });
  at_level(g, kLevelMission, [&] {
    Mission_StartModelPreload(g);
    Bgm_LoadWithScreen(g, kMissionMusic);
  });
  at_level(g, kLevelModels, [&] {
    direct_start_load(g, a);
    direct_start_load(g, b);
    Wpn_PreloadLoadout(g);
  });
  at_level(g, kLevelAircraft, [&] {
    direct_start_load(g, e);
    direct_start_load(g, fn);
    direct_start_load(g, k_SeqCommonFile.ptr());
    direct_start_load(g, text);
    if (Mission_IsLoaded(g) != 0 && g_MissionScript->section10) {
      const u32 flags = *g_MissionScript->section10;
      if ((flags & kSeqExtraFilesA) != 0) load_with_text(g, extra, k_SeqExtraFileA.ptr(), suffix);
      if ((flags & kSeqExtraFilesB) != 0) load_with_text(g, extra, k_SeqExtraFileB.ptr(), suffix);
    }
  });
  static_assert(kLevelAircraft + 1 == kLevelTexts);
  Wpn_CacheParamTables(g);
  Gun_Init(g);

  // The start transform: position, then rotation; the player's start record when the mission
  // data is there.
  const Vec4P transform = f.alloc<Vec4>(2);
  const Vec4P position = transform, rotation = transform + 1;
  *position = Vec4{kSeqStartOffset, kSeqStartHeight, kSeqStartOffset, 0.0f};
  *rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  if (Mission_IsLoaded(g) != 0 && g_MissionObjTables->placements) {
    const Ptr<MissionPlacement> start = g_MissionObjTables->placements;
    *position = Vec4{start->pos_x + kSeqStartOffset, start->pos_y, start->pos_z + kSeqStartOffset, 0.0f};
    *rotation = Vec4{start->rot_x, start->rot_y, start->rot_z, 0.0f};
  }

  const auto spawn = [&](s32 class_id, s16 subtype, u32 user_word) {
    return Obj_SpawnClass(g, class_id, subtype, Vec4P(), Vec4P(), ObjectP(), user_word);
  };
  spawn(kClassWorld, 0, 0);
  spawn(kClassPlayer, kPlayerSubtype, transform.addr());
  for (const s32 id : kClassesAfterPlayer) {
    const ObjectP o = spawn(id, 0, 0);
    if (id == kClassMission) *g_SeqMissionObject = o;
  }
  Load_AircraftSoundBank(g);
  for (const s32 id : kClassesLast) spawn(id, 0, 0);

  Fade_Start(g, g_Fader.ptr(), kDirectStartFadeUncover, kSeqMissionFadeTicks);
  TrackRec_Reset(g, g_TrackRec.ptr());
  TrackRec_SetFlag7384(g, g_TrackRec.ptr());
  Menu_OverlaySetMode(g, kOverlayMission);
  Config_SetFlag336(g, cfg, 1);
  direct_start_set_state(kStateMission);
}
