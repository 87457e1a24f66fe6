#include "tests/support/boot_stand_ins.h"

#include <cmath>

#include "game/flow/event_scene.h"
#include "game/flow/movie.h"
#include "game/flow/sequence.h"
#include "game/replay/replay.h"
#include "game/world/world_helpers.h"
#include "runtime/core/guest_memory.h"

namespace {

constexpr u32 kTrackRecorderBytes = 0x10000;

void nothing(GuestContext*, u8*) {}
void replay_buffers(GuestContext* c, u8*) { c->v0() = c->a0() + c->a1(); }
void track_buffers(GuestContext* c, u8*) { c->v0() = c->a1() + kTrackRecorderBytes; }
// Each channel of the Vec4 times 255, truncated.
void pack_colour(GuestContext* c, u8* ram) {
  u32 packed = 0;
  for (u32 i = 0; i < 4; ++i)
    packed |= (static_cast<u32>(static_cast<s32>(std::trunc(load<f32>(ram, c->a0() + 4 * i) * 255.0f))) & 0xFF)
              << (8 * i);
  c->v0() = packed;
}

#define STAND_IN(fn, body) BootStandIn{GAME_FN_TYPE(fn)::addr, #fn, body}

}  // namespace

const std::vector<BootStandIn>& boot_stand_ins() {
  static const std::vector<BootStandIn> k_stand_ins = {
      STAND_IN(Replay_InitBuffers, replay_buffers),
      STAND_IN(TrackRec_InitBuffers, track_buffers),
      STAND_IN(Replay_Control, nothing),
      STAND_IN(Replay_FrameUpdate, nothing),
      STAND_IN(Seq_BootLoadState, nothing),
      STAND_IN(Movie_DrawFrame, nothing),
      STAND_IN(Scene_DrawOverlay, nothing),
      STAND_IN(Scene_OnPowerEvent, nothing),
      STAND_IN(Color_PackRgba, pack_colour),
  };
  return k_stand_ins;
}
