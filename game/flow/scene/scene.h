// Event scenes: short scripted sequences played inside a mission while the world stands still.
// A scene's script is a text resource cut into words and parsed into a command list; every
// frame the controller walks the list through a time window, the commands make records
// (camera paths, effect emitters, models, animated targets), and the record update places the
// camera and the scene's objects. The scene's model objects run their own handler.
//
//   scene_controller.cpp  start, enter, the frame step, exit, the overlays, the voice stream,
//                         the module's construction
//   scene_script.cpp      the tokeniser and parser, the keyword lookups, the timeline walk
//   scene_records.cpp     the record update: camera paths, targets, models and emitters
//   scene_objects.cpp     the model objects' handler and their attachments
#pragma once
#include <array>

#include "game/engine/anim/anim.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/flow/event_scene.h"
#include "game/layer/provisional/event_scenes.h"
#include "game/player/player.h"
#include "game/replay/engine_sound.h"

// ---- records -----------------------------------------------------------------------------------
inline constexpr u32 kSceneCommandArgs = 4;

// One parsed command: its keyword row and up to four argument words (addresses inside the
// script text; those past the count are 0). Index 0 ends the list.
struct GUEST_RECORD SceneCommand {
  u8 index;  // +0
  u8 count;  // +1
  u8 _2[2];
  u32 args[kSceneCommandArgs];  // +4
};
GUEST_LAYOUT(SceneCommand, 20, (index, 0), (count, 1), (args, 4));
using SceneCommandP = Ptr<SceneCommand>;

// A row of the command keyword table: the keyword text (0 ends the table) and its argument count.
struct GUEST_RECORD SceneKeywordRow {
  u32 word;  // +0
  u8 count;  // +4
  u8 _5[3];
};
GUEST_LAYOUT(SceneKeywordRow, 8, (word, 0), (count, 4));

// A row of the scene name table: the script's resource name and the scene kind.
struct GUEST_RECORD SceneNameRow {
  u32 name;  // +0
  s32 kind;  // +4
};
GUEST_LAYOUT(SceneNameRow, 8, (name, 0), (kind, 4));

// Emitter states.
inline constexpr u8 kSceneEmitterArmed = 0;
inline constexpr u8 kSceneEmitterFired = 1;
inline constexpr u8 kSceneEmitterForced = 2;

// A record made by a command: a camera path (2), an emitter (4), a model (5) or a target (6).
struct GUEST_RECORD SceneRecord {
  Mtx world;         // +0   rebuilt every frame from the animation and the base matrix
  u8 follow;         // +64  1: the emitter's latest effect follows it
  u8 command;        // +65  the creating command's index
  s16 code;          // +66  emitter: effect code; target: target number
  s16 param;         // +68  emitter: the count handed to each effect, at least 1
  u8 emitter_state;  // +70  kSceneEmitter*
  u8 _71;
  AnimInstance anim;  // +72  the path or node animation
  ObjectP object;     // +96  the model object of emitters and models
  ObjectP second;     // +100 the player-aircraft variant of a model record
  u32 effect_handle;  // +104 the emitter's latest following effect
};
GUEST_LAYOUT(SceneRecord, 108, (world, 0), (follow, 64), (command, 65), (code, 66), (param, 68), (emitter_state, 70),
             (anim, 72), (object, 96), (second, 100), (effect_handle, 104));
using SceneRecordP = Ptr<SceneRecord>;

// The scene camera: laid out like the start of a game object, so code that reads the active
// camera's position at +32 reads the scene's.
struct GUEST_RECORD SceneWork {
  u8 base[32];        // +0   the empty base part
  Vec4 pos;           // +32
  Vec4 v48;           // +48
  Vec4 v64;           // +64
  AnimInstance anim;  // +80
  u8 _104[8];
  Vec4 v112;  // +112
};
GUEST_LAYOUT(SceneWork, 128, (base, 0), (pos, 32), (v48, 48), (v64, 64), (anim, 80), (v112, 112));
using SceneWorkP = Ptr<SceneWork>;

