// The hangar screen: its creation, the per-frame update with the selection steps (aircraft
// list, special-weapon list, confirmation, launch), the views it publishes for the 3-D
// presentation, its light and its 2-D layer (help texts, the badge, the picture, the cursor).
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/frontend/front_records.h"
#include "game/frontend/menu_cursor.h"
#include "game/frontend/records/records.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/hangar/aircraft_panel.h"
#include "game/hangar/hangar.h"
#include "game/hangar/hangar_screen.h"
#include "game/hangar/presentation/presentation.h"
#include "game/hangar/roster.h"
#include "game/libc/libc.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/mission.h"
#include "game/weapons/weapons.h"

// Runs the hangar, the records browsers and the picture chooser as one state machine, told apart
// by the work record's mode. The page is held in step: 0 aircraft, 1 special weapon, 2
// confirmation. A page ends when its windows close; advance_step then moves step forward, or back
// if back was set, and Hangar_ListUpdate opens the next page or starts leaving. Choices go to the
// configuration as they are made, and the camera values are published through globals at the end
// of an update. Drawing and lighting arrive as separate messages and read the same state.
PROVISIONAL_STRING(k_HangarDescFile, "hangar_desc");
PROVISIONAL_STRING(k_HangarPictureTexFormat, "picture_tex%02d");

