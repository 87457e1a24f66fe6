// The game's sound manager: start-up and shutdown of the sound engine, the bank stack, the
// sound tick, the looping ids, the volume options and the power callback.
#include "game/sound/manager/manager.h"

#include "game/engine/config/config.h"
#include "game/engine/resources/res_registry.h"
#include "game/libc/libc.h"
#include "game/sound/3d/emitters.h"
#include "game/sound/lib/banks.h"
#include "game/sound/lib/library.h"
#include "game/sound/lib/mix_groups.h"
#include "game/sound/manager/requests.h"
#include "game/sound/manager/stream_control.h"
#include "game/sound/stream/atrac.h"
#include "game/sound/stream/voice_stream.h"

namespace {

// The looping sound ids, as inclusive ranges.
struct IdRange {
  u32 first, last;
};
constexpr IdRange k_LoopingIds[] = {
    {0x01000003, 0x01000005}, {0x02000000, 0x02000010}, {0x03000001, 0x03000005}, {0x06000004, 0x06000004},
    {0x0600000A, 0x0600000A}, {0x30000003, 0x30000004}, {0x30000008, 0x30000010}, {0x31000000, 0x31000000},
    {0x3100004D, 0x3100004E}, {0x3100005B, 0x3100005D}, {0x3100006D, 0x3100006F}, {0x3100007A, 0x3100007A},
    {0x3100007C, 0x3100007E}, {0x31000081, 0x31000081}, {0x31000083, 0x31000083}, {0x33000002, 0x33000003},
};

// The voice stream's read chunk and voice-buffer segment, in bytes.
constexpr s32 kStreamChunk = 0x20000;
constexpr s32 kStreamSegment = 0x4000;
// The room of each bank resource name.
constexpr u32 kBankNameRoom = 256;
// The power callback's bits.
constexpr u32 kPowerSuspending = 0x10000;
constexpr u32 kPowerResuming = 0x20000;

// Unloads the entry just popped from the stack: the library's last bank, and for a 3D bank its
// parameter table first. Other kinds only pop.
s32 unload_popped(Game g, u8 kind) {
  if (kind == kSndBankKindLibrary) return SndLib_UnloadLastBank(g);
  if (kind == kSndBankKind3D) return Snd3D_PopBank(g);
  return 0;
}

}  // namespace

// ---- start-up, shutdown ----

GAME_BODY(Snd_Init, void, SndManagerP mgr) {
  SndLib_Init(g, 0, Ptr<const char>(*g_SndLibConfigText));
  SndLib_SetMode(g, 1);
  Snd3D_Init(g);
  SndStream_Init(g, 1);
  SndAtrac_CreateThreads(g, 0, 0);
  SndStream_Configure(g, 0, kStreamChunk, kStreamSegment, 1);
  SndStream_AllocBuffers(g);
  SndStream_SetFlag(g, 0, 1);  // close the stream file when the stream stops

  mgr->volume_scale = k_SndStartVolumeScale;
  mgr->time_base = os::sceKernelGetSystemTimeLow(g);
  mgr->serial_counter = 0;
  mgr->source_mode = 0;
  mgr->suppress = 0;
  mgr->tick_count = 0;
  mgr->listener = Vec4{};
  mgr->bank_depth = 0;
  for (u8& kind : mgr->bank_kinds) kind = 0;
  Snd_StopAll(g, mgr, 1);
}

GAME_BODY(Snd_Shutdown, s32, SndManagerP mgr) {
  Snd_AtracStopSlot(g, g_SndStreamCtl.ptr(), 0);
  Snd_StreamStopNow(g, g_SndStreamCtl.ptr(), 0);
  Snd_StopAll(g, mgr, 1);
  Snd_PopBanks(g, mgr, 1, 0);
  SndAtrac_DeleteThreads(g);
  Snd3D_Shutdown(g);
  SndLib_Shutdown(g);
  return 0;
}

// ---- the tick and the power callback ----

GAME_BODY(VLM_Sound_Tick_Milliseconds, void, SndManagerP mgr) {
  const u32 now = os::sceKernelGetSystemTimeLow(g);
  // Unsigned, so a wrap of the clock between two ticks still gives the small difference; the
  // sub-millisecond rest is dropped, not carried.
  const u32 ms = (now - mgr->time_base) / 1000;
  SndLib_Update(g, static_cast<s32>(ms));
  Snd3D_Tick(g, ms);
  Snd_StreamControlTick(g, g_SndStreamCtl.ptr());
  Snd_UpdateVoices(g, mgr);
  Snd_UpdateDelayed(g, mgr);
  mgr->time_base = now;
  mgr->tick_count = static_cast<u16>(mgr->tick_count + 1);
}

GAME_BODY(Snd_OnPowerEvent, void, u32 flags) {
  if (flags & kPowerSuspending) *g_SndSuspended = 1;
  if (flags & kPowerResuming) *g_SndSuspended = 0;
}

// ---- banks ----