// The class work area (object +224) of a scene model object.
struct GUEST_RECORD SceneObjWork {
  Mtx previous;        // +0  (+224) the world matrix of the previous draw request
  u32 control;         // +64 (+288) the model's control data, 0 for none
  f32 rates[3];        // +68 angles of the rotation between the two matrices
  f32 speed;           // +80 distance between them x the speed factor
  u32 flags;           // +84 kSceneObj*
  s8 fire_record;      // +88
  u8 fire_count;       // +89
  u8 sound_countdown;  // +90
  u8 _91;
  ObjectP trail;  // +92 the trail effect of action 9
};
GUEST_LAYOUT(SceneObjWork, 96, (previous, 0), (control, 64), (rates, 68), (speed, 80), (flags, 84), (fire_record, 88),
             (fire_count, 89), (sound_countdown, 90), (trail, 92));
using SceneObjWorkP = Ptr<SceneObjWork>;
static_assert(offsetof(GameObject, work) == 224 && sizeof(GameObject::work) == sizeof(SceneObjWork));
inline SceneObjWorkP scene_work(ObjectP o) { return SceneObjWorkP(o.addr() + offsetof(GameObject, work)); }

inline constexpr u32 kSceneObjFadeIn = 0x1;
inline constexpr u32 kSceneObjFadeOut = 0x2;
inline constexpr u32 kSceneObjFiring = 0x4;
inline constexpr u32 kSceneObjSpin = 0x8;
inline constexpr u32 kSceneObjStreak = 0x10;
inline constexpr u32 kSceneObjVariantRise = 0x100;
inline constexpr u32 kSceneObjVariantFall = 0x200;
inline constexpr u32 kSceneObjVariantSnap = 0x400;
inline constexpr u32 kSceneObjInput4 = 0x800;

// One frame of a camera path resource (32-byte records from +32; the frame count at +8).
struct GUEST_RECORD SceneCameraFrame {
  f32 eye[3];     // +0
  f32 target[3];  // +12
  f32 roll;       // +24
  f32 fov;        // +28
};
GUEST_LAYOUT(SceneCameraFrame, 32, (eye, 0), (target, 12), (roll, 24), (fov, 28));

// The voice stream's descriptor resource, named after the scene.
struct GUEST_RECORD SceneStreamDesc {
  u32 offset;  // +0 bytes from the archive's data area
  u32 size;    // +4
};
GUEST_LAYOUT(SceneStreamDesc, 8, (offset, 0), (size, 4));

// ---- functions ----------------------------------------------------------------------------------
GAME_FN(provisional::Scene_Enter, Scene_Enter, void, u32 script, u32 name, s32 kind);
// The frame step: 0 no scene, 1 running (or waiting for its stream), 2 ended in this step.
GAME_FN(provisional::Scene_Controller, Scene_Controller, s32);
GAME_FN(provisional::Scene_Exit, Scene_Exit, void);
GAME_FN(provisional::Scene_PlayStream, Scene_PlayStream, void, Ptr<const char> name);
// The data address of the registry resource `name`, 0 when it is not registered.
GAME_FN(provisional::Scene_FindScript, Scene_FindScript, u32, Ptr<const char> name);
GAME_FN(provisional::Scene_StaticInit, Scene_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::Scene_GlobalCtor, Scene_GlobalCtor, void);
GAME_REACHED_BY_ADDRESS(Scene_GlobalCtor);  // the constructor list's entry
GAME_FN(provisional::Scene_GlobalDtor, Scene_GlobalDtor, void);
GAME_FN(provisional::SceneRecord_Construct, SceneRecord_Construct, void, SceneRecordP r);
GAME_FN(provisional::SceneRecord_Destruct, SceneRecord_Destruct, void, SceneRecordP r);
GAME_FN(provisional::SceneWork_Construct, SceneWork_Construct, void, SceneWorkP w);
GAME_FN(provisional::SceneWork_Destruct, SceneWork_Destruct, void, SceneWorkP w);
GAME_FN(provisional::SceneWorkPart_Construct, SceneWorkPart_Construct, void, SceneWorkP w);

