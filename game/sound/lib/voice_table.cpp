// The voice table: voice records, the masks of pending pitch, key-on and key-off requests sent
// once per update, the end-flag pass of the mixer thread, and the per-update voice tick that
// works out each playing voice's volume and pan from its record and its mix groups.
#include <algorithm>

#include "game/libc/libc.h"
#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/sas.h"
#include "game/sound/lib/voices.h"
#include "runtime/core/alx.h"

namespace {

SndVoiceTableP table() { return *g_SndVoiceTable; }
// The index is not checked: v must be 0..31, and record v stands for SAS voice v.
SndVoiceRecordP voice(SndVoiceTableP t, s32 v) { return t.at(&SndVoiceTable::voices).begin() + v; }
// The shift count is cut to five bits, so an index outside 0..31 lands on another voice's bit: 32
// gives the bit of voice 0.
u32 bit(s32 v) { return 1u << (static_cast<u32>(v) & 31); }

// A volume moved at most kSndVolumeSlew from the one sent before, and at most kSndVolumeMax.
s32 slew(s32 value, s32 previous) {
  // The limit works both ways, so a jump becomes a ramp: from 0 to a target of 4000 it sends 256,
  // 512 and so on, reaching 4000 at the sixteenth update.
  value = std::clamp(value, previous - kSndVolumeSlew, previous + kSndVolumeSlew);
  return std::min(value, kSndVolumeMax);
}

// Works out the target volumes of one playing voice from its record and both group chains, slews
// them, sends them to SAS and stores what was sent for the next update.
void tick_playing(Game g, s32 v, SndVoiceRecordP r) {
  GuestFrame frame(g);
  const SndGroupChainP primary = frame.alloc<SndGroupChain>();
  const SndGroupChainP send = frame.alloc<SndGroupChain>();
  const Ptr<s32> gains = frame.alloc<s32>(2);
  // The voice start has walked both chains already; a chain that fails now leaves silence.
  guest_fill(primary, 0, sizeof(SndGroupChain));
  guest_fill(send, 0, sizeof(SndGroupChain));
  SndLib_GroupChain(g, r->group, primary);
  const f32 g1 = primary->volume;
  const s32 level =
      alx_trunc_w_s(((r->volume_factor * g1) * (r->volume_scale * r->volume + r->volume_offset)) * k_SndLevelScale);
  // The curve gives 0..255, so vol is 0..4080 and stays below kSndVolumeMax.
  const s32 vol = SndLib_VolumeCurve(g, r->curve, level) * 16;
  r->last_level = static_cast<s16>(vol);
  SndLib_GroupChain(g, r->send_group, send);
  // The effect send sounds only when the chain is exactly one group and that group is 1. In other
  // cases the target is 0, which the slew below reaches in steps, not at once.
  const f32 s = send->count == 1 && send->groups[0] == 1
                    ? send->volume * static_cast<f32>(r->send_level) / k_SndSendDivisor
                    : 0.0f;
  // The entry's pan and the group's pan each include the centre, so one centre is taken off: two
  // centred pans and no offset give a centred voice.
  const s32 pan = r->param_a + r->base_pan + primary->pan - kSndPanCentre;
  SndLib_PanGains(g, pan, gains, gains + 1);
  const s32 l = vol * gains[0] / 256;
  const s32 rr = vol * gains[1] / 256;
  // The send follows the target volumes, not the slewed ones, so it ramps on its own from its own
  // last values.
  const s32 el = alx_trunc_w_s(static_cast<f32>(l) * s);
  const s32 er = alx_trunc_w_s(static_cast<f32>(rr) * s);
  const s32 out_l = slew(l, r->last_left);
  const s32 out_r = slew(rr, r->last_right);
  const s32 out_el = slew(el, r->last_send_left);
  const s32 out_er = slew(er, r->last_send_right);
  Sas_SetVolume(g, v, out_l, out_r, out_el, out_er);
  ++r->age;
  // The slewed values are kept, not the targets: the next update must continue from what SAS was
  // last given.
  r->last_left = static_cast<s16>(out_l);
  r->last_right = static_cast<s16>(out_r);
  r->last_send_left = static_cast<s16>(out_el);
  r->last_send_right = static_cast<s16>(out_er);
}

}  // namespace

