// The voice start with its refusals, variation, links and SAS set-up; the voice parameter
// setters; the pitch ratio and the random numbers.
#include "game/sound/lib/voice_start.h"

#include "game/libc/libc.h"
#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/sas.h"
#include "game/sound/lib/voices.h"
#include "runtime/core/alx.h"

namespace {

// Bit 2 of the entry's flags, as 0 or 1.
u32 entry_flag(SndBankEntryP e) { return (e->flags >> 2) & 1u; }

// The record of a voice; null for a number outside the table.
SndVoiceRecordP record(Game g, s32 v) {
  // The setters below rely on this null to ignore a voice number outside the table.
  if (v < 0 || v >= kSndVoices) return SndVoiceRecordP{};
  return SndLib_VoiceRecordOf(g, 0, v);
}

// One variation draw: a change within the range by the mode. Bank data with a range of 0
// changes nothing.
s32 vary(Game g, u32 mode, s32 range) {
  // The number is drawn before the range is tested, so a range of 0 still moves the random
  // sequence on. The early return also keeps 0 from becoming a divisor.
  const s32 r = SndLib_Random(g);
  if (range == 0) return 0;
  // With a range of 50 and a draw of 1234, mode 1 gives 34 − 50 = −16 (span −50..49), mode 2 gives
  // −34 (span −49..0) and the default gives 34 (span 0..49).
  switch (mode) {
    case 1: return guest_rem(g, r, 2 * range) - range;
    case 2: return -guest_rem(g, r, range);
    default: return static_cast<s32>(guest_remu(g, static_cast<u32>(r), static_cast<u32>(range)));
  }
}

}  // namespace