// Cuts the script text into words and fills g_SceneCommands.
GAME_FN(provisional::Scene_ParseHeader, Scene_ParseHeader, void, u32 text);
// Moves the cursor to the next word (over the current one first when skip_current is non-zero).
GAME_FN(provisional::Script_NextToken, Script_NextToken, u32, Ptr<u32> cursor, s32 skip_current);
// The effect code of the word, -1 for none; a marked code stores 1 in *follow.
GAME_FN(provisional::Script_LookupKeyword, Script_LookupKeyword, s32, Ptr<const char> word, Ptr<u8> follow);

// The scene model objects' class handler (object, message, argument).
GAME_FN(provisional::SceneObj_Handler, SceneObj_Handler, void, ObjectP o, u8 msg, u32 arg);
// Gives a new model object its attachments by the substrings of its model name.
GAME_FN(provisional::Scene_SpawnByName, Scene_SpawnByName, void, ObjectP o, Ptr<const char> name);

// Messages the scene sends its objects itself.
inline constexpr u8 MSG_SCENE_ACTION = 34;
inline constexpr u8 MSG_SCENE_FIRE = 35;
inline constexpr u8 kSceneObjDrawRequest = MSG_DRAW10;    // the router's model-draw message
inline constexpr u8 kSceneObjBillboard = MSG_DRAW10 + 2;  // the draw pass of render list 2

// ---- the scene's state ----------------------------------------------------------------------------
inline constexpr u32 kSceneCommands = 512;
inline constexpr u32 kSceneRecords = 32;
// The creating-command byte of a record whose command named a path that is not registered.
inline constexpr u8 kSceneRecordEmpty = 0;
inline constexpr u32 kSceneSoundHandles = 16;

GUEST_VAR(0x08a84f10, u32, g_SceneActive);  // 0 none, 1 entered (waiting for its stream), 2 playing
GUEST_VAR(0x08a84f20, u32, g_SceneName);    // the running (or last) scene's name
GUEST_VAR(provisional::g_SceneRecordCount, u32, g_SceneRecordCount);
GUEST_VAR(provisional::g_SceneTime, f32, g_SceneTime);  // 60 Hz ticks
GUEST_VAR(provisional::g_SceneSavedCamera, ObjectP, g_SceneSavedCamera);
GUEST_VAR(provisional::g_SceneKind, s32, g_SceneKind);
GUEST_VAR(provisional::g_SceneEnding, u32, g_SceneEnding);  // 1 once skipped with START
GUEST_VAR(provisional::g_SceneHasStream, u32, g_SceneHasStream);
GUEST_VAR(provisional::g_ScenePowerCount, s32, g_ScenePowerCount);  // the abort counter
GUEST_VAR(provisional::g_SceneFadeAlpha, f32, g_SceneFadeAlpha);
GUEST_VAR(provisional::g_SceneSavedRangeNear, f32, g_SceneSavedRangeNear);
GUEST_VAR(provisional::g_SceneSavedRangeFar, f32, g_SceneSavedRangeFar);
// Where the parser stops reading the script: its first "$", or the resource's end.
GUEST_VAR(provisional::g_SceneTextEnd, u32, g_SceneTextEnd);
GUEST_VAR(provisional::g_SceneBaseMatrix, Mtx, g_SceneBaseMatrix);
GUEST_VAR(provisional::g_SceneSoundHandles, s32[kSceneSoundHandles], g_SceneSoundHandles);
// The parameter block of action 1's effect: seven words.
GUEST_VAR(provisional::g_SceneFxParams, u32[7], g_SceneFxParams);
GUEST_VAR(provisional::g_SceneCamera, SceneWork, g_SceneCamera);
GUEST_VAR(provisional::g_SceneAircraft, PlayerAircraft, g_SceneAircraft);
GUEST_VAR(provisional::g_SceneAircraftSound, EngineSoundSet, g_SceneAircraftSound);
GUEST_VAR_ALIAS(g_SceneAircraftSound, g_SceneEngineSound);  // the replay code's name
GUEST_VAR(provisional::g_SceneRecords, SceneRecord[kSceneRecords], g_SceneRecords);
GUEST_VAR(provisional::g_SceneCommands, SceneCommand[kSceneCommands], g_SceneCommands);

