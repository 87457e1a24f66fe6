// Drawing mission targets. The world object builds the display lists once per stage (a begin
// list, one list per model, an end list); per frame a target writes into the object sub-list
// slot a call of the begin list, each visible part's world matrix and a call of its model's
// list, and a call of the end list, and calls that sub-list from the caller's list.
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/units/targets/targets.h"
#include "game/world/terrain.h"

namespace {

inline constexpr s32 kWorldMatrix = 2;
inline constexpr s32 kViewBeyondRange = 2;
inline constexpr u32 kVertexTypeTargets = 0x1200019E;  // VTYPE: 8888 colour, 16-bit uv, float positions
// A GE command word keeps its opcode in the top byte and its argument in the low 24 bits, so an
// address must be cut to 24 bits before it is or-ed in.
inline constexpr u32 kGeCmdVertexAddr = 0x01000000;
// The vertex count goes into the low 16 bits: 12 triangles give 36 vertices and the word
// 0x04030024.
inline constexpr u32 kTargetDrawPrimTriangles = 0x04030000;
// Primitive type 5 makes the GE draw corners 0, 1, 2 and then 0, 2, 3, so the four vertices must
// be stored in order around the face.
inline constexpr u32 kPrimQuadStrip = 0x04050004;  // one quad as a four-vertex triangle strip

}  // namespace

void target_camera_pass(Game g, ObjectP o) {
  const TargetWorkP w = target_work(o);
  const Ptr<TgtHeader> block = target_block(g);
  if (block) {
    const s32 count = target_part_count(target_record(block, w->row), w->form);
    const Vec4 eye = Camera_GetActive(g)->pos;
    for (s32 i = 0; i < count; ++i) {
      if (!w->parts[i]) continue;
      const TargetPartP d = part_data(w->parts[i]);
      const Vec4 p = d->world_pos;
      // Worked out afresh from world_pos instead of subtracted from the row, so a second pass with
      // another camera does not add up: world x 1000 with the eye at 990 gives 10 each time.
      d->matrix.m[3][0] = p.x - eye.x;
      d->matrix.m[3][1] = p.y - eye.y;
      d->matrix.m[3][2] = p.z - eye.z;
      d->matrix.m[3][3] = p.w - eye.w;
    }
  }
  // Row 3 no longer holds world positions, so the update must not place effects by these matrices
  // until build_matrices has written them again.
  w->matrices_fresh = 0;
}

void target_draw_pass(Game g, ObjectP o) {
  const TargetWorkP w = target_work(o);
  ge_slot_push(kGeSlotObjects);
  // Taken before anything is written, so the saved address is the start of the sub-list, which
  // target_repeat_pass calls again.
  w->sublist = ge_current_list()->writePtr;
  const TargetModelSetP set = g_TargetModelSet.ptr();
  Target_BeginModelSet(g, set);

  bool drawn = false;
  const Ptr<TgtHeader> block = target_block(g);
  if (block) {
    const Ptr<TgtRecord> r = target_record(block, w->row);
    const s32 count = target_part_count(r, w->form);
    GuestFrame f(g);
    const Vec4P centre = f.alloc<Vec4>();
    for (s32 i = 0; i < count; ++i) {
      if (!w->parts[i]) continue;
      const Ptr<TgtPartRecord> p = target_part_record(block, r, w->form, i);
      const TargetPartP d = part_data(w->parts[i]);
      if (p->model < 0 || d->vertices == 0) continue;
      const Ptr<TgtModelRecord> m(block.addr() + static_cast<u32>(p->model));
      // Row 3 is used as the camera pass left it, and the model's centre is added without being
      // turned by the part's rotation.
      const Mtx& mx = d->matrix;
      *centre =
          Vec4{mx.m[3][0] + m->centre.x, mx.m[3][1] + m->centre.y, mx.m[3][2] + m->centre.z, mx.m[3][3] + m->centre.w};
      if (View_FadeByDistance(g, g_ViewState.ptr(), centre, d->radius) == kViewBeyondRange) continue;
      GeList_SetMatrix(g, ge_current_list(), kWorldMatrix, d.at(&TargetPartData::matrix));
      Target_CallModelList(g, set, d->model);
      drawn = true;
    }
  }
  if (drawn)
    as_unit(o)->unit_flags |= UNITF_VISIBLE;
  else
    as_unit(o)->unit_flags &= ~UNITF_VISIBLE;

  // The sub-list must end with its return before the slot is popped; the call after the pop then
  // lands in the caller's list.
  Target_EndModelSet(g, set);
  GeList_Ret(g, ge_current_list());
  ge_slot_pop();
  GeList_Call(g, ge_current_list(), w->sublist);
}

// Reuses the matrices and the choice of parts recorded by target_draw_pass, which must therefore
// have run first.
void target_repeat_pass(Game g, ObjectP o) { GeList_Call(g, ge_current_list(), target_work(o)->sublist); }

GAME_BODY(Target_BeginModelSet, void, TargetModelSetP set) {
  GeList_Call(g, ge_current_list(), set->begin_list);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 0, 0);
}

GAME_BODY(Target_CallModelList, void, TargetModelSetP set, s32 model) {
  if (!set->block) return;
  const Ptr<TgtHeader> block(set->block);
  // Model records are 48 bytes each, so model 2 starts 96 bytes into them. The record's list_index
  // picks the display list, not the model number itself.
  const Ptr<TgtModelRecord> m(set->block + block->model_records + 48 * static_cast<u32>(model));
  GeList_Call(g, ge_current_list(), Ptr<u32>(set->list_table)[m->list_index]);
}

GAME_BODY(Target_EndModelSet, void, TargetModelSetP set) { GeList_Call(g, ge_current_list(), set->end_list); }

GAME_BODY(Target_BeginDirectDraw, void, s32 texture) {
  GeList_Disable(g, ge_current_list(), kGeStateStencilTest);
  GeList_FrontFace(g, ge_current_list(), 1);
  Gfx_BindTexture(g, g_Gfx.ptr(), texture & 0xFFFF, 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 0, 0);
  GeList_PutWord(g, ge_current_list(), kVertexTypeTargets);
  // The base word supplies the upper address bits; Target_DrawPartGeometry writes just the low 24,
  // so this setup has to come first.
  GeList_PutWord(g, ge_current_list(), ge_base_word(Terrain_GetTargetVertexCopy(g)));
}

GAME_BODY(Target_DrawPartGeometry, void, TargetPartP part) {
  if (part->triangles + part->quads == 0) return;
  GeList_SetMatrix(g, ge_current_list(), kWorldMatrix, part.at(&TargetPartData::matrix));
  // Set once for the whole part: the GE moves on past the vertices of each primitive, so the quads
  // must follow the triangles in memory.
  GeList_PutWord(g, ge_current_list(), kGeCmdVertexAddr | ge_lo24(part->vertices));
  if (part->triangles) GeList_PutWord(g, ge_current_list(), kTargetDrawPrimTriangles | (3u * part->triangles));
  for (u32 i = 0; i < part->quads; ++i) GeList_PutWord(g, ge_current_list(), kPrimQuadStrip);
}
