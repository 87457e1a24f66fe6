#include "tests/support/boot_stand_ins.h"

#include "game/flow/movie.h"
#include "game/flow/sequence.h"
#include "game/replay/replay.h"

namespace {

constexpr u32 kTrackRecorderBytes = 0x10000;

void nothing(GuestContext*, u8*) {}
void replay_buffers(GuestContext* c, u8*) { c->v0() = c->a0() + c->a1(); }
void track_buffers(GuestContext* c, u8*) { c->v0() = c->a1() + kTrackRecorderBytes; }
#define STAND_IN(fn, body) \
  BootStandIn { GAME_FN_TYPE(fn)::addr, #fn, body }

}  // namespace

const std::vector<BootStandIn>& boot_stand_ins() {
  static const std::vector<BootStandIn> k_stand_ins = {
      STAND_IN(Replay_InitBuffers, replay_buffers),
      STAND_IN(TrackRec_InitBuffers, track_buffers),
      STAND_IN(Replay_Control, nothing),
      STAND_IN(Replay_FrameUpdate, nothing),
      STAND_IN(Seq_BootLoadState, nothing),
      STAND_IN(Movie_DrawFrame, nothing),
  };
  return k_stand_ins;
}
