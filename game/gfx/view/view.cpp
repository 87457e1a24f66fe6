// The view work area and its deferred draw records, the view update and the per-pass view
// load, the scene lights with the frame's deferred lit draws, and the visibility tests.
#include "game/gfx/view/view.h"

#include "game/world/world_helpers.h"

namespace {

// Manages a frame's view, its lights and the model draws put off until the lights are set. Records
// are carved from the first half of a work area and linked into lists; Gfx_SetupFrameView later
// loads the lights, walks one list and draws the records that match the pass. The order matters:
// the work area is set before the halves are reset, and a view is made current before
// Gfx_SetupFrameView reads its direction. The visibility tests stand apart and sort spheres into
// inside, crossing or outside.
template <GeOp Op>
inline constexpr const auto& view_ge = ge_copy<Op, kGeViewLight>;

// A half of the work area: the cursor moves on only while the half has room.
u32 alloc_span(Ptr<u32> cursor, Ptr<s32> left, s32 size) {
  // A failed request returns 0 and moves nothing, so a smaller one can still succeed: with 100
  // bytes left, 40 is granted, 64 is then refused and 60 remain. A negative size is refused
  // because it would move the cursor back.
  if (size < 0 || *left < size) return 0;
  const u32 p = *cursor;
  *cursor = p + static_cast<u32>(size);
  *left = *left - size;
  return p;
}

u32 light_colour(Game g, Vec4CP rgba) { return (Color_PackRgba(g, rgba) & 0xFFFFFF) | kLightAlpha; }

// BASE and CALL of the identity world list: the world matrix becomes the identity.
void call_identity_world(Game g, GeListP list) {
  // CALL carries just the low 24 bits of the address, so BASE must come first to supply the upper
  // bits.
  view_ge<GeOp::PutWord>(g, list, ge_base_word(g_GeIdentityWorldList.addr));
  view_ge<GeOp::PutWord>(g, list, 0x0A000000 | ge_lo24(g_GeIdentityWorldList.addr));
}

void main_light_colours(Game g, GeListP list, u32 a, u32 b) {
  // On light 0 the first colour is the specular one and the second the diffuse one; this is what
  // colourA and colourB of the main light mean.
  GeList_LightColor(g, list, 0, 2, a);
  GeList_LightColor(g, list, 0, 1, b);
}

}  // namespace

// ---- work area and draw records ----------------------------------------------------------

GAME_BODY(View_SetScreenSize, u32, GfxStateP gfx, u32 base, s32 size) {
  // Stores the area without setting either half's cursor: View_ResetFrame prepares the first half
  // and View_SetAltCentre the second, and both read these fields. The result is the first address
  // past the area.
  gfx->workSize = size;
  gfx->workBase = base;
  gfx->workMark = 0;
  return base + static_cast<u32>(size);
}

GAME_BODY(View_ResetFrame, void, GfxStateP gfx) {
  gfx->frameMark = 0;
  gfx->spanALeft = gfx->workSize / 2;
  gfx->spanACursor = gfx->workBase;
  // The records lie in the half that was just rewound, so the list heads must be cleared with it,
  // or they would lead into memory that new records overwrite.
  for (s32 i = 0; i < kDrawRecordLists; ++i) gfx->drawRecordLists[i] = 0;
}

GAME_BODY(View_SetAltCentre, void, GfxStateP gfx) {
  // Prepares the second half, which View_ResetFrame does not touch. An odd size rounds down: 101
  // bytes give two halves of 50.
  gfx->spanBLeft = gfx->workSize / 2;
  gfx->spanBCursor = gfx->workBase + static_cast<u32>(gfx->workSize / 2);
}

GAME_BODY(View_AllocSpanA, u32, GfxStateP gfx, s32 size) {
  return alloc_span(gfx.at(&GfxState::spanACursor), gfx.at(&GfxState::spanALeft), size);
}

GAME_BODY(View_AllocSpanB, u32, GfxStateP gfx, s32 size) {
  return alloc_span(gfx.at(&GfxState::spanBCursor), gfx.at(&GfxState::spanBLeft), size);
}

GAME_BODY(View_AllocRect, ModelDrawRecordP, GfxStateP gfx, Vec4CP position, f32 radius, s32 list) {
  const ModelDrawRecordP r(View_AllocSpanA(g, gfx, sizeof(ModelDrawRecord)));
  // With no room left the caller gets a zero record and must test for it before writing.
  if (r.addr() == 0) return r;
  r->position = *position;
  r->radius = radius;
  // With no flags the record is skipped by the draw loop until the caller sets kDrawActive. The
  // model, texture and matrix fields are not filled here and must be set before that.
  r->flags = 0;
  r->nodeCount = 0;
  r->object = 0;
  if (list < 0 || list >= kDrawRecordLists) list = kDrawListDefault;
  // New records go to the head, so a list is drawn in the reverse of the order in which it was
  // filled.
  r->next = gfx->drawRecordLists[list];
  gfx->drawRecordLists[list] = r.addr();
  return r;
}

