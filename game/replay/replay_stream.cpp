// The replay's memory: the region, the ring stream of records, the cursor, the replay object
// table and its release list, and the packed sound placement.
#include "game/replay/replay_stream.h"

#include <algorithm>

#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/units/targets/targets.h"
#include "runtime/core/alx.h"

namespace {

// Each record starts with two words: its total size, these 8 bytes included, and its sequence
// number.
constexpr u32 kRecordHeaderBytes = 8;
constexpr u32 kReplayStreamNameBytes = 16;
constexpr u32 kActiveFlag2 = 0x00800000;  // second flag word: recorded without its layout
constexpr u32 kByte200Flag = 0x00800000;  // flag word: the object's byte +200 is recorded
// Weapon kinds whose shots are re-created without their model names.
constexpr u8 kNamelessWeaponKinds[] = {15, 27, 28};

// Chosen values of the game's registration table for kinds 3 to 14: what a kind stores beyond
// the names and the position.
enum class Registration : u8 { Plain, Shot, Target, Nameless };
constexpr Registration registration(u8 kind) {
  switch (kind) {
    case kReplayKindShot: return Registration::Shot;
    case kReplayKindTarget:
    case kReplayKindMissionTarget: return Registration::Target;
    case 13:
    case 14: return Registration::Nameless;  // network objects: their names come with event 24
    default: return Registration::Plain;
  }
}

// Kinds recorded every frame; the others are half rate.
constexpr bool every_frame(u8 kind) {
  return kind == kReplayKindPlayer || kind == kReplayKindNetwork || kind == kReplayKindShot ||
         kind == kReplayKindEveryFrameA || kind == kReplayKindFine;
}

// Equals base plus the size given to ReplayStream_Init, which took 16 bytes off the capacity. That
// spare room lets a wrap marker fit even when the head stands exactly at the end of the capacity.
u32 buffer_end(const ReplayStream& s) { return s.base + s.capacity + 16; }

// Moves the tail past one record; at a wrap marker (or a record that does not fit the buffer)
// it goes to the base. True when it went to the base.
bool drop_oldest(ReplayStream& s) {
  // The size word is read only if a whole header fits before the end; otherwise 0 stands in and is
  // treated like a wrap marker.
  const u32 size = s.tail + kRecordHeaderBytes <= buffer_end(s) ? load<u32>(s.tail) : 0;
  if (size < kRecordHeaderBytes || size > buffer_end(s) - s.tail) {
    s.tail = s.base;
    return true;
  }
  s.tail += size;
  return false;
}

// Bit 8 of an id picks the bank and the low byte the index: 0x105 is entry 5 of bank 1.
ReplaySlotBankP bank_of(s32 id) { return *g_ReplaySlots + ((id >> 8) & 1); }

}  // namespace

// Carves the caller's region: the start is rounded up to 16 bytes (0x1004 becomes 0x1010), the
// fixed ReplayCarve block comes first and the stream takes whatever is left. The rounding
// therefore costs stream space, and the returned end is exactly cursor plus size.
GAME_BODY(Replay_InitBuffers, u32, u32 cursor, u32 size) {
  const u32 end = cursor + size;
  const u32 base = (cursor + 15) & ~15u;
  const Ptr<ReplayCarve> carve(base);
  *g_ReplayFrameScratch = carve.at(&ReplayCarve::frame_scratch).addr();
  *g_ReplayEventScratch = carve.at(&ReplayCarve::event_scratch).addr();
  // The event cursor can be set up only after the scratch address above is stored, as it starts
  // there.
  ReplayCursor_Init(g, g_ReplayEvents.ptr(), *g_ReplayEventScratch);
  *g_ReplaySaveImage = carve.at(&ReplayCarve::save_header).addr();
  *g_ReplaySaveImageSize = end - *g_ReplaySaveImage;
  *g_ReplaySlots = carve.at(&ReplayCarve::banks).begin();
  *g_ReplayPartPoses = carve.at(&ReplayCarve::part_poses).addr();
  // The stream runs to the region's end, and so does the save image, so saving the image takes the
  // records with it.
  const u32 stream = base + sizeof(ReplayCarve);
  ReplayStream_Init(g, g_ReplayStream.ptr(), stream, end - stream);
  return end;
}

