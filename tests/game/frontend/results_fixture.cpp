/*
 * Builds the machine the results screen's tests run on. SetUp plants the screen's handler in the
 * class table and replaces calls into the recorder, campaign, config, menu and OS with fakes,
 * which answer from the fixture's fields or log into them. A test sets those fields, runs updates,
 * then reads the logs. tally and report feed the screen numbers and menu events, and end_dialog
 * destroys the faked dialog so that the screen can move on.
 */
#include "tests/game/frontend/results_fixture.h"

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/unlock_tables.h"
#include "game/layer/os_imports.h"
#include "game/menu/message/message_dialog.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/replay/track_playback.h"

void ResultsTest::SetUp() {
  FrontTest::SetUp();
  g_ObjClassTable[kScreenResults]->list = 1;
  g_ObjClassTable[kScreenResults]->handler = ObjHandler(GAME_FN_TYPE(Results_Handler)::addr);
  // Notes the object and the 8 bytes at its user_word on creation alone. Destroying the hangar
  // does not clear the field, so a test that waits for a second one must zero it first.
  const u32 hangar_fn = m.function<void(u32, u8, u32)>("hangar", [this](Game, u32 o, u8 msg, u32 arg) {
    if (msg != MSG_CREATE) return;
    hangar = o;
    hangar_record = m.peek<std::array<u8, 8>>(ObjectP(o)->user_word);
  });
  g_ObjClassTable[11]->list = 1;
  g_ObjClassTable[11]->handler = ObjHandler(hangar_fn);
  const u32 dialog_fn = m.function<void(u32, u8, u32)>("dialog", [](Game, u32, u8, u32) {});
  // The page list is copied out of guest memory before make_dialog is looked at, so a refused
  // dialog is still logged.
  m.fake(Mes_DialogCreate, [this, dialog_fn](Game g, ObjectP owner, MesDialogParamsP p) -> ObjectP {
    std::vector<s16> pages;
    for (s32 i = 0; i < p->count; ++i) pages.push_back(m.peek<s16>(p->list + 2 * static_cast<u32>(i)));
    dialogs.push_back(pages);
    dialog_bytes.push_back({static_cast<u8>(p->voice_set), p->voice_byte, p->flags});
    if (!make_dialog) return ObjectP{};
    const ObjectP d = Obj_Create(g, mgr, 1, 100, ObjHandler(dialog_fn), owner, 0);
    dialog = d.addr();
    return d;
  });
  m.fake(TrackRec_SpawnProxies, [this](Game, ObjectP, s32, s32) { ++spawned_proxies; });
  m.fake(TrackRec_UpdateProxies, [this](Game) -> s32 { return playing ? 1 : 0; });
  m.fake(TrackRec_DestroyProxies, [this](Game) { ++destroyed_proxies; });
  m.fake(Campaign_GetSessionResult, [this](Game, Ptr<s16> r) {
    r[0] = session_mode;
    r[1] = session_bonus;
  });
  m.fake(Campaign_SetSessionMode, [this](Game, s32 mode) { session_modes.push_back(mode); });
  m.fake(Campaign_GetNextMission, [this](Game, s32, s32) { return next_movie; });
  m.fake(Campaign_FindMission, [](Game, s32 id) { return id + 1; });
  // Mission 5 becomes index 6 and the word 0x10000 + 406; the bit above the low 16 shows whether a
  // reader cuts the word down to 406.
  m.fake(Campaign_GetMissionWord, [](Game, s32 index) { return 0x10000 + 400 + index; });
  m.fake(Config_UpdateProgress, [this](Game, ConfigP) { ++commits; });
  // A target of 1000 turns 500 points into 50%; aircraft 9 gives the zero divisor.
  m.fake(Aircraft_MasteryDivisor, [](Game, s32 a) { return a == 9 ? 0 : 1000; });
  m.fake(Menu_GetResult, [this](Game, ObjectP) -> s8 { return window_result; });
  m.fake(Menu_GetWindowWord12Raw, [this](Game, ObjectP) { return window_child; });
  m.fake(Menu_OverlaySetVisible);
  m.fake(os::sceCtrlGetIdleCancelThreshold, [](Game, Ptr<s32> a, Ptr<s32> b) -> s32 {
    *a = 11;
    *b = 22;
    return 0;
  });
  m.fake(os::sceCtrlSetIdleCancelThreshold, [this](Game, s32 a, s32 b) -> s32 {
    idle.emplace_back(a, b);
    return 0;
  });
  g_Config->mission = 5;
  g_Config->play_mode = 0;
  g_Config->aircraft = 3;
  g_Config->new_unlock_count = 0;
}

void ResultsTest::tally(s32 kind, u8 count, s16 points, u8 count_total, s16 points_total) {
  g_TrackRec->frame_kills[kind] = count;
  g_TrackRec->frame_score[kind] = points;
  g_TrackRec->total_kills[kind] = count_total;
  g_TrackRec->total_score[kind] = points_total;
}

// Calls the handler directly, so the new state can be read on return without an update.
void ResultsTest::report(ObjectP o, s32 kind, s16 id, s16 item) {
  GuestFrame f(g());
  const ChildResultP r = f.alloc<ChildResult>();
  r->sender = 0;
  r->kind = kind;
  r->id = static_cast<u16>(id);
  r->item = item;
  Results_Handler(g(), o, MSG_CHILD_RESULT, r.addr());
}

void ResultsTest::end_dialog() {
  if (dialog != 0) Obj_Destroy(g(), mgr, ObjectP(dialog));
  // Zeroed so that a second call does not destroy the same object again.
  dialog = 0;
}
