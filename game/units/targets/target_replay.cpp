// What the replay records of a target and writes back during playback: the row, the parts'
// matrices and world positions, the form; and the step that brings the parts' translations and
// their attached effects into line after a write.
#include "game/engine/math/vector.h"
#include "game/units/targets/targets.h"

GAME_BODY(Target_GetRow, s32, ObjectP o) { return target_work(o)->row; }

GAME_BODY(Target_CountParts, s32, ObjectP o) {
  const TargetWorkP w = target_work(o);
  s32 n = 0;
  while (n < kTargetMaxParts && w->parts[n] != 0) ++n;
  return n;
}

GAME_BODY(Target_PartPos, TargetPartP, ObjectP o, s32 i) { return part_data(target_work(o)->parts[i]); }

GAME_BODY(Target_PartStateAddr, Vec4P, ObjectP o, s32 i) {
  return part_data(target_work(o)->parts[i]).at(&TargetPartData::world_pos);
}

GAME_BODY(Target_ExtraStateAddr, Ptr<u8>, ObjectP o) { return target_work(o).at(&TargetWork::form); }

GAME_BODY(Target_ReplayUpdateParts, void, ObjectP o) {
  const TargetWorkP w = target_work(o);
  const Ptr<TgtHeader> block = target_block(g);
  if (!block) return;
  const s32 count = target_part_count(target_record(block, w->row), w->form);
  GuestFrame f(g);
  const Vec4P point = f.alloc<Vec4>();
  for (s32 i = 0; i < count; ++i) {
    if (!w->parts[i]) continue;
    const TargetPartP d = part_data(w->parts[i]);
    d->matrix.m[3][0] = d->world_pos.x;
    d->matrix.m[3][1] = d->world_pos.y;
    d->matrix.m[3][2] = d->world_pos.z;
    const u32 attached = d->attach_count < kTargetMaxAttachments ? d->attach_count : kTargetMaxAttachments;
    for (u32 j = 0; j < attached; ++j) {
      const ObjectP x = Obj_FromHandle(g, g_ObjectTable.ptr(), d->fx_handles[j]);
      const Ptr<TgtAttachment> a = Ptr<TgtAttachment>(d->attachments) + static_cast<s32>(j);
      if (!x || a->follow != 0) continue;
      *point = Vec4{a->pos[0], a->pos[1], a->pos[2], f32(k_TargetReplayPointW)};
      Mtx_TransformVec4(g, x.at(&GameObject::pos), point, d.at(&TargetPartData::matrix));
    }
  }
}
