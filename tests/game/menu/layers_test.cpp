// The menus' 2-D layers in the depth-sorted pass: the screen overlay's backdrop, marker and top
// layer at the back, the windows by their depth words in front of them, a message dialog's window
// in front of the menus and its text over that window. The layers are ordered by their depths,
// whatever depth the sort gives to what it finds behind the camera (there every depth from 0 up
// is one depth, and its ties come out in the sort's own order).
#include <map>
#include <string>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/sort/object_sort.h"
#include "game/hud/hud_flags.h"
#include "game/menu/message/message_dialog.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/window/window_draw.h"
#include "game/sound/manager/requests.h"
#include "tests/game/menu/menu_fixture.h"

namespace {

constexpr u32 kLayerWndPrm = 0x09600000, kLayerEntries = 0x09630000, kLayerList = 0x09640000;

class MenuLayers : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    m.plant(k_SortDepthLimitBase, 0.0f);  // limit = -far
    m.plant(k_SortEmitAllThreshold, -1.0e30f);
    m.plant(k_SortSentinelDepth, 1.0e30f);
    g_ViewState->far = 100000.0f;
    g_Gfx->currentView = g_ViewState.addr;
    *g_ft_delta_60HzTicks = 2.0f;

    mgr = g_ObjectTable.ptr();
    ObjMgr_ComputeLayout(g(), mgr, 320, 64, 0x09200008, 16);
    ObjMgr_Init(g(), mgr);
    for (const auto& [cls, handler] : std::map<s32, u32>{{kOverlayClass, GAME_FN_TYPE(Menu_OverlayHandler)::addr},
                                                         {kWindowClass, GAME_FN_TYPE(Menu_WindowHandler)::addr},
                                                         {kMesDialogClass, GAME_FN_TYPE(Mes_DialogHandler)::addr}}) {
      g_ObjClassTable[cls]->list = 1;
      g_ObjClassTable[cls]->handler = ObjHandler(handler);
    }
    // The message window: window 4 of the window table, a plain menu without items.
    const u32 row = kLayerWndPrm + 4 + 28 * static_cast<u32>(kMesWindowId);
    m.poke<u16>(row, 0xFFFF);
    m.poke<s16>(row + 2, -1);
    m.poke<s16>(row + 10, 10);
    m.poke<s16>(row + 12, 190);
    m.poke<u8>(row + 19, 8);
    m.poke<s8>(row + 20, 13);
    m.poke<s16>(row + 22, -1);
    m.poke<s16>(row + 24, -1);
    m.poke<u32>(kLayerEntries + 20, 4 + 28 * 8);
    m.fake(Res_GetById, [](Game, s32 id) -> u32 { return id == kWndPrmResource ? kLayerWndPrm : 0; });
    m.fake(CDI_EntryById, [](Game, CdiRegistryP, s32 id) -> CdiEntryP {
      return id == kWndPrmResource ? CdiEntryP(kLayerEntries) : CdiEntryP();
    });
    m.fake(Res_GetByName);
    m.fake(Menu_TextWidth);
    m.fake(Snd_PlayMenuSe);
    // What the layers draw is not looked at here, only where their sub-lists go.
    m.fake(ResTable_Bind);
    m.fake(Text_SpriteDrawDefault);
    m.fake(Text_SpriteDraw);
    m.fake(SpriteAnim_Draw);
    m.fake(Hud_SetFlagBits);
    m.fake(Menu_DrawWindowBack);
    m.fake(Menu_DrawCsdFrame);
    m.fake(Menu_DrawHighlightStrips);
    m.fake(Menu_DrawItems);
    m.fake(Mes_DrawTyped);
  }

  // A menu window of the given depth word.
  ObjectP window(f32 word) {
    const ObjectP o = Menu_CreateItemWindow(g(), ObjectP(), 40, 40, 0, 0, 0, 8, 13, 0);
    Menu_SetWindowFloat(g(), o, word);
    names[o.addr()] = "window " + std::to_string(static_cast<s32>(word));
    return o;
  }

  // One 2-D pass: every object draws in the order the frame's draw lists take them; the names
  // of the layers in the order the frame list calls their sub-lists.
  std::vector<std::string> pass() {
    Gfx_ResetObjectTable(g(), g_Gfx.ptr());
    std::map<u32, std::string> layer;
    for (ObjectP o = Obj_First(g(), mgr); o; o = Obj_Next(g(), mgr, o)) {
      const s32 first = g_Gfx->objectCount;
      Obj_Send(g(), o, o, MSG_DRAW25, 0);
      for (s32 i = first; i < g_Gfx->objectCount; ++i) {
        std::string name = names.count(o.addr()) ? names[o.addr()] : "?";
        if (o.addr() == *g_MenuOverlay) name = std::vector<std::string>{"backdrop", "marker", "top"}[i - first];
        layer[g_Gfx->objects[i].subList] = name;
      }
    }
    const u32 from = mark();
    Gfx_EmitSortedObjects(g(), g_Gfx.ptr(), 1);
    std::vector<std::string> order;
    u32 base = 0;
    for (const u32 w : words_from(from)) {
      if (w >> 24 == 0x10) base = (w << 8) & 0x0F000000;
      if (w >> 24 == 0x0A) order.push_back(layer[base | (w & 0x00FFFFFF)]);
    }
    return order;
  }

  ObjMgrP mgr;
  std::map<u32, std::string> names;
};

TEST_F(MenuLayers, TheLayersSortByTheirDepthsWhateverTheSortGivesToWhatIsBehindTheCamera) {
  Menu_OverlayCreate(g());
  window(0.0f);
  window(5.0f);
  window(2.0f);
  m.poke<s16>(kLayerList, 100);
  const ObjectP dialog = Mes_DialogCreateEx(g(), ObjectP(), -1, 0, kLayerList, 1, 0);
  ASSERT_TRUE(dialog);
  for (s32 i = 0; i < 8; ++i) VLM_Obj_SendMessage(g(), mgr, ObjectP(), MSG_STEP, 0);
  const ObjectP message_window = Obj_FromHandle(g(), mgr, mes_dialog_work(dialog)->window);
  ASSERT_TRUE(message_window);
  ASSERT_EQ(Menu_GetResult(g(), message_window), kWndStateActive);  // the dialog draws its text
  names[message_window.addr()] = "message window";
  names[dialog.addr()] = "message text";

  const std::vector<std::string> want = {"backdrop", "marker",         "top",         "window 0", "window 2",
                                         "window 5", "message window", "message text"};
  for (const f32 behind : {-1.0e6f, -0.5f}) {
    SCOPED_TRACE(behind);
    m.plant(k_SortBehindZ, behind);
    EXPECT_EQ(pass(), want);
  }
}

}  // namespace
