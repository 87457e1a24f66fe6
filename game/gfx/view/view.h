// The view: the camera's eye, target and up vector, the view and camera-facing matrices, the
// per-kind projections with their clip planes; the per-frame view work area of g_Gfx with its
// deferred model draw records; the two scene lights and their GE commands; the visibility
// classification of spheres.
//
//   view.cpp             work area, draw records, view update and loading, lights, deferred
//                        draws, visibility
//   view_projection.cpp  projections per pass kind, clip planes, the sphere clip mask
//   light_commands.cpp   the view module's GE light commands
#pragma once
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/gelist/ge_list.h"

using Vec4CP = Ptr<const Vec4>;

// One set of six clip planes: right, left, top, bottom, far, near; a point p (w = 1) is inside
// plane (a, b, c, d) when a·x + b·y + c·z + d >= 0.
using ClipPlanes = Vec4[6];
inline constexpr s32 kViewPlaneSets = 8;  // 0-3 the view-projections, 4-7 the depth slices of kind 4
inline constexpr s32 kViewSlices = 4;

struct GUEST_RECORD ViewState {
  Vec4 eye;                               // +0
  Vec4 target;                            // +16
  Vec4 up;                                // +32
  Vec4 forward;                           // +48  normalised target - eye
  f32 fovy;                               // +64  radians
  f32 aspect;                             // +68
  f32 near;                               // +72  of the kind last set up
  f32 far;                                // +76
  f32 farLayer;                           // +80  depth threshold of the first layered emission
  f32 baseDistance;                       // +84  added to the per-kind distances
  f32 drawDistance;                       // +88  the far distance, limited
  s32 kind;                               // +92  the pass kind last set up
  Mtx viewMatrix;                         // +96  world to camera
  Mtx projections[4];                     // +160 main, tightened, rescaled, short range
  Mtx cameraFacing;                       // +416 the camera's rotation in the world (billboards)
  Mtx viewProjections[4];                 // +480 view x projection k
  ClipPlanes clipPlanes[kViewPlaneSets];  // +736
  ClipPlanes absNormals[kViewPlaneSets];  // +1504 (|a|, |b|, |c|, 0) of each plane
};
GUEST_LAYOUT(ViewState, 2272, (eye, 0), (target, 16), (up, 32), (forward, 48), (fovy, 64), (aspect, 68), (near, 72),
             (far, 76), (farLayer, 80), (baseDistance, 84), (drawDistance, 88), (kind, 92), (viewMatrix, 96),
             (projections, 160), (cameraFacing, 416), (viewProjections, 480), (clipPlanes, 736), (absNormals, 1504));
using ViewStateP = Ptr<ViewState>;
GUEST_VAR(0x08a7bf30, ViewState, g_ViewState);
// The view's look-at point, as the descriptions that move it name it.
GUEST_VAR_ALIAS_VIEW(g_ViewState.addr + offsetof(ViewState, target), Vec4, g_ViewTarget);
// Plane set s of a view and its absolute normals, as the six-plane arrays the callers take.
inline Vec4P view_planes(ViewStateP view, s32 s) {
  return Vec4P(view.addr() + offsetof(ViewState, clipPlanes) + sizeof(ClipPlanes) * static_cast<u32>(s));
}
inline Vec4P view_abs_normals(ViewStateP view, s32 s) {
  return Vec4P(view.addr() + offsetof(ViewState, absNormals) + sizeof(ClipPlanes) * static_cast<u32>(s));
}

// A deferred model draw, made in span A by a model object during its draw message and drawn
// when its pass sets up the view.
struct GUEST_RECORD ModelDrawRecord {
  Vec4 position;  // +0
  f32 radius;     // +16
  u16 flags;      // +20 kDraw* bits
  u8 nodeCount;   // +22
  u8 _23;
  u32 object;  // +24 the object that made the record
  u32 next;    // +28 the record made before it in its list (0 at the end)
  u8 _32[16];
  u16 model;         // +48 model slot A
  u16 texture;       // +50 texture recorded before drawing
  u32 nodeMatrices;  // +52 the object's node matrices
  u16 model2;        // +56 model slot B of the two-model draws
  u16 texture2;      // +58 texture C of the afterimage draw
  u8 fade;           // +60 over k_ViewDrawFadeScale
  u8 levels[3];      // +61 grey levels for modelTint
};
GUEST_LAYOUT(ModelDrawRecord, 64, (position, 0), (radius, 16), (flags, 20), (nodeCount, 22), (object, 24), (next, 28),
             (model, 48), (texture, 50), (nodeMatrices, 52), (model2, 56), (texture2, 58), (fade, 60), (levels, 61));
using ModelDrawRecordP = Ptr<ModelDrawRecord>;

