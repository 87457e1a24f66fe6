// The radio object: creation with its stores, banks and speaker lists; the update that picks,
// delays, starts and ends messages and fires the mission events bound to radio lines; the
// subtitle's draw pass; and the start of one message's voice and subtitle.
#include "game/mission/radio/radio_object.h"

#include <array>
#include <string_view>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/libc/libc.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/units/entity.h"
#include "game/units/focus_entity.h"
#include "game/units/npc.h"
#include "game/weapons/projectile.h"

namespace {

// Chosen: the names the radio loads by (the image's strings are not known).
constexpr std::array<std::string_view, kRadioNameCount> kNames{
    "RADIO_HQ",       "RADIOMES_HQ",     "RADIONAME",                                        // 0, 3
    "RADIO_WING_A",   "RADIOMES_WING_A", "RADIO_WING_B", "RADIOMES_WING_B",                  // 1
    "RADIO_VS",       "RADIOMES_VS",                                                         // 5
    "RADIO_SP1",      "RADIO_SP2",       "RADIO_SP3",    "RADIO_SP4",       "RADIO_SP5",     // 6: banks
    "RADIOMES_SP1",   "RADIOMES_SP2",    "RADIOMES_SP3", "RADIOMES_SP4",    "RADIOMES_SP5",  // 6: lists
    "RADIO_TWR",      "RADIOMES_TWR",                                                        // 4
    "RADIOMES_M%02d", "RADIO_M%02d",                                                         // 2 and 3
    "RADIOTEXT",                                                                             // the subtitles
};
constexpr std::array<char, kRadioNameCount * kRadioNameRoom> name_cells() {
  std::array<char, kRadioNameCount * kRadioNameRoom> cells{};
  for (u32 n = 0; n < kRadioNameCount; ++n)
    for (u32 i = 0; i < kNames[n].size() && i + 1 < kRadioNameRoom; ++i) cells[n * kRadioNameRoom + i] = kNames[n][i];
  return cells;
}

}  // namespace

PROVISIONAL_VALUE(k_RadioNames, name_cells());
// Chosen: the speaker-name file's name.
PROVISIONAL_STRING(k_RadioLabelFormat, "RADIONAME");
// Chosen: scale byte 100 is scale 1; the blasts come in the last half second of a line, the
// special unit's halfway to the player (with the ratio constant at 1) and 20 above it; index 8
// marks the unit in the last second; the launch starts two seconds before the line ends, 20
// above the player, aimed 500 ahead; index 14's blast 50 above and 500 ahead of the player.
PROVISIONAL_VALUE(k_RadioConstants,
                  std::array<f32, 9>{100.0f, 30.0f, 2.0f, 20.0f, 60.0f, 120.0f, 10.0f, 50.0f, 500.0f});

