// The step machine: counting, the draw step taken after the update, returns, starts and the
// finished state, with steps at test addresses.
#include <functional>
#include <string>
#include <vector>

#include "game/save/step_machine.h"
#include "tests/support/game_machine.h"

namespace {

// Checks the step machine through two fake steps that log each call as name, pass and counter, so
// "A0@1" is step A's update pass at counter 1 and "B1@0" is step B's draw pass at counter 0. Each
// case sets up the machine, drives it by hand and is judged by its field checks and by the exact
// log. All cases share one machine in game memory, which is zeroed before each.
constexpr u32 kStepMachine = 0x09100000;

class StepMachineTest : public GameTest {
 protected:
  void SetUp() override {
    for (u32 i = 0; i < 64; i += 4) m.poke<u32>(kStepMachine + i, 0);
    a = m.function<SaveStepSig>("A", [this](Game g, StepMachineP mc, s32 pass) {
      seen.push_back("A" + std::to_string(pass) + "@" + std::to_string(mc->counter));
      // The hook runs on the update pass only, so a draw of A cannot change the step again.
      if (pass == 0 && on_a) on_a(g, mc);
    });
    b = m.function<SaveStepSig>("B", [this](Game, StepMachineP mc, s32 pass) {
      seen.push_back("B" + std::to_string(pass) + "@" + std::to_string(mc->counter));
    });
  }
  Game g() { return m.game(); }
  StepMachineP mc() const { return StepMachineP(kStepMachine); }

  u32 a = 0, b = 0;
  std::function<void(Game, StepMachineP)> on_a;
  std::vector<std::string> seen;
};

TEST_F(StepMachineTest, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> seen;
  };
  const std::vector<Case> cases = {
      {"an idle machine calls nothing and is not finished",
       [this] {
         mc()->counter = 5;
         EXPECT_EQ(Step_Update(g(), mc()), 0);
         Step_Draw(g(), mc());
         EXPECT_EQ(mc()->counter, 5);
       },
       {}},
      {"a change in the update is drawn that frame and counted from 1 the next",
       [this] {
         Step_Start(g(), mc(), a);
         on_a = [this](Game g, StepMachineP m) {
           // This mark must be gone after the goto, which clears the step words and sets the
           // counter to 0. That is why B is drawn at 0 and updated at 1 and 2.
           m->step_words[2] = 9;
           Step_Goto(g, m, b);
         };
         EXPECT_EQ(Step_Update(g(), mc()), 0);
         EXPECT_EQ(mc()->step_words[2], 0u);
         Step_Draw(g(), mc());
         Step_Update(g(), mc());
         Step_Update(g(), mc());
       },
       {"A0@1", "B1@0", "B0@1", "B0@2"}},
      {"a return with no param leaves no step",
       [this] {
         Step_Start(g(), mc(), a);
         Step_Update(g(), mc());
         // The param is 0 from the set-up, so the return goes to step 0, which is the idle state.
         Step_Return(g(), mc());
         EXPECT_EQ(mc()->step, 0u);
         EXPECT_EQ(Step_Update(g(), mc()), 0);
       },
       {"A0@1"}},
      {"a shared step returns to the param and clears it",
       [this] {
         Step_GotoWithParam(g(), mc(), b, a);
         Step_Update(g(), mc());
         Step_Return(g(), mc());
         EXPECT_EQ(mc()->param, 0u);
         Step_Update(g(), mc());
       },
       {"B0@1", "A0@1"}},
      {"a start clears flow words A and B and the draw step, not the param",
       [this] {
         // Every word is made non-zero first, so a cleared field can be told from one that the
         // start leaves alone.
         for (u32 i = 0; i < 64; i += 4) m.poke<u32>(kStepMachine + i, 0x11111111);
         Step_Start(g(), mc(), b);
         for (s32 i = 0; i < 4; ++i) {
           EXPECT_EQ(mc()->flow_a[i], 0u);
           EXPECT_EQ(mc()->flow_b[i], 0u);
           EXPECT_EQ(mc()->step_words[i], 0u);
         }
         EXPECT_EQ(mc()->param, 0x11111111u);
         EXPECT_EQ(mc()->draw_step, 0u);
         EXPECT_EQ(mc()->counter, 0);
         // Nothing is called although the step is B: the draw step is 0 until an update has run.
         Step_Draw(g(), mc());
       },
       {}},
      {"a finished machine reports 1 on every update and calls no step",
       [this] {
         Step_Start(g(), mc(), a);
         on_a = [](Game g, StepMachineP m) { Step_Finish(g, m); };
         EXPECT_EQ(Step_Update(g(), mc()), 1);
         EXPECT_EQ(Step_Update(g(), mc()), 1);
         EXPECT_EQ(Step_Update(g(), mc()), 1);
         // A finished machine is marked by counter -1, which sets it apart from an idle one, whose
         // update returns 0.
         EXPECT_EQ(mc()->counter, -1);
         Step_Draw(g(), mc());
       },
       {"A0@1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Called again by hand because all cases run inside one test; it zeroes the machine, so
    // nothing carries over.
    SetUp();
    seen.clear();
    on_a = nullptr;
    c.run();
    EXPECT_EQ(seen, c.seen);
  }
}

}  // namespace
