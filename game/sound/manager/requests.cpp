// Sound-effect requests: the five plays and their slots and handles, the operations on a
// playing sound, delayed requests, pages, the release pass and the listener.
#include "game/sound/manager/requests.h"

#include "game/engine/math/vector.h"
#include "game/sound/3d/emitters.h"
#include "game/sound/lib/banks.h"
#include "game/sound/lib/play.h"

namespace {

constexpr s32 kNone = -1;                // no sound, no slot, no request
constexpr u32 kSerialMark = 0x40000000;  // bit 30 of every serial and handle
// Clearing bit 31 keeps a handle non-negative as s32, so a real handle can't equal kNone.
constexpr u32 kHandleMask = 0x7FFFFFFF;
constexpr s32 kLimitGroups = 32;
// A slot page is 160 × 22 = 3520 bytes and a request page 64 × 22 = 1408, the same strides
// select_page steps by.
constexpr u32 kSlotPageBytes = sizeof(SndSlot) * kSndSlotsPerPage;
constexpr u32 kDelayedPageBytes = sizeof(SndDelayedRequest) * kSndSlotsPerPage;

// Only the pointer type changes here: the address is passed on, so the memory must stay valid for
// as long as the receiver uses it.
Snd3DVectorP v3(Ptr<const Vec4> v) { return Snd3DVectorP(v.addr()); }
Vec4P vec(Ptr<const Vec4> v) { return Vec4P(v.addr()); }
SndVoiceRefP ref_of(SndSlotP s) { return s.at(&SndSlot::ref); }

// Kinds 4 and 5 differ only in bit 0, which the mask drops: 5 & 0xFE = 4. Renumbering the kinds
// would break this test.
bool is_3d_kind(u8 kind) { return (kind & 0xFE) == kSndKind3DBySlot; }
// The unsigned compare covers both ends at once: −1 becomes 0xFFFFFFFF and fails like 22 does.
bool is_slot_index(s32 i) { return static_cast<u32>(i) < static_cast<u32>(kSndSlotsPerPage); }

// The whole vector, or zero for none.
void copy_or_zero(Ptr<Vec4> dst, Ptr<const Vec4> src) { *dst = src ? *src : Vec4{}; }

// x, y and z, or zero for none; w is left.
void copy_xyz(Ptr<Vec4> dst, Ptr<const Vec4> src) {
  // The source is read completely before the first write, so src and dst may be the same vector.
  const Vec4 v = src ? *src : Vec4{};
  dst->x = v.x;
  dst->y = v.y;
  dst->z = v.z;
}

// The index and both pointers must change together, since slots and requests are reached through
// the pointers and page changes are decided by the index. Page must be 0..2; nothing here checks
// it. Page 1 puts slot_page at +48 + 3520 = +3568 and delayed_page at +10608 + 1408 = +12016.
void select_page(SndManagerP mgr, s32 page) {
  mgr->page = page;
  mgr->slot_page = mgr.at(&SndManager::slots).begin().begin() + kSndSlotsPerPage * page;
  mgr->delayed_page = mgr.at(&SndManager::delayed).begin().begin() + kSndSlotsPerPage * page;
}

// Zero is the free value of both a slot's state and a request's active byte, so a plain fill
// releases everything on the page.
void clear_current_page(SndManagerP mgr) {
  guest_fill(mgr->slot_page.addr(), 0, kSlotPageBytes, kSlotPageBytes);
  guest_fill(mgr->delayed_page.addr(), 0, kDelayedPageBytes, kDelayedPageBytes);
}

// Slot records are not touched here; each caller clears or switches pages itself afterwards.
void stop_limit_groups(Game g) {
  for (s32 grp = 0; grp < kLimitGroups; ++grp) SndLib_StopLimitGroup(g, static_cast<s8>(grp));
}

// The 3D module keeps the reference a play gave it, and a play's record lives on the play's
// stack: once the voice reference is in its slot, the voice's emitter is armed again with the
// slot's copy, so that it never refers to a record that is gone.
void rearm_with_slot(Game g, SndSlotP record, SndSlotP slot) {
  // Without a 3D module, or with a voice number outside its emitter table, there is nothing to
  // re-point. The voice number doubles as the emitter index.
  const Snd3DModuleP m = *g_Snd3DModule;
  const s32 voice = slot->ref.voice;
  if (!m || static_cast<u32>(voice) >= static_cast<u32>(kSnd3DEmitters)) return;
  const Snd3DEmitterP e = m.at(&Snd3DModule::emitters).begin() + voice;
  // Only an emitter that still refers to this play's stack record is changed; one that holds
  // another reference is left alone.
  if (e->ref.addr() != record.addr()) return;
  // The emitter's own vectors are handed back to it, already scaled, so the call is there for the
  // new reference and not to move the sound.
  Snd3D_SetEmitterPosition(g, v3(e.at(&Snd3DEmitter::position)), v3(e.at(&Snd3DEmitter::velocity)),
                           e.at(&Snd3DEmitter::third), ref_of(slot));
}

// One play of any kind: bank and entry as the operation holds them (the 16-bit values of
// kinds 3 and 5 sign-extended), and what its kind passes on.
struct RequestsPlay {
  u8 kind;
  s32 bank, entry;
  f32 volume = 0.0f;
  s32 pan = 0, pitch = 0;
  // These are in world units, unscaled; requests_play makes scaled copies for the 3D module.
  // Velocity and third may be null and then count as zero.
  SndVecP position{}, velocity{}, third{};
  // kNone takes a free slot for a new sound; 0..21 restarts the sound already in that slot.
  s32 slot;
};

// Checks the request, fills a temporary record by starting the voice, then either renews the voice
// reference of an existing slot or commits the record to a new one. The manager's slots stay
// unchanged until the library or 3D module has answered 0, so the early exits have nothing to
// undo.
s32 requests_play(Game g, SndManagerP mgr, const RequestsPlay& p) {
  // A slot is named only to restart a sound in it, and must be one of the page.
  if (p.slot != kNone && !is_slot_index(p.slot)) return kNone;
  const bool positioned = is_3d_kind(p.kind);
  if (positioned && !p.position) return kNone;
  s32 slot = p.slot;
  if (slot == kNone) {
    // The index is only found here, not reserved: the slot still reads as free until
    // Snd_CommitSlot. The suppress flag acts in this call, so it blocks new sounds but not
    // restarts.
    slot = Snd_AllocSlot(g, mgr);
    if (slot == kNone) return kNone;
  }

  GuestFrame frame(g);
  // The voice reference is written through a guest address, so the record has to live in guest
  // memory. It disappears when this function returns.
  const SndSlotP record = frame.alloc<SndSlot>();
  const Ptr<Vec4> placed = frame.alloc<Vec4>();
  const Ptr<Vec4> position = frame.alloc<Vec4>();
  const Ptr<Vec4> velocity = frame.alloc<Vec4>();
  const Ptr<Vec4> third = frame.alloc<Vec4>();
  Snd_InitSlotRecord(g, record);

  SndVecP at = p.position;
  if (positioned) {
    const bool by_number = p.kind == kSndKind3DByNumber;
    // A sound on the sphere skips the distance limit, as it is placed near the listener whatever
    // its real distance. Entry 0x4005 takes this path and reaches the library as entry 5.
    if (p.entry & kSndOnListenerSphere) {
      Snd_ProjectToListener(g, mgr, placed, at);
      at = placed;
    } else {
      // Both points are in world units, so the limit has to be tested before scaling. A sound
      // exactly at the limit still plays.
      const f32 d = Vec3_Distance(g, vec(at), mgr.at(&SndManager::listener));
      if ((by_number ? k_SndPlay3DLimit : k_SndAtObjectLimit) < d) return kNone;
    }
    const f32 k1 = by_number ? k_SndPlay3DScale : k_SndAtObjectScale;
    const f32 k2 = by_number ? k_SndPlay3DThirdScale : k_SndAtObjectThirdScale;
    // The source is the projected point when the sphere bit was set, and the caller's position
    // otherwise.
    Snd_ScaleVec3(g, mgr, position, at, k1);
    Snd_ScaleVec3(g, mgr, velocity, p.velocity, k1);
    Snd_ScaleVec3(g, mgr, third, p.third, k2);
  }

  // Narrowing turns a bank of −1 into 0xFFFF, which is kSndNoBankSlot.
  const u16 b = static_cast<u16>(p.bank);
  const u16 e = static_cast<u16>(p.entry & kSndEntryMask);
  const SndVoiceRefP ref = ref_of(record);
  s32 r = 0;
  switch (p.kind) {
    // The two by-number kinds start at the manager's volume scale, and kind 2 multiplies its own
    // volume by it: 0.5 at scale 0.5 gives 0.25. The plain by-slot kinds pass no volume at all.
    case kSndKindByNumber:
      r = SndLib_PlayByNumber(g, SndBank<u16>(b), SndEntry<u16>(e), SndPan<s16>(0), SndPitch<s16>(0), ref,
                              mgr->volume_scale);
      break;
    case kSndKindBySlot: r = SndLib_PlayBySlot(g, SndBank<u16>(b), SndEntry<u16>(e), ref); break;
    case kSndKindBySlotParams:
      r = SndLib_PlayBySlotParams(g, SndBank<u16>(b), SndEntry<u16>(e), SndPan<s16>(p.pan), SndPitch<s16>(p.pitch), ref,
                                  p.volume * mgr->volume_scale);
      break;
    case kSndKind3DByNumber:
      r = Snd3D_PlayByNumber(g, SndBank<u16>(b), SndEntry<u16>(e), SndPan<s16>(0), SndPitch<s16>(0), v3(position),
                             v3(velocity), v3(third), ref, mgr->volume_scale);
      break;
    case kSndKind3DBySlot:
      r = Snd3D_PlayBySlot(g, SndBank<u16>(b), SndEntry<u16>(e), v3(position), v3(velocity), v3(third), ref);
      break;
  }
  // The record is simply dropped on failure; the slot found above was never marked, so it remains
  // free.
  if (r != 0) return kNone;

  // A restart renews only the voice reference: kind, state, serial and the stored start stay,
  // so the sound keeps its handle.
  if (p.slot != kNone) {
    const SndSlotP s = mgr->slot_page + p.slot;
    guest_copy(s.addr(), record.addr(), sizeof(SndVoiceRef), sizeof(SndVoiceRef));
    if (positioned) rearm_with_slot(g, record, s);
    // This 0 means success and is not a handle: real handles have bit 30 set.
    return 0;
  }

  record->kind = p.kind;
  const bool by_number = p.kind == kSndKindByNumber || p.kind == kSndKind3DByNumber;
  // Puts the sound id back together, the reverse of Sfx_Trigger: bank 72 and entry 16 give
  // 0x02000010. A bank below 70 wraps as intended, 68 giving top byte 0xFE. By-slot kinds have no
  // bank number, so their id is the entry alone.
  const u32 id =
      by_number ? (static_cast<u32>(p.bank - 70) << 24) | static_cast<u32>(p.entry) : static_cast<u32>(p.entry);
  const u32 loop = Snd_GetSeFlags(g, mgr, id) & kSndLoopFlag;
  if (loop) {
    // What a restart needs.
    record->bank = p.bank;
    // The entry is stored with its sphere bit, so a restart projects the sound again, around the
    // listener of that moment.
    record->entry = p.entry;
    if (p.kind == kSndKindBySlotParams) {
      // Stored without the manager's scale, because a restart multiplies by it again and so picks
      // up the current value.
      record->volume = p.volume;
      record->pan = p.pan;
      record->pitch = p.pitch;
    }
    if (positioned) {
      // World units are stored rather than the scaled copies; a restart scales them itself, and
      // storing scaled ones would apply the factor twice.
      copy_or_zero(record.at(&SndSlot::position), at);
      copy_or_zero(record.at(&SndSlot::velocity), p.velocity);
      copy_or_zero(record.at(&SndSlot::third), p.third);
    }
  }
  return Snd_CommitSlot(g, mgr, slot, loop, record);
}

// The slot of a live handle, or 0.
SndSlotP lookup(Game g, SndManagerP mgr, s32 handle) {
  // Snd_LookupHandle answers through a guest pointer, so the result needs a place in a guest
  // frame.
  GuestFrame frame(g);
  const Ptr<SndSlotP> out = frame.alloc<SndSlotP>();
  if (Snd_LookupHandle(g, mgr, handle, out) != 0) return SndSlotP{};
  return *out;
}

// The move operations: the slot keeps the unscaled vectors, the 3D module gets them scaled.
struct Moved {
  // These point into the caller's frame and are valid only while that frame exists.
  Ptr<Vec4> position, velocity, third;
};
// The frame is passed in because the vectors must outlive this function; a frame of its own would
// end before the caller could use them.
Moved move(Game g, GuestFrame& frame, SndManagerP mgr, SndSlotP s, SndVecP position, SndVecP velocity, SndVecP third,
           f32 k, f32 k2) {
  const Moved m{frame.alloc<Vec4>(), frame.alloc<Vec4>(), frame.alloc<Vec4>()};
  Snd_ScaleVec3(g, mgr, m.position, position, k);
  Snd_ScaleVec3(g, mgr, m.velocity, velocity, k);
  Snd_ScaleVec3(g, mgr, m.third, third, k2);
  // Keeping the slot's vectors up to date makes a looping sound restart where it was last moved
  // to, not where it began.
  copy_xyz(s.at(&SndSlot::position), position);
  copy_xyz(s.at(&SndSlot::velocity), velocity);
  copy_xyz(s.at(&SndSlot::third), third);
  return m;
}

}  // namespace