GAME_BODY(Replay_GetSaveImage, u32) { return *g_ReplaySaveImage; }
GAME_BODY(Replay_GetSaveImageSize, u32) { return *g_ReplaySaveImageSize; }
GAME_BODY(Replay_IsRecording, s32) { return static_cast<s32>(*g_ReplayRecording); }

// ---- the stream ----------------------------------------------------------------------------

GAME_BODY(ReplayStream_Init, void, ReplayStreamP s, u32 buffer, u32 size) {
  // The size must be more than 16, since the subtraction is unsigned.
  s->capacity = size - 16;
  s->base = buffer;
  // Zeroed memory reads as a record of size 0, which the readers treat as a wrap marker and not as
  // a record.
  guest_fill(buffer, 0, size, size);
  ReplayStream_Reset(g, s);
}

// Only the positions and counts go back to the start; the old record bytes stay in the buffer
// until they are overwritten.
GAME_BODY(ReplayStream_Reset, void, ReplayStreamP s) {
  s->counter = 0;
  s->wraps = 0;
  s->head = s->base;
  s->tail = s->base;
}

// Reserves a record and returns the address of its payload, which the caller then fills. The space
// is contiguous: a record that does not fit before the end goes to the base. Old records in its
// way are dropped first by moving the tail, which is needed only after the first wrap, and then
// only while the tail has not itself returned to the base.
GAME_BODY(ReplayStream_Append, u32, ReplayStreamP s, u32 n) {
  ReplayStream& r = *s;
  // Testing n alone first keeps the sum from passing 32 bits for a huge n. A caller must be ready
  // for 0.
  if (n > r.capacity || n + kRecordHeaderBytes > r.capacity) return 0;  // could never fit
  const u32 need = n + kRecordHeaderBytes;
  // With a capacity of 100 and the head at offset 90, a payload of 8 needs 16 bytes but 10 are
  // left, so the stream wraps.
  if (r.base + r.capacity - r.head < need) {
    // A size of 0 is the wrap marker that sends a reader back to the base. It must be written
    // before the head moves.
    store<u32>(r.head, 0);
    store<u32>(r.head + 4, 0);
    r.head = r.base;
    // The oldest records kept are now those at the start of the lap just finished. Anything still
    // left from the lap before lies beyond the marker and is given up.
    r.tail = r.base;
    r.wraps += 1;
    // From the base, drop what the new record covers; meeting the marker means all is gone.
    while (r.tail < r.head + need)
      if (drop_oldest(r)) break;
  } else if (r.wraps != 0) {
    while (r.tail != r.base && r.tail < r.head + need) drop_oldest(r);
  }
  // The stored size counts the header, so adding it to a record's address gives the next record.
  store<u32>(r.head, need);
  // Counted up before it is stored, so the first record after a reset has sequence number 1.
  r.counter += 1;
  store<u32>(r.head + 4, r.counter);
  const u32 payload = r.head + kRecordHeaderBytes;
  r.head += need;
  return payload;
}

// Returns the payload at the tail and moves the tail past it, so reading uses up the stream's
// position. The head is not looked at: the caller has to know where the newest record is, for
// example by comparing sequence numbers with the counter, and stop there.
GAME_BODY(ReplayStream_Next, u32, ReplayStreamP s, Ptr<u32> seq, Ptr<u32> size) {
  ReplayStream& r = *s;
  if (r.tail < r.base || r.tail + kRecordHeaderBytes > buffer_end(r)) return 0;
  // A marker is followed once. If the base holds no record either, the size test below returns 0.
  if (load<u32>(r.tail) == 0) r.tail = r.base;
  const u32 total = load<u32>(r.tail);
  if (total < kRecordHeaderBytes || total > buffer_end(r) - r.tail) return 0;  // not a record
  if (seq) *seq = load<u32>(r.tail + 4);
  // Gives the payload size without the header, the same n that was passed to ReplayStream_Append.
  if (size) *size = total - kRecordHeaderBytes;
  const u32 payload = r.tail + kRecordHeaderBytes;
  r.tail += total;
  return payload;
}