// ---- view --------------------------------------------------------------------------------

GAME_BODY(View_InitDefaults, void, ViewStateP view) {
  // Sets the camera's inputs but no matrices; View_UpdateFromCamera has to run before the view
  // matrix can be used.
  const f32 k = k_ViewUnit;
  view->eye = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  view->target = Vec4{0.0f, 0.0f, k, 0.0f};
  view->up = Vec4{0.0f, k, 0.0f, 0.0f};
  view->forward = Vec4{0.0f, 0.0f, k, 0.0f};
  view->fovy = k_ViewDefaultFovy;
  view->aspect = k_ViewDefaultAspect;
  view->near = k;
  view->far = k_ViewDefaultFar;
  view->farLayer = k_ViewDefaultFarLayer;
  view->baseDistance = 0.0f;
  view->drawDistance = k_ViewDefaultFar;
}

GAME_BODY(View_UpdateFromCamera, void, ViewStateP view, s32 kind) {
  const MtxP viewMatrix = view.at(&ViewState::viewMatrix);
  const Vec4P forward = view.at(&ViewState::forward);
  Mtx_LookAt(g, viewMatrix, view.at(&ViewState::eye), view.at(&ViewState::target), view.at(&ViewState::up));
  Vec4_Subtract(g, forward, view.at(&ViewState::target), view.at(&ViewState::eye));
  Vec4_Normalize(g, forward, forward);
  const MtxP facing = view.at(&ViewState::cameraFacing);
  Mtx_InvertRigid(g, facing, 0, viewMatrix);
  // Clearing the translation leaves the inverse of the view's rotation alone, so the matrix turns
  // things towards the camera without moving them.
  facing->m[3][0] = facing->m[3][1] = facing->m[3][2] = 0.0f;
  facing->m[3][3] = k_ViewFacingW;
  View_SetupProjection(g, view, kind);
}

GAME_BODY(Gfx_LoadViewProjection, void, GfxStateP gfx, ViewStateP view, s32 kind) {
  // The view's address is kept, not a copy, so the view must outlive its use as the current one.
  // The view matrix is taken as it stands: a moved camera needs View_UpdateFromCamera first.
  gfx->currentView = view.addr();
  View_SetupProjection(g, view, kind);
  *g_ViewMatrixCopy = view->viewMatrix;
  *g_ProjMatrixCopy = view->projections[0];
  *g_ViewProjMatrix = view->viewProjections[0];
  const GeListP list = ge_current_list();
  // The world matrix is reset along with the new view and projection, so a matrix left by an
  // earlier draw does not carry over.
  GeList_Call(g, list, g_GeIdentityWorldList.addr);
  GeList_SetMatrix(g, list, 1, view.at(&ViewState::viewMatrix));
  GeList_SetMatrix(g, list, 0, view.at(&ViewState::projections).begin());
}

// ---- lights and deferred draws -----------------------------------------------------------

GAME_BODY(Gfx_SetMainLight, void, Ptr<GfxState> gfx, Ptr<const Vec4> direction, Ptr<const Vec4> colourA,
          Ptr<const Vec4> colourB) {
  GfxLight& light = gfx->mainLight;
  const Vec4P dir = gfx.at(&GfxState::mainLight).at(&GfxLight::direction);
  Vec4_Normalize(g, dir, Vec4P(direction.addr()));
  light.colourA = light_colour(g, colourA);
  light.colourB = light_colour(g, colourB);
  GuestFrame frame(g);
  const Vec4P a = frame.alloc<Vec4>(), b = frame.alloc<Vec4>();
  // The dimmed pair is worked out once here, so the draw loop can switch between the two pairs by
  // sending colours alone.
  Vec4_ScaleSaturate(g, a, colourA, k_LightDimScaleA);
  Vec4_ScaleSaturate(g, b, colourB, k_LightDimScaleB);
  light.dimColourA = light_colour(g, a);
  light.dimColourB = light_colour(g, b);
}

