// The message line: opening the shared window, the wait for its open state, switching messages,
// the window-less mode and closing, the prompt lines of kinds 4 and 5, hiding, and the state's
// clearing that keeps the list length and the dimming.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/menu/message/message.h"
#include "game/menu/message/message_window.h"
#include "tests/game/menu/window_fixture.h"

namespace {

class MessageLine : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    plant_windows({{kMesWindowId, 0xFFFF, -1, 0, 0, 10, 190, 0}});
    m.fake(Mes_GetRecordText,
           [this](Game, MesColourPairP, Ptr<const char> file, s32 n, s16 x, s16 y, u8, f32, Ptr<s16> reveal,
                  s32 mode) -> s32 {
             drawn.emplace_back(file.host(), n, x, y, mode);
             ++*reveal;
             return *reveal >= 2 ? 1 : 0;
           });
    Mes_ClearState(g());
    file = kWndLabels + 0x1000;
    m.poke_str(file, "menu.mes");
  }
  void show(s32 n, s32 mode) { Menu_ShowMesString(g(), Ptr<const char>(file), n, mode); }
  ObjectP window() { return Obj_FromHandle(g(), mgr, g_MesState->window); }
  u32 file = 0;
  std::vector<std::tuple<std::string, s32, s16, s16, s32>> drawn;  // file, record, x, y, mode
};

TEST_F(MessageLine, TheTextWaitsForTheOpenWindowAndASwitchRestartsIt) {
  show(7, kMesOpen);
  const ObjectP w = window();
  ASSERT_TRUE(w);
  EXPECT_EQ(Menu_GetWindowFlags(g(), w) & kMesWindowFlags, kMesWindowFlags);
  EXPECT_EQ(g_MesState->message, 7);
  s32 frames = 0;
  while (drawn.empty() && frames < 20) {
    update();
    show(7, kMesOpen);
    ++frames;
  }
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(Menu_GetResult(g(), w), kWndStateActive);
  EXPECT_EQ(drawn[0], (std::tuple<std::string, s32, s16, s16, s32>{"menu.mes", 7, 23, 205, 1}));
  drawn.clear();
  show(8, kMesOpen);  // the switch only records the message
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(g_MesState->reveal, 0);
  show(8, kMesOpen);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(std::get<1>(drawn[0]), 8);
  EXPECT_EQ(window(), w);  // the same window throughout
}

TEST_F(MessageLine, ModeOneClosesTheWindowAndDrawsWithoutIt) {
  show(7, kMesOpen);
  ASSERT_TRUE(window());
  show(7, kMesNoWindow);
  EXPECT_EQ(g_MesState->window, 0u);
  EXPECT_TRUE(drawn.empty());  // the closing window is not open
  show(7, kMesNoWindow);
  EXPECT_EQ(drawn.size(), 1u);  // no window to wait for
  show(7, kMesClose);
  EXPECT_EQ(drawn.size(), 1u);  // -1 shows nothing
}

TEST_F(MessageLine, KindsFourAndFiveAddThePromptOnceTheTextIsDrawn) {
  for (const auto& [kind, prompt] : {std::pair{4, 5089}, std::pair{5, 5090}}) {
    Mes_ClearState(g());
    Mes_SetStateWord8(g(), kind);
    drawn.clear();
    show(7, 1);  // records the message
    show(7, 1);  // reveal 1: not done
    show(7, 1);  // done: the prompt follows
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(std::get<4>(drawn[0]), 3);
    EXPECT_EQ(drawn[2], (std::tuple<std::string, s32, s16, s16, s32>{"sysmes.mes", prompt, 23, 237, 3}));
  }
}

TEST_F(MessageLine, HidingKeepsTheWindowHiddenAndTheRevealAtZero) {
  show(7, kMesOpen);
  update(8);
  Mes_SetStateWord16(g(), 1);
  show(7, kMesOpen);
  EXPECT_NE(Menu_GetWindowFlags(g(), window()) & 0x8000, 0u);
  EXPECT_EQ(g_MesState->reveal, 0);
  EXPECT_TRUE(drawn.empty());
  Mes_SetStateWord16(g(), 0);
  show(7, kMesOpen);
  EXPECT_EQ(Menu_GetWindowFlags(g(), window()) & 0x8000, 0u);
  EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(MessageLine, ClearingKeepsTheListLengthAndTheDimming) {
  g_MesState->list_length = 30;
  g_MesState->dim = 1;
  g_MesState->hide = 1;
  Mes_ClearState(g());
  EXPECT_EQ(g_MesState->message, -1);
  EXPECT_EQ(g_MesState->kind, 1);
  EXPECT_EQ(g_MesState->hide, 0u);
  EXPECT_EQ(g_MesState->list_length, 30u);
  EXPECT_EQ(g_MesState->dim, 1u);
}

}  // namespace
