/*
 * Runs front-end screen handlers on a guest machine where many of their outward calls land in
 * recorders. SetUp lays out the object manager, plants the handlers in the class table and
 * installs the fakes; a test then spawns a screen and drives it with update, which writes the pad
 * words before it steps the manager. The menu fakes share one map, windows, keyed by object
 * address, and the window function, the close helpers and the tests work on the same entries.
 * SetUp has to run before a derived fixture adds its own fakes or a test spawns anything.
 */
#include "tests/game/frontend/frontend_fixture.h"

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/music/music.h"
#include "game/frontend/briefing/briefing.h"
#include "game/frontend/gallery.h"
#include "game/frontend/load_game.h"
#include "game/frontend/map/free_mission.h"
#include "game/frontend/map/map_screen.h"
#include "game/frontend/mission_select.h"
#include "game/frontend/movie_screen.h"
#include "game/frontend/title_screens.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/save/save.h"
#include "game/sound/manager/requests.h"
#include "game/sound/manager/stream_control.h"

namespace {
// Guest address of the one pad record: update writes its words here, and the faked
// Input_GetPadRecord returns it whatever its arguments are.
constexpr u32 kFrontPad = 0x09640000;
constexpr u8 kFrontScreenList = 1;
}  // namespace

void FrontTest::SetUp() {
  mgr = g_ObjectTable.ptr();
  ObjMgr_ComputeLayout(g(), mgr, 320, 64, 0x09000008, 16);
  ObjMgr_Init(g(), mgr);
  const std::pair<s32, u32> classes[] = {{kScreenNotice, GAME_FN_TYPE(Front_NoticeScreenHandler)::addr},
                                         {kScreenTitle, GAME_FN_TYPE(Title_ScreenHandler)::addr},
                                         {kScreenModeSelect, GAME_FN_TYPE(Front_ModeSelectHandler)::addr},
                                         {kScreenGallery, GAME_FN_TYPE(Gallery_Handler)::addr},
                                         {kScreenMovie, GAME_FN_TYPE(MovieScreen_Handler)::addr},
                                         {kScreenCampaignMap, GAME_FN_TYPE(MapScreen_Handler)::addr},
                                         {kScreenFreeMission, GAME_FN_TYPE(FreeMission_Handler)::addr},
                                         {kScreenMissionSelect, GAME_FN_TYPE(Front_MissionSelectHandler)::addr},
                                         {kScreenCampaignContinue, GAME_FN_TYPE(Front_CampaignContinue)::addr},
                                         {kBriefScreenId, GAME_FN_TYPE(Brief_Handler)::addr},
                                         {kLoadGameScreenId, GAME_FN_TYPE(LoadGame_FlowRun)::addr}};
  // The handler goes into the table as a guest address, so a spawned screen is found by its id and
  // not by a C++ call.
  for (auto [id, fn] : classes) {
    g_ObjClassTable[id]->list = kFrontScreenList;
    g_ObjClassTable[id]->handler = ObjHandler(fn);
  }
  *g_ft_delta_60HzTicks = 1.0f;
  g_Input->enableMask = 0xFFFFFFFF;
  m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kFrontPad); });
  m.fake(Nav_Request, [this](Game, u32, s8 screen, NavRequestP args) -> s32 {
    SeenRequest r{screen, std::nullopt};
    // The eight bytes are copied during the call, since the pointer may lead into a guest stack
    // frame that is gone when the test compares them. A null pointer leaves args empty, which
    // differs from a record of zeros.
    if (args) r.args = m.peek<std::array<u8, 8>>(args.addr());
    requests.push_back(r);
    return 1;
  });
  m.fake(Menu_OverlaySetMode, [this](Game, u8 mode) { overlay_modes.push_back(mode); });
  m.fake(Menu_OverlayCreate);
  m.fake(Sfx_Trigger, [this](Game, SndManagerP, u32 id, Ptr<const Vec4>, u32, u32) -> s32 {
    sounds.push_back(id);
    return 0;
  });
  m.fake(Snd_PlaySeParam,
         [this](Game, SndManagerP, SndBank<s32>, SndEntry<s32> id, f32, SndPan<s32>, SndPitch<s32>, s32) -> s32 {
           // The signed id is kept as its 32-bit pattern, so both sound calls fill one list in
           // call order; -1 would appear as 0xFFFFFFFF.
           sounds.push_back(static_cast<u32>(static_cast<s32>(id)));
           return 0;
         });
  // The music calls write into one list with the verb first, so a test checks their order as well
  // as their arguments. Bgm_PlayByName's last argument is not recorded.
  m.fake(Bgm_PlayFromTable, [this](Game, s32 i) { music.push_back("table " + std::to_string(i)); });
  m.fake(Bgm_Resume, [this](Game, s32 t) { music.push_back("resume " + std::to_string(t)); });
  m.fake(Bgm_PlayByName, [this](Game, s32 n, s32) { music.push_back("name " + std::to_string(n)); });
  m.fake(Bgm_PlayTrack,
         [this](Game, s32 n, s32 t) { music.push_back("track " + std::to_string(n) + " " + std::to_string(t)); });
  m.fake(Bgm_Stop, [this](Game, s32 t) { music.push_back("stop " + std::to_string(t)); });
  // std::exchange answers a press once: the flag drops with the first query, so a second query in
  // the same frame already gets 0.
  m.fake(Input_IsBackPressed, [this](Game, s32) -> s32 { return std::exchange(back, false) ? 1 : 0; });
  m.fake(Input_IsConfirmPressed, [this](Game, s32) -> s32 { return std::exchange(confirm, false) ? 1 : 0; });
  m.fake(Menu_ShowMesString, [this](Game, Ptr<const char> file, s32 n, s32) {
    help.emplace_back(file ? std::string(file.host()) : std::string(), n);
  });
  m.fake(Mes_ClearState);
  m.fake(MsgText_Draw);
  m.fake(Campaign_ResetSession);
  m.fake(Gfx_BeginObject, [](Game, GfxStateP, f32 z) { return z; });
  m.fake(Gfx_EndObject);

  // The window model.
  const u32 window_fn = m.function<void(u32, u8, u32)>("window", [this](Game g, u32 o, u8 msg, u32 arg) {
    // Obj_Create runs before Menu_OpenChild makes the map entry, so a message for an object
    // without one has to be let pass.
    auto it = windows.find(o);
    if (it == windows.end()) return;
    ModelWindow& w = it->second;
    // The entry is marked and kept, so a test can still read the flags and labels of a window
    // whose object is gone.
    if (msg == MSG_DESTROY) w.closed = true;
    if (msg == MSG_CLOSE) {
      if (!keep_open.count(w.id)) close_window(o);
    } else if (msg == MSG_CHILD_RESULT && arg != 0 && ChildResultP(arg)->kind == kWndEventOpen) {
      const s32 entry = static_cast<s16>(ChildResultP(arg)->id);
      chosen.emplace_back(w.id, entry);
      w.cursor = entry;
      const auto next = opens.find({w.id, entry});
      // child keeps its address after the child has closed, so a window opens a child here once,
      // unless a test sets the field back to 0.
      if (next != opens.end() && w.child == 0) {
        const ObjectP c = Menu_OpenChild(g, ObjectP(o), next->second, -1, -1, 0, 0, 0);
        windows.at(o).child = c.addr();
      }
    }
  });
  m.fake(Menu_OpenChild, [this, window_fn](Game g, ObjectP parent, s32 id, s16, s16, u32, u32, s8) -> ObjectP {
    if (refuse_windows) return ObjectP{};
    const ObjectP o = Obj_Create(g, mgr, 1, 100, ObjHandler(window_fn), parent, 0);
    ModelWindow w;
    w.id = id;
    w.owner = parent.addr();
    // If a freed object's address comes back for a new window, this assignment replaces the stale
    // entry with fresh defaults.
    windows[o.addr()] = w;
    return o;
  });
  // Gives the child's address while that child is open, and 0 for an unknown window, a missing
  // child or a closed one.
  m.fake(Menu_GetWindowWord12, [this](Game, ObjectP o) -> u32 {
    const auto it = windows.find(o.addr());
    if (it == windows.end()) return 0;
    const u32 c = it->second.child;
    return c != 0 && windows.count(c) && !windows.at(c).closed ? c : 0;
  });
  // From here to Menu_SetWindowBgRow the fakes go through window(), whose lookup throws for an
  // address that Menu_OpenChild did not return. The ones after it ignore such an address, null
  // included.
  m.fake(Menu_GetWindowId, [this](Game, ObjectP o) -> s16 { return static_cast<s16>(window(o.addr()).id); });
  m.fake(Menu_GetItemCursor, [this](Game, ObjectP o) -> s8 { return static_cast<s8>(window(o.addr()).cursor); });
  m.fake(Menu_SetItemCursor, [this](Game, ObjectP o, u8 n) { window(o.addr()).cursor = n; });
  m.fake(Menu_SetWindowFlags, [this](Game, ObjectP o, u32 bits) { window(o.addr()).flags |= bits; });
  m.fake(Menu_ClearWindowFlags, [this](Game, ObjectP o, u32 bits) { window(o.addr()).flags &= ~bits; });
  m.fake(Menu_ItemSetFlags, [this](Game, ObjectP o, u32 bits, s32 item) { window(o.addr()).item_flags[item] |= bits; });
  m.fake(Menu_ItemClearFlags,
         [this](Game, ObjectP o, u32 bits, s32 item) { window(o.addr()).item_flags[item] &= ~bits; });
  m.fake(Menu_SetWindowBgRow, [this](Game, ObjectP o, s16 row) { window(o.addr()).bg_row = row; });
  m.fake(Menu_ItemSetLabel, [this](Game, ObjectP o, s32 label, s32 item) {
    if (windows.count(o.addr())) window(o.addr()).labels[item] = label;
  });
  m.fake(Menu_MeasureWindow, [this](Game, ObjectP o, s32) {
    if (windows.count(o.addr())) ++window(o.addr()).measured;
  });
  m.fake(Menu_SetWindowFloat, [this](Game, ObjectP o, f32 depth) {
    if (windows.count(o.addr())) window(o.addr()).depth = depth;
  });
  m.fake(Menu_SetWindowSize, [this](Game, ObjectP o, s16 w, s16) {
    if (windows.count(o.addr())) window(o.addr()).width = w;
  });
  m.fake(Menu_ItemSetValue, [this](Game, ObjectP o, u32 v, s32 item) {
    if (windows.count(o.addr())) window(o.addr()).values[item] = v;
  });
  m.fake(Menu_ItemSetValue2, [this](Game, ObjectP o, u32 v, s32 item) {
    if (windows.count(o.addr())) window(o.addr()).values2[item] = v;
  });
}

