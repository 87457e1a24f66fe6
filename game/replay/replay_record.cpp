// Replay recording: the switch, the frame record of every recorded object, the event recorder
// and the sticky events, and what a loaded save restores.
#include "game/replay/replay_record.h"
#include "game/multiplayer/modes/flags.h"

#include <algorithm>
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/replay/replay_save.h"
#include "game/units/targets/targets.h"
#include "runtime/core/alx.h"

namespace {

// Packs the game's state once a frame into a scratch buffer and appends it to the replay stream:
// the player's position, the delta time, object entries ended by -1, then events ended by -1.
// Events gather in a second scratch between frames; Replay_FrameUpdate copies them behind the
// object entries and then rewinds that scratch. Frame and event recording both hang on one switch,
// which begin, end and resume turn. Sticky events only set bits in an object's slot, and
// Replay_RecordObject has them written out again periodically. The rest restores a loaded save's
// bounds and settings and keeps a table of sound voices.
constexpr u32 kReplayRecordNameBytes = 16;
constexpr u32 kPeriodMask = 31;                 // sticky events every 32 frames
constexpr u32 kPlayerPeriodMask = 3;            // every 4 for the player
// Id 2, state and part count 2, then 30 for each part: nine 16-bit pose values (18) and 12 state
// bytes, 124 in all.
constexpr u32 kEntryBytesMax = 2 + 2 + 4 * 30;  // a target of four parts is the largest entry
constexpr u32 kSlotBankBytes = kReplaySlotBanks * sizeof(ReplaySlotBank);

// The payload bytes of the event kinds (kinds 23 to 26: see the sticky events).
constexpr u8 kEventBytes[kReplayEventKinds] = {0, 0, 0, 28, 28, 16, 28, 0, 40, 28, 0,  12, 0, 0,
                                               8, 0, 0, 0,  2,  36, 32, 1, 0,  0,  32, 0,  0, 0};

s16 replay_record_fine(f32 v) { return static_cast<s16>(alx_trunc_w_s(v * kReplayFineScale)); }
s8 replay_record_coarse(f32 v) { return static_cast<s8>(alx_trunc_w_s(v * kReplayCoarseScale)); }
u8 cut8(f32 v) { return static_cast<u8>(alx_trunc_w_s(v)); }

void write_position(Game g, ReplayCursorP c, ObjectP o) {
  ReplayCursor_Write(g, c, o.at(&GameObject::pos).as<const void>(), 12);
}

void write_fine_rotation(Game g, ReplayCursorP c, const Vec4& r, bool low_bit) {
  // The lowest bit of x is given up to carry the flag, so x loses one step of precision: 101 with
  // the flag clear is stored as 100. y and z keep all their bits.
  const s16 x = static_cast<s16>((replay_record_fine(r.x) & ~1) | (low_bit ? 1 : 0));
  ReplayCursor_WriteI16(g, c, x);
  ReplayCursor_WriteI16(g, c, replay_record_fine(r.y));
  ReplayCursor_WriteI16(g, c, replay_record_fine(r.z));
}

void write_player(Game g, ReplayCursorP c, ObjectP o) {
  const PlayerAircraft& p = *g_PlayerAircraft;
  write_position(g, c, o);
  // The view engine layer flag: the player's per-view engine sound is playing.
  write_fine_rotation(g, c, o->rot2, *g_PlayerSfxVoices[kVoiceGun] >= 0);
  // The factors come to 4.5, so an airspeed of 100 is stored as 450; the fraction is cut, and the
  // result has to fit 16 signed bits.
  const f32 speed =
      p.airspeed * kReplaySpeedFactors[0] * kReplaySpeedFactors[1] * kReplaySpeedFactors[2] / kReplaySpeedFactors[3];
  ReplayCursor_WriteI16(g, c, static_cast<s16>(alx_trunc_w_s(speed)));
  // Maps -1..1 to 0..100: -1 gives 0, -0.5 gives 25 and 1 gives 100.
  for (f32 axis : {p.pitch_input, p.yaw_input, p.roll_input})
    ReplayCursor_WriteU8(g, c, cut8(axis * kReplayAxisScale + kReplayAxisScale));
  for (f32 blend : {p.nozzle_anim, p.airbrake_blend, p.afterburner_blend, p.throttle})
    ReplayCursor_WriteU8(g, c, cut8(blend * kReplayBlendScale));
  // The share of the allowed pitch or roll rate in use, whichever is larger; it stays 0 while
  // there is no flight row to give the limits.
  f32 effort = 0.0f;
  if (const PlRowP row = *g_PlayerFlightRow) {
    effort = std::max(std::fabs(p.pitch_vel / row->pitch_rate), std::fabs(p.roll_vel / row->roll_rate));
    // The test is negated so that a NaN from 0/0 also takes the ceiling; a plain "greater than"
    // would let it through to the byte conversion.
    if (!(effort <= kReplayEffortCeiling)) effort = kReplayEffortCeiling;  // a zero limit counts as the ceiling
  }
  ReplayCursor_WriteU8(g, c, cut8(effort * kReplayEffortScale));
}

void write_generic(Game g, ReplayCursorP c, ObjectP o, ReplaySlotEntryP e) {
  write_position(g, c, o);
  // The fine kind passes x's own low bit back in, so here the bit is rotation data and not a flag.
  if (o->replay_kind == kReplayKindFine) {
    write_fine_rotation(g, c, o->rot2, replay_record_fine(o->rot2.x) & 1);
  } else {
    ReplayCursor_WriteS8(g, c, replay_record_coarse(o->rot2.x));
    ReplayCursor_WriteS8(g, c, replay_record_coarse(o->rot2.y));
    ReplayCursor_WriteS8(g, c, replay_record_coarse(o->rot2.z));
  }
  // Nothing in the entry tells whether this byte is present, so a reader has to take that from the
  // same slot flag.
  if (e->flags & kReplaySlotRecordsByte200) ReplayCursor_WriteU8(g, c, o->effect_strength);
}

void write_target(Game g, ReplayCursorP c, ObjectP o) {
  ReplayCursor_WriteS8(g, c, static_cast<s8>(*Target_ExtraStateAddr(g, o)));
  // A negative count becomes 0 and a large one is cut to the limit, which keeps the entry within
  // kEntryBytesMax.
  const s32 parts = std::clamp(Target_CountParts(g, o), 0, static_cast<s32>(kReplayPartsPerTarget));
  ReplayCursor_WriteS8(g, c, static_cast<s8>(parts));
  // Both target kinds share this layout, but the mission target ends here: its part count is
  // written although no part data follows.
  if (o->replay_kind != kReplayKindTarget) return;
  for (s32 i = 0; i < parts; ++i) {
    const u32 pose = Target_PartPos(g, o, i).addr();
    // The pose is read as three vectors 16 bytes apart; the fourth float of each is left out.
    for (u32 v : {0u, 16u, 32u})
      for (u32 k = 0; k < 3; ++k) ReplayCursor_WriteI16(g, c, replay_record_fine(load<f32>(pose + v + 4 * k)));
    ReplayCursor_Write(g, c, Target_PartStateAddr(g, o, i).as<const void>(), 12);
  }
}

void write_coarse(Game g, ReplayCursorP c, ObjectP o) {
  write_position(g, c, o);
  ReplayCursor_WriteS8(g, c, replay_record_coarse(o->rot2.x));
  ReplayCursor_WriteS8(g, c, replay_record_coarse(o->rot2.y));
  ReplayCursor_WriteS8(g, c, replay_record_coarse(o->rot2.z));
}

void write_network(Game g, ReplayCursorP c, ObjectP o) {
  write_position(g, c, o);
  ReplayCursor_WriteS8(g, c, NetObj_GetByte274(g, o));
  ReplayCursor_Write(g, c, NetObj_GetBlock260(g, o), 8);
}

// Room left in the event scratch for an entry of n bytes (id, kind, payload, alignment).
bool event_fits(u32 n) {
  const ReplayCursor& c = *g_ReplayEvents;
  // Counts id (2), kind (1), the payload and one pad byte, whether the pad is needed or not. A
  // payload of 28 asks for 32.
  return c.position - c.base + 3 + n + 1 <= kReplayScratchBytes;
}

// The registry names of the object's model and texture set, when both are present: the
// registry entries that the model records of its two slots keep (an entry begins with its name).
bool model_names(ObjectP o, u32& model, u32& texture) {
  // Slot 0 counts as no model, and the upper bounds must be checked before the slots index the
  // model table.
  if (o->base_model_slot == 0 || o->base_texture_slot == 0 || o->base_model_slot >= kGfxModelSlots ||
      o->base_texture_slot >= kGfxModelSlots)
    return false;
  model = g_Gfx->models[o->base_model_slot].model_entry;
  texture = g_Gfx->models[o->base_texture_slot].texture_entry;
  return model != 0 && texture != 0;
}

// Copies the events of the frame into the frame scratch behind the cursor, whole entries only,
// as many as leave room for the terminator and the pad.
void copy_events(Game g, ReplayCursorP c) {
  const u32 base = g_ReplayEvents->base;
  const u32 size = g_ReplayEvents->position - base;
  // Keeps 2 bytes for the closing -1 and 3 for padding to a word. The object loop stops early
  // enough that this unsigned subtraction cannot go below 0: entries leave at least 7 bytes, and
  // the first -1 takes 2 of them.
  const u32 room = kReplayScratchBytes - (c->position - c->base) - 2 - 3;
  u32 n = size;
  if (n > room) {
    // Walk the entries by their kinds' sizes and keep those that fit.
    n = 0;
    while (n < size) {
      const u8 kind = load<u8>(base + n + 2);
      // Must match how the event was written: 3 bytes of id and kind, the payload, then alignment
      // to 2. A payload of 1 at n = 0 gives 4, one of 28 gives 32. This holds only if
      // Replay_RecordEvent was given the length in kEventBytes.
      const u32 next = (n + 3 + (kind < kReplayEventKinds ? kEventBytes[kind] : 0) + 1) & ~1u;
      // An unknown kind has no known length, so the walk cannot go past it; that entry and those
      // behind it are dropped.
      if (next > room || kind >= kReplayEventKinds) break;
      n = next;
    }
  }
  ReplayCursor_Write(g, c, Ptr<const void>(base), n);
}

}  // namespace

