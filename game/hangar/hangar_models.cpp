// The hangar's work on the aircraft shown in 3-D: the background loads and the model objects,
// the picture-mode loader, the paint colour and the inspect view.
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/frontend/menu_cursor.h"
#include "game/hangar/aircraft_panel.h"
#include "game/hangar/hangar.h"
#include "game/hangar/hangar_screen.h"
#include "game/hangar/presentation/presentation.h"
#include "game/hangar/roster.h"
#include "game/libc/libc.h"
#include "game/menu/window/window.h"

// Loads what the hangar shows of an aircraft and lets the player recolour and orbit it. Loading is
// a state machine advanced by one call per update: a delay, the aircraft's region, one region per
// weapon slot, then the spawn of the model with its weapons as children. Its progress lives in the
// work record's loadDelay, loadStep and loading, so nothing here waits in a loop. Inspecting
// starts in Hangar_CycleColour, which only changes the mode; the screen closes its windows and
// negates the camera path before Hangar_RotateView takes over and later undoes both.
PROVISIONAL_STRING(k_HangarRegionFormat, "hangar_pl%02d");
PROVISIONAL_STRING(k_HangarRecordsRegionFormat, "records_pl%02d");
PROVISIONAL_STRING(k_HangarWeaponRegionFormat, "hangar_wp%02d");
PROVISIONAL_STRING(k_HangarPictureRegionFormat, "picture_pl%02d");

namespace {

constexpr s32 kHangarModelsSlots = 5;
constexpr s32 kSpawnStep = 5;  // the sixth group's slot: spawn
constexpr s32 kNoWeapon = -1;
constexpr u32 kHangarModelsPadSelect = 0x1, kPadSquare = 0x8000, kPadL = 0x100, kPadR = 0x200;
constexpr u16 kHangarModelsColourOwned = 0x10, kHangarModelsColourSelected = 0x1000, kHangarModelsColourBits = 0x7000;
constexpr u32 kHangarModelsWindowFrozen = 0x7000000;
constexpr u8 kRecordsPanelFlags = 9;

CdiRegistryP registry() { return g_CDI_Registry.ptr(); }
bool hangar_models_loader_busy(Game g) { return CDI_LoaderBusy(g, 1) != 0; }
s32 hangar_models_aircraft(Game g) { return Config_CurrentAircraft(g, g_Config.ptr()); }
PlRowP hangar_models_current_row(Game g) { return *g_HangarPlParamRows + hangar_models_aircraft(g); }
void reset_weapon_models() {
  for (s32& r : *g_HangarWeaponModels) r = -1;
}
PadRecordP pad(Game g) { return Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{}); }
u32 pressed(Game g) { return pad(g)->pressed & Input_GetMask(g, g_Input.ptr()); }
ObjectP hangar_models_window(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }

// The slot's weapon row (-1 empty); slot 5 is the sixth group's.
s32 slot_weapon(Game g, s32 slot) { return static_cast<s8>(hangar_models_current_row(g)->slots[slot].weapon_slot); }

