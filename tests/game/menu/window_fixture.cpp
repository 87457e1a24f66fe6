/*
 * Sets up an emulated game in which the real window handler runs while resources, text, input and
 * sound are answered by fakes. A test plants window and item rows as raw table bytes, opens a
 * window under the owner object, sets confirm, back or pad, and calls update() to step the
 * objects. The input fakes clear those fields as they read them, so a press reaches one read only.
 * What the windows send and play comes back through the fixture's counters and vectors.
 */
#include "tests/game/menu/window_fixture.h"

#include <cstring>
#include <utility>

#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/frontend/menu_cursor.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/sound/manager/requests.h"

void WindowTest::SetUp() {
  mgr = g_ObjectTable.ptr();
  ObjMgr_ComputeLayout(g(), mgr, 320, 64, 0x09000008, 16);
  ObjMgr_Init(g(), mgr);
  g_ObjClassTable[kWindowClass]->list = 1;
  g_ObjClassTable[kWindowClass]->handler = ObjHandler(GAME_FN_TYPE(Menu_WindowHandler)::addr);
  const u32 owner_fn = m.function<void(u32, u8, u32)>("owner", [this](Game, u32, u8 msg, u32 arg) {
    if (msg == MSG_CHILD_RESULT && arg != 0) {
      // The event is copied out here because arg is only a guest address, whose contents the
      // sender may reuse after the call.
      const WindowEvent e = *WindowEventP(arg);
      events.push_back({e.sender, e.kind, e.id, e.item});
    }
    if (msg == MSG_CHILD_GONE) ++child_gone;
  });
  owner = Obj_Create(g(), mgr, 0, 0, ObjHandler(owner_fn), ObjectP{}, 0);

  m.fake(Res_GetById, [](Game, s32 id) -> u32 {
    return id == kWndPrmResource ? kWndPrm : id == kWndItemResource ? kWndItems : 0;
  });
  m.fake(CDI_EntryById, [](Game, CdiRegistryP, s32 id) -> CdiEntryP {
    // The two entries lie 24 bytes apart, and the plant functions write each table's byte size at
    // offset 20 of its entry.
    return id == kWndPrmResource    ? CdiEntryP(kWndEntries)
           : id == kWndItemResource ? CdiEntryP(kWndEntries + 24)
                                    : CdiEntryP();
  });
  // Labels have 32-byte slots, so a text with its terminator must fit in 32 bytes; label 10 starts
  // at kWndLabels + 320.
  m.fake(MMES_String, [](Game, s32 i) -> u32 { return kWndLabels + 32 * static_cast<u32>(i); });
  m.fake(Menu_TextWidth,
         [](Game, u8, Ptr<const char> text, f32) -> s32 { return 5 * static_cast<s32>(std::strlen(text.host())); });
  m.fake(Menu_DrawWindow);
  if (fake_lists) {
    m.fake(Menu_MeasureListWindow);
    m.fake(Menu_ListInput, [this](Game, WindowRecordP) { ++list_steps; });
  }
  m.fake(Menu_CursorTrailSync, [this](Game) { ++trail_syncs; });
  m.fake(Menu_CursorTrailClear, [this](Game) { ++trail_clears; });
  m.fake(Menu_SetCursor, [](Game, ConfigP c, s32 i, u8 v) { store<u8>(c.addr() + static_cast<u32>(i), v); });
  m.fake(Menu_GetCursor, [](Game, ConfigP c, s32 i) -> s32 { return load<u8>(c.addr() + static_cast<u32>(i)); });
  m.fake(Snd_PlayMenuSe, [this](Game, SndManagerP, SndBank<s32>, SndEntry<s32> id) -> s32 {
    menu_sounds.push_back(static_cast<u32>(static_cast<s32>(id)));
    return 0;
  });
  m.fake(Sfx_Trigger, [this](Game, SndManagerP, u32 id, Ptr<const Vec4>, u32, u32) -> s32 {
    if (id == kSndCursor) ++cursor_sounds;
    return 0;
  });
  m.fake(Input_IsConfirmPressed, [this](Game, s32) -> s32 { return std::exchange(confirm, false) ? 1 : 0; });
  m.fake(Input_IsBackPressed, [this](Game, s32) -> s32 { return std::exchange(back, false) ? 1 : 0; });
  m.fake(Input_GetMask, [](Game, InputStateP) -> u32 { return 0xFFFFFFFF; });
  m.fake(Input_GetPadRecord, [this](Game, InputStateP, s32, s32, PadRecordP) -> PadRecordP {
    store<u32>(0x09640004, std::exchange(pad, 0));
    return PadRecordP(0x09640000);
  });
}

void WindowTest::plant_windows(const std::vector<WndPrmSpec>& rows, s32 table_rows) {
  // The size is a 4-byte header plus 28 bytes a row: 16 rows give 452 bytes, which makes 15 the
  // last valid id.
  m.poke<u32>(kWndEntries + 20, 4 + 28 * static_cast<u32>(table_rows));
  for (const WndPrmSpec& r : rows) {
    // A row's place comes from its id, not from its position in the list.
    const u32 a = kWndPrm + 4 + 28 * static_cast<u32>(r.id);
    m.poke<u16>(a, r.title);
    m.poke<s16>(a + 2, r.group);
    m.poke<u32>(a + 4, r.flags);
    m.poke<u8>(a + 8, r.style);
    m.poke<s16>(a + 10, r.x);
    m.poke<s16>(a + 12, r.y);
    m.poke<s16>(a + 14, r.width);
    m.poke<s16>(a + 16, r.height);
    m.poke<u8>(a + 18, r.count);
    m.poke<u8>(a + 19, 8);
    m.poke<s8>(a + 20, r.row_h);
    m.poke<u8>(a + 21, r.blink);
    m.poke<s16>(a + 22, r.lifetime);
    m.poke<s16>(a + 24, -1);
  }
}

void WindowTest::plant_items(const std::vector<WndItemSpec>& rows) {
  // The size covers exactly the rows given, so a window whose count runs past the last row meets
  // the table's end.
  m.poke<u32>(kWndEntries + 24 + 20, 4 + 20 * static_cast<u32>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const u32 a = kWndItems + 4 + 20 * static_cast<u32>(i);
    m.poke<u16>(a, rows[i].group);
    m.poke<s16>(a + 2, rows[i].opens);
    m.poke<s32>(a + 4, rows[i].label);
    m.poke<u32>(a + 8, rows[i].flags);
  }
}

void WindowTest::update(s32 n) {
  for (s32 i = 0; i < n; ++i) VLM_Obj_SendMessage(g(), mgr, ObjectP{}, MSG_STEP, 0);
}
