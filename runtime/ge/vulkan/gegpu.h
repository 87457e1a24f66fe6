// The Vulkan GE backend: draws the GE's primitives on the host's Vulkan device (the one the
// presenter made, runtime/host/vk_device.h) instead of the software rasteriser, into render
// targets that stand for guest framebuffers, and hands the displayed one to the presenter as
// the frame's picture. KESTRIN_GPU beginning with "0" keeps the software rasteriser (the
// presenter decides, present_gpu_init).
//
// Start-up: the presenter (runtime/shell/present.h) starts the backend once its device is up and
// chooses the backend's table (ge_backend_vulkan, ../ge_backend.h) while it is up.
#pragma once
#include "runtime/core/types.h"
#include "runtime/ge/ge_backend.h"

// Starts the backend on the presenter's device: 1 when it is up (its table may then be
// chosen), 0 otherwise (the software rasteriser draws).
int gegpu_init();
// Submits what is queued and destroys every object; a second call does nothing. The program
// chooses the software rasteriser again first.
void gegpu_shutdown();
// 1 while the backend is installed.
int gegpu_active();

// The backend's share_frame: the framebuffer of sceDisplaySetFrameBuf. 1 with *picture (when
// not null) the render target that holds it; -1: show it from guest memory (the software path).
int gegpu_share_frame(u32 address, u32 format, u32 stride, GeFramePicture* picture);

// Where the texture cache asks whether a texture is a movie frame (for the movie upscale):
// the movie service's surface query, installed by start-up (the ge layer does not call up into
// media). Returns non-zero with the frame's size when address holds a movie surface of this
// pixel format and stride. Null: no texture is a movie frame.
using GegpuMovieSurfaceFn = int (*)(u32 address, u32 pixel_format, u32 stride, u32* width, u32* height);
void gegpu_set_movie_surface(GegpuMovieSurfaceFn fn);
