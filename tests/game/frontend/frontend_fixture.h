// The front-end screens' test machine: the object manager with the screen classes planted in
// the class table, a pad record written before each update (player 0, slot 0, every button
// enabled), a recording Nav_Request, the screens' calls outside the front end faked and
// recorded, and a window model: Menu_OpenChild spawns a recording window object whose id,
// flags, item flags, cursor, child and background row the Menu_* fakes keep, which opens the
// child its entry names when a screen makes it choose, which keeps the labels its items are
// given and counts its measurements, and which closes on MSG_CLOSE.
#pragma once
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/input/input.h"
#include "game/frontend/front_records.h"
#include "tests/support/game_machine.h"

// A request as the navigation received it: the screen and the record's bytes, if one was given.
struct SeenRequest {
  s32 screen;
  std::optional<std::array<u8, 8>> args;
  bool operator==(const SeenRequest&) const = default;
};

// The pad words of one update.
struct PadWords {
  u32 held = 0, pressed = 0, repeat = 0;
};

// A window of the model.
struct ModelWindow {
  s32 id = -1;
  u32 owner = 0;
  u32 flags = 0;
  std::map<s32, u32> item_flags;
  s32 cursor = 0;
  u32 child = 0;
  s16 bg_row = -1;
  bool closed = false;
  std::map<s32, s32> labels;           // by item
  s32 measured = 0;                    // Menu_MeasureWindow calls
  std::optional<f32> depth;            // Menu_SetWindowFloat
  s16 width = -1;                      // Menu_SetWindowSize
  std::map<s32, u32> values, values2;  // Menu_ItemSetValue, Menu_ItemSetValue2 by item
};

class FrontTest : public GameTest {
 protected:
  void SetUp() override;
  Game g() { return m.game(); }

  // A screen object of the class planted for `screen`, with the request record as its user word.
  ObjectP spawn(s32 screen, u32 user_word = 0);
  // n frames of the object manager: the dying reaped, every live object created or updated;
  // `script` gives the pad words of update k (counted from 1 over the fixture's life).
  void update(s32 n = 1);
  // The screens left, newest first.
  void history(std::initializer_list<s8> screens);
  // The windows of the model.
  ModelWindow& window(u32 o) { return windows.at(o); }
  ObjectP open_window(s32 id) const;
  // Every window of the model closed, as the session does when it ends a screen.
  void close_windows();
  // A window and the windows below it closed (each object freed once).
  void close_window(u32 o);

  ObjMgrP mgr;
  s32 updates = 0;
  std::map<s32, PadWords> script;  // by update number
  std::vector<SeenRequest> requests;
  std::vector<s32> overlay_modes;
  std::vector<u32> sounds;                        // Sfx_Trigger and Snd_PlaySeParam ids, in order
  std::vector<std::string> music;                 // "table 0", "resume 0", "name 3", "track 3 30", "stop 60"
  std::vector<std::pair<std::string, s32>> help;  // Menu_ShowMesString's file and number
  bool back = false, confirm = false;             // Input_IsBackPressed, Input_IsConfirmPressed on the next call
  // The window model: by object address; the entry of a window id that opens another window.
  std::map<u32, ModelWindow> windows;
  std::map<std::pair<s32, s32>, s32> opens;
  bool refuse_windows = false;              // Menu_OpenChild answers null
  std::set<s32> keep_open;                  // window ids that stay open on MSG_CLOSE
  std::vector<std::pair<s32, s32>> chosen;  // (window id, entry) made to choose by a screen
};
