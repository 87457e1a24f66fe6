// The mission select and the campaign continue.
#include "game/frontend/mission_select.h"

#include <array>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/message/message_window.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "game/save/save.h"

// Chosen values of the game's data.
PROVISIONAL_VALUE(k_MissionSelectShape, MissionSelectShape{10.0f, {}});
PROVISIONAL_VALUE(k_MissionSelectHelp, std::array<s32, kMissionSelectHelpRows>{5114, 5115, 5116, 5117});
PROVISIONAL_STRING(k_MissionSelectHelpFile, "mes_help");

namespace {

// The two window ids are also the index values used with the remembered cursor table: kCursorMenu
// and kCursorSubMenu hold the same 0 and 1.
constexpr s32 kMissionSelectMenuWindow = 0, kSubMenuWindow = 1;
constexpr u32 kRowHidden = 8;
constexpr s32 kCursorMenu = 0, kCursorSubMenu = 1;
constexpr u8 kNoCursor = 255;
constexpr s32 kMissionSelectChildCancelled = 3;
constexpr u8 kUnlockThirdRow = 0x02;  // g_Config +848, bit 1
constexpr s32 kFirstCampaignMission = 10;
constexpr s32 kSubMenuHelp = 5120;
constexpr s8 kScreenBriefing = 10, kScreenGameSave = 24, kScreenLoadGame = 25;

CampaignP campaign() { return g_Config.ptr().at(&GameConfig::campaign); }
// Progress is a second view of the campaign block's own address, so a write through either pointer
// is seen through the other.
ProgressP progress() { return ProgressP(campaign().addr()); }
s32 mission_select_cursor(Game g, s32 index) { return Menu_GetCursor(g, g_Config.ptr(), index); }

// A new campaign, or a continued one with an empty history: the first mission's briefing.
void first_mission(Game g) {
  // Both starters of a campaign, row 0 of the menu and the continue with an empty history, set
  // byte 329 before they come here. The mission id and the cleared word are stored before the
  // briefing is requested.
  Config_SetMissionId(g, g_Config.ptr(), static_cast<u8>(Campaign_GetMissionId(g, kFirstCampaignMission)));
  Config_ClearWord338(g, g_Config.ptr());
  Nav_Request(g, g_Nav.addr, kScreenBriefing, NavRequestP{});
}

void mission_select_create(Game g, ObjectP o, MissionSelectWorkP w) {
  const ObjectP menu = Menu_OpenChild(g, o, kMissionSelectMenuWindow, -1, -1, 0, 0, 0);
  // A handle is kept and not the pointer, because the window may be gone by a later message. The
  // lookup then gives null, and mission_select_update takes that as the sign that the menu has
  // closed.
  w->menuWindow = menu ? Obj_ToHandle(g, g_ObjectTable.ptr(), menu) : 0;
  const s32 last = Campaign_LastInHistory(g, progress());
  // Row 1 is the continue row. With -1 no mission has been flown, and 8 or 9 would only lead
  // Front_CampaignContinue to a movie and the title, so the row is hidden. Any other last mission,
  // such as 5, shows the row and puts the cursor on it.
  if (last == -1 || last == 8 || last == 9) {
    Menu_RowSetFlagsById(g, kMissionSelectMenuWindow, kRowHidden, 1);
  } else {
    // The choice goes to two places: the table, which update and draw read, and the open window,
    // which was created before the table was changed.
    Menu_SetCursor(g, g_Config.ptr(), kCursorMenu, 1);
    Menu_RowClearFlagsById(g, kMissionSelectMenuWindow, kRowHidden, 1);
    if (menu) Menu_SetItemCursor(g, menu, 1);
  }
  // Both branches write the flag, so row 3 doesn't depend on the state it had before this screen
  // was created.
  if ((g_Config->unlock_flags848 & kUnlockThirdRow) != 0) {
    Menu_RowClearFlagsById(g, kSubMenuWindow, kRowHidden, 3);
  } else {
    Menu_RowSetFlagsById(g, kSubMenuWindow, kRowHidden, 3);
  }
  Menu_SetCursor(g, g_Config.ptr(), kCursorSubMenu, 1);
  w->subMenu = 0;
  if (menu) Menu_MeasureWindow(g, menu, 1);
}

// The cancel is tested before subMenu changes below. A cancel that arrives while the sub-menu is
// open therefore requests no screen, and the back press only resets subMenu to 0.
void mission_select_child_result(Game g, MissionSelectWorkP w, u32 arg) {
  if (w->subMenu == 0 && arg != 0 && ChildResultP(arg)->kind == kMissionSelectChildCancelled)
    Nav_Request(g, g_Nav.addr, kScreenModeSelect, NavRequestP{});
  // The subMenu test keeps a confirm made inside the open sub-menu from moving its cursor back to
  // row 1.
  if (Input_IsConfirmPressed(g, 1) != 0 && mission_select_cursor(g, kCursorMenu) == 0 && w->subMenu == 0) {
    w->subMenu = 1;
    const ObjectP menu = Obj_FromHandle(g, g_ObjectTable.ptr(), w->menuWindow);
    // The menu or its sub-window may be missing. The table's cursor is set all the same, since
    // update takes the chosen stage from there.
    const ObjectP sub = menu ? ObjectP(Menu_GetWindowWord12(g, menu)) : ObjectP{};
    Menu_SetCursor(g, g_Config.ptr(), kCursorSubMenu, 1);
    if (sub) {
      Menu_SetItemCursor(g, sub, 1);
      Menu_MeasureWindow(g, sub, 1);
    }
  }
  if (Input_IsBackPressed(g, 1) != 0 && w->subMenu == 1) w->subMenu = 0;
}

// Nothing happens while the menu window exists. Once it is gone, the remembered cursors tell what
// was chosen.
void mission_select_update(Game g, MissionSelectWorkP w) {
  if (Obj_FromHandle(g, g_ObjectTable.ptr(), w->menuWindow)) return;
  GuestFrame frame(g);
  const NavRequestP args = frame.alloc<NavRequest>();
  // The record is cleared first, so the fields a case doesn't fill go out in their cleared state.
  Nav_ClearRequest(g, args);
  const s32 c1 = mission_select_cursor(g, kCursorSubMenu);
  switch (mission_select_cursor(g, kCursorMenu)) {
    // The 255 needs a case of its own: the default requests nothing and would leave the screen
    // waiting without a menu.
    case kNoCursor: Nav_Request(g, g_Nav.addr, kScreenModeSelect, NavRequestP{}); break;
    case 0:
      Config_SetByte329(g, g_Config.ptr(), static_cast<u8>(c1));
      // The stage is written after the block is initialised, so the initialisation can't overwrite
      // it. Front_CampaignContinue reads it back later as the choice.
      Config_InitCampaignBlock(g, g_Config.ptr(), campaign());
      campaign()->stage = static_cast<u8>(c1);
      first_mission(g);
      break;
    case 1: Nav_Request(g, g_Nav.addr, kScreenCampaignContinue, NavRequestP{}); break;
    case 2:
      args->presence = 2;
      args->arg_b = kScreenMissionSelect;
      Nav_Request(g, g_Nav.addr, kScreenGameSave, args);
      break;
    case 3:
      // The presence bits name the filled fields: 18 is 2 + 16, where 2 stands for arg_b and 16
      // for _7. The save request above fills arg_b alone and so has 2.
      args->presence = 18;
      args->arg_b = kScreenCampaignContinue;
      args->_7 = static_cast<u8>(kScreenMissionSelect);
      Nav_Request(g, g_Nav.addr, kScreenLoadGame, args);
      break;
    default: break;
  }
}

void mission_select_draw(Game g, MissionSelectWorkP w) {
  Gfx_BeginObject(g, g_Gfx.ptr(), k_MissionSelectShape->depth);
  MsgText_Draw(g);
  const Ptr<const char> file(k_MissionSelectHelpFile.addr);
  if (w->subMenu == 0) {
    const s32 c0 = mission_select_cursor(g, kCursorMenu);
    // The table has a message for each of window 0's rows only.
    if (c0 >= 0 && c0 < kMissionSelectHelpRows) Menu_ShowMesString(g, file, *k_MissionSelectHelp[c0], 1);
  } else {
    // The sub-menu's messages have consecutive ids, so no table is needed: row 1 shows 5121.
    Menu_ShowMesString(g, file, kSubMenuHelp + mission_select_cursor(g, kCursorSubMenu), 1);
  }
  Gfx_EndObject(g, g_Gfx.ptr());
}

// The story movie due after the last mission flown, 0 none.
s8 movie_after(s32 last) {
  // Missions 8 and 9 give 0 like those without a movie. Front_CampaignContinue tests for them
  // separately, as their movie leads to the title and not to the map.
  switch (last) {
    case 10: return 4;
    case 0: return 5;
    case 2:
    case 3: return 6;
    case 5:
    case 6:
    case 7: return 7;
    default: return 0;
  }
}

}  // namespace

