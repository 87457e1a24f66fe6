// The shop screen: credits, special-weapon slots and parts bought and sold, parts fitted to the
// seven part-capable aircraft (24 to 30), its displays and the model of the aircraft on view;
// and the two small screens of the same module, the menu host and the redirect.
//
//   credits.cpp       the credit and part accessors of the configuration block, and three
//                     routines nothing calls
//   shop_screen.cpp   Shop_Handler, Shop_ChangePage, Shop_ScanPartGroups, the main menu page and
//                     the trading pages' build
//   shop_trade.cpp    the trading pages, their searches and the sale value
//   shop_fit.cpp      the fitting pages
//   shop_display.cpp  the price window, bars, part fit marks, the model loader
//   menu_host.cpp     MenuHost_Handler, Shop_RedirectHandler
#pragma once
#include "game/engine/config/config.h"
#include "game/engine/objects/object_manager.h"
#include "game/hangar/hangar.h"
#include "game/layer/game.h"
#include "game/layer/provisional/shop.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player.h"

// The screen's class work area (cleared at MSG_CREATE).
struct GUEST_RECORD ShopWork {
  s8 barDelta[6];    // +0  the bars' shown differences
  s8 page;           // +6  -1 leaving, 0 main menu, 1 buy, 2 sell, 3 fitting aircraft, 4/5 slots, 6 parts
  u8 mainChoice;     // +7  0 buy, 1 sell, 2 fit parts
  u8 category;       // +8  0 aircraft, 1 special weapons, 2 parts
  s8 weaponSlot;     // +9  the slot on view on the weapon pages
  s8 inputDelay;     // +10 frames before confirm is taken again
  s8 notice;         // +11 0 browsing, 1 prompt, 2 not enough credits, 3 not possible, -1 nothing to choose
  u8 rosterPos;      // +12
  u8 savedAircraft;  // +13 restored when the shop is left
  u8 savedSlot;      // +14
  u8 loading;        // +15
  s8 loadStep;       // +16
  s8 loadDelay;      // +17
  s8 shownPage;      // +18 -1 while a page change is pending
  u8 phase;          // +19 parts and fitting pages: 0 list, 1 change asked, 2 waiting
  u8 buyableGroups;  // +20 bit g: group g has a part to buy
  u8 ownedGroups;    // +21 bit g: group g has an owned part
  s8 cursorWindow;   // +22 the cursor the 2-D pass marks: -1 none, 0 roster, 1 slots, 31..39 a part list
  s8 leaveTo;        // +23 -1 while the screen stays
  u32 model;         // +24 handle of the aircraft model object
  u32 windows[6];    // +28 the page's windows; [0] its main window
  u8 _52[12];
  Vec4 focus;  // +64
};
GUEST_LAYOUT(ShopWork, 80, (barDelta, 0), (page, 6), (mainChoice, 7), (category, 8), (weaponSlot, 9), (inputDelay, 10),
             (notice, 11), (rosterPos, 12), (savedAircraft, 13), (savedSlot, 14), (loading, 15), (loadStep, 16),
             (loadDelay, 17), (shownPage, 18), (phase, 19), (buyableGroups, 20), (ownedGroups, 21), (cursorWindow, 22),
             (leaveTo, 23), (model, 24), (windows, 28), (focus, 64));
using ShopWorkP = Ptr<ShopWork>;

// The menu host's class work area.
struct GUEST_RECORD ShopTaskWork {
  u32 child;  // +0 the class-11 child's handle
  u8 state;   // +4 1 the menu is up, 2 the child runs
  s8 result;  // +5 0 none yet, 1 done, -1 cancelled
  u8 _6[2];
};
GUEST_LAYOUT(ShopTaskWork, 8, (child, 0), (state, 4), (result, 5));
using ShopTaskWorkP = Ptr<ShopTaskWork>;

// The kind of list whose starting cursor was last prepared (255 none), and the aircraft or
// part group it was prepared for.
GUEST_VAR(provisional::g_ShopListKind, u8, g_ShopListKind);
GUEST_VAR(provisional::g_ShopListKey, u8, g_ShopListKey);
// The shop's weapon-model records: slot | weapon row << 8, -1 none.
GUEST_VAR(provisional::g_ShopWeaponModels, s32[10], g_ShopWeaponModels);
// Game data (chosen): the sound bank, the description file, the model name formats, the
// menu host child's two words.
GUEST_VAR(provisional::k_ShopSoundBank, char[16], k_ShopSoundBank);
GUEST_VAR(provisional::k_ShopDescFile, char[16], k_ShopDescFile);
GUEST_VAR(provisional::k_ShopModelFormat, char[32], k_ShopModelFormat);
GUEST_VAR(provisional::k_ShopWeaponFormat, char[32], k_ShopWeaponFormat);
GUEST_VAR(provisional::k_MenuHostChildRecord, u32[2], k_MenuHostChildRecord);

