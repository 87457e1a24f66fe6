// Scene scripts: the tokeniser and parser over real texts, and the timeline walk frame by frame.
#include <utility>

#include "game/engine/math/vector.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/mission/radio/radio_queue.h"
#include "tests/game/flow/scene_fixture.h"
#include "tests/support/elements.h"

namespace {

using Parsed = std::vector<std::pair<int, std::vector<std::string>>>;

class SceneScript : public SceneTest {
 protected:
  // Parses `text` registered as a resource (no "$" added) and lists the commands.
  void libc_memset_commands() {
    guest_fill(g_SceneCommands.addr, 0, sizeof(SceneCommand) * kSceneCommands, sizeof(SceneCommand) * kSceneCommands);
  }
  Parsed parse(const std::string& text) {
    libc_memset_commands();
    const u32 at = add_resource("p.scr", text);
    *g_SceneTextEnd = at + static_cast<u32>(text.size());
    Scene_ParseHeader(g(), at);
    return commands();
  }
  Parsed commands() const {
    Parsed out;
    for (u32 i = 0; i < kSceneCommands && g_SceneCommands[static_cast<s32>(i)]->index != 0; ++i) {
      const SceneCommand c = *g_SceneCommands[static_cast<s32>(i)];
      std::vector<std::string> args;
      for (u32 k = 0; k < c.count; ++k) args.push_back(word(c.args[k]));
      out.emplace_back(c.index, args);
    }
    return out;
  }
  // The durations Fade_Start got in each of `frames` steps of `delta`.
  std::vector<std::vector<f32>> fades_per_frame(const std::string& script, f32 delta, u32 frames,
                                                std::vector<s32>* results = nullptr) {
    enter(script);
    std::vector<std::vector<f32>> out;
    for (u32 f = 0; f < frames; ++f) {
      const size_t before = fades->count();
      const s32 r = step(delta);
      if (results) results->push_back(r);
      std::vector<f32> fired;
      for (size_t i = before; i < fades->count(); ++i) fired.push_back(std::get<2>((*fades)[i]));
      out.push_back(fired);
    }
    return out;
  }
};

TEST_F(SceneScript, WordsEndAtSeparatorsKeywordsMatchInAnyCaseAndTheTextEndsAtTheDollar) {
  const std::string text =
      "time\t10\r\nCaMeRa cam1\x85"
      "FADE_IN 30 bogus 7 end\n$ TIME 99";
  const u32 at = next_data;
  EXPECT_EQ(parse(text), (Parsed{{1, {"10"}}, {2, {"cam1"}}, {7, {"30"}}, {20, {}}}));
  EXPECT_EQ(load<u8>(at + 4), 0);   // the tab, now a terminator
  EXPECT_EQ(load<u8>(at + 20), 0);  // byte 0x85
  const u32 dollar = at + static_cast<u32>(text.find('$'));
  EXPECT_EQ(load<u8>(dollar), '$');      // stays
  EXPECT_EQ(load<u8>(dollar + 1), ' ');  // nothing after it is cut
  EXPECT_EQ(g_SceneCommands[4]->index, 0);
}

TEST_F(SceneScript, TheParserKeepsToTheTablesAndToTheText) {
  // 600 commands: 511 are kept, the last entry stays the list's end.
  std::string many;
  for (int i = 0; i < 600; ++i) many += "FADE_IN 1 ";
  EXPECT_EQ(parse(many + "$").size(), 511u);
  EXPECT_EQ(g_SceneCommands[511]->index, 0);

  // A text without "$" ends at its resource's end: a command cut there is dropped and nothing
  // past the end is read or cut.
  libc_memset_commands();
  const u32 at = next_data;
  const std::string cut = "TIME 5 FADE_IN 3";
  add_resource("cut.scr", cut);
  put_text(" 9 FADE_OUT 1", at + static_cast<u32>(cut.size()));
  *g_SceneTextEnd = at + static_cast<u32>(cut.size());
  Scene_ParseHeader(g(), at);
  EXPECT_EQ(commands(), (Parsed{{1, {"5"}}}));
  EXPECT_EQ(load<u8>(at + static_cast<u32>(cut.size())), ' ');

  // A keyword row claiming more than four arguments gives four.
  libc_memset_commands();
  g_SceneCommandKeywords[15]->count = 6;
  EXPECT_EQ(parse("FIRE 0 GUN 1 2 3 4 END\n$"), (Parsed{{15, {"0", "GUN", "1", "2"}}, {20, {}}}));
}

TEST_F(SceneScript, EffectKeywordsGiveTheirCodesAndMarkedOnesFollow) {
  const u32 follow = scene_mem::kText + 0x800;
  struct Case {
    const char* word;
    s32 code;
    u8 follow;
  };
  for (const Case& c : {Case{"smoke", 71, 0}, Case{"FLARE", 86, 0}, Case{"fire", 88, 1}, Case{"WAKE", 96, 0},
                        Case{"blast", 97, 1}, Case{"JET", 105, 0}, Case{"NONE", -1, 0}}) {
    SCOPED_TRACE(c.word);
    store<u8>(follow, 0);
    EXPECT_EQ(Script_LookupKeyword(g(), Ptr<const char>(put_text(c.word)), Ptr<u8>(follow)), c.code);
    EXPECT_EQ(load<u8>(follow), c.follow);
  }
}

TEST_F(SceneScript, TimedCommandsFireInTheOneFrameWhoseWindowHoldsTheirTime) {
  struct Case {
    const char* name;
    std::string script;
    f32 delta;
    std::vector<std::vector<f32>> fired;
    std::vector<s32> results;
  };
  const std::vector<Case> cases = {
      {"at time 0", "FADE_IN 1", 1.0f, {{1}, {}, {}}, {1, 1, 1}},
      {"10, 10 and 20",
       "TIME 10 FADE_IN 1 FADE_IN 2 TIME 20 FADE_OUT 3",
       5.0f,
       {{}, {1, 2}, {}, {3}, {}},
       {1, 1, 1, 1, 1}},
      {"two time commands", "TIME 5 TIME 10 FADE_IN 1", 5.0f, {{}, {1}, {}}, {1, 1, 1}},
      {"the end first", "TIME 10 END FADE_IN 1", 5.0f, {{}, {}}, {1, 2}},
      {"the end after its time", "FADE_IN 1 TIME 3 END", 5.0f, {{1}}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *g_SceneActive = 0;
    std::vector<s32> results;
    EXPECT_EQ(fades_per_frame(c.script, c.delta, static_cast<u32>(c.fired.size()), &results), c.fired);
    EXPECT_EQ(results, c.results);
  }
}

TEST_F(SceneScript, CommandsDoWhatTheyName) {
  add_resource("cam", std::string(64, '\0'));
  add_resource("cam2", std::string(64, '\0'));
  add_resource("em", std::string(64, '\0'));
  rand_values = {4, 7};
  g_Gfx->fogNear = 100.0f;
  g_Gfx->fogFar = 900.0f;
  auto& radio = m.fake(Radio_QueueSceneMessage);
  enter(
      "FADE_IN 1 FADE_OUT 2 FADE_IN_W 3 FADE_OUT_W 4 CAMERA_ALT cam2 CAMERA cam CAMERA_ALT cam2 CAMERA_ALT cam2 "
      "EMITTER em SMOKE 0 EMITTER em FLARE -3 EMITTER em fire 5 EMITTER em nothing 2 "
      "ORIGIN 12.5 -3 40 HEADING 90 RADIO 12 -7 STREAM_STOP 20 RANGE_NEAR 5 RANGE_FAR 20 "
      "TIME 3 RANGE_NEAR 7 END");
  step();

  std::vector<std::pair<u8, f32>> modes;
  for (size_t i = 0; i < fades->count(); ++i) modes.emplace_back(std::get<1>((*fades)[i]), std::get<2>((*fades)[i]));
  EXPECT_ELEMENTS(modes, std::pair<u8, f32>{2, 1}, std::pair<u8, f32>{1, 2}, std::pair<u8, f32>{0x12, 3},
                  std::pair<u8, f32>{0x11, 4});

  // Command 3: before any record nothing; then even does nothing, odd rebinds the latest record.
  ASSERT_EQ(*g_SceneRecordCount, 5u);
  EXPECT_EQ(g_SceneRecords[0]->command, 2);
  EXPECT_EQ(g_SceneRecords[0]->anim.data, CdiEntryP(resources["cam2"])->data);

  // Command 4: counts below 1 become 1; codes and the follow flag from the effect word.
  std::vector<std::tuple<s16, s16, u8>> emitters;
  for (s32 i = 1; i <= 4; ++i) {
    const SceneRecord r = *g_SceneRecords[i];
    emitters.emplace_back(s16{r.code}, s16{r.param}, u8{r.follow});
  }
  EXPECT_ELEMENTS(emitters, std::tuple<s16, s16, u8>{71, 1, 0}, std::tuple<s16, s16, u8>{86, 1, 0},
                  std::tuple<s16, s16, u8>{88, 5, 1}, std::tuple<s16, s16, u8>{-1, 2, 0});
  EXPECT_EQ(g_SceneRecords[1]->object, object(0));
  EXPECT_EQ(object(0)->handler.addr(), GAME_FN_TYPE(SceneObj_Handler)::addr);

  // ORIGIN and HEADING: double precision, rounded once; the heading keeps the translation.
  const Mtx& base = *g_SceneBaseMatrix;
  EXPECT_EQ(base.m[3][0], static_cast<f32>(static_cast<f64>(12.5f) / 10.0 + 0.0));
  EXPECT_EQ(base.m[3][1], static_cast<f32>(static_cast<f64>(-3.0f) / 10.0));
  EXPECT_EQ(base.m[3][2], static_cast<f32>(-static_cast<f64>(40.0f) / 10.0 + 0.0));
  const MtxP rot(scene_mem::kText + 0x900);
  Mtx_RotY(g(), rot, static_cast<f32>(90.0 * kSceneAngleFactor));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(base.m[r][c], rot->m[r][c]) << r << "," << c;

  // The ranges: each command saves the value it replaces; the exit puts back the last saved.
  EXPECT_EQ(g_Gfx->fogNear, 50.0f);
  EXPECT_EQ(g_Gfx->fogFar, 200.0f);
  step();
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(g_Gfx->fogNear, 50.0f);
  EXPECT_EQ(g_Gfx->fogFar, 900.0f);
  ASSERT_EQ(radio.count(), 1u);
  EXPECT_EQ(radio[0], std::make_tuple(12, -3));
  ASSERT_EQ(stream_stops->count(), 2u);
  EXPECT_EQ(std::get<1>((*stream_stops)[0]), 20);
}

}  // namespace