// ---- entry points ----

GAME_BODY(SndLib_VoiceTableCreate, s32) {
  const SndVoiceTableP t(libc::operator_new(g, sizeof(SndVoiceTable)).addr());
  *g_SndVoiceTable = t;
  if (t) SndVoiceTable_Reset(g, t);
  return 0;
}
GAME_BODY(SndLib_VoiceTableReset, s32) { return SndVoiceTable_Reset(g, table()); }
GAME_BODY(SndLib_VoiceTableDestroy, s32) {
  const SndVoiceTableP t = table();
  // With no table this does nothing, so a second destroy is harmless. The global is cleared
  // afterwards so that it does not point at freed memory.
  if (t) {
    SndVoiceTable_Dtor(g, t);
    libc::operator_delete(g, t);
  }
  *g_SndVoiceTable = SndVoiceTableP{};
  return 0;
}
GAME_BODY(SndLib_VoiceTick, s32) { return SndVoiceTable_Tick(g, table()); }
GAME_BODY(SndLib_VoiceRecordOf, SndVoiceRecordP, s32 kind, s32 index) {
  return SndVoiceTable_RecordOf(g, table(), kind, index);
}
GAME_BODY(SndLib_VoiceFind, s32, s32 kind, u32 serial) { return SndVoiceTable_Find(g, table(), kind, serial); }
GAME_BODY(SndLib_VoiceAllocRecord, s32, s32 kind) { return SndVoiceTable_AllocRecord(g, table(), kind); }
GAME_BODY(SndLib_VoiceCopyStates, s32, Ptr<u8> out) { return SndVoiceTable_CopyStates(g, table(), out); }
GAME_BODY(SndLib_VoiceUpdateEnds, s32) { return SndVoiceTable_UpdateEnds(g, table()); }
GAME_BODY(SndLib_MarkPitch, s32, s32 v) { return SndVoiceTable_MarkPitch(g, table(), v); }
GAME_BODY(SndLib_FlushPitch, s32) { return SndVoiceTable_FlushPitch(g, table()); }
GAME_BODY(SndLib_MarkKeyOn, s32, s32 v) { return SndVoiceTable_MarkKeyOn(g, table(), v); }
GAME_BODY(SndLib_CancelKeyOn, s32, s32 v) { return SndVoiceTable_CancelKeyOn(g, table(), v); }
GAME_BODY(SndLib_FlushKeyOn, s32) { return SndVoiceTable_FlushKeyOn(g, table()); }
GAME_BODY(SndLib_MarkKeyOff, s32, s32 v) { return SndVoiceTable_MarkKeyOff(g, table(), v); }
GAME_BODY(SndLib_FlushKeyOff, s32) { return SndVoiceTable_FlushKeyOff(g, table()); }
GAME_BODY(SndLib_RequestKeyOff, s32, s32 v) {
  // Only sets the bit. The voice sounds on until SndLib_FlushKeyOff handles it.
  SndLib_MarkKeyOff(g, v);
  return 0;
}

// ---- operations ----

GAME_BODY(SndVoiceTable_Reset, s32, SndVoiceTableP t) {
  // Everything but the serial (+32) and the pitch factor (+48) and the pads.
  for (s32 v = 0; v < kSndVoices; ++v) {
    const u32 a = voice(t, v).addr();
    guest_fill(a, 0, 1, 1);
    // The three fills cover bytes 4..29, 36..47 and 52..73 of the record. They are tied to its
    // layout, so a field that is added or moved needs these numbers changed too.
    guest_fill(a + 4, 0, 26, 26);
    guest_fill(a + 36, 0, 12, 12);
    guest_fill(a + 52, 0, 22, 22);
  }
  for (s32 i = 0; i < kSndSpareRecords; ++i) {
    const SndVoiceRecordP r = t.at(&SndVoiceTable::spares).begin() + i;
    r->state = kSndVoiceFree;
    r->age = 0;
  }
  // Requests still pending belong to sounds that are gone, and would otherwise reach SAS at the
  // next flush.
  t->pitch_mask = t->key_on_mask = t->key_off_mask = 0;
  return 0;
}

GAME_BODY(SndVoiceTable_Dtor, void, SndVoiceTableP) {}