// Chosen: the shop's and the menu host's screens; the redirect's class id is one no screen or
// object of the class table takes (screen 19 is the results of a won mission, after the replay).
inline constexpr s32 kScreenShop = 26, kScreenMenuHost = 23, kScreenShopRedirect = 99;
inline constexpr s32 kShopPartsFirst = 24, kShopPartsLast = 30, kShopGroups = 5, kShopGroupItems = 12;
inline constexpr u32 kShopCreditsMax = 999999999;
// The 2-D pass, the light message and the sub-list depths; the light; the focus constants of
// the slot view (X0, DX, W0, E, Z), the weapon page build (X1, DX1) and the loader (X2, DX2);
// the preview's default factors; the fade (game data, chosen).
inline constexpr u8 kShopMsgDraw = MSG_DRAW10 + 15;
inline constexpr f32 kShopDepthA = 1.0f, kShopDepthB = 2.0f;
inline constexpr f32 kShopLightY = -1.0f, kShopLightA = 0.6f, kShopLightB = 0.4f;
inline constexpr f32 kShopFocusX0 = 6.0f, kShopFocusDX = 3.0f, kShopFocusW0 = 0.0f, kShopFocusE = 0.2f,
                     kShopFocusZ = 0.0f;
inline constexpr f32 kShopFocusX1 = 6.0f, kShopFocusDX1 = 3.0f, kShopFocusX2 = 6.0f, kShopFocusDX2 = 3.0f;
inline constexpr f32 kShopMissileFactor = 1.0f, kShopRoundsFactor = 1.0f, kShopFittedFactor = 1.0f;
inline constexpr f32 kShopFadeLength = 30.0f;

// A part's row fields the shop reads: the effect lines, the part number, the price, the six
// bar bonuses and the seven fit bytes.
inline s16 tp_effect_line(TpParamP r, s32 k) { return r.load<s16>(208 + 2 * static_cast<u32>(k)); }
inline s32 tp_part_number(TpParamP r) { return r.load<u8>(214); }
inline u32 tp_price(TpParamP r) { return r.load<u32>(216); }
inline s8 tp_bar_bonus(TpParamP r, s32 b) { return r.load<s8>(220 + static_cast<u32>(b)); }
inline u8 tp_fits(TpParamP r, s32 k) { return r.load<u8>(226 + static_cast<u32>(k)); }

// ---- the configuration block's credits and parts ------------------------------------------------
GAME_FN(provisional::Config_GetCredits, Config_GetCredits, u32, ConfigP c);
// Credits less the amount, with no bound.
GAME_FN(provisional::Config_SubCredits, Config_SubCredits, void, ConfigP c, s32 amount);
// The option byte of aircraft 24 to 30 in group 0 to 4; nothing for any other.
GAME_FN(provisional::Config_SetAircraftOption, Config_SetAircraftOption, void, ConfigP c, s32 aircraft, s32 group,
        u8 value);
GAME_FN(provisional::Config_ClearPartBits, Config_ClearPartBits, void, ConfigP c, u8 group, u8 item, u8 bits);
GAME_FN(provisional::Config_TestPartBits, Config_TestPartBits, u32, ConfigP c, u8 group, u8 item, u8 bits);
// Three routines nothing in the game calls.
GAME_FN(provisional::Shop_FindUnlockedBelow, Shop_FindUnlockedBelow, s32, u16 mask, s32 start);
GAME_FN(provisional::Shop_FindColourBelow, Shop_FindColourBelow, s32, u16 base, s32 aircraft, s32 start);
GAME_FN(provisional::Shop_SetPartLabel, Shop_SetPartLabel, void, u32 handle, u8 part);

