// The 60 FPS wrappers over the mission replay. A replay stream holds one record per 30 Hz
// frame, each with the frame's delta, and the 30 FPS mode records and plays it so; the mode
// records and plays it at the same rate, so that the stream holds as much of the mission, the
// pause menu's replay item comes after as many seconds, and a replay saved in either mode plays
// at its own pace in the other.
#include <cstddef>

#include "game/engine/input/input.h"
#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/hook.h"
#include "game/replay/replay.h"
#include "game/replay/replay_playback.h"
#include "game/replay/replay_puppets.h"
#include "game/replay/replay_record.h"

namespace {

// Player 0's pad record, the one the replay's controls read.
PadRecordP player_pad() { return PadRecordP(g_Input.addr + static_cast<u32>(offsetof(InputState, pads))); }

// One step of the playback: a press is seen by the first step of a tick only.
void replay_control_step(GuestContext* ctx, u8* ram) {
  g_fps_slots.replay_control(ctx, ram);
  const PadRecordP pad = player_pad();
  pad->pressed = 0;
  pad->repeat = 0;
}

}  // namespace

// The recorder writes one record an update, with the frame's delta: it runs once per 30 Hz step,
// with the timer words of a 30 Hz frame. Events that come between two steps wait in the event
// list for the next record.
void replay_record_30(GuestContext* ctx, u8* ram) {
  framerate_legacy_step(g_fps_slots.replay_record, ctx, ram, false, 0);
}

// The playback reads one record a call and takes the replay's controls (the overlay, the exit,
// the save dialog, the camera) from the pad's new presses: while a replay plays it runs once per
// 30 Hz step, and the presses of a tick in which no step fell due are kept for the next step.
void replay_control_30(GuestContext* ctx, u8* ram) {
  if (!fps_counting() || *g_ReplayPlaying == 0) {
    g_fps_slots.replay_control(ctx, ram);
    return;
  }
  const PadRecordP pad = player_pad();
  FpsPadWords own;
  if (!fps_take_presses(g_fps.replay_presses, 0, pad, &own)) return;
  framerate_legacy_step(replay_control_step, ctx, ram, false, 0);
  pad->pressed = own.pressed;
  pad->repeat = own.repeat;
}
