// Two small object classes that use the camera's queries: an aircraft model that follows its
// owner and draws itself the inside-view way (or, as the cockpit variant, as a scaled copy on
// the player's matrix), and the sky sprite, a point on a sphere around the camera drawn as
// three rotated sprites whose place and colour follow the camera's altitude.
#include <cmath>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/view/view.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"

namespace {

// ---- image constants and tables ------------------------------------------------------------
IMAGE_STRING(0x08a44b28, k_ModelNameFormat);         // (aircraft)
IMAGE_STRING(0x08a44b58, k_ModelNameFormatCockpit);  // (aircraft)
IMAGE_STRING(0x08a44b38, k_ModelTextureFormat);      // (aircraft, colour)
IMAGE_STRING(0x08a44b48, k_ModelAnimFormat);         // (aircraft)
IMAGE_STRING(0x08a44b68, k_ModelAnimFormatCockpit);  // (aircraft)
IMAGE_CONST(0x08a44b78, f32, k_ModelCockpitScale);
// Passed for both values of each node drive in model_late_update.
IMAGE_CONST(0x08a44b7c, f32, k_ModelNodeDrive);
IMAGE_STRING(0x08a44aa0, k_SkyResourceName);
IMAGE_STRING(0x08a44aa8, k_SkyTexture1Name);
IMAGE_STRING(0x08a44ab4, k_SkyTexture2Name);
// Brings the stage's band limits to the unit of the camera's height, with which sky_update
// compares them.
IMAGE_CONST(0x08a44ac0, f32, k_SkyBandScale);
IMAGE_CONST(0x08a44ac4, f32, k_SkyOne);
// Turns the stage's angles into the radians that sinf and cosf take.
IMAGE_CONST(0x08a44ac8, f32, k_SkyAngleScale);
IMAGE_CONST(0x08a44acc, f32, k_SkyRadius);
IMAGE_CONST(0x08a44ad0, f32, k_SkyHaloScale);  // the third sprite's half size per the first's
IMAGE_CONST(0x08a44ad4, f32, k_SkyUvExtent);
IMAGE_CONST(0x08a44ad8, f32, k_SkyAlpha);          // also the third sprite's colour factor
GUEST_VAR(0x08a44adc, u32[15], g_SkySpriteTable);  // messages 0..14

// A formatted name has to fit here with its terminating zero, since sprintf is not told the size.
constexpr u32 kAircraftModelNameBytes = 64;
constexpr u32 kVariantCockpit = 1;
constexpr u8 kModelReplayKind = 12;
constexpr u32 kModelDrawByte = 135;
constexpr u32 kFrameModelObject = 0x100000;
constexpr u32 kDrawFlags = 3;
constexpr u32 kAircraftModelViewInside = 0x1;
constexpr u32 kPlayerDestroyed = 0x20;
constexpr u32 kSkyObjectFlags = 0x80020;
constexpr u32 kSkyRenderFlag = 0x400;
constexpr u32 kSkyFlagRender = 0x1;
constexpr u32 kSkyFlagDraw = 0x2;
// Must stay one less than the number of entries in g_SkySpriteTable, which is indexed by the
// message.
constexpr u8 kSkyLastMessage = 14;
// Offsets of the stage resource's fields.
constexpr u32 kResAzimuth = 3044, kResColours = 3008, kResIntensity = 3048, kResSize = 3056, kResElevation = 3064,
              kResBand = 580, kResUnused = 596, kResFlags = 3080;

// Both work types are laid over the same area of the object, so an object may be read through just
// the one its handler created.
Ptr<AircraftModelWork> model_work(ObjectP o) { return Ptr<AircraftModelWork>(o.at(&GameObject::work).addr()); }
Ptr<SkySpriteWork> sky_work(ObjectP o) { return Ptr<SkySpriteWork>(o.at(&GameObject::work).addr()); }

void model_create(Game g, ObjectP o) {
  const Ptr<AircraftModelWork> w = model_work(o);
  // The user word is the address of the variant, not the variant itself. It is read here once, so
  // the word behind it need not outlive the creation; an address of 0 gives variant 0.
  w->variant = o->user_word != 0 ? load<u32>(o->user_word) : 0u;
  Obj_SetModelKind(g, o, 1);
  Obj_SetSubtype(g, o, 3);
  o->replay_kind = kModelReplayKind;
  store<u8>(o.addr() + kModelDrawByte, 0);
  o->frame_flags |= kFrameModelObject;
  GuestFrame frame(g);
  const Ptr<char> model = frame.alloc<char>(kAircraftModelNameBytes),
                  texture = frame.alloc<char>(kAircraftModelNameBytes),
                  anim = frame.alloc<char>(kAircraftModelNameBytes);
  // Any variant but 0 loads the cockpit's model and animation, while the scaled drawing in
  // model_late_update asks for exactly 1. The texture name is the same for both.
  const bool cockpit = w->variant != 0;
  const s32 aircraft = Config_CurrentAircraft(g, g_Config.ptr());
  libc::sprintf(g, model, cockpit ? k_ModelNameFormatCockpit : k_ModelNameFormat, aircraft);
  libc::sprintf(g, texture, k_ModelTextureFormat, aircraft, static_cast<s32>(Config_CurrentColour(g, g_Config.ptr())));
  libc::sprintf(g, anim, cockpit ? k_ModelAnimFormatCockpit : k_ModelAnimFormat, aircraft);
  Model_StartAnimByName(g, o, model, texture, anim, 0);
  // The handle is kept rather than the object's address and is resolved again at each late update,
  // which is how the model notices that its owner has gone.
  if (Obj_FromHandle(g, g_ObjectTable.ptr(), o->owner_handle)) w->ownerHandle = o->owner_handle;
  w->scale = k_ModelCockpitScale;
}

// Copies the owner's pose first, then draws with it in the same call, so the model does not trail
// its owner by a frame. The cockpit way is tried first and returns before the view-mode and
// destroyed tests, which therefore do not apply to it.
void model_late_update(Game g, ObjectP o, ObjDrawRecordP rec) {
  const Ptr<AircraftModelWork> w = model_work(o);
  const ObjectP owner = Obj_FromHandle(g, g_ObjectTable.ptr(), w->ownerHandle);
  if (owner) {
    o->pos = owner->pos;
    o->rot2 = owner->rot2;
    // The node count is a byte of the animation data, so it follows the model that was loaded.
    const s32 nodes = load<u8>(o->anim_data + 10);
    const f32 k = k_ModelNodeDrive;
    for (s32 n = 0; n < nodes; ++n) Anim_DriveNode(g, o.addr() + 80, n, k, k);
  } else {
    Obj_SetState(g, o, OBJ_DYING);  // it dies with its owner; this frame still draws
  }
  const u32 flags = static_cast<u32>(Camera_GetViewMode(g));
  // A cockpit variant with another setting here is not hidden outright: it falls through to the
  // inside-view path below.
  if (w->variant == kVariantCockpit && Config_GetByte322(g, g_Config.ptr()) == 1) {
    const MtxP m = rec.at(&ObjDrawRecord::matrix);
    const f32 s = w->scale;
    // The draw record's own matrix serves as the workspace, so the scaled matrix is still in the
    // record after the draw.
    Mtx_Identity(g, m);
    Mtx_MakeScale(g, m, s, s, s);
    Mtx_Mul(g, m, m, Player_GetMatrix(g));
    // The product also carries the player matrix's translation in row 3. Overwriting that row
    // keeps the player's rotation but places the model at the position copied from the owner.
    m->m[3][0] = o->pos.x;
    m->m[3][1] = o->pos.y;
    m->m[3][2] = o->pos.z;
    m->m[3][3] = o->pos.w;
    Model_DrawObject(g, o, m, kDrawFlags, 0);
    return;
  }
  if (!(flags & kAircraftModelViewInside) || (g_PlayerAircraft->state_flags & kPlayerDestroyed)) {
    // Clearing both fields marks the record as holding nothing to draw; returning without this
    // would leave whatever it held before.
    rec->kind = 0;
    rec->built = 0;
    return;
  }
  GuestFrame frame(g);
  const MtxP m = frame.alloc<Mtx>();
  Obj_BuildMatrix(g, o, m, 1);
  Model_DrawObject(g, o, m, kDrawFlags, 0);
}

// The work area gets pointers into the stage resource, not copies, so sky_update and sky_draw see
// a change to the resource on their next run. The resource has to stay loaded as long as the
// object lives.
void sky_create(Game g, ObjectP o) {
  Obj_SetSubtype(g, o, 4);
  Obj_SetModelKind(g, o, 0);
  Obj_SetFlags(g, o, kSkyObjectFlags);
  const u32 r = Model_GetResByName(g, o, k_SkyResourceName);
  const Ptr<SkySpriteWork> w = sky_work(o);
  w->azimuth = Ptr<f32>(r + kResAzimuth);
  w->colours = Ptr<f32>(r + kResColours);
  w->intensity = Ptr<f32>(r + kResIntensity);
  w->size = Ptr<f32>(r + kResSize);
  w->elevation = Ptr<f32>(r + kResElevation);
  w->band = Ptr<f32>(r + kResBand);
  w->unused24 = r + kResUnused;
  w->flags = Ptr<u32>(r + kResFlags);
  // Only the low 16 bits of the result are kept as the texture's number. If either is 0, sky_draw
  // draws none of the three sprites.
  w->texture1 = static_cast<u16>(Model_GetResByName(g, o, k_SkyTexture1Name));
  w->texture2 = static_cast<u16>(Model_GetResByName(g, o, k_SkyTexture2Name));
  // Keeps sky_draw idle until an update has worked out a place on the screen.
  w->onScreen = 0;
  w->byte41 = 0;
}

// Turns the camera's height into a factor from 0 to 1, places the point by it and projects that
// point. sky_draw reuses the stored factor, so size, colour and elevation belong to the same
// height.
void sky_update(Game g, ObjectP o) {
  const Ptr<SkySpriteWork> w = sky_work(o);
  f32 y = Camera_GetActive(g)->pos.y;
  const f32 lo = w->band[0] * k_SkyBandScale, hi = w->band[1] * k_SkyBandScale;
  // Clamping first keeps the factor within 0 and 1. With a scaled band of 1000 to 5000, a height
  // of 2000 gives 1000 / 4000 = 0.25, and a height of 9000 gives 1.
  if (y > hi) y = hi;
  if (y < lo) y = lo;
  // A band of no width gives the low end's factor rather than 0 / 0.
  const f32 f = hi - lo != 0.0f ? (y - lo) / (hi - lo) : 0.0f;
  w->factor = f;
  // Entry 0 belongs to the top of the band and entry 1 to the bottom, the order lerp uses for the
  // other pairs.
  const f32 e = (w->elevation[0] * f + (k_SkyOne - f) * w->elevation[1]) * k_SkyAngleScale;
  const f32 a = *w->azimuth * k_SkyAngleScale;
  const f32 r = k_SkyRadius;
  // With both angles 0 the point lies on +x; a growing azimuth turns it towards -z and a growing
  // elevation lifts it towards +y. The camera's position is not added.
  o->pos = Vec4{::cosf(a) * ::cosf(e) * r, ::sinf(e) * r, -(::sinf(a) * ::cosf(e)) * r, 0.0f};
  // Has to be saved before the projection, which works on pos in place: afterwards pos is the
  // sprite's centre on the screen, and sky_draw takes the direction in space from rot2.
  o->rot2 = o->pos;
  w->onScreen = static_cast<u8>(Overlay_WorldToScreen(g, o.at(&GameObject::pos)));
  // Both branches pass the same mask, so the render flag is cleared again once the stage's bit
  // goes away.
  if (*w->flags & kSkyFlagRender) {
    Gfx_SetRenderFlags(g, g_Gfx.ptr(), kSkyRenderFlag, kSkyRenderFlag);
  } else {
    Gfx_SetRenderFlags(g, g_Gfx.ptr(), 0, kSkyRenderFlag);
  }
}

// A factor of 1 gives the first value and 0 the second: the pair 30, 10 at 0.25 gives 20 * 0.25 +
// 10 = 15.
f32 lerp(Ptr<f32> pair, f32 f) { return (pair[0] - pair[1]) * f + pair[1]; }

void sky_draw(Game g, ObjectP o) {
  const Ptr<SkySpriteWork> w = sky_work(o);
  if (!(*w->flags & kSkyFlagDraw) || w->onScreen == 0 || w->texture1 == 0 || w->texture2 == 0) return;
  const f32 f = w->factor, x = o->pos.x, y = o->pos.y;
  const f32 glow = lerp(w->intensity, f), h = lerp(w->size, f);

  GuestFrame frame(g);
  const Ptr<f32> quads = frame.alloc<f32>(12), uv = frame.alloc<f32>(4);
  // Half sizes of the three sprites around one centre. With h = 10 at (100, 50), the first quad is
  // 90, 60, 110, 40 and the second, twice as large, 80, 70, 120, 30.
  const f32 radii[3] = {h, 2.0f * h, h * k_SkyHaloScale};
  for (u32 i = 0; i < 3; ++i) {
    const f32 q = radii[i];
    quads[4 * i + 0] = x - q;
    quads[4 * i + 1] = y + q;
    quads[4 * i + 2] = x + q;
    quads[4 * i + 3] = y - q;
  }
  const f32 k4 = k_SkyUvExtent;
  uv[0] = 0.0f;
  uv[1] = 0.0f;
  uv[2] = k4;
  uv[3] = k4;
  // Six floats hold two colours: 0 to 2 for the top of the band, 3 to 5 for the bottom.
  const Ptr<f32> c = w->colours;
  const Vec4P colour = frame.alloc<Vec4>();
  *colour = Vec4{(c[0] - c[3]) * f + c[3], (c[1] - c[4]) * f + c[4], (c[2] - c[5]) * f + c[5], k_SkyAlpha};

  // The sprites turn so that their up follows the view's up around the point.
  const Vec4P axis = frame.alloc<Vec4>(), s1 = frame.alloc<Vec4>(), s2 = frame.alloc<Vec4>();
  const Vec4P p = o.at(&GameObject::rot2);
  const Vec4P view_up = g_ViewState.ptr().at(&ViewState::up);
  *axis = Vec4{0.0f, k_SkyOne, 0.0f, 0.0f};
  // s1 is at right angles to the vertical and to the point's direction, s2 to s1 and that
  // direction. Both are normalized because the direction has the sphere's radius as its length,
  // and acosf needs a cosine between -1 and 1.
  Vec3_Cross(g, s1, axis, p);
  Vec4_Normalize(g, s1, s1);
  Vec3_Cross(g, s2, s1, p);
  Vec4_Normalize(g, s2, s2);
  f32 angle = ::acosf(Vec3_Dot(g, s2, view_up));
  // acosf gives 0 to pi without telling the side, so s1 supplies the sign: a quarter turn becomes
  // minus a quarter turn when the view's up leans towards s1.
  if (Vec3_Dot(g, s1, view_up) > 0.0f) angle = -angle;

  const GfxStateP gfx = g_Gfx.ptr();
  Gfx_ApplyMaterial(g, gfx, 3, 7);
  Gfx_BindTexture(g, gfx, w->texture1, 0);
  Sprite_DrawRotated(g, gfx, quads, colour, uv, angle);
  Gfx_BindTexture(g, gfx, w->texture2, 0);
  // The colour is scaled in place, so the factors add up across the draws: the second sprite gets
  // colour * glow, the third that result times k_SkyAlpha. Changing the order of the draws would
  // change their brightness.
  Vec4_ScaleInPlace(g, colour, glow);
  Sprite_DrawRotated(g, gfx, quads + 4, colour, uv, angle);
  Vec4_ScaleInPlace(g, colour, k_SkyAlpha);
  Sprite_DrawRotated(g, gfx, quads + 8, colour, uv, angle);
}

}  // namespace

// `arg` is taken as a draw record for the late update alone; messages other than the two handled
// here leave the object unchanged.
GAME_BODY(AircraftModel_Handler, void, ObjectP o, u8 msg, u32 arg) {
  switch (msg) {
    case MSG_CREATE: model_create(g, o); break;
    case MSG_LATE_UPDATE: model_late_update(g, o, ObjDrawRecordP(arg)); break;
    default: break;
  }
}

GAME_BODY(SkySprite_Handler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  // Guards the table lookup below, which has no entry past message 14.
  if (msg > kSkyLastMessage) return;
  // The table translates the message into a block number, so the cases are not message numbers,
  // and messages without a block of their own end in the default.
  switch (jump_block(g, g_SkySpriteTable, msg, 4)) {
    case 0: sky_create(g, o); break;
    case 1: sky_update(g, o); break;
    case 2: sky_draw(g, o); break;
    default: break;
  }
}