// ---- the scene's game data --------------------------------------------------------------------------
inline constexpr u32 kSceneNames = 40;  // rows of the scene name table, by scene number
inline constexpr u32 kSceneNameBytes = 16;
inline constexpr u32 kSceneCommandKeywords = 21;
inline constexpr u32 kSceneEffectKeywords = 21;
inline constexpr u32 kSceneEffectSlot = 8;
inline constexpr u32 kSceneActions = 24;
inline constexpr u32 kSceneActionSlot = 16;
inline constexpr u32 kSceneSoundScenes = 6;  // five with one start sound, a sixth with another
inline constexpr u32 kSceneAttachWords = 8;
inline constexpr u32 kSceneSpinNodes = 2;
inline constexpr u32 kSceneWordBytes = 16;

GUEST_VAR(provisional::g_SceneNameTable, SceneNameRow[kSceneNames], g_SceneNameTable);
GUEST_VAR(provisional::g_SceneNameTexts, char[kSceneNames][kSceneNameBytes], g_SceneNameTexts);
// Command keywords by index, then a row with no word.
GUEST_VAR(provisional::g_SceneCommandKeywords, SceneKeywordRow[kSceneCommandKeywords + 1], g_SceneCommandKeywords);
GUEST_VAR(provisional::g_SceneCommandWords, char[kSceneCommandKeywords][kSceneWordBytes], g_SceneCommandWords);
GUEST_VAR(provisional::g_SceneEffectKeywords, char[kSceneEffectKeywords][kSceneEffectSlot], g_SceneEffectKeywords);
GUEST_VAR(provisional::g_SceneActionKeywords, char[kSceneActions][kSceneActionSlot], g_SceneActionKeywords);
GUEST_VAR(provisional::g_SceneSoundSceneNames, char[kSceneSoundScenes][kSceneNameBytes], g_SceneSoundSceneNames);
// The attachment substrings 1 to 8 (the third is the free-model word).
GUEST_VAR(provisional::g_SceneAttachWords, char[kSceneAttachWords][kSceneWordBytes], g_SceneAttachWords);
GUEST_VAR(provisional::g_SceneSpinNodes, char[kSceneSpinNodes][kSceneWordBytes], g_SceneSpinNodes);
GUEST_VAR(provisional::k_SceneStreamSuffix, char[16], k_SceneStreamSuffix);
GUEST_VAR(provisional::k_SceneStreamPathFormat, char[32], k_SceneStreamPathFormat);
GUEST_VAR(provisional::k_ScenePlayerWord, char[16], k_ScenePlayerWord);
GUEST_VAR(provisional::k_ScenePlayerColourWord, char[16], k_ScenePlayerColourWord);
GUEST_VAR(provisional::k_SceneFreeModelWord, char[16], k_SceneFreeModelWord);
GUEST_VAR(provisional::k_SceneModelFormat, char[16], k_SceneModelFormat);
GUEST_VAR(provisional::k_SceneTextureFormat, char[16], k_SceneTextureFormat);
GUEST_VAR(provisional::k_SceneVariantFormat, char[16], k_SceneVariantFormat);
GUEST_VAR(provisional::k_SceneAnimSuffix, char[16], k_SceneAnimSuffix);
GUEST_VAR(provisional::k_SceneControlSuffix, char[16], k_SceneControlSuffix);
GUEST_VAR(provisional::k_SceneVariantSuffixKind6, char[16], k_SceneVariantSuffixKind6);
GUEST_VAR(provisional::k_SceneVariantSuffix, char[16], k_SceneVariantSuffix);
GUEST_VAR(provisional::k_SceneFireKeyword, char[16], k_SceneFireKeyword);
GUEST_VAR(provisional::k_SceneGearNode, char[16], k_SceneGearNode);        // node A: driven in kind 5
GUEST_VAR(provisional::k_SceneCockpitNode, char[16], k_SceneCockpitNode);  // node B: hidden while the variant moves

