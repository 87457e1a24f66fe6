/*
 * Answers the guest's savedata, keyboard, system parameter and module calls without drawing
 * anything. An InitStart handler carries out its whole request first, then init_open writes the
 * result into the guest's record and sets that dialog's status word to 1. From there GetStatus,
 * Update and ShutdownStart only move the word through 2, 3 and 4 back to 0, where a new InitStart
 * is accepted. The two dialogs have separate status words but share these helpers. Module loads
 * and unloads only keep a list of ids.
 */
#include "runtime/media/utility_dialogs.h"

#include <algorithm>
#include <string>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/media/osk.h"
#include "runtime/media/savedata.h"

u32 g_savedata = 0;
u32 g_osk = 0;
u32 g_loaded[kUtilityModuleMax];
// Entries 0 to g_loaded_n - 1 of g_loaded are live and the rest may hold stale ids, so setting
// this to 0 empties the list.
u32 g_loaded_n = 0;

namespace {

constexpr u32 kErrDialogBusy = 0x80110001;  // already open / not open
constexpr u32 kErrInvalidAddress = 0x80110002;
constexpr u32 kErrParamType = 0x80110101;
constexpr u32 kErrParamSize = 0x80110102;
constexpr u32 kErrParamId = 0x80110103;
constexpr u32 kErrModuleInvalid = 0x80111101;
constexpr u32 kErrModuleLoaded = 0x80111102;
constexpr u32 kErrModuleNotLoaded = 0x80111103;

// Byte offset of the result word in the parameter record, the same for both dialogs.
constexpr u32 kDialogResultOffset = 28;

// Keyboard request record and its fields.
constexpr u32 kOskFieldCount = 48;
constexpr u32 kOskFields = 52;
// Distance in bytes between field records: field 2 starts 104 bytes into the array. It equals
// kOskFields by coincidence, as that one is an offset in the request record.
constexpr u32 kOskFieldSize = 52;
constexpr u32 kFieldDesc = 28;
constexpr u32 kFieldInitial = 32;
constexpr u32 kFieldOutLength = 36;
constexpr u32 kFieldOut = 40;
constexpr u32 kFieldResult = 44;
constexpr u32 kFieldLimit = 48;

const char* const kSavedataName = "sceUtilitySavedata";
const char* const kOskName = "sceUtilityOsk";

// ---- the common status protocol ------------------------------------------------------

// InitStart on a null record: v0 for it.
u32 init_null(u32 status, const char* name) {
  // The open check comes before the null answer, so a null record passed while the dialog is open
  // gets the busy code.
  if (status != 0) {
    hle_log("[hle] %sInitStart: already open (status %d)", name, static_cast<int>(status));
    return kErrDialogBusy;
  }
  hle_log("[hle] %sInitStart(NULL) -> INVALID_ADDRESS", name);
  return kErrInvalidAddress;
}

// InitStart once the request was carried out: opens the dialog and stores its result.
u32 init_open(u32* status, const char* name, u8* ram, u32 param, u32 result) {
  // Neither the status nor the record's result word is touched here, so the dialog already open
  // goes on through its sequence undisturbed.
  if (*status != 0) {
    hle_log("[hle] %sInitStart: already open (status %d)", name, static_cast<int>(*status));
    return kErrDialogBusy;
  }
  *status = 1;
  store<u32>(ram, param + kDialogResultOffset, result);
  hle_log("[hle] %sInitStart(param=%08x) -- no dialog is presented in this build; it will report %s", name, param,
          result == 1 ? "CANCELED" : "OK");
  return 0;
}

// Returns the status as it was before the step, so the guest sees 1 and 4 once each. The first
// poll after InitStart returns 1 and leaves 2; the first after ShutdownStart returns 4 and leaves
// 0. States 2 and 3 do not move by polling.
u32 get_status(u32* status) {
  u32 s = *status;
  if (s == 1) *status = 2;
  if (s == 4) *status = 0;
  return s;
}

// Acts on status 2 alone, so an Update has no effect until a GetStatus poll has moved the dialog
// from 1 to 2.
void update(u32* status) {
  if (*status == 2) *status = 3;
}

// Any open status will do, not just 3. The dialog still counts as open at 4, so an InitStart
// before the next GetStatus poll is refused as busy.
u32 shutdown_start(u32* status, const char* name) {
  if (*status == 0) {
    hle_log("[hle] %sShutdownStart: not open", name);
    return kErrDialogBusy;
  }
  *status = 4;
  hle_log("[hle] %sShutdownStart()", name);
  return 0;
}

// ---- the keyboard --------------------------------------------------------------------

// The zero-terminated UTF-16 guest text at addr, at most max units; empty for address 0.
std::u16string guest_u16(u8* ram, u32 addr, size_t max) {
  std::u16string s;
  if (addr == 0) return s;
  // Text with no terminator within max units is cut there, which bounds the read.
  for (size_t i = 0; i < max; ++i) {
    char16_t c = load<u16>(ram, addr + static_cast<u32>(2 * i));
    if (c == 0) break;
    s += c;
  }
  return s;
}

// Asks the host for every field of the request; returns the dialog result.
u32 osk_run_fields(u8* ram, u32 param) {
  const u32 count = load<u32>(ram, param + kOskFieldCount);
  const u32 fields = load<u32>(ram, param + kOskFields);
  // A null field array or a count outside 1 to 8 ends as cancelled, before any field is read or
  // written.
  if (fields == 0 || count < 1 || count > 8) return 1;
  for (u32 i = 0; i < count; ++i) {
    const u32 f = fields + i * kOskFieldSize;
    const std::u16string prompt = guest_u16(ram, load<u32>(ram, f + kFieldDesc), 127);
    const std::u16string initial = guest_u16(ram, load<u32>(ram, f + kFieldInitial), 255);
    const u32 out_len = load<u32>(ram, f + kFieldOutLength);
    const u32 out = load<u32>(ram, f + kFieldOut);
    // Held in 64 bits so that limit + 1 below cannot wrap to 0 for a limit of 0xFFFFFFFF.
    const u64 limit = load<u32>(ram, f + kFieldLimit);
    const u64 room = out_len != 0 ? out_len : 256;
    // Counted in UTF-16 units with the terminator included, from 1 to 256. A limit of 16 with an
    // output length of 64 gives 17; no limit with a length of 1000 gives 256.
    const u32 capacity = static_cast<u32>(std::min<u64>(limit != 0 && limit + 1 < room ? limit + 1 : room, 256));

    std::u16string edit;
    const bool confirmed = osk_host_input(prompt, initial, &edit, capacity);
    if (out != 0) {
      // A cancelled field still gets text: its initial text, cut to the capacity like a typed one.
      const std::u16string& text = confirmed ? edit : initial;
      size_t n = 0;
      if (capacity > 1) {
        n = std::min<size_t>(text.size(), capacity - 1);
        for (size_t k = 0; k < n; ++k) store<u16>(ram, out + static_cast<u32>(2 * k), text[k]);
      }
      // With a capacity of 1, n is still 0 and the terminator is all that is written.
      store<u16>(ram, out + static_cast<u32>(2 * n), 0);
    }
    store<u32>(ram, f + kFieldResult, confirmed ? 2 : 1);
    hle_log("[hle] osk field %u -> %s", i, confirmed ? "ok" : "cancel");
  }
  // Cancelled fields do not change the dialog result; each shows only in its own field's result
  // word.
  return 0;
}

// ---- modules -------------------------------------------------------------------------

int module_index(u32 id) {
  for (u32 i = 0; i < g_loaded_n; ++i)
    if (g_loaded[i] == id) return static_cast<int>(i);
  return -1;
}

u32 load_module(u32 id, const char* fn) {
  // Tested before the space check, so an id already listed gets the already-loaded code even when
  // the list is full.
  if (module_index(id) >= 0) {
    hle_log("[hle] %s(%04x) -> ALREADY_LOADED", fn, id);
    return kErrModuleLoaded;
  }
  if (g_loaded_n >= kUtilityModuleMax) {
    hle_log("[hle] %s(%04x) -> INVALID_ID (tracker full)", fn, id);
    return kErrModuleInvalid;
  }
  g_loaded[g_loaded_n++] = id;
  hle_log("[hle] %s(%04x) -- surface is HLE'd, nothing to load", fn, id);
  return 0;
}

}  // namespace

