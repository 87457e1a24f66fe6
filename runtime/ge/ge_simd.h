// The SIMD level of the software GE (kept in raster/ge_texture.cpp), read by the front end's
// vertex runs and the rasteriser alike.
#pragma once
#include "runtime/core/types.h"

// The instruction sets the software GE's SIMD code may use (the vertex runs, the rasteriser's
// rows, the texture sampler and the pixel pipeline): kGeSimdSse2 (every x86-64 CPU),
// kGeSimdSse41, kGeSimdAvx2. The level starts at the best the CPU has; tests lower it to run
// every path the CPU can run. ge_simd_set never goes above the CPU's best and returns the
// level in force.
// Code built for AVX2 counts bits with the popcount instruction (every AVX2 CPU has it: built
// with target "avx2,popcnt"); code every x86-64 CPU runs counts them with ge_popcount.
enum GeSimdLevel { kGeSimdSse2 = 0, kGeSimdSse41 = 1, kGeSimdAvx2 = 2 };
// The set bits of v, by arithmetic (the instruction is not in the baseline instruction set,
// and the compiler's fallback is a library call).
inline int ge_popcount(u32 v) {
  v = v - ((v >> 1) & 0x55555555u);
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  return (int)((((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}
int ge_simd_best();
// The level in force, read on every primitive: -1 until first asked (ge_simd_level_first then
// starts it at the CPU's best).
extern int g_ge_simd_level;
int ge_simd_level_first();
inline int ge_simd_level() { return g_ge_simd_level >= 0 ? g_ge_simd_level : ge_simd_level_first(); }
int ge_simd_set(int level);
