// The shop screen: the object's messages, the page machine with its page change, the main menu
// page, the trading pages' build, and the 2-D pass (help texts, cursor mark, badge) and light.
#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/music/music.h"
#include "game/frontend/front_records.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/hangar/aircraft_panel.h"
#include "game/hangar/hangar_screen.h"
#include "game/hangar/presentation/presentation.h"
#include "game/hangar/roster.h"
#include "game/hangar/shop/shop.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/window/window.h"
#include "game/sound/manager/manager.h"
#include "game/weapons/weapons.h"

// Drives the shop as a state machine on two fields: page is the page wanted and shownPage the one
// on display, or -1 during a change. An update either hands the tick to the current page's
// function or, once the main window is gone, closes the remaining windows and lets Shop_ChangePage
// build what comes next. Page functions therefore ask for a change by closing the main window.
// Drawing reads the same work record, including the cursorWindow that the update left there.
// Leaving goes through page -1, which sets leaveTo and ends normal updates.
PROVISIONAL_STRING(k_ShopSoundBank, "SHOP_SE");
PROVISIONAL_STRING(k_ShopDescFile, "shop_desc");

namespace {

constexpr u32 kShopScreenWindowPassive = 0x2000000, kWindowNoCursor = 0x1000000;
constexpr u8 kOverlayShop = 3;
constexpr s32 kMusicShop = 6, kResumeTicks = 10;
constexpr s8 kListMainMenu = 2, kListTrade = 3;
constexpr s32 kShopScreenCursorRoster = 11, kShopScreenCursorModel = 14, kShopScreenCursorWeapon = 21, kCursorMain = 26,
              kCursorCategory = 27, kShopScreenCursorGroup = 29, kShopScreenCursorParts = 31;
constexpr s32 kMainWindow = 26;
constexpr s32 kPageLiveResult = 3;
constexpr s32 kShopScreenKindCancel = 3, kKindReselect = 5;
constexpr u8 kShopScreenNone = 255;
constexpr s32 kRosterRows = 41;
constexpr u32 kShopScreenLoadStepBytes = 0x4000, kShopScreenLoadBytes = 0x10000;
constexpr u16 kShopScreenSlotBits = 0xC00, kShopScreenSlotSelected1 = 0x400, kShopScreenSlotSelected2 = 0x800;
constexpr u8 kShopScreenPartAvailable = 0x1;

ObjectP shop_screen_from_handle(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
Ptr<u32> shop_screen_windows_of(ShopWorkP w) { return w.at(&ShopWork::windows).begin(); }
s32 shop_screen_cursor(Game g, s32 i) { return Menu_GetCursor(g, g_Config.ptr(), i); }
void shop_screen_set_cursor(Game g, s32 i, s32 v) { Menu_SetCursor(g, g_Config.ptr(), i, static_cast<u8>(v)); }
s32 shop_screen_aircraft(Game g) { return Config_CurrentAircraft(g, g_Config.ptr()); }
PlRowP shop_screen_row_of(s32 id) { return *g_HangarPlParamRows + (id >= 0 && id < kPlParamRows ? id : 0); }

// The two sizes change together: creation lowers both to 0x4000 and destruction raises them to
// 0x10000 again, so the smaller steps last as long as the shop.
void shop_screen_set_load_sizes(Game g, u32 bytes) {
  CDI_SetReadChunkSize(g, g_CDI_Registry.ptr(), bytes);
  CDI_SetInflateWindowSize(g, g_CDI_Registry.ptr(), bytes);
}

// Slot 0 has no bit of its own, so it is the answer when neither bit is stored, and also when both
// are.
s32 shop_screen_selected_slot(Game g, s32 a) {
  switch (Config_TestUnlock(g, g_Config.ptr(), a, kShopScreenSlotBits)) {
    case kShopScreenSlotSelected1: return 1;
    case kShopScreenSlotSelected2: return 2;
    default: return 0;
  }
}

void shop_screen_create(Game g, ObjectP o, ShopWorkP w) {
  Menu_OverlaySetMode(g, kOverlayShop);
  Obj_SpawnClass(g, kHangarClassB, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  Obj_SpawnClass(g, kHangarClassA, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  Mes_ClearState(g);
  // The fill has to come before the assignments below. Several fields need -1 because 0 already
  // has a meaning: a leaveTo of 0 would make the first update leave the shop, and a cursorWindow
  // of 0 selects the roster mark.
  guest_fill(Ptr<u8>(o.at(&GameObject::work).addr()), 0, sizeof(GameObject::work));
  w->weaponSlot = static_cast<s8>(kShopScreenNone);
  *g_HangarTpParamRows = TpParamP(Res_GetByName(g, k_TpParamName) + 4);
  *g_HangarPlParamRows = PlRowP(Res_GetByName(g, k_PlParamName) + 4);
  Menu_BuildAircraftList(g, o, shop_screen_windows_of(w), kListMainMenu);
  shop_screen_set_cursor(g, kShopScreenCursorRoster, 0);
  shop_screen_set_cursor(g, kShopScreenCursorModel, 0);
  // Browsing makes other aircraft current, so the aircraft and config byte 333 are saved here and
  // put back by Shop_ChangePage when the shop is left.
  w->savedAircraft = static_cast<u8>(shop_screen_aircraft(g));
  w->savedSlot = static_cast<u8>(Config_GetByte333(g, g_Config.ptr()));
  // page is 0 from the fill, so the main menu opened above already counts as shown and the first
  // page does not go through Shop_ChangePage.
  w->shownPage = w->page;
  w->loadStep = -1;
  w->loading = 0;
  w->loadDelay = 0;
  w->cursorWindow = -1;
  w->leaveTo = -1;
  *g_HangarModelAircraft = kShopScreenNone;
  Bgm_PlayFromTable(g, kMusicShop);
  *g_ShopListKind = kShopScreenNone;
  *g_ShopListKey = kShopScreenNone;
  // The main menu greys its items by these masks, so they must be ready before its first tick.
  Shop_ScanPartGroups(g, w);
  shop_screen_set_load_sizes(g, kShopScreenLoadStepBytes);
  Snd_LoadBank(g, g_SoundManager.ptr(), k_ShopSoundBank.ptr().begin(), 1);
}

void run_page(Game g, ObjectP o, ShopWorkP w) {
  switch (w->page) {
    case 0: return Shop_MainMenuPage(g, o, w);
    case 1:
    case 2:
      // Pages 1 and 2 share their functions, as do 4 and 5. The category chosen in the main menu
      // picks the function: 0 for aircraft, 1 for weapons, anything else for parts.
      if (w->category == 0) return Shop_AircraftTradePage(g, o, w);
      if (w->category == 1) return Shop_WeaponAircraftPage(g, o, w);
      return Shop_PartsTradePage(g, o, w);
    case 3: return Shop_FitAircraftPage(g, o, w);
    case 4:
    case 5: return Shop_WeaponSlotPage(g, o, w);
    case 6: return Shop_FitPartsPage(g, o, w);
    default: return;
  }
}

void shop_screen_update(Game g, ObjectP o, ShopWorkP w) {
  // Once leaveTo is set no page runs any more; each further update just repeats the request to
  // leave.
  if (w->leaveTo != -1) return Hangar_Leave(g, w->leaveTo);
  const ObjectP main = shop_screen_from_handle(g, w->windows[0]);
  w->mainChoice = static_cast<u8>(shop_screen_cursor(g, kCursorMain));
  // The mark lasts one tick: it is cleared here and set again by the page function or the help
  // text, so it vanishes with the page that wanted it.
  w->cursorWindow = -1;
  if (w->inputDelay > 0) w->inputDelay = static_cast<s8>(w->inputDelay - 1);
  // A missing main window or a result above 3 means the page is ending. Hangar_CloseWindows is
  // called on each tick until it reports a nonzero result; only then is the next page built and
  // recorded as shown, so two pages never share the window handles.
  if (!main || Menu_GetResult(g, main) > kPageLiveResult) {
    w->shownPage = -1;
    if (Hangar_CloseWindows(g, o, shop_screen_windows_of(w)) != 0) {
      Shop_ChangePage(g, o, w);
      w->shownPage = w->page;
    }
    return;
  }
  // A page function can set shownPage to -1 to stop itself from running while its windows close.
  // The range test keeps page -1, the way out, from being dispatched.
  if (w->shownPage != -1 && w->page >= 0 && w->page <= 6) run_page(g, o, w);
}

// The help text of the shown page and prompt.
s32 help_id(Game g, ShopWorkP w) {
  // Many texts come in pairs, and s picks the second one on pages 2 and 5: 4896 on page 1 becomes
  // 4897 on page 2.
  const s32 s = w->shownPage == 2 || w->shownPage == 5 ? 1 : 0;
  const s32 grp = shop_screen_cursor(g, kShopScreenCursorGroup);
  const s32 c = shop_screen_cursor(g, kShopScreenCursorParts + 2 * grp);
  const ObjectP main = shop_screen_from_handle(g, w->windows[0]);
  const bool part_list = main && Menu_GetWindowWord12(g, main) != 0;
  // The text follows the table row that was found. Group 1 with cursor 3 looks up id 14, and if
  // that is row 14 the text is 5032.
  const auto part_text = [&]() {
    return 5018 + TpParam_FindById(g, *g_HangarTpParamRows, kShopGroupItems * grp + c - 1);
  };
  switch (w->shownPage) {
    // On page 0 the window word holds the category window, despite the variable's name. Choice 1
    // with category 2 gives 4886 + 3 + 2 = 4891; without that window, choice 1 gives 4884.
    case 0: return part_list ? 4886 + 3 * w->mainChoice + w->category : 4883 + w->mainChoice;
    case 1:
    case 2:
      if (w->category == 1) return 4896 + s;
      if (w->category == 0) {
        switch (w->notice) {
          case 0: return 4954 + shop_screen_aircraft(g);
          case 1: return 4894 + s;
          case 2: return 4903;
          default: return 4904 + s;
        }
      }
      switch (w->notice) {
        case 0:
          if (part_list) {
            // Choosing the text also selects the cursor mark here, so help_id has to run before
            // shop_screen_draw tests cursorWindow.
            w->cursorWindow = static_cast<s8>(kShopScreenCursorParts + 2 * grp);
            return part_text();
          }
          return w->shownPage == 2 ? 5349 : 4910;
        case 1: return 4900 + s;
        case 2: return 4903;
        default: return 4904;
      }
    case 3: return w->notice == -1 ? 5350 : 4909;
    case 4:
    case 5:
      switch (w->notice) {
        case 0:
          return 4985 + PlRow_SlotWeapon(g, shop_screen_row_of(shop_screen_aircraft(g)),
                                         static_cast<u8>(shop_screen_cursor(g, kShopScreenCursorWeapon)));
        case 1: return 4898 + s;
        case 2: return 4903;
        // The step is two here: 4904 on page 4 and 4906 on page 5.
        default: return 4904 + 2 * s;
      }
    case 6:
      if (!main) return -1;
      // Row 0 of the fitting list is the no-part row and has no table entry, so it gets a text of
      // its own.
      if (part_list) return c == 0 ? 4912 : part_text();
      return 5351;
    default: return -1;
  }
}

void cursor_mark(Game g, ShopWorkP w) {
  if (!shop_screen_from_handle(g, w->windows[0])) return;
  if (w->cursorWindow == 0) {
    const s32 v = shop_screen_cursor(g, kShopScreenCursorRoster);
    // The roster is drawn with 20 entries to a line: entry 25 is column 5 of the second line, at x
    // = 179 + 50 = 229 and y = 34 + 15 = 49.
    Menu_CursorDraw(g, static_cast<s16>(179 + 10 * (v % 20)), static_cast<s16>(34 + 15 * (v / 20)), 0);
  } else if (w->cursorWindow == 1) {
    Menu_CursorDraw(g, static_cast<s16>(230 + 10 * shop_screen_cursor(g, kShopScreenCursorWeapon)), 130, 0);
  } else if (w->cursorWindow >= 31 && w->cursorWindow <= 39) {
    const s32 v = shop_screen_cursor(g, w->cursorWindow);
    Menu_CursorDraw(g, static_cast<s16>(221 + 10 * v + (w->cursorWindow == 33 ? 2 : 0)), 34, 0);
  }
}

void shop_screen_draw(Game g, ShopWorkP w) {
  if (w->leaveTo != -1) return Menu_ShowMesString(g, Ptr<const char>{}, 0, 1);
  const ObjectP main = shop_screen_from_handle(g, w->windows[0]);
  // Nothing is drawn while windows open, close or change; the main window has to be live and a
  // page on display.
  if (!main || Menu_GetResult(g, main) != kPageLiveResult || w->shownPage == -1) return;
  Gfx_BeginObject(g, g_Gfx.ptr(), kShopDepthA);
  // A negative id means that there is no text to show.
  const s32 id = help_id(g, w);
  if (id >= 0) Menu_ShowMesString(g, k_ShopDescFile.ptr().begin(), id, 0);
  Gfx_EndObject(g, g_Gfx.ptr());
  if (w->cursorWindow != -1) {
    Gfx_BeginObject(g, g_Gfx.ptr(), kShopDepthB);
    cursor_mark(g, w);
    Gfx_EndObject(g, g_Gfx.ptr());
  }
  // The badge belongs to the current aircraft, so it is limited to pages that show one. Category 2
  // trades parts, and Shop_BuildTradePage sets the current aircraft to 255 there.
  const bool badge_page = ((w->page == 1 || w->page == 2) && w->category <= 1) || w->page == 3;
  if (shop_screen_row_of(shop_screen_aircraft(g))->special_flag != 0 && badge_page) {
    Gfx_BeginObject(g, g_Gfx.ptr(), kShopDepthB);
    hangar_draw_badge(g);
    Gfx_EndObject(g, g_Gfx.ptr());
  }
}

void shop_screen_light(Game g) {
  GuestFrame f(g);
  // The three vectors live in a frame that lasts for this call, and the light is set anew on each
  // late update.
  const Ptr<Vec4> v = f.alloc<Vec4>(3);
  v[0] = Vec4{0, kShopLightY, 0, 0};
  v[1] = Vec4{kShopLightA, kShopLightA, kShopLightA, kShopLightA};
  v[2] = Vec4{kShopLightB, kShopLightB, kShopLightB, kShopLightB};
  Gfx_SetMainLight(g, g_Gfx.ptr(), v, v + 1, v + 2);
}

// The main window's group rows: greyed where the mask has no bit; a greyed row under the group
// cursor moves it on.
void grey_groups(Game g, ObjectP main, u8 mask, bool move) {
  for (s32 grp = 0; grp < kShopGroups; ++grp) {
    if ((mask >> grp & 1) != 0) {
      Menu_ItemClearFlags(g, main, kItemGreyed, grp + 1);
      continue;
    }
    Menu_ItemSetFlags(g, main, kItemGreyed, grp + 1);
    if (move && shop_screen_cursor(g, kShopScreenCursorGroup) == grp) {
      shop_screen_set_cursor(g, kShopScreenCursorGroup, grp + 1);
      Menu_SetItemCursor(g, main, static_cast<u8>(grp + 1));
    }
  }
}

}  // namespace

GAME_BODY(Shop_Handler, void, ObjectP o, u8 msg, u32 arg) {
  const ShopWorkP w = object_work<ShopWork>(o);
  switch (msg) {
    case MSG_CREATE: return shop_screen_create(g, o, w);
    case MSG_UPDATE: return shop_screen_update(g, o, w);
    // The loader is waited for first, so the read sizes are not changed while it is still busy.
    // The sound banks loaded at creation are released last.
    case MSG_DESTROY:
      while (CDI_LoaderBusy(g, 1) != 0) VLM_WaitVBlankIfNotInVBlank(g);
      shop_screen_set_load_sizes(g, kShopScreenLoadBytes);
      return Load_ReleaseSoundBanks(g);
    case MSG_CHILD_RESULT:
      // A cancel from the main menu window only records page -1. The actual exit follows in the
      // update, when that window has closed and Shop_ChangePage runs.
      if (arg != 0 && ChildResultP(arg)->kind == kShopScreenKindCancel && ChildResultP(arg)->id == kMainWindow &&
          w->page != -1)
        w->page = -1;
      return;
    case kShopMsgDraw: return shop_screen_draw(g, w);
    case MSG_LATE_UPDATE: return shop_screen_light(g);
    default: return;
  }
}
GAME_BODY_AT_WORD(Shop_Handler, g_ObjClassTable[kScreenShop].at(&ObjClassRecord::handler).addr());

GAME_BODY(Shop_ScanPartGroups, void, ShopWorkP w) {
  // The masks are rebuilt from 0, so a group whose last part was sold loses its bit.
  w->buyableGroups = 0;
  w->ownedGroups = 0;
  for (s32 grp = 0; grp < kShopGroups; ++grp) {
    for (s32 i = 0; i < kShopGroupItems; ++i) {
      // One part is enough to set its group's bit: a part of group 2 with both bits set adds 0x04
      // to both masks.
      const u32 bits = Config_TestPartBits(g, g_Config.ptr(), static_cast<u8>(grp), static_cast<u8>(i), 0x3);
      if (bits & 0x1) w->buyableGroups = static_cast<u8>(w->buyableGroups | 1 << grp);
      if (bits & 0x2) w->ownedGroups = static_cast<u8>(w->ownedGroups | 1 << grp);
    }
  }
}

// Called by the update when all windows are closed. Here page names the page to build, except that
// 0 means the main menu's choice was taken and pages 1 to 3 mean a return to the main menu.
GAME_BODY(Shop_ChangePage, void, ObjectP o, ShopWorkP w) {
  Shop_ScanPartGroups(g, w);
  switch (w->page) {
    case -1:
      // The browsed aircraft is replaced by the one saved at creation before the fade starts.
      // Setting leaveTo makes the next update leave the shop.
      Config_SetAircraft(g, g_Config.ptr(), w->savedAircraft);
      Config_SetByte333(g, g_Config.ptr(), w->savedSlot);
      Fade_Start(g, g_Fader.ptr(), 1, kShopFadeLength);
      w->leaveTo = 3;
      Bgm_Resume(g, kResumeTicks);
      return;
    case 0:
      // Choices 0, 1 and 2 lead to pages 1, 2 and 3. The parts page also comes this way when the
      // player goes back, which returns to page 3.
      w->page = static_cast<s8>(w->mainChoice + 1);
      *list_variant_word(o) = static_cast<u16>(w->page);
      // This has to precede the builders, because Shop_BuildFitAircraftPage sets notice to -1 when
      // it has no aircraft to list.
      w->notice = 0;
      if (w->page == 1 || w->page == 2) Shop_BuildTradePage(g, o, w);
      if (w->page == 3) Shop_BuildFitAircraftPage(g, o, w);
      return;
    case 4:
    case 5: return Shop_BuildWeaponPage(g, o, w);
    case 6: return Shop_BuildFitPartsPage(g, o, w);
    default: {
      // Back to the main menu, its category window reopened at the previous choice.
      Menu_BuildAircraftList(g, o, shop_screen_windows_of(w), kListMainMenu);
      w->page = 0;
      w->notice = 0;
      *g_ShopListKey = kShopScreenNone;
      if (const ObjectP main = shop_screen_from_handle(g, w->windows[0])) {
        GuestFrame f(g);
        const ChildResultP r = f.alloc<ChildResult>();
        guest_fill(r, 0, sizeof(ChildResult));
        // The result tells the new main window which choice and category to reopen.
        r->kind = kKindReselect;
        r->id = w->mainChoice;
        r->item = static_cast<s16>(w->category);
        Obj_Send(g, o, main, MSG_CHILD_RESULT, r.addr());
      }
      shop_screen_set_cursor(g, kCursorCategory + w->mainChoice, w->category);
      // The next update copies this cursor into mainChoice, so the previous choice has to be
      // written back here or it could be lost.
      shop_screen_set_cursor(g, kCursorMain, w->mainChoice);
      return;
    }
  }
}

GAME_BODY(Shop_MainMenuPage, void, ObjectP o, ShopWorkP w) {
  (void)o;
  // When the player backs out of the parts page, page is already 0 while its windows are still
  // closing. Without this return the code below would drop the model and treat the parts page's
  // window as the main menu.
  if (w->shownPage == 6) return;
  *g_HangarCamPath = 0;
  Shop_DropModel(g, shop_screen_from_handle(g, w->model), w);
  const ObjectP main = shop_screen_from_handle(g, w->windows[0]);
  if (!main) return;
  if (w->ownedGroups == 0) {
    Menu_ItemSetFlags(g, main, kItemGreyed, 2);
  } else {
    Menu_ItemClearFlags(g, main, kItemGreyed, 2);
  }
  const u32 category_window = Menu_GetWindowWord12(g, main);
  // Without an open category window there is no category to read, and the previous one stays.
  if (category_window == 0) return;
  const ObjectP categories(category_window);
  w->category = static_cast<u8>(shop_screen_cursor(g, kCursorCategory + w->mainChoice));
  // The parts category depends on the direction of the trade: choice 0 needs a group with a
  // buyable part, the other choices one with an owned part.
  const u8 mask = w->mainChoice == 0 ? w->buyableGroups : w->ownedGroups;
  if (mask != 0) {
    Menu_ItemClearFlags(g, categories, kItemGreyed, 2);
    return;
  }
  Menu_ItemSetFlags(g, categories, kItemGreyed, 2);
  // A cursor left on the greyed category goes back to 0. The config cursor, the window's cursor
  // and the category field have to change together, since run_page picks its function by category.
  if (w->category == 2) {
    shop_screen_set_cursor(g, kCursorCategory + w->mainChoice, 0);
    Menu_SetItemCursor(g, categories, 0);
    w->category = 0;
  }
}

GAME_BODY(Shop_BuildTradePage, void, ObjectP o, ShopWorkP w) {
  const bool sell = w->page == 2;
  Menu_BuildAircraftList(g, o, shop_screen_windows_of(w), static_cast<s8>(kListTrade + w->category));
  const ObjectP main = shop_screen_from_handle(g, w->windows[0]);
  const PlRowP rows = *g_HangarPlParamRows;
  // Parts need no aircraft, so this branch returns before the roster, bars and price are filled.
  // List kinds 2 and 5 continue the numbering used below.
  if (w->category == 2) {
    *g_ShopListKind = sell ? 5 : 2;
    for (s32 grp = 0; grp < kShopGroups; ++grp) {
      if (sell) {
        shop_screen_set_cursor(g, kShopScreenCursorParts + 2 * grp, 1);
        continue;
      }
      // For buying, the cursor starts on the first available part of the group. If a group has
      // none, its cursor keeps its old value.
      for (s32 u = 1; u <= kShopGroupItems; ++u) {
        const s32 r = TpParam_FindById(g, *g_HangarTpParamRows, kShopGroupItems * grp + u - 1);
        if (r >= 0 && Config_TestPartBits(g, g_Config.ptr(), 0, static_cast<u8>(r), kShopScreenPartAvailable) != 0) {
          shop_screen_set_cursor(g, kShopScreenCursorParts + 2 * grp, u);
          break;
        }
      }
    }
    Config_SetAircraft(g, g_Config.ptr(), kShopScreenNone);
    if (main) {
      // Selling passes false for move, so greyed groups do not shift the group cursor there.
      grey_groups(g, main, sell ? w->ownedGroups : w->buyableGroups, !sell);
      Menu_SetWindowFlags(g, main, kShopScreenWindowPassive);
    }
    return;
  }
  const bool weapons = w->category == 1;
  if (main) Menu_SetWindowFlags(g, main, kShopScreenWindowPassive | kWindowNoCursor);
  if (sell || weapons) {
    shop_screen_set_cursor(g, kShopScreenCursorRoster, shop_screen_row_of(shop_screen_aircraft(g))->hangar_order - 1);
  } else {
    shop_screen_set_cursor(g, kShopScreenCursorRoster, w->rosterPos);
  }
  if (!sell) *g_HangarRosterPos = w->rosterPos;
  Config_SetAircraft(g, g_Config.ptr(), static_cast<u8>(Aircraft_RowForHangarSlot(g, rows, w->rosterPos)));
  // Trading shows aircraft in colour 0, whereas the fitting page applies the colour stored for
  // each.
  Config_SetColour(g, g_Config.ptr(), 0);
  // The kind is the category plus 3 when selling: 0 and 1 for buying aircraft and weapons, 3 and 4
  // for selling them.
  const u8 kind = static_cast<u8>((weapons ? 1 : 0) + (sell ? 3 : 0));
  // A starting aircraft is searched for only when the kind of list changes, so reopening the same
  // list keeps the player's place. Creation sets the kind to 255, which matches none, so the first
  // visit does search.
  if (*g_ShopListKind != kind) {
    if (weapons) {
      const s32 p = Shop_FindWeaponAircraft(g, rows, sell ? 1 : 0);
      shop_screen_set_cursor(g, kShopScreenCursorRoster, p);
      Config_SetAircraft(g, g_Config.ptr(), static_cast<u8>(Aircraft_RowForHangarSlot(g, rows, p)));
    } else if (sell) {
      Shop_SelectAircraft(g, rows, 3, 255, kShopScreenCursorRoster, 1);
    } else {
      Shop_SelectAircraft(g, rows, 1, 2, kShopScreenCursorRoster, 1);
    }
    w->rosterPos = static_cast<u8>(shop_screen_aircraft(g));
    *g_HangarRosterPos = w->rosterPos;
  }
  *g_ShopListKind = kind;
  // Read again because the selection above may have made another aircraft current; the rounds,
  // bars, panel and price below must all refer to the same one.
  const s32 a = shop_screen_aircraft(g);
  const PlRowP row = shop_screen_row_of(a);
  if (!weapons) {
    Hangar_ShowSlotRounds(g, shop_screen_from_handle(g, w->windows[3]), row,
                          static_cast<s8>(shop_screen_selected_slot(g, a)));
  }
  Shop_FillBars(g, w->windows[2], row, *g_HangarTpParamRows, a);
  Hangar_FillAircraftPanel(g, row, shop_screen_windows_of(w), static_cast<u8>(a), weapons ? 25 : 9);
  // Selling shows a value worked out by Shop_AircraftValue, while buying shows the price from the
  // aircraft's row. The last argument tells the two apart.
  if (sell) {
    Shop_ShowPrice(g, Shop_AircraftValue(g, w, a, 1), w->windows[4], 1);
  } else {
    Shop_ShowPrice(g, row->price, w->windows[4], 0);
  }
  // When buying aircraft, items 1 to 41 lose any grey mark.
  if (!sell && !weapons && main)
    for (s32 item = 1; item <= kRosterRows; ++item) Menu_ItemClearFlags(g, main, kItemGreyed, item);
}