void utility_reset() {
  g_savedata = 0;
  g_osk = 0;
  g_loaded_n = 0;
}

OS_HANDLER(sceUtilitySavedataInitStart, s32, u32 param) {
  if (param == 0) return init_null(g_savedata, kSavedataName);
  // The request is carried out even when the dialog is still open: the game's save reaches
  // the disk either way, only its result is not reported.
  const u32 result = savedata_execute(g_ram, param);
  return init_open(&g_savedata, kSavedataName, g_ram, param, result);
}

OS_HANDLER(sceUtilitySavedataUpdate, s32, s32 draw_speed) {
  update(&g_savedata);
  return 0;
}

OS_HANDLER(sceUtilitySavedataGetStatus, s32) { return get_status(&g_savedata); }

OS_HANDLER(sceUtilitySavedataShutdownStart, s32) { return shutdown_start(&g_savedata, kSavedataName); }

OS_HANDLER(sceUtilityOskInitStart, s32, u32 param) {
  if (param == 0) return init_null(g_osk, kOskName);
  const u32 result = osk_run_fields(g_ram, param);
  return init_open(&g_osk, kOskName, g_ram, param, result);
}

OS_HANDLER(sceUtilityOskUpdate, s32, s32 draw_speed) {
  update(&g_osk);
  return 0;
}

