// The view-space layer effect: two textured layers in the shape of an open box around the
// viewer, turned along the camera's travel, scrolling and turning while the game runs, with
// fog, a screen flash and an ambient sound chosen by the view mode.
#include <cmath>

#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/hangar/viewfx/viewfx.h"
#include "game/mission/mission.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace {

constexpr u8 kNoViewMode = 255;
constexpr s32 kFaces = 4;

ViewFxLayerWorkP layer_work(ObjectP o) { return ViewFxLayerWorkP(o.addr() + offsetof(GameObject, work)); }
SndManagerP layer_sound() { return g_SoundManager.ptr(); }

// Starting lastEye at the present camera position keeps the first update from seeing a jump. View
// mode 255 differs from an ordinary mode, so the first check starts a sound, and -1 marks that
// none is playing yet.
void layer_create(Game g, ObjectP o) {
  const ViewFxLayerWorkP w = layer_work(o);
  w->lastEye = viewfx_camera_position(false);
  Mtx_Identity(g, w.at(&ViewFxLayerWork::orient));
  w->viewMode = kNoViewMode;
  w->sound = -1;
}

void layer_update(Game g, ObjectP o) {
  const ViewFxLayerWorkP w = layer_work(o);
  viewfx_follow_camera(g, w.at(&ViewFxLayerWork::orient), w.at(&ViewFxLayerWork::lastEye),
                       viewfx_camera_position(false), kViewFxLayerUpLimit);
  // Volume follows the raw level on each update, so a fade is heard without restarting the sound.
  if (w->sound >= 0)
    Snd_SetSeParam(g, layer_sound(), w->sound, *g_ViewFxLayerLevel * kViewFxLayerVolume, SndPan<s32>(-1),
                   SndPitch<s32>(-1));
  // No sound is chosen until the mission has run at least one frame. After that only a change of
  // view mode switches it.
  if (Mission_GetElapsedFrames(g) != 0) {
    const s32 mode = View_GetMode(g);
    if (mode != w->viewMode) {
      w->viewMode = static_cast<u8>(mode);
      // The old sound is stopped before its handle is overwritten; afterwards nothing here could
      // stop it.
      if (w->sound >= 0) Snd_StopSe(g, layer_sound(), w->sound);
      w->sound = Sfx_Trigger(g, layer_sound(), kViewFxLayerSound + static_cast<u32>(mode), Ptr<const Vec4>{}, 0, 0);
    }
  }
  // Chosen per update and not per draw, so drawing the same state again shows the same flash.
  w->flicker = Rand_FloatRange(g, 0.0f, kViewFxFlickerMax);
  // Allows the next draw to advance the layers once. The draw clears it, so repeated draws without
  // an update leave them still.
  w->updated = 1;
}

void destroy(Game g, ObjectP o) {
  const ViewFxLayerWorkP w = layer_work(o);
  if (w->sound >= 0) Snd_StopSe(g, layer_sound(), w->sound);
}

// One layer: its scroll and turn when the game has run since the last draw, then its box.
void draw_layer(Game g, ViewFxLayerWorkP w, ViewFxLayerParamsP layer, ViewFxLayerScrollP scroll, f32 a, f32 k,
                f32 drift, f32 turn, f32 size) {
  const f32 e = k_ViewFxUnit;
  if (w->updated == 1) {
    const f32 delta = *g_ft_delta_60HzTicks;
    // The factor a works in opposite ways: it reduces the scroll term here and scales the turn
    // below. Multiplying by the frame time keeps the speed independent of the frame rate.
    scroll->v = scroll->v + ((e - a) * kViewFxScrollH + drift) * delta;
    if (scroll->v > e) scroll->v = scroll->v - e;
    layer->angle = Math_WrapAngle(g, layer->angle + a * turn * kViewFxLayerFovG * delta);
  }
  const f32 angle = layer->angle;
  // Each scale lies between size and twice size. At angle 0, sx is 2 * size and sy is size; a
  // quarter turn swaps them.
  const f32 sx = std::fabs(std::cos(angle)) * size + size, sy = std::fabs(std::sin(angle)) * size + size;
  GuestFrame f(g);
  const MtxP scale = f.alloc<Mtx>(), m = f.alloc<Mtx>();
  ViewFx_LayerMatrix(g, scale, sx, sy, kViewFxLayerFogNear, angle);
  Mtx_Mul(g, m, scale, w.at(&ViewFxLayerWork::orient));
  ViewFx_DrawLayer(g, m, layer, scroll, k, kFaces);
}