GAME_BODY(Gfx_SetSecondLight, void, GfxStateP gfx, Vec4CP direction, Vec4CP colourA, Vec4CP colourB) {
  // This light has no dimmed pair: records with kDrawDimLight change the colours of light 0 and
  // leave this one as it is.
  Vec4_Normalize(g, gfx.at(&GfxState::secondLight).at(&GfxSecondLight::direction), Vec4P(direction.addr()));
  gfx->secondLight.colourA = light_colour(g, colourA);
  gfx->secondLight.colourB = light_colour(g, colourB);
}

GAME_BODY(Gfx_SetupFrameView, s32, GfxStateP gfx, s32 list, s32 effectPass) {
  const GeListP ge = ge_current_list();
  const GfxLight& main = gfx->mainLight;
  const Vec4P mainDir = gfx.at(&GfxState::mainLight).at(&GfxLight::direction);
  view_ge<GeOp::SetColor>(g, ge, 0);
  main_light_colours(g, ge, main.colourA, main.colourB);
  GeList_Light(g, ge, 0, 0, 2, mainDir);
  // Loads the second light's values without switching it on; Gfx_DrawDeferredRecord does that for
  // the records that ask for it.
  if (gfx->renderFlags & kRenderFlagSecondLight) {
    GeList_LightColor(g, ge, 2, 2, gfx->secondLight.colourA);
    GeList_LightColor(g, ge, 2, 1, gfx->secondLight.colourB);
    GeList_Light(g, ge, 2, 0, 2, gfx.at(&GfxState::secondLight).at(&GfxSecondLight::direction));
  }
  // Light 1: the main light's colour along the half-way direction to the camera.
  GeList_LightColor(g, ge, 1, 2, main.colourA);
  // With a black diffuse colour, light 1 adds just a highlight.
  GeList_LightColor(g, ge, 1, 1, 0);
  {
    GuestFrame frame(g);
    const Vec4P d = frame.alloc<Vec4>();
    const ViewStateP view(gfx->currentView);
    Vec4_Subtract(g, d, view.at(&ViewState::forward), mainDir);
    GeList_Light(g, ge, 1, 0, 2, d);
  }
  call_identity_world(g, ge);
  Gfx_ApplyMaterial(g, gfx, 0, 0);

  // The records, newest first; the dim colours stand while a run of records asks for them.
  if (list < 0 || list >= kDrawRecordLists) list = kDrawListDefault;
  // Tracks which pair light 0 holds, so colours are sent only on a change: for records dim, dim,
  // normal they go out before the first and before the third.
  bool dim = false;
  for (ModelDrawRecordP r(gfx->drawRecordLists[list]); r.addr() != 0; r = ModelDrawRecordP(r->next)) {
    const u16 flags = r->flags;
    if (!(flags & kDrawActive)) continue;
    // Both sides are reduced to true or false, so a nonzero effectPass of whatever value selects
    // the effect records. Skipped records do not reach the colour switch below.
    if ((effectPass != 0) != ((flags & kDrawEffect) != 0)) continue;
    if ((flags & kDrawDimLight) && !dim) {
      main_light_colours(g, ge, main.dimColourA, main.dimColourB);
      dim = true;
    } else if (!(flags & kDrawDimLight) && dim) {
      main_light_colours(g, ge, main.colourA, main.colourB);
      dim = false;
    }
    Gfx_DrawDeferredRecord(g, gfx, r);
  }
  // A run of dimmed records may end the list, so the normal colours are put back for what is drawn
  // next.
  if (dim) main_light_colours(g, ge, main.colourA, main.colourB);
  view_ge<GeOp::SetState>(g, ge, kGeStateLighting, 0);
  view_ge<GeOp::SetColor>(g, ge, *g_FrameBaseColor);
  return 1;
}