void hangar_models_spawn_models(Game g, HangarWorkP w) {
  CDI_SaveLevel(g, registry(), kHangarModelLevel);
  Menu_SetCursor(g, g_Config.ptr(), kHangarCursorModel, static_cast<u8>(hangar_models_aircraft(g)));
  w->loading = 0;
  const ObjectP m = Obj_SpawnClass(g, kHangarModelClass, 3, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  // This handle is what stops the loading: the screen calls the loader only while it resolves to
  // nothing, and loadStep is not advanced here.
  w->model = Obj_ToHandle(g, g_ObjectTable.ptr(), m);
  if (m) {
    for (s32 s = 0; s < kHangarModelsSlots; ++s)
      if ((*g_HangarWeaponModels)[s] != -1)
        Obj_SpawnClass(g, kHangarModelClass, 3, Ptr<Vec4>{}, Ptr<Vec4>{}, m, g_HangarWeaponModels[s].addr());
  }
  // The player may have reached the weapon page before the load ended, so the focus is placed at
  // the chosen slot here as open_weapons would have done.
  if (w->step == 1) w->focus = Vec4{kHangarFocusOrigin - static_cast<f32>(w->weaponSlot) * kHangarFocusStep, 0, 0, 0};
}

// The next slot to load after s: the first owned one, or the spawn.
s32 next_slot(Game g, s32 s) {
  // The search starts above s, so slot 0 is never looked up here; it is loaded first without an
  // unlock test.
  for (s32 n = s + 1; n < kHangarModelsSlots; ++n)
    if (Config_TestUnlock(g, g_Config.ptr(), hangar_models_aircraft(g), static_cast<u16>(0x100 << (n - 1))) != 0)
      return n;
  return kSpawnStep;
}

// Builds the region name with at least two digits, so weapon 3 gives hangar_wp03, and queues the
// load without waiting for it.
void hangar_models_request(Game g, Ptr<const char> format, s32 value) {
  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(kHangarRegionNameBytes);
  libc::sprintf(g, name, format, value);
  CDI_RequestLoad(g, registry(), name, 0);
}

}  // namespace

GAME_BODY(Hangar_LoadAircraftModel, void, ObjectP o, HangarWorkP w) {
  (void)o;
  // Each cursor move sets the delay again, so passing quickly over aircraft starts no load; only a
  // cursor at rest lets it run out.
  if (w->loadDelay >= 1) {
    w->loadDelay = static_cast<s8>(w->loadDelay - 1);
    return;
  }
  // Step -1 is the aircraft's own region. The loading flag tells an idle loader that has not been
  // asked yet from one that has finished: 0 requests, 1 moves on to slot 0.
  if (w->loadStep == -1) {
    if (w->loading == 0 && !hangar_models_loader_busy(g)) {
      // Entries of the previous aircraft must go, since the spawn creates a weapon object for
      // every entry other than -1.
      reset_weapon_models();
      const Ptr<const char> format = w->mode == kHangarModeRecords ? k_HangarRecordsRegionFormat.ptr().begin()
                                                                   : k_HangarRegionFormat.ptr().begin();
      *g_HangarModelAircraft = static_cast<u8>(hangar_models_aircraft(g));
      CDI_RestoreLevel(g, registry(), w->resLevel + 1);
      hangar_models_request(g, format, hangar_models_aircraft(g));
      w->loading = 1;
    } else if (!hangar_models_loader_busy(g)) {
      w->loading = 0;
      w->loadStep = 0;
    }
    return;
  }
  const s32 s = w->loadStep;
  const s32 c = slot_weapon(g, s);
  // An empty slot ends the weapon loads at once, even if later slots hold weapons, and the models
  // are spawned with what has been loaded so far.
  if (c == kNoWeapon || s == kSpawnStep) {
    hangar_models_spawn_models(g, w);
  } else if (w->loading == 1) {
    // The entry is written only after the load has finished. It packs the slot into the low byte
    // and the weapon above it: slot 2 with weapon 7 gives 2 + 7 × 256 = 1794.
    if (hangar_models_loader_busy(g)) return;
    (*g_HangarWeaponModels)[s] = s | c << 8;
    w->loadStep = static_cast<s8>(next_slot(g, s));
    w->loading = 0;
  } else {
    hangar_models_request(g, k_HangarWeaponRegionFormat.ptr().begin(), c);
    w->loading = 1;
  }
}