void layer_draw(Game g, ObjectP o) {
  const ViewFxLayerWorkP w = layer_work(o);
  const f32 k = ViewFx_GetLayerLevel(g, o.addr());
  // Written as a negated test so that a NaN level also skips the draw. Clearing the flag drops the
  // pending step, so the layers do not move while hidden.
  if (!(k > 0.0f)) {
    w->updated = 0;
    return;
  }
  const GfxStateP gfx = g_Gfx.ptr();
  const f32 a = std::fabs(w->orient.m[2][2]);
  Gfx_BeginObject(g, gfx, 0.0f);
  viewfx_call_static_matrices(g, ge_current_list());
  GeList_StencilOp(g, ge_current_list(), 0, 0, 0);
  // Fog distances and view are read before the calls below replace them, and are put back after
  // the layers are drawn.
  const f32 fog_near = gfx->fogNear, fog_far = gfx->fogFar;
  const ViewFxSavedView saved = viewfx_save_view();

  Gfx_SetFog(g, gfx, 1);
  Gfx_SetFogParams(g, gfx, kViewFxLayerFogNear, kViewFxLayerFogFar);
  Gfx_ApplyMaterial(g, gfx, 3, 6);
  Gfx_SetTexWrap(g, gfx, 0);
  Gfx_SetCulling(g, gfx, 0);
  // With a from 0 to 1 the angle grows from F * G to twice that.
  const f32 fovy = (a * kViewFxLayerFovF + kViewFxLayerFovF) * kViewFxLayerFovG;
  viewfx_fixed_camera(g, &fovy);

  // The flash over the whole screen.
  Gfx_BindTexture(g, gfx, static_cast<s32>(Res_GetById(g, kViewFxFlashTexture) & 0xFFFF), 0);
  {
    GuestFrame f(g);
    const Ptr<f32> rect = f.alloc<f32>(4), uv = f.alloc<f32>(4);
    const Vec4P colour = f.alloc<Vec4>();
    // One offset shifts both texture axes, so the flash moves diagonally across its texture. Its
    // four colour components all equal the level and fade together.
    const f32 t = w->flicker * kViewFxFlashStep;
    const f32 r[4] = {0.0f, 0.0f, kViewFxFlashWidth, kViewFxFlashHeight};
    const f32 u[4] = {t, t, t + kViewFxFlashSpan, t + kViewFxFlashSpan};
    for (s32 i = 0; i < 4; ++i) rect[i] = r[i], uv[i] = u[i];
    *colour = Vec4{k, k, k, k};
    Sprite_DrawRect(g, gfx, rect, colour, uv);
  }

  const ViewFxLayerScrollP scroll = g_ViewFxLayerScroll.ptr().begin();
  draw_layer(g, w, g_ViewFxLayerA.ptr(), scroll, a, k, kViewFxScrollA, kViewFxTurnA, kViewFxSizeA);
  // The second layer has its own scroll entry and receives its turn with the sign reversed.
  draw_layer(g, w, g_ViewFxLayerB.ptr(), scroll + 1, a, k, kViewFxScrollB, -kViewFxTurnB, kViewFxSizeB);

  Gfx_SetFog(g, gfx, 1);
  Gfx_SetFogParams(g, gfx, fog_near, fog_far);
  Gfx_SetTexWrap(g, gfx, 1);
  Gfx_SetCulling(g, gfx, 1);
  viewfx_restore_view(g, saved, true);
  GeList_StencilOp(g, ge_current_list(), 0, 0, 2);
  Gfx_EndObject(g, gfx);
  // Cleared only after both layers are drawn; doing it inside draw_layer would leave the second
  // one still.
  w->updated = 0;
}

}  // namespace

GAME_BODY(ViewFx_SetLayerLevel, void, f32 x) { *g_ViewFxLayerLevel = x; }