GAME_BODY(ReplayStream_DropOldest, void, ReplayStreamP s) { drop_oldest(*s); }
GAME_BODY(ReplayStream_GetCounter, u32, ReplayStreamP s) { return s->counter; }
GAME_BODY(ReplayStream_GetWraps, u32, ReplayStreamP s) { return s->wraps; }
GAME_BODY(ReplayStream_GetHead, u32, ReplayStreamP s) { return s->head; }
GAME_BODY(ReplayStream_GetTail, u32, ReplayStreamP s) { return s->tail; }
// The address must be the start of a record or of a wrap marker, because the next read takes a
// size word from it.
GAME_BODY(ReplayStream_SetTail, void, ReplayStreamP s, u32 address) { s->tail = address; }
// Copies the positions and counts but not the records: both streams then look at the same buffer,
// and moving the tail of one leaves the other's alone.
GAME_BODY(ReplayStream_Copy, void, ReplayStreamP dst, ReplayStreamP src) { *dst = *src; }

// ---- the cursor ----------------------------------------------------------------------------

GAME_BODY(ReplayCursor_Init, void, ReplayCursorP c, u32 buffer) {
  // The cursor knows its start but no end, so no read or write is checked against the buffer's
  // size; the caller must provide enough room.
  c->base = buffer;
  c->position = buffer;
}
// Keeps the bytes, so what was written can be read back from the start or overwritten.
GAME_BODY(ReplayCursor_Rewind, void, ReplayCursorP c) { c->position = c->base; }
// Values are stored back to back with no type or length, so a reader must take them in the same
// order and widths.
GAME_BODY(ReplayCursor_Write, void, ReplayCursorP c, Ptr<const void> src, u32 n) {
  guest_copy(c->position, src.addr(), n, n);
  c->position += n;
}
GAME_BODY(ReplayCursor_Read, void, ReplayCursorP c, Ptr<void> dst, u32 n) {
  guest_copy(dst.addr(), c->position, n, n);
  c->position += n;
}
GAME_BODY(ReplayCursor_WriteF32, void, ReplayCursorP c, f32 v) {
  store<f32>(c->position, v);
  c->position += 4;
}
GAME_BODY(ReplayCursor_WriteI16, void, ReplayCursorP c, s16 v) {
  store<s16>(c->position, v);
  c->position += 2;
}
GAME_BODY(ReplayCursor_WriteU8, void, ReplayCursorP c, u8 v) {
  store<u8>(c->position, v);
  c->position += 1;
}
GAME_BODY(ReplayCursor_WriteS8, void, ReplayCursorP c, s8 v) {
  store<s8>(c->position, v);
  c->position += 1;
}
GAME_BODY(ReplayCursor_ReadU32, void, ReplayCursorP c, Ptr<u32> dst) {
  *dst = load<u32>(c->position);
  c->position += 4;
}
GAME_BODY(ReplayCursor_ReadI16, void, ReplayCursorP c, Ptr<s16> dst) {
  *dst = load<s16>(c->position);
  c->position += 2;
}
GAME_BODY(ReplayCursor_ReadU8, void, ReplayCursorP c, Ptr<u8> dst) {
  *dst = load<u8>(c->position);
  c->position += 1;
}
GAME_BODY(ReplayCursor_ReadS8, void, ReplayCursorP c, Ptr<s8> dst) {
  *dst = load<s8>(c->position);
  c->position += 1;
}
GAME_BODY(ReplayCursor_Align, void, ReplayCursorP c, u32 n) {
  // Rounds the address itself, not the offset from the base: 0x1005 with n = 4 becomes 0x1008. The
  // bytes passed over are not written, and n = 0 is ignored to avoid a division by zero.
  if (n != 0) c->position = (c->position + n - 1) / n * n;
}
GAME_BODY(ReplayCursor_Skip, void, ReplayCursorP c, u32 n) { c->position += n; }
GAME_BODY(ReplayCursor_GetBase, u32, ReplayCursorP c) { return c->base; }
GAME_BODY(ReplayCursor_GetPos, u32, ReplayCursorP c) { return c->position; }
// The distance from the base to the position, which after writing is the number of bytes used,
// skipped and alignment bytes included.
GAME_BODY(ReplayCursor_GetSize, u32, ReplayCursorP c) { return c->position - c->base; }

// ---- the object table ----------------------------------------------------------------------