// ---- plays ----

GAME_BODY(Sfx_Trigger, s32, SndManagerP mgr, u32 id, Ptr<const Vec4> pos, u32 vel, u32 rot) {
  // The top byte is signed: 0x02 gives bank 72, 0xFE gives 68 and 0xBA, which is −70, gives 0.
  const s16 bank = static_cast<s16>(static_cast<s8>(id >> 24) + 70);
  const s16 entry = static_cast<s16>(id & 0xFFFF);
  // The position alone decides between the two plays; without it vel and rot are not used.
  if (pos)
    return Snd_PlaySe3D(g, mgr, SndBank<s16>(bank), SndEntry<s16>(entry), pos, SndVecP(vel), SndVecP(rot), kNone);
  return Snd_PlaySe(g, mgr, SndBank<s16>(bank), SndEntry<s16>(entry), kNone);
}

GAME_BODY(Snd_PlaySe, s32, SndManagerP mgr, SndBank<s16> bank_number, SndEntry<s16> entry, s32 slot) {
  return requests_play(g, mgr, {.kind = kSndKindByNumber, .bank = bank_number, .entry = entry, .slot = slot});
}

GAME_BODY(Snd_PlaySe3D, s32, SndManagerP mgr, SndBank<s16> bank_number, SndEntry<s16> entry, SndVecP position,
          SndVecP velocity, SndVecP third, s32 slot) {
  return requests_play(g, mgr,
                       {.kind = kSndKind3DByNumber,
                        .bank = bank_number,
                        .entry = entry,
                        .position = position,
                        .velocity = velocity,
                        .third = third,
                        .slot = slot});
}