ObjectP FrontTest::spawn(s32 screen, u32 user_word) {
  return Obj_SpawnClass(g(), screen, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, user_word);
}

// The counter rises before the lookup, so a test reaches the coming frame with script[updates +
// 1]. A frame without an entry writes three zero words: nothing stays held from the frame before.
void FrontTest::update(s32 n) {
  for (s32 i = 0; i < n; ++i) {
    ++updates;
    const auto it = script.find(updates);
    const PadWords p = it != script.end() ? it->second : PadWords{};
    m.poke<u32>(kFrontPad, p.held);
    m.poke<u32>(kFrontPad + 4, p.pressed);
    m.poke<u32>(kFrontPad + 8, p.repeat);
    VLM_Obj_SendMessage(g(), mgr, ObjectP{}, MSG_STEP, 0);
  }
}

// Index 0 takes the newest screen; entries past the given ones keep what they held.
void FrontTest::history(std::initializer_list<s8> screens) {
  s32 i = 0;
  for (s8 s : screens) g_Nav->history[i++] = s;
}

// Closed windows stay in the map, so the id alone is not enough. With two open windows of one id
// the lower address wins; with none the result is null.
ObjectP FrontTest::open_window(s32 id) const {
  for (const auto& [o, w] : windows)
    if (w.id == id && !w.closed) return ObjectP(o);
  return ObjectP{};
}

void FrontTest::close_window(u32 o) {
  const auto it = windows.find(o);
  if (it == windows.end() || it->second.closed) return;
  // Set before the recursion and Obj_Destroy, so a repeated call, or close_windows reaching a
  // child already closed through its parent, returns above and the object is destroyed once.
  it->second.closed = true;
  if (it->second.child != 0) close_window(it->second.child);
  Obj_Destroy(g(), mgr, ObjectP(o));
}

void FrontTest::close_windows() {
  // close_window marks entries and erases none, so the loop stays valid while children further
  // along the map are closed.
  for (auto& [o, w] : windows) close_window(o);
}