GAME_BODY(Replay_GetSlot, void, Ptr<u32> handle_slot, Ptr<u32> entry, s32 id) {
  // Hands out addresses, not values, and either output may be null. The entry is the same in both
  // modes, but the handle comes from the recording or the playback array depending on whether a
  // recording runs.
  const ReplaySlotBankP bank = bank_of(id);
  const s32 index = id & 0xFF;
  if (handle_slot) {
    const auto handles =
        *g_ReplayRecording ? bank.at(&ReplaySlotBank::record_handles) : bank.at(&ReplaySlotBank::play_handles);
    *handle_slot = handles.begin().addr() + static_cast<u32>(index) * 4;
  }
  if (entry) *entry = (bank.at(&ReplaySlotBank::entries).begin() + index).addr();
}

namespace {

// Fills the entry of a new registration (bank and index given) from the object.
void register_object(Game g, ObjectP o, ReplaySlotBankP bank, u32 index) {
  // Registration writes the recording handles only; the playback array is left alone.
  bank->record_handles[index] = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
  const ReplaySlotEntryP e = bank.at(&ReplaySlotBank::entries).begin() + static_cast<s32>(index);
  // Clears what an earlier user of this index left, as the names below are filled in only under
  // conditions.
  guest_fill(e, 0, sizeof(ReplaySlotEntry));
  e->pos[0] = o->pos.x;
  e->pos[1] = o->pos.y;
  e->pos[2] = o->pos.z;
  e->kind = o->replay_kind;
  e->byte135 = o->model_byte135;

  // Slot 0 counts as no slot, and both numbers are checked against the table size before they
  // index it. If either fails, all three names stay empty, the animation's included.
  if (o->base_model_slot != 0 && o->base_texture_slot != 0 && o->base_model_slot < kGfxModelSlots &&
      o->base_texture_slot < kGfxModelSlots) {
    // The names the registry gave the model and the texture set: a slot's model record keeps
    // the registry entries of the model and of the texture registered under its number, and an
    // entry begins with its name (playback finds both again by these names).
    const u32 model = g_Gfx->models[o->base_model_slot].model_entry;
    const u32 texture = g_Gfx->models[o->base_texture_slot].texture_entry;
    if (model != 0) guest_copy_str(e.at(&ReplaySlotEntry::model_name), model);
    if (texture != 0) guest_copy_str(e.at(&ReplaySlotEntry::texture_name), texture);
    if (o->anim_data != 0) {
      const CdiEntryP res = CDI_FindIndexByData(g, g_CDI_Registry.ptr(), o->anim_data);
      if (res) guest_copy_str(e.at(&ReplaySlotEntry::anim_name), res.at(&CdiEntry::name).addr());
    }
  }

  // Targets and shots keep their own data in the bytes of the animation name. The kReplayShot
  // offsets are 32 higher than the position within this array, hence the subtraction. The switch
  // must come after the names are copied, or they would overwrite that data.
  const Ptr<u8> anim = e.at(&ReplaySlotEntry::anim_name).begin().as<u8>();
  switch (registration(o->replay_kind)) {
    case Registration::Target: {
      guest_fill(e.at(&ReplaySlotEntry::model_name), 0, kReplayStreamNameBytes);
      guest_fill(e.at(&ReplaySlotEntry::texture_name), 0, kReplayStreamNameBytes);
      guest_fill(e.at(&ReplaySlotEntry::anim_name), 0, kReplayStreamNameBytes);
      // Keeps the count within one target's row of the pose block, so that its parts cannot run
      // into the next target's row.
      const s32 parts = std::clamp(Target_CountParts(g, o), 0, static_cast<s32>(kReplayPartsPerTarget));
      const u32 target = o->work[32];
      anim[0] = static_cast<u8>(target);
      anim[1] = static_cast<u8>(parts);
      // The poses go under the target's table index, where playback takes them from when it
      // re-creates the target; the pose block keeps 64 targets: a higher index records none.
      if (target < kReplayPartPoseTargets)
        for (s32 i = 0; i < parts; ++i)
          guest_copy(*g_ReplayPartPoses + (target * kReplayPartsPerTarget + static_cast<u32>(i)) * kReplayPartPoseBytes,
                     Target_PartPos(g, o, i).addr(), kReplayPartPoseBytes, kReplayPartPoseBytes);
      break;
    }
    case Registration::Shot: {
      const u8 weapon = o->work[85];
      // From here Replay_IsSlotReusable refuses the slot until a release has been applied to it.
      anim[kReplayShotState - 32] = kReplayShotInUse;
      anim[kReplayShotWeapon - 32] = weapon;
      for (u8 nameless : kNamelessWeaponKinds)
        if (weapon == nameless) {
          guest_fill(e.at(&ReplaySlotEntry::model_name), 0, kReplayStreamNameBytes);
          guest_fill(e.at(&ReplaySlotEntry::texture_name), 0, kReplayStreamNameBytes);
        }
      break;
    }
    case Registration::Nameless:
      guest_fill(e.at(&ReplaySlotEntry::model_name), 0, kReplayStreamNameBytes);
      guest_fill(e.at(&ReplaySlotEntry::texture_name), 0, kReplayStreamNameBytes);
      break;
    case Registration::Plain: break;
  }

  u8 flags = (o->flags & kByte200Flag) ? kReplaySlotRecordsByte200 : 0;
  // Half-rate objects are split in turn by the parity of a counter that only they advance:
  // starting from 0, the first gets no alternate flag, the second gets it and the third does not.
  if (!every_frame(o->replay_kind)) {
    flags |= kReplaySlotHalfRate;
    if (*g_ReplayAlternation & 1) flags |= kReplaySlotAlternate;
    *g_ReplayAlternation += 1;
  }
  e->flags = flags;
}

}  // namespace