GAME_BODY(Hangar_LoadPicture, void, ObjectP o, HangarWorkP w) {
  if (w->loadDelay >= 1) {
    w->loadDelay = static_cast<s8>(w->loadDelay - 1);
  } else if (w->loading == 0 && !hangar_models_loader_busy(g)) {
    // Picture mode shows a flat image in a child window and loads no weapon models, so all entries
    // are cleared.
    reset_weapon_models();
    CDI_RestoreLevel(g, registry(), w->resLevel);
    hangar_models_request(g, k_HangarPictureRegionFormat.ptr().begin(), hangar_models_aircraft(g));
    w->loading = 1;
  } else if (!hangar_models_loader_busy(g)) {
    const ObjectP win = Menu_OpenChild(g, o, kHangarPictureWindow, -1, -1, 0, 0, 0);
    // In picture mode the model handle refers to this window. If it did not open, the handle is
    // left alone and loading returns to 0, so a further call requests the picture again.
    if (win) w->model = Obj_ToHandle(g, g_ObjectTable.ptr(), win);
    w->loading = 0;
    w->loadStep = 0;
  }
}

GAME_BODY(Hangar_LoadColour, void, ObjectP model, u8 colour) {
  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(kHangarModelNameBytes), texture = f.alloc<char>(kHangarModelNameBytes),
                  anim = f.alloc<char>(kHangarModelNameBytes);
  const s32 a = hangar_models_aircraft(g);
  libc::sprintf(g, name, k_HangarModelNameFormat.ptr().begin(), a);
  libc::sprintf(g, texture, k_HangarModelTextureFormat.ptr().begin(), a, static_cast<s32>(colour));
  libc::sprintf(g, anim, k_HangarModelAnimFormat.ptr().begin(), a);
  // The colour is stored even without a model, so a model loaded later can still take it up.
  Config_SetColour(g, g_Config.ptr(), colour);
  if (!model) return;
  // The running animation is released before the same model is started again under the new texture
  // name.
  Model_ReleaseAnim(g, model);
  Model_StartAnimByName(g, model, name, texture, anim, 0);
}

GAME_BODY(Hangar_CycleColour, void, ObjectP model, HangarWorkP w) {
  if ((pressed(g) & kHangarModelsPadSelect) != 0 && model && w->step == 0) {
    const s8 old = w->colour;
    const s32 a = hangar_models_aircraft(g);
    // Ends after four rounds at most, because passing 3 falls back to colour 0, which needs no
    // unlock. With only colour 2 owned, 0 goes to 2 (bit 0x20) and 2 goes to 0.
    for (;;) {
      w->colour = static_cast<s8>(w->colour + 1);
      if (w->colour > 3) {
        w->colour = 0;
        break;
      }
      if (Config_TestUnlock(g, g_Config.ptr(), a, static_cast<u16>(kHangarModelsColourOwned << (w->colour - 1))) != 0)
        break;
    }
    // Reached only from colour 0 when no other colour is owned; any other start ends on a
    // different colour.
    if (w->colour == old) return;
    Hangar_LoadColour(g, model, static_cast<u8>(w->colour));
    // All three selection bits are cleared first so that at most one is set afterwards; colour 2
    // sets 0x2000 and colour 0 leaves none.
    Config_ClearUnlock(g, g_Config.ptr(), a, kHangarModelsColourBits);
    if (w->colour > 0)
      Config_SetUnlock(g, g_Config.ptr(), a, static_cast<u16>(kHangarModelsColourSelected << (w->colour - 1)));
    *g_HangarCamPath = w->colour == 0 ? 1 : w->colour + 3;
    const ObjectP label = hangar_models_window(g, w->windows[w->mode == kHangarModeRecords ? 2 : 4]);
    if (label) Menu_ItemSetLabel(g, label, kHangarColourLabel + w->colour, 0);
  }
  if ((pressed(g) & kPadSquare) != 0 && model && w->mode == kHangarModeRecords && w->loadDelay == 0) {
    // The list is frozen at once; the screen's next update sees the new mode and starts closing
    // the windows.
    w->mode = kHangarModeInspect;
    const ObjectP list = hangar_models_window(g, w->windows[0]);
    if (list) Menu_SetWindowFlags(g, list, kHangarModelsWindowFrozen);
  }
}

