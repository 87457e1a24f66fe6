// The pad snapshot of the last input poll.
#include "runtime/host/pad.h"

namespace {
PadState s_pad = kPadNeutral;
}  // namespace

void pad_publish(const PadState& state) { s_pad = state; }

// The reference is to the live snapshot, so the next pad_publish changes what its holder sees;
// copy the record to keep one poll's values together.
const PadState& pad_state() { return s_pad; }
u32 pad_buttons() { return s_pad.buttons; }
u32 pad_flight_buttons() { return s_pad.flight_buttons; }
// The stick bytes are passed on raw: 128 is centre, not 0.
void pad_left_stick(u8* x, u8* y) {
  if (x) *x = s_pad.lx;
  if (y) *y = s_pad.ly;
}
void pad_right_stick(u8* x, u8* y) {
  if (x) *x = s_pad.rx;
  if (y) *y = s_pad.ry;
}
void pad_triggers(f32* l, f32* r) {
  if (l) *l = s_pad.tl;
  if (r) *r = s_pad.tr;
}
u32 pad_aux() { return s_pad.aux; }
f32 pad_rudder() { return s_pad.rudder; }