// The order matters: the tests that can refuse come first, then the place in the limit group, the
// delay queue, the voice record, the SAS set-up and last the key-on. A group of −1 means the
// entry's own limit group.
GAME_BODY(SndLib_StartVoice, s32, SndBank<u16> slot, SndEntry<u16> entry, SndPan<s16> a, SndPitch<s16> b,
          SndVoiceRefP ref, s32 mode, s32 group, f32 volume, f32 factor) {
  GuestFrame frame(g);
  const SndBankEntryP e = SndLib_BankMgrGetEntry(g, slot, entry);
  const s32 v = SndLib_VoiceAllocRecord(g, 0);
  // The negative result goes into the reference as its voice number, so later calls that check the
  // number turn the reference down.
  if (v < 0) {
    SndLib_FillVoiceRef(g, ref, v, slot, entry, a, b, volume);
    SndLib_StartLinks(g, slot, entry, 0, ref);
    return v;
  }
  if (!e) return kSndFail;
  // A refusal leaves the free voice's number in the reference and runs the link as refused.
  const auto refuse = [&](s32 error) {
    SndLib_FillVoiceRef(g, ref, v, slot, entry, a, b, volume);
    SndLib_StartLinks(g, slot, entry, 0, ref);
    return error;
  };
  const f32 max = e->max_volume;
  const f32 min = e->min_volume;
  // Each bound has a value that switches it off: k_SndNoMaxVolume for the upper, 0 for the lower.
  // A volume equal to a bound passes.
  if ((max != k_SndNoMaxVolume && max < volume) || (min != 0.0f && volume < min)) return refuse(kSndErrVolumeRange);
  // The draw is 0..99, so a probability of 30 plays on 0..29, 100 always plays and 0 never does.
  if (guest_rem(g, SndLib_Random(g), 100) >= static_cast<s32>(e->probability)) return refuse(kSndErrSkipped);
  if (group == -1) group = e->limit_group;
  const u8 priority = e->priority;
  const Ptr<s32> place = frame.alloc<s32>();
  // This can take the place of a voice already playing, so it runs after the volume and
  // probability tests: a sound they refuse displaces nothing.
  const s32 allocated = SndLib_LimitAlloc(g, priority, place, group);
  if (allocated != 0) return refuse(allocated);

  const Ptr<s32> d_volume = frame.alloc<s32>();
  const Ptr<s16> d_pan = frame.alloc<s16>();
  const Ptr<s16> d_pitch = frame.alloc<s16>();
  *d_volume = 0;
  *d_pan = 0;
  *d_pitch = 0;
  if (e->variation != 0) SndLib_ApplyVariation(g, e, d_volume, d_pan, d_pitch);

  // Filling the reference overwrites its serial and delay. A linked start needs both kept: it
  // shares the first sound's serial, and its delay has already been worked out by
  // SndLib_StartLink.
  if (mode == kSndStartKeep) {
    const u32 serial = ref->serial;
    const s32 delay = ref->delay_ms;
    SndLib_FillVoiceRefSerial(g, ref, v, slot, entry, a, b, volume);
    ref->serial = serial;
    ref->delay_ms = delay;
  } else {
    SndLib_FillVoiceRefSerial(g, ref, v, slot, entry, a, b, volume);
  }
  // A delayed sound waits in the queue (or is dropped when it is full); the place obtained
  // above goes unused.
  if (SndLib_DelayAddIfDelayed(g, ref) != kSndFail) return 0;

  const SndVoiceRecordP vr = SndLib_VoiceRecordOf(g, 0, v);
  // From here the sound really starts; a queued one has returned without touching the voice
  // record.
  vr->volume_scale = static_cast<f32>(static_cast<s32>(e->volume) + *d_volume) / k_SndVolumeDivisor;
  vr->base_pan = static_cast<s16>(e->pan + *d_pan);
  vr->base_pitch_offset = static_cast<s16>(e->pitch_offset + *d_pitch);
  vr->group = e->group;
  vr->send_group = e->send_group;
  vr->send_level = e->send_level;
  vr->age = 0;
  vr->entry_flag = static_cast<u8>(entry_flag(e));
  vr->param_a = a;
  vr->param_b = b;
  vr->curve = e->curve;
  vr->volume_offset = e->volume_offset;
  vr->volume_factor = factor;
  vr->pitch_factor = k_SndNoMaxVolume;
  vr->base_pitch = e->base_pitch;
  vr->volume = volume;
  // Must be the group actually used, including a caller's override, because SndVoiceLimits_Remove
  // finds the voice's group through this field.
  vr->limit_group = static_cast<u8>(group);

  const SndGroupChainP c1 = frame.alloc<SndGroupChain>();
  const SndGroupChainP c2 = frame.alloc<SndGroupChain>();
  const s32 chain1 = SndLib_GroupChain(g, vr->group, c1);
  const s32 chain2 = SndLib_GroupChain(g, vr->send_group, c2);
  const s32 chain_error = chain1 < 0 ? chain1 : chain2;
  // Nothing has reached SAS yet and the voice is not entered in its limit group, so the start can
  // still end here, with the link run as refused.
  if (chain_error < 0) {
    SndLib_StartLinks(g, slot, entry, 0, ref);
    return chain_error;
  }

  const f32 ratio = SndLib_CentsToRatio(g, static_cast<s16>(vr->base_pitch_offset + b));
  vr->sas_pitch = static_cast<u16>(alx_trunc_wu_s(static_cast<f32>(vr->base_pitch) * ratio, k_SndStartTwo31));
  // The entry's volume offset is added before the multiplication, so the factor and the group
  // volume scale it too.
  const s32 level = alx_trunc_w_s(((vr->volume_scale * volume + vr->volume_offset) * (vr->volume_factor * c1->volume)) *
                                  k_SndStartLevelScale);
  // Subtracting the centre once makes a group pan at the centre neutral: the result is then just a
  // + base_pan.
  vr->start_pan = static_cast<s16>(a + vr->base_pan + c1->pan - kSndPanCentre);
  const s32 vol = SndLib_VolumeCurve(g, vr->curve, level) * 16;
  const Ptr<s32> gains = frame.alloc<s32>(2);
  SndLib_PanGains(g, vr->start_pan, gains, gains + 1);
  // A gain of 256 passes the volume unchanged. A curve result of 100 becomes 1600, and a gain of
  // 128 makes that 800.
  const s32 left = vol * gains[0] / 256;
  const s32 right = vol * gains[1] / 256;
  s32 send_left = 0;
  s32 send_right = 0;
  // For other send groups both send levels stay 0.
  if (e->send_group == 1 || e->send_group == 2) {
    const f32 level_send = static_cast<f32>(e->send_level);
    send_left = alx_trunc_w_s(level_send * (c2->volume * static_cast<f32>(left)) / k_SndVolumeDivisor);
    send_right = alx_trunc_w_s(level_send * (c2->volume * static_cast<f32>(right)) / k_SndVolumeDivisor);
  }
  vr->last_left = static_cast<s16>(left);
  vr->last_right = static_cast<s16>(right);
  vr->last_send_left = static_cast<s16>(send_left);
  vr->last_send_right = static_cast<s16>(send_right);

  Sas_SetVoice(g, v, e->data_base + e->data_offset, e->data_size, 1);
  Sas_SetSimpleADSR(g, v, e->adsr1, e->adsr2);
  Sas_SetVolume(g, v, left, right, send_left, send_right);
  Sas_SetPitch(g, v, vr->sas_pitch);

  // While the voice is in this state, SndLib_AllocVoice takes its place by cancelling the pending
  // key-on instead of asking for a key-off.
  vr->state = kSndVoiceStarting;
  vr->serial = ref->serial;
  SndLib_MarkKeyOn(g, v);
  // SndLib_LimitAlloc only finds or empties a place; the group's count rises here. A start that
  // was queued or failed on its group chain therefore never counts against the limit.
  SndLib_LimitEnter(g, priority, *place, group, v);
  SndLib_StartLinks(g, slot, entry, 1, ref);
  return 0;
}