ReplayLayout replay_layout(u32 kind) {
  // Chosen pairings of the game's two kind tables beyond the bound ones (1 player, 2 network,
  // 9 and 10 target, 15 generic fine).
  switch (kind) {
    case 0: return ReplayLayout::Empty;
    case kReplayKindPlayer: return ReplayLayout::Player;
    case kReplayKindNetwork:
    case 13:
    case 14: return ReplayLayout::Network;
    case kReplayKindShot: return ReplayLayout::PositionCoarse;
    case kReplayKindTarget:
    case kReplayKindMissionTarget: return ReplayLayout::Target;
    default: return ReplayLayout::Generic;
  }
}

u32 replay_event_bytes(u32 kind) { return kind < kReplayEventKinds ? kEventBytes[kind] : 0; }

GAME_BODY(Replay_BeginRecording, void) {
  // A second call while recording, or one during playback, changes nothing, so a running recording
  // keeps its stream and slots.
  if (*g_ReplayRecording || *g_ReplayPlaying) return;
  *g_ReplayRecording = 1;
  *g_ReplayAircraft[0] = Config_CurrentAircraft(g, g_Config.ptr());
  *g_ReplayAircraft[1] = Config_CurrentColour(g, g_Config.ptr());
  *g_ReplayAircraft[2] = Config_GetByte333(g, g_Config.ptr());
  *g_ReplayMissionFlags = Mission_GetRadioFlags(g);
  ReplayCursor_Init(g, g_ReplayEvents.ptr(), *g_ReplayEventScratch);
  guest_fill(*g_ReplayFrameScratch, 0, kReplayScratchBytes, kReplayScratchBytes);
  guest_fill(g_ReplaySlots->addr(), 0, kSlotBankBytes, kSlotBankBytes);
  ReplaySnd_ClearChannels(g);
  Replay_ClearReleaseList(g);
  ReplayStream_Reset(g, g_ReplayStream.ptr());
}