GAME_BODY(Front_MissionSelectHandler, void, ObjectP o, u8 msg, u32 arg) {
  const MissionSelectWorkP w = object_work<MissionSelectWork>(o);
  switch (msg) {
    case MSG_CREATE: mission_select_create(g, o, w); break;
    case MSG_UPDATE: mission_select_update(g, w); break;
    case MSG_FRONT_DRAW: mission_select_draw(g, w); break;
    case MSG_CHILD_RESULT: mission_select_child_result(g, w, arg); break;
    default: break;
  }
}
GAME_BODY_AT_WORD(Front_MissionSelectHandler,
                  g_ObjClassTable[kScreenMissionSelect].at(&ObjClassRecord::handler).addr());

GAME_BODY(Front_CampaignContinue, void, ObjectP, u8 msg, u32) {
  if (msg != MSG_UPDATE) return;
  const CampaignP c = campaign();
  // The stage stored when the campaign was started. It is handed on to byte 329 on the paths that
  // go on with the campaign, but not on the one that ends at the title.
  const u8 choice = c->stage;
  if (progress()->history[0] == -1) {
    Config_SetByte329(g, g_Config.ptr(), choice);
    first_mission(g);
    return;
  }
  const s32 last = Campaign_LastInHistory(g, progress());
  GuestFrame frame(g);
  const NavRequestP args = frame.alloc<NavRequest>();
  Nav_ClearRequest(g, args);
  const s8 movie = movie_after(last);
  if (movie != 0) {
    // 6 is 2 + 4, for arg_b, the screen after the movie, and arg_c, the movie itself. With 2 as
    // the last mission, movie 6 is requested with the map to follow.
    args->presence = 6;
    args->arg_b = kScreenCampaignMap;
    args->arg_c = movie;
    Config_SetByte329(g, g_Config.ptr(), choice);
    Nav_Request(g, g_Nav.addr, kScreenMovie, args);
  } else if (last == 8 || last == 9) {
    args->presence = 6;
    args->arg_b = kScreenTitle;
    // Branch 0 plays movie 10, any other movie 9. The movie screen can chain a further movie after
    // 9 but has no chain for 10.
    args->arg_c = static_cast<s8>(Campaign_ResolveBranch(g, progress()) == 0 ? 10 : 9);
    Nav_Request(g, g_Nav.addr, kScreenMovie, args);
  } else {
    Config_SetByte329(g, g_Config.ptr(), choice);
    Nav_Request(g, g_Nav.addr, kScreenCampaignMap, NavRequestP{});
  }
}
GAME_BODY_AT_WORD(Front_CampaignContinue, g_ObjClassTable[kScreenCampaignContinue].at(&ObjClassRecord::handler).addr());