namespace {

constexpr u32 kHangarScreenWindowFrozen = 0x7000000, kHangarScreenWindowPassive = 0x2000000, kWindowCancelled = 0x40000;
constexpr u32 kHangarScreenPadSelect = 0x1;
constexpr u16 kHangarScreenColourOwned = 0x10, kHangarScreenColourSelected = 0x1000, kHangarScreenColourBits = 0x7000;
// Slot 0 has no bit of its own: 0x400 stands for slot 1, 0x800 for slot 2, and neither bit for
// slot 0. The colours use 0x7000 in the same way.
constexpr u16 kHangarScreenSlotSelected1 = 0x400, kHangarScreenSlotSelected2 = 0x800, kHangarScreenSlotBits = 0xC00,
              kHueBits = 0x70;
constexpr u8 kOverlayHangar = 3;
constexpr s32 kHangarScreenCursorRoster = 11, kHangarScreenCursorModel = 14, kHangarScreenCursorWeapon = 21;
constexpr u8 kPanelHangar = 29, kPanelRecords = 9;
constexpr s8 kPageAircraft = 0, kPageConfirm = 1, kPageRecords = 9;
constexpr s32 kMusicHangar = 1;
constexpr s32 kHangarScreenMission12 = 12, kPlayModeNetwork = 2;
constexpr u8 kHangarScreenSlotMission12 = 5, kHangarScreenNoAircraft = 255;
constexpr u32 kHangarScreenLoadStepBytes = 0x4000, kHangarScreenLoadBytes = 0x10000;
constexpr s32 kListLiveResult = 4;
constexpr s32 kBackKind = 3;
constexpr s32 kSuitabilityFloor = 15;
constexpr s32 kPartsFirst = 24, kPartsLast = 30, kHangarScreenGroups = 5, kHangarScreenItemsPerGroup = 12;
// Help messages.
constexpr s32 kHelpInspect = 4882, kHelpRecords = 4913, kHelpAircraft = 4954, kHelpColours = 5852, kHelpWeapon = 4985,
              kHelpSuited = 5125, kHelpGroundWeak = 5353, kHelpAirWeak = 5354, kHelpBothWeak = 5355;

ObjectP hangar_screen_from_handle(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
s32 hangar_screen_aircraft(Game g) { return Config_CurrentAircraft(g, g_Config.ptr()); }
// The row of an aircraft id; ids outside the table read row 0.
PlRowP hangar_screen_row_of(s32 id) { return *g_HangarPlParamRows + (id >= 0 && id < kPlParamRows ? id : 0); }
PlRowP hangar_screen_current_row(Game g) { return hangar_screen_row_of(hangar_screen_aircraft(g)); }
Ptr<u32> hangar_screen_windows_of(HangarWorkP w) { return w.at(&HangarWork::windows).begin(); }
ObjectP list_window(Game g, HangarWorkP w) { return hangar_screen_from_handle(g, w->windows[0]); }
bool mission12_solo(Game g) {
  return Config_GetMissionId(g, g_Config.ptr()) == kHangarScreenMission12 &&
         Config_GetPlayMode(g, g_Config.ptr()) != kPlayModeNetwork;
}
u8 panel_flags(HangarWorkP w) { return w->mode == kHangarModeRecords ? kPanelRecords : kPanelHangar; }

void spawn_presentation(Game g) {
  Obj_SpawnClass(g, kHangarClassB, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  Obj_SpawnClass(g, kHangarClassA, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
}

// The screen reads in 16 KiB pieces while it exists and puts 64 KiB back when destroyed.
void hangar_screen_set_load_sizes(Game g, u32 bytes) {
  CDI_SetReadChunkSize(g, g_CDI_Registry.ptr(), bytes);
  CDI_SetInflateWindowSize(g, g_CDI_Registry.ptr(), bytes);
}

// The aircraft's stored slot and colour become current; two bits set leave a choice as it is.
void apply_stored_choices(Game g) {
  const s32 a = hangar_screen_aircraft(g);
  // The test returns the masked bits themselves, not just yes or no, so the stored choice can be
  // switched on directly.
  switch (Config_TestUnlock(g, g_Config.ptr(), a, kHangarScreenSlotBits)) {
    case 0: Config_SetByte333(g, g_Config.ptr(), 0); break;
    case kHangarScreenSlotSelected1: Config_SetByte333(g, g_Config.ptr(), 1); break;
    case kHangarScreenSlotSelected2: Config_SetByte333(g, g_Config.ptr(), 2); break;
    default: break;
  }
  switch (Config_TestUnlock(g, g_Config.ptr(), a, kHangarScreenColourBits)) {
    case 0: Config_SetColour(g, g_Config.ptr(), 0); break;
    case kHangarScreenColourSelected: Config_SetColour(g, g_Config.ptr(), 1); break;
    case kHangarScreenColourSelected << 1: Config_SetColour(g, g_Config.ptr(), 2); break;
    case kHangarScreenColourSelected << 2: Config_SetColour(g, g_Config.ptr(), 3); break;
    default: break;
  }
}

void label_colour(Game g, HangarWorkP w) {
  const ObjectP label = hangar_screen_from_handle(g, w->windows[w->mode == kHangarModeRecords ? 2 : 4]);
  if (label) Menu_ItemSetLabel(g, label, kHangarColourLabel + w->colour, 0);
}

// The stored choices, the colour and the slot of the current aircraft.
void take_choices(Game g, HangarWorkP w) {
  // Must come first: the colour and slot read below are the ones this call has just made current
  // for the aircraft.
  apply_stored_choices(g);
  w->colour = Config_CurrentColour(g, g_Config.ptr());
  label_colour(g, w);
  w->weaponSlot = Config_GetByte333(g, g_Config.ptr());
  Menu_SetCursor(g, g_Config.ptr(), kHangarScreenCursorWeapon, static_cast<u8>(w->weaponSlot));
}

void end_screen(Game g, ObjectP o) { Obj_SetState(g, o, OBJ_DYING); }

// Starts the fade and records the destination. From the next update on, Hangar_Leave is all that
// runs, and it holds the request back until the fade has ended.
void leave(Game g, HangarWorkP w, s8 destination) {
  Fade_Start(g, g_Fader.ptr(), 1, kHangarFadeLength);
  if (w->mode < kHangarModePicture) Bgm_Resume(g, 0);
  w->leaveTo = destination;
}

// The special-weapon page, unless the aircraft has no slot, the request skips it or it is
// mission 12 outside multiplayer.
bool open_weapons(Game g, ObjectP o, HangarWorkP w) {
  const PlRowP row = hangar_screen_current_row(g);
  const s32 slots = PlRow_CountWeaponSlots(g, row);
  if (slots <= 0 || w->skipWeapons != 0 || mission12_solo(g)) return false;
  // The sign marks the weapon page and the size gives its number of slots: -2 for an aircraft with
  // two.
  Menu_BuildAircraftList(g, o, hangar_screen_windows_of(w), static_cast<s8>(-slots));
  Hangar_FillWeaponWindows(g, row, hangar_screen_windows_of(w), w->weaponSlot);
  Hangar_ShowLoadoutRatings(g, hangar_screen_from_handle(g, w->windows[4]), row, w->weaponSlot);
  // Without a camera path there is no model yet; hangar_models_spawn_models then places the focus
  // when the model appears.
  if (*g_HangarCamPath != 0)
    w->focus = Vec4{kHangarFocusOrigin - static_cast<f32>(w->weaponSlot) * kHangarFocusStep, 0, 0, 0};
  return true;
}

void back_to_aircraft(Game g, ObjectP o, HangarWorkP w) {
  // With step at -2, advance_step ends at -(-2) - 2 = 0, the aircraft page. This also corrects the
  // -3 left by a confirmation that has no weapon page to return to.
  w->step = -2;
  Menu_BuildAircraftList(g, o, hangar_screen_windows_of(w), kPageAircraft);
  Hangar_FillAircraftPanel(g, hangar_screen_current_row(g), hangar_screen_windows_of(w),
                           static_cast<u8>(hangar_screen_aircraft(g)), kPanelHangar);
}

void confirm_page(Game g, ObjectP o, HangarWorkP w) {
  if (mission12_solo(g)) Config_SetByte333(g, g_Config.ptr(), kHangarScreenSlotMission12);
  // Picture mode has no confirmation page. The slot is already stored, and the object ends with
  // the chosen aircraft left in the configuration.
  if (w->mode == kHangarModePicture) return end_screen(g, o);
  // Needed when the weapon page was skipped, because step is then still 1.
  w->step = 2;
  Menu_BuildAircraftList(g, o, hangar_screen_windows_of(w), kPageConfirm);
  Hangar_ShowSlotRounds(g, hangar_screen_from_handle(g, w->windows[1]), hangar_screen_current_row(g),
                        Config_GetByte333(g, g_Config.ptr()));
}

// Picture mode's way back: the owner hears kind 3 and the aircraft is cleared.
void picture_back(Game g, ObjectP o, HangarWorkP w) {
  if (const ObjectP picture = hangar_screen_from_handle(g, w->model)) Hangar_SendClose(g, o, picture);
  // The owner may be gone, in which case no result is sent but the aircraft is still cleared and
  // the screen still ends.
  if (const ObjectP owner = hangar_screen_from_handle(g, o->owner_handle)) {
    GuestFrame f(g);
    const ChildResultP r = f.alloc<ChildResult>();
    guest_fill(r, 0, sizeof(ChildResult));
    r->sender = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
    r->kind = kBackKind;
    Obj_Send(g, o, owner, MSG_CHILD_RESULT, r.addr());
  }
  Config_SetAircraft(g, g_Config.ptr(), kHangarScreenNoAircraft);
  end_screen(g, o);
}

void hangar_screen_create(Game g, ObjectP o, HangarWorkP w) {
  w->mode = kHangarModeHangar;
  w->skipWeapons = 0;
  w->listLive = 0;
  w->leaveTo = -1;
  *g_HangarModelAircraft = kHangarScreenNoAircraft;
  // The mode comes from the current screen first, then from the creation argument: a record there
  // means picture mode and supplies the resource level and the weapon-page switch. Without either,
  // the hangar defaults stand.
  const s8 screen = Nav_GetScreen(g, g_Nav.addr);
  if (screen == kScreenRecordsA || screen == kScreenRecordsB) {
    w->mode = kHangarModeRecords;
    w->resLevel = 3;
  } else if (o->user_word != 0) {
    const NavRequestP request(o->user_word);
    w->resLevel = request->presence;
    w->skipWeapons = request->arg_b;
    w->mode = kHangarModePicture;
  } else {
    w->resLevel = 4;
  }
  if (w->mode != kHangarModePicture) {
    Menu_OverlaySetMode(g, kOverlayHangar);
    spawn_presentation(g);
  }
  Mes_ClearState(g);
  // The windows are built before anything is written to them; the panel, mastery and label calls
  // further down use the handles this stores.
  Menu_BuildAircraftList(g, o, hangar_screen_windows_of(w),
                         w->mode == kHangarModeRecords ? kPageRecords : kPageAircraft);
  *g_HangarTpParamRows = TpParamP(Res_GetByName(g, k_TpParamName) + 4);
  *g_HangarPlParamRows = PlRowP(Res_GetByName(g, k_PlParamName) + 4);
  // Needs the row table resolved just above. The order counts from 1 and roster positions from 0,
  // so order 8 is position 7.
  w->rosterPos = static_cast<s8>(hangar_screen_current_row(g)->hangar_order - 1);
  // An aircraft without a roster position (its order below 1) could never be the list's
  // cursor: every update would select it again. The screen starts at roster position 0, as the
  // list does for an aircraft it cannot place.
  if (w->rosterPos < 0) {
    w->rosterPos = 0;
    Config_SetAircraft(g, g_Config.ptr(), static_cast<u8>(Aircraft_RowForHangarSlot(g, *g_HangarPlParamRows, 0)));
  }
  *g_HangarRosterPos = static_cast<u8>(w->rosterPos);
  w->loadStep = -1;
  w->loading = 0;
  w->step = 0;
  w->weaponSlot = Config_GetByte333(g, g_Config.ptr());
  w->back = 0;
  w->loadDelay = 15;
  w->helpShown = 1;
  w->focus = Vec4{};
  w->orbitEye = Vec4{};
  Menu_SetCursor(g, g_Config.ptr(), kHangarScreenCursorRoster, static_cast<u8>(w->rosterPos));
  Menu_SetCursor(g, g_Config.ptr(), kHangarScreenCursorWeapon, static_cast<u8>(w->weaponSlot));
  Menu_SetCursor(g, g_Config.ptr(), kHangarScreenCursorModel, 0);
  Hangar_FillAircraftPanel(g, hangar_screen_current_row(g), hangar_screen_windows_of(w),
                           static_cast<u8>(hangar_screen_aircraft(g)), panel_flags(w));
  if (w->mode == kHangarModeHangar) Bgm_PlayFromTable(g, kMusicHangar);
  // The list takes no input until the update finds the navigation sub-state at 0 and clears these
  // flags once.
  if (const ObjectP list = list_window(g, w)) Menu_SetWindowFlags(g, list, kHangarScreenWindowFrozen);
  Hangar_ShowMastery(g, hangar_screen_from_handle(g, w->windows[5]));
  hangar_screen_set_load_sizes(g, kHangarScreenLoadStepBytes);
  // Runs last because it depends on the final aircraft and on the windows. It may replace the
  // weapon slot read earlier with the one stored for this aircraft.
  take_choices(g, w);
}

// A new roster position under the cursor: the model goes and the delay starts again.
void change_aircraft(Game g, HangarWorkP w, ObjectP model, s32 cursor) {
  if (model) Obj_SetState(g, model, OBJ_DYING);
  // The old handle stays in the work record; loading starts over from step -1 once it no longer
  // resolves and the delay has run out.
  w->loadStep = -1;
  w->loading = 0;
  w->loadDelay = 15;
  *g_HangarCamPath = w->mode == kHangarModePicture ? 1 : 0;
  w->rosterPos = static_cast<s8>(cursor);
  *g_HangarRosterPos = static_cast<u8>(cursor);
  // The aircraft is switched before the mastery, the stored choices and the panel are refreshed,
  // as all of them read the current aircraft.
  Config_SetAircraft(g, g_Config.ptr(), static_cast<u8>(Aircraft_RowForHangarSlot(g, *g_HangarPlParamRows, cursor)));
  Hangar_ShowMastery(g, hangar_screen_from_handle(g, w->windows[5]));
  take_choices(g, w);
  const s32 a = hangar_screen_aircraft(g);
  if (w->mode == kHangarModeRecords) {
    Hangar_FillAircraftPanel(g, hangar_screen_row_of(a), hangar_screen_windows_of(w), static_cast<u8>(a),
                             kPanelRecords);
    Records_OnAircraftChanged(g, a);
  } else {
    Hangar_FillAircraftPanel(g, hangar_screen_row_of(a), hangar_screen_windows_of(w), static_cast<u8>(a), kPanelHangar);
  }
  // Replaces the 15 set above, so a picture starts loading sooner after a cursor move.
  if (w->mode == kHangarModePicture) w->loadDelay = 10;
}

// Loads while there is no model, with path 0 meanwhile. With a model, the path is step + 1, except
// that a colour on the aircraft page selects its own path: colour 2 gives 5.
void model_step(Game g, ObjectP o, HangarWorkP w, ObjectP model) {
  if (!model) {
    *g_HangarCamPath = 0;
    Hangar_LoadAircraftModel(g, o, w);
  } else if (w->step <= 2) {
    *g_HangarCamZoom = hangar_model_extent(model, hangar_screen_aircraft(g), *g_HangarCamZoom);
    *g_HangarCamPath = w->step == 0 && w->colour >= 1 ? w->colour + 3 : w->step + 1;
  }
}

// The inspect view starts from the active camera's eye around its target.
void start_inspect(Game g, HangarWorkP w) {
  const ObjectP camera = Camera_GetActive(g);
  const Vec4 eye = camera ? camera->pos : Vec4{};
  const Vec4 target = camera ? camera.load<Vec4>(48) : Vec4{};
  w->orbitEye = eye;
  // Height is left out, so distance and angle describe only the horizontal circle. An offset of dx
  // 3 and dz 4 gives distance 5, and sin(angle) × 5 returns the 3. The path is then negated, which
  // is how the update recognises a running inspect view.
  const f32 dx = eye.x - target.x, dz = eye.z - target.z;
  w->orbitDistance = std::sqrt(dx * dx + dz * dz);
  w->orbitAngle = std::atan2(dx, dz);
  *g_HangarCamPath = -*g_HangarCamPath;
}

// Going on from the aircraft page, step 0 becomes 1. Cancelling the weapon page goes 1, 2, -2 and
// ends at 0; cancelling the confirmation goes 2, 3, -3 and ends at 1, the weapon page.
void advance_step(Game g, ObjectP o, HangarWorkP w) {
  if (w->step <= 2) w->step = static_cast<s8>(w->step + 1);
  if (w->back != 0) w->step = static_cast<s8>(-w->step);
  // A close message overrides the direction: Hangar_ListUpdate has no case for 5, so no further
  // page opens.
  if (w->back == -1) w->step = 5;
  Hangar_ListUpdate(g, o, w);
  // Turns the negative code into the page now shown. -1 maps to itself, as the screen is being
  // left.
  if (w->step < 0) w->step = static_cast<s8>(-w->step - 2);
  // Cleared only after use, so one cancel turns back a single page.
  w->back = 0;
}

// SELECT in picture mode: the next owned colour, or colour 0 past the last.
void picture_colour(Game g, HangarWorkP w) {
  const s8 old = w->colour;
  const s32 a = hangar_screen_aircraft(g);
  for (;;) {
    w->colour = static_cast<s8>(w->colour + 1);
    if (w->colour > 3) {
      w->colour = 0;
      break;
    }
    if (Config_TestUnlock(g, g_Config.ptr(), a, static_cast<u16>(kHangarScreenColourOwned << (w->colour - 1))) != 0)
      break;
  }
  if (w->colour == old) return;
  // Only the configuration and the label change; no load is needed because the draw step picks the
  // colour's part of the picture.
  Config_SetColour(g, g_Config.ptr(), static_cast<u8>(w->colour));
  Config_ClearUnlock(g, g_Config.ptr(), a, kHangarScreenColourBits);
  if (w->colour > 0)
    Config_SetUnlock(g, g_Config.ptr(), a, static_cast<u16>(kHangarScreenColourSelected << (w->colour - 1)));
  label_colour(g, w);
}

// The special-weapon list follows its cursor, and the camera eases towards the slot.
void weapon_step(Game g, HangarWorkP w, ObjectP model) {
  const s32 cursor = Menu_GetCursor(g, g_Config.ptr(), kHangarScreenCursorWeapon);
  // Slot 5 is the forced one for mission 12. The cursor must not overwrite it, although the two
  // differ.
  if (cursor != w->weaponSlot && Config_GetByte333(g, g_Config.ptr()) != kHangarScreenSlotMission12) {
    const s32 a = hangar_screen_aircraft(g);
    w->weaponSlot = static_cast<s8>(cursor);
    Config_SetByte333(g, g_Config.ptr(), static_cast<u8>(cursor));
    // Both bits are cleared before one is set, so the aircraft never keeps two choices; cursor 2
    // sets 0x800 and cursor 0 leaves none.
    Config_ClearUnlock(g, g_Config.ptr(), a, kHangarScreenSlotBits);
    if (cursor > 0)
      Config_SetUnlock(g, g_Config.ptr(), a, static_cast<u16>(kHangarScreenSlotSelected1 << (cursor - 1)));
    Hangar_FillWeaponWindows(g, hangar_screen_row_of(a), hangar_screen_windows_of(w), w->weaponSlot);
    Hangar_ShowLoadoutRatings(g, hangar_screen_from_handle(g, w->windows[4]), hangar_screen_row_of(a), w->weaponSlot);
  }
  if (!model) {
    w->focus = Vec4{};
    return;
  }
  const Vec4 target{kHangarFocusTargetX - static_cast<f32>(w->weaponSlot) * kHangarFocusTargetStep, 0, 0,
                    kHangarFocusTargetW};
  const Vec4 focus = w->focus;
  if (target.x != focus.x || target.y != focus.y || target.z != focus.z || target.w != focus.w) {
    // x covers the fraction kHangarFocusEasing of the remaining distance on each update, while the
    // depth is set outright.
    w->focus.x = focus.x + (target.x - focus.x) * kHangarFocusEasing;
    w->focus.z = kHangarFocusDepth;
  }
}

void hangar_screen_update(Game g, ObjectP o, HangarWorkP w) {
  // Nothing else may run once a destination is set, or a page could still react to input during
  // the fade.
  if (w->leaveTo != -1) return Hangar_Leave(g, w->leaveTo);
  Obj_RequestPostUpdate(g, o);
  const ObjectP model = hangar_screen_from_handle(g, w->model);
  const ObjectP list = list_window(g, w);
  // listLive makes this happen once, so later freezes, such as the one before inspecting, are not
  // undone here.
  if (Nav_GetSubState(g, g_Nav.addr) == 0 && w->listLive == 0 && w->mode != kHangarModeInspect) {
    if (list) Menu_ClearWindowFlags(g, list, kHangarScreenWindowFrozen);
    w->listLive = 1;
  }
  if (w->mode == kHangarModeRecords && list) Menu_SetWindowFlags(g, list, kHangarScreenWindowPassive);
  const s32 cursor = Menu_GetCursor(g, g_Config.ptr(), kHangarScreenCursorRoster);
  // The frame ends here, so no step below works with a model or windows that belong to the
  // previous aircraft.
  if (cursor != w->rosterPos) return change_aircraft(g, w, model, cursor);

  switch (w->mode) {
    case kHangarModeHangar:
    case kHangarModeRecords: model_step(g, o, w, model); break;
    case kHangarModeInspect:
      if (list) {
        // Sent on every update while the list still resolves, which starts the closing of the
        // windows that inspecting needs out of the way.
        Records_ClosePanels(g);
        Hangar_SendClose(g, o, list);
      }
      break;
    case kHangarModePicture:
      // Stops once the picture window exists, because the model handle then resolves.
      if (!hangar_screen_from_handle(g, w->model) && w->step == 0 && list) Hangar_LoadPicture(g, o, w);
      *g_HangarCamPath = 1;
      break;
    default: break;
  }

  // Resolved again because the work above may have closed the list. A missing list and a result
  // above 4 both count as a finished page.
  const ObjectP live = list_window(g, w);
  if (!live || Menu_GetResult(g, live) > kListLiveResult) {
    // A negative path means that inspecting has begun; until then the windows are still being
    // closed.
    if (*g_HangarCamPath < 0) {
      Hangar_RotateView(g, o, hangar_screen_from_handle(g, w->model), w);
    } else {
      w->orbitEye = Vec4{};
      w->orbitDistance = 0.0f;
      if (w->mode == kHangarModePicture)
        if (const ObjectP picture = hangar_screen_from_handle(g, w->model)) Hangar_SendClose(g, o, picture);
      // Several updates can pass here. Only when all six handles are dead does the mode decide
      // between starting the orbit and changing the page.
      if (Hangar_CloseWindows(g, o, hangar_screen_windows_of(w)) != 0) {
        if (w->mode == kHangarModeRecords) Records_ClosePanels(g);
        if (w->mode == kHangarModeInspect) {
          start_inspect(g, w);
        } else {
          advance_step(g, o, w);
        }
      }
    }
  } else {
    // Recorded while the window still exists, since its flags cannot be read when advance_step
    // needs the answer.
    if ((Menu_GetWindowFlags(g, live) & kWindowCancelled) != 0) w->back = 1;
    if (w->mode == kHangarModePicture && w->step == 0) {
      const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
      if ((pad->pressed & Input_GetMask(g, g_Input.ptr()) & kHangarScreenPadSelect) != 0) picture_colour(g, w);
    }
    if (w->step == 2) {
      Hangar_ConfirmPrompt(g, o, live, w);
    } else if ((w->step == 0 || w->step == 1) && w->mode != kHangarModePicture) {
      Hangar_CycleColour(g, hangar_screen_from_handle(g, w->model), w);
    }
  }

  if (w->step == 1) {
    weapon_step(g, w, hangar_screen_from_handle(g, w->model));
  } else if (*g_HangarCamPath > 0) {
    w->focus = Vec4{};
    // model_step sets path 2 for the weapon page earlier in the update. If the step has changed
    // since, 3 replaces it for this frame.
    if (*g_HangarCamPath == 2) *g_HangarCamPath = 3;
  }
  *g_HangarCamOffset = w->focus;
  *g_HangarCamEye = w->orbitEye;
  // Comes last so that picture mode's fixed path and distance win over anything set during the
  // update.
  if (w->mode == kHangarModePicture) {
    *g_HangarCamPath = 1;
    *g_HangarCamZoom = kHangarPictureDistance;
  }
}

// The loadout's air and ground values against the mission's recommended ratings.
s32 suitability_message(Game g) {
  const s32 a = hangar_screen_aircraft(g);
  const PlRowP row = hangar_screen_row_of(a);
  const s32 slot = Config_GetByte333(g, g_Config.ptr());
  s32 air = row->bar_air_to_air, ground = row->bar_air_to_ground;
  // A slot outside 0 to 5 adds nothing, and the aircraft's own values are judged alone. Slot
  // values are signed and can lower the total.
  if (slot >= 0 && slot < 6) {
    air += static_cast<s8>(row->slots[slot].air_to_air);
    ground += static_cast<s8>(row->slots[slot].air_to_ground);
  }
  if (a >= kPartsFirst && a <= kPartsLast) {
    u8 ta = 0, tg = 0;  // one-byte totals, read back signed
    for (s32 grp = 0; grp < kHangarScreenGroups; ++grp) {
      const s32 o = Config_GetAircraftOption(g, g_Config.ptr(), a, grp);
      // Options count from 1 to 12, and anything else means no part in that group. Group 2 with
      // item 3 reads row 12 × 2 + 3 - 1 = 26.
      if (o < 1 || o > kHangarScreenItemsPerGroup) continue;
      const TpParamP part = *g_HangarTpParamRows + (kHangarScreenItemsPerGroup * grp + o - 1);
      ta = static_cast<u8>(ta + static_cast<u8>(part->bar_air_to_air));
      tg = static_cast<u8>(tg + static_cast<u8>(part->bar_air_to_ground));
    }
    // The cast restores the sign: parts of -5 and 3 add up to 251 + 3 = 254 in the byte, which
    // reads as -2.
    air += static_cast<s8>(ta);
    ground += static_cast<s8>(tg);
  }
  // Both totals are raised to at least 15, so a recommended rating of 15 or less is always met.
  if (air < kSuitabilityFloor) air = kSuitabilityFloor;
  if (ground < kSuitabilityFloor) ground = kSuitabilityFloor;
  const bool air_weak = air < Mission_GetAirRating(g), ground_weak = ground < Mission_GetGroundRating(g);
  // The combined case is tested first; after it, each single test means that only this value falls
  // short.
  if (air_weak && ground_weak) return kHelpBothWeak;
  if (air_weak) return kHelpAirWeak;
  if (ground_weak) return kHelpGroundWeak;
  return kHelpSuited;
}

void help_texts(Game g, HangarWorkP w) {
  const Ptr<const char> file = k_HangarDescFile.ptr().begin();
  const auto show = [&](s32 id, s32 m) { Menu_ShowMesString(g, file, id, m); };
  Mes_SetStateWord8(g, 1);
  // Shows an empty text while leaving, so no help line stays up during the fade.
  if (w->leaveTo != -1) return Menu_ShowMesString(g, Ptr<const char>{}, 0, 1);
  const s32 a = hangar_screen_aircraft(g);
  if (list_window(g, w)) {
    // True if at least one of the three extra colours is owned, which selects the text that goes
    // with colour choice.
    const bool hues = Config_TestUnlock(g, g_Config.ptr(), a, kHueBits) != 0;
    if (w->mode == kHangarModeInspect) return show(kHelpAircraft + a, -1);
    switch (w->step) {
      case 1:
        return show(kHelpWeapon + PlRow_SlotWeapon(g, hangar_screen_row_of(a), static_cast<u8>(w->weaponSlot)), 0);
      case 0:
        if (w->mode == kHangarModeRecords) {
          // State word 5 applies to this one message and is set back to 1 directly after it, so
          // later texts are unaffected.
          if (!hues) Mes_SetStateWord8(g, 5);
          show(kHelpRecords + a, 0);
          if (!hues) Mes_SetStateWord8(g, 1);
          return;
        }
        return show(hues ? kHelpColours + a : kHelpAircraft + a, 0);
      case 2: return show(suitability_message(g), 0);
      default: return;
    }
  }
  // Reached only without a list: the orbit view shows its controls while helpShown is set, and
  // picture mode shows the rating message.
  if (w->mode == kHangarModeInspect) {
    if (w->helpShown != 0) {
      Mes_SetStateWord8(g, 2);
      show(kHelpInspect, 1);
    }
  } else if (w->mode == kHangarModePicture) {
    show(suitability_message(g), -1);
  }
}

void hangar_screen_draw(Game g, HangarWorkP w) {
  Gfx_BeginObject(g, g_Gfx.ptr(), kHangarDrawDepthA);
  // Kept in a function of its own because it returns from many places; the object begun above is
  // still ended each time.
  help_texts(g, w);
  Gfx_EndObject(g, g_Gfx.ptr());
  Gfx_BeginObject(g, g_Gfx.ptr(), kHangarDrawDepthB);
  const s32 a = hangar_screen_aircraft(g);
  if (hangar_screen_row_of(a)->special_flag != 0 && w->mode != kHangarModeInspect && w->step == 0) hangar_draw_badge(g);
  if (w->mode == kHangarModePicture) {
    const ObjectP picture = hangar_screen_from_handle(g, w->model);
    if (picture && Menu_GetResult(g, picture) <= kListLiveResult) {
      GuestFrame f(g);
      const Ptr<char> name = f.alloc<char>(kHangarRegionNameBytes);
      libc::sprintf(g, name, k_HangarPictureTexFormat.ptr().begin(), a);
      // The four colours lie in a grid of two by two cells, each 256 by 128: colour 3 reads from u
      // 256, v 128.
      const s32 u = 256 * (w->colour % 2), v = 128 * (w->colour / 2);
      hangar_draw_sprite(g, Res_GetByName(g, name), u, v, 123, 75, u + 256, v + 128, 379, 203);
    }
  }
  // The confirmation page has no cursor, and without a list there is nothing to point at.
  if (w->step != 2 && list_window(g, w)) {
    if (w->step != 0) {
      // Slots are 10 pixels apart, so slot 2 puts the cursor at x 250.
      Menu_CursorDraw(g, static_cast<s16>(230 + 10 * Menu_GetCursor(g, g_Config.ptr(), kHangarScreenCursorWeapon)), 130,
                      0);
    } else {
      const s32 c = Menu_GetCursor(g, g_Config.ptr(), kHangarScreenCursorRoster);
      // The roster has 20 aircraft to a row: position 25 is column 5 of row 1, drawn at x 229, y
      // 49.
      Menu_CursorDraw(g, static_cast<s16>(179 + 10 * (c % 20)), static_cast<s16>(34 + 15 * (c / 20)), 0);
    }
  }
  Gfx_EndObject(g, g_Gfx.ptr());
}

// Runs on the post-update message, which each update requests anew unless the screen is leaving.
// The three vectors are built in guest memory because the call takes them by guest pointer.
void hangar_screen_light(Game g) {
  GuestFrame f(g);
  const Ptr<Vec4> v = f.alloc<Vec4>(3);
  v[0] = Vec4{0, kHangarLightY, 0, 0};
  v[1] = Vec4{kHangarLightA, kHangarLightA, kHangarLightA, kHangarLightW};
  v[2] = Vec4{kHangarLightB, kHangarLightB, kHangarLightB, kHangarLightW};
  Gfx_SetMainLight(g, g_Gfx.ptr(), v, v + 1, v + 2);
}

}  // namespace

GAME_BODY(Hangar_Handler, void, ObjectP o, u8 msg, u32 arg) {
  const HangarWorkP w = object_work<HangarWork>(o);
  switch (msg) {
    case MSG_CREATE: return hangar_screen_create(g, o, w);
    case MSG_UPDATE: return hangar_screen_update(g, o, w);
    // Waits until the loader is idle before the sizes change, so no load in progress sees them
    // switch midway.
    case MSG_DESTROY:
      while (CDI_LoaderBusy(g, 1) != 0) VLM_WaitVBlankIfNotInVBlank(g);
      return hangar_screen_set_load_sizes(g, kHangarScreenLoadBytes);
    case MSG_POST_UPDATE: return hangar_screen_light(g);
    case kHangarMsgDraw: return hangar_screen_draw(g, w);
    case MSG_CHILD_RESULT:
      // A child that reports kind 3 acts like a cancel. The argument is checked first, as a result
      // may come without a record.
      if (arg != 0 && ChildResultP(arg)->kind == kBackKind) w->back = 1;
      return;
    case MSG_CLOSE:
      // -1 differs from an ordinary cancel: once the list and the other windows are gone,
      // advance_step parks the screen at step 5 instead of opening a page.
      w->back = -1;
      if (const ObjectP list = list_window(g, w)) Obj_Send(g, o, list, MSG_CLOSE, 0);
      return;
    default: return;
  }
}
GAME_BODY_AT_WORD(Hangar_Handler, g_ObjClassTable[kScreenHangar].at(&ObjClassRecord::handler).addr());
// The records browsers' classes share the handler.
static const FuncWordBinder Hangar_Handler_records_a_registrar{
    g_ObjClassTable[kScreenRecordsA].at(&ObjClassRecord::handler).addr(), GAME_FN_TYPE(Hangar_Handler)::addr,
    "Hangar_Handler", &GAME_FN_TYPE(Hangar_Handler)::template thunk<&Hangar_Handler_body>};
static const FuncWordBinder Hangar_Handler_records_b_registrar{
    g_ObjClassTable[kScreenRecordsB].at(&ObjClassRecord::handler).addr(), GAME_FN_TYPE(Hangar_Handler)::addr,
    "Hangar_Handler", &GAME_FN_TYPE(Hangar_Handler)::template thunk<&Hangar_Handler_body>};

// Positive steps open the page being entered and negative ones the page returned to, so 2 and -2
// lead to different places. It is called with the old windows already gone, and the pages build
// new ones under the same handles.
GAME_BODY(Hangar_ListUpdate, void, ObjectP o, HangarWorkP w) {
  switch (w->step) {
    case 1:
      // When the weapon page cannot open, the confirmation takes its place in the same call, so
      // the player sees no empty page.
      if (!open_weapons(g, o, w)) confirm_page(g, o, w);
      return;
    case 2: return confirm_page(g, o, w);
    case 3:
      if (mission12_solo(g)) Config_SetByte333(g, g_Config.ptr(), kHangarScreenSlotMission12);
      if (w->mode == kHangarModePicture) return end_screen(g, o);
      return leave(g, w, 2);
    case -1:
      if (w->mode == kHangarModePicture) return picture_back(g, o, w);
      // Cancelling on the first page leaves the screen: the records browsers go to the gallery,
      // the hangar to the briefing.
      return leave(g, w, w->mode == kHangarModeRecords ? 0 : 1);
    case -2: return back_to_aircraft(g, o, w);
    case -3:
      // Back from the confirmation, the weapon page is skipped under the same conditions as on the
      // way forward.
      if (!open_weapons(g, o, w)) back_to_aircraft(g, o, w);
      return;
    default: return;
  }
}