GAME_BODY(Replay_EndRecording, void) {
  if (!*g_ReplayRecording) return;
  *g_ReplayRecording = 0;
  *g_ReplayLastFrame = ReplayStream_GetCounter(g, g_ReplayStream.ptr());
  *g_ReplayFirstRecord = ReplayStream_GetTail(g, g_ReplayStream.ptr());
}

GAME_BODY(Replay_ResumeRecording, void) {
  // Turns only the switch back on; unlike Replay_BeginRecording it leaves the stream, slots and
  // pending events as they are.
  if (!*g_ReplayRecording && !*g_ReplayPlaying) *g_ReplayRecording = 1;
}

GAME_BODY(Replay_GetFrameCounter, u32) { return ReplayStream_GetCounter(g, g_ReplayStream.ptr()); }

GAME_BODY(Replay_FrameUpdate, void) {
  // A frame in another run mode appends no record. Its events are not rewound either, so they go
  // out with the next record.
  if (!*g_ReplayRecording || Obj_GetRunMode(g) != 0) return;
  GuestFrame frame(g);
  const ReplayCursorP c = frame.alloc<ReplayCursor>();
  ReplayCursor_Init(g, c, *g_ReplayFrameScratch);
  if (const ObjectP player = *g_PlayerTransform) {
    write_position(g, c, player);
  } else {
    // Without a player the 12 bytes are still passed over, so the delta time stays at offset 12.
    ReplayCursor_Skip(g, c, 12);
  }
  ReplayCursor_WriteF32(g, c, *g_ft_delta_60HzTicks);
  // Entries that would leave no room for both terminators and the largest entry are dropped.
  const u32 entries_end = c->base + kReplayScratchBytes - 2 - 2 - 3;
  // An entry's size is unknown until it is written, so room for the largest one is required each
  // time, even for a small object.
  for (ObjectP o = Obj_First(g, g_ObjectTable.ptr()); o; o = Obj_Next(g, g_ObjectTable.ptr(), o))
    if (o->replay_kind != 0 && c->position + kEntryBytesMax <= entries_end) Replay_RecordObject(g, o, c);
  ReplayCursor_WriteI16(g, c, -1);
  // Has to follow the object loop, because Replay_EmitStickyEvents adds events during it, and
  // precede the rewind below, which discards them.
  copy_events(g, c);
  ReplayCursor_WriteI16(g, c, -1);
  ReplayCursor_Rewind(g, g_ReplayEvents.ptr());

  const u32 d = ReplayCursor_GetSize(g, c);
  // Adds the 4 bytes at the payload's start that the copy below skips, and rounds up to a word: d
  // = 45 gives e = 52, of which 48 are copied, 3 of them padding.
  const u32 e = (d + 4 + 3) & ~3u;
  const u32 payload = ReplayStream_Append(g, g_ReplayStream.ptr(), e);
  // If the append yields 0, this frame's data is dropped, but the queued releases are still
  // applied.
  if (payload != 0) guest_copy(payload + 4, *g_ReplayFrameScratch, e - 4, e - 4);
  Replay_ApplyReleases(g);
}

