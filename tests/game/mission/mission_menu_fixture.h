// The game menu over a fake window layer: Menu_OpenChild hands out planted windows whose flag
// word, result and child the test sets; a killed window is gone from its handle on. The sound,
// replay, camera, navigation and drawing calls the menu makes are recorded, in order, in m.trace.
#pragma once
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/menu/mission_menu.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/replay/replay_playback.h"
#include "game/replay/replay_record.h"
#include "game/replay/track_recorder.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/manager/stream_control.h"
#include "tests/game/mission/mission_fixture.h"

// State behind one fake window, kept in a map under its address. A killed window only has alive
// set to false and is not erased: its entry can still be read, and since new addresses come from
// the size of the map, none is handed out twice.
struct MenuFakeWindow {
  s32 id = 0;
  u32 flags = 0;
  s8 result = 0;
  u32 child = 0;
  bool alive = true;
  std::vector<u8> item_cursors;
};

// One recorded Nav_Request. The fields are copied at the time of the call, so later changes to the
// caller's record do not show, and the -1 values keep a null record apart from a zeroed one.
struct MenuNavCall {
  s32 screen;
  s32 presence, arg_a, arg_b, arg_d;  // -1: no record
  bool operator==(const MenuNavCall&) const = default;
};

// Drives the menu through MissionMenu_Handler: create() and update() send it messages, and the
// fakes collect what it does in opened, commands and nav. Between updates a test steers it by
// closing windows or by changing the fields that the fakes answer from.
class MissionMenuTest : public MissionTest {
 protected:
  static constexpr u32 kMenuObject = mission_mem::kScratch + 0x8000;
  // Windows are planted 0x100 bytes apart, so 96 of them fit before the next address would be
  // kSelection.
  static constexpr u32 kWindowPool = mission_mem::kScratch + 0x9000;
  static constexpr u32 kSelection = mission_mem::kScratch + 0xF000;
  static constexpr u32 kUserWord = mission_mem::kScratch + 0xF800;

