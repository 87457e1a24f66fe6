// The bank manager: registration into the lowest free slot (with the entries' addresses, their
// sample data base, the one-time pitch conversion and the optional copy of the sample data),
// unloading from the highest used slot, and the look-ups the play paths use.
#include <algorithm>

#include "game/libc/libc.h"
#include "game/sound/lib/banks.h"
#include "game/sound/lib/play.h"
#include "runtime/core/alx.h"

namespace {

// Read afresh on each call and null until a create has run. The wrappers below pass it on
// untested, so a create must come before any of them.
SndBankManagerP banks_manager() { return *g_SndBankManager; }
SndBankSlotP slot_of(SndBankManagerP mgr, u32 s) { return mgr.at(&SndBankManager::slots).begin() + s; }
// The address table is one flat array with a fixed stride of kSndBankMaxEntries per slot.
// Registration and the entry look-up both go through here, so they agree on where a row starts.
Ptr<u32> entry_row(SndBankManagerP mgr, u32 s) {
  return mgr.at(&SndBankManager::entries).begin() + s * static_cast<u32>(kSndBankMaxEntries);
}

// A header may claim more entries than a row of the address table holds: the rest are not
// registered and cannot be played.
u32 entry_count(SndBankHeaderP table) { return std::min<u32>(table->count, kSndBankMaxEntries); }

// Converts a base pitch from the bank's own unit to a SAS pitch.
u16 convert_pitch(u16 pitch) {
  // Scales first and adds the addend last; the sum is then truncated, not rounded, and its low 16
  // bits are kept.
  const f32 p = static_cast<f32>(pitch) * k_SndPitchMultiplier / k_SndPitchDivisor + k_SndPitchAddend;
  return static_cast<u16>(alx_trunc_w_s(p));
}

s32 create(Game g, s32 capacity) {
  const SndBankManagerP mgr(libc::operator_new(g, sizeof(SndBankManager)).addr());
  *g_SndBankManager = mgr;
  // The constructor runs only on a successful allocation. A failed one leaves the global null and
  // still returns 0.
  if (mgr) SndBankMgr_Ctor(g, mgr, capacity);
  return 0;
}

s32 destroy(Game g) {
  const SndBankManagerP mgr = banks_manager();
  if (mgr) {
    SndBankMgr_Dtor(g, mgr);
    // The destructor goes first because it needs the record to find the copy buffer. Clearing the
    // global afterwards makes a second destroy a no-op.
    libc::operator_delete(g, mgr);
  }
  *g_SndBankManager = SndBankManagerP{};
  return 0;
}

void debug_print(Game, Ptr<const char>, VarArgs) {}

}  // namespace

// ---- entry points ----

GAME_BODY(SndLib_RegisterBank, s32, SndBankHeaderP table, u32 data, Ptr<u16> slot) {
  // Checked here because the registration writes the chosen slot through this pointer without a
  // test of its own.
  if (!slot) return kSndFail;
  return SndLib_BankMgrRegister(g, table, data, slot);
}

GAME_BODY(SndLib_UnloadLastBank, s32) { return SndLib_BankMgrPop(g); }

GAME_BODY(SndLib_QueryBank, s32, u16 slot, Ptr<u16> state) {
  if (slot >= kSndBankSlots) return kSndErrSlotRange;
  if (!state) return kSndErrStateAddress;
  *state = SndLib_BankMgrCheckSlot(g, slot) == 0 ? kSndQueryBankUsed : 0;
  return 0;
}

GAME_BODY(SndLib_GetBankRecord, s32, u16 slot, SndBankSlotP out) {
  if (slot >= kSndBankSlots) return kSndErrSlotRange;
  if (!out) return kSndErrRecordAddress;
  SndLib_BankMgrGetRecord(g, slot, out);
  return 0;
}

GAME_BODY(SndLib_Reset, s32) {
  // The limit groups are stopped while their banks are still registered; only then are the slots
  // emptied.
  SndLib_StopAllLimitGroups(g);
  SndLib_BankMgrPopAll(g);
  return 0;
}

