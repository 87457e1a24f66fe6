// The window tests' machine: the object manager with class 100 planted, the window, item and
// frame tables planted as resources, labels of known lengths with a text width of 5 pixels a
// character, the window drawing's functions, sounds, remembered cursors and buttons faked, and
// an owner object that records the events its windows send.
#pragma once
#include <string>
#include <vector>

#include "game/menu/window/window.h"
#include "tests/support/game_machine.h"

inline constexpr u32 kWndPrm = 0x09600000, kWndItems = 0x09610000, kWndLabels = 0x09620000, kWndEntries = 0x09630000;

struct WndPrmSpec {
  s32 id;
  u16 title;
  s16 group;
  u32 flags;
  u8 style;
  s16 x, y;
  u8 count;
  s8 row_h = 13;
  s16 lifetime = -1;
  u8 blink = 0;
  s16 width = 0, height = 0;
};
struct WndItemSpec {
  u16 group;
  s16 opens;
  s32 label;
  u32 flags = 0;
};
struct SeenEvent {
  u32 sender;
  s32 kind;
  u16 id;
  s16 item;
  bool operator==(const SeenEvent&) const = default;
};

class WindowTest : public GameTest {
 protected:
  void SetUp() override;
  Game g() { return m.game(); }

  void plant_windows(const std::vector<WndPrmSpec>& rows, s32 table_rows = 16);
  void plant_items(const std::vector<WndItemSpec>& rows);
  void label(s32 i, const std::string& text) { m.poke_str(kWndLabels + 32 * static_cast<u32>(i), text); }

  ObjectP open(s32 id, s16 x = -1, s16 y = -1) { return Menu_OpenChild(g(), owner, id, x, y, 0, 0, 0); }
  // One frame of the object manager: the dying are reaped, every live object updated.
  void update(s32 n = 1);
  WindowRecordP rec(ObjectP o) const { return window_record(o); }
  bool alive(ObjectP o) const { return o->serial != 0 && o->state != OBJ_DYING; }

  bool fake_lists = true;  // the list step and measure faked (set before SetUp)
  ObjMgrP mgr;
  ObjectP owner;
  std::vector<SeenEvent> events;  // MSG_CHILD_RESULT at the owner
  s32 child_gone = 0;
  bool confirm = false, back = false;  // pressed on the next input step
  u32 pad = 0;                         // pressed buttons of the next input steps
  std::vector<u32> menu_sounds;
  s32 cursor_sounds = 0, trail_syncs = 0, trail_clears = 0, list_steps = 0;
};