GAME_BODY(Snd_LoadBank, u16, SndManagerP mgr, Ptr<const char> name, u32 is_3d) {
  GuestFrame frame(g);
  const Ptr<char> header_name = frame.alloc<char>(kBankNameRoom);
  const Ptr<char> body_name = frame.alloc<char>(kBankNameRoom);
  const SndBankSlotP record = frame.alloc<SndBankSlot>();
  const Ptr<u16> slot = frame.alloc<u16>();
  // The game formats with sprintf into its 256-byte buffers; a long name is cut here instead.
  libc::snprintf(g, header_name, kBankNameRoom, is_3d ? k_SndBank3DHeaderFormat : k_SndBankHeaderFormat, name);
  libc::snprintf(g, body_name, kBankNameRoom, k_SndBankBodyFormat, name);

  // A bank whose header is registered already keeps its slot and is not pushed again.
  for (u16 i = 0; i < kSndBankSlots; ++i) {
    SndLib_GetBankRecord(g, i, record);
    if (record->number == -1) break;
    if (record->table.addr() == Res_GetByName(g, header_name)) return i;
  }

  // The stack holds 15 banks: a sixteenth is not registered, so the stack and the library's
  // registrations stay in step.
  if (mgr->bank_depth >= kSndBankStackSize) return kSndNoBankSlot;
  // A bank whose header or samples are not loaded is no bank: registered with a header of 0 it
  // would be read through null, and every later missing bank would find it in the scan above
  // and answer its slot as if it were loaded.
  const SndBankHeaderP header(Res_GetByName(g, header_name));
  const u32 body = Res_GetByName(g, body_name);
  if (!header || body == 0) return kSndNoBankSlot;
  const u8 kind = is_3d ? kSndBankKind3D : kSndBankKindLibrary;
  mgr->bank_kinds[mgr->bank_depth] = kind;
  mgr->bank_depth = static_cast<u8>(mgr->bank_depth + 1);

  *slot = kSndNoBankSlot;
  const s32 r =
      kind == kSndBankKind3D ? Snd3D_LoadBank(g, header, body, slot) : SndLib_RegisterBank(g, header, body, slot);
  // The library unloads its banks in the order they were registered, and each pop of the
  // stack unloads the library's last bank: an entry whose registration failed would make a
  // later pop unload a bank below it. It goes, and the bank has no slot.
  if (r != 0) {
    mgr->bank_depth = static_cast<u8>(mgr->bank_depth - 1);
    return kSndNoBankSlot;
  }
  return *slot;
}

// Every caller passes to_depth = 1. Without it one entry is popped and unloaded as its kind
// asks. Nothing is popped below an empty stack.
GAME_BODY(Snd_PopBanks, s32, SndManagerP mgr, u32 to_depth, s32 depth) {
  if (to_depth == 0) {
    if (mgr->bank_depth == 0) return 0;
    mgr->bank_depth = static_cast<u8>(mgr->bank_depth - 1);
    return unload_popped(g, mgr->bank_kinds[mgr->bank_depth]);
  }
  while (mgr->bank_depth > 0 && static_cast<s32>(mgr->bank_depth) > depth) {
    mgr->bank_depth = static_cast<u8>(mgr->bank_depth - 1);
    unload_popped(g, mgr->bank_kinds[mgr->bank_depth]);
  }
  return 0;
}

// A library bank is only popped (the library keeps it); a 3D bank is also unloaded.
GAME_BODY(Snd_PopBank, s32, SndManagerP mgr) {
  if (mgr->bank_depth == 0) return 0;
  mgr->bank_depth = static_cast<u8>(mgr->bank_depth - 1);
  if (mgr->bank_kinds[mgr->bank_depth] == kSndBankKind3D) return Snd3D_PopBank(g);
  return 0;
}

GAME_BODY(Snd_QueryBank, u16, SndManagerP, u16 bank_slot) {
  GuestFrame frame(g);
  const Ptr<u16> state = frame.alloc<u16>();
  *state = 0;
  SndLib_QueryBank(g, bank_slot, state);
  return *state;
}

// ---- ids and settings ----

GAME_BODY(Snd_GetSeFlags, u32, SndManagerP, u32 id) {
  for (const IdRange& r : k_LoopingIds)
    if (r.first <= id && id <= r.last) return id | kSndLoopFlag;
  return id;
}

GAME_BODY(Snd_SetSuppress, u8, SndManagerP mgr, u8 value) {
  mgr->suppress = value;
  return value;
}

GAME_BODY(Snd_ApplyVolumeSetting1, void, SndManagerP) {
  const u8 option = static_cast<u8>(Config_GetByte7060(g, g_Config.ptr()));
  SndLib_SetGroupVolume(g, 7, static_cast<f32>(option) / k_SndOption7060Divisor);
}

GAME_BODY(Snd_ApplyVolumeSetting2, void, SndManagerP mgr) {
  const u8 option = static_cast<u8>(Config_GetByte7061(g, g_Config.ptr()));
  const f32 v = static_cast<f32>(option) / k_SndEffectsVolumeDivisor;
  SndLib_SetGroupVolume(g, 8, v);
  SndLib_SetGroupVolume(g, 9, v);
  mgr->volume_scale = k_SndEffectsVolumeScale;
}