GAME_BODY(SndLib_StartEntry, s32, SndBank<u16> slot, SndEntry<u16> entry, SndVoiceRefP req) {
  if (SndLib_BankMgrCheckSlot(g, slot) != 0) return kSndErrBankSlot;
  if (entry >= SndLib_BankMgrEntryCount(g, slot)) return kSndErrEntry;
  // The result is dropped: once slot and entry exist the answer is 0, even if the start itself is
  // refused.
  SndLib_StartVoice(g, SndBank<u16>(slot), SndEntry<u16>(entry), SndPan<s16>(req->param_a), SndPitch<s16>(req->param_b),
                    req, kSndStartKeep, -1, req->volume, k_SndLinkVolumeFactor);
  return 0;
}

GAME_BODY(SndLib_StartLinks, s32, SndBank<u16> slot, SndEntry<u16> entry, s32 started, SndVoiceRefP ref) {
  GuestFrame frame(g);
  const SndLinkInfoP info = frame.alloc<SndLinkInfo>();
  info->entry = kSndNoLink;  // stays so when the entry cannot be read
  SndLib_EntryLinkOf(g, slot, entry, info);
  return SndLib_StartLink(g, ref, info, started);
}

GAME_BODY(SndLib_StartLink, s32, SndVoiceRefP ref, SndLinkInfoP info, s32 started) {
  GuestFrame frame(g);
  const s32 linked = info->entry;
  if (linked == kSndNoLink || linked == kSndNoLinkByte) return kSndFail;
  const s32 condition = info->condition;
  // A link with the after-refusal condition lets a refused sound be replaced by another entry.
  const bool applies = condition == kSndLinkAlways || (condition == kSndLinkAfterStart && started == 1) ||
                       (condition == kSndLinkAfterRefusal && started == 0);
  if (!applies) return kSndFail;
  const SndVoiceRefP local = frame.alloc<SndVoiceRef>();
  // The linked sound works on its own copy, so the caller's reference keeps its voice, entry and
  // delay.
  guest_fill(local, 0, sizeof(SndVoiceRef));
  local->entry = static_cast<u16>(linked);
  local->slot = ref->slot;
  local->serial = ref->serial;
  local->link_value = ref->link_value;
  local->volume = ref->volume;
  local->param_a = ref->param_a;
  local->param_b = ref->param_b;
  local->delay_ms = info->delay_ms;
  // The linked entry's delay counts from the first entry's start.
  SndLib_EntryDelayOf(g, SndBank<u16>(local->slot), SndEntry<u16>(linked), local);
  const SndLinkInfoP own = frame.alloc<SndLinkInfo>();
  own->delay_ms = 0;
  SndLib_EntryLinkOf(g, SndBank<u16>(ref->slot), SndEntry<u16>(ref->entry), own);
  // If the first entry has a delay of 200 ms and the linked one 500, the link waits 300 more. The
  // zero set above makes this subtract nothing if the entry cannot be read.
  local->delay_ms = local->delay_ms - own->delay_ms;
  s32 r = kSndFail;
  // Starting an entry runs its own links, which come back here, so an entry linked to itself would
  // recurse without end but for this limit. The count is raised and lowered on both paths and must
  // stay paired.
  if (++*g_SndLinkDepth < kSndLinkDepthLimit) {
    r = SndLib_StartEntry(g, SndBank<u16>(local->slot), SndEntry<u16>(linked), local);
    // The start filled the local reference from the linked entry, so in a chain the value travels
    // back up to the first reference.
    ref->link_value = local->link_value;
  }
  --*g_SndLinkDepth;
  return r;
}

