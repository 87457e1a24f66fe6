// The presenter: the game window, the Vulkan device every picture goes through (published to
// the layers below, runtime/host/vk_device.h), its swapchain, and the two frame paths that show
// the displayed framebuffer once per vblank.
//
//   present.cpp          window, instance, device, per-frame slots, swapchain, shutdown
//   present_frame.cpp    present_frame (software framebuffer) and present_image (GE backend)
//   present_picture.cpp  the CPU steps of the software path: pixel expansion, colour grading,
//                        the movie upscale and the destination rectangle
//
// The GE backend's frame path is in present_vk.h. The presenter stands on top of the runtime:
// it starts the Vulkan GE backend, asks the movie service which frames are movies and shows
// the display's frame, all by plain calls. Everything runs on the main thread.
#pragma once
#include "runtime/core/types.h"
#include "runtime/ge/display/display_service.h"

// ---- life ------------------------------------------------------------------------------
// Opens the window (title null: "kestrin"), the Vulkan device, the frame slots and the first
// swapchain, and selects the first controller; the device is published and the display told
// the window is live. 1 when all is up; 0 with a "[present]" line otherwise: the program then
// ends, unless present_windowless().
int present_init(const char* title);
// 1 when the user chose to run without a window: SDL's dummy video driver
// (SDL_VIDEODRIVER=dummy), for tests and frame dumps. present_init then opens nothing.
int present_windowless();
// Chooses the GE backend: 0 for the software rasteriser (no presenter, or KESTRIN_GPU beginning
// with '0'); else it starts the Vulkan backend on the presenter's device and, when it is up,
// chooses it (ge_backend_use) and returns 1; it stays chosen until present_shutdown.
int present_gpu_init();
// 1 while the presenter is live.
int present_is_active();
// Tears everything down, also after a failed present_init.
void present_shutdown();

// ---- frames ------------------------------------------------------------------------------
// The vblank's frame (display_vblank_begin): the backend's picture through present_image, else
// guest memory through present_frame. A closed window asks the run to end
// (threadman_request_exit); the vblank's remaining work still runs.
void present_vblank_frame(u8* ram, const DisplayShownFrame& shown);

// Shows the software framebuffer: `stride` is its line length in pixels, `format` the PSP
// display format (0 RGB565, 1 RGBA5551, 2 RGBA4444, 3 RGBA8888), width and height the display
// mode. Polls the input first. Returns 0 when the user asked to quit, else 1.
int present_frame(u8* ram, u32 fb_addr, u32 stride, u32 format, s32 width, s32 height);

// One frame while the game waits for the overlay's keyboard prompt: polls the input and
// presents the letterbox colour with the overlay on top. 0 when the user asked to quit (the
// request stays queued for the next frame), else 1.
int present_prompt_frame();

// ---- the CPU steps of the software path (present_picture.cpp) ----------------------------
// A PSP framebuffer pixel (format 0..3; only its two low bits count) as 32-bit RGBA, red in
// the low byte: 5- and 6-bit channels widen by x * 255 / max (truncating), 4-bit ones by x * 17.
u32 present_unpack_pixel(u32 format, u32 raw);

// The colour grade of the settings: a 256-entry tone curve for red, green and blue, then an
// optional saturation step; `identity` when the settings leave every pixel unchanged.
struct PresentGrade {
  u8 curve[256];
  f32 saturation;
  int identity;
};
void present_grade_build(PresentGrade* grade, f32 brightness, f32 contrast, f32 saturation, f32 gamma);
// The visible w x h pixels of the guest framebuffer, graded, as B8G8R8A8 rows of w pixels.
void present_convert(const u8* ram, u32 fb_addr, u32 stride, u32 format, s32 w, s32 h, const PresentGrade& grade,
                     u32* out);
// Doubles a w x h B8G8R8A8 picture in both directions with a four-tap cubic filter; `tmp`
// holds 2w x h pixels, `out` 2w x 2h.
void present_upscale2x(const u32* in, s32 w, s32 h, u32* tmp, u32* out);

// Where a W x H picture goes in an sw x sh swapchain image, by the aspect_mode setting
// (0 keep W:H, 1 integer scale, 2 stretch, 3 4:3), centred except when stretched.
struct PresentRect {
  s32 x, y, w, h;
};
PresentRect present_dest_rect(s32 aspect_mode, s32 sw, s32 sh, s32 w, s32 h);