// ---- the screen --------------------------------------------------------------------------------
GAME_FN(provisional::Shop_Handler, Shop_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Shop_Handler);  // the shop's class
GAME_FN(provisional::Shop_ChangePage, Shop_ChangePage, void, ObjectP o, ShopWorkP w);
GAME_FN(provisional::Shop_ScanPartGroups, Shop_ScanPartGroups, void, ShopWorkP w);
// The pages' updates and builds.
GAME_FN(provisional::Shop_MainMenuPage, Shop_MainMenuPage, void, ObjectP o, ShopWorkP w);
GAME_FN(provisional::Shop_AircraftTradePage, Shop_AircraftTradePage, void, ObjectP o, ShopWorkP w);
GAME_FN(provisional::Shop_WeaponAircraftPage, Shop_WeaponAircraftPage, void, ObjectP o, ShopWorkP w);
GAME_FN(provisional::Shop_PartsTradePage, Shop_PartsTradePage, void, ObjectP o, ShopWorkP w);
GAME_FN(provisional::Shop_WeaponSlotPage, Shop_WeaponSlotPage, void, ObjectP o, ShopWorkP w);
GAME_FN(provisional::Shop_FitAircraftPage, Shop_FitAircraftPage, void, ObjectP o, ShopWorkP w);
GAME_FN(provisional::Shop_FitPartsPage, Shop_FitPartsPage, void, ObjectP o, ShopWorkP w);
GAME_FN(provisional::Shop_BuildTradePage, Shop_BuildTradePage, void, ObjectP o, ShopWorkP w);
GAME_FN(provisional::Shop_BuildWeaponPage, Shop_BuildWeaponPage, void, ObjectP o, ShopWorkP w);
GAME_FN(provisional::Shop_BuildFitAircraftPage, Shop_BuildFitAircraftPage, void, ObjectP o, ShopWorkP w);
GAME_FN(provisional::Shop_BuildFitPartsPage, Shop_BuildFitPartsPage, void, ObjectP o, ShopWorkP w);

// ---- searches and values -----------------------------------------------------------------------
// From the start position on (position 0 never visited), the first aircraft whose unlock word
// has all of `need` and not all of `exclude` becomes current, its position the cursor; aircraft
// 11 and cursor 0 without one. The current aircraft.
GAME_FN(provisional::Shop_SelectAircraft, Shop_SelectAircraft, s32, PlRowP rows, u16 need, u16 exclude, s32 cursor,
        s32 start);
// The first roster position whose owned aircraft has a slot bought (or one not bought); 0.
GAME_FN(provisional::Shop_FindWeaponAircraft, Shop_FindWeaponAircraft, s32, PlRowP rows, s32 want_bought);
// Slot 1 or 2 of the current aircraft, bought (or not); 0.
GAME_FN(provisional::Shop_FirstWeaponSlot, Shop_FirstWeaponSlot, s32, s32 want_bought);
// Item + 1 of the next part to buy (or sell) from `start`, wrapping; -(lowest owned + 1).
GAME_FN(provisional::Shop_FindNextPart, Shop_FindNextPart, s32, TpParamP rows, s32 group, s32 buy, s32 start);
// The cursor (item + 1) of the first part from `item` down whose byte has a bit of the mask; 0.
GAME_FN(provisional::Shop_FindFlaggedPartBelow, Shop_FindFlaggedPartBelow, s32, u8 mask, s32 group, s32 item);
// The price, with the bought slots' prices when asked (never for aircraft 11).
GAME_FN(provisional::Shop_AircraftValue, Shop_AircraftValue, u32, ShopWorkP w, s32 aircraft, s32 with_weapons);

// ---- displays and the model --------------------------------------------------------------------
GAME_FN(provisional::Shop_ShowPrice, Shop_ShowPrice, void, u32 amount, u32 handle, u8 sale);
GAME_FN(provisional::Shop_FillBars, Shop_FillBars, void, u32 handle, PlRowP row, TpParamP rows, s32 aircraft);
// Moves the shown differences by 5 towards a part's (target row; -1 clears, -2 the fitted part
// removed).
GAME_FN(provisional::Shop_AnimateBarDeltas, Shop_AnimateBarDeltas, void, s32 fitted, TpParamP rows, u32 handle,
        Ptr<s8> deltas, s8 target);
GAME_FN(provisional::Shop_ShowPartFit, Shop_ShowPartFit, void, TpParamP rows, Ptr<u32> handles, Ptr<s8> deltas,
        s8 group, s8 item);
GAME_FN(provisional::Shop_FillPartAircraftList, Shop_FillPartAircraftList, void, Ptr<u32> handles);
GAME_FN(provisional::Shop_LoadAircraftModel, Shop_LoadAircraftModel, void, ObjectP o, ShopWorkP w, u8 airframe_only);
GAME_FN(provisional::Shop_DropModel, Shop_DropModel, void, ObjectP model, ShopWorkP w);

// ---- the menu host and the redirect -------------------------------------------------------------
GAME_FN(provisional::MenuHost_Handler, MenuHost_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(MenuHost_Handler);
GAME_FN(provisional::Shop_RedirectHandler, Shop_RedirectHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Shop_RedirectHandler);