GAME_BODY(ViewFx_GetLayerLevel, f32, u32 ignored) {
  (void)ignored;
  // Drawing uses this scaled level, while layer_update applies the unscaled value to the sound.
  return *g_ViewFxLayerLevel * kViewFxLayerLevelScale;
}

GAME_BODY(ViewFx_LayerMatrix, void, MtxP out, f32 sx, f32 sy, f32 sz, f32 angle) {
  GuestFrame f(g);
  const MtxP scale = f.alloc<Mtx>(), turn = f.alloc<Mtx>();
  Mtx_MakeScale(g, scale, sx, sy, sz);
  Mtx_FromEuler(g, turn, 0.0f, 0.0f, angle);
  // Scale comes before turn, so the box is stretched along its own axes. The eye position is added
  // last and is neither scaled nor turned.
  Mtx_Mul(g, out, scale, turn);
  const Vec4 eye = g_ViewState->eye;
  out->m[3][0] = out->m[3][0] + eye.x;
  out->m[3][1] = out->m[3][1] + eye.y;
  out->m[3][2] = out->m[3][2] + eye.z;
}

GAME_BODY(ViewFx_DrawLayer, void, MtxP m, ViewFxLayerParamsP layer, ViewFxLayerScrollP scroll, f32 level, s32 faces) {
  const f32 lo = kViewFxBoxLow, hi = kViewFxBoxHigh;
  // (y, z) for the faces across x, (x, z) for those across y.
  const f32 sides[4][2] = {{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}};
  const f32 bands[4][2] = {{0.0f, 1.0f},
                           {kViewFxBands[0][0], kViewFxBands[0][1]},
                           {kViewFxBands[1][0], kViewFxBands[1][1]},
                           {kViewFxBands[2][0], kViewFxBands[2][1]}};
  GuestFrame f(g);
  const Vec4P pos = f.alloc<Vec4>(kClipMaxVertices), uv = f.alloc<Vec4>(kClipMaxVertices),
              colour = f.alloc<Vec4>(kClipMaxVertices), corner = f.alloc<Vec4>();
  // The clipper is not given the colours, so every vertex it could produce gets the same one
  // beforehand.
  for (s32 i = 0; i < kClipMaxVertices; ++i) colour[i] = Vec4{level, level, level, hi};
  // Faces 0 and 1 are the two x sides, 2 and 3 the two y sides. None lies across z, which leaves
  // the box open at both ends. The bound of 4 protects the band table from a larger count.
  for (s32 face = 0; face < 4 && face < faces; ++face) {
    const f32 across = (face & 1) ? hi : lo;
    const f32 a = bands[face][0], b = bands[face][1];
    // u changes with the side's first coordinate and v with z, so scroll->v slides the texture
    // along the open direction.
    const f32 p[4] = {a, a, b, b}, q[4] = {a, b, b, a};
    for (s32 i = 0; i < 4; ++i) {
      const f32 s = sides[i][0], t = sides[i][1];
      *corner = face < 2 ? Vec4{across, s, t, hi} : Vec4{s, across, t, hi};
      Mtx_TransformVec4(g, pos + i, corner, m);
      uv[i] = Vec4{layer->uScale * p[i] + scroll->u, layer->vScale * q[i] + scroll->v, 0.0f, 0.0f};
    }
    // Clipping can change the number of corners, so the fan is drawn with the returned n and not
    // with 4.
    const s32 n = Model_ClipPolygon(g, pos, uv, 4, 63, 1);
    Draw_TexturedFan3D(g, g_Gfx.ptr(), n, pos, colour, uv, 1);
  }
}

GAME_BODY(ViewFx_LayerHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  switch (msg) {
    case MSG_CREATE: return layer_create(g, o);
    case MSG_UPDATE: return layer_update(g, o);
    case MSG_DESTROY: return destroy(g, o);
    // Drawing has its own message apart from update, which is why the two meet only through the
    // updated flag.
    case kViewFxMsgDraw: return layer_draw(g, o);
    default: return;
  }
}
GAME_BODY_AT_WORD(ViewFx_LayerHandler, g_ObjClassTable[kViewFxLayerClass].at(&ObjClassRecord::handler).addr());