// On an error the output is left as it was, so callers preset the fields they read afterwards.
GAME_BODY(SndLib_EntryLinkOf, s32, SndBank<u16> slot, SndEntry<u16> entry, SndLinkInfoP out) {
  if (SndLib_BankMgrCheckSlot(g, slot) != 0) return kSndErrBankSlot;
  if (entry >= SndLib_BankMgrEntryCount(g, slot)) return kSndErrEntry;
  const SndBankEntryP e = SndLib_BankMgrGetEntry(g, slot, entry);
  out->entry = e->link_entry;
  out->condition = e->link_condition;
  out->delay_ms = static_cast<s32>(e->delay_ms);
  return 0;
}

GAME_BODY(SndLib_EntryDelayOf, s32, SndBank<u16> slot, SndEntry<u16> entry, SndVoiceRefP ref) {
  if (SndLib_BankMgrCheckSlot(g, slot) != 0) return kSndErrBankSlot;
  if (entry >= SndLib_BankMgrEntryCount(g, slot)) return kSndErrEntry;
  // Replaces the whole delay; SndLib_StartLink subtracts the first entry's delay only after this.
  ref->delay_ms = static_cast<s32>(SndLib_BankMgrGetEntry(g, slot, entry)->delay_ms);
  return 0;
}

// Leaves the serial alone; only SndLib_FillVoiceRefSerial assigns a new one.
GAME_BODY(SndLib_FillVoiceRef, void, SndVoiceRefP ref, s32 voice, SndBank<u16> slot, SndEntry<u16> entry, SndPan<s16> a,
          SndPitch<s16> b, f32 volume) {
  const SndBankEntryP e = SndLib_BankMgrGetEntry(g, slot, entry);
  ref->voice = voice;
  ref->entry = entry;
  ref->slot = slot;
  ref->volume = volume;
  ref->param_a = a;
  ref->param_b = b;
  // An entry the manager does not know leaves the entry's fields as they are.
  if (!e) return;
  ref->link_value = e->link_value;
  ref->delay_ms = static_cast<s32>(e->delay_ms);
  ref->group = e->group;
  ref->entry_flag = entry_flag(e);
}

GAME_BODY(SndLib_FillVoiceRefSerial, void, SndVoiceRefP ref, s32 voice, SndBank<u16> slot, SndEntry<u16> entry,
          SndPan<s16> a, SndPitch<s16> b, f32 volume) {
  SndLib_FillVoiceRef(g, ref, voice, slot, entry, a, b, volume);
  ref->serial = static_cast<u32>(*g_SndSerial);
  // The last serial given out before the wrap is 0x7FFFFFFE; the count then resumes at 1, so it
  // never turns negative or returns to 0.
  if (++*g_SndSerial == 0x7FFFFFFF) *g_SndSerial = 1;
}