GAME_BODY(Gfx_DrawDeferredRecord, s32, GfxStateP gfx, ModelDrawRecordP r) {
  const GeListP ge = ge_current_list();
  const u16 flags = r->flags;
  if (flags & kDrawLit) view_ge<GeOp::SetState>(g, ge, kGeStateLighting, 1);
  if (flags & kDrawFogOff) view_ge<GeOp::SetState>(g, ge, kGeStateFog, 0);
  // The light needs both the frame's flag and the record's: the first says that its values were
  // loaded above, the second that this model wants it.
  const bool secondLight = (gfx->renderFlags & kRenderFlagSecondLight) && (flags & kDrawSecondLight);
  gfx->secondLightActive = secondLight ? 1 : 0;
  if (secondLight) view_ge<GeOp::SetState>(g, ge, kGeStateLight2, 1);
  // The bone matrices, texture and tint must be in place before one of the draw calls below uses
  // them.
  Model_BuildBoneMatrices(g, gfx, r->model, 0, 0, MtxP(r->nodeMatrices), flags & kDrawEffect);
  Gfx_BindTexture(g, gfx, r->texture, -1);
  Gfx_SetModelTint(g, gfx, r.at(&ModelDrawRecord::levels).begin());
  if (flags & kDrawEffect) {
    const f32 t = static_cast<f32>(r->fade) / k_ViewDrawFadeScale;
    // kDrawAfterimage counts only together with kDrawEffect; without the latter the model is drawn
    // plainly.
    if (flags & kDrawAfterimage) {
      Model_DrawAfterimage(g, gfx, r->model, r->model2, r->texture2, t);
    } else {
      Model_DrawRefracted(g, gfx, r->model, r->model2, t);
    }
  } else {
    Model_DrawById(g, gfx, r->model);
  }
  // States are put back to lighting off, fog on and light 2 off instead of being saved, so the
  // next record can rely on these values.
  if (flags & kDrawLit) view_ge<GeOp::SetState>(g, ge, kGeStateLighting, 0);
  if (flags & kDrawFogOff) view_ge<GeOp::SetState>(g, ge, kGeStateFog, 1);
  if (secondLight) {
    gfx->secondLightActive = 0;
    view_ge<GeOp::SetState>(g, ge, kGeStateLight2, 0);
  }
  return 1;
}

GAME_BODY(Gfx_SetModelTint, void, GfxStateP gfx, Ptr<const u8> tint) {
  for (s32 i = 0; i < 3; ++i) gfx->modelTint[i] = tint[i];
}

GAME_BODY(Gfx_SetDepthRange, void, GeListP list, s32 offset, s32 useBias) {
  // The bias needs both the caller's wish and the global mode: an offset of 20 then becomes 8. The
  // result is kept in the list and sent with its near and far values.
  list->depthOffset = (useBias != 0 && *g_DepthBiasMode != 0) ? offset - 12 : offset;
  GeList_EmitDepthRange(g, list, list->depthNear, list->depthFar, list->depthOffset);
}

// ---- visibility --------------------------------------------------------------------------

GAME_BODY(View_FadeByDistance, s32, ViewStateP view, Vec4CP centre, f32 radius) {
  // A sphere this large counts as fully visible, with no test of distance or planes.
  if (k_ViewHugeRadius <= radius) return 0;
  const f32 d = Vec3_Distance(g, Vec4P(centre.addr()), view.at(&ViewState::eye));
  // Measures to the sphere's nearest point: at distance 120 with radius 30 that is 90, still
  // within a draw distance of 100. The result 2 means not visible, 1 partly and 0 wholly inside.
  if (view->drawDistance < d - radius) return 2;
  const s32 mask = View_SphereClipMask(g, centre, radius, view_planes(view, 3));
  if (mask == 0) return 0;
  return mask == -1 ? 2 : 1;
}

GAME_BODY(View_ClassifyRecord, s32, Ptr<const u8> record, ViewStateP view) {
  // The record starts with its position and holds its radius as a float at +20.
  return View_FadeByDistance(g, view, Vec4CP(record.addr()), load<f32>(record.addr() + 20));
}

GAME_BODY(View_ClassifySphereInBox, s32, Ptr<const ViewBox> box, Ptr<const ViewSphereRef> sphere) {
  // A disabled box limits nothing, so it answers inside.
  if (box->enabled == 0) return kBoxInside;
  const Vec4 c = *sphere->position;
  const f32 rho = *sphere->radius;
  const f32 h = box->halfSize;
  // The centre is tested against a box shrunk by the radius and one grown by it. With half-size 10
  // and radius 3 these are 7 and 13: a centre 5 away on its farthest axis is inside, 9 crosses and
  // 14 is outside. A radius above the half-size makes inner negative, and no centre passes as
  // inside.
  const f32 inner = h - rho, outer = h + rho;
  const f32 b[3] = {box->x, box->y, box->z};
  const f32 p[3] = {c.x, c.y, c.z};
  bool inside = true;
  for (s32 i = 0; i < 3; ++i) inside = inside && b[i] - inner < p[i] && p[i] < b[i] + inner;
  if (inside) return kBoxInside;
  for (s32 i = 0; i < 3; ++i)
    if (p[i] < b[i] - outer) return 2;
  for (s32 i = 0; i < 3; ++i)
    if (b[i] + outer < p[i]) return 2;
  // Axes are tested one by one, so a sphere just off a corner also ends here: in that example a
  // centre at 12 on each axis gives 1, though the corner is about 3.46 away.
  return 1;
}
