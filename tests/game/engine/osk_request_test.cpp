// On-screen keyboard requests: the parameter block and field record as built, the setters'
// field words, and a request through the runtime's keyboard dialog answering from a script.
#include <map>
#include <string>

#include "game/engine/sysdlg/osk_request.h"
#include "runtime/core/hle_log.h"
#include "runtime/media/osk.h"
#include "runtime/media/utility_dialogs.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kPrompt = 0x09000000;
constexpr u32 kInitial = 0x09000100;
constexpr u32 kOutput = 0x09000200;

class OskRequests : public GameTest {
 protected:
  void SetUp() override {
    req = g_OskReq.ptr();
    m.fake(os::sceUtilityGetSystemParamInt, [this](Game, u32 id, Ptr<s32> v) -> s32 {
      if (id == 8) *v = system_language;
      return 0;
    });
  }
  Game g() { return m.game(); }
  u32 at(u32 offset) const { return m.peek<u32>(g_OskReq.addr + offset); }
  void put16(u32 addr, const std::u16string& s) {
    for (size_t i = 0; i <= s.size(); ++i) m.poke<u16>(addr + 2 * static_cast<u32>(i), i < s.size() ? s[i] : 0);
  }
  std::u16string get16(u32 addr) const {
    std::u16string s;
    for (u32 i = 0; m.peek<u16>(addr + 2 * i) != 0 && i < 512; ++i)
      s += static_cast<char16_t>(m.peek<u16>(addr + 2 * i));
    return s;
  }

  OskReqP req;
  s32 system_language = 1;
};

TEST_F(OskRequests, BuildFillsTheBlockAndItsOneField) {
  const u32 r = g_OskReq.addr;
  for (auto [system, language, button] : {std::tuple{7, 1, 1}, {0, 0, 0}, {9, 9, 1}}) {
    SCOPED_TRACE(system);
    system_language = system;
    EXPECT_EQ(SysDlg_GetOskLanguage(g(), 0), language);
    for (u32 i = 20; i < 136; i += 4) m.poke<u32>(r + i, 0xA5A5A5A5);
    OskReq_SetDescription(g(), req, 0, kPrompt);
    OskReq_SetInitialText(g(), req, 0, kInitial);
    OskReq_SetOutputBuffer(g(), req, 0, 16, kOutput);
    OskReq_Build(g(), req, 5);
    // The parameter block at +20.
    const u32 block[16] = {
        64, static_cast<u32>(language), static_cast<u32>(button), 17, 19, 18, 16, 0, 0, 0, 0, 0, 1, r + 84, 0, 0};
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(at(20 + 4 * i), block[i]) << "block +" << 4 * i;
    // The field record at +84: language 2 and output limit 0 whatever the system's language.
    const u32 fields[13] = {0, 0, 2, 0, 5, 1, 1, kPrompt, kInitial, 16, kOutput, 0, 0};
    for (u32 i = 0; i < 13; ++i) EXPECT_EQ(at(84 + 4 * i), fields[i]) << "field +" << 4 * i;
  }
}

// Each setter stores at its word plus four bytes a field, as far as the record reaches.
TEST_F(OskRequests, SettersStoreAtTheirFieldsWordWithinTheRecord) {
  const u32 r = g_OskReq.addr;
  struct Case {
    s32 field;
    std::vector<std::pair<u32, u32>> words;  // offset, value
  };
  for (const Case& c :
       std::initializer_list<Case>{{0, {{4, 0x1111}, {8, 0x2222}, {12, 9}, {16, 0x3333}}},
                                   {1, {{8, 0x1111}, {12, 0x2222}, {16, 9}, {20, 0x3333}}},
                                   {29, {{120, 0x1111}, {124, 0x2222}, {128, 9}, {132, 0x3333}}},
                                   {30, {{124, 0x1111}, {128, 0x2222}}},  // the output pair would end past the record
                                   {31, {{128, 0x1111}, {132, 0x2222}}},
                                   {32, {{132, 0x1111}}},
                                   {33, {}},
                                   {-1, {}},
                                   {0x40000000, {}}}) {
    SCOPED_TRACE(c.field);
    for (u32 i = 0; i < 144; i += 4) m.poke<u32>(r + i, 0);
    OskReq_SetDescription(g(), req, c.field, 0x1111);
    OskReq_SetInitialText(g(), req, c.field, 0x2222);
    OskReq_SetOutputBuffer(g(), req, c.field, 9, 0x3333);
    std::map<u32, u32> want(c.words.begin(), c.words.end());
    for (u32 i = 0; i < 144; i += 4) EXPECT_EQ(m.peek<u32>(r + i), want.count(i) ? want[i] : 0u) << i;
  }
}

TEST_F(OskRequests, ANameEntryThroughTheRuntimeDialog) {
  hle_set_trace(0);
  utility_reset();
  osk_set_prompt(osk_prompt_script);
  osk_script_set({{true, u"MAVERICK"}});
  m.real(os::sceUtilityOskInitStart);
  m.real(os::sceUtilityOskGetStatus);
  m.real(os::sceUtilityOskShutdownStart);
  const HleHandler update = m.real_handler(os::sceUtilityOskUpdate);
  auto& updates = m.fake(os::sceUtilityOskUpdate, [&](Game game, s32) -> s32 {
    update(game.ctx, m.ram);
    return static_cast<s32>(game.ctx->r[R_V0]);
  });

  put16(kPrompt, u"Enter your name");
  put16(kInitial, u"ACE");
  OskReq_SetDescription(g(), req, 0, kPrompt);
  OskReq_SetInitialText(g(), req, 0, kInitial);
  OskReq_SetOutputBuffer(g(), req, 0, 6, kOutput);
  // The request before this one left the keyboard idle with a result word.
  req->state = kDlgStateIdle;
  req->osk_param.base.result = 77;

  ASSERT_EQ(SysDlg_OskOpen(g(), req, 0), 0);
  ASSERT_EQ(osk_script_asked().size(), 1u);
  EXPECT_EQ(osk_script_asked()[0].prompt, u"Enter your name");
  EXPECT_EQ(osk_script_asked()[0].initial, u"ACE");
  EXPECT_EQ(osk_script_asked()[0].capacity, 6u);
  // Until the first poll the result comes from the idle state the last request left: the word
  // the utility has just stored.
  EXPECT_EQ(SysDlg_OskGetResult(g(), req), 0);

  // Initialising, running (update), finished (shutdown), shutting down, gone.
  const s32 states[] = {0, 1, 1, 0, 2};
  for (s32 expected : states) {
    SysDlg_OskPoll(g(), req);
    EXPECT_EQ(req->state, expected);
    EXPECT_EQ(SysDlg_OskGetResult(g(), req), expected == 2 ? 0 : -1);
  }
  EXPECT_EQ(updates.count(), 1u);
  SysDlg_OskPoll(g(), req);
  EXPECT_EQ(SysDlg_OskGetResult(g(), req), 0);
  // The text, cut to the capacity, and the field's result: entered.
  EXPECT_EQ(get16(kOutput), u"MAVER");
  EXPECT_EQ(req->osk_field.result, 2);

  // A second open while one is open is refused with the utility's code.
  osk_script_set({{false, u""}});
  ASSERT_EQ(SysDlg_OskOpen(g(), req, 0), 0);
  EXPECT_EQ(SysDlg_OskOpen(g(), req, 0), static_cast<s32>(0x80110001));

  osk_set_prompt(nullptr);
  utility_reset();
  hle_trace_reset();
}

}  // namespace
