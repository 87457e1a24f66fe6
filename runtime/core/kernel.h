// Small kernel services (kernel_services.cpp) and the module service (modules.cpp): fixed
// answers, the emulated calendar, DMA copies and the two module ids the game can see.
#pragma once
#include "runtime/core/types.h"

// Emulated time 0 is 2006-10-26 00:00:00 in each clock's own epoch.
inline constexpr u32 kUnixSecondsAtZero = 1161820800u;
inline constexpr u64 kRtcTicksAtZero = 63297417600000000ull;   // microseconds since 0001-01-01
inline constexpr u64 kFileTimeAtZero = 128062944000000000ull;  // 100 ns units since 1601-01-01

// RTC ticks of a calendar date, the RTC's own conversion.
u64 rtc_ticks_from_date(u32 year, u32 month, u32 day, u32 hour, u32 minute, u32 second, u32 microsecond);

// Told of every DMA copy after it is made, so that services holding copies of guest memory
// (movie surfaces, the GPU backend's textures and targets) can follow it. One listener; null
// removes it.
using DmacCopyListener = void (*)(u32 destination, u32 source, u32 size);
void kernel_set_dmac_listener(DmacCopyListener listener);
// Starts the DMA copy log over (its first four calls are logged).
void kernel_reset_dmac_log();

// Module ids the module service hands out.
inline constexpr u32 kModuleIdGame = 274;
inline constexpr u32 kModuleIdLibFont = 275;
// The module a path names: kModuleIdLibFont when its last component is LIBFONT.PRX (letters
// in any case), else 0.
u32 hle_module_id_for_path(const char* path);