namespace {

constexpr u8 kSceneUpdate = 0;       // the world's run mode in which the radio always runs
constexpr u8 kLastVoicedScene = 18;  // scenes up to this one keep their own voices: subtitles only
constexpr s16 kQuietMost = 0x7FFF;
constexpr u8 kNoScene = 255;
constexpr s32 kSpecialKinds = 5;
constexpr u32 kStoreBytes = 256;  // cleared in each store from its byte 32

// The messages bound to mission events, the campaign indices that hold them and their work bits.
constexpr s16 kLaunchLine = 617;
constexpr s32 kEndBitIndex = 4;
constexpr s16 kEndBitLine = 1242;
constexpr s32 kReplaySoundIndex = 20;
constexpr u32 kReplaySound = 0x0600000A;
constexpr u32 kUnitMarkBit = 0x400;
constexpr s16 kLaunchFrames = 70;
constexpr s8 kLaunchWeapon = 98;

RadioStateP radio_work(ObjectP o) { return RadioStateP(o.at(&GameObject::work).addr()); }
TypedMessageP subtitle() { return g_RadioSubtitle.ptr(); }
Ptr<const RadioConstants> constants() { return k_RadioConstants.ptr(); }
bool running(Game g, RadioStateP s) { return Obj_GetRunMode(g) == kSceneUpdate || s->scene_flag != 0; }

// A bank of the sound manager in a voice slot: -1 when the manager has none for the name.
s32 load_bank(Game g, Ptr<const char> name) { return static_cast<s16>(Snd_LoadBank(g, g_SoundManager.ptr(), name, 0)); }

// A speaker's message resource and id list; its bit when the resource exists.
void load_speaker(Game g, RadioStateP s, s32 speaker, Ptr<const char> resource_name, bool talks) {
  const u32 res = Res_GetByName(g, resource_name);
  if (res == 0) return;
  s->speakers[speaker].resource = res;
  s->speakers[speaker].ids = Ptr<s16>(res + 8);
  if (talks) s->speaker_mask = s->speaker_mask | (1u << speaker);
}
void load_voiced_speaker(Game g, RadioStateP s, s32 speaker, RadioName bank, RadioName resource) {
  s->slot_banks[kRadioSpeakerSlot[speaker]] = load_bank(g, radio_name(bank));
  load_speaker(g, s, speaker, radio_name(resource), true);
}

void radio_object_create(Game g, ObjectP o) {
  Obj_SetSubtype(g, o, 0);
  Obj_SetModelKind(g, o, 0);
  guest_fill(subtitle(), 0, sizeof(TypedMessage));
  // The text service finds the subtitles' texts by their set's name.
  libc::snprintf(g, subtitle().at(&TypedMessage::file), sizeof(TypedMessage::file), radio_name(kRadioTextSet));

  const RadioStateP s = radio_work(o);
  const ObjectP entries = Obj_CreatePassive(g, o);
  const ObjectP tables = entries ? Obj_CreatePassive(g, o) : ObjectP{};
  // Without its stores (the object pool is full) there is no radio: every queue call then does
  // nothing.
  if (!tables) {
    if (entries) Obj_DestroyPassive(g, entries);
    s->entry_store = 0;
    s->table_store = 0;
    *g_RadioState = RadioStateP{};
    return;
  }
  s->entry_store = entries.addr();
  s->entries = Ptr<RadioQueueEntry>(entries.addr() + kPassiveData);
  s->table_store = tables.addr();
  s->speakers = Ptr<RadioSpeakerTable>(tables.addr() + kPassiveData);
  // Each store is cleared whole (a typed pointer would clear only its first entry).
  guest_fill(s->entries.addr(), 0, kStoreBytes, kStoreBytes);
  guest_fill(s->speakers.addr(), 0, kStoreBytes, kStoreBytes);
  for (s32 i = 0; i < kRadioEntries; ++i) Radio_FreeEntry(g, s->entries + i);
  for (s32 k = 0; k < kRadioRecent; ++k) s->recent[k] = -1;
  s->bank = -1;
  for (s32 k = 0; k < 6; ++k) s->slot_banks[k] = -1;
  s->voice = -1;
  s->speaker_mask = 0;

  load_voiced_speaker(g, s, 0, kRadioBank0, kRadioRes0);
  load_speaker(g, s, 3, radio_name(kRadioRes3), false);
  const u32 radio_flags = Mission_GetRadioFlags(g);
  if (radio_flags & 0x100)
    load_voiced_speaker(g, s, 1, kRadioBank1A, kRadioRes1A);
  else if (radio_flags & 0x200)
    load_voiced_speaker(g, s, 1, kRadioBank1B, kRadioRes1B);

  const ConfigP c = g_Config.ptr();
  const s32 special = Config_GetByte340(g, c);
  if (Config_GetPlayMode(g, c) == PLAYMODE_MULTIPLAYER) {
    load_voiced_speaker(g, s, 5, kRadioBank5, kRadioRes5);
  } else if (special != 0) {
    if (special >= 1 && special <= kSpecialKinds)
      load_voiced_speaker(g, s, 6, static_cast<RadioName>(kRadioBank6 + special - 1),
                          static_cast<RadioName>(kRadioRes6 + special - 1));
  } else {
    load_voiced_speaker(g, s, 4, kRadioBank4, kRadioRes4);
    GuestFrame frame(g);
    const Ptr<char> name = frame.alloc<char>(kRadioNameRoom);
    const s32 mission = Config_GetMissionId(g, c);
    libc::snprintf(g, name, kRadioNameRoom, radio_name(kRadioRes2Format), mission);
    const u32 res = Res_GetByName(g, name);
    if (res != 0) {
      s->speakers[2].resource = res;
      s->speakers[2].ids = Ptr<s16>(res + 8);
      libc::snprintf(g, name, kRadioNameRoom, radio_name(kRadioBank23Format), mission);
      s->slot_banks[kRadioSpeakerSlot[2]] = load_bank(g, name);
      s->speaker_mask = s->speaker_mask | (1u << 2);
    }
  }

  s->current = RadioEntryP{};
  s->sequence = 0;
  s->scene_flag = 0;
  s->quiet = 0;
  s->one_shot = 0;
  s->sequence_mask = 0;
  s->flags = 0;
  s->scene_number = kNoScene;
  s->delayed_id = -1;
  s->countdown = 0;

  libc::snprintf(g, subtitle().at(&TypedMessage::speakerFile), kRadioLabelRoom, k_RadioLabelFormat.ptr());
  subtitle()->speakerTable = s->speakers[3].ids.addr();
  *g_RadioState = s;
}

// ---- the mission events of radio lines --------------------------------------------------------

Vec4 player_position() { return ObjectP(*g_PlayerTransform)->pos; }

Vec4 offset(Vec4 v, f32 dy, f32 dz) {
  v.y += dy;
  v.z += dz;
  return v;
}

void explode(Game g, const Vec4& at) {
  GuestFrame frame(g);
  const Vec4P p = frame.alloc<Vec4>();
  *p = at;
  Wpn_ExplodeTracked(g, p);
}

void fired(RadioEntryP e, MissionWorkP w) {
  e->flags = static_cast<u8>(e->flags | RADIO_ENTRY_EVENT_FIRED);
  w->flags |= MISSIONF_HAZARD_REQUEST;
}

// The special unit's blast between it and the player (indices 3 and 16); tried again at the
// next update while the slot holds no object.
void special_unit_blast(Game g, RadioEntryP e, MissionWorkP w) {
  const s32 slot = Mission_GetSpecialUnitSlot(g, w->mission_index);
  if (slot < 0 || slot >= kEntitySlots) return;
  const UnitP unit = g_EntitySlots[slot]->object;
  if (!unit) return;
  const Vec4 unit_pos = ObjectP(unit.addr())->pos;
  GuestFrame frame(g);
  const Vec4P point = frame.alloc<Vec4>();
  const Vec4 player = player_position();
  *point = Vec4{player.x + unit_pos.x, player.y + unit_pos.y, player.z + unit_pos.z, player.w + unit_pos.w};
  Vec4_MulByRatio(g, point, constants()->k2);
  point->y = unit_pos.y + constants()->k3;
  Wpn_ExplodeTracked(g, point);
  fired(e, w);
}

// Index 8: the focus unit is marked for the mission script.
void mark_focus_unit(Game g, RadioEntryP e, MissionWorkP w) {
  const s32 slot = Entity_FocusByte31(g);
  if (slot < 0 || slot >= kEntitySlots) return;
  const RecordP record = g_EntitySlots[slot]->record;
  if (!record) return;
  record->event_flags = record->event_flags | kUnitMarkBit;
  fired(e, w);
}

// Index 14: a missile launched over the player once per message, then a blast ahead of him.
void launch_and_blast(Game g, RadioEntryP e, MissionWorkP w, f32 t) {
  const Ptr<const RadioConstants> k = constants();
  if (t < k->k5 && !(w->flags & MISSIONF_RADIO_80000)) {
    GuestFrame frame(g);
    const Vec4P from = frame.alloc<Vec4>();
    const Vec4P to = frame.alloc<Vec4>();
    *from = offset(player_position(), k->k3, 0.0f);
    *to = offset(*from, 0.0f, k->k6 * k->k7);
    Wpn_LaunchAt(g, ObjectP{}, from, to, kLaunchFrames, kLaunchWeapon, 1);
    w->flags |= MISSIONF_RADIO_80000;
  }
  if (t < k->k1) {
    Vec4 point = offset(player_position(), k->k7, k->k8);
    if (point.y < k->k3) point.y = k->k3;
    explode(g, point);
    fired(e, w);
  }
}

void line_events(Game g, RadioEntryP e) {
  const MissionWorkP w = g_MissionWork.ptr();
  if (w->state != MISSION_PHASE1 && w->state != MISSION_PHASE2) return;
  const f32 t = subtitle()->timer;
  if (!(t > 0.0f)) return;
  const Ptr<const RadioConstants> k = constants();
  const s32 index = w->mission_index;
  const s16 id = e->id;
  if ((index == 3 || index == 16) && (id == 1149 || id == 857)) {
    if (t < k->k1) special_unit_blast(g, e, w);
  } else if (index == 8 && (id == 2973 || id == 2953)) {
    if (t < k->k4) mark_focus_unit(g, e, w);
  } else if (index == 14 && id == kLaunchLine) {
    launch_and_blast(g, e, w, t);
  }
}

// ---- update and draw ----------------------------------------------------------------------------

void radio_object_update(Game g, RadioStateP s) {
  if (!running(g, s)) return;
  if (Obj_GetRunMode(g) == kSceneUpdate) s->scene_flag = 0;
  VLM_Timer_DecByDeltaRounded(g, g_FontSvc.addr, subtitle().addr());
  if (s->countdown > 0) s->countdown = static_cast<s16>(s->countdown - 1);

  const MissionWorkP w = g_MissionWork.ptr();
  if (!s->current) {
    const RadioEntryP e = Radio_PickNext(g);
    if (e) {
      const s32 delay = Radio_TimingClass(g, e->id);
      if (delay != 0 && e->id != s->delayed_id) {
        s->delayed_id = e->id;
        s->countdown = static_cast<s16>(delay);
      }
      if (delay == 0) s->countdown = 0;
      if (s->countdown == 0) {
        s->current = e;
        subtitle()->state = kTypedNew;
        Radio_PlayVoice(g, subtitle(), s, e);
        if (subtitle()->record == kLaunchLine) w->flags &= ~MISSIONF_RADIO_80000;
      }
    }
  }
  const RadioEntryP e = s->current;
  if (!e) return;
  if (!(e->flags & RADIO_ENTRY_EVENT_FIRED)) line_events(g, e);
  if (subtitle()->state == kTypedNew) {
    if (w->mission_index == kReplaySoundIndex && (e->id == 1617 || e->id == 1618 || e->id == 1626)) {
      const ObjectP player(*g_PlayerTransform);
      Replay_PlaySound(g, kReplaySound, player.at(&GameObject::pos), Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
    }
    return;
  }
  if (subtitle()->state == kTypedFinished) {
    if (w->mission_index == kEndBitIndex && e->id == kEndBitLine) w->flags |= MISSIONF_METER_CUT_OFF;
    Radio_FreeEntry(g, e);
    s->current = RadioEntryP{};
  }
}

void draw(Game g, RadioStateP s) {
  if (!running(g, s)) return;
  if (s->current) {
    s->quiet = 0;
    Mes_DrawTyped(g, MesColourPairP(g_FontSvc.addr), subtitle());
  } else if (s->quiet < kQuietMost) {
    // The count stops at its top: turned negative it would hold chatter back for good.
    s->quiet = static_cast<s16>(s->quiet + 1);
  }
}

void destroy(Game g, RadioStateP s) {
  if (s->entry_store) Obj_DestroyPassive(g, ObjectP(s->entry_store));
  if (s->table_store) Obj_DestroyPassive(g, ObjectP(s->table_store));
  *g_RadioState = RadioStateP{};
}

}  // namespace

GAME_BODY(Radio_Handler, void, ObjectP o, u8 msg, u32) {
  const RadioStateP s = radio_work(o);
  switch (msg) {
    case MSG_CREATE: radio_object_create(g, o); break;
    case MSG_UPDATE:
      if (s->entry_store) radio_object_update(g, s);
      break;
    case MSG_DESTROY: destroy(g, s); break;
    case MSG_RADIO_DRAW:
      if (s->entry_store) draw(g, s);
      break;
    default: break;
  }
}

GAME_BODY(Radio_PlayVoice, void, TypedMessageP t, RadioStateP s, RadioEntryP e) {
  if (!Radio_IsSpeakerEnabled(g, e->speaker)) return;
  const f32 scale = static_cast<f32>(e->scale) / constants()->scale_divisor;
  s->bank = s->slot_banks[kRadioSpeakerSlot[e->speaker]];
  t->align = e->alignment;
  t->scale = scale;
  t->record = e->id;
  t->mode = 0;
  t->x = e->x;
  t->y = e->y;
  t->linger = kRadioSubtitleHold;
  if (t->state != kTypedNew) return;
  if (s->scene_flag != 0 && s->scene_number <= kLastVoicedScene) return;
  if (s->bank < 0) return;
  // The voice's entry is the id's place in the speaker's list; the search stops at the list's
  // end, and never reads past the resource.
  const RadioSpeakerTable table = *(s->speakers + e->speaker);
  const s32 count = radio_list_length(g, table);
  s32 index = -1;
  for (s32 i = 0; i < count; ++i)
    if (table.ids[i] == e->id) {
      index = i;
      break;
    }
  s->voice = Snd_PlaySeEx(g, g_SoundManager.ptr(), SndBank<s32>(s->bank), SndEntry<s32>(index), -1);
}
