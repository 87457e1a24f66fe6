// The software GE's texture unit: decoding and sampling the current texture (always level 0 of
// the GE state) to 8-bit RGBA; coordinates arrive here in texels. The formats and their colour
// expansion are the GE's (frontend/ge_formats.h).
#pragma once
#include "runtime/ge/frontend/ge_formats.h"
#include "runtime/ge/ge_simd.h"

// ---- sampling (ge_texture.cpp) -----------------------------------------------------------
// One texel at integer texel coordinates, wrapped or clamped as the state says.
void sample_tex(int u, int v, int& r, int& g, int& b, int& a);
u32 ge_tex_fetch(int u, int v);  // packed
// Texel-space float coordinates (centres at integers), nearest or bilinear.
void sample_tex_f(f32 u, f32 v, int& r, int& g, int& b, int& a);
u32 ge_sample_tex_f(f32 u, f32 v);  // packed
// ge_sample_tex_f at the texel coordinates of n pixels of a row, into out[0 .. n - 1]; the
// same texels and counters, with the sampler resolved once and, for bilinear filtering, the
// coordinates of several pixels computed at once in SIMD lanes (with AVX2, for 16- and 32-bit
// and 4- and 8-bit indexed textures, their texels gathered eight pixels at a time, and mixed
// when bilinear).
struct GeSpanPixel;
void ge_sample_tex_row(const GeSpanPixel* px, int n, u32* out);

// ---- kept samplers (ge_texture.cpp) --------------------------------------------------------
// The texture unit resolved for the state in force when taken, its palette copied: a thread
// that uses it samples as in that state while the GE state (and the palette) move on, so
// that queued primitives of several states can be drawn later, on any thread.
struct GeTexSnap;
GeTexSnap* ge_tex_snap_new();
void ge_tex_snap_delete(GeTexSnap* snap);
void ge_tex_snap_take(GeTexSnap* snap);
// This thread samples with snap from now on; nullptr: with the current state again.
void ge_tex_snap_use(const GeTexSnap* snap);

// Decodes the whole current texture into width x height packed texels, row by row.
void ge_decode_tex_rgba(u32* out);

// Forgets the palette caches and the resolved sampler (the GE state was reset).
void ge_texture_invalidate();
// The same, and forgets the switches read from the environment (tests).
void ge_texture_reset();