GAME_BODY(Snd_PlaySeEx, s32, SndManagerP mgr, SndBank<s32> bank_slot, SndEntry<s32> entry, s32 slot) {
  return requests_play(g, mgr, {.kind = kSndKindBySlot, .bank = bank_slot, .entry = entry, .slot = slot});
}

// The volume is taken before the manager's scale; requests_play applies that when the voice
// starts.
GAME_BODY(Snd_PlaySeParam, s32, SndManagerP mgr, SndBank<s32> bank_slot, SndEntry<s32> entry, f32 volume,
          SndPan<s32> pan, SndPitch<s32> pitch, s32 slot) {
  return requests_play(g, mgr,
                       {.kind = kSndKindBySlotParams,
                        .bank = bank_slot,
                        .entry = entry,
                        .volume = volume,
                        .pan = pan,
                        .pitch = pitch,
                        .slot = slot});
}

GAME_BODY(Snd_PlaySeAtObject, s32, SndManagerP mgr, SndBank<s32> bank_slot, SndEntry<s32> entry, SndVecP position,
          SndVecP velocity, SndVecP third, s32 slot) {
  return requests_play(g, mgr,
                       {.kind = kSndKind3DBySlot,
                        .bank = bank_slot,
                        .entry = entry,
                        .position = position,
                        .velocity = velocity,
                        .third = third,
                        .slot = slot});
}