GAME_BODY(Replay_RecordObject, void, ObjectP o, ReplayCursorP c) {
  const s32 id = Replay_GetObjectId(g, o);
  if (id == -1) return;
  GuestFrame frame(g);
  const Ptr<u32> entry_addr = frame.alloc<u32>();
  Replay_GetSlot(g, Ptr<u32>(), entry_addr, id);
  const ReplaySlotEntryP e(*entry_addr);
  const u32 counter = ReplayStream_GetCounter(g, g_ReplayStream.ptr());
  // Leaves out odd records. Both sticky periods fall on even counters, so a half-rate object does
  // not miss its sticky events.
  if ((e->flags & kReplaySlotHalfRate) && (counter & 1)) return;
  ReplayCursor_WriteI16(g, c, static_cast<s16>(id));
  // Without the active mark the entry is the bare id, except that the player and shots still give
  // their position.
  if (!(id & kReplayIdActive)) {
    if (o->replay_kind == kReplayKindPlayer || o->replay_kind == kReplayKindShot) write_position(g, c, o);
  } else {
    const ReplayLayout layout = replay_layout(o->replay_kind);
    switch (layout) {
      case ReplayLayout::Player: write_player(g, c, o); break;
      case ReplayLayout::Generic: write_generic(g, c, o, e); break;
      case ReplayLayout::Target: write_target(g, c, o); break;
      case ReplayLayout::PositionCoarse: write_coarse(g, c, o); break;
      case ReplayLayout::Position: write_position(g, c, o); break;
      case ReplayLayout::Network: write_network(g, c, o); break;
      case ReplayLayout::Empty: break;
    }
    const u32 mask = layout == ReplayLayout::Player ? kPlayerPeriodMask : kPeriodMask;
    // The player repeats its sticky events at counters 0, 4, 8 and other objects at 0, 32, 64.
    // They go to the event scratch, not to this cursor.
    if (e->sticky != 0 && (counter & mask) == 0) Replay_EmitStickyEvents(g, o, e, id);
  }
  // Keeps the next id on an even offset: a coarse entry of 2 + 15 bytes is padded to 18.
  ReplayCursor_Align(g, c, 2);
}