GAME_BODY_AS(SndLib_BankMgrCreate, create);
GAME_BODY_AS(SndLib_BankMgrCreateB, create);
GAME_BODY_AS(SndLib_BankMgrDestroy, destroy);
GAME_BODY_AS(SndLib_BankMgrDestroyB, destroy);
GAME_BODY(SndLib_BankMgrRegister, s32, SndBankHeaderP table, u32 data, Ptr<u16> slot) {
  return SndBankMgr_Register(g, banks_manager(), table, data, slot);
}
GAME_BODY(SndLib_BankMgrPop, s32) { return SndBankMgr_Pop(g, banks_manager()); }
GAME_BODY(SndLib_BankMgrPopAll, s32) { return SndBankMgr_PopAll(g, banks_manager()); }
GAME_BODY(SndLib_BankMgrGetRecord, s32, u16 slot, SndBankSlotP out) {
  return SndBankMgr_GetRecord(g, banks_manager(), slot, out);
}
GAME_BODY(SndLib_BankMgrCheckSlot, s32, u16 slot) { return SndBankMgr_CheckSlot(g, banks_manager(), slot); }
GAME_BODY(SndLib_BankMgrEntryCount, s32, u16 slot) { return SndBankMgr_EntryCount(g, banks_manager(), slot); }
GAME_BODY(SndLib_BankMgrFind, s32, u16 number) { return SndBankMgr_Find(g, banks_manager(), number); }
GAME_BODY(SndLib_BankMgrGetEntry, SndBankEntryP, SndBank<u16> slot, SndEntry<u16> entry) {
  return SndBankMgr_GetEntry(g, banks_manager(), slot, entry);
}
GAME_BODY(SndLib_BankMgrGetFlag, u32, u16 slot) { return SndBankMgr_GetFlag(g, banks_manager(), slot); }

GAME_BODY_AS(SndLib_DebugPrint, debug_print);
// The second copy answers to the same name.
static const FuncRegistrar SndLib_DebugPrintCopy_registrar{
    GAME_FN_TYPE(SndLib_DebugPrintCopy)::addr, "SndLib_DebugPrint",
    &GAME_FN_TYPE(SndLib_DebugPrintCopy)::template thunk<debug_print>};

// ---- operations ----

GAME_BODY(SndBankMgr_Ctor, void, SndBankManagerP mgr, s32 capacity) {
  mgr->capacity = capacity;
  // A positive capacity selects copying mode. Otherwise the buffer field stays unwritten, so every
  // use of it must first test the capacity.
  if (capacity > 0) mgr->buffer = libc::memalign(g, 16, static_cast<u32>(capacity)).addr();
  mgr->used = 0;
  // The entry addresses and the flag words are left as they are.
  for (s32 s = 0; s < kSndBankSlots; ++s) {
    const SndBankSlotP sl = slot_of(mgr, s);
    // The number −1 marks a slot as free; registration, unloading and the slot check all rely on
    // it.
    sl->number = -1;
    sl->data_base = 0;
    sl->table = SndBankHeaderP{};
  }
}

GAME_BODY(SndBankMgr_Dtor, void, SndBankManagerP mgr) {
  if (mgr->capacity > 0) libc::free(g, Ptr<void>(mgr->buffer));
}

GAME_BODY(SndBankMgr_Register, s32, SndBankManagerP mgr, SndBankHeaderP table, u32 data, Ptr<u16> slot) {
  const u32 size = table->data_size;
  const bool copying = mgr->capacity > 0;
  // Tested before anything is changed, and in 64 bits so that the sum cannot wrap. With a capacity
  // of 1000 and 600 used, a bank of 400 bytes fits exactly and one of 401 is refused.
  if (copying && static_cast<s64>(mgr->used) + size > mgr->capacity) return kSndErrCopyBufferFull;
  s32 s = 0;
  while (s < kSndBankSlots && slot_of(mgr, s)->number != -1) ++s;
  if (s == kSndBankSlots) {
    SndLib_DebugPrintCopy(g, k_SndBankFullMessage);
    return kSndErrSlotsFull;
  }
  const SndBankSlotP sl = slot_of(mgr, s);
  sl->number = table->number;
  // In copying mode the bank's samples start at the current fill level: with 600 used, at buffer +
  // 600. Without copying, the caller's data is used in place and must outlive the registration.
  sl->data_base = copying ? mgr->buffer + static_cast<u32>(mgr->used) : data;
  sl->table = table;
  *slot = static_cast<u16>(s);
  mgr->flags[s] = table->mark_3d == kSndBank3DMark ? 1 : 0;
  if (copying) {
    libc::memcpy(g, Ptr<void>(sl->data_base), Ptr<const void>(data), size);
    mgr->used += static_cast<s32>(size);
  }
  // Pitches are converted once: a resource registered again finds the mark changed.
  const bool convert = table->pitch_mark == kSndBankPitchRaw;
  // The decision is held in a local, since the mark changes before the entries are converted. A
  // repeated conversion would scale the pitches twice.
  if (convert) table->pitch_mark = kSndBankPitchConverted;
  const Ptr<u32> row = entry_row(mgr, static_cast<u32>(s));
  const u32 count = entry_count(table);
  for (u32 j = 0; j < count; ++j) {
    const SndBankEntryP e = snd_bank_entry(table, j);
    row[j] = e.addr();
    // Written into the caller's bank on every registration, unlike the pitch, because the sample
    // address can differ each time.
    e->data_base = sl->data_base;
    if (convert) e->base_pitch = convert_pitch(e->base_pitch);
  }
  return 0;
}

