/*
 * Checks that the mod API finds functions, import stubs and data globals by name, and names the
 * symbol an address falls in. The fixture registers a small set of symbols, some overlapping or
 * sharing an address, and starts the API last; the tests then ask through sym, sym_addr and
 * name_at. Sizes not given at registration are expected to come from the next symbol or from guest
 * memory.
 */
#include "runtime/mods/symbols.h"

#include <cstring>

#include "runtime/core/data_table.h"
#include "runtime/core/hle.h"
#include "tests/mods/mod_fixture.h"

namespace {

void fn_noop(GuestContext*, u8*) {}

constexpr u32 kAlpha = 0x08804200;
constexpr u32 kBeta = 0x08804300;
constexpr u32 kLastCode = 0x08A24600;  // the last function before the first import stub
constexpr u32 kTitle = 0x08A4C000;

class Symbols : public ModApiTest {
 protected:
  Symbols() {
    m.add(kAlpha, fn_noop, "Test_Alpha");
    m.add(kBeta, fn_noop, "Test_Beta");
    m.add(kLastCode, fn_noop, "Test_LastCode");
    m.build();
    // Data globals as game code declares them: records, fields of one record, and a string of
    // the image (size 0: measured in guest memory).
    data_registry_add(0x08A82E40, "g_FrameTimer", 48);
    // Lies 8 bytes into g_FrameTimer, which runs to 0x08A82E70; the two names at 0x08A82E6C cover
    // that record's last 4 bytes.
    data_registry_add(0x08A82E48, "g_ft_invDelta", 4);
    data_registry_add(0x08A82E6C, "g_FrameRate", 4);
    data_registry_add(0x08A82E6C, "g_FpsMode", 4, true);  // a second name, sorting before it
    data_registry_add(0x08AB2A90, "g_NetMatchState", 0xFA);
    data_registry_add(kTitle, "k_Title", 0);
    func_alias_add(kBeta, "Test_BetaAlias");  // a second name of Test_Beta
    // Seven characters and the ending zero: the size expected for k_Title is 8.
    m.poke_str(kTitle, "Hangar\n");
    vlm_api_init();
  }
};

TEST_F(Symbols, EveryKindOfRecordIsFoundByName) {
  struct Case {
    const char* name;
    u32 addr;
    u32 size;
    u32 is_func;
    const char* call_kind;
    u32 recompiled;
  } cases[] = {
      {"Test_Alpha", kAlpha, 0x100, 1, "direct", 1},  // up to the next function
      {"Test_BetaAlias", kBeta, kLastCode - kBeta, 1, "direct", 1},
      {"Test_LastCode", kLastCode, hle_stub::sceKernelRegisterSubIntrHandler - kLastCode, 1, "direct", 1},
      {"sceIoOpen", hle_stub::sceIoOpen, 8, 1, "direct", 0},  // an import stub
      {"g_FrameTimer", 0x08A82E40, 48, 0, "", 0},
      {"g_ft_invDelta", 0x08A82E48, 4, 0, "", 0},
      {"g_FpsMode", 0x08A82E6C, 4, 0, "", 0},
      {"k_Title", kTitle, 8, 0, "", 0},
  };
  for (const Case& c : cases) {
    VlmSymInfo info{};
    ASSERT_EQ(api->sym(c.name, &info), 1) << c.name;
    // The record carries the name asked for, so an alias comes back as itself and not as
    // Test_Beta.
    EXPECT_STREQ(info.name, c.name);
    EXPECT_EQ(info.addr, c.addr) << c.name;
    EXPECT_EQ(info.size, c.size) << c.name;
    EXPECT_EQ(info.is_func, c.is_func) << c.name;
    EXPECT_STREQ(info.call_kind, c.call_kind) << c.name;
    EXPECT_EQ(info.recompiled, c.recompiled) << c.name;
    EXPECT_EQ(api->sym_addr(c.name), c.addr) << c.name;
  }
  EXPECT_EQ(api->sym("Test_Beta", nullptr), 1);
  EXPECT_EQ(api->sym("test_beta", nullptr), 0);  // case matters
  EXPECT_EQ(api->sym_addr("No_Such_Function"), 0u);
  EXPECT_EQ(api->sym_addr(nullptr), 0u);

  // k_Title was registered with size 0, so a size left unmeasured would show here.
  for (u32 i = 0; i < g_vlm_sym_count; ++i) EXPECT_NE(g_vlm_syms[i].size, 0u) << g_vlm_syms[i].name;
}

TEST_F(Symbols, NameAtAnswersForAddressesInsideASymbol) {
  // A value no lookup below should give, so that the 0 expected next proves the offset was
  // written.
  u32 off = 99;
  EXPECT_STREQ(api->name_at(kAlpha, &off), "Test_Alpha");
  EXPECT_EQ(off, 0u);
  EXPECT_STREQ(api->name_at(kAlpha + 0xFF, &off), "Test_Alpha");  // last byte
  EXPECT_EQ(off, 0xFFu);
  EXPECT_STREQ(api->name_at(kBeta + 8, nullptr), "Test_Beta");
  EXPECT_STREQ(api->name_at(hle_stub::sceIoOpen + 4, &off), "sceIoOpen");
  EXPECT_EQ(off, 4u);
  // Three symbols cover this address. The field wins over the record around it, and its first name
  // over the second.
  EXPECT_STREQ(api->name_at(0x08A82E6C, &off), "g_FrameRate");
  EXPECT_EQ(off, 0u);

  // A failed lookup must leave the caller's offset as it was.
  off = 77;
  EXPECT_EQ(api->name_at(kAlpha - 1, &off), nullptr);  // below the lowest symbol
  EXPECT_EQ(off, 77u);
  // 0x08AB2A90 + 0xFA = 0x08AB2B8A: a symbol's end is not part of it.
  EXPECT_EQ(api->name_at(0x08AB2B8A, nullptr), nullptr);  // just past the last data global
}

TEST_F(Symbols, EveryRegisteredGameFunctionIsASymbol) {
  for (u32 i = 0; i < g_func_count; ++i) {
    const char* name = func_name(g_func_addr[i]);
    VlmSymInfo info{};
    ASSERT_EQ(api->sym(name, &info), 1) << name;
    EXPECT_EQ(info.addr, g_func_addr[i]) << name;
    EXPECT_EQ(info.recompiled, 1u) << name;
  }
}

}  // namespace