GAME_BODY(Snd_PlayMenuSe, s32, SndManagerP mgr, SndBank<s32> bank_slot, SndEntry<s32> entry) {
  // Slots that are still releasing count as playing, so the same menu sound can start again only
  // once its slot is free. The refusal looks the same to the caller as a failed play.
  if (Snd_FindPlaying(g, mgr, SndBank<u16>(bank_slot), SndEntry<u16>(entry)) != 0) return kNone;
  return Snd_PlaySeEx(g, mgr, bank_slot, entry, kNone);
}

// ---- slots and handles ----

GAME_BODY(Snd_AllocSlot, s32, SndManagerP mgr) {
  if (mgr->suppress != 0) return kNone;
  // The lowest free index wins. Nothing is marked, so two calls without a commit between them
  // answer the same slot.
  for (s32 i = 0; i < kSndSlotsPerPage; ++i)
    if ((mgr->slot_page + i)->state <= kSndSlotFree) return i;
  return kNone;  // a full page evicts nothing
}

// The serial keeps bit 31 clear, as the handle does, so that every handle finds its slot
// however far the counter has run.
GAME_BODY(Snd_CommitSlot, s32, SndManagerP mgr, s32 slot, u32 loop_flag, SndSlotP record) {
  if (!is_slot_index(slot)) return kNone;
  const u32 counter = mgr->serial_counter + 1;
  mgr->serial_counter = counter;
  // The counter starts at bit 8 to leave the low byte for the slot: counter 1 in slot 5 gives
  // serial 0x40000100 and handle 0x40000105. Bits 8..29 hold 22 counter bits, so serials repeat
  // after 4,194,304 commits.
  const u32 serial = ((counter << 8) | kSerialMark) & kHandleMask;
  const SndSlotP s = mgr->slot_page + slot;
  // This overwrites the whole slot, so index, state and serial must be written after it or they
  // would be lost.
  guest_copy(s.addr(), record.addr(), sizeof(SndSlot), sizeof(SndSlot));
  s->index = static_cast<u8>(slot);
  s->state = (loop_flag & kSndLoopFlag) ? kSndSlotLooping : kSndSlotOnce;
  s->serial = serial;
  // This must follow the copy: it reads the voice number from the slot's own reference.
  if (is_3d_kind(s->kind)) rearm_with_slot(g, record, s);
  return static_cast<s32>((serial | static_cast<u32>(slot)) & kHandleMask);
}

