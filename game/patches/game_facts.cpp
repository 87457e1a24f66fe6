#include "game/patches/game_facts.h"

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/frame_driver.h"
#include "game/flow/front_end.h"
#include "game/flow/movie.h"
#include "game/patches/hook.h"
#include "game/player/player.h"

namespace {
constexpr u8 kScreenFlight = 12, kScreenFlightAlt = 22;
constexpr u8 kViewCockpit = 1;
}  // namespace

InputGameState game_input_state(const u8* ram) {
  if (!ram) return {};
  const s32 player = patch_in_user_ram(g_PlayerTransform->addr()) ? 1 : 0;
  const u8 screen = load<u8>(g_Nav.addr + kNavScreenByte);
  const s32 in_flight = player && (screen == kScreenFlight || screen == kScreenFlightAlt);
  return InputGameState{in_flight, in_flight && *g_ObjRunMode == 0, screen, player,
                        g_Config->view_mode == kViewCockpit ? 1 : 0};
}

u32 game_movie_frame_count(u8* ram) { return ram ? static_cast<u32>(*g_movieFrameCount) : 0; }
