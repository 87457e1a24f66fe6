// What the two view-space effects share: the camera they follow, the orientation along its
// travel, and the fixed camera they draw with.
#include <cmath>

#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/view/view.h"
#include "game/hangar/viewfx/viewfx.h"
#include "game/player/camera.h"

Vec4 viewfx_camera_position(bool clear_w) {
  const ObjectP camera = *g_ActiveCamera;
  // With no camera at two calls running, both positions are the origin, so viewfx_follow_camera
  // sees no movement.
  if (!camera) return Vec4{};
  Vec4 c = camera->pos;
  if (clear_w) c.w = 0.0f;
  return c;
}

void viewfx_follow_camera(Game g, MtxP orient, Vec4P lastEye, const Vec4& c, f32 limit) {
  GuestFrame f(g);
  const Vec4P eye = f.alloc<Vec4>(), d = f.alloc<Vec4>();
  *eye = c;
  if (Vec4_Equal(g, eye, lastEye) == 0) return;  // 1 when they differ
  const ViewStateP view = g_ViewState.ptr();
  const Vec4P up = view.at(&ViewState::up);
  Vec4_Subtract(g, d, lastEye, eye);
  Vec4_Normalize(g, d, d);
  // The sign of d does not matter here, only how nearly it is parallel to up, where a look-at has
  // no defined roll. A skipped turn keeps the old orientation, but lastEye still advances.
  if (std::fabs(Vec3_Dot(g, d, up)) < limit) {
    const MtxP look = f.alloc<Mtx>(), inverse = f.alloc<Mtx>();
    Mtx_LookAt(g, look, lastEye, eye, up);
    Mtx_InvertRigid(g, inverse, 0, look);
    // viewMatrix must still be the scene camera's at this point, so this cannot run between
    // viewfx_fixed_camera and viewfx_restore_view.
    Mtx_Mul(g, orient, inverse, view.at(&ViewState::viewMatrix));
    for (s32 r = 0; r < 3; ++r) orient->m[r][1] = -orient->m[r][1];
    // Only the rotation is kept, so the effect stays centred on the viewer wherever the camera is.
    orient->m[3][0] = 0.0f, orient->m[3][1] = 0.0f, orient->m[3][2] = 0.0f;
  }
  *lastEye = c;
}

ViewFxSavedView viewfx_save_view() {
  const ViewStateP view = g_ViewState.ptr();
  return {view->eye, view->target, view->up, view->fovy, view->kind};
}

void viewfx_fixed_camera(Game g, const f32* fovy) {
  const ViewStateP view = g_ViewState.ptr();
  const f32 e = k_ViewFxUnit;
  view->eye = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  view->target = Vec4{0.0f, 0.0f, e, 0.0f};
  view->up = Vec4{0.0f, e, 0.0f, 0.0f};
  if (fovy) view->fovy = *fovy;
  // The matrices are rebuilt only after all the view fields are set, and then loaded for drawing.
  View_UpdateFromCamera(g, view, 0);
  Gfx_LoadViewProjection(g, g_Gfx.ptr(), view, 1);
}

void viewfx_restore_view(Game g, const ViewFxSavedView& saved, bool fovy) {
  const ViewStateP view = g_ViewState.ptr();
  view->eye = saved.eye;
  view->target = saved.target;
  view->up = saved.up;
  if (fovy) view->fovy = saved.fovy;
  View_UpdateFromCamera(g, view, 0);
  Gfx_LoadViewProjection(g, g_Gfx.ptr(), view, saved.kind);
}

void viewfx_call_static_matrices(Game g, GeListP list) {
  // BASE supplies the high address bits that the CALL word has no room for, so it must come first.
  GeList_PutWord(g, list, 0x10000000 | ge_hi4(g_GeIdentityWorldList.addr));
  GeList_PutWord(g, list, 0x0A000000 | ge_lo24(g_GeIdentityWorldList.addr));
}