// A handle names a slot of the current page; one whose slot byte is past the page names none.
GAME_BODY(Snd_LookupHandle, s32, SndManagerP mgr, s32 handle, Ptr<SndSlotP> out) {
  if (handle == kNone) return kNone;
  const s32 index = handle & 0xFF;
  if (!is_slot_index(index)) return kNone;
  const SndSlotP s = mgr->slot_page + index;
  // The compare includes bit 31, which no serial has, so negative handles do not match. A handle
  // from an earlier use of the slot fails on its counter bits.
  if (s->serial != (static_cast<u32>(handle) & 0xFFFFFF00)) return kNone;
  // A releasing slot, state 3..1, is refused here, so it can't be moved or changed, although
  // Snd_IsSePlaying still reports it as playing.
  if (s->state != kSndSlotOnce && s->state != kSndSlotLooping) return kNone;
  *out = s;
  return 0;
}

GAME_BODY(Snd_InitSlotRecord, void, SndSlotP record) {
  // Only the three vectors are constructed; the voice reference and other fields are filled by the
  // play and the commit.
  Vec4_Construct(g, record.at(&SndSlot::position));
  Vec4_Construct(g, record.at(&SndSlot::velocity));
  Vec4_Construct(g, record.at(&SndSlot::third));
}

GAME_BODY(Snd_ScaleVec3, void, SndManagerP, Ptr<Vec4> dst, SndVecP src, f32 factor) {
  if (!src) {
    dst->x = dst->y = dst->z = 0.0f;
    return;
  }
  // Reading the source first allows scaling in place, which Snd_SetListener relies on for its
  // axes. The w of dst is left as it was.
  const Vec4 v = *src;
  dst->x = v.x * factor;
  dst->y = v.y * factor;
  dst->z = v.z * factor;
}

GAME_BODY(Snd_ProjectToListener, void, SndManagerP mgr, Ptr<Vec4> dst, SndVecP point) {
  GuestFrame frame(g);
  const Ptr<Vec4> dir = frame.alloc<Vec4>();
  const Vec4P listener = mgr.at(&SndManager::listener);
  // With listener (10, 0, 0), point (13, 0, 4) and equal w, the difference (3, 0, 4) has length 5
  // and normalises to (0.6, 0, 0.8). For radius r the result is (10 + 0.6r, 0, 0.8r): direction is
  // kept, distance is not.
  Vec4_Subtract(g, dir, vec(point), listener);
  Vec4_Normalize(g, dir, dir);  // a point at the listener stays there
  Vec4_Scale(g, dir, dir, k_SndListenerSphereRadius);
  Vec4_Add(g, dst, listener, dir);
}

