// The timed message dialog: its countdowns and pages, the voice clip of each message from the
// set's or the common table, confirm and START, the final confirm of flag 0x2, the window-less
// dialog, and the lists and voice tables it refuses or bounds.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/menu/message/message_dialog.h"
#include "game/menu/message/message_window.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "tests/game/menu/window_fixture.h"

namespace {

inline constexpr u32 kDialogTables = 0x09650000, kDialogEntries = 0x09658000, kDialogLists = 0x09659000;
inline constexpr s32 kSetBank = 5, kCommonBank = 2;

struct Voice {
  s32 bank, clip;
  bool operator==(const Voice&) const = default;
};

class MesDialog : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    plant_windows({{kMesWindowId, 0xFFFF, -1, 0, 0, 10, 190, 0}});
    g_ObjClassTable[kMesDialogClass]->list = 1;
    g_ObjClassTable[kMesDialogClass]->handler = ObjHandler(GAME_FN_TYPE(Mes_DialogHandler)::addr);
    // The set's table: 100 at 0 and 2 (the last wins), 101 at 1. The common table: 8300 at 0.
    table("vo_set03.tbl", 0, {100, 101, 100});
    table("vo_common.tbl", 1, {8300});
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) -> u32 {
      const auto it = tables.find(name.host());
      return it != tables.end() ? it->second : 0;
    });
    m.fake(CDI_FindIndexByData, [this](Game, CdiRegistryP, u32 data) -> CdiEntryP {
      for (const auto& [name, at] : tables)
        if (at == data) return CdiEntryP(kDialogEntries + (at - kDialogTables) / 0x100 * 24);
      return CdiEntryP();
    });
    m.fake(Snd_LoadBank, [this](Game, SndManagerP, Ptr<const char> name, u32) -> u16 {
      banks.emplace_back(name.host());
      return static_cast<u16>(std::string(name.host()) == "vo_common" ? kCommonBank : kSetBank);
    });
    m.fake(Snd_PlaySeEx, [this](Game, SndManagerP, SndBank<s32> bank, SndEntry<s32> clip, s32) -> s32 {
      voices.push_back({static_cast<s32>(bank), static_cast<s32>(clip)});
      return 40 + static_cast<s32>(voices.size());
    });
    m.fake(Snd_StopSe, [this](Game, SndManagerP, s32 handle) -> s32 {
      stopped.push_back(handle);
      return 0;
    });
    m.fake(VLM_Timer_DecByDeltaRounded, [this](Game, u32, u32) { ++page_ticks; });
    m.fake(Mes_DrawTyped, [this](Game, MesColourPairP, TypedMessageP) { ++texts_drawn; });
  }
  // A voice table planted as a resource of `size` bytes (its count word says entries.size()).
  void table(const std::string& name, u32 slot, const std::vector<s16>& entries, u32 size = 0) {
    const u32 at = kDialogTables + 0x100 * slot;
    m.poke<s32>(at + kVoiceTableCount, static_cast<s32>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) m.poke<s16>(at + 8 + 2 * static_cast<u32>(i), entries[i]);
    m.poke<u32>(kDialogEntries + 24 * slot + 20, size != 0 ? size : 8 + 2 * static_cast<u32>(entries.size()));
    tables[name] = at;
  }
  ObjectP create(const std::vector<s16>& list, s8 count, u8 flags, s8 set = 3) {
    for (size_t i = 0; i < list.size(); ++i) m.poke<s16>(kDialogLists + 2 * static_cast<u32>(i), list[i]);
    return Mes_DialogCreateEx(g(), owner, set, 7, kDialogLists, count, flags);
  }
  MesDialogWorkP work(ObjectP o) const { return mes_dialog_work(o); }
  TypedMessageP record(ObjectP o) const { return mes_dialog_record(work(o)->record_obj); }
  ObjectP window(ObjectP o) { return Obj_FromHandle(g(), mgr, work(o)->window); }
  // Updates until the dialog's message has started (or 60 frames).
  s32 until_started(ObjectP o) {
    s32 n = 0;
    while (work(o)->state != kMesDialogShowing && n < 60) update(), ++n;
    return n;
  }
  void end_page(ObjectP o) { record(o)->state = kTypedFinished; }

  std::map<std::string, u32> tables;
  std::vector<std::string> banks;
  std::vector<Voice> voices;
  std::vector<s32> stopped;
  s32 page_ticks = 0, texts_drawn = 0;
};

