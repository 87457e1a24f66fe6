// Two small screens of the shop's module: the menu host, which runs a class-16 menu and carries
// out the request the menu leaves in the configuration block (with a class-11 child first for
// one of them), and the redirect, which asks for the mode select.
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/frontend/front_records.h"
#include "game/hangar/shop/shop.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/flow/sortie.h"

// The class-11 child's user record (game data, chosen): resource level 4, no special weapons
// skipped.
PROVISIONAL_VALUE(k_MenuHostChildRecord, std::array<u32, 2>{4, 0});

namespace {

constexpr s32 kMenuClass = 16, kHangarClass = 11;
constexpr u8 kOverlayHost = 4, kMenuHostOverlayLeaving = 2;
constexpr u8 kStateMenu = 1, kStateChild = 2;
constexpr s8 kMenuHostScreenSortie = 12, kMenuHostScreenBriefing = 10;
constexpr s32 kKindDone = 2, kMenuHostKindCancel = 3;

// The menu with a user record whose first word is 2.
void spawn_menu(Game g) {
  GuestFrame f(g);
  const Ptr<u32> record = f.alloc<u32>(2);
  record[0] = 2;
  record[1] = 0;
  Obj_SpawnClass(g, kMenuClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, record.addr());
}

void menu_host_request(Game g, s8 screen, NavRequestP r = NavRequestP{}) { Nav_Request(g, g_Nav.addr, screen, r); }

void menu_host_update(Game g, ObjectP o, ShopTaskWorkP w) {
  Menu_OverlaySetMode(g, kMenuHostOverlayLeaving);
  if (w->state == kStateMenu) {
    switch (Config_GetByte337(g, g_Config.ptr())) {
      case 5:
        if (!Obj_FromHandle(g, g_ObjectTable.ptr(), w->child)) {
          const ObjectP child =
              Obj_SpawnClass(g, kHangarClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, o, k_MenuHostChildRecord.addr);
          if (child) w->child = Obj_ToHandle(g, g_ObjectTable.ptr(), child);
          w->result = 0;
          w->state = kStateChild;
        }
        break;
      case 2: menu_host_request(g, kMenuHostScreenSortie); break;
      case 6: {
        GuestFrame f(g);
        const NavRequestP r = f.alloc<NavRequest>();
        Nav_ClearRequest(g, r);
        r->presence = 8;
        r->arg_d = 2;
        menu_host_request(g, kMenuHostScreenBriefing, r);
        break;
      }
      case 7: menu_host_request(g, kScreenModeSelect); break;
      default: break;
    }
  } else if (w->state == kStateChild && !Obj_FromHandle(g, g_ObjectTable.ptr(), w->child)) {
    if (w->result == -1) {
      spawn_menu(g);
      w->state = kStateMenu;
    } else {
      menu_host_request(g, kMenuHostScreenSortie);
    }
  }
  Config_SetByte337(g, g_Config.ptr(), 0);
}

}  // namespace

GAME_BODY(MenuHost_Handler, void, ObjectP o, u8 msg, u32 arg) {
  const ShopTaskWorkP w = object_work<ShopTaskWork>(o);
  switch (msg) {
    case MSG_CREATE:
      Menu_OverlaySetMode(g, kOverlayHost);
      w->state = kStateMenu;
      return spawn_menu(g);
    case MSG_UPDATE: return menu_host_update(g, o, w);
    case MSG_CHILD_RESULT:
      if (arg == 0) return;
      if (ChildResultP(arg)->kind == kKindDone) w->result = 1;
      if (ChildResultP(arg)->kind == kMenuHostKindCancel) w->result = -1;
      return;
    default: return;
  }
}
GAME_BODY_AT_WORD(MenuHost_Handler, g_ObjClassTable[kScreenMenuHost].at(&ObjClassRecord::handler).addr());

GAME_BODY(Shop_RedirectHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)o, (void)arg;
  if (msg == MSG_UPDATE) menu_host_request(g, kScreenModeSelect);
}
GAME_BODY_AT_WORD(Shop_RedirectHandler, g_ObjClassTable[kScreenShopRedirect].at(&ObjClassRecord::handler).addr());