GAME_BODY(SndBankMgr_Pop, s32, SndBankManagerP mgr) {
  // Registration fills the lowest free slot and this empties the highest used one, so used slots
  // stay contiguous and the last bank in is the first out. With slots 0 to 2 used, slot 2 goes and
  // is the next to be filled.
  s32 s = kSndBankSlots - 1;
  while (s >= 0 && slot_of(mgr, static_cast<u32>(s))->number == -1) --s;
  if (s < 0) return kSndErrNoBank;
  const SndBankSlotP sl = slot_of(mgr, static_cast<u32>(s));
  // Fetched before the slot is cleared, because the size to give back is read from the header. In
  // copying mode the header must therefore still be readable and its size unchanged.
  const SndBankHeaderP table = sl->table;
  sl->number = -1;
  sl->data_base = 0;
  sl->table = SndBankHeaderP{};
  if (mgr->capacity > 0) mgr->used -= static_cast<s32>(table->data_size);
  return 0;
}

GAME_BODY(SndBankMgr_PopAll, s32, SndBankManagerP mgr) {
  for (s32 i = 0; i < kSndBankSlots; ++i)
    if (SndBankMgr_Pop(g, mgr) != 0) break;
  return 0;
}

GAME_BODY(SndBankMgr_GetRecord, s32, SndBankManagerP mgr, u16 slot, SndBankSlotP out) {
  if (slot >= kSndBankSlots) return 0;  // no record beyond the table
  *out = *slot_of(mgr, slot);
  return 0;
}

GAME_BODY(SndBankMgr_CheckSlot, s32, SndBankManagerP mgr, u16 slot) {
  if (slot >= kSndBankSlots) return kSndErrBankSlot;
  const SndBankSlotP sl = slot_of(mgr, slot);
  return sl->number != -1 && sl->table ? 0 : kSndErrBankSlot;
}

GAME_BODY(SndBankMgr_EntryCount, s32, SndBankManagerP mgr, u16 slot) {
  if (slot >= kSndBankSlots) return 0;
  return static_cast<s32>(entry_count(slot_of(mgr, slot)->table));
}

GAME_BODY(SndBankMgr_Find, s32, SndBankManagerP mgr, u16 number) {
  // If two slots hold the same number, the lower one wins.
  for (s32 s = 0; s < kSndBankSlots; ++s)
    if (static_cast<u16>(slot_of(mgr, static_cast<u32>(s))->number) == number) return s;
  return kSndErrNoBankNumber;
}

GAME_BODY(SndBankMgr_GetEntry, SndBankEntryP, SndBankManagerP mgr, SndBank<u16> slot, SndEntry<u16> entry) {
  if (SndBankMgr_CheckSlot(g, mgr, slot) != 0) return SndBankEntryP{};
  // The slot check has already established that there is a header to read. The bound also hides
  // addresses left in the row by an earlier, longer bank: with 10 entries, entry 9 is found and
  // entry 10 gives null.
  if (entry >= entry_count(slot_of(mgr, slot)->table)) return SndBankEntryP{};
  return SndBankEntryP(entry_row(mgr, slot)[entry]);
}

GAME_BODY(SndBankMgr_GetFlag, u32, SndBankManagerP mgr, u16 slot) {
  if (slot >= kSndBankSlots) return 0;
  // Unloading does not clear the flag, so it describes a bank only while the slot is in use.
  return mgr->flags[slot];
}