// Values the game's data holds by role (chosen).
inline constexpr u32 kSceneScriptMaxBytes = 0x10000;  // a script that is no registry resource
inline constexpr f32 kSceneUnchangedRange = -1.0f;    // also the saved ranges' start value: nothing to restore
inline constexpr f32 kSceneDeltaClamp = 4.0f;         // the frame timer's clamp while a scene runs
inline constexpr f32 kSceneSkipGrace = 60.0f;         // ticks before START skips
inline constexpr f32 kSceneEndingRate = 1.0f / 30.0f;
inline constexpr f32 kSceneEndingLimit = 1.0f;  // also the camera's up-vector length
inline constexpr f32 kSceneFirstFrameBound = -1.0f;
inline constexpr f32 kSceneWaitAlpha = 1.0f;
inline constexpr f32 kSceneScreenWidth = 480.0f;
inline constexpr f32 kSceneScreenHeight = 272.0f;
inline constexpr u32 kSceneDriveReady = 0x20;
inline constexpr s32 kScenePowerAbort = 15;
inline constexpr u32 kScenePadStart = 0x8;
inline constexpr s32 kSceneSkipStreamFade = 45;
inline constexpr u32 kSceneStartSound = 0x3100004D;
inline constexpr u32 kSceneStartSoundSixth = 0x3100003F;
inline constexpr u32 kSceneObjCountdownSound = 0x3100004C;
inline constexpr u32 kSceneObjRiseSound = 0x31000046;
inline constexpr f64 kScenePositionDivisor = 10.0;              // S
inline constexpr f32 kScenePositionOffset = 0.0f;               // O, added to x and z
inline constexpr f64 kSceneAngleFactor = 0.017453292519943295;  // A: degrees to radians
inline constexpr f32 kSceneRangeFactor = 10.0f;                 // R
inline constexpr f32 kSceneCameraAngleFactor = 0.017453292f;    // the camera path's roll and field of view
inline constexpr f32 kSceneEmitterFire = 1.0f;
inline constexpr f32 kSceneEmitterRearm = 0.5f;
// The model objects' values.
inline constexpr f32 kSceneObjF = 1.0f;                    // the variant's end time and drive rate
inline constexpr f32 kSceneObjU = 1.0f;                    // the shown scale, the kind-6 rate, the engine level
inline constexpr f32 kSceneObjStep = 1.0f / 30.0f;         // the variant's time step per draw request
inline constexpr f32 kSceneObjPitchFactor = 0.017453292f;  // the parked aircraft's pitch, degrees to radians
inline constexpr f32 kSceneObjSpeedFactor = 1.0f;
inline constexpr f32 kSceneObjG1 = 1.0f;
inline constexpr f32 kSceneObjG2 = 0.785398163f;  // the rate that gives a full input
inline constexpr f32 kSceneObjH = 0.5f;           // the neutral input
inline constexpr f32 kSceneObjQ1 = 60.0f;
inline constexpr f32 kSceneObjQ2 = 3.6f;
inline constexpr f32 kSceneObjQ3 = 1.0f;
inline constexpr f32 kSceneObjQ4 = 1000.0f;
inline constexpr f32 kSceneObjAimLo = -40.0f;
inline constexpr f32 kSceneObjAimHi = 40.0f;
inline constexpr f32 kSceneObjShotSpeed = 20.0f;
inline constexpr f32 kSceneObjStreakLength = 30.0f;
inline constexpr f32 kSceneSpinAngles[kSceneSpinNodes] = {0.5f, -0.5f};
inline constexpr u8 kSceneObjCountdown = 120;
inline constexpr u32 kSceneObjModelFlags = 0x200020;
inline constexpr u32 kSceneObjHidden = 0x800000;
inline constexpr u32 kSceneObjStreakList = 4;
inline constexpr u32 kSceneStaticPriority = 0xFFFF;

// Texts in fixed slots of Bytes (at most Bytes - 1 characters and a NUL), as the game's data
// holds its keyword and name tables.
template <u32 Rows, u32 Bytes>
constexpr std::array<std::array<char, Bytes>, Rows> scene_text_rows(const std::array<const char*, Rows>& words) {
  std::array<std::array<char, Bytes>, Rows> out{};
  for (u32 i = 0; i < Rows; ++i)
    for (u32 k = 0; words[i][k] != 0 && k + 1 < Bytes; ++k) out[i][k] = words[i][k];
  return out;
}

// The record update of the frame step (scene_records.cpp).
void scene_update_records(Game g);
// The timeline walk over the window (t0, t1]: 2 when a command ended the scene, else 1.
s32 scene_walk_timeline(Game g, f32 t0, f32 t1);
