// The software GE's pixel pipeline: texture function, alpha test and fog (shade), the depth
// stage (put_px_rgba_z), then scissor, clear rules, blending, dithering, write masks and the
// store in the framebuffer's pixel format (put_px_rgba). Colours are ints 0-255 per channel.
#pragma once
#include "runtime/core/types.h"

// Combines the vertex colour with the texture (when texturing applies: texture enabled,
// clear mode off, texture address non-zero), applies the alpha test and fog. u and v are
// texel coordinates; fog is 0-256, 256 or more meaning no fog. Returns 1 with the final
// colour, 0 when the alpha test rejects the pixel. In clear mode the vertex colour passes.
int shade(f32 u, f32 v, int fog, int r, int g, int b, int a, int& R, int& G, int& B, int& A);

// The depth stage, then put_px_rgba. z is 0..65535.
void put_px_rgba_z(int x, int y, int z, int r, int g, int b, int a);
// Scissor, clear-mode rules, blending, dithering, write masks, store.
void put_px_rgba(int x, int y, int r, int g, int b, int a);

// One pixel of a row handed to ge_shade_span: its column, texel coordinates, fog (as for
// shade) and vertex colour.
struct GeSpanPixel {
  int x;
  f32 u, v;
  int fog;
  int r, g, b, a;
};
// shade, then put_px_rgba for each pixel shade keeps, for pixels of row y in distinct columns,
// outside clear mode. The pixels lie inside the scissor (the rasteriser clips its triangles' and
// sprites' boxes to it): the scissor test is left out where the rows are shaded fastest. Without zs the pixels need no depth stage (or have been through it);
// with zs, pixel i goes through the depth stage with depth zs[i] (0 .. 65535) after shade keeps
// it, as put_px_rgba_z takes it: the row's texels are sampled first, then each pixel is tested
// and written in turn.
void ge_shade_span(int y, const GeSpanPixel* px, int n, const u16* zs = nullptr);
// ge_shade_span for the pixels of several rows in order, pixel i in row ys[i], each row's
// pixels together and in rising columns (a row may come again after them, another triangle's
// pixels in it): short rows are textured and shaded in one pass.
void ge_shade_rows(const u16* ys, const GeSpanPixel* px, int n, const u16* zs = nullptr);

// Whether shade can reject a pixel (the alpha test is on outside clear mode, and some alpha
// fails it). When it cannot, a rasteriser may run the depth stage first and shade only the
// pixels that pass it: the picture is the same, and hidden pixels are never textured.
bool ge_shade_can_reject();
// The depth stage of put_px_rgba_z alone: true when the pixel goes on to put_px_rgba (its
// depth written when depth writes are on), false when it is off the screen or fails the test.
bool ge_depth_stage(int x, int y, int z);

// The depth comparison of a depth function (0-7) between a new and a stored depth.
inline bool ge_z_pass(u32 func, u32 z, u32 stored) {
  switch (func & 7) {
    case 0: return false;
    case 1: return true;
    case 2: return z == stored;
    case 3: return z != stored;
    case 4: return z < stored;
    case 5: return z <= stored;
    case 6: return z > stored;
    default: return z >= stored;
  }
}

// Packs a colour in a framebuffer format (0 5650, 1 5551, 2 4444, 3 8888), dropping low bits.
u32 ge_pack_pixel(u32 format, int r, int g, int b, int a);

// The pixel pipeline resolved for the state in force when taken: a thread that uses it shades
// and writes as in that state while the GE state moves on, so that queued primitives of
// several states can be drawn later, on any thread (with the texture unit's ge_tex_snap).
struct GePixelSnap;
GePixelSnap* ge_pixel_snap_new();
void ge_pixel_snap_delete(GePixelSnap* snap);
void ge_pixel_snap_take(GePixelSnap* snap);
// This thread draws with snap from now on; nullptr: with the current state again.
void ge_pixel_snap_use(const GePixelSnap* snap);

// Forgets the pipeline resolved for the current state (the GE state was reset).
void ge_pixel_invalidate();
// The same, and forgets the switches read from the environment (tests).
void ge_pixel_reset();
