// The 60 FPS wrapper over the front end's one count made in a draw pass: every screen's update is a
// 30 Hz step (framerate_objects.cpp), while the passes that draw it run in every picture.
#include "game/frontend/map/free_mission.h"
#include "game/frontend/map/map_screen.h"
#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"

namespace {

template <typename Work>
Ptr<Work> screen_work(u32 object) {
  return Ptr<Work>(object + static_cast<u32>(offsetof(GameObject, work)));
}

}  // namespace

// The free-mission screen counts its timer (the growth of its routes, the reveals of the map
// kit) up by one at the end of each draw pass, which runs at every tick: in a tick in which no
// 30 Hz step fell due the pass leaves it as it found it, as the HUD's pass does.
void free_30(GuestContext* ctx, u8* ram) {
  const MapStateRecordP r = screen_work<MapGridWork>(ctx->a0()).at(&MapGridWork::stateRecord);
  if (ctx->a1() != MSG_FRONT_DRAW || !fps_counting() || g_fps.legacy_steps != 0 || !patch_in_user_ram(r.addr())) {
    g_fps_slots.free_mission(ctx, ram);
    return;
  }
  const s32 before = r->timer;
  g_fps_slots.free_mission(ctx, ram);
  if (r->timer == before + 1) r->timer = before;
}
