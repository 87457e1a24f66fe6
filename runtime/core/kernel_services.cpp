// Small kernel services: the kernel, power, impose, wireless, DMA, real-time-clock and disc
// calls the game makes that need no state of their own. The guest sees a console always on
// AC power, a disc always present and ready, and a calendar that starts at the emulated
// clock's zero.
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/core/kernel.h"
#include "runtime/core/sync.h"
#include "runtime/core/threadman.h"

namespace {

constexpr u32 kVolatileSize = 0x00400000;
constexpr u32 kPowerAcBatteryFull = 0x1000 | 0x80 | 100;  // AC power, battery present, 100 %
constexpr u32 kUmdPresentReadyReadable = 0x02 | 0x10 | 0x20;
constexpr u32 kDmacLoggedCalls = 4;
constexpr u64 kUsPerSecond = 1000000;
constexpr u64 kUsPerDay = 86400 * kUsPerSecond;
// The local clock reads noon of the epoch's day at emulated time 0.
constexpr u64 kLocalOffsetUs = 12 * 3600 * kUsPerSecond;
constexpr u8 k_ether_addr[6] = {0x02, 0x50, 0x53, 0x50, 0x00, 0x01};
constexpr u32 k_days_before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

DmacCopyListener s_dmac_listener = nullptr;
u32 s_dmac_calls = 0;

void store_u64(u32 addr, u64 v) {
  store<u32>(addr, static_cast<u32>(v));
  store<u32>(addr + 4, static_cast<u32>(v >> 32));
}

bool leap(u32 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

u64 days_before_year(u64 year) {
  const u64 y = year ? year - 1 : 0;
  return 365 * y + y / 4 - y / 100 + y / 400;
}

u32 unix_seconds() { return static_cast<u32>(threadman_now_us() / kUsPerSecond + kUnixSecondsAtZero); }

// Writes a ScePspDateTime for an RTC tick count.
void store_date(u8* ram, u32 addr, u64 ticks) {
  u64 days = ticks / kUsPerDay;
  const u64 in_day = ticks % kUsPerDay;
  // Whole 400-year cycles of 146097 days, then years one by one.
  u32 year = 1 + static_cast<u32>(days / 146097) * 400;
  days %= 146097;
  for (;;) {
    const u32 len = leap(year) ? 366 : 365;
    if (days < len) break;
    days -= len;
    ++year;
  }
  u32 month = 12;
  while (month > 1) {
    const u32 before = k_days_before_month[month - 1] + (month > 2 && leap(year) ? 1 : 0);
    if (days >= before) {
      days -= before;
      break;
    }
    --month;
  }
  const u64 secs = in_day / kUsPerSecond;
  store<u16>(ram, addr + 0, static_cast<u16>(year));
  store<u16>(ram, addr + 2, static_cast<u16>(month));
  store<u16>(ram, addr + 4, static_cast<u16>(days + 1));
  store<u16>(ram, addr + 6, static_cast<u16>(secs / 3600));
  store<u16>(ram, addr + 8, static_cast<u16>(secs / 60 % 60));
  store<u16>(ram, addr + 10, static_cast<u16>(secs % 60));
  store<u32>(ram, addr + 12, static_cast<u32>(in_day % kUsPerSecond));
}

// A forward byte copy within guest memory, each address masked; where the ranges neither
// wrap the address space nor overlap so that the forward copy would re-read what it wrote,
// one block move gives the same bytes.
void guest_copy_forward(u8* ram, u32 dst, u32 src, u32 size) {
  const u32 d = dst & kGuestAddrMask, s = src & kGuestAddrMask;
  const bool wraps = static_cast<u64>(d) + size > kGuestRamSize || static_cast<u64>(s) + size > kGuestRamSize;
  const bool rereads = d > s && d - s < size;
  if (!wraps && !rereads) {
    std::memmove(ram + d, ram + s, size);
    return;
  }
  for (u32 i = 0; i < size; ++i) ram[(d + i) & kGuestAddrMask] = ram[(s + i) & kGuestAddrMask];
}

}  // namespace

u64 rtc_ticks_from_date(u32 year, u32 month, u32 day, u32 hour, u32 minute, u32 second, u32 microsecond) {
  u64 days = days_before_year(year);
  if (month >= 1 && month <= 12) days += k_days_before_month[month - 1] + (month > 2 && leap(year) ? 1 : 0);
  if (day > 0) days += day - 1;
  return (((days * 24 + hour) * 60 + minute) * 60 + second) * kUsPerSecond + microsecond;
}

void kernel_set_dmac_listener(DmacCopyListener listener) { s_dmac_listener = listener; }
void kernel_reset_dmac_log() { s_dmac_calls = 0; }

// ---- Kernel_Library ------------------------------------------------------------------------

OS_HANDLER(sceKernelCpuSuspendIntr, u32) {
  threadman_suspend_intr();
  return 1;
}

OS_HANDLER(sceKernelCpuResumeIntr, void, u32 flags) { threadman_resume_intr(); }

// ---- UtilsForUser --------------------------------------------------------------------------

OS_HANDLER(sceKernelDcacheWritebackAll, void) {}
OS_HANDLER(sceKernelDcacheWritebackRange, void, u32 p, u32 size) {}
OS_HANDLER(sceKernelSetGPO, void, u32 value) {}

// clock_t sceKernelLibcClock(void): emulated microseconds.
OS_HANDLER(sceKernelLibcClock, u32) { return static_cast<u32>(threadman_now_us()); }

// time_t sceKernelLibcTime(time_t* t);
OS_HANDLER(sceKernelLibcTime, u32, Ptr<u32> t) {
  const u32 now = unix_seconds();
  if (t) store<u32>(t, now);
  return now;
}

// int sceKernelLibcGettimeofday(struct timeval* tp, struct timezone* tzp);
OS_HANDLER(sceKernelLibcGettimeofday, s32, u32 tp, u32 tzp) {
  if (tp) {
    store<u32>(tp, unix_seconds());
    store<u32>(tp + 4, static_cast<u32>(threadman_now_us() % kUsPerSecond));
  }
  return 0;
}

// ---- sceSuspendForUser -------------------------------------------------------------------

OS_HANDLER(sceKernelPowerLock, s32, s32 unknown) { return 0; }
OS_HANDLER(sceKernelPowerUnlock, s32, s32 unknown) { return 0; }
OS_HANDLER(sceKernelPowerTick, s32, s32 type) { return 0; }

// int sceKernelVolatileMemLock(int unk, void** ptr, int* size);
OS_HANDLER(sceKernelVolatileMemLock, s32, s32 unknown, Ptr<u32> addr, Ptr<u32> size) {
  if (addr) store<u32>(addr, kVolatileBase);
  if (size) store<u32>(size, kVolatileSize);
  return 0;
}

OS_HANDLER(sceKernelVolatileMemUnlock, s32, s32 unknown) { return 0; }

// ---- scePower, sceImpose, sceWlanDrv -----------------------------------------------------

// int scePowerRegisterCallback(int slot, SceUID cbid): the callback hears at once that the
// console runs on AC power with a full battery.
OS_HANDLER(scePowerRegisterCallback, s32, s32 slot, s32 cbid) {
  hle_log("[hle] scePowerRegisterCallback(slot=%d, cbid=%d)", slot, cbid);
  threadman_notify_callback(static_cast<u32>(cbid), 1, kPowerAcBatteryFull);
  return 0;
}

OS_HANDLER(sceImposeSetLanguageMode, s32, s32 language, s32 button_assign) {
  hle_log("[hle] sceImposeSetLanguageMode(lang=%d, button_assign=%d)", language, button_assign);
  return 0;
}

OS_HANDLER(sceWlanGetEtherAddr, s32, u32 ether_addr) {
  guest_write(g_ram, ether_addr, k_ether_addr, sizeof k_ether_addr);
  return 0;
}

// ---- sceDmac ---------------------------------------------------------------------------------

// int sceDmacMemcpy(void* dst, const void* src, SceSize size);
OS_HANDLER(sceDmacMemcpy, s32, u32 dst, u32 src, u32 size) {
  guest_copy_forward(g_ram, dst, src, size);
  if (s_dmac_listener) s_dmac_listener(dst, src, size);
  if (s_dmac_calls < kDmacLoggedCalls) {
    ++s_dmac_calls;
    hle_log("[hle] sceDmacMemcpy(dst=%08x, src=%08x, %u bytes)", dst, src, size);
  }
  return 0;
}

// ---- LoadExecForUser -----------------------------------------------------------------------

OS_HANDLER(sceKernelExitGame, void) {
  hle_log("[hle] sceKernelExitGame()");
  threadman_request_exit();
}

// The run ends only through sceKernelExitGame, so the exit callback is never called.
OS_HANDLER(sceKernelRegisterExitCallback, s32, s32 cbid) {
  hle_log("[hle] sceKernelRegisterExitCallback(cbid=%d)", cbid);
  return 0;
}

// ---- sceRtc ------------------------------------------------------------------------------------

OS_HANDLER(sceRtcGetTickResolution, u32) { return static_cast<u32>(kUsPerSecond); }

OS_HANDLER(sceRtcGetCurrentTick, s32, Ptr<u64> tick) {
  if (tick) store_u64(tick, threadman_now_us() + kRtcTicksAtZero);
  return 0;
}

// int sceRtcGetCurrentClockLocalTime(ScePspDateTime* time): local time is noon of the
// epoch's day at emulated time 0 and runs on with the clock.
OS_HANDLER(sceRtcGetCurrentClockLocalTime, s32, u32 time) {
  if (time) store_date(g_ram, time, kRtcTicksAtZero + kLocalOffsetUs + threadman_now_us());
  return 0;
}

// int sceRtcGetTick(const ScePspDateTime* date, u64* tick);
OS_HANDLER(sceRtcGetTick, s32, u32 date, Ptr<u64> tick) {
  if (date && tick) {
    store_u64(tick, rtc_ticks_from_date(load<u16>(date), load<u16>(date + 2), load<u16>(date + 4), load<u16>(date + 6),
                                        load<u16>(date + 8), load<u16>(date + 10), load<u32>(date + 12)));
  }
  return 0;
}

// int sceRtcGetWin32FileTime(const ScePspDateTime* date, u64* win32Time): the current time.
OS_HANDLER(sceRtcGetWin32FileTime, s32, u32 datetime, Ptr<u64> filetime) {
  if (filetime) store_u64(filetime, threadman_now_us() * 10 + kFileTimeAtZero);
  return 0;
}

// ---- sceUmdUser --------------------------------------------------------------------------------

OS_HANDLER(sceUmdCheckMedium, s32) { return 1; }

OS_HANDLER(sceUmdActivate, s32, s32 mode, Ptr<const char> drive) {
  hle_log("[hle] sceUmdActivate(mode=%d, alias=\"%s\")", mode, hle_cstr(drive));
  return 0;
}

OS_HANDLER(sceUmdGetDriveStat, s32) { return kUmdPresentReadyReadable; }
OS_HANDLER(sceUmdWaitDriveStat, s32, s32 stat) { return 0; }
OS_HANDLER(sceUmdCancelWaitDriveStat, s32) { return 0; }

// The disc never changes, so the UMD callback is never notified.
OS_HANDLER(sceUmdRegisterUMDCallBack, s32, s32 cbid) {
  hle_log("[hle] sceUmdRegisterUMDCallBack(cbid=%d)", cbid);
  return 0;
}
