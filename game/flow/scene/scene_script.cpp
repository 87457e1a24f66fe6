// Scene scripts: the tokeniser that cuts the text into words in place, the parser that turns
// the words into g_SceneCommands, the effect keyword lookup, and the timeline walk that runs
// the commands whose time falls in the frame's window.
//
// The script is outside data (a file of the disc or of a mod): the parser reads no further
// than its first "$" or the end of its resource, keeps at most 511 commands (the last entry
// stays the list's end) and at most four arguments each; the walk makes at most 32 records and
// acts only on records that exist.
#include <algorithm>
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/scene/scene.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/libc/libc.h"
#include "game/mission/radio/radio_queue.h"
#include "game/sound/manager/stream_control.h"
#include "game/units/targets/targets.h"

// ---- the keyword tables (chosen) -----------------------------------------------------------------

namespace {
struct CommandWord {
  const char* text;
  u8 count;
};
constexpr std::array<CommandWord, kSceneCommandKeywords> kCommandWords = {{
    {"EOF", 0},       {"TIME", 1},        {"CAMERA", 1},   {"CAMERA_ALT", 1}, {"EMITTER", 3},    {"MODEL", 3},
    {"TARGET", 2},    {"FADE_IN", 1},     {"FADE_OUT", 1}, {"FADE_IN_W", 1},  {"FADE_OUT_W", 1}, {"ORIGIN", 3},
    {"HEADING", 1},   {"RADIO", 2},       {"ACTION", 2},   {"FIRE", 4},       {"EMIT", 1},       {"RANGE_NEAR", 1},
    {"RANGE_FAR", 1}, {"STREAM_STOP", 1}, {"END", 0},
}};

constexpr std::array<const char*, kSceneCommandKeywords> command_texts() {
  std::array<const char*, kSceneCommandKeywords> out{};
  for (u32 i = 0; i < kSceneCommandKeywords; ++i) out[i] = kCommandWords[i].text;
  return out;
}

constexpr std::array<SceneKeywordRow, kSceneCommandKeywords + 1> command_rows() {
  std::array<SceneKeywordRow, kSceneCommandKeywords + 1> rows{};
  for (u32 i = 0; i < kSceneCommandKeywords; ++i)
    rows[i] = SceneKeywordRow{g_SceneCommandWords.addr + i * kSceneWordBytes, kCommandWords[i].count, {}};
  return rows;
}

// Slot 0 gives code 71, slots 1 to 20 codes 86 to 105.
constexpr std::array<const char*, kSceneEffectKeywords> kEffectWords = {
    "SMOKE", "FLARE", "SPLASH", "FIRE",  "SPARK", "DUST",  "FLASH", "TRAIL", "BURST", "STEAM", "DEBRIS",
    "WAKE",  "BLAST", "GLOW",   "EMBER", "SPRAY", "VAPOR", "SHOCK", "CLOUD", "HAZE",  "JET"};
}  // namespace

PROVISIONAL_VALUE(g_SceneCommandWords, scene_text_rows<kSceneCommandKeywords, kSceneWordBytes>(command_texts()));
PROVISIONAL_VALUE(g_SceneCommandKeywords, command_rows());
PROVISIONAL_VALUE(g_SceneEffectKeywords, scene_text_rows<kSceneEffectKeywords, kSceneEffectSlot>(kEffectWords));
PROVISIONAL_STRING(k_ScenePlayerWord, "PLAYER");
PROVISIONAL_STRING(k_ScenePlayerColourWord, "PLAYER_COL");
PROVISIONAL_STRING(k_SceneFreeModelWord, "free.mdl");
PROVISIONAL_STRING(k_SceneModelFormat, "pl%02d.mdl");
PROVISIONAL_STRING(k_SceneTextureFormat, "pl%02d_%d.tex");
PROVISIONAL_STRING(k_SceneVariantFormat, "pl%02d%s.mdl");
PROVISIONAL_STRING(k_SceneAnimSuffix, ".anm");
PROVISIONAL_STRING(k_SceneControlSuffix, "_ctl");
PROVISIONAL_STRING(k_SceneVariantSuffixKind6, "_w");
PROVISIONAL_STRING(k_SceneVariantSuffix, "_g");