GAME_BODY(Replay_RecordEvent, void, ObjectP o, u32 kind, u32 data, u32 length) {
  if (!*g_ReplayRecording || !o || o->replay_kind == 0) return;
  // Kinds 23 to 26 are not written now; they only leave a bit in the slot. The range test relies
  // on their numbers being consecutive.
  if (kind >= kReplayEventHandlerSwap && kind <= kReplayEventForcedView) {
    Replay_MarkStickyEvent(g, o, kind);
    return;
  }
  const bool removed_shot = kind == kReplayEventRemoved && o->replay_kind == kReplayKindShot;
  const s32 id = Replay_GetObjectId(g, o);
  if (id == -1) return;
  const u32 n = data != 0 ? length : 0;
  // An event that does not fit is dropped whole, yet a removed shot's release below is still
  // queued.
  if (event_fits(n)) {
    const ReplayCursorP c = g_ReplayEvents.ptr();
    ReplayCursor_WriteI16(g, c, static_cast<s16>(id));
    ReplayCursor_WriteU8(g, c, static_cast<u8>(kind));
    if (n != 0) ReplayCursor_Write(g, c, Ptr<const void>(data), n);
    ReplayCursor_Align(g, c, 2);
  }
  if (removed_shot) Replay_QueueRelease(g, o->model_byte132);
}

GAME_BODY(Replay_MarkStickyEvent, void, ObjectP o, u32 kind) {
  const s32 id = Replay_GetObjectId(g, o);
  if (id == -1) return;
  GuestFrame frame(g);
  const Ptr<u32> entry_addr = frame.alloc<u32>();
  Replay_GetSlot(g, Ptr<u32>(), entry_addr, id);
  // Kind 23 sets 0x01 and kind 26 sets 0x08. The kind must not be below 23, or the unsigned
  // difference wraps and the shift is invalid.
  ReplaySlotEntryP(*entry_addr)->sticky |= static_cast<u16>(1u << (kind - kReplayEventHandlerSwap));
}

GAME_BODY(Replay_EmitStickyEvents, void, ObjectP o, ReplaySlotEntryP entry, s32 id) {
  const u16 bits = entry->sticky;
  // One event at most is written per call, later tests overriding earlier ones: bits 0x0B give
  // only the forced view. If the model's names are missing, a handler swap still stands.
  u32 kind = (bits & 0x01) ? kReplayEventHandlerSwap : 0;
  u32 model = 0, texture = 0;
  if ((bits & 0x02) && model_names(o, model, texture)) kind = kReplayEventModel;
  if (bits & 0x08) kind = kReplayEventForcedView;
  if (kind == 0) return;
  const u32 n = kind == kReplayEventModel ? 2 * kReplayRecordNameBytes : 0;
  if (!event_fits(n)) return;
  const ReplayCursorP c = g_ReplayEvents.ptr();
  ReplayCursor_WriteI16(g, c, static_cast<s16>(id));
  ReplayCursor_WriteU8(g, c, static_cast<u8>(kind));
  if (kind == kReplayEventModel) {
    // Each name ends inside its 16 bytes.
    guest_fill(c->position, 0, n, n);
    guest_copy_str(c->position, model, kReplayRecordNameBytes);
    guest_copy_str(c->position + kReplayRecordNameBytes, texture, kReplayRecordNameBytes);
    // The names were stored straight at the cursor's position, so the cursor must be moved over
    // them by hand.
    ReplayCursor_Skip(g, c, n);
  }
  ReplayCursor_Align(g, c, 2);
}