TEST_F(MesDialog, MessagesStartAfterTheirCountdownsWithTheirVoices) {
  const ObjectP o = create({100, 8300}, 2, 0);
  ASSERT_TRUE(o);
  update();  // the spawn's first update creates the dialog
  const MesDialogWorkP d = work(o);
  EXPECT_EQ(banks, (std::vector<std::string>{"vo_common", "vo_set03"}));
  EXPECT_EQ(d->set_bank, kSetBank);
  EXPECT_EQ(d->voice_byte, 7);
  EXPECT_EQ(d->first, 100);
  ASSERT_TRUE(window(o));
  EXPECT_EQ(Menu_GetWindowFlags(g(), window(o)) & kMesWindowFlags, kMesWindowFlags);
  // The window opens, then 15 updates of countdown, then the first message.
  const s32 frames = until_started(o);
  EXPECT_EQ(Menu_GetResult(g(), window(o)), kWndStateActive);
  EXPECT_GE(frames, 16);
  EXPECT_EQ(std::string(record(o)->file), "mes_set03.mes");
  EXPECT_EQ(record(o)->record, 100);
  EXPECT_EQ(record(o)->x, 23);
  EXPECT_EQ(record(o)->y, 205);
  EXPECT_EQ(voices, (std::vector<Voice>{{kSetBank, 2}}));  // the last 100 of the table
  // The page runs on its timer until it has shown everything.
  update(3);
  EXPECT_EQ(page_ticks, 3);
  end_page(o);
  update();
  EXPECT_EQ(stopped, (std::vector<s32>{41}));
  EXPECT_EQ(d->state, kMesDialogNextWait);
  EXPECT_EQ(d->index, 1);
  update(15);
  EXPECT_EQ(d->state, kMesDialogNextWait);  // the countdown has run out, the message starts next
  update();
  EXPECT_EQ(d->state, kMesDialogShowing);
  EXPECT_EQ(std::string(record(o)->file), "mes_common.mes");
  EXPECT_EQ(voices.back(), (Voice{kCommonBank, 0}));
  // After the last page the window closes and the dialog ends once it has gone.
  end_page(o);
  update();
  EXPECT_EQ(d->state, kMesDialogClosing);
  update(12);
  EXPECT_FALSE(alive(o));
}

TEST_F(MesDialog, ConfirmSkipsAMessageAndStartWaitsForTheFinalConfirm) {
  const ObjectP o = create({100, 101, 100}, 3, kMesDialogWaitConfirm);
  update();
  until_started(o);
  confirm = true;  // moves on from the first message
  update();
  EXPECT_EQ(work(o)->index, 1);
  EXPECT_EQ(work(o)->state, kMesDialogNextWait);
  confirm = true;  // skips the second while it waits to start
  update();
  EXPECT_EQ(work(o)->index, 2);
  until_started(o);
  EXPECT_EQ(voices.size(), 2u);  // 100 and 100: 101 never started
  pad = 0x8;                     // START
  update();
  EXPECT_EQ(stopped.back(), 42);
  EXPECT_EQ(work(o)->state, kMesDialogConfirmWait);
  update(3);
  EXPECT_EQ(Menu_GetResult(g(), window(o)), kWndStateActive);  // waits with its window open
  confirm = true;
  update();
  EXPECT_EQ(work(o)->state, kMesDialogClosing);
  update(12);
  EXPECT_FALSE(alive(o));
}

TEST_F(MesDialog, AWindowlessDialogRunsAtOnceAndDrawsItsText) {
  const ObjectP o = create({8300}, 1, kMesDialogNoWindow, -1);
  update();
  EXPECT_EQ(work(o)->window, 0u);
  EXPECT_EQ(work(o)->voice_set, -1);
  EXPECT_EQ(work(o)->set_bank, -1);
  EXPECT_EQ(1 + until_started(o), 16);  // 15 updates of countdown, then the start
  Mes_DialogHandler(g(), o, MSG_DRAW25, 0);
  EXPECT_EQ(texts_drawn, 1);
}

TEST_F(MesDialog, TheTextIsDrawnOnlyOverTheOpenWindow) {
  const ObjectP o = create({100}, 1, 0);
  update();
  Mes_DialogHandler(g(), o, MSG_DRAW25, 0);
  EXPECT_EQ(texts_drawn, 0);  // the window is still opening
  until_started(o);
  Mes_DialogHandler(g(), o, MSG_DRAW25, 0);
  EXPECT_EQ(texts_drawn, 1);
}

TEST_F(MesDialog, AnEmptyListEndsAtOnceAndALongOneIsCut) {
  for (const s8 count : {0, -3}) {
    const ObjectP o = create({100}, count, 0);
    update();
    EXPECT_EQ(work(o)->window, 0u);
    EXPECT_FALSE(alive(o));
  }
  std::vector<s16> list(30);
  for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<s16>(200 + i);
  const ObjectP o = create(list, 30, 0);
  update();
  EXPECT_EQ(work(o)->count, kMesDialogMaxMessages);
  EXPECT_EQ(work(o)->list[23], 223);
}

TEST_F(MesDialog, VoicesNeedTheirTableWithinItsResource) {
  struct Case {
    const char* what;
    bool set_table;
    u32 size;  // of the set's table resource; 0 its entries
    s16 number;
    std::vector<Voice> want;
  };
  const Case cases[] = {
      {"a number not in the table plays clip -1", true, 0, 150, {{kSetBank, -1}}},
      {"a bank without its table plays nothing", false, 0, 100, {}},
      {"entries past the resource are not read", true, 8 + 2 * 2, 100, {{kSetBank, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tables.erase("vo_set03.tbl");
    if (c.set_table) table("vo_set03.tbl", 0, {100, 101, 100}, c.size);
    voices.clear();
    const ObjectP o = create({c.number}, 1, kMesDialogNoWindow);
    update();
    until_started(o);
    EXPECT_EQ(voices, c.want);
    Obj_SetState(g(), o, OBJ_DYING);
    update();
  }
}

}  // namespace