GAME_BODY(Hangar_RotateView, void, ObjectP o, ObjectP model, HangarWorkP w) {
  (void)model;
  const PadRecordP p = pad(g);
  const f32 sx = static_cast<f32>(p->stick[2]) / kHangarStickDivisor;
  const f32 sy = static_cast<f32>(p->stick[3]) / kHangarStickDivisor;
  Vec4& eye = *w.at(&HangarWork::orbitEye);
  // The height is moved and clamped on its own; the orbit below changes only x and z.
  eye.y = eye.y - sy * kHangarHeightStep;
  if (eye.y < kHangarHeightLow) {
    eye.y = kHangarHeightLow;
  } else if (eye.y > kHangarHeightHigh) {
    eye.y = kHangarHeightHigh;
  }
  // The wrap keeps the angle from growing without bound. A negative angle from start_inspect is
  // also brought into range here.
  w->orbitAngle = w->orbitAngle + sx * kHangarAngleStep;
  if (w->orbitAngle > kHangarFullTurn) {
    w->orbitAngle = w->orbitAngle - kHangarFullTurn;
  } else if (w->orbitAngle < 0.0f) {
    w->orbitAngle = w->orbitAngle + kHangarFullTurn;
  }
  const ObjectP camera = Camera_GetActive(g);
  const Vec4 target = camera ? camera.load<Vec4>(48) : Vec4{};  // the camera's look-at point
  // Sine for x and cosine for z match the atan2(dx, dz) in start_inspect, so the orbit begins
  // where the camera already stood. The zoom below changes the distance afterwards and therefore
  // shows on the next update.
  eye.x = target.x + std::sin(w->orbitAngle) * w->orbitDistance;
  eye.z = target.z + std::cos(w->orbitAngle) * w->orbitDistance;
  if ((p->held & kPadL) != 0) {
    w->orbitDistance = w->orbitDistance + kHangarZoomStep;
  } else if ((p->held & kPadR) != 0) {
    w->orbitDistance = w->orbitDistance - kHangarZoomStep;
  }
  // The far limit depends on the angle: the cosine term is largest when the eye lies along z from
  // the target and vanishes along x. Turning alone can therefore pull the eye closer.
  const f32 far = static_cast<f32>(
      std::fabs(std::cos(static_cast<f64>(w->orbitAngle)) * static_cast<f64>(kHangarFarA)) + kHangarFarB);
  if (far < w->orbitDistance) {
    w->orbitDistance = far;
  } else if (w->orbitDistance < *g_HangarCamZoom) {
    w->orbitDistance = *g_HangarCamZoom;
  }
  if ((pressed(g) & kPadSquare) != 0) w->helpShown = w->helpShown == 0 ? 1 : 0;
  if (Input_IsBackPressed(g, 1) == 0) return;
  // From here on the inspect view is being left. Clearing the eye also clears the work record's
  // orbitEye, since eye is a reference to it.
  eye = Vec4{};
  const PlRowP row = hangar_models_current_row(g);
  const Ptr<u32> windows = w.at(&HangarWork::windows).begin();
  if (w->step != 0) {
    // A negative page number asks for the weapon list with that many slots, so three slots pass
    // -3; page 9 below is the records list.
    Menu_BuildAircraftList(g, o, windows, static_cast<s8>(-PlRow_CountWeaponSlots(g, row)));
    Hangar_FillWeaponWindows(g, row, windows, w->weaponSlot);
  } else {
    Menu_BuildAircraftList(g, o, windows, 9);
    Hangar_FillAircraftPanel(g, row, windows, static_cast<u8>(hangar_models_aircraft(g)), kRecordsPanelFlags);
  }
  // The mode returns to records and the path is negated back to its positive value, which stops
  // the screen from calling this method.
  w->mode = kHangarModeRecords;
  *g_HangarCamPath = -*g_HangarCamPath;
  w->helpShown = 1;
}