// ---- a playing sound ----

GAME_BODY(Snd_StopSe, s32, SndManagerP mgr, s32 handle) {
  const SndSlotP s = lookup(g, mgr, handle);
  if (!s) return kNone;
  // Positioned sounds are stopped through the 3D module and the others directly in the library.
  if (is_3d_kind(s->kind)) {
    Snd3D_StopEmitter(g, ref_of(s));
  } else {
    SndLib_StopVoiceRef(g, ref_of(s));
  }
  // The zero serial also tells Snd_ResumeSlots not to restart a looping sound that was stopped on
  // purpose.
  s->serial = 0;  // the handle is dead now; the slot waits for the release pass
  return kNone;
}

GAME_BODY(Snd_IsSePlaying, s32, SndManagerP mgr, s32 handle) {
  // Snd_LookupHandle can't serve here because it refuses releasing slots, which this answer counts
  // as playing until their state reaches 0.
  if (handle == kNone) return 0;
  const s32 index = handle & 0xFF;
  if (!is_slot_index(index)) return 0;
  const SndSlotP s = mgr->slot_page + index;
  return s->serial == (static_cast<u32>(handle) & 0xFFFFFF00) && s->state > kSndSlotFree ? 1 : 0;
}

GAME_BODY(Snd_FindPlaying, s32, SndManagerP mgr, SndBank<u16> bank_slot, SndEntry<u16> entry) {
  s32 count = 0;
  for (s32 i = 0; i < kSndSlotsPerPage; ++i) {
    const SndSlotP s = mgr->slot_page + i;
    // The serial is not tested, so a sound stopped by its handle is still counted until the
    // release pass frees its slot.
    if (s->state > kSndSlotFree && s->ref.slot == bank_slot && s->ref.entry == entry) ++count;
  }
  return count;
}

GAME_BODY(Snd_SetSeParam, s32, SndManagerP mgr, s32 handle, f32 volume, SndPan<s32> pan, SndPitch<s32> pitch) {
  const SndSlotP s = lookup(g, mgr, handle);
  if (!s) return kNone;
  const SndVoiceRefP ref = ref_of(s);
  if (volume >= 0.0f) {  // false for a NaN
    // The slot is written before the library is asked, so the value stays there even on an error.
    // The first error ends the call, and the settings after it are not applied.
    s->volume = volume;
    if (const s32 r = SndLib_SetVoiceVolume(g, ref, volume)) return r;
  }
  if (pan >= 0) {
    s->pan = pan;
    if (const s32 r = SndLib_SetVoiceParamA(g, static_cast<s16>(pan), ref)) return r;
  }
  if (pitch >= 0) {
    s->pitch = pitch;
    return SndLib_SetVoiceParamB(g, static_cast<s16>(pitch), ref);
  }
  return 0;
}

GAME_BODY(Snd_SetSePosition, s32, SndManagerP mgr, s32 handle, SndVecP position, SndVecP velocity, SndVecP third) {
  const SndSlotP s = lookup(g, mgr, handle);
  // Nothing is changed when this refuses. A missing velocity is accepted and stored as zero.
  if (!s || !position || !third) return kNone;
  GuestFrame frame(g);
  const Moved m = move(g, frame, mgr, s, position, velocity, third, k_SndMoveScale, k_SndMoveThirdScale);
  return Snd3D_SetEmitterPosition(g, v3(m.position), v3(m.velocity), v3(m.third), ref_of(s));
}

GAME_BODY(Snd_UpdateSe3D, s32, SndManagerP mgr, s32 handle, SndVecP position, SndVecP velocity, SndVecP third,
          f32 volume, SndPan<s32> pan, SndPitch<s32> pitch) {
  const SndSlotP s = lookup(g, mgr, handle);
  if (!s || !position || !third) return kNone;
  GuestFrame frame(g);
  // This operation has its own pair of factors, separate from those of Snd_SetSePosition.
  const Moved m = move(g, frame, mgr, s, position, velocity, third, k_SndUpdate3DScale, k_SndUpdate3DThirdScale);
  // The volume is scaled by the manager's setting on its way out and is not kept in the slot.
  return Snd3D_UpdateEmitter(g, SndPan<s16>(pan), SndPitch<s16>(pitch), v3(m.position), v3(m.velocity), v3(m.third),
                             ref_of(s), volume * mgr->volume_scale);
}