inline constexpr u16 kDrawActive = 0x0001;
inline constexpr u16 kDrawFogOff = 0x0010;
inline constexpr u16 kDrawLit = 0x0020;
inline constexpr u16 kDrawEffect = 0x0040;      // two-model draw, drawn by the effect pass
inline constexpr u16 kDrawAfterimage = 0x0080;  // with kDrawEffect: the afterimage variant
inline constexpr u16 kDrawSecondLight = 0x0100;
inline constexpr u16 kDrawDimLight = 0x0200;

inline constexpr s32 kDrawRecordLists = 5;
inline constexpr s32 kDrawListDefault = 2;             // list -1 (and, here, any list outside 0..4)
inline constexpr u16 kRenderFlagSecondLight = 0x0001;  // GfxState renderFlags bit 0
inline constexpr u32 kLightAlpha = 0x7F000000;         // alpha byte of the light colours

inline constexpr s32 kGeStateLight2 = kGeStateLight0 + 2;

// The box and sphere View_ClassifySphereInBox reads.
struct GUEST_RECORD ViewBox {
  f32 x, y, z;  // +0
  u8 _12[8];
  u8 enabled;  // +20
  u8 _21[3];
  f32 halfSize;  // +24
};
GUEST_LAYOUT(ViewBox, 28, (x, 0), (y, 4), (z, 8), (enabled, 20), (halfSize, 24));
struct GUEST_RECORD ViewSphereRef {
  Ptr<Vec4> position;  // +0 x, y, z read
  Ptr<f32> radius;     // +4
};
GUEST_LAYOUT(ViewSphereRef, 8, (position, 0), (radius, 4));
inline constexpr s32 kBoxInside = 17;

// ---- image constants ----------------------------------------------------------------------
IMAGE_CONST(0x08a4c320, f32, k_LightDimScaleA);  // dim colours of the main light
IMAGE_CONST(0x08a4c324, f32, k_LightDimScaleB);
IMAGE_CONST(0x08a4c488, f32, k_ViewDrawFadeScale);  // a record's fade byte over this
// Which light colours GeList_LightColor emits, by component 0-6: six case addresses.
GUEST_VAR(0x08a4c48c, u32[7], g_LightColorCases);
IMAGE_CONST(0x08a4c510, f32, k_ViewUnit);  // defaults: target z, up y, forward z, near
IMAGE_CONST(0x08a4c514, f32, k_ViewDefaultFovy);
IMAGE_CONST(0x08a4c518, f32, k_ViewDefaultAspect);
IMAGE_CONST(0x08a4c51c, f32, k_ViewDefaultFar);
IMAGE_CONST(0x08a4c520, f32, k_ViewDefaultFarLayer);
IMAGE_CONST(0x08a4c524, f32, k_ViewFacingW);      // m[3][3] of the camera-facing matrix
IMAGE_CONST(0x08a4c528, f32, k_ViewDefaultNear);  // the table's marker; the near of projection 3
IMAGE_CONST(0x08a4c52c, f32, k_ViewBiasNear);     // near in depth-bias mode; the slice count
IMAGE_CONST(0x08a4c530, f32, k_ViewFarLayerOffset);
IMAGE_CONST(0x08a4c534, f32, k_ViewFarLimit);   // far of projection 3
IMAGE_CONST(0x08a4c538, f32, k_ViewTightNear);  // added to near for projection 1
IMAGE_CONST(0x08a4c53c, f32, k_ViewTightFar);   // taken from far for projection 1
IMAGE_CONST(0x08a4c540, f32, k_ViewRescaleX);   // projection 2
IMAGE_CONST(0x08a4c544, f32, k_ViewRescaleY);
IMAGE_CONST(0x08a4c548, f32, k_ViewRescaleDivisor);
IMAGE_CONST(0x08a4c54c, f32, k_ViewHugeRadius);  // spheres this large are never culled
IMAGE_CONST(0x08a4c554, f32, k_ViewPlaneUnit);   // plane normalisation factor
// Near and far distance of each pass kind: near at [2·kind], far at [2·kind + 1].
GUEST_VAR(0x08a4c55c, f32[10], g_ViewKindDistances);

// ---- work area and draw records ----------------------------------------------------------
GAME_FN(0x089ef328, View_SetScreenSize, u32, GfxStateP gfx, u32 base, s32 size);
GAME_FN(0x089ef394, View_ResetFrame, void, GfxStateP gfx);
GAME_FN(0x089ef438, View_SetAltCentre, void, GfxStateP gfx);
// Both return 0 when the half has no room for size bytes.
GAME_FN(0x089ef5ac, View_AllocSpanA, u32, GfxStateP gfx, s32 size);
GAME_FN(0x089ef638, View_AllocSpanB, u32, GfxStateP gfx, s32 size);
// 0 when span A is full.
GAME_FN(0x089ef4bc, View_AllocRect, ModelDrawRecordP, GfxStateP gfx, Vec4CP position, f32 radius, s32 list);