GAME_BODY(SndVoiceTable_Tick, s32, SndVoiceTableP t) {
  for (s32 v = 0; v < kSndVoices; ++v) {
    const SndVoiceRecordP r = voice(t, v);
    switch (r->state) {
      case kSndVoiceFree: r->age = 0; break;
      case kSndVoiceStarting:
        // A voice that never reported playing is given up, and it leaves its limit group as an
        // ended one does: else its place would keep the voice number, and a later steal from
        // that group would cut whatever sound the voice was given next.
        if (++r->age >= kSndStartTimeout) {
          SndLib_LimitRemove(g, v);
          r->age = 0;
          r->state = kSndVoiceFree;
          r->serial = 0;
        }
        break;
      case kSndVoicePlaying: tick_playing(g, v, r); break;
      // An ended voice is not free until this tick, so SndVoiceTable_AllocRecord cannot hand it
      // out while it still holds its place in the limit group.
      case kSndVoiceEnded:
        SndLib_LimitRemove(g, v);
        r->age = 0;
        r->state = kSndVoiceFree;
        r->serial = 0;
        break;
      default: break;
    }
  }
  return 0;
}

GAME_BODY(SndVoiceTable_RecordOf, SndVoiceRecordP, SndVoiceTableP t, s32 kind, s32 index) {
  return kind == 0 ? voice(t, index) : t.at(&SndVoiceTable::spares).begin() + index;
}

GAME_BODY(SndVoiceTable_Find, s32, SndVoiceTableP t, s32 kind, u32 serial) {
  // Spares are never searched. For voices the state is not looked at, and a freed voice has serial
  // 0, so a search for 0 can answer a voice that plays nothing.
  if (kind != 0) return kSndNotFound;
  for (s32 v = 0; v < kSndVoices; ++v)
    if (voice(t, v)->serial == serial) return v;
  return kSndNotFound;
}

// Nothing is reserved: until the caller changes the record's state, another call answers the same
// index. Kinds other than 0 and 1 get the error.
GAME_BODY(SndVoiceTable_AllocRecord, s32, SndVoiceTableP t, s32 kind) {
  if (kind == 0) {
    for (s32 v = 0; v < kSndEffectVoices; ++v)
      if (voice(t, v)->state == kSndVoiceFree) return v;
  } else if (kind == 1) {
    for (s32 i = 0; i < kSndSpareRecords; ++i)
      if ((t.at(&SndVoiceTable::spares).begin() + i)->state == kSndVoiceFree) return i;
  }
  return kSndErrNoVoice;
}

GAME_BODY(SndVoiceTable_CopyStates, s32, SndVoiceTableP t, Ptr<u8> out) {
  // The caller's buffer needs room for 32 bytes, one per voice.
  for (s32 v = 0; v < kSndVoices; ++v) out[v] = voice(t, v)->state;
  return 0;
}

GAME_BODY(SndVoiceTable_UpdateEnds, s32, SndVoiceTableP t) {
  const u32 ended = static_cast<u32>(Sas_GetEndFlag(g));
  for (s32 v = 0; v < kSndVoices; ++v) {
    const SndVoiceRecordP r = voice(t, v);
    const bool end = ended & bit(v);
    // A set end flag on a starting voice is not taken as its end; the voice waits until the flag
    // is seen clear. Flags set, clear, set over three passes thus give states 1, 2, 3.
    if (!end && r->state == kSndVoiceStarting)
      r->state = kSndVoicePlaying;
    else if (end && r->state == kSndVoicePlaying)
      r->state = kSndVoiceEnded;
  }
  return 0;
}

GAME_BODY(SndVoiceTable_MarkPitch, s32, SndVoiceTableP t, s32 v) {
  t->pitch_mask |= bit(v);
  return 0;
}

GAME_BODY(SndVoiceTable_FlushPitch, s32, SndVoiceTableP t) {
  // The pitch is read from the record here, not when it was marked, so several changes between two
  // flushes cost one call and the last one counts.
  for (s32 v = 0; v < kSndVoices; ++v)
    if (t->pitch_mask & bit(v)) Sas_SetPitch(g, v, voice(t, v)->sas_pitch);
  t->pitch_mask = 0;
  return 0;
}