// Returns the object's id and registers it on the first call. model_byte132 keeps the index, and 0
// there means not registered yet, so later calls return early. The active bit is worked out anew
// on each call and may differ between calls for the same object.
GAME_BODY(Replay_GetObjectId, s32, ObjectP o) {
  s32 id = (o->frame_flags & kActiveFlag2) ? 0 : kReplayIdActive;
  if (o->replay_kind == kReplayKindShot) {
    id |= kReplayIdBank1;
    if (o->model_byte132 != 0) return id | o->model_byte132;
    // Shots take the lowest index that is reusable, starting at 1 because 0 marks an unregistered
    // object.
    u32 index = 1;
    while (index <= kReplayShotIndices && Replay_IsSlotReusable(g, index) == 0) ++index;
    // With every index taken the shot gets no entry and the caller receives -1, which must not be
    // used as an id.
    if (index > kReplayShotIndices) {
      o->replay_kind = 0;  // never recorded again
      return -1;
    }
    const ReplaySlotBankP bank = *g_ReplaySlots + 1;
    bank->allocation = index;
    o->model_byte132 = static_cast<u8>(index);
    register_object(g, o, bank, index);
    return id | static_cast<s32>(index);
  }
  if (o->model_byte132 != 0) return id | o->model_byte132;
  const ReplaySlotBankP bank = *g_ReplaySlots;
  // Bank 0 hands out indices in rotation without asking whether one is in use: a count of 300
  // gives index 44, and its former entry is replaced.
  bank->allocation += 1;
  const u32 index = bank->allocation & 0xFF;
  o->model_byte132 = static_cast<u8>(index);
  register_object(g, o, bank, index);
  return id | static_cast<s32>(index);
}

// Only notes the index; the slot's state changes when Replay_ApplyReleases runs. Once the list is
// full, further indices are ignored.
GAME_BODY(Replay_QueueRelease, void, u32 index) {
  if (*g_ReplayReleaseCount >= kReplayReleaseListBytes) return;
  *g_ReplayReleaseList[static_cast<s32>(*g_ReplayReleaseCount)] = static_cast<u8>(index);
  *g_ReplayReleaseCount += 1;
}

GAME_BODY(Replay_ApplyReleases, void) {
  // Releases concern bank 1 only, the bank of the shots.
  const ReplaySlotBankP bank = *g_ReplaySlots + 1;
  const u32 count = std::min(*g_ReplayReleaseCount, kReplayReleaseListBytes);
  for (u32 i = 0; i < count; ++i) {
    const ReplaySlotEntryP e = bank.at(&ReplaySlotBank::entries).begin() + *g_ReplayReleaseList[static_cast<s32>(i)];
    const Ptr<u8> anim = e.at(&ReplaySlotEntry::anim_name).begin().as<u8>();
    anim[kReplayShotState - 32] = kReplayShotReleased;
    // The stamp is the stream's position when the list is applied, not when the index was queued.
    // Replay_IsSlotReusable measures from it.
    anim.store<u32>(kReplayShotWraps - 32, g_ReplayStream->wraps);
    anim.store<u32>(kReplayShotHead - 32, g_ReplayStream->head);
  }
  *g_ReplayReleaseCount = 0;
}