GAME_BODY(Replay_ApplyLoadedSave, void) {
  const Ptr<ReplaySaveHeader> h(*g_ReplaySaveImage);
  *g_ReplayLastFrame = h->last_frame;
  // The first record lies inside the stream buffer, on a record boundary; an offset that does
  // not leaves an empty replay (its first record is the stream buffer's first word, zero).
  const u32 stream = g_ReplayStream->base;
  const u32 stream_end = stream + g_ReplayStream->capacity + 16;
  // Undoes the subtraction in ReplaySave_WriteHeader. The offset is also held to the image size,
  // so a huge one that wraps round into the stream's range is rejected.
  const u32 first = *g_ReplaySaveImage + h->first_record;
  const bool inside =
      h->first_record <= *g_ReplaySaveImageSize && first >= stream && first + 8 <= stream_end && (first & 3) == 0;
  *g_ReplayFirstRecord = inside ? first : stream;
  if (!inside) store<u32>(stream, 0);
  *g_ReplayMissionFlags = h->mission_flags;
  const ConfigP cfg = g_Config.ptr();
  Config_SetByte327(g, cfg, h->mode_select);
  Config_SetMissionId(g, cfg, h->mission);
  Config_SetAircraft(g, cfg, h->aircraft);
  Config_SetColour(g, cfg, h->colour);
  Config_SetByte333(g, cfg, h->byte333);
  Config_SetByte329(g, cfg, h->byte329);
  Config_SetByte340(g, cfg, h->special_kind);
  ReplaySave_ReadMatchBlock(g, h.at(&ReplaySaveHeader::match).begin());
  *g_ReplayAircraft[0] = h->aircraft;
  *g_ReplayAircraft[1] = h->colour;
  *g_ReplayAircraft[2] = h->byte333;
}

// ---- the sound channels --------------------------------------------------------------------

GAME_BODY(ReplaySnd_ClearChannels, void) {
  for (u32 i = 0; i < kReplaySoundChannels; ++i) *g_ReplaySndChannels[static_cast<s32>(i)] = -1;
}

// Hands out the lowest free channel. -1 marks a free one, so allocating for voice -1 leaves the
// channel free for the next caller. When full it returns 255, which lies outside the table and
// which the functions below ignore.
GAME_BODY(ReplaySnd_AllocChannel, s32, s32 voice) {
  for (s32 i = 0; i < static_cast<s32>(kReplaySoundChannels); ++i)
    if (*g_ReplaySndChannels[i] == -1) {
      *g_ReplaySndChannels[i] = voice;
      return i;
    }
  return kReplayNoChannel;
}

// Channels 128 to 254 name no channel of the table: they hold nothing.
GAME_BODY(ReplaySnd_FreeChannel, void, s32 channel) {
  if (channel >= 0 && channel < static_cast<s32>(kReplaySoundChannels)) *g_ReplaySndChannels[channel] = -1;
}
GAME_BODY(ReplaySnd_SetChannel, void, s32 channel, s32 voice) {
  if (channel >= 0 && channel < static_cast<s32>(kReplaySoundChannels)) *g_ReplaySndChannels[channel] = voice;
}
GAME_BODY(ReplaySnd_GetChannel, s32, s32 channel) {
  return channel >= 0 && channel < static_cast<s32>(kReplaySoundChannels) ? *g_ReplaySndChannels[channel] : -1;
}