GAME_BODY(SndVoiceTable_MarkKeyOn, s32, SndVoiceTableP t, s32 v) {
  t->key_on_mask |= bit(v);
  return 0;
}

GAME_BODY(SndVoiceTable_CancelKeyOn, s32, SndVoiceTableP t, s32 v) {
  // Works only before the flush; a key-on already sent to SAS is not taken back.
  t->key_on_mask &= ~bit(v);
  return 0;
}

GAME_BODY(SndVoiceTable_FlushKeyOn, s32, SndVoiceTableP t) {
  for (s32 v = 0; v < kSndVoices; ++v)
    if (t->key_on_mask & bit(v)) Sas_SetKeyOn(g, v);
  t->key_on_mask = 0;
  return 0;
}

GAME_BODY(SndVoiceTable_MarkKeyOff, s32, SndVoiceTableP t, s32 v) {
  t->key_off_mask |= bit(v);
  return 0;
}

GAME_BODY(SndVoiceTable_FlushKeyOff, s32, SndVoiceTableP t) {
  u32 kept = 0;
  for (s32 v = 0; v < kSndVoices; ++v) {
    // Example: with voices 3 (playing) and 5 (starting) marked, the mask is 0x28. Voice 3 is keyed
    // off and 0x20 stays for the next flush. A request for a free or ended voice is dropped.
    if (!(t->key_off_mask & bit(v))) continue;
    const u8 state = voice(t, v)->state;
    if (state == kSndVoicePlaying)
      Sas_SetKeyOff(g, v);
    else if (state == kSndVoiceStarting)
      kept |= bit(v);  // not yet seen playing
  }
  t->key_off_mask = kept;
  return 0;
}

// ---- curves and pan ----

GAME_BODY(SndLib_VolumeCurve, s32, s32 curve, s32 level) {
  if (level < 0) return 0;
  if (level >= 256) return 255;
  // The unsigned cast sends a negative curve to curve 1 as well. Example: curve 1 at level 200
  // reads byte 256 + 55 = 311.
  const u32 c = std::min<u32>(static_cast<u32>(curve), 1);
  return load<u8>(g_SndVolumeCurves.addr + 256 * c + static_cast<u32>(255 - level));
}

GAME_BODY(SndLib_PanGains, void, s32 pan, Ptr<s32> left, Ptr<s32> right) {
  // After the wrap the distance is 0..127, which keeps both table indices in range. The sign is
  // then dropped, so −64 sounds like 64: left takes gain 63 and right gain 64.
  if (pan < -127 || pan > 127) pan = SndLib_WrapPan(g, pan);
  const s32 a = pan < 0 ? -pan : pan;
  *left = *g_SndPanGains[127 - a];
  *right = *g_SndPanGains[a];
}

// The step of 255 is the number of values in −127..127, so each pan has one result: 128 becomes
// −127 and 200 becomes −55.
GAME_BODY(SndLib_WrapPan, s32, s32 pan) {
  while (pan < -127) pan += 255;
  while (pan > 127) pan -= 255;
  return pan;
}

GAME_BODY(SndLib_LoadVolumeCurve, s32, Ptr<const u8> bytes, s32 curve) {
  const u32 c = std::min<u32>(static_cast<u32>(curve), 1);
  // The source must hold 256 bytes. Limiting the curve to 1 keeps the write inside the 512-byte
  // table.
  guest_copy(g_SndVolumeCurves.addr + 256 * c, bytes.addr(), 256, 256);
  return 0;
}

GAME_BODY(SndLib_SilenceAll, s32) {
  // The reset comes first, so the records are free and no old request is pending. The loop then
  // keys voices 0..30 on directly, past the key-on mask. Their records stay free, so the end-flag
  // pass ignores them and they can be handed out at once.
  SndLib_VoiceTableReset(g);
  for (s32 v = 0; v < kSndVoices - 1; ++v) {
    Sas_SetVoice(g, v, g_SndSilentBlock.addr, 1024, 0);
    Sas_SetSimpleADSR(g, v, 0x00FF, 0x1FC6);
    Sas_SetVolume(g, v, 0, 0, 0, 0);
    Sas_SetPitch(g, v, 0x1000);
    Sas_SetKeyOn(g, v);
  }
  return 0;
}