// ---- delayed requests ----

GAME_BODY(Sfx_TriggerDelayed, s32, SndManagerP mgr, u32 id, SndVecP position, SndVecP velocity, SndVecP third,
          s32 delay, f32 volume) {
  if (!position || delay <= 0) return Sfx_Trigger(g, mgr, id, position, velocity.addr(), third.addr());
  for (s32 i = 0; i < kSndSlotsPerPage; ++i) {
    const SndDelayedRequestP r = mgr->delayed_page + i;
    if (r->active != 0) continue;
    r->active = 1;
    r->delay = delay;
    r->id = id;
    r->volume = volume;
    // The vectors are copied in full, so the caller's may go away as soon as this returns.
    copy_or_zero(r.at(&SndDelayedRequest::position), position);
    copy_or_zero(r.at(&SndDelayedRequest::velocity), velocity);
    copy_or_zero(r.at(&SndDelayedRequest::third), third);
    // This is a request index, 0..21, and not a sound handle; the sound gets its handle only when
    // the request fires.
    return i;
  }
  return kNone;  // the page's requests are all waiting: this one is dropped
}

// A request fires on the tick that brings its delay to 0, always as a positioned play.
GAME_BODY(Snd_UpdateDelayed, void, SndManagerP mgr) {
  // Only the current page counts down, so requests on a page set aside by Snd_SuspendSlots keep
  // their remaining delay until it returns.
  for (s32 i = 0; i < kSndSlotsPerPage; ++i) {
    const SndDelayedRequestP r = mgr->delayed_page + i;
    if (r->active == 0) continue;
    // A delay of 3 goes 2, 1, 0 and fires on the third call; a delay of 1 fires on the next one.
    r->delay -= 1;
    if (r->delay > 0) continue;
    r->active = 0;
    const Ptr<Vec4> position = r.at(&SndDelayedRequest::position);
    const Ptr<Vec4> velocity = r.at(&SndDelayedRequest::velocity);
    const Ptr<Vec4> third = r.at(&SndDelayedRequest::third);
    // The request is already freed, so a play that fails, for example beyond the distance limit or
    // with no free slot, is not tried again. The −1 it answers is then refused by Snd_UpdateSe3D.
    const s32 h = Sfx_Trigger(g, mgr, r->id, position, velocity.addr(), third.addr());
    const f32 volume = r->volume;
    // A volume at or below the floor leaves the sound at the volume its play gave it.
    if (k_SndDelayedVolumeFloor < volume)
      Snd_UpdateSe3D(g, mgr, h, position, velocity, third, volume, SndPan<s32>(0), SndPitch<s32>(0));
  }
}

// ---- pages ----

GAME_BODY(Snd_StopAll, s32, SndManagerP mgr, s32 all) {
  stop_limit_groups(g);
  if (all != 0) {
    // The serial counter is not reset, so a handle from before the clear doesn't match the next
    // sound that lands in the same slot.
    guest_fill(mgr.at(&SndManager::slots), 0, sizeof(SndManager::slots));
    guest_fill(mgr.at(&SndManager::delayed), 0, sizeof(SndManager::delayed));
    select_page(mgr, 0);
  } else {
    // The other pages are kept, so sounds set aside by a suspend can still be resumed.
    clear_current_page(mgr);
  }
  return 1;
}

// Three pages: a suspend on the last page, like a resume on the first, does nothing.
GAME_BODY(Snd_SuspendSlots, void, SndManagerP mgr) {
  const s32 page = mgr->page;
  // Returning before the stop matters: on the last page the sounds go on playing and the page
  // stays as it is.
  if (page < 0 || page >= kSndPages - 1) return;
  stop_limit_groups(g);
  // The page must be selected before it is cleared; the other way round would wipe the sounds that
  // are being set aside.
  select_page(mgr, page + 1);
  clear_current_page(mgr);
}

