// The multiplayer task's test fixture: the network layer's scripted platform, a task object,
// windows that the fakes of the menu framework open and close by handle, scripted buttons,
// and the control service's events set by the test.
#pragma once
#include <map>
#include <set>

#include "game/multiplayer/front/net_task.h"
#include "tests/game/multiplayer/net_fixture.h"

namespace net_test {

class NetTaskTest : public NetTest {
 protected:
  void SetUp() override;
  ObjectP task() const { return ObjectP(kNetTaskObject); }
  NetTaskWorkP work() const { return net_task_work(task()); }

  // One message to the task, as the object manager delivers it.
  void send(u8 message, u32 argument = 0) { NetTask_Handler(g(), task(), message, argument); }
  void update(s32 times = 1) {
    for (s32 i = 0; i < times; ++i) send(MSG_UPDATE);
  }
  // Puts the task into a state at phase 1 with every state of the game's table planted.
  void enter(u8 state);

  // The control service's state word.
  void control(u32 bits, s32 error = 0) {
    g_NetAdhoc->state_bits = bits;
    g_NetAdhoc->error_code = error;
  }

  // Windows opened by the fakes, by handle.
  struct Window {
    s32 id = 0;
    u32 object = 0;
    u32 flags = 0;
    s8 result = 3;  // the menu state: 3 is open and idle
    bool alive = true;
    u32 title = 0;
    s16 x = 0, y = 0;
  };
  u32 open_window(s32 id);
  Window* window_of(u32 handle);
  Window* window_with_id(s32 id);
  bool alive(u32 handle) { return window_of(handle) && window_of(handle)->alive; }
  s32 windows_opened(s32 id) const;

  static constexpr u32 kNetTaskObject = 0x08940000;
  static constexpr u32 kNetTaskWindowBase = 0x08950000;
  static constexpr u32 kNetTaskHandleBase = 0x5000;

  std::map<u32, Window> windows;  // by handle
  std::vector<s32> opened;        // window ids in opening order
  bool confirm = false, back = false;
  u32 pressed = 0;  // pad 0's pressed mask
  bool windows_fail = false;
  s32 task_dying = 0;
  std::vector<std::pair<s32, s32>> messages;  // Menu_ShowMesString: (number, mode)
};

}  // namespace net_test