GAME_BODY(SndLib_ApplyVariation, void, SndBankEntryP e, Ptr<s32> volume, Ptr<s16> pan, Ptr<s16> pitch) {
  // Two bits per property: pitch lowest, then volume, then pan. 0x25 means mode 1 for pitch, mode
  // 1 for volume and mode 2 for pan. A mode of 0 makes no draw and leaves the output at the
  // caller's value.
  const u32 modes = e->variation;
  if (const u32 mode = modes & 3) *pitch = static_cast<s16>(vary(g, mode, e->pitch_range));
  if (const u32 mode = (modes >> 2) & 3) *volume = vary(g, mode, e->volume_range);
  if (const u32 mode = (modes >> 4) & 3) *pan = static_cast<s16>(vary(g, mode, e->pan_range));
}

GAME_BODY(SndLib_CentsToRatio, f32, s16 cents) {
  if (cents == 0) return k_SndRatioAtZero;
  // Offsets of 2400 and up share one fixed ratio; there is no matching bound for negative ones.
  if (cents >= 2400) return k_SndRatioMax;
  return libc::powf(g, k_SndRatioBase, static_cast<f32>(cents) / k_SndRatioDivisor);
}

GAME_BODY(SndLib_Random, s32) {
  *g_SndRandomSeed = *g_SndRandomSeed * 0x0696542Du + 0x3039u;
  // Bits 16 to 30 of the seed give 0..32767, never negative, which the remainders in vary and the
  // probability test count on.
  return static_cast<s32>((*g_SndRandomSeed >> 16) & 0x7FFF);
}

GAME_BODY(SndLib_VoiceSetVolume, void, s32 voice, f32 volume) {
  // Only the record changes; unlike the pitch setters, this marks nothing.
  if (const SndVoiceRecordP r = record(g, voice)) r->volume = volume;
}

GAME_BODY(SndLib_VoiceSetPan, void, s32 voice, s16 a) {
  if (const SndVoiceRecordP r = record(g, voice)) r->param_a = a;
}

GAME_BODY(SndLib_VoiceSetParams, void, s32 voice, SndPan<s16> a, SndPitch<s16> b, f32 volume) {
  const SndVoiceRecordP r = record(g, voice);
  if (!r) return;
  r->volume = volume;
  r->param_a = a;
  r->param_b = b;
  // The pitch factor is not applied here.
  const f32 ratio = SndLib_CentsToRatio(g, static_cast<s16>(r->base_pitch_offset + b));
  r->sas_pitch = static_cast<u16>(alx_trunc_w_s(static_cast<f32>(r->base_pitch) * ratio));
  // Marked after the new pitch is stored, as in the two setters below.
  SndLib_MarkPitch(g, voice);
}

GAME_BODY(SndLib_VoiceSetPitch, void, s32 voice, s16 b) {
  const SndVoiceRecordP r = record(g, voice);
  if (!r) return;
  r->param_b = b;
  // Starts from the unchanged base pitch each time, so repeated calls do not build up, and a
  // factor set earlier stays in force.
  const f32 pitch = static_cast<f32>(r->base_pitch) * r->pitch_factor;
  const f32 ratio = SndLib_CentsToRatio(g, static_cast<s16>(r->base_pitch_offset + b));
  r->sas_pitch = static_cast<u16>(alx_trunc_wu_s(pitch * ratio, k_SndPitchTwo31A));
  SndLib_MarkPitch(g, voice);
}

GAME_BODY(SndLib_VoiceSetPitchFactor, void, s32 voice, f32 factor) {
  const SndVoiceRecordP r = record(g, voice);
  if (!r) return;
  r->pitch_factor = factor;
  const f32 pitch = static_cast<f32>(r->base_pitch) * factor;
  // Uses the pitch offset kept in param_b by the start or the last setter, so changing the factor
  // does not lose it.
  const f32 ratio = SndLib_CentsToRatio(g, static_cast<s16>(r->base_pitch_offset + r->param_b));
  r->sas_pitch = static_cast<u16>(alx_trunc_wu_s(pitch * ratio, k_SndPitchTwo31B));
  SndLib_MarkPitch(g, voice);
}