GAME_BODY(Snd_ResumeSlots, void, SndManagerP mgr) {
  const s32 page = mgr->page;
  if (page <= 0 || page >= kSndPages) return;
  stop_limit_groups(g);
  // The restarts below work through slot_page, so the old page has to be current first. The page
  // being left is not cleared here; the next suspend onto it does that.
  select_page(mgr, page - 1);
  // Looping sounds get new voices in their own slots; one-shot sounds are left to the release
  // pass.
  for (s32 i = 0; i < kSndSlotsPerPage; ++i) {
    const SndSlotP s = mgr->slot_page + i;
    // A zero serial marks an empty slot or a sound already stopped by its handle, and neither
    // should come back.
    if (s->serial == 0 || s->state != kSndSlotLooping) continue;
    const s32 b = s->bank, e = s->entry;
    switch (s->kind) {
      // Passing i keeps the sound in its slot, so handles held since before the suspend work
      // again. The results are ignored: if a restart fails, the slot keeps its old voice reference
      // and the release pass deals with it.
      case kSndKindBySlot: Snd_PlaySeEx(g, mgr, SndBank<s32>(b), SndEntry<s32>(e), i); break;
      case kSndKindBySlotParams:
        Snd_PlaySeParam(g, mgr, SndBank<s32>(b), SndEntry<s32>(e), s->volume, SndPan<s32>(s->pan),
                        SndPitch<s32>(s->pitch), i);
        break;
      // The bank and entry came in as 16-bit values for this kind, so narrowing them back loses
      // nothing.
      case kSndKindByNumber: Snd_PlaySe(g, mgr, SndBank<s16>(b), SndEntry<s16>(e), i); break;
      case kSndKind3DBySlot:
        Snd_PlaySeAtObject(g, mgr, SndBank<s32>(b), SndEntry<s32>(e), s.at(&SndSlot::position),
                           s.at(&SndSlot::velocity), s.at(&SndSlot::third), i);
        break;
      case kSndKind3DByNumber:
        Snd_PlaySe3D(g, mgr, SndBank<s16>(b), SndEntry<s16>(e), s.at(&SndSlot::position), s.at(&SndSlot::velocity),
                     s.at(&SndSlot::third), i);
        break;
      default: break;
    }
  }
}

// A slot whose voice has ended counts down one state per tick and is free at 0.
GAME_BODY(Snd_UpdateVoices, void, SndManagerP mgr) {
  for (s32 i = 0; i < kSndSlotsPerPage; ++i) {
    const SndSlotP s = mgr->slot_page + i;
    // A finished one-shot goes 4, 3, 2, 1, 0 over four ticks: its handle stops working for changes
    // after the first, and the slot can be reused after the last. A looping slot starts at 5 and
    // needs five; after its first step it reads as a one-shot, so a resume no longer restarts it.
    if (s->state > kSndSlotFree && SndLib_IsVoiceDone(g, ref_of(s)) != 0) s->state = static_cast<s8>(s->state - 1);
  }
}

// ---- listener ----

GAME_BODY(Snd_SetListener, void, SndManagerP mgr, SndVecP position, SndVecP velocity, SndVecP forward, SndVecP up) {
  GuestFrame frame(g);
  const Ptr<Vec4> f = frame.alloc<Vec4>();
  const Ptr<Vec4> u = frame.alloc<Vec4>();
  const Ptr<Vec4> p = frame.alloc<Vec4>();
  const Ptr<Vec4> v = frame.alloc<Vec4>();
  // Kept in world units, because the distance test and the sphere projection compare it with
  // unscaled sound positions.
  copy_or_zero(mgr.at(&SndManager::listener), position);
  // The axes are copied to local vectors so that normalising and scaling them does not alter the
  // caller's.
  copy_or_zero(f, forward);
  copy_or_zero(u, up);
  // Normalising must come before the axis scale below; done afterwards it would cancel that
  // factor.
  Vec4_Normalize(g, f, f);
  Vec4_Normalize(g, u, u);
  Snd_ScaleVec3(g, mgr, p, position, k_SndListenerScale);
  Snd_ScaleVec3(g, mgr, v, velocity, k_SndListenerScale);
  Snd_ScaleVec3(g, mgr, f, f, k_SndListenerAxisScale);
  Snd_ScaleVec3(g, mgr, u, u, k_SndListenerAxisScale);
  Snd3D_SetListener(g, v3(p), v3(v), v3(f), v3(u));
}