// Forgets the queued indices without stamping them, so their slots keep the state they had.
GAME_BODY(Replay_ClearReleaseList, void) { *g_ReplayReleaseCount = 0; }

// A released slot must wait until the stream has gone once round, because records written before
// the release may still name its index and need its entry.
GAME_BODY(Replay_IsSlotReusable, s32, u32 index) {
  if (index >= kReplaySlotsPerBank) return 0;
  const ReplaySlotBankP bank = *g_ReplaySlots + 1;
  const Ptr<u8> anim = (bank.at(&ReplaySlotBank::entries).begin() + static_cast<s32>(index))
                           .at(&ReplaySlotEntry::anim_name)
                           .begin()
                           .as<u8>();
  const u8 state = anim[kReplayShotState - 32];
  if (state == kReplayShotFree) return 1;
  if (state != kReplayShotReleased) return 0;
  const u32 wraps = g_ReplayStream->wraps;
  const u32 at_wraps = anim.load<u32>(kReplayShotWraps - 32);
  const u32 at_head = anim.load<u32>(kReplayShotHead - 32);
  // For a release at wrap 3 with the head at 0x5000, wrap 4 with the head at 0x4000 is too early,
  // wrap 4 at 0x5000 is enough, and so is any head from wrap 5 on.
  return (wraps >= at_wraps + 2 || (wraps == at_wraps + 1 && g_ReplayStream->head >= at_head)) ? 1 : 0;
}

// ---- the sound placement -------------------------------------------------------------------

GAME_BODY(ReplaySnd_PackPlacement, void, u32 dst, Ptr<const Vec4> position, Ptr<const Vec4> velocity,
          Ptr<const Vec4> direction) {
  // A null vector is packed as zeros, so a caller may leave out the velocity or the direction.
  const Vec4 zero{};
  const Vec4 p = position ? *position : zero;
  const Vec4 v = velocity ? *velocity : zero;
  const Vec4 d = direction ? *direction : zero;
  const f32 pos[3] = {p.x, p.y, p.z};
  const f32 vel[3] = {v.x, v.y, v.z};
  const f32 dir[3] = {d.x, d.y, d.z};
  for (u32 i = 0; i < 3; ++i) {
    // The layout takes 24 bytes: three floats of position at 0, three 16-bit velocities at 12 and
    // three 16-bit directions at 18. The fourth component is not stored.
    store<f32>(dst + 4 * i, pos[i]);
    // Velocity keeps whole units only, so 2.9 becomes 2. Direction is scaled up first, so that its
    // fractions survive the cut.
    store<s16>(dst + 12 + 2 * i, static_cast<s16>(alx_trunc_w_s(vel[i])));
    store<s16>(dst + 18 + 2 * i, static_cast<s16>(alx_trunc_w_s(dir[i] * kReplaySoundDirScale)));
  }
}

// Reverses ReplaySnd_PackPlacement with the same offsets and scale, so the two must change
// together. The position comes back exactly, velocity and direction only as finely as they were
// stored. Unlike in packing, all three pointers must be valid, and each fourth component is set to
// 0.
GAME_BODY(ReplaySnd_UnpackPlacement, void, u32 src, Vec4P position, Vec4P velocity, Vec4P direction) {
  *position = Vec4{load<f32>(src), load<f32>(src + 4), load<f32>(src + 8), 0.0f};
  *velocity = Vec4{static_cast<f32>(load<s16>(src + 12)), static_cast<f32>(load<s16>(src + 14)),
                   static_cast<f32>(load<s16>(src + 16)), 0.0f};
  *direction = Vec4{static_cast<f32>(load<s16>(src + 18)) / kReplaySoundDirScale,
                    static_cast<f32>(load<s16>(src + 20)) / kReplaySoundDirScale,
                    static_cast<f32>(load<s16>(src + 22)) / kReplaySoundDirScale, 0.0f};
}
