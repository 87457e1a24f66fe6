// Small kernel services: the kernel, power, impose, wireless, DMA, real-time-clock and disc
// calls the game makes that need no state of their own. The guest sees a console always on
// AC power, a disc always present and ready, and a calendar that starts at the emulated
// clock's zero.
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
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

void result(GuestContext* ctx, u32 v0) {
  ctx->v0() = v0;
  ctx->v1() = 0;
}

void store_u64(u8* ram, u32 addr, u64 v) {
  store<u32>(ram, addr, static_cast<u32>(v));
  store<u32>(ram, addr + 4, static_cast<u32>(v >> 32));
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

void hle_sceKernelCpuSuspendIntr(GuestContext* ctx, u8*) {
  threadman_suspend_intr();
  result(ctx, 1);
}

void hle_sceKernelCpuResumeIntr(GuestContext* ctx, u8*) {
  threadman_resume_intr();
  result(ctx, 0);
}

// ---- UtilsForUser --------------------------------------------------------------------------

void hle_sceKernelDcacheWritebackAll(GuestContext* ctx, u8*) { result(ctx, 0); }
void hle_sceKernelDcacheWritebackRange(GuestContext* ctx, u8*) { result(ctx, 0); }
void hle_sceKernelSetGPO(GuestContext* ctx, u8*) { result(ctx, 0); }

// clock_t sceKernelLibcClock(void): emulated microseconds.
void hle_sceKernelLibcClock(GuestContext* ctx, u8*) { result(ctx, static_cast<u32>(threadman_now_us())); }

// time_t sceKernelLibcTime(time_t* t);
void hle_sceKernelLibcTime(GuestContext* ctx, u8* ram) {
  const u32 t = unix_seconds();
  if (ctx->a0()) store<u32>(ram, ctx->a0(), t);
  result(ctx, t);
}

// int sceKernelLibcGettimeofday(struct timeval* tp, struct timezone* tzp);
void hle_sceKernelLibcGettimeofday(GuestContext* ctx, u8* ram) {
  if (const u32 tv = ctx->a0()) {
    store<u32>(ram, tv, unix_seconds());
    store<u32>(ram, tv + 4, static_cast<u32>(threadman_now_us() % kUsPerSecond));
  }
  result(ctx, 0);
}

// ---- sceSuspendForUser -------------------------------------------------------------------

void hle_sceKernelPowerLock(GuestContext* ctx, u8*) { result(ctx, 0); }
void hle_sceKernelPowerUnlock(GuestContext* ctx, u8*) { result(ctx, 0); }
void hle_sceKernelPowerTick(GuestContext* ctx, u8*) { result(ctx, 0); }

// int sceKernelVolatileMemLock(int unk, void** ptr, int* size);
void hle_sceKernelVolatileMemLock(GuestContext* ctx, u8* ram) {
  if (ctx->a1()) store<u32>(ram, ctx->a1(), kVolatileBase);
  if (ctx->a2()) store<u32>(ram, ctx->a2(), kVolatileSize);
  result(ctx, 0);
}

void hle_sceKernelVolatileMemUnlock(GuestContext* ctx, u8*) { result(ctx, 0); }

// ---- scePower, sceImpose, sceWlanDrv -----------------------------------------------------

// int scePowerRegisterCallback(int slot, SceUID cbid): the callback hears at once that the
// console runs on AC power with a full battery.
void hle_scePowerRegisterCallback(GuestContext* ctx, u8*) {
  const s32 slot = static_cast<s32>(ctx->a0()), cbid = static_cast<s32>(ctx->a1());
  hle_log("[hle] scePowerRegisterCallback(slot=%d, cbid=%d)", slot, cbid);
  threadman_notify_callback(ctx->a1(), 1, kPowerAcBatteryFull);
  result(ctx, 0);
}

void hle_sceImposeSetLanguageMode(GuestContext* ctx, u8*) {
  hle_log("[hle] sceImposeSetLanguageMode(lang=%d, button_assign=%d)", static_cast<s32>(ctx->a0()),
          static_cast<s32>(ctx->a1()));
  result(ctx, 0);
}

void hle_sceWlanGetEtherAddr(GuestContext* ctx, u8* ram) {
  guest_write(ram, ctx->a0(), k_ether_addr, sizeof k_ether_addr);
  result(ctx, 0);
}

// ---- sceDmac ---------------------------------------------------------------------------------

// int sceDmacMemcpy(void* dst, const void* src, SceSize size);
void hle_sceDmacMemcpy(GuestContext* ctx, u8* ram) {
  const u32 dst = ctx->a0(), src = ctx->a1(), size = ctx->a2();
  guest_copy_forward(ram, dst, src, size);
  if (s_dmac_listener) s_dmac_listener(dst, src, size);
  if (s_dmac_calls < kDmacLoggedCalls) {
    ++s_dmac_calls;
    hle_log("[hle] sceDmacMemcpy(dst=%08x, src=%08x, %u bytes)", dst, src, size);
  }
  result(ctx, 0);
}

// ---- LoadExecForUser -----------------------------------------------------------------------

void hle_sceKernelExitGame(GuestContext* ctx, u8*) {
  hle_log("[hle] sceKernelExitGame()");
  threadman_request_exit();
  result(ctx, 0);
}

// The run ends only through sceKernelExitGame, so the exit callback is never called.
void hle_sceKernelRegisterExitCallback(GuestContext* ctx, u8*) {
  hle_log("[hle] sceKernelRegisterExitCallback(cbid=%d)", static_cast<s32>(ctx->a0()));
  result(ctx, 0);
}

// ---- sceRtc ------------------------------------------------------------------------------------

void hle_sceRtcGetTickResolution(GuestContext* ctx, u8*) { result(ctx, static_cast<u32>(kUsPerSecond)); }

void hle_sceRtcGetCurrentTick(GuestContext* ctx, u8* ram) {
  if (ctx->a0()) store_u64(ram, ctx->a0(), threadman_now_us() + kRtcTicksAtZero);
  result(ctx, 0);
}

// int sceRtcGetCurrentClockLocalTime(ScePspDateTime* time): local time is noon of the
// epoch's day at emulated time 0 and runs on with the clock.
void hle_sceRtcGetCurrentClockLocalTime(GuestContext* ctx, u8* ram) {
  if (ctx->a0()) store_date(ram, ctx->a0(), kRtcTicksAtZero + kLocalOffsetUs + threadman_now_us());
  result(ctx, 0);
}

// int sceRtcGetTick(const ScePspDateTime* date, u64* tick);
void hle_sceRtcGetTick(GuestContext* ctx, u8* ram) {
  const u32 date = ctx->a0(), tick = ctx->a1();
  if (date && tick) {
    store_u64(ram, tick,
              rtc_ticks_from_date(load<u16>(ram, date), load<u16>(ram, date + 2), load<u16>(ram, date + 4),
                                  load<u16>(ram, date + 6), load<u16>(ram, date + 8), load<u16>(ram, date + 10),
                                  load<u32>(ram, date + 12)));
  }
  result(ctx, 0);
}

// int sceRtcGetWin32FileTime(const ScePspDateTime* date, u64* win32Time): the current time.
void hle_sceRtcGetWin32FileTime(GuestContext* ctx, u8* ram) {
  if (ctx->a1()) store_u64(ram, ctx->a1(), threadman_now_us() * 10 + kFileTimeAtZero);
  result(ctx, 0);
}

// ---- sceUmdUser --------------------------------------------------------------------------------

void hle_sceUmdCheckMedium(GuestContext* ctx, u8*) { result(ctx, 1); }

void hle_sceUmdActivate(GuestContext* ctx, u8* ram) {
  hle_log("[hle] sceUmdActivate(mode=%d, alias=\"%s\")", static_cast<s32>(ctx->a0()), hle_cstr(ram, ctx->a1()));
  result(ctx, 0);
}

void hle_sceUmdGetDriveStat(GuestContext* ctx, u8*) { result(ctx, kUmdPresentReadyReadable); }
void hle_sceUmdWaitDriveStat(GuestContext* ctx, u8*) { result(ctx, 0); }
void hle_sceUmdCancelWaitDriveStat(GuestContext* ctx, u8*) { result(ctx, 0); }

// The disc never changes, so the UMD callback is never notified.
void hle_sceUmdRegisterUMDCallBack(GuestContext* ctx, u8*) {
  hle_log("[hle] sceUmdRegisterUMDCallBack(cbid=%d)", static_cast<s32>(ctx->a0()));
  result(ctx, 0);
}