namespace {

constexpr u8 kCmdEnd = 0;
constexpr u8 kCmdTime = 1;
constexpr u8 kCmdCamera = 2;
constexpr u8 kCmdCameraAlt = 3;
constexpr u8 kCmdEmitter = 4;
constexpr u8 kCmdModel = 5;
constexpr u8 kCmdTarget = 6;
constexpr u8 kCmdSceneEnd = 20;
constexpr u8 kCommandLimit = 21;
constexpr s32 kEffectFirstCode = 71;
constexpr s32 kEffectSlotCodes = 85;  // slot i (from 1) gives 85 + i
constexpr u32 kNameBytes = 16;
constexpr s32 kVariantKind = 6;
constexpr s8 kSeparatorMax = 0x20;
constexpr s8 kWordMin = 32;

bool separator(u8 c) { return static_cast<s8>(c) <= kSeparatorMax; }

// Marked effect codes keep their latest effect following the emitter.
bool marked(s32 code) { return code == 88 || code == 91 || code == 97 || code == 101; }

f32 word_f32(Game g, u32 word) { return static_cast<f32>(libc::atof(g, Ptr<const char>(word))); }
s32 word_s32(Game g, u32 word) { return libc::atoi(g, Ptr<const char>(word)); }

// A new record numbered g_SceneRecordCount, or null when all 32 are made (the command is then
// ignored).
SceneRecordP new_record(Game g, u8 command) {
  if (*g_SceneRecordCount >= kSceneRecords) return SceneRecordP{};
  const SceneRecordP r = g_SceneRecords[static_cast<s32>(*g_SceneRecordCount)];
  *g_SceneRecordCount += 1;
  r->command = command;
  return r;
}

// The record of a creating command whose path is registered (path non-zero), or null. A command
// whose path is not registered still takes its record number, so that the records after it keep
// the numbers the script's later commands name; that record stays empty (no path, no object, no
// creating command: the record update passes over it).
SceneRecordP record_with_path(Game g, u8 command, u32 path) {
  const SceneRecordP r = new_record(g, path ? command : kSceneRecordEmpty);
  return path ? r : SceneRecordP{};
}

// The record named by a command's word, null when it names none made yet.
SceneRecordP scene_script_record_of(Game g, u32 word) {
  const s32 n = word_s32(g, word);
  if (n < 0 || static_cast<u32>(n) >= std::min(*g_SceneRecordCount, kSceneRecords)) return SceneRecordP{};
  return g_SceneRecords[n];
}

// name's text from its last "." on becomes `suffix` (appended when there is no "."), inside a
// buffer of kNameBytes.
void replace_suffix(Game g, Ptr<char> name, u32 suffix) {
  u32 end = 0, dot = kNameBytes;
  for (; end < kNameBytes && name[end] != 0; ++end)
    if (name[end] == '.') dot = end;
  if (dot == kNameBytes) dot = std::min(end, kNameBytes - 1);
  guest_copy_str(name.addr() + dot, suffix, kNameBytes - dot);
}

void command_model(Game g, SceneRecordP r, SceneCommandP c, u32 path) {
  GuestFrame frame(g);
  const Ptr<char> model = frame.alloc<char>(kNameBytes);
  const Ptr<char> texture = frame.alloc<char>(kNameBytes);
  const Ptr<char> anim = frame.alloc<char>(kNameBytes);
  const Ptr<char> control = frame.alloc<char>(kNameBytes);
  const Ptr<const char> model_word(c->args[1]);
  const Ptr<const char> texture_word(c->args[2]);
  const ConfigP config = g_Config.ptr();

  Anim_Bind(g, r.at(&SceneRecord::anim), path, 0.0f);
  const bool player = libc::strcasecmp(g, model_word, k_ScenePlayerWord.begin()) == 0;
  if (player) {
    libc::snprintf(g, model, kNameBytes, k_SceneModelFormat.begin(), Config_CurrentAircraft(g, config));
  } else {
    guest_copy_str(model.addr(), model_word.addr(), kNameBytes);
  }
  auto texture_name = [&] {
    if (libc::strcasecmp(g, texture_word, k_ScenePlayerColourWord.begin()) == 0) {
      libc::snprintf(g, texture, kNameBytes, k_SceneTextureFormat.begin(), Config_CurrentAircraft(g, config),
                     Config_CurrentColour(g, config));
    } else {
      guest_copy_str(texture.addr(), texture_word.addr(), kNameBytes);
    }
  };
  texture_name();
  auto anim_name = [&](Ptr<const char> from) {
    if (libc::strcmp(g, from, k_SceneFreeModelWord.begin()) == 0) {
      guest_copy_str(anim.addr(), c->args[0], kNameBytes);
    } else {
      guest_copy_str(anim.addr(), from.addr(), kNameBytes);
      replace_suffix(g, anim, k_SceneAnimSuffix.addr);
    }
  };
  anim_name(model);

  const u16 number = static_cast<u16>(*g_SceneRecordCount);  // this record's number + 1
  const ObjectP o = Obj_CreateGlobal(g, 1, 0x1000, ObjHandler(GAME_FN_TYPE(SceneObj_Handler)::addr), ObjectP{}, 0);
  r->object = o;
  if (!o) return;  // a full pool: nothing to start
  o->hit_points = static_cast<s16>(number);
  Model_StartAnimByName(g, o, model, texture, anim, 0);
  Obj_SetFlags(g, o, kSceneObjModelFlags);
  Vec4_ScaleInPlace(g, o.at(&GameObject::pos), 0.0f);
  Vec4_ScaleInPlace(g, o.at(&GameObject::rot), 0.0f);
  Vec4_ScaleInPlace(g, o.at(&GameObject::rot2), 0.0f);
  Scene_SpawnByName(g, o, model);

  if (o->anim_data != 0) {
    // The control data's name: the model name's first five characters and the suffix.
    guest_copy_str(control.addr(), model.addr(), 6);
    guest_copy_str(control.addr() + libc::strlen(g, control), k_SceneControlSuffix.addr,
                   kNameBytes - libc::strlen(g, control));
    if (const CdiEntryP e = CDI_FindByName(g, g_CDI_Registry.ptr(), control)) scene_work(o)->control = e->data;
  }

  if (!player || *g_SceneKind <= 1) return;
  const u32 suffix = *g_SceneKind == kVariantKind ? k_SceneVariantSuffixKind6.addr : k_SceneVariantSuffix.addr;
  libc::snprintf(g, model, kNameBytes, k_SceneVariantFormat.begin(), Config_CurrentAircraft(g, config), suffix);
  texture_name();
  anim_name(model);
  const ObjectP v = Obj_SpawnClass(g, 1, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  r->second = v;
  if (!v) return;
  Model_StartAnimByName(g, v, model, texture, anim, 0);
  Obj_SetFlags(g, v, kSceneObjModelFlags);
  Vec4_ScaleInPlace(g, v.at(&GameObject::pos), 0.0f);
  Vec4_ScaleInPlace(g, v.at(&GameObject::rot), 0.0f);
  Vec4_ScaleInPlace(g, v.at(&GameObject::rot2), 0.0f);
}

// One command that the walk runs: 2 when it ended the scene.
s32 run_command(Game g, SceneCommandP c, f32& time) {
  std::array<u32, kSceneCommandArgs> a;
  for (u32 k = 0; k < kSceneCommandArgs; ++k) a[k] = c.at(&SceneCommand::args)[static_cast<s32>(k)];
  switch (c->index) {
    case kCmdTime: time = word_f32(g, a[0]); break;
    case kCmdCamera: {
      const u32 path = Scene_FindScript(g, Ptr<const char>(a[0]));
      if (const SceneRecordP r = record_with_path(g, kCmdCamera, path))
        Anim_SetDataAndTime(g, r.at(&SceneRecord::anim), path, 0.0f);
      break;
    }
    case kCmdCameraAlt: {
      const bool odd = Rand_Next(g) & 1;
      const u32 path = Scene_FindScript(g, Ptr<const char>(a[0]));
      const u32 count = std::min(*g_SceneRecordCount, kSceneRecords);
      // The most recent record: an empty one (its path was not registered) stays empty.
      if (odd && path && count > 0 && g_SceneRecords[static_cast<s32>(count - 1)]->command != kSceneRecordEmpty)
        Anim_SetDataAndTime(g, g_SceneRecords[static_cast<s32>(count - 1)].at(&SceneRecord::anim), path, 0.0f);
      break;
    }
    case kCmdEmitter: {
      const u32 path = Scene_FindScript(g, Ptr<const char>(a[0]));
      const SceneRecordP r = record_with_path(g, kCmdEmitter, path);
      if (!r) break;
      const ObjectP o = Obj_CreateGlobal(g, 1, 0, ObjHandler(GAME_FN_TYPE(SceneObj_Handler)::addr), ObjectP{}, 0);
      r->object = o;
      if (o) o->hit_points = 0;
      Anim_Bind(g, r.at(&SceneRecord::anim), path, 0.0f);
      r->code = static_cast<s16>(Script_LookupKeyword(g, Ptr<const char>(a[1]), r.at(&SceneRecord::follow)));
      r->param = static_cast<s16>(std::max(word_s32(g, a[2]), 1));
      break;
    }
    case kCmdModel: {
      const u32 path = Scene_FindScript(g, Ptr<const char>(a[0]));
      if (const SceneRecordP r = record_with_path(g, kCmdModel, path)) command_model(g, r, c, path);
      break;
    }
    case kCmdTarget: {
      const u32 path = Scene_FindScript(g, Ptr<const char>(a[0]));
      const SceneRecordP r = record_with_path(g, kCmdTarget, path);
      if (!r) break;
      r->code = static_cast<s16>(word_s32(g, a[1]));
      Target_SceneBindAnim(g, static_cast<u16>(r->code), path, 0.0f);
      break;
    }
    case 7: Fade_Start(g, g_Fader.ptr(), 2, word_f32(g, a[0])); break;
    case 8: Fade_Start(g, g_Fader.ptr(), 1, word_f32(g, a[0])); break;
    case 9: Fade_Start(g, g_Fader.ptr(), 0x12, word_f32(g, a[0])); break;
    case 10: Fade_Start(g, g_Fader.ptr(), 0x11, word_f32(g, a[0])); break;
    case 11: {
      // Scene units to world units, in double precision, rounded once.
      Mtx& base = *g_SceneBaseMatrix;
      const f64 x = word_f32(g, a[0]), y = word_f32(g, a[1]), z = word_f32(g, a[2]);
      base.m[3][0] = static_cast<f32>(x / kScenePositionDivisor + kScenePositionOffset);
      base.m[3][1] = static_cast<f32>(y / kScenePositionDivisor);
      base.m[3][2] = static_cast<f32>(-z / kScenePositionDivisor + kScenePositionOffset);
      break;
    }
    case 12: {
      GuestFrame frame(g);
      const MtxP rot = frame.alloc<Mtx>();
      Mtx_RotY(g, rot, static_cast<f32>(static_cast<f64>(word_f32(g, a[0])) * kSceneAngleFactor));
      Mtx& base = *g_SceneBaseMatrix;
      for (u32 row = 0; row < 3; ++row)
        for (u32 col = 0; col < 4; ++col) base.m[row][col] = rot->m[row][col];
      break;
    }
    case 13: Radio_QueueSceneMessage(g, word_s32(g, a[0]), static_cast<s16>(word_s32(g, a[1]) / 2)); break;
    case 14:
    case 15: {
      const SceneRecordP r = scene_script_record_of(g, a[0]);
      if (!r || !r->object) break;
      const u8 msg = c->index == 14 ? MSG_SCENE_ACTION : MSG_SCENE_FIRE;
      const u32 arg = c->index == 14 ? a[1] : c.at(&SceneCommand::args).addr() + 4;
      SceneObj_Handler(g, r->object, msg, arg);
      break;
    }
    case 16:
      if (const SceneRecordP r = scene_script_record_of(g, a[0])) r->emitter_state = kSceneEmitterForced;
      break;
    case 17:
      *g_SceneSavedRangeNear = g_Gfx->fogNear;
      g_Gfx->fogNear = word_f32(g, a[0]) * kSceneRangeFactor;
      break;
    case 18:
      *g_SceneSavedRangeFar = g_Gfx->fogFar;
      g_Gfx->fogFar = word_f32(g, a[0]) * kSceneRangeFactor;
      break;
    case 19: Snd_StreamStop(g, g_SndStreamCtl.ptr(), word_s32(g, a[0])); break;
    case kCmdSceneEnd: Scene_Exit(g); return 2;
    default: break;
  }
  return 1;
}

}  // namespace

// ---- tokenising and parsing ---------------------------------------------------------------------

GAME_BODY(Script_NextToken, u32, Ptr<u32> cursor, s32 skip_current) {
  // The parser's bound: no word is read at or past it.
  const u32 end = *g_SceneTextEnd;
  u32 p = *cursor;
  if (skip_current)
    while (p < end && static_cast<s8>(load<u8>(p)) >= kWordMin) ++p;
  while (p < end && static_cast<s8>(load<u8>(p)) < kWordMin) ++p;
  *cursor = p;
  return p;
}

GAME_BODY(Scene_ParseHeader, void, u32 text) {
  // The text ends at its first "$", or at its resource's end; separators before it become NULs.
  u32 end = text;
  const u32 limit = std::max(*g_SceneTextEnd, text);
  while (end < limit && load<u8>(end) != '$') {
    if (separator(load<u8>(end))) store<u8>(end, 0);
    ++end;
  }
  *g_SceneTextEnd = end;

  // A word is whole when a NUL ends it before the text's end.
  auto whole = [end](u32 word) {
    if (word >= end) return false;
    for (u32 p = word; p < end; ++p)
      if (load<u8>(p) == 0) return true;
    return false;
  };

  GuestFrame frame(g);
  const Ptr<u32> cursor = frame.alloc<u32>();
  *cursor = text;
  u32 n = 0, out = 0;
  const Ptr<SceneKeywordRow> rows = g_SceneCommandKeywords.begin();
  while (out + 1 < kSceneCommands) {
    const u32 word = Script_NextToken(g, cursor, static_cast<s32>(n));
    ++n;
    if (!whole(word)) return;
    u32 j = 0;
    for (; j <= kSceneCommandKeywords && rows[static_cast<s32>(j)].word != 0; ++j)
      if (libc::strcasecmp(g, Ptr<const char>(word), Ptr<const char>(rows[static_cast<s32>(j)].word)) == 0) break;
    if (j > kSceneCommandKeywords || rows[static_cast<s32>(j)].word == 0) continue;

    const SceneCommandP c = g_SceneCommands[static_cast<s32>(out)];
    const u8 count = std::min<u8>(rows[static_cast<s32>(j)].count, kSceneCommandArgs);
    for (u32 m = 0; m < count; ++m) {
      const u32 arg = Script_NextToken(g, cursor, 1);
      if (!whole(arg)) {
        // The text ends inside the command: it is dropped.
        libc::memset(g, c, 0, sizeof(SceneCommand));
        return;
      }
      c->args[m] = arg;
    }
    c->index = static_cast<u8>(j);
    c->count = count;
    ++out;
    if (j == kCmdEnd) return;
  }
}

GAME_BODY(Script_LookupKeyword, s32, Ptr<const char> word, Ptr<u8> follow) {
  s32 code = -1;
  for (u32 i = 0; i < kSceneEffectKeywords; ++i)
    if (libc::strcasecmp(g, word, g_SceneEffectKeywords[static_cast<s32>(i)]) == 0)
      code = i == 0 ? kEffectFirstCode : kEffectSlotCodes + static_cast<s32>(i);
  if (marked(code)) *follow = 1;
  return code;
}

// ---- the timeline walk --------------------------------------------------------------------------

s32 scene_walk_timeline(Game g, f32 t0, f32 t1) {
  f32 time = 0.0f;
  for (u32 i = 0; i < kSceneCommands; ++i) {
    const SceneCommandP c = g_SceneCommands[static_cast<s32>(i)];
    const u8 index = c->index;
    if (index == kCmdEnd) break;
    if (index >= kCommandLimit) continue;
    bool run;
    if (index == kCmdTime) {
      run = true;
    } else if (index == kCmdSceneEnd) {
      run = time <= t1;
    } else {
      run = time == t1 || (t0 < time && time < t1);
    }
    if (run && run_command(g, c, time) == 2) return 2;
  }
  return 1;
}
