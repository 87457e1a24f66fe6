// The tail of the cannon bullets' source file: its copy of the hit notice and the entry of its
// static initialiser.
#include "game/weapons/weapons.h"

FAMILY_BODY(HitNoticeOp, ShowHitNotice, void, AircraftP b) {
  b->state_flags |= PLS_HIT_NOTICE;
  b->hit_notice_time = ::load<f32>(g.module().data.notice_time);
}

GAME_BODY(Gun_StaticInitEntry, void) { Gun_StaticInit(g, 1, 0xFFFF); }
