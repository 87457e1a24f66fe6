// The aircraft and weapon model object of the hangar and the shop: it loads its model, texture
// and animation by name, stands at its place in the set, plays its animation once, draws itself
// every frame and ends itself when the selection moves on.
#include "game/engine/anim/anim.h"
#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/hangar/hangar.h"
#include "game/hangar/presentation/presentation.h"
#include "game/libc/libc.h"
#include "game/player/player.h"

namespace {

constexpr u32 kModelSubtype = 3;
constexpr u32 kModelKindModel = 1;

void model_object_create(Game g, ObjectP o) {
  const HangarModelWorkP w = model_work(o);
  if (o->user_word != 0) {
    const Ptr<u8> record(o->user_word);
    w->modelSlot = record[0];
    w->weaponRow = record[1];
  } else {
    w->modelSlot = kHangarAircraftSlot;
  }
  Obj_SetFlags(g, o, kHangarModelFlags);
  Obj_SetModelKind(g, o, kModelKindModel);
  Obj_SetSubtype(g, o, kModelSubtype);
  w->modelAircraft = *g_HangarModelAircraft;

  GuestFrame f(g);
  const Ptr<char> model = f.alloc<char>(kHangarModelNameBytes), texture = f.alloc<char>(kHangarModelNameBytes);
  if (w->modelSlot == kHangarAircraftSlot) {
    const s32 aircraft = w->modelAircraft;
    w->modelColour = static_cast<u8>(Config_CurrentColour(g, g_Config.ptr()));
    const Ptr<char> anim = f.alloc<char>(kHangarModelNameBytes);
    libc::sprintf(g, model, k_HangarModelNameFormat.ptr().begin(), aircraft);
    libc::sprintf(g, texture, k_HangarModelTextureFormat.ptr().begin(), aircraft, static_cast<s32>(w->modelColour));
    libc::sprintf(g, anim, k_HangarModelAnimFormat.ptr().begin(), aircraft);
    o->pos = Vec4{kHangarAircraftX, kHangarAircraftY, kHangarAircraftZ, 0.0f};
    Model_StartAnimByName(g, o, model, texture, anim, 0);
  } else {
    const s32 row = w->weaponRow;
    libc::sprintf(g, model, k_HangarWeaponNameFormat.ptr().begin(), row);
    libc::sprintf(g, texture, k_HangarWeaponTextureFormat.ptr().begin(), row);
    const f32 x = static_cast<f32>(2 - static_cast<s32>(w->modelSlot)) * kHangarWeaponSpacing + kHangarWeaponX;
    o->pos = Vec4{x, kHangarWeaponY, kHangarWeaponZ, 0.0f};
    Model_StartAnimByName(g, o, model, texture, Ptr<const char>{}, 0);
  }
  w->viewLatch = 0;
  w->animTime = 0.0f;
}

// The animation plays once from 0 to its end at one rate step a frame, then holds.
void animate(Game g, ObjectP o, HangarModelWorkP w) {
  // A model without an animation instance has no node to drive.
  if (o->anim_data != 0) {
    const s32 nodes = AnimDataP(o->anim_data)->node_count;
    const u32 anim = o.at(&GameObject::anim_node_count).addr();
    for (s32 i = 0; i < nodes; ++i) Anim_DriveNode(g, anim, i, kHangarAnimRate, w->animTime);
  }
  if (w->animTime < kHangarAnimEnd) w->animTime = w->animTime + kHangarAnimRate;
}

void late_update(Game g, ObjectP o) {
  const HangarModelWorkP w = model_work(o);
  if (static_cast<u8>(Config_CurrentAircraft(g, g_Config.ptr())) != w->modelAircraft) {
    Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  Obj_BuildMatrix(g, o, m, 1);
  const bool aircraft = w->modelSlot == kHangarAircraftSlot;
  if (aircraft) animate(g, o, w);
  Model_DrawObject(g, o, m, 3, 0);
  if (!aircraft && !Obj_FromHandle(g, g_ObjectTable.ptr(), o->owner_handle)) {
    Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  const s32 view = hangar_view_state();
  if (view != 0) {
    w->viewLatch = static_cast<u8>(view);
  } else if (w->viewLatch != 0) {
    Obj_SetState(g, o, OBJ_DYING);
    w->viewLatch = 0;
  }
}

}  // namespace

GAME_BODY(HangarView_AircraftHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg == MSG_CREATE) return model_object_create(g, o);
  if (msg == MSG_LATE_UPDATE) return late_update(g, o);
}
GAME_BODY_AT_WORD(HangarView_AircraftHandler, g_ObjClassTable[kHangarModelClass].at(&ObjClassRecord::handler).addr());