// ---- view --------------------------------------------------------------------------------
GAME_FN(0x089f1ba4, View_InitDefaults, void, ViewStateP view);
GAME_FN(0x089f1d70, View_UpdateFromCamera, void, ViewStateP view, s32 kind);
GAME_FN(0x089e08f0, Gfx_LoadViewProjection, void, GfxStateP gfx, ViewStateP view, s32 kind);
GAME_FN(0x089f1e54, View_SetupProjection, void, ViewStateP view, s32 kind);
GAME_FN(0x089f24ac, Mtx_Perspective, void, MtxP dst, f32 fovy, f32 aspect, f32 near, f32 far);
GAME_FN(0x089f2544, View_PlanesFromMatrix, void, Vec4P planes, Vec4P absNormals, MtxP m, f32 bias);
GAME_FN(0x089f22d8, View_ExtractPassPlanes, void, ViewStateP view);
// -1 wholly outside a plane, else the planes crossed (bit i for plane i).
GAME_FN(0x089f2a20, View_SphereClipMask, s32, Vec4CP centre, f32 radius, Vec4CP planes);
// 0 inside (or too large to test), 1 crossing, 2 not visible.
GAME_FN(0x089f23b0, View_FadeByDistance, s32, ViewStateP view, Vec4CP centre, f32 radius);
GAME_FN(0x089de884, View_ClassifyRecord, s32, Ptr<const u8> record, ViewStateP view);
GAME_FN(0x089de8d4, View_ClassifySphereInBox, s32, Ptr<const ViewBox> box, Ptr<const ViewSphereRef> sphere);

// ---- lights and deferred draws -----------------------------------------------------------
GAME_FN(0x089e6684, Gfx_SetMainLight, void, Ptr<GfxState> gfx, Ptr<const Vec4> direction, Ptr<const Vec4> colourA,
        Ptr<const Vec4> colourB);
GAME_FN(0x089e68e0, Gfx_SetSecondLight, void, GfxStateP gfx, Vec4CP direction, Vec4CP colourA, Vec4CP colourB);
GAME_FN(0x089ef6c4, Gfx_SetupFrameView, s32, GfxStateP gfx, s32 list, s32 effectPass);
GAME_FN(0x089eff48, Gfx_DrawDeferredRecord, s32, GfxStateP gfx, ModelDrawRecordP record);
GAME_FN(0x089f1170, Gfx_SetModelTint, void, GfxStateP gfx, Ptr<const u8> tint);
// The list's depth offset (less 12 while useBias and the depth-bias mode are set), then its
// depth range again.
GAME_FN(0x089debc4, Gfx_SetDepthRange, void, GeListP list, s32 offset, s32 useBias);

// ---- the view module's GE light commands -------------------------------------------------
GAME_FN(0x089f042c, GeList_Light, void, GeListP list, s32 n, s32 type, s32 components, Vec4CP position);
GAME_FN(0x089f0624, GeList_EmitLightType, void, GeListP list, s32 n, s32 type, s32 kind);
GAME_FN(0x089f0684, GeList_EmitLightPosition, void, GeListP list, s32 n, Vec4CP position);
// component: 1 ambient, 2 diffuse, 3 both, 4 specular, 6 diffuse and specular; others nothing.
GAME_FN(0x089f04c4, GeList_LightColor, void, GeListP list, s32 n, s32 component, u32 colour);
GAME_FN(0x089f0758, GeList_EmitLightAmbient, void, GeListP list, s32 n, u32 colour);
GAME_FN(0x089f07c0, GeList_EmitLightDiffuse, void, GeListP list, s32 n, u32 colour);
GAME_FN(0x089f0828, GeList_EmitLightSpecular, void, GeListP list, s32 n, u32 colour);

// ---- the model drawers the deferred draws call --------------------------------------------
GAME_FN(0x089e64d8, Model_BuildBoneMatrices, void, GfxStateP gfx, s32 model, s32 unused1, s32 unused2, MtxP nodes,
        s32 cameraRelative);
GAME_FN(0x089e6a0c, Model_DrawById, s32, GfxStateP gfx, s32 model);
GAME_FN(0x089e7058, Model_DrawRefracted, s32, GfxStateP gfx, s32 modelA, s32 modelB, f32 t);
GAME_FN(0x089e6a70, Model_DrawAfterimage, s32, GfxStateP gfx, s32 modelA, s32 modelB, s32 textureC, f32 t);
GAME_FN(0x089eb6dc, Vec4_ScaleSaturate, void, Vec4P dst, Vec4CP src, f32 s);