OS_HANDLER(sceUtilityOskGetStatus, s32) { return get_status(&g_osk); }

OS_HANDLER(sceUtilityOskShutdownStart, s32) { return shutdown_start(&g_osk, kOskName); }

OS_HANDLER(sceUtilityGetSystemParamInt, s32, u32 id, Ptr<s32> dst) {
  // Values for ids 2..10: ad hoc channel, power saving, date format, time format, time zone,
  // daylight saving, language (English), button assignment, parental lock level.
  static const s32 k_values[] = {0, 0, 1, 1, 0, 0, 1, 1, 0};
  // The nickname is a string, so its id gets the wrong-type code here and is served by
  // sceUtilityGetSystemParamString.
  if (id == 1) {
    hle_log("[hle] sceUtilityGetSystemParamInt(NICKNAME) -> UNEXPECTED_PARAMTYPE");
    return kErrParamType;
  }
  if (id == 0 || id > 10) {
    hle_log("[hle] sceUtilityGetSystemParamInt(id=%d) -> INVALID_PARAMID", static_cast<s32>(id));
    return kErrParamId;
  }
  // The checks above leave ids 2 to 10, which map to entries 0 to 8; id 8, the language, reads
  // entry 6 and gives 1.
  const s32 value = k_values[id - 2];
  if (dst != 0) store<s32>(dst, value);
  hle_log("[hle] sceUtilityGetSystemParamInt(id=%d) -> %d", static_cast<s32>(id), value);
  return 0;
}

OS_HANDLER(sceUtilityGetSystemParamString, s32, u32 id, Ptr<char> buf, u32 size) {
  if (id != 1) {
    hle_log("[hle] sceUtilityGetSystemParamString(id=%d) -> UNEXPECTED_PARAMTYPE", static_cast<s32>(id));
    return kErrParamType;
  }
  if (size < 128) {
    hle_log("[hle] sceUtilityGetSystemParamString(NICKNAME, bufsize=%u) -> UNEXPECTED_PARAMSIZE", size);
    return kErrParamSize;
  }
  static const char k_nickname[] = "KESTRIN";
  // The size includes the terminating zero, so 8 bytes are written, well within the 128 demanded
  // above.
  guest_write(g_ram, buf, k_nickname, sizeof k_nickname);
  hle_log("[hle] sceUtilityGetSystemParamString(NICKNAME) -> \"%s\"", k_nickname);
  return 0;
}

OS_HANDLER(sceUtilityLoadAvModule, s32, u32 module) { return load_module(module, "sceUtilityLoadAvModule"); }

OS_HANDLER(sceUtilityLoadNetModule, s32, u32 module) { return load_module(module, "sceUtilityLoadNetModule"); }

OS_HANDLER(sceUtilityUnloadNetModule, s32, u32 id) {
  const int i = module_index(id);
  if (i < 0) {
    hle_log("[hle] sceUtilityUnloadNetModule(%04x) -> NOT_LOADED", id);
    return kErrModuleNotLoaded;
  }
  // The last entry fills the gap: removing A from A, B, C leaves C, B. Order does not matter
  // because module_index scans the whole live part.
  g_loaded[i] = g_loaded[--g_loaded_n];
  hle_log("[hle] sceUtilityUnloadNetModule(%04x)", id);
  return 0;
}
