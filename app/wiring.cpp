#include "app/wiring.h"

#include "game/patches/framerate.h"
#include "game/patches/game_facts.h"
#include "game/patches/mod_sites.h"
#include "game/patches/qol_input.h"
#include "game/patches/rumble.h"
#include "runtime/core/display.h"
#include "runtime/core/kernel.h"
#include "runtime/core/movie_frame.h"
#include "runtime/core/recomp.h"
#include "runtime/ge/diag/frame_moments.h"
#include "runtime/ge/display/display_service.h"
#include "runtime/ge/frontend/ge_commands.h"
#include "runtime/ge/frontend/ge_prim_trace.h"
#include "runtime/ge/ge_backend.h"
#include "runtime/ge/raster/ge_texture.h"
#include "runtime/ge/vulkan/gegpu.h"
#include "runtime/host/ctrl.h"
#include "runtime/media/framerate_movie.h"
#include "runtime/media/mpeg.h"
#include "runtime/media/osk.h"
#include "runtime/mods/mod_api.h"
#include "runtime/mods/mod_game.h"
#include "runtime/mods/mod_loader.h"
#include "runtime/mods/param_tables.h"
#include "runtime/mods/script_host.h"
#include "runtime/shell/input_poll.h"
#include "runtime/shell/present.h"
#include "runtime/shell/ui.h"

namespace {

// The game's text prompts: the overlay's modal while it is up, standard input otherwise.
bool text_prompt(const std::u16string& prompt, const std::u16string& initial, std::u16string* out, u32 capacity) {
  if (ui_prompt_available()) return ui_prompt(prompt, initial, out, capacity, present_prompt_frame);
  return osk_prompt_stdin(prompt, initial, out, capacity);
}

// A DMA copy may move a movie frame, and it changed guest memory the GPU backend may hold.
void dma_copied(u32 destination, u32 source, u32 size) {
  mpeg_video_copy(destination, source, size);
  ge_backend_note_write(destination, size);
}

}  // namespace

void wiring_install() {
  // The input poll (shell) rumbles by the flight events the rumble patch observes.
  const InputRumble rumble{rumble_poll, rumble_buffet_level};
  input_set_rumble(&rumble);

  // The GE's texture dump (SR_TEXDUMP) reads textures through the software rasteriser's
  // texture unit.
  ge_prim_trace_set_texel_reader(sample_tex);
  // The Vulkan backend's texture cache asks the movie service which textures are movie frames.
  gegpu_set_movie_surface(mpeg_video_surface);
  // The kernel's DMA copies tell the movie service and the GE backend what they moved.
  kernel_set_dmac_listener(dma_copied);
  // The shell's input poll asks the patches for the game's facts (flight, screen, view).
  input_set_game_state(game_input_state);
  // A pad script's "when <event>" lines (host) ask the patches whether the game raised the event.
  ctrl_set_event_reader(game_script_event);
  // The frame-hash traces print the game's movie frame count (patches); the pictures of named
  // moments ask the patches which moment the game is at.
  movie_frame_count_set(game_movie_frame_count);
  frame_moments_set_reader(game_moment);
  frame_moments_set_note(game_moment_note);
  // The mod loader and the parameter tables learn where the game keeps its resource registry,
  // which functions they hook and which tables there are, from the game's declarations.
  mod_set_game_sites(mod_sites_of_game());
  const std::span<const VlmTable> tables = param_tables_of_game();
  table_set_list(tables.data(), static_cast<u32>(tables.size()));
  // The movie service tells the 60 FPS mode (patches) of every movie instance opened and
  // closed. The mode's flip opens the display's door itself (display_skip_vblank_wait).
  movie_context_set_listeners(framerate_movie_begin, framerate_movie_end);
  // The scheduler's vblanks run the vblank sequence.
  display_install();

  // The function look-up asks the quality-of-life controls (patches) for their wrappers first, then the
  // mod loader, which substitutes its wrapper for the game's resource-registration callback;
  // the loader is also told when the GE binds a texture from the mod heap.
  recomp_set_lookup_overrides(qol_override, mod_override);
  ge_set_tex_note(mod_note_tex);
  // The on-screen keyboard (media) asks through the overlay (shell) while it is up.
  osk_set_prompt(text_prompt);
}

void display_install() { display_set_vblank(display_vblank_work); }

void display_vblank_work(GuestContext* ctx, u8* ram) {
  display_vblank_count();
  vlm_api_set_context(ctx, ram);
  mod_tick(ctx, ram);
  script_tick(ctx, ram);
  vlm_api_tick(ctx, ram);
  DisplayShownFrame shown{};
  if (display_vblank_begin(ram, &shown)) present_vblank_frame(ram, shown);
  display_vblank_end(ctx, ram);
}