  void SetUp() override {
    MissionTest::SetUp();
    guest_fill(ObjectP(kMenuObject), 0, sizeof(GameObject));
    guest_fill(Ptr<PadRecord>(mission_mem::kPad), 0, sizeof(PadRecord));
    guest_fill(g_ControlPanel.ptr(), 0, sizeof(ControlPanel));
    m.fake(Menu_OpenChild, [this](Game, ObjectP, s32 id, s16, s16, u32, u32, s8) {
      // Recorded before the refusal, so opened also lists the ids that got no window.
      opened.push_back(id);
      if (refuse.count(id)) return ObjectP{};
      const u32 at = kWindowPool + 0x100u * static_cast<u32>(windows.size());
      windows[at] = MenuFakeWindow{id};
      return ObjectP(at);
    });
    // The at() look-up throws for an address that was not planted, so a question about a null
    // window cannot pass unnoticed.
    m.fake(Menu_GetWindowFlags, [this](Game, ObjectP o) { return windows.at(o.addr()).flags; });
    m.fake(Menu_SetWindowFlags, [this](Game, ObjectP o, u32 bits) { windows.at(o.addr()).flags |= bits; });
    m.fake(Menu_GetResult, [this](Game, ObjectP o) { return windows.at(o.addr()).result; });
    // Gives the child only while it is alive, so closing the child is enough for the menu to see
    // it gone.
    m.fake(Menu_GetWindowWord12, [this](Game, ObjectP o) {
      const u32 child = windows.at(o.addr()).child;
      return child && windows.at(child).alive ? child : 0u;
    });
    m.fake(Menu_SetItemCursor, [this](Game, ObjectP o, u8 n) { windows.at(o.addr()).item_cursors.push_back(n); });
    item_sets = &m.fake(Menu_ItemSetFlags);
    item_clears = &m.fake(Menu_ItemClearFlags);
    row_sets = &m.fake(Menu_RowSetFlagsById);
    row_clears = &m.fake(Menu_RowClearFlagsById);
    // Handle and address are the same number. The difference lies in the look-up back: a dead
    // window's handle gives null, while its address still finds the entry.
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      if (h == kSelection) return selection_alive ? ObjectP(h) : ObjectP{};
      const auto it = windows.find(h);
      return it != windows.end() && it->second.alive ? ObjectP(h) : ObjectP{};
    });
    // Any state set on a window counts as its end. For the menu itself only OBJ_DYING sets
    // menu_closed, and a later different state would clear it again.
    m.fake(Obj_SetState, [this](Game, ObjectP o, u8 state) {
      if (o.addr() == kMenuObject)
        menu_closed = state == OBJ_DYING;
      else if (windows.count(o.addr()))
        windows[o.addr()].alive = false;
    });
    // Only MSG_CHILD_RESULT has its argument read as a WindowCommand, and its target has to be a
    // planted window. The three values are copied out during the call, as arg is just an address.
    sends = &m.fake(Obj_Send, [this](Game, ObjectP, ObjectP target, u8 msg, u32 arg) {
      if (msg == MSG_CHILD_RESULT)
        commands.push_back({windows.at(target.addr()).id, Ptr<WindowCommand>(arg)->command,
                            Ptr<WindowCommand>(arg)->item, Ptr<WindowCommand>(arg)->child_item});
      return 0;
    });
    spawns = &m.fake(Obj_SpawnClass, [](Game, s32, s16, Vec4P, Vec4P, ObjectP, u32) { return ObjectP(kSelection); });
    // Whichever pad is asked for, the answer is this one record, which is how update() gets its
    // buttons to the menu.
    m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(mission_mem::kPad); });
    m.fake(Input_GetMask, [](Game, InputStateP) { return 0xFFFFFFFFu; });
    m.fake(Input_IsConfirmPressed, [this](Game, s32) { return confirm ? 1 : 0; });
    m.fake(Input_IsBackPressed, [this](Game, s32) { return back ? 1 : 0; });
    overlay_modes = &m.fake(Menu_OverlaySetMode);
    m.fake(Mes_ClearState);
    shown = &m.fake(Menu_ShowMesString);
    m.fake(Snd_StreamSetPaused);
    m.fake(Snd_SuspendSlots);
    m.fake(Snd_ResumeSlots);
    m.fake(Snd_StopAll);
    m.fake(Snd_ApplyMusicVolume);
    m.fake(Snd_ApplyVolumeSetting1);
    m.fake(Snd_ApplyVolumeSetting2);
    sounds = &m.fake(Sfx_Trigger);
    m.fake(Replay_GetFrameCounter, [this](Game) { return replay_frames; });
    m.fake(Replay_Start);
    m.fake(Replay_IsFinished, [this](Game) { return replay_finished ? 1 : 0; });
    m.fake(Replay_ResumeRecording);
    m.fake(Replay_DrawOverlay);
    m.fake(Fade_Start);
    m.fake(Camera_DefaultParams);
    camera_modes = &m.fake(Camera_SetMode);
    m.fake(Camera_UpdateFromActive);
    m.fake(Nav_GetHistory, [this](Game, u32, s32) { return last_screen; });
    // This fake has to zero the record for real: the Nav_Request fake reads four of its fields,
    // and stale values in those the menu does not set would end up in nav.
    m.fake(Nav_ClearRequest, [](Game, NavRequestP r) { guest_fill(r, 0, sizeof(NavRequest)); });
    m.fake(Nav_Request, [this](Game, u32, s8 screen_id, NavRequestP a) {
      nav.push_back(a ? MenuNavCall{screen_id, a->presence, a->arg_a, a->arg_b, a->arg_d}
                      : MenuNavCall{screen_id, -1, -1, -1, -1});
      return 1;
    });
    m.fake(TrackRec_SetFlag7384);
    run_modes = &m.fake(Obj_SetRunMode);
    m.fake(Gfx_BeginObject);
    m.fake(Gfx_EndObject);
    // Different for each index, 3005 for mission 5, so the value shows which mission was asked
    // for.
    m.fake(Campaign_GetMissionWord2, [](Game, s32 index) { return 3000 + index; });
    previews = &m.fake(MissionMenu_SyncControlPreview);
    m.fake(ControlMap_DrawPreview);
    m.fake(ControlMap_DrawEditor);
    // Without a panel_message nothing is written, and the caller's variable keeps the value it
    // had.
    panels = &m.fake(MissionMenu_OptionsPanel, [this](Game, ObjectP, s32, Ptr<s32> out, s32) {
      if (panel_message) *out = *panel_message;
    });
    m.trace.clear();
  }

  ObjectP menu() { return ObjectP(kMenuObject); }
  MissionMenuWorkP mwork() { return mission_menu_work(menu()); }
  void send(u8 msg) { MissionMenu_Handler(g(), menu(), msg, 0); }
  // Creates the menu with a user word pointing at value, or with none.
  void create(std::optional<s32> value) {
    if (value) {
      m.poke<s32>(kUserWord, *value);
      menu()->user_word = kUserWord;
    } else {
      menu()->user_word = 0;
    }
    send(MSG_CREATE);
  }
  // The pressed word is cleared after the message, so a button lasts for one update. The confirm
  // and back fields are separate from it and hold until the test resets them.
  void update(u32 pressed = 0) {
    Ptr<PadRecord>(mission_mem::kPad)->pressed = pressed;
    send(MSG_UPDATE);
    Ptr<PadRecord>(mission_mem::kPad)->pressed = 0;
  }
  // The open window with the id (the latest), or 0.
  u32 window(s32 id) {
    // The map is ordered by address and addresses grow with each new window, so the last match is
    // the newest. If 60 was closed and opened again, this finds the second one.
    u32 found = 0;
    for (const auto& [at, w] : windows)
      if (w.id == id && w.alive) found = at;
    return found;
  }
  // Throws when no living window has the id, because window() then gives 0, which is not a key.
  MenuFakeWindow& win(s32 id) { return windows.at(window(id)); }
  // A child window under the window with the id.
  u32 open_child(s32 parent, s32 id) {
    const u32 at = kWindowPool + 0x100u * static_cast<u32>(windows.size());
    windows[at] = MenuFakeWindow{id};
    // The parent is looked up after the child has been added, so the two ids must differ; with
    // equal ids the newest match would be the child itself.
    win(parent).child = at;
    return at;
  }
  void close_window(s32 id) { win(id).alive = false; }
  // The pause menu's item 0: the options list opened over it.
  void open_options_from_pause() {
    // Window 60 must be open at this point. The update comes last, so that the menu meets the
    // closed window and the cursor on item 0 in the same step.
    close_window(60);
    set_cursor(60, 0);
    update();
  }
  // The cursor accessors are not faked here and work on the config, so a cursor can be set or read
  // for an id whose window is gone.
  s32 cursor(s32 id) { return Menu_GetCursor(g(), g_Config.ptr(), id); }
  void set_cursor(s32 id, s32 v) { Menu_SetCursor(g(), g_Config.ptr(), id, static_cast<u8>(v)); }
  u8 result() { return g_Config->byte337; }
  bool traced(const std::string& name) { return std::count(m.trace.begin(), m.trace.end(), name) > 0; }

  struct Command {
    s32 window, command, item, child_item;
    bool operator==(const Command&) const = default;
  };

  std::map<u32, MenuFakeWindow> windows;
  std::set<s32> refuse;  // ids Menu_OpenChild cannot create
  std::vector<s32> opened;
  std::vector<MenuNavCall> nav;
  std::vector<Command> commands;
  bool menu_closed = false;
  bool selection_alive = true;
  bool confirm = false, back = false;
  bool replay_finished = false;
  u32 replay_frames = 0;
  s8 last_screen = 7;
  std::optional<s32> panel_message;
  // Call logs of the fakes, null until SetUp has run. Their types list the arguments after Game,
  // so in sends element 0 is the first object, element 1 the target and element 2 the message.
  FakeCalls<ObjectP, u32, s32>*item_sets = nullptr, *item_clears = nullptr;
  FakeCalls<s32, u32, s32>*row_sets = nullptr, *row_clears = nullptr;
  FakeCalls<ObjectP, ObjectP, u8, u32>* sends = nullptr;
  FakeCalls<s32, s16, Vec4P, Vec4P, ObjectP, u32>* spawns = nullptr;
  FakeCalls<u8>* overlay_modes = nullptr;
  FakeCalls<Ptr<const char>, s32, s32>* shown = nullptr;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, u32, u32>* sounds = nullptr;
  FakeCalls<s32, u32>* camera_modes = nullptr;
  FakeCalls<s32>* run_modes = nullptr;
  FakeCalls<s32>* previews = nullptr;
  FakeCalls<ObjectP, s32, Ptr<s32>, s32>* panels = nullptr;
};
